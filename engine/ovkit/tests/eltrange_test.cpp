// Element-range builders (elements in any order, sorted outside memory) and the set factories
// of the element-range store.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "rlesets.h"
#include "win32/path.h"

using namespace orvane;
using namespace settest;

namespace {

std::unique_ptr<ElementRangeSet> Collect(EltRangeSupport& store, const std::vector<int32_t>& elements, int32_t last,
                                         int polarity = 0) {
  std::unique_ptr<ElementRangeSet> set(store.CreateSet(last, polarity));
  auto* builder = static_cast<EltRangeBuilder*>(set.get());
  for (int32_t x : elements) builder->AddElement(x);
  return set;
}

TEST(EltRangeBuilder, UnorderedElementsComeOutAsRuns) {
  SetStore s;
  const Runs runs = {{0, 2, 0}, {3, 5, 1}, {6, 6, 0}, {7, 7, 1}, {8, 9, 0}};
  Runs swapped;
  for (auto [a, b, v] : runs) swapped.emplace_back(a, b, v ^ 1);

  auto streamed = Collect(*s.store, {7, 3, 3, 5, 4}, 9);
  EXPECT_EQ(ReadRuns(*streamed, 0, 1), runs);
  auto inverted = Collect(*s.store, {7, 3, 3, 5, 4}, 9);
  EXPECT_EQ(ReadRuns(*inverted, 1, 1), swapped);

  // Kept in coded form: the same runs on every reading, and the count before and after.
  auto kept = Collect(*s.store, {7, 3, 3, 5, 4}, 9);
  EXPECT_EQ(kept->Count(), 4);
  EXPECT_EQ(ReadRuns(*kept, 0, 0), runs);
  EXPECT_EQ(kept->Count(), 4);
  EXPECT_EQ(ReadRuns(*kept, 0, 0), runs);
  EXPECT_EQ(ReadRuns(*kept, 1, 0), swapped);
  EXPECT_EQ(ReadRuns(*kept, 0, 1), runs);

  // A repetition that is not direct reaches the sorter and is merged there.
  auto repeated = Collect(*s.store, {7, 3, 7}, 9);
  EXPECT_EQ(repeated->Count(), 3);
  repeated->Reset(0, 0);
  EXPECT_EQ(repeated->Count(), 2);

  auto empty = Collect(*s.store, {}, 9);
  EXPECT_EQ(ReadRuns(*empty, 0, 1), (Runs{{0, 9, 0}}));
  auto emptyInverted = Collect(*s.store, {}, 9, 1);
  EXPECT_EQ(ReadRuns(*emptyInverted, 0, 1), (Runs{{0, 9, 1}}));
}

TEST(EltRangeBuilder, ConvertedWhileInvertedStillReadsTheSet) {
  SetStore s;
  auto set = Collect(*s.store, {7, 3, 5, 4}, 9);
  EXPECT_EQ(ReadRuns(*set, 1, 0), (Runs{{0, 2, 1}, {3, 5, 0}, {6, 6, 1}, {7, 7, 0}, {8, 9, 1}}));
  EXPECT_EQ(set->Count(), 6);
  EXPECT_EQ(Members(*set, 9), (std::vector<int32_t>{3, 4, 5, 7}));
  EXPECT_EQ(set->Count(), 4);
}

TEST(EltRangeBuilder, LargeShuffledSetsWithRepeatsAgreeWithTheSortedSet) {
  std::mt19937 rng(17);
  SetStore s;
  const int32_t last = 3'000'000;
  std::vector<int32_t> want = RandomSet(rng, last, 400'000, 0);
  std::vector<int32_t> input = want;
  for (size_t i = 0; i < want.size(); i += 3) input.push_back(want[i]);
  std::shuffle(input.begin(), input.end(), rng);
  auto set = Collect(*s.store, input, last);
  EXPECT_EQ(Members(*set, last), want);
  EXPECT_EQ(set->Count(), static_cast<int32_t>(want.size()));
  EXPECT_EQ(Members(*set, last), want) << "read again from the coded set";

  // Cleared and used again for another set.
  set->ClearSet(1, 1, 1, 0, -1);
  std::vector<int32_t> second = {9, 1, 5, 1, 2'999'999};
  for (int32_t x : second) static_cast<EltRangeBuilder*>(set.get())->AddElement(x);
  EXPECT_EQ(Members(*set, last), (std::vector<int32_t>{1, 5, 9, 2'999'999}));
}

TEST(EltRangeBuilder, DeletingAConvertedBuilderGivesItsStorageBack) {
  SetStore s;
  std::vector<int32_t> input;
  for (int32_t x = 0; x < 100'000; x += 2) input.push_back(x);
  std::reverse(input.begin(), input.end());
  int32_t end;
  {
    auto set = Collect(*s.store, input, 100'000);
    set->Reset(0, 0);
    end = s->endOffset;
    EXPECT_GT(end, 3 * 8192) << "the coded set takes pages";
  }
  EXPECT_GE(s->freePages.Size(), 8);
}

TEST(SetFactories, CreateOpenUniformAndCombine) {
  SetStore s;
  EltRangeSetFactory rle(s.store.get());
  const int32_t last = 99;
  // The element-range store makes builders for any order; the factory beside it coded ones.
  auto a = Collect(*s.store, {50, 10, 11, 12, 70}, last);
  std::unique_ptr<ElementRangeSet> b(rle.CreateSet(last, 0));
  auto* coded = static_cast<BuildRLE*>(static_cast<RLESet*>(b.get()));
  for (int32_t x : {11, 12, 13, 70, 99}) coded->AddElement(x);
  SetDescriptor d;
  coded->TerminateSet(&d);
  EXPECT_EQ(d.count, 5);

  std::unique_ptr<ElementRangeSet> stored(s->OpenSet(&d, last, 0, 0));
  a->Reset(0, 0);
  stored->Reset(0, 0);
  std::unique_ptr<ElementRangeSet> both(s->CreateCombinedSet(1, a.get(), stored.get(), last, 1));
  EXPECT_EQ(Members(*both, last), (std::vector<int32_t>{11, 12, 70}));
  a->Reset(0, 0);
  stored->Reset(0, 0);
  std::unique_ptr<ElementRangeSet> either(rle.CreateCombinedSet(0, a.get(), stored.get(), last, 1));
  EXPECT_EQ(Members(*either, last), (std::vector<int32_t>{10, 11, 12, 13, 50, 70, 99}));

  for (int state : {0, 1}) {
    std::unique_ptr<ElementRangeSet> uniform(rle.OpenEmptySet(last, state));
    EXPECT_EQ(ReadRuns(*uniform), (Runs{{0, last, state}}));
  }

  // A stored set read complemented, and after the store was saved and reopened.
  std::unique_ptr<ElementRangeSet> complemented(rle.OpenSet(&d, last, 1, 0));
  EXPECT_EQ(Members(*complemented, last).size(), 95u);
  for (auto* set : {&a, &b, &stored, &complemented, &both, &either}) set->reset();
  s.SaveAndReopen(0);
  EltRangeSetFactory reopened(s.store.get());
  std::unique_ptr<ElementRangeSet> again(reopened.OpenSet(&d, last, 0, 0));
  EXPECT_EQ(Members(*again, last), (std::vector<int32_t>{11, 12, 13, 70, 99}));
}

}  // namespace

namespace {

bool Exists(const std::string& name) {
  return access(pel::win32::ToLinuxPath(name).value_or(name).c_str(), F_OK) == 0;
}

}  // namespace

// The store of one evaluation: the process-wide context points at it while it lasts, its
// temporary file is deleted when it ends (also on an exception), and an inner scope gives the
// outer store back.
TEST(EltRangeScope, TheEvaluationsStoreIsPointedAtAndItsFileDeletedAfterwards) {
  EltRangeContext& context = EltRangeContext::Process();
  EXPECT_EQ(context.store, nullptr);
  EXPECT_EQ(context.pageSize, 8192);
  EXPECT_EQ(context.pages, 16);
  std::string outerName, innerName;
  std::atomic<int> asked{0};  // 1: the other thread saw no store of its own, 2: it saw one
  std::atomic<bool> hadOwn{false};
  std::thread other;
  try {
    EltRangeScope outer(7);
    outerName = outer.FileName();
    EXPECT_TRUE(Exists(outerName));
    EXPECT_EQ(context.store, outer.Store());
    EXPECT_EQ(context.rangeWord, 7);
    EXPECT_EQ(outer.Store()->pageSize, 8192);
    EXPECT_EQ(EltRangeContext::StoreOfThisThread(), outer.Store());
    // Another thread's evaluation has no part in this store: it waits for a store of its own.
    other = std::thread([&] {
      asked = EltRangeContext::StoreOfThisThread() ? 2 : 1;
      EltRangeScope own(0);
      hadOwn = EltRangeContext::StoreOfThisThread() == own.Store() && own.Store() != nullptr;
    });
    for (int wait = 0; wait < 500 && !asked; ++wait) usleep(2000);
    usleep(20000);
    EXPECT_EQ(asked.load(), 1);
    EXPECT_FALSE(hadOwn.load());
    {
      EltRangeScope inner(0);
      innerName = inner.FileName();
      EXPECT_NE(innerName, outerName);
      EXPECT_EQ(context.store, inner.Store());
      // Sets of the evaluation are coded in its store.
      std::unique_ptr<ElementRangeSet> set(inner.Store()->CreateSet(99'999, 0));
      for (int32_t x = 99'998; x >= 0; x -= 2) static_cast<EltRangeBuilder*>(set.get())->AddElement(x);
      set->Reset(0, 0);
      EXPECT_GT(inner.Store()->endOffset, 8192);
    }
    EXPECT_FALSE(Exists(innerName));
    EXPECT_EQ(context.store, outer.Store());
    EXPECT_EQ(context.rangeWord, 7);
    throw std::runtime_error("evaluation failed");
  } catch (const std::runtime_error&) {
  }
  other.join();
  EXPECT_TRUE(hadOwn);
  EXPECT_FALSE(Exists(outerName));
  EXPECT_EQ(context.store, nullptr);
  EXPECT_EQ(context.rangeWord, 0);
}
