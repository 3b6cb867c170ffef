#include "ovkit/holelist.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace orvane {

namespace {

// Holes can lie at any byte position of the managed memory, so their words are moved with
// memcpy rather than through typed pointers.
void SetNext(char* hole, char* next) { std::memcpy(hole, &next, sizeof next); }
void SetSize(char* hole, int64_t size) {
  intptr_t s = static_cast<intptr_t>(size);
  std::memcpy(hole + sizeof(char*), &s, sizeof s);
}

}  // namespace

char* HoleList::NextOf(const char* hole) {
  char* next;
  std::memcpy(&next, hole, sizeof next);
  return next;
}

int64_t HoleList::SizeOf(const char* hole) {
  intptr_t s;
  std::memcpy(&s, hole + sizeof(char*), sizeof s);
  return s;
}

void HoleList::Init(char* area, int32_t size, int32_t unit) {
  head = nullptr;
  if (size <= 0) return;
  if (unit > 0) {
    int32_t u = std::max(unit, kMinUnit);
    int32_t n = size / u;
    char* first = area + (size - n * u);
    for (int32_t i = n - 1; i >= 0; --i) {
      char* p = first + static_cast<ptrdiff_t>(i) * u;
      SetNext(p, head);
      head = p;
    }
    return;
  }
  if (size < kMinHole) return;
  SetNext(area, nullptr);
  SetSize(area, size);
  head = area;
}

char* HoleList::Allocate(int32_t size) {
  if (size == 0) {
    char* unit = head;
    if (unit) head = NextOf(unit);
    return unit;
  }
  int64_t s = std::max<int64_t>(size, kMinHole);
  char* prev = nullptr;
  for (char* h = head; h; prev = h, h = NextOf(h)) {
    int64_t hs = SizeOf(h);
    char* replacement;
    if (s + kMinHole <= hs) {
      replacement = h + s;
      SetNext(replacement, NextOf(h));
      SetSize(replacement, hs - s);
    } else if (s == hs) {
      replacement = NextOf(h);
    } else {
      continue;
    }
    if (prev)
      SetNext(prev, replacement);
    else
      head = replacement;
    return h;
  }
  return nullptr;
}

void HoleList::Release(void* blockPtr, int32_t size) {
  char* b = static_cast<char*>(blockPtr);
  if (!b) return;
  if (size == 0) {
    SetNext(b, head);
    head = b;
    return;
  }
  if (size < 0) {
    char* prev = nullptr;
    char* h = head;
    while (h && h < b) {
      prev = h;
      h = NextOf(h);
    }
    SetNext(b, h);
    if (prev)
      SetNext(prev, b);
    else
      head = b;
    return;
  }
  int64_t s = std::max<int64_t>(size, kMinHole);
  char* prev = nullptr;
  for (char* h = head; h; prev = h, h = NextOf(h)) {
    int64_t hs = SizeOf(h);
    if (b + s < h) {
      SetNext(b, h);
      SetSize(b, s);
      if (prev)
        SetNext(prev, b);
      else
        head = b;
      return;
    }
    if (b + s == h) {
      SetNext(b, NextOf(h));
      SetSize(b, s + hs);
      if (prev)
        SetNext(prev, b);
      else
        head = b;
      return;
    }
    if (h + hs == b) {
      hs += s;
      char* next = NextOf(h);
      if (next && h + hs == next) {
        hs += SizeOf(next);
        SetNext(h, NextOf(next));
      }
      SetSize(h, hs);
      return;
    }
  }
  SetNext(b, nullptr);
  SetSize(b, s);
  if (prev)
    SetNext(prev, b);
  else
    head = b;
}

}  // namespace orvane
