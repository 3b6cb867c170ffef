#include "ovkit/slotsearch.h"

#include <cstring>

namespace orvane {

const void* IdentityAccessor(const void* item) { return item; }

namespace {
char* NextFree(char* element) {
  char* next;
  std::memcpy(&next, element, sizeof next);
  return next;
}

// The key of an element: most maps key on the element's own first bytes, which spares an
// indirect call per element compared.
template <bool kIdentity>
inline const void* KeyOf(KeyAccessor keyOf, char* element) {
  if constexpr (kIdentity)
    return element;
  else
    return keyOf(element);
}

template <bool kIdentity>
int Linear(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize, char* freeList,
           const void* key, int32_t mode, char** out) {
  if (mode != 0) {
    for (char* p = begin; p < end; p += eltSize) {
      if (p == freeList) {
        freeList = NextFree(p);
        continue;
      }
      if (compare(key, KeyOf<kIdentity>(keyOf, p)) == 0) {
        *out = p;
        return 1;
      }
    }
  }
  *out = end;
  return 0;
}

template <bool kIdentity>
int Binary(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize, const void* key,
           int32_t mode, char** out) {
  int64_t n = (end - begin) / eltSize;
  if (n <= 0) {
    *out = begin;
    return 0;
  }
  int64_t lo = 0, hi = n - 1, mid = 0;
  bool found = false;
  while (lo <= hi) {
    mid = lo + (hi - lo) / 2;
    int c = compare(key, KeyOf<kIdentity>(keyOf, begin + mid * eltSize));
    if (c == 0) {
      found = true;
      break;
    }
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  if (!found) {
    *out = begin + lo * eltSize;
    return 0;
  }
  char* p = begin + mid * eltSize;
  if (mode == 0) {
    while (p < end && compare(key, KeyOf<kIdentity>(keyOf, p)) == 0) p += eltSize;
    *out = p;
    return 0;
  }
  if (mode == 1) {
    while (p > begin && compare(key, KeyOf<kIdentity>(keyOf, p - eltSize)) == 0) p -= eltSize;
  }
  *out = p;
  return 1;
}
}  // namespace

int FindSlotLinear(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize,
                   char* freeList, const void* key, int32_t mode, char** out) {
  if (keyOf == &IdentityAccessor) return Linear<true>(begin, end, compare, keyOf, eltSize, freeList, key, mode, out);
  return Linear<false>(begin, end, compare, keyOf, eltSize, freeList, key, mode, out);
}

int FindSlotBackward(char* begin, char* end, Comparison compare, KeyAccessor keyOf,
                     int32_t eltSize, char* freeList, const void* key, int32_t mode, char** out) {
  if (freeList) return FindSlotLinear(begin, end, compare, keyOf, eltSize, freeList, key, mode, out);
  *out = end;
  if (mode == 0) return 0;
  for (char* p = end; p > begin;) {
    p -= eltSize;
    if (compare(key, keyOf(p)) == 0) {
      *out = p;
      return 1;
    }
  }
  return 0;
}

int FindSlotBinary(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize,
                   char* freeList, const void* key, int32_t mode, char** out) {
  if (freeList) return FindSlotLinear(begin, end, compare, keyOf, eltSize, freeList, key, mode, out);
  if (keyOf == &IdentityAccessor) return Binary<true>(begin, end, compare, keyOf, eltSize, key, mode, out);
  return Binary<false>(begin, end, compare, keyOf, eltSize, key, mode, out);
}

}  // namespace orvane
