// The cache index as the collector reads it, on any bytes written as CchMgr20.dat into the
// cache folder: every entry taken has a URL and a plain cache name.
#include <cstdint>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "cacheconv.h"
#include "spoolwalk.h"
#include "win32/filesystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    CAccString dir;
    RegLoadCacheDir(dir);
    std::string f = static_cast<const char*>(dir);
    if (!deepskiff::MakeFolderLevels(f)) __builtin_trap();
    return f;
  }();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (!pel::win32::fs::WriteWholeFile(folder + "/CchMgr20.dat", bytes, pel::win32::fs::Keep::Plain)) __builtin_trap();
  std::vector<std::string> urls, names, urls2, names2;
  const int read = deepskiff::ReadCacheIndex(&urls, &names);
  const bool parsed = deepskiff::ParseCacheIndex(bytes, &urls2, &names2);
  if ((read == 1) != parsed || urls != urls2 || names != names2 || urls.size() != names.size()) __builtin_trap();
  for (size_t i = 0; i < urls.size(); ++i) {
    if (urls[i].empty() || urls[i].find('\t') != std::string::npos || !deepskiff::IsPlainCacheName(names[i]))
      __builtin_trap();
    if (names[i].find('/') != std::string::npos || names[i].find('\\') != std::string::npos) __builtin_trap();
  }
  return 0;
}
