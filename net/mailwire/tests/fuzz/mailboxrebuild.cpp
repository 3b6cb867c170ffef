// Rebuilding the index from any data file: every record's segment lies inside the file, starts
// with the delimiter line and reads back.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <string>

#include "mailwire/mailbox.h"

namespace {

char g_folder[4096];

void RemoveFolder() { std::filesystem::remove_all(g_folder); }

// This process's own folder; it goes when the run ends.
std::string Folder() {
  if (!g_folder[0]) {
    const char* base = getenv("TMPDIR");
    std::snprintf(g_folder, sizeof g_folder, "%s/mboxfuzz.XXXXXX", base && *base ? base : "/tmp");
    if (!mkdtemp(g_folder)) abort();
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

}  // namespace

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
