#include "storemap.h"

#include <sys/stat.h>

#include <cstring>

namespace orvane {

bool StoreMapping::Map(int descriptor, int32_t pageSize) {
  Unmap();
  struct stat st;
  if (pageSize <= 0 || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t length = static_cast<int64_t>(st.st_size) / pageSize * pageSize;
  if (length < kSmallestMapped) return false;
  return map_.Map(descriptor, static_cast<size_t>(length), true);
}

int64_t StoreMapping::FileBytes(int descriptor) {
  struct stat st;
  if (fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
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
