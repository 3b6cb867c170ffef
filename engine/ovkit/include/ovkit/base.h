// Types shared by the engine core's containers: key accessors, comparisons, slot searches
// and hash functions over fixed-size entries.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

// Turns a pointer to key bytes (or to an entry that starts with them) into what the
// comparison receives.
using KeyAccessor = const void* (*)(const void* item);
// (the search key, accessor result of an element) -> negative, 0, positive.
using Comparison = int (*)(const void* key, const void* elementKey);
// (accessor result of an entry, argument) -> non-zero when the entry matches.
using MatchPredicate = int (*)(const void* elementKey, const void* argument);
// (key, bucket count) -> bucket index below the count (equal keys: equal at every count).
using HashFunction = uint32_t (*)(const void* key, int32_t buckets);
// One of the three slot searches (slotsearch.h).
using SlotSearch = int (*)(char* begin, char* end, Comparison compare, KeyAccessor keyOf,
                           int32_t eltSize, char* freeList, const void* key, int32_t mode,
                           char** out);

// One function for the library and every program and library that use it: the searches know
// it by its address and then read keys in place (an inline copy in each would have its own).
ORV_API const void* IdentityAccessor(const void* item);

// Three-way comparison of two values without the overflow of a subtraction.
template <class T>
constexpr int ThreeWay(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Pointer-sized slots of memory-only records.
constexpr int32_t kPointerSize = static_cast<int32_t>(sizeof(void*));

}  // namespace orvane
