// A store of run-length coded sets on a scratch file, and readers of runs and members for the
// set tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ovkit/eltrange.h"
#include "ovkit/osfile.h"
#include "ovkit/rle.h"
#include "pel/testing.h"

namespace settest {

using Run = std::tuple<int32_t, int32_t, int32_t>;
using Runs = std::vector<Run>;

// An element-range store (8192-byte pages, 8-byte blocks) that can be saved and reopened.
struct SetStore {
  pel::testing::ScratchDir dir{"rlesets"};
  std::string name = dir / "sets.dat";
  std::unique_ptr<orvane::OSFile> file;
  std::unique_ptr<orvane::EltRangeSupport> store;

  SetStore() {
    file = std::make_unique<orvane::OSFile>(name.c_str(), 2, orvane::kOpenCreate | orvane::kOpenTruncate);
    store = std::make_unique<orvane::EltRangeSupport>(file.get(), 8192, 8);
  }
  void SaveAndReopen(int32_t access = 2) {
    store->SaveIn(1);
    store.reset();
    file = std::make_unique<orvane::OSFile>(name.c_str(), access, 0);
    store = std::make_unique<orvane::EltRangeSupport>(file.get());
  }
  orvane::EltRangeSupport* operator->() const { return store.get(); }
};

// Every run of a set after Reset (bounded, so that a fault cannot loop for ever).
inline Runs ReadRuns(orvane::ElementRangeSet& set, int invert = 0, int freeAsRead = 0) {
  set.Reset(invert, freeAsRead);
  Runs runs;
  int32_t s, e, v;
  while (set.Next(&s, &e, &v)) {
    runs.emplace_back(s, e, v);
    if (runs.size() > 50'000'000) {
      ADD_FAILURE() << "endless runs";
      break;
    }
  }
  return runs;
}

// The elements read with value 1; the runs must cover 0..last in order and alternate.
inline std::vector<int32_t> Members(orvane::ElementRangeSet& set, int32_t last, int invert = 0) {
  std::vector<int32_t> out;
  int64_t next = 0;
  int32_t previousValue = -1;
  for (const auto& [s, e, v] : ReadRuns(set, invert)) {
    EXPECT_EQ(s, next) << "runs must be contiguous";
    EXPECT_NE(v, previousValue) << "runs must alternate at " << s;
    if (s != next || v == previousValue) return out;
    previousValue = v;
    if (v)
      for (int64_t x = s; x <= e; ++x) out.push_back(static_cast<int32_t>(x));
    next = static_cast<int64_t>(e) + 1;
  }
  EXPECT_EQ(next, static_cast<int64_t>(last) + 1) << "runs must reach the last element";
  return out;
}

// A writer fed the elements in rising order.
inline std::unique_ptr<orvane::BuildRLE> Build(orvane::ExternalMemoryHeap* store, const std::vector<int32_t>& elements,
                                               int32_t last, int finalRun = 1, int polarity = 0) {
  auto b = std::make_unique<orvane::BuildRLE>(store, last, 1, finalRun, polarity);
  for (int32_t x : elements) b->AddElement(x);
  return b;
}

// Random sets of several shapes, sorted and without repeats (about count elements): scattered,
// dense, and in long stretches with long gaps (whose runs need the escaped form).
inline std::vector<int32_t> RandomSet(std::mt19937& rng, int32_t last, int32_t count, int shape) {
  std::vector<int32_t> v;
  v.reserve(static_cast<size_t>(count) + 70000);
  if (shape == 2) {
    std::uniform_int_distribution<int32_t> at(0, last), len(1, 70000);
    while (static_cast<int32_t>(v.size()) < count) {
      int32_t a = at(rng), n = len(rng);
      for (int32_t x = a; x <= last && x - a < n; ++x) v.push_back(x);
    }
  } else {
    std::uniform_int_distribution<int32_t> at(0, shape == 1 ? last / 4 : last);
    for (int32_t i = 0; i < count; ++i) v.push_back(at(rng));
  }
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

}  // namespace settest
