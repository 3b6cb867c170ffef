#include <gtest/gtest.h>

#include <sys/resource.h>
#include <pthread.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "ovkit/clock.h"
#include "ovkit/ranges.h"
#include "ovkit/sorts.h"
#include "ovkit/stackdeque.h"
#include "ovkit/tagset.h"

using namespace orvane;

namespace {

int32_t Int(const char* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void Put(char* p, int32_t v) { std::memcpy(p, &v, 4); }

int CompareInts(const void* a, const void* b) { return ThreeWay(Int(static_cast<const char*>(a)), Int(static_cast<const char*>(b))); }

using RangeRun = std::tuple<int32_t, int32_t, int32_t>;

class CollectingBuilder : public BuildRange {
 public:
  using BuildRange::BuildRange;
  void GenerateRange(int32_t start, int32_t end, int32_t value) override { runs.emplace_back(start, end, value); }
  std::vector<RangeRun> runs;
};

std::vector<RangeRun> Read(ElementRangeSet& set) {
  std::vector<RangeRun> runs;
  int32_t s, e, v;
  while (set.Next(&s, &e, &v)) runs.emplace_back(s, e, v);
  return runs;
}

}  // namespace

TEST(TagSet, StaticTableLookup) {
  const char* table[] = {"a", "bc", nullptr};
  TagSet set(table);
  EXPECT_EQ(set.Count(), 2);
  int32_t index = -1;
  EXPECT_EQ(set.Find("bc", &index), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(set.Find("b", &index), 0);

  char* text = static_cast<char*>(std::malloc(8));
  std::memcpy(text, "xy\0zw\0", 6);
  int32_t offsets[] = {3, 0};
  TagSet owned(2, offsets, text, 1);
  EXPECT_STREQ(owned.At(0), "zw");
  EXPECT_EQ(owned.Find("xy", &index), 1);
  EXPECT_EQ(index, 1);
}

TEST(StackDeque, RingWrapsAndGrowsByGaps) {
  StackDeque d(4, 0, 2);
  Put(d.PushBack(), 1);
  EXPECT_EQ(d.CapacityBytes(), 8);
  Put(d.PushBack(), 2);
  Put(d.PushBack(), 3);  // full: a gap of 8 bytes opens at the back offset
  EXPECT_EQ(d.CapacityBytes(), 16);
  EXPECT_EQ(Int(d.PopFront()), 1);
  Put(d.PushBack(), 4);
  EXPECT_EQ(d.Count(), 3);
  EXPECT_LE(d.BackOffset(), d.FrontOffset());  // the elements wrap around the ring's end
  Put(d.PushBack(), 5);  // fills the ring
  EXPECT_EQ(d.Count(), 4);
  EXPECT_EQ(d.CapacityBytes(), 16);
  Put(d.PushBack(), 6);
  EXPECT_EQ(d.CapacityBytes(), 24);
  std::vector<int32_t> got;
  for (int i = 0; i < d.Count(); ++i) got.push_back(Int(d.GetNth(i, nullptr)));
  EXPECT_EQ(got, (std::vector<int32_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(Int(d.GetNth(-1, nullptr)), 6);
  EXPECT_EQ(d.GetNth(d.Count(), nullptr), nullptr);
  EXPECT_EQ(Int(d.Front()), 2);
  EXPECT_EQ(Int(d.Back()), 6);
  d.Clear();
  EXPECT_EQ(d.Count(), 0);
  EXPECT_EQ(d.PopBack(), nullptr);
  EXPECT_EQ(d.Front(), nullptr);
}

TEST(StackDeque, AgreesWithStdDeque) {
  StackDeque d(12, 2, 2);
  std::deque<int32_t> model;
  std::mt19937 rng(9);
  for (int step = 0; step < 20000; ++step) {
    int op = std::uniform_int_distribution<int>(0, 5)(rng);
    if (op < 2) {
      char* p = op == 0 ? d.PushFront() : d.PushBack();
      Put(p, step);
      Put(p + 8, -step);
      op == 0 ? model.push_front(step) : model.push_back(step);
    } else if (op < 4) {
      char* p = op == 2 ? d.PopFront() : d.PopBack();
      if (model.empty()) {
        EXPECT_EQ(p, nullptr);
      } else {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(Int(p), op == 2 ? model.front() : model.back());
        EXPECT_EQ(Int(p + 8), -Int(p));
        op == 2 ? model.pop_front() : model.pop_back();
      }
    } else if (op == 4 && !model.empty()) {
      int32_t i = std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(model.size()) - 1)(rng);
      char copy[12];
      ASSERT_NE(d.GetNth(i, copy), nullptr);
      EXPECT_EQ(Int(copy), model[static_cast<size_t>(i)]);
    } else {
      // Both directions, also over a full ring.
      std::vector<int32_t> fwd, bwd;
      std::unique_ptr<DequeIterator> f(d.CreateForwardIterator()), b(d.CreateBackwardIterator());
      char* e;
      while (f->Next(&e)) fwd.push_back(Int(e));
      while (b->Next(&e)) bwd.push_back(Int(e));
      EXPECT_EQ(fwd, std::vector<int32_t>(model.begin(), model.end()));
      EXPECT_EQ(bwd, std::vector<int32_t>(model.rbegin(), model.rend()));
    }
    ASSERT_EQ(d.Count(), static_cast<int32_t>(model.size()));
  }
}

TEST(Ranges, BuilderRuns) {
  struct Case {
    int32_t last;
    int polarity;
    std::vector<int32_t> elements;
    std::vector<RangeRun> runs;
  } cases[] = {
      {9, 0, {2, 3, 4, 7}, {{0, 1, 0}, {2, 4, 1}, {5, 6, 0}, {7, 7, 1}, {8, 9, 0}}},
      {2, 0, {0, 1, 2}, {{0, 2, 1}}},
      {5, 0, {0, 1, 2}, {{0, 2, 1}, {3, 5, 0}}},
      {5, 0, {1, 1, 3}, {{0, 0, 0}, {1, 1, 1}, {2, 2, 0}, {3, 3, 1}, {4, 5, 0}}},
      {9, 1, {2, 3}, {{0, 1, 1}, {2, 3, 0}, {4, 9, 1}}},
      {9, 0, {}, {{0, 9, 0}}},
  };
  for (const Case& c : cases) {
    CollectingBuilder b(c.last, c.polarity);
    for (int32_t x : c.elements) b.AddElement(x);
    b.Terminate(nullptr);
    EXPECT_EQ(b.runs, c.runs) << "last " << c.last;
  }
}

TEST(Ranges, SingleRangeAndEmptySet) {
  std::unique_ptr<SingleRange> r(new SingleRange(9, 3, 5));
  EXPECT_EQ(r->Count(), 3);
  EXPECT_EQ(Read(*r), (std::vector<RangeRun>{{0, 2, 0}, {3, 5, 1}, {6, 9, 0}}));
  r->Reset(1, 0);
  EXPECT_EQ(Read(*r), (std::vector<RangeRun>{{0, 2, 1}, {3, 5, 0}, {6, 9, 1}}));
  std::unique_ptr<SingleRange> all(new SingleRange(9, 0, 9));
  EXPECT_EQ(Read(*all), (std::vector<RangeRun>{{0, 9, 1}}));
  EXPECT_EQ(all->ClearSet(0, 1, 0, 0, -1), 1);
  all->Reset(0, 0);
  EXPECT_EQ(Read(*all), (std::vector<RangeRun>{{0, 9, 0}}));
  all->ClearSet(0, 0, 0, 0, 4);
  all->Reset(0, 0);
  EXPECT_EQ(Read(*all), (std::vector<RangeRun>{{0, 4, 1}}));

  std::unique_ptr<ElementRangeSet> none(new ElementRangeSet(-1));
  EXPECT_TRUE(Read(*none).empty());
  std::unique_ptr<ElementRangeSet> base(new ElementRangeSet(4));
  base->Reset(1, 0);
  EXPECT_EQ(Read(*base), (std::vector<RangeRun>{{0, 4, 1}}));
  // Deleted sets are recycled: the next one of the same size reuses the block.
  ElementRangeSet* raw = base.release();
  delete raw;
  std::unique_ptr<ElementRangeSet> again(new ElementRangeSet(1));
  EXPECT_EQ(again.get(), raw);
}

TEST(Sorts, QuickSortOrdersElements) {
  struct Rec {
    int32_t key, a, b;
  };
  std::vector<Rec> recs = {{3, 0, 0}, {1, 1, 0}, {2, 2, 0}, {1, 3, 0}};
  char* base = reinterpret_cast<char*>(recs.data());
  Sorts::QuickSort(base, base + recs.size() * 12, &CompareInts, &IdentityAccessor, 12);
  std::vector<int32_t> keys;
  for (auto& r : recs) keys.push_back(r.key);
  EXPECT_EQ(keys, (std::vector<int32_t>{1, 1, 2, 3}));
  Sorts::QuickSort(base, base, &CompareInts, &IdentityAccessor, 12);
  Sorts::QuickSort(base, base + 12, &CompareInts, &IdentityAccessor, 12);

  std::mt19937 rng(1);
  for (int n : {2, 3, 17, 1000}) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<int32_t> v(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = kind == 0 ? static_cast<int32_t>(rng() % 50) : kind == 1 ? i : kind == 2 ? n - i : 7;
      std::vector<int32_t> want = v;
      std::sort(want.begin(), want.end());
      char* p = reinterpret_cast<char*>(v.data());
      Sorts::QuickSort(p, p + 4 * n, &CompareInts, &IdentityAccessor, 4);
      EXPECT_EQ(v, want) << n << " " << kind;
    }
  }
}

namespace {
struct SortJob {
  std::vector<int32_t> data;
  bool sorted = false;
};
void* RunSort(void* arg) {
  auto* job = static_cast<SortJob*>(arg);
  char* p = reinterpret_cast<char*>(job->data.data());
  Sorts::QuickSort(p, p + 4 * job->data.size(), &CompareInts, &IdentityAccessor, 4);
  job->sorted = std::is_sorted(job->data.begin(), job->data.end());
  return nullptr;
}
}  // namespace

TEST(Sorts, LargeOrderedInputsNeedLittleStack) {
  for (int kind = 0; kind < 2; ++kind) {
    SortJob job;
    for (int32_t i = 0; i < 100000; ++i) job.data.push_back(kind == 0 ? 100000 - i : i % 3);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, &RunSort, &job), 0);
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.sorted) << kind;
  }
}

TEST(Clock, MillisecondReadings) {
  uint32_t s1, s2;
  int32_t n1, n2;
  OSClock::Now(&s1, &n1);
  OSClock::Now(&s2, &n2);
  EXPECT_EQ(n1 % 1000000, 0);
  EXPECT_GE(n1, 0);
  EXPECT_LT(n1, 1000000000);
  EXPECT_TRUE(s2 > s1 || (s2 == s1 && n2 >= n1));
  OSClock c;
  EXPECT_EQ(c.startSeconds, 0u);
  EXPECT_EQ(c.limitNanoseconds, 0);
}
