// The cache index file and the shared table on any bytes. The first byte chooses: even, the
// bytes are CchMgr20.dat for the process that creates the table; odd, they are written over
// the table as another process might. Every walk, lookup, store and save then stays inside.
#include <cstdint>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "cache.h"
#include "tables.h"
#include "win32/filesystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    std::string f = adfuzz::CacheFolder("cache");
    return f;
  }();
  if (size == 0) return 0;
  bool table = data[0] & 1;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pel::win32::fs::WriteWholeFile(folder + "/CchMgr20.dat", table ? std::string() : bytes,
                                 pel::win32::fs::Keep::Plain);
  pel::win32::fs::WriteWholeFile(folder + "/QCH00001.htm", "copy", pel::win32::fs::Keep::Plain);
  if (!InitCacheData()) return 0;
  if (table) {
    adfuzz::Overwrite("PlMmfVidOzeCacheData300", bytes);
  }
  CAccStringArray urls, files;
  GetCacheList(urls, files);
  accessdesk::cache::Entry e;
  for (int i = 0; i < urls.GetSize() && i < 4; ++i) accessdesk::cache::Lookup(urls.GetAt(i), 0, nullptr, &e, true);
  accessdesk::cache::Store("http://h/x", 0, nullptr, "QCH00001.htm", 1700000000, -1, 0, -1);
  accessdesk::cache::Renew("http://h/x", 0, nullptr);
  DWORD count, capacity, used, cached;
  GetCacheManagementData(&count, &capacity, &used, &cached);
  RestoreCacheData();
  SaveCacheData();
  TerminateCacheData();
  return 0;
}
