// Arrays of plain values read from a stored file, in blocks of malloc: a count the file gives may
// be large, and running out of memory for one is the engine's memory exception, not a crash.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "ovkit/exception.h"

namespace orvane {

struct FreeBlock {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using Block = std::unique_ptr<T, FreeBlock>;

// Room for `count` values (at least one), never null.
template <class T>
T* AllocateArray(int64_t count) {
  void* p = std::malloc(static_cast<size_t>(count > 0 ? count : 1) * sizeof(T));
  if (!p) Sysmem::ThrowMemoryExhausted();
  return static_cast<T*>(p);
}

}  // namespace orvane
