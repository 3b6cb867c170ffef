// A double-ended queue of fixed-size elements kept as a ring inside a memory stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/memory.h"

namespace orvane {

class DequeIterator {
 public:
  // Virtual, so that deleting through a DequeIterator pointer also selects the derived class's own
  // operator delete, which StackDeque_Iterator declares.
  virtual ~DequeIterator() = default;
  virtual bool Next(char** element) = 0;
};

class Deque {
 public:
  virtual ~Deque() = default;
  virtual int32_t Count() const = 0;
  virtual void Clear() = 0;
  virtual char* GetNth(int32_t index, void* copyOut) = 0;
  virtual char* Front() = 0;
  virtual char* Back() = 0;
  // The new element's place; the caller writes the element.
  virtual char* PushFront() = 0;
  virtual char* PushBack() = 0;
  // The removed element, valid until the next push; null when empty.
  virtual char* PopFront() = 0;
  virtual char* PopBack() = 0;
  virtual DequeIterator* CreateForwardIterator() = 0;
  virtual DequeIterator* CreateBackwardIterator() = 0;
};

class ORV_API StackDeque : public Deque {
 public:
  StackDeque(int32_t elementSize, int32_t initialCount, int32_t growthCount);

  int32_t Count() const override;
  void Clear() override;
  char* GetNth(int32_t index, void* copyOut) override;
  char* Front() override;
  char* Back() override;
  char* PushFront() override;
  char* PushBack() override;
  char* PopFront() override;
  char* PopBack() override;
  DequeIterator* CreateForwardIterator() override;
  DequeIterator* CreateBackwardIterator() override;

  int32_t ElementSize() const { return elementSize_; }
  // Bytes of the ring's memory stack, not elements in use; Count() gives those.
  int32_t CapacityBytes() const { return ring_.Size(); }
  // Starts at -1, which is no place in the ring, so check it before adding it to RingBase().
  int32_t FrontOffset() const { return front_; }
  int32_t BackOffset() const { return back_; }
  char* RingBase() const { return ring_.Base(); }

 private:
  void OpenGap(int32_t at);
  // The 64-bit parameter holds sums past the int32_t range, such as 2000000000 + 2000000000,
  // provided the caller widens before adding.
  int32_t Wrap(int64_t offset) const;

  // Declared before ring_ and so initialised first, whatever order the constructor's initialiser
  // list uses.
  int32_t elementSize_;
  MemoryStack ring_;
  int32_t front_ = -1;
  int32_t back_ = -1;
};

class StackDeque_Iterator : public DequeIterator {
 public:
  StackDeque_Iterator(StackDeque* deque, int forward);
  bool Next(char** element) override;
  static void* operator new(size_t size);
  // Through the virtual destructor, size is that of the object's real class.
  static void operator delete(void* block, size_t size);

 private:
  // A plain pointer that does not prolong the deque's life, so the deque must outlive the
  // iterator's use.
  StackDeque* deque_;
  int32_t cursor_;
  int32_t direction_;
  int32_t remaining_;
};

}  // namespace orvane
