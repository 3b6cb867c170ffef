// The library's private heap: created at the first open, destroyed with everything still in it
// at the last close.
#pragma once

#include <cstddef>
#include <unordered_set>

namespace morphkit {

class PrivateHeap {
 public:
  // Zero-filled memory, or null.
  void* Alloc(size_t size);
  // Memory left as it is, or null: for buffers the caller fills whole at once (a read).
  void* AllocFilled(size_t size);
  // Grows a block; the added part is not cleared. Null (the old block kept) on failure.
  void* ReAlloc(void* p, size_t size);
  void Free(void* p);
  // Frees every block; true on success.
  bool Destroy();

 private:
  std::unordered_set<void*> blocks_;
};

}  // namespace morphkit
