// Free lists of recycled object blocks, one list per block size. Small, often-made objects
// (cursors, iterators, range sets) take their memory from a pool and give it back on
// deletion; at program exit every block on the lists is freed, and later deletions free
// their blocks directly.
#pragma once

#include <cstddef>

#include "ovkit/api.h"

namespace orvane {

class ORV_API BlockPool {
 public:
  explicit BlockPool(const char* name);
  void* Take(size_t size);
  void Give(void* block, size_t size);
  void ReleaseAll();
  size_t FreeCount() const;

 private:
  struct Bucket {
    size_t size;
    void* head;
  };
  const char* name_;
  Bucket buckets_[8] = {};
  int used_ = 0;
  bool closed_ = false;
};

// Pools live for the whole program; each is emptied by an at-exit function.
ORV_API BlockPool& NewPool(const char* name);

}  // namespace orvane

// Class-specific allocation through a pool reached by the given expression.
#define ORV_POOLED(poolExpr)                                                        \
  static void* operator new(size_t size) { return (poolExpr).Take(size); }          \
  static void operator delete(void* block, size_t size) { (poolExpr).Give(block, size); }
