// Rebuilding the index from any data file: every record's segment lies inside the file, starts
// with the delimiter line and reads back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "mailwire/mailbox.h"
#include "scratchfolder.h"

using mailwire_fuzz::Folder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string index = Folder() + "/box.idx", text = Folder() + "/box.dat";
  FILE* f = std::fopen(text.c_str(), "wb");
  if (!f) abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  CMailBox box(0);
  box.InitMailBox(index.c_str(), text.c_str());
  if (!box.Rebuild(0, nullptr)) abort();
  for (POSITION p = box.GetHeadPosition(); p;) {
    CMailIndex* r = box.GetNextIndex(p);
    if (r->iOffset < 0 || r->iLength < kMailBoxDelimiterLength ||
        static_cast<size_t>(r->iOffset) + static_cast<size_t>(r->iLength) > size)
      abort();
    if (std::memcmp(data + r->iOffset, kMailBoxDelimiter, kMailBoxDelimiterLength) != 0) abort();
    CString body;
    if (!box.GetAtData(r->iNumber, body)) abort();
    if (body.GetLength() != r->iLength - kMailBoxDelimiterLength) abort();
  }
  CMailBox reread(0);
  reread.InitMailBox(index.c_str(), text.c_str());
  if (!reread.ReadMailBox() || reread.GetCount() != box.GetCount()) abort();
  return 0;
}
