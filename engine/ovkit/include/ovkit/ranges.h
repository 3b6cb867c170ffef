// Sets of element numbers read as streams of runs (start, end, value) that cover the universe
// 0 .. last element in ascending order; value 1 marks members (the inversion flag and the
// polarity swap the two).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ovkit/api.h"

namespace orvane {

class ORV_API ElementRangeSet {
 public:
  ElementRangeSet(int32_t lastElement = -1, int32_t count = 0)
      : lastElement_(lastElement), count_(count) {}
  virtual ~ElementRangeSet() = default;

  virtual void Reset(int invert, int freeAsRead);
  // 1 with a run, 0 at the end.
  virtual int Next(int32_t* start, int32_t* end, int32_t* value);
  virtual int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity,
                       int32_t lastElement);

  int32_t LastElement() const { return lastElement_; }
  int32_t Count() const { return count_; }
  int32_t Inverted() const { return inverted_; }
  int32_t Exhausted() const { return exhausted_; }

  // Blocks of this class and of the builders below it are recycled through one free list.
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

 protected:
  int32_t lastElement_;
  int32_t count_;
  int32_t inverted_ = 0;
  int32_t exhausted_ = 0;
};

// Builds a set from element numbers given in rising order: hands each run of members and each
// gap to GenerateRange.
class ORV_API BuildRange : public ElementRangeSet {
 public:
  BuildRange(int32_t lastElement, int polarity);

  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity,
               int32_t lastElement) override;
  virtual void GenerateRange(int32_t start, int32_t end, int32_t value) = 0;
  virtual void AddElement(int32_t element);
  virtual void Terminate(int32_t* countOut);

  int32_t MemberValue() const { return memberValue_; }
  int32_t GapValue() const { return gapValue_; }

 protected:
  int32_t memberValue_ = 1;
  int32_t gapValue_ = 0;
  int32_t runStart_ = 0;
  int32_t lastAdded_ = -1;
};

// The set made of one interval low..high.
class ORV_API SingleRange : public ElementRangeSet {
 public:
  SingleRange(int32_t lastElement, int32_t low, int32_t high);

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity,
               int32_t lastElement) override;

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  int32_t low;
  int32_t high;
  int32_t state;
};

}  // namespace orvane
