// Random files read as shortcuts: the first byte picks the kind (.url profile, .lnk shell link,
// .desktop entry), the rest is the file. A shortcut that resolves names something; one that does
// not leaves no text behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pagepane/htmformctrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kSuffixes[] = {".url", ".lnk", ".desktop", ".URL"};
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/shortcut_fuzz_" + std::to_string(getpid()) +
                     kSuffixes[data[0] % 4];
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  std::string url = "stale";
  const int ok = HtmResolveShortcut(nullptr, path.c_str(), url);
  std::remove(path.c_str());
  if (ok != 0 && ok != 1) std::abort();
  if ((ok == 1) == url.empty()) std::abort();
  return 0;
}
