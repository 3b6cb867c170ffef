#include "heap.h"

#include <cstdlib>

namespace morphkit {

void* PrivateHeap::Alloc(size_t size) {
  void* p = std::calloc(1, size ? size : 1);
  if (p) blocks_.insert(p);
  return p;
}

void* PrivateHeap::AllocFilled(size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (p) blocks_.insert(p);
  return p;
}

void* PrivateHeap::ReAlloc(void* p, size_t size) {
  if (!p) return Alloc(size);
  if (!blocks_.erase(p)) return nullptr;
  void* q = std::realloc(p, size ? size : 1);
  blocks_.insert(q ? q : p);
  return q;
}

void PrivateHeap::Free(void* p) {
  if (p && blocks_.erase(p)) std::free(p);
}

bool PrivateHeap::Destroy() {
  for (void* p : blocks_) std::free(p);
  blocks_.clear();
  return true;
}

}  // namespace morphkit
