// The range set B-tree: ranges appended in order, then membership.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/rangebtree.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

struct RangeFile {
  ScratchDir dir;
  OSFile file{(dir / "ranges.tmp").c_str(), 2, kOpenCreate | kOpenTruncate};
  BackingStore store{&file, 8192, true};
  LRUCache lru{16, 8192 + static_cast<int32_t>(sizeof(CacheEntry))};
};

}  // namespace

TEST(RangeSetBTree, RootLeafThenGrowsAndAnswersMembership) {
  RangeFile f;
  std::unique_ptr<RangeSetBTree> set(new RangeSetBTree(&f.lru, 8192, &f.store, nullptr));
  EXPECT_EQ(set->EntriesPerNode(), 1024);
  for (int32_t i = 0; i < 1024; ++i) set->AddRange(100 + i * 10, 100 + i * 10 + 4);
  EXPECT_EQ(set->Depth(), 0);
  set->AddRange(20000, 20000);
  EXPECT_EQ(set->Depth(), 1);
  struct Case {
    int32_t element;
    bool member;
  };
  for (const Case& c : {Case{99, false}, Case{100, true}, Case{104, true}, Case{105, false}, Case{110, true},
                        Case{10330, true}, Case{10334, true}, Case{10335, false}, Case{19999, false},
                        Case{20000, true}, Case{20001, false}, Case{-5, false}})
    EXPECT_EQ(set->IsMember(c.element), c.member) << c.element;
  EXPECT_THROW(set->AddRange(30000, 30001), InvalidArgument);
  set->Clear();
  set->AddRange(5, 6);
  EXPECT_FALSE(set->IsMember(4));
  EXPECT_TRUE(set->IsMember(6));
  EXPECT_FALSE(set->IsMember(100));
}

TEST(RangeSetBTree, DeepTreeAgreesWithAMapOfRanges) {
  RangeFile f;
  RangeSetBTree set(&f.lru, 32, &f.store, nullptr);  // 4 entries a node: many levels
  std::mt19937 random(11);
  std::map<int32_t, int32_t> ranges;
  int32_t at = 0;
  for (int i = 0; i < 3000; ++i) {
    at += 1 + static_cast<int32_t>(random() % 20);
    int32_t end = at + static_cast<int32_t>(random() % 5);
    set.AddRange(at, end);
    ranges[at] = end;
    at = end;
  }
  EXPECT_GE(set.Depth(), 5);
  for (int32_t e = -3; e <= at + 3; ++e) {
    auto it = ranges.upper_bound(e);
    bool member = it != ranges.begin() && e <= std::prev(it)->second;
    ASSERT_EQ(set.IsMember(e), member) << e;
  }
}

TEST(RangeSetBTree, TraceLines) {
  RangeFile f;
  RangeSetBTree set(&f.lru, 8192, &f.store, nullptr);
  Tracer* module = Tracer::FindModule("RNGBTREE");
  ASSERT_NE(module, nullptr);
  std::ostringstream out;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &out;
  module->localMode |= 0x30;
  set.AddRange(3, 7);
  module->localMode &= ~0x30u;
  set.AddRange(9, 9);
  Tracer::traceStream = saved;
  EXPECT_EQ(out.str(), "***AddRange: start - end - state - depth: 3 - 7 - 0 - 0\n***AddRange: ALL DONE!\n");
}
