#include "storemap.h"

#include <cstring>

#include "win32/filesystem.h"

namespace orvane {

bool StoreMapping::Map(int descriptor, int32_t pageSize) {
  Unmap();
  if (pageSize <= 0) return false;
  const int64_t bytes = FileBytes(descriptor);
  if (bytes < 0) return false;
  const int64_t length = bytes / pageSize * pageSize;
  if (length < kSmallestMapped) return false;
  return map_.Map(descriptor, static_cast<size_t>(length), true);
}

int64_t StoreMapping::FileBytes(int descriptor) {
  auto open = pel::win32::fs::LookOpen(descriptor);
  if (!open || open->kind != pel::win32::fs::Kind::File) return -1;
  return static_cast<int64_t>(open->size);
}

bool StoreMapping::MapAhead(int descriptor, int64_t length) {
  Unmap();
  if (length < kSmallestMapped) return false;
  return map_.Map(descriptor, static_cast<size_t>(length), true);
}

bool StoreMapping::Copy(void* buffer, int64_t offset, int32_t count) {
  std::memcpy(buffer, map_.data() + offset, static_cast<size_t>(count));
  if (!map_.Cut()) return true;
  Unmap();
  return false;
}

}  // namespace orvane
