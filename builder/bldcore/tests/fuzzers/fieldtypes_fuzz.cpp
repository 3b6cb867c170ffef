// "LWDField.def" as a database folder may hold it: every entry the reader keeps has a known
// type and kind, and the ignored lines go to the log of the run's own folder.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "lwdbbld/engine.h"
#include "pel/testing.h"
#include "runfolder.h"

using namespace lwdbbld;

using bldfuzz::Folder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = Folder() + "/LWDField.def";
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) abort();
  fwrite(data, 1, size, f);
  fclose(f);
  FieldTypeList list;
  if (ReadFieldTypeFile(path, &list) != 1) abort();
  for (FieldTypeEntry* e = list.head; e; e = e->next)
    if (e->name.empty() || FieldTypeCode(e->type) < 0 || FieldKindCode(e->kind) < 0) abort();
  FreeFieldTypeList(&list);
  return 0;
}
