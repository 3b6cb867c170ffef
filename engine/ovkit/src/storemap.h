// A read-only mapping of a store's file, for page reads without a system call. A file cut short
// after it was mapped would raise SIGBUS in the reader: the process's handler puts zero pages in
// place of the missing ones and marks the mapping, whose owner then goes back to reads.
#pragma once

#include <cstdint>

namespace orvane {

class StoreMapping {
 public:
  StoreMapping() = default;
  StoreMapping(const StoreMapping&) = delete;
  StoreMapping& operator=(const StoreMapping&) = delete;
  ~StoreMapping() { Unmap(); }

  // Maps the whole pages of the regular file below its present size; false (and nothing
  // mapped) when the file is too small to gain from it or cannot be mapped.
  bool Map(int descriptor, int32_t pageSize);
  void Unmap();
  bool Mapped() const { return base_ != nullptr; }
  int64_t Length() const { return length_; }
  // Copies count bytes at offset, inside the mapped length; false when the file was cut short
  // under the mapping (the mapping is then gone and the caller reads the file).
  bool Copy(void* buffer, int64_t offset, int32_t count);

 private:
  const char* base_ = nullptr;
  int64_t length_ = 0;
  int32_t slot_ = -1;
};

}  // namespace orvane
