// Checks shared by the store caches' readers.
#pragma once

#include <cstdint>

namespace orvane {

class BackingStore;

// A saved record or a page whose numbers cannot be right: FileException naming the file.
[[noreturn]] void RaiseDamagedCache(const BackingStore* store, const char* what);

inline bool IsPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace orvane
