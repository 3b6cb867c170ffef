// A constraint's result given as its runs, for the query tests.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "index/ixcorpus.h"

namespace orvane::testing {

// Replays the given runs in list order without checking them, then answers false until Rewind goes
// back to the first. Rewind ignores its argument, and DocumentCount is 0 whatever the runs hold.
class Runs : public ConstraintResult {
 public:
  struct Run {
    int32_t first, last;
    int member;
  };
  explicit Runs(std::vector<Run> runs) : runs_(std::move(runs)) {}
  void Rewind(int) override { next_ = 0; }
  bool NextRun(int32_t* f, int32_t* l, int* m) override {
    if (next_ >= runs_.size()) return false;
    *f = runs_[next_].first;
    *l = runs_[next_].last;
    *m = runs_[next_++].member;
    return true;
  }
  int32_t DocumentCount() override { return 0; }

 private:
  std::vector<Run> runs_;
  size_t next_ = 0;
};

}  // namespace orvane::testing
