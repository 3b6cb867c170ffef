// Documents held in memory as runs, read as a set over 0 .. its last element: the placed
// documents of a merge, the documents an update removes from a value's set.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "ovkit/ranges.h"

namespace orvane {

class DocumentRuns : public ElementRangeSet {
 public:
  DocumentRuns() = default;
  // `rising` in rising order; a document given twice counts once.
  DocumentRuns(const std::vector<int32_t>& rising, int32_t lastElement) { Assign(rising, lastElement); }

  void Reset(int invert, int freeAsRead) override {
    ElementRangeSet::Reset(invert, freeAsRead);
    next_ = 0;
    at_ = 0;
  }

  int Next(int32_t* start, int32_t* end, int32_t* value) override {
    if (exhausted_ || at_ > lastElement_) return 0;
    *start = at_;
    if (next_ < runs_.size() && runs_[next_].first == at_) {
      *end = runs_[next_].second;
      *value = 1 - inverted_;
      ++next_;
    } else {
      *end = next_ < runs_.size() ? runs_[next_].first - 1 : lastElement_;
      *value = inverted_;
    }
    if (*end >= lastElement_) exhausted_ = 1;
    at_ = *end + 1;
    return 1;
  }

 protected:
  // The last element is at least the last document.
  void Assign(const std::vector<int32_t>& rising, int32_t lastElement) {
    runs_.clear();
    int32_t count = 0;
    for (int32_t d : rising) {
      if (!runs_.empty() && runs_.back().second >= d) continue;
      ++count;
      if (!runs_.empty() && runs_.back().second + 1 == d) runs_.back().second = d;
      else runs_.emplace_back(d, d);
    }
    count_ = count;
    lastElement_ = std::max(lastElement, runs_.empty() ? 0 : runs_.back().second);
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> runs_;
  size_t next_ = 0;
  int32_t at_ = 0;
};

}  // namespace orvane
