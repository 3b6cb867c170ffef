#include "ovkit/pool.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ovkit/exception.h"

namespace orvane {

BlockPool::BlockPool(const char* name) : name_(name) {}

void* BlockPool::Take(size_t size) {
  for (int i = 0; i < used_; ++i) {
    Bucket& b = buckets_[i];
    if (b.size == size && b.head) {
      void* block = b.head;
      std::memcpy(&b.head, block, sizeof(void*));
      return block;
    }
  }
  void* block = std::malloc(size < sizeof(void*) ? sizeof(void*) : size);
  if (!block) Sysmem::ThrowMemoryExhausted();
  return block;
}

void BlockPool::Give(void* block, size_t size) {
  if (!block) return;
  if (!closed_) {
    for (int i = 0; i < used_; ++i) {
      if (buckets_[i].size == size) {
        std::memcpy(block, &buckets_[i].head, sizeof(void*));
        buckets_[i].head = block;
        return;
      }
    }
    if (used_ < static_cast<int>(sizeof buckets_ / sizeof buckets_[0])) {
      buckets_[used_] = Bucket{size, nullptr};
      std::memcpy(block, &buckets_[used_].head, sizeof(void*));
      buckets_[used_++].head = block;
      return;
    }
  }
  std::free(block);
}

void BlockPool::ReleaseAll() {
  for (int i = 0; i < used_; ++i) {
    void* p = buckets_[i].head;
    while (p) {
      void* next;
      std::memcpy(&next, p, sizeof next);
      std::free(p);
      p = next;
    }
    buckets_[i].head = nullptr;
  }
  closed_ = true;
}

size_t BlockPool::FreeCount() const {
  size_t n = 0;
  for (int i = 0; i < used_; ++i)
    for (void* p = buckets_[i].head; p;) {
      ++n;
      std::memcpy(&p, p, sizeof p);
    }
  return n;
}

namespace {
std::vector<BlockPool*>& Pools() {
  static std::vector<BlockPool*>* pools = new std::vector<BlockPool*>;
  return *pools;
}
void ReleasePools() {
  for (BlockPool* p : Pools()) p->ReleaseAll();
}
}  // namespace

// The pools' free blocks only go back to a process that is ending: a build that checks for
// leaks frees them at exit, others leave them to the system (they stay reachable either way).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kReleasePoolsAtExit = true;
#else
constexpr bool kReleasePoolsAtExit = false;
#endif

BlockPool& NewPool(const char* name) {
  if constexpr (kReleasePoolsAtExit) {
    static const bool registered = (std::atexit(&ReleasePools), true);
    (void)registered;
  }
  BlockPool* pool = new BlockPool(name);
  Pools().push_back(pool);
  return *pool;
}

}  // namespace orvane
