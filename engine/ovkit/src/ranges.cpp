#include "ovkit/ranges.h"

#include "ovkit/pool.h"

namespace orvane {

namespace {
BlockPool& SetPool() {
  static BlockPool& pool = NewPool("ElementRangeSet");
  return pool;
}
BlockPool& SinglePool() {
  static BlockPool& pool = NewPool("SingleRange");
  return pool;
}
}  // namespace

void* ElementRangeSet::operator new(size_t size) { return SetPool().Take(size); }
void ElementRangeSet::operator delete(void* block, size_t size) { SetPool().Give(block, size); }

void ElementRangeSet::Reset(int invert, int) {
  exhausted_ = 0;
  inverted_ = invert ? 1 : 0;
}

int ElementRangeSet::Next(int32_t* start, int32_t* end, int32_t* value) {
  if (exhausted_ || lastElement_ < 0) return 0;
  *start = 0;
  *end = lastElement_;
  *value = inverted_;
  exhausted_ = 1;
  return 1;
}

int ElementRangeSet::ClearSet(int, int, int, int, int32_t lastElement) {
  inverted_ = 0;
  if (lastElement >= 0) lastElement_ = lastElement;
  count_ = 0;
  return 0;
}

BuildRange::BuildRange(int32_t lastElement, int polarity) : ElementRangeSet(lastElement, 0) {
  BuildRange::ClearSet(0, 1, 0, polarity, -1);
}

int BuildRange::ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity,
                         int32_t lastElement) {
  memberValue_ = polarity ? 0 : 1;
  gapValue_ = polarity ? 1 : 0;
  runStart_ = 0;
  lastAdded_ = -1;
  return ElementRangeSet::ClearSet(freeFlag, emptyFlag, finalRunFlag, polarity, lastElement);
}

void BuildRange::AddElement(int32_t x) {
  if (x == lastAdded_) return;
  if (static_cast<int64_t>(x) > static_cast<int64_t>(lastAdded_) + 1) {
    if (runStart_ <= lastAdded_) GenerateRange(runStart_, lastAdded_, memberValue_);
    GenerateRange(lastAdded_ + 1, x - 1, gapValue_);
    runStart_ = x;
  }
  lastAdded_ = x;
}

void BuildRange::Terminate(int32_t* countOut) {
  if (runStart_ <= lastAdded_) GenerateRange(runStart_, lastAdded_, memberValue_);
  if (lastElement_ > lastAdded_) GenerateRange(lastAdded_ + 1, lastElement_, gapValue_);
  if (countOut) *countOut = count_;
}

SingleRange::SingleRange(int32_t lastElement, int32_t lo, int32_t hi)
    : ElementRangeSet(lastElement, static_cast<int32_t>(static_cast<int64_t>(hi) - lo + 1)),
      low(lo),
      high(hi),
      state(lo == 0 ? 1 : 0) {}

void* SingleRange::operator new(size_t size) { return SinglePool().Take(size); }
void SingleRange::operator delete(void* block, size_t size) { SinglePool().Give(block, size); }

void SingleRange::Reset(int invert, int freeAsRead) {
  // An emptied set (low -1) stays one gap over the universe.
  state = low < 0 ? 2 : (low == 0 ? 1 : 0);
  ElementRangeSet::Reset(invert, freeAsRead);
}

int SingleRange::Next(int32_t* start, int32_t* end, int32_t* value) {
  if (exhausted_) return 0;
  switch (state) {
    case 0:
      *start = 0;
      *end = low - 1;
      *value = inverted_;
      state = 1;
      return 1;
    case 1:
      *start = low;
      *end = high;
      *value = inverted_ ? 0 : 1;
      state = 2;
      if (high == lastElement_) exhausted_ = 1;
      return 1;
    case 2:
      *start = high + 1;
      *end = lastElement_;
      *value = inverted_;
      exhausted_ = 1;
      return 1;
    default:
      return 0;
  }
}

int SingleRange::ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity,
                          int32_t lastElement) {
  ElementRangeSet::ClearSet(freeFlag, emptyFlag, finalRunFlag, polarity, lastElement);
  if (emptyFlag) {
    low = high = -1;
    state = 2;
  } else {
    low = 0;
    high = lastElement_;
    state = 1;
  }
  return 1;
}

}  // namespace orvane
