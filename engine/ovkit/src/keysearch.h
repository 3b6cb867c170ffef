// The process-wide state of a search in a B-tree whose slots refer to keys kept in a memory
// cache: the key being looked up and the memory the stored keys are read from.
#pragma once

#include <cstdint>

namespace orvane {

class MemoryCache;

struct KeySearch {
  static const void* lookup;  // the key being looked up (a slot reference of -1 stands for it)
  static MemoryCache* memory;
  static void* seen;  // the atom cache's texts met before, or none (set after the search state)

  // Sets both for one operation (and no texts met) and puts the previous values back.
  KeySearch(MemoryCache* m, const void* key) : savedLookup_(lookup), savedMemory_(memory), savedSeen_(seen) {
    memory = m;
    seen = nullptr;
    if (key) lookup = key;
  }
  ~KeySearch() {
    lookup = savedLookup_;
    memory = savedMemory_;
    seen = savedSeen_;
  }
  KeySearch(const KeySearch&) = delete;
  KeySearch& operator=(const KeySearch&) = delete;

 private:
  const void* savedLookup_;
  MemoryCache* savedMemory_;
  void* savedSeen_;
};

constexpr uint32_t kLastMark = 0x80000000u;

// The stored key at a reference, checked to end inside its page: a text with its NUL, or a
// sequence with its marked last word. A reference that does not lead to one gives an empty key.
const char* StoredText(int32_t reference);
const uint32_t* StoredSequence(int32_t reference);

}  // namespace orvane
