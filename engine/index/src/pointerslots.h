// A stack sequence of owned object pointers read and written by index, as the field postings
// keep one object per field: null past the end, slots made when written, and a new object
// adopted only once its slot is there.
#pragma once

#include <cstdint>

#include "ovkit/stackseq.h"

namespace orvane {

template <class T>
T* PointerAt(StackSeq& slots, int32_t index) {
  if (index < 0 || index >= slots.Count()) return nullptr;
  T* pointer;
  slots.GetElement(index, &pointer);
  return pointer;
}

template <class T>
void SetPointerAt(StackSeq& slots, int32_t index, T* pointer) {
  slots.EnsureElement(index);
  slots.SetElement(index, &pointer);
}

// Stores a new object at index; it is deleted when the slot cannot be made.
template <class T>
T* AdoptAt(StackSeq& slots, int32_t index, T* made) {
  try {
    SetPointerAt(slots, index, made);
  } catch (...) {
    delete made;
    throw;
  }
  return made;
}

// Deletes every object and empties the sequence.
template <class T>
void DeletePointers(StackSeq& slots) {
  for (int32_t i = 0; i < slots.Count(); ++i) delete PointerAt<T>(slots, i);
  slots.Grow(-slots.Size());
}

}  // namespace orvane
