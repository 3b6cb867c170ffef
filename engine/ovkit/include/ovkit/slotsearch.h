// The three interchangeable searches over arrays of fixed-size elements. Modes: 0 asks for
// the place of a new element with the key, 1 for the first matching element, any other value
// for any matching element. Elements on the free list (ascending addresses, linked through
// their first word) are skipped; arrays with a free list are always searched linearly.
#pragma once

#include "ovkit/api.h"
#include "ovkit/base.h"

namespace orvane {

ORV_API int FindSlotLinear(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize,
                   char* freeList, const void* key, int32_t mode, char** out);
ORV_API int FindSlotBackward(char* begin, char* end, Comparison compare, KeyAccessor keyOf,
                     int32_t eltSize, char* freeList, const void* key, int32_t mode, char** out);
ORV_API int FindSlotBinary(char* begin, char* end, Comparison compare, KeyAccessor keyOf, int32_t eltSize,
                   char* freeList, const void* key, int32_t mode, char** out);

}  // namespace orvane
