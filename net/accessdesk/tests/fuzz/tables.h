// What the store fuzz targets share: a cache folder of their own, and bytes written over a
// shared table as another process might.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pel/testing.h"
#include "win32/handles.h"
#include "win32/mapping.h"

namespace adfuzz {

// A folder under the run's scratch folder, made the cache folder.
inline std::string CacheFolder(const char* name) {
  std::string f = pel::testing::RunScratchFolder() + "/" + name;
  CreatePluralDirectorys(f.c_str(), nullptr);
  RegSaveCacheDir(f.c_str());
  return f;
}

// Writes bytes over the records of a shared table (from offset 8 on).
inline void Overwrite(const char* mapping, const std::string& bytes) {
  HANDLE map = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, mapping);
  if (!map) return;
  if (void* view = MapViewOfFile(map, FILE_MAP_ALL_ACCESS, 0, 0, 0x80000)) {
    std::memcpy(static_cast<char*>(view) + 8, bytes.data(), std::min<size_t>(bytes.size(), 0x80000 - 8));
    UnmapViewOfFile(view);
  }
  CloseHandle(map);
}

}  // namespace adfuzz
