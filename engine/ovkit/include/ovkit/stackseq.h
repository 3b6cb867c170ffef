// The stack sequence: a memory stack addressed in whole elements of a fixed size.
#pragma once

#include "ovkit/api.h"
#include "ovkit/memory.h"

namespace orvane {

class ORV_API StackSeq : public MemoryStack {
 public:
  StackSeq(int32_t initialCount, int32_t growthCount, int32_t elementSize,
           Allocator* allocator = SystemAllocator::Instance());

  // The size out is in elements.
  char* TakeBlock(int32_t* countOut) override;
  using MemoryStack::TakeBlock;
  virtual int32_t PushElement(const void* element);
  virtual int PopElement(void* destination);
  virtual char* LastElement(void* destination);
  virtual void EnsureElement(int32_t index);
  virtual char* SetElement(int32_t index, const void* source);
  virtual char* GetElement(int32_t index, void* destination);
  virtual void SwapElements(int32_t a, int32_t b);
  virtual void InsertElement(const void* element, int32_t index);
  virtual int RemoveElement(int32_t index, void* destination);

  int32_t ElementSize() const { return elementSize_; }
  int32_t Count() const { return elementSize_ ? Size() / elementSize_ : 0; }

 private:
  bool InRange(int32_t index) const;

  int32_t elementSize_;
};

}  // namespace orvane
