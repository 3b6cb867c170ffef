// A direct-mapped table of recent answers for the morphers' look-ups while building: one slot a
// hash value, the last answer in it. It starts small and is doubled (empty again) as misses
// show a build of many words, so that a small build touches little memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace orvane {

// Slot: a trivial type whose all-zero form is an empty slot.
template <class Slot>
class RecentSlots {
 public:
  RecentSlots(int32_t first, int32_t most) : count_(first), most_(most) { Allocate(); }

  // The slot of a hash value; null when the table could not be had (answer without it).
  Slot* At(uint32_t hash) const { return slots_ ? &slots_[hash & static_cast<uint32_t>(count_ - 1)] : nullptr; }

  // The slot to fill after a miss at a hash value: after many misses, in a doubled table.
  Slot* Miss(uint32_t hash) {
    if (++misses_ > 2 * count_ && count_ < most_) {
      count_ *= 2;
      Allocate();
    }
    return At(hash);
  }

  void Clear() {
    if (slots_) std::memset(static_cast<void*>(slots_.get()), 0, sizeof(Slot) * static_cast<size_t>(count_));
    misses_ = 0;
  }

 private:
  struct Free {
    void operator()(Slot* slots) const { std::free(slots); }
  };
  // Zeroed pages from the system, touched only as slots are used.
  void Allocate() {
    slots_.reset(static_cast<Slot*>(std::calloc(static_cast<size_t>(count_), sizeof(Slot))));
    misses_ = 0;
  }

  std::unique_ptr<Slot[], Free> slots_;
  int32_t count_;
  int32_t most_;
  int32_t misses_ = 0;
};

inline uint32_t HashBytes(uint32_t seed, const char* bytes, int32_t length) {
  uint32_t h = 2166136261u ^ seed;
  for (int32_t i = 0; i < length; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return h ^ (h >> 15);
}

}  // namespace orvane
