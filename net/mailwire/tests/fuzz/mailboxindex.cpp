// The index readers of every version on any bytes: no crash, no count larger than the file
// could hold, and every record read has a number of its own.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "mailwire/mailbox.h"
#include "scratchfolder.h"

namespace {

using mailwire_fuzz::Folder;

void Write(const std::string& path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

void Check(CMailBox& box, size_t size) {
  if (static_cast<size_t>(box.GetCount()) > size / 35 + 1) abort();
  int expected = 0;
  for (POSITION p = box.GetHeadPosition(); p; ++expected)
    if (box.GetNextIndex(p)->iNumber != expected) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string index = Folder() + "/box.idx", text = Folder() + "/box.dat";
  Write(text, reinterpret_cast<const uint8_t*>("x"), 1);
  using Reader = BOOL (CMailBox::*)();
  for (Reader read : {&CMailBox::ReadMailBox, &CMailBox::ReadIndexV0001, &CMailBox::ReadIndexV010,
                      &CMailBox::ReadIndexV020, &CMailBox::CheckVersion}) {
    Write(index, data, size);
    CMailBox box(0);
    box.InitMailBox(index.c_str(), text.c_str());
    (box.*read)();
    Check(box, size);
    CString body;
    for (POSITION p = box.GetHeadPosition(); p;) box.GetNextData(p, body);
  }
  return 0;
}
