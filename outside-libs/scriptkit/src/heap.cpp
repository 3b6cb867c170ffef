#include "heap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int scriptkit_out_of_time(void* udata);

namespace scriptkit {
namespace {

// Every block carries its size in front, so the heap's total can be held under the limit.
constexpr size_t kHead = alignof(std::max_align_t);

void* Alloc(void* udata, duk_size_t size) {
  auto* c = static_cast<Heap*>(udata);
  if (size == 0) return nullptr;
  // The interrupt check comes only every so many instructions, and one of them can run long.
  if (c->used + size > c->memoryLimit || scriptkit_out_of_time(c)) {
    c->exhausted = true;
    return nullptr;
  }
  auto* p = static_cast<unsigned char*>(std::malloc(size + kHead));
  if (!p) return nullptr;
  std::memcpy(p, &size, sizeof size);
  c->used += size;
  return p + kHead;
}

void Free(void* udata, void* ptr) {
  if (!ptr) return;
  auto* c = static_cast<Heap*>(udata);
  auto* p = static_cast<unsigned char*>(ptr) - kHead;
  size_t size;
  std::memcpy(&size, p, sizeof size);
  c->used -= size;
  std::free(p);
}

void* Realloc(void* udata, void* ptr, duk_size_t size) {
  if (!ptr) return Alloc(udata, size);
  if (size == 0) {
    Free(udata, ptr);
    return nullptr;
  }
  auto* c = static_cast<Heap*>(udata);
  auto* p = static_cast<unsigned char*>(ptr) - kHead;
  size_t old;
  std::memcpy(&old, p, sizeof old);
  if (size > old && (c->used + (size - old) > c->memoryLimit || scriptkit_out_of_time(c))) {
    c->exhausted = true;
    return nullptr;
  }
  auto* q = static_cast<unsigned char*>(std::realloc(p, size + kHead));
  if (!q) return nullptr;
  std::memcpy(q, &size, sizeof size);
  c->used = c->used - old + size;
  return q + kHead;
}

void Fatal(void*, const char* message) {
  std::fprintf(stderr, "scriptkit: fatal engine error: %s\n", message ? message : "");
  std::abort();
}

}  // namespace

bool CreateHeap(Heap* heap) {
  heap->duk = duk_create_heap(Alloc, Realloc, Free, heap, Fatal);
  return heap->duk != nullptr;
}

void DestroyHeap(Heap* heap) {
  if (heap->duk) duk_destroy_heap(heap->duk);
  heap->duk = nullptr;
}

void Arm(Heap* heap) {
  clock_gettime(CLOCK_MONOTONIC, &heap->deadline);
  heap->deadline.tv_sec += heap->timeLimitMs / 1000;
  heap->deadline.tv_nsec += (heap->timeLimitMs % 1000) * 1000000L;
  if (heap->deadline.tv_nsec >= 1000000000L) {
    heap->deadline.tv_sec += 1;
    heap->deadline.tv_nsec -= 1000000000L;
  }
  heap->armed = true;
  heap->exhausted = false;
  heap->timedOut = false;
}

}  // namespace scriptkit

extern "C" int scriptkit_out_of_time(void* udata) {
  auto* c = static_cast<scriptkit::Heap*>(udata);
  if (!c || !c->armed) return 0;
  if (c->exhausted || c->timedOut) return 1;
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  c->timedOut = now.tv_sec > c->deadline.tv_sec ||
                (now.tv_sec == c->deadline.tv_sec && now.tv_nsec >= c->deadline.tv_nsec);
  return c->timedOut ? 1 : 0;
}
