// A read-only mapping of a store's file, for page reads without a system call, guarded against
// the file being cut short under it (the owner then goes back to reads).
#pragma once

#include <cstdint>

#include "win32/mapguard.h"

namespace orvane {

class StoreMapping {
 public:
  // Maps the whole pages of the regular file below its present size; false (and nothing
  // mapped) when the file is too small to gain from it or cannot be mapped.
  bool Map(int descriptor, int32_t pageSize);
  // For a store that is written: maps `length` bytes, past the file's present end, so that the
  // pages the store writes later are read from it too (the owner reads only below what it knows
  // the file to hold); false (and nothing mapped) as Map.
  bool MapAhead(int descriptor, int64_t length);
  // The regular file's size; -1 for anything else.
  static int64_t FileBytes(int descriptor);
  // Files smaller than this are read: their pages stay in the page cache anyway.
  static constexpr int64_t kSmallestMapped = 64 * 1024;
  void Unmap() { map_.Unmap(); }
  bool Mapped() const { return map_.data() != nullptr; }
  int64_t Length() const { return static_cast<int64_t>(map_.length()); }
  // Copies count bytes at offset, inside the mapped length; false when the file was cut short
  // under the mapping (the mapping is then gone and the caller reads the file).
  bool Copy(void* buffer, int64_t offset, int32_t count);
  // The mapped bytes at offset, inside the mapped length, for a reader that keeps no copy.
  const char* At(int64_t offset) const { return reinterpret_cast<const char*>(map_.data()) + offset; }
  // Whether a page past the file's end was touched: the file was cut short under the mapping.
  bool Cut() const { return map_.Cut(); }

 private:
  pel::win32::GuardedMapping map_;
};

}  // namespace orvane
