// The engine heap both kinds of script run in: every block counted against a memory cap, and a
// deadline that the interrupt check and the allocator test. Scripts come from any server.
#pragma once

#include <cstddef>
#include <ctime>

#include "duktape.h"

namespace scriptkit {

struct Heap {
  duk_context* duk = nullptr;
  size_t used = 0;
  size_t memoryLimit = 8u << 20;
  long timeLimitMs = 1000;
  timespec deadline{};
  bool armed = false;
  bool exhausted = false;  // the memory limit was met: the running script ends at once
  bool timedOut = false;   // the deadline passed while armed
  void* owner = nullptr;   // what the native functions of this heap work for
};

// A heap with the limits; false when duktape cannot start.
bool CreateHeap(Heap* heap);
void DestroyHeap(Heap* heap);
// Starts the deadline of one run; Disarm ends it.
void Arm(Heap* heap);
inline void Disarm(Heap* heap) { heap->armed = false; }

}  // namespace scriptkit
