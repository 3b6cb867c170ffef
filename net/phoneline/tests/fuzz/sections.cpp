// The hand-edited phonebook read as an entry list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "binding.h"
#include "win32/stateroot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pel::StatePath("fuzz-phonebook.pbk");
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  EntryList list{0, nullptr};
  if (pel::phoneline::EnumPhonebookSections(path, &list) == 0) {
    for (int i = 0; i < list.count; ++i) {
      if (strnlen(list.items[i].name, sizeof list.items[i].name) == sizeof list.items[i].name) __builtin_trap();
    }
  }
  pel::phoneline::FreeEntryList(&list);
  return 0;
}
