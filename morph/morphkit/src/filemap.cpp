#include "filemap.h"

#include "win32/filesystem.h"

namespace morphkit {

bool FileMapping::Map(int descriptor, uint64_t size) {
  Unmap();
  if (descriptor < 0 || size == 0 || size > SIZE_MAX) return false;
  auto open = pel::win32::fs::LookOpen(descriptor);
  if (!open || open->kind != pel::win32::fs::Kind::File || open->size != size) return false;
  return map_.Map(descriptor, size_t(size), false);
}

bool FileMapping::MapWhole(int descriptor, uint64_t* size) {
  Unmap();
  if (descriptor < 0) return false;
  auto open = pel::win32::fs::LookOpen(descriptor);
  if (!open || open->kind != pel::win32::fs::Kind::File || open->size == 0 || open->size > SIZE_MAX) return false;
  if (!map_.Map(descriptor, size_t(open->size), false)) return false;
  *size = open->size;
  return true;
}

}  // namespace morphkit
