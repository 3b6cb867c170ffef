// The on-disk free list: holes in two spaces at once, sorted by the first position.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

namespace orvane {

// Keeps free holes as an array of fixed-size records in one memory stack, each pairing a range in
// one space with a range in a second. Blocks are found and freed as such pairs, and the whole list
// is read from and saved to a backing store.
class BackingStore;

class ORV_API DualHoleExternalFree {
 public:
  static constexpr const char* kTag = "DHF";
  static constexpr int kVersion = 0;

  // Four 32-bit words, 16 bytes, packed end to end in holes_: 48 bytes on the stack count as 3
  // holes.
  struct Hole {
    int32_t firstPosition;
    int32_t firstSize;
    int32_t secondPosition;
    int32_t secondSize;
  };

  class MultipleFree : public FatalException {
   public:
    // Both texts are literals, so the copy that RaiseAt throws can share their pointers.
    MultipleFree() : FatalException("Attempt to free empty first hole!", "MultipleFree") {}
    MultipleFree(const MultipleFree&) = default;
  };
  class BlockOverlap : public FatalException {
   public:
    BlockOverlap() : FatalException("Overlapping blocks specified!", "BlockOverlap") {}
    BlockOverlap(const BlockOverlap&) = default;
  };

  explicit DualHoleExternalFree(int32_t n);
  DualHoleExternalFree(const DualHoleExternalFree&) = delete;
  DualHoleExternalFree& operator=(const DualHoleExternalFree&) = delete;
  virtual ~DualHoleExternalFree();

  virtual uint32_t VersionKey() const;
  virtual int FindBlock(int32_t* firstPosition, int32_t firstSize, int32_t* secondPosition,
                        int32_t secondSize);
  virtual void FreeBlock(int32_t firstPosition, int32_t firstSize, int32_t secondPosition,
                         int32_t secondSize);
  virtual int GetLast(int32_t* firstPosition, int32_t* firstSize, int32_t* secondPosition,
                      int32_t* secondSize);
  virtual void RemoveLast();
  virtual void ReadFrom(BackingStore* store);
  virtual void SaveIn(BackingStore* store);

  // The holes in order, for listings.
  int32_t HoleCount() const { return holes_.Size() / static_cast<int32_t>(sizeof(Hole)); }
  // Returns a copy, which later changes to the list leave untouched; index must be from 0 to
  // HoleCount() - 1, as it is not checked.
  Hole HoleAt(int32_t index) const { return reinterpret_cast<const Hole*>(holes_.Base())[index]; }

 private:
  MemoryStack holes_;
};

}  // namespace orvane
