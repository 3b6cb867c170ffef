// Run-length coded sets: the code word for word, readers of held and stored sets, chains of
// pages, freeing, the union and intersection of run streams, and damaged stored sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <set>

#include "rlesets.h"

using namespace orvane;
using namespace settest;

namespace {

struct CodeCase {
  const char* name;
  std::vector<int32_t> elements;
  int32_t last;
  int finalRun;
  int32_t count;
  int32_t handle;  // for sets held in the descriptor; -1 when stored as a tail
  std::vector<uint32_t> words;
  Runs runs;
};

// The words of a stored tail, after its length word.
std::vector<uint32_t> TailWords(ExternalMemoryHeap* store, int32_t handle) {
  EXPECT_TRUE(handle & 0x80000000);
  int32_t at = handle & 0x7FFFFFFF;
  int32_t bytes;
  store->ReadInt(&bytes, at);
  std::vector<uint32_t> words(static_cast<size_t>(bytes / 4));
  store->ReadInts(words.data(), at + 4, bytes);
  return words;
}

TEST(RunLengthCode, ExamplesGiveTheExactWords) {
  std::vector<int32_t> all10 = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<int32_t> first40000(40000);
  for (int32_t i = 0; i < 40000; ++i) first40000[i] = i;
  const CodeCase cases[] = {
      {"empty", {}, 9, 0, 0, 0, {}, {{0, 9, 0}}},
      {"one inside", {5}, 9, 0, 1, 5, {}, {{0, 4, 0}, {5, 5, 1}, {6, 9, 0}}},
      {"element 0", {0}, 9, 0, 1, 0, {}, {{0, 0, 1}, {1, 9, 0}}},
      {"single before last run written out", {2, 3, 4, 7}, 9, 1, 4, -1, {0x00028003, 0x00028001, 0x00000000},
       {{0, 1, 0}, {2, 4, 1}, {5, 6, 0}, {7, 7, 1}, {8, 9, 0}}},
      {"single run left out", {2, 4, 5}, 9, 0, 3, -1, {0x00020001, 0x80020000},
       {{0, 1, 0}, {2, 2, 1}, {3, 3, 0}, {4, 5, 1}, {6, 9, 0}}},
      {"whole universe", all10, 9, 0, 10, -1, {0x800A0000}, {{0, 9, 1}}},
      {"long run of 0s", {40000, 40002}, 40009, 0, 2, -1, {0x80000000, 0x9C400001, 0x80010000},
       {{0, 39999, 0}, {40000, 40000, 1}, {40001, 40001, 0}, {40002, 40002, 1}, {40003, 40009, 0}}},
      {"long run of 1s", first40000, 40009, 0, 40000, -1, {0x80008000, 0x9C400000}, {{0, 39999, 1}, {40000, 40009, 0}}},
      {"escape in a low half", {0, 40001}, 40005, 0, 2, -1, {0x80018000, 0x00009C40, 0x80010000},
       {{0, 0, 1}, {1, 40000, 0}, {40001, 40001, 1}, {40002, 40005, 0}}},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetStore s;
    auto b = Build(s.store.get(), c.elements, c.last, c.finalRun);
    // Read back from the writer's own buffer, before anything is stored.
    EXPECT_EQ(ReadRuns(*static_cast<RLESet*>(b.get())), c.runs);
    SetDescriptor d;
    b->TerminateSet(&d);
    EXPECT_EQ(d.count, c.count);
    if (c.handle >= 0) {
      EXPECT_EQ(d.handle, c.handle);
    } else {
      EXPECT_EQ(TailWords(s.store.get(), d.handle), c.words);
    }

    RLESet reader(s.store.get(), &d, c.last, 0, 0);
    EXPECT_EQ(ReadRuns(reader), c.runs);
  }
}

TEST(RunLengthCode, RandomSetsRoundTripInMemoryAndAfterReopen) {
  std::mt19937 rng(7);
  struct Shape {
    int32_t last, count;
    int shape, polarity, finalRun;
  };
  const Shape shapes[] = {
      {99, 40, 0, 0, 0},          {5000, 600, 1, 1, 1},          {3'000'000, 1'000'000, 0, 0, 1},
      {8'000'000, 1'000'000, 1, 1, 0}, {9'000'000, 600'000, 2, 0, 0}, {2'000'000, 300'000, 2, 1, 1},
  };
  SetStore s;
  std::vector<std::vector<int32_t>> sets;
  std::vector<SetDescriptor> descriptors;
  for (const Shape& sh : shapes) {
    std::vector<int32_t> elements = RandomSet(rng, sh.last, sh.count, sh.shape);
    auto b = Build(s.store.get(), elements, sh.last, sh.finalRun, sh.polarity);
    EXPECT_EQ(Members(*static_cast<RLESet*>(b.get()), sh.last), elements);
    SetDescriptor d;
    b->TerminateSet(&d);
    sets.push_back(std::move(elements));
    descriptors.push_back(d);
  }
  s.SaveAndReopen(0);
  for (size_t i = 0; i < sets.size(); ++i) {
    SCOPED_TRACE(i);
    RLESet reader(s.store.get(), &descriptors[i], shapes[i].last, shapes[i].polarity, 0);
    EXPECT_EQ(Members(reader, shapes[i].last), sets[i]);
    // Read twice, and complemented: the other elements.
    std::vector<int32_t> rest = Members(reader, shapes[i].last, 1);
    EXPECT_EQ(static_cast<int64_t>(rest.size()) + static_cast<int64_t>(sets[i].size()), shapes[i].last + 1LL);
    EXPECT_FALSE(std::binary_search(rest.begin(), rest.end(), sets[i].front()));
  }
}

// Members 4k+2 and 4k+3: one unit per run.
std::vector<int32_t> PairsBelow(int32_t limit) {
  std::vector<int32_t> e;
  for (int32_t x = 2; x + 1 < limit; x += 4) {
    e.push_back(x);
    e.push_back(x + 1);
  }
  return e;
}

TEST(RunLengthCode, LongSetsChainPagesEndingInATailOrAFullPage) {
  // 8187 runs of 2 over 0..16373, the last run a gap: 8186 units, the end unit and the pad fill
  // two buffers exactly. A longer universe leaves the last buffer partly filled.
  struct Case {
    int32_t last;
    bool fullLastPage;
  };
  for (Case c : {Case{16373, true}, Case{16773, false}, Case{3 * 16374, false}}) {
    SCOPED_TRACE(c.last);
    SetStore s;
    std::vector<int32_t> elements = PairsBelow(c.last + 1);
    auto b = Build(s.store.get(), elements, c.last, 0);
    SetDescriptor d;
    b->TerminateSet(&d);
    ASSERT_EQ(d.handle & 0x80000000, 0) << "a first page";
    uint32_t link = static_cast<uint32_t>(d.handle);
    int pages = 0;
    while (!(link & 0x80000000)) {
      EXPECT_EQ(link % 8192, 0u);
      int32_t next;
      s->ReadInt(&next, static_cast<int32_t>(link));
      link = static_cast<uint32_t>(next);
      ++pages;
    }
    EXPECT_EQ(link == 0x80000000, c.fullLastPage);
    if (c.last <= 16773) {
      EXPECT_EQ(pages, 2);
    }
    RLESet reader(s.store.get(), &d, c.last, 0, 0);
    EXPECT_EQ(Members(reader, c.last), elements);
  }
}

TEST(RunLengthCode, ClearingAStoredSetGivesBackItsPagesAndTail) {
  SetStore s;
  const int32_t last = 16773;  // two pages and a tail
  auto b = Build(s.store.get(), PairsBelow(last + 1), last, 0);
  SetDescriptor d;
  b->TerminateSet(&d);
  int32_t end = s->endOffset;
  ASSERT_EQ(s->freePages.Size(), 0);
  std::vector<int32_t> pages;
  for (uint32_t link = static_cast<uint32_t>(d.handle); !(link & 0x80000000);) {
    pages.push_back(static_cast<int32_t>(link));
    int32_t next;
    s->ReadInt(&next, static_cast<int32_t>(link));
    link = static_cast<uint32_t>(next);
  }
  ASSERT_EQ(pages.size(), 2u);
  b->ClearSet(1, 1, 1, 0, -1);
  EXPECT_EQ(s->freePages.Size(), 8);
  // The tail's block is free again: the heap's only free region reaches the end of its page.
  ASSERT_EQ(s->FreeRegionCount(), 1);
  EXPECT_EQ(s->FreeRegion(0).offset + s->FreeRegion(0).length, end);
  // The pages come back last freed first; nothing grew.
  RLEHeapStorage storage(s.store.get());
  std::vector<int32_t> again;
  for (int i = 0; i < 2; ++i) again.push_back(storage.AllocateBuffer());
  std::sort(pages.begin(), pages.end());
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, pages);
  EXPECT_EQ(s->endOffset, end);

  // Sets held in their descriptor own nothing.
  auto one = Build(s.store.get(), {5}, 9);
  SetDescriptor d1;
  one->TerminateSet(&d1);
  one->ClearSet(1, 1, 1, 0, -1);
  EXPECT_EQ(s->freePages.Size(), 0);
  EXPECT_EQ(s->endOffset, end);
}

// A writer clearing the set it stored gives back the pages it took without reading their links:
// the store must end exactly as when a reader of the set's descriptor frees it (the same free
// pages in the same order, the same free regions), for a tail alone, pages ending in a tail or
// in a full page, and a combination of two stored sets.
TEST(RunLengthCode, AWriterFreesItsSetAsAReaderOfItWould) {
  struct Case {
    const char* name;
    int32_t last;
    bool combined;
  };
  const Case cases[] = {{"tail", 300, false},
                        {"full last page", 16373, false},
                        {"pages and a tail", 16773, false},
                        {"many pages", 3 * 16374, false},
                        {"combination", 2'000'000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStore stores[2];
    std::vector<int32_t> freed[2];
    for (int way = 0; way < 2; ++way) {
      SetStore& s = stores[way];
      // Something stored before, so that the set's pages do not begin the file.
      SetDescriptor before;
      Build(s.store.get(), PairsBelow(5000), 5000, 0)->TerminateSet(&before);
      std::unique_ptr<BuildRLE> writer;
      std::unique_ptr<BuildRLE> parts[2];
      std::unique_ptr<ElementRangeSet> readers[2];
      EltRangeSetFactory factory(s.store.get());
      if (c.combined) {
        std::mt19937 rng(5);
        for (int i = 0; i < 2; ++i) {
          parts[i] = Build(s.store.get(), RandomSet(rng, c.last, 150'000, 0), c.last, 0);
          SetDescriptor d;
          parts[i]->TerminateSet(&d);
          readers[i].reset(factory.OpenSet(&d, c.last, 0, 0));
          readers[i]->Reset(0, 0);
        }
        writer.reset(static_cast<BuildRLE*>(
            static_cast<RLESet*>(factory.CreateCombinedSet(0, readers[0].get(), readers[1].get(), c.last, 0))));
      } else {
        writer = Build(s.store.get(), PairsBelow(c.last + 1), c.last, 0);
      }
      SetDescriptor d;
      writer->TerminateSet(&d);
      ASSERT_GE(d.count, 2);
      // Read back before it is cleared, as a query reads its results.
      EXPECT_EQ(static_cast<int32_t>(Members(*static_cast<RLESet*>(writer.get()), c.last).size()), d.count);
      const int32_t freeBefore = s->freePages.Size();
      if (way == 0) {
        writer->ClearSet(1, 1, 1, 0, -1);
      } else {
        RLESet reader(s.store.get(), &d, c.last, 0, 1);
        reader.ClearSet(1, 1, 1, 0, -1);
        writer.reset();
      }
      EXPECT_GT(s->freePages.Size() + s->FreeRegionCount(), freeBefore);
      for (int32_t at; s->freePages.Size() >= 4;) {
        s->freePages.Pop(&at, 4);
        freed[way].push_back(at);
      }
    }
    EXPECT_EQ(freed[0], freed[1]);
    EXPECT_EQ(stores[0]->endOffset, stores[1]->endOffset);
    ASSERT_EQ(stores[0]->FreeRegionCount(), stores[1]->FreeRegionCount());
    for (int32_t i = 0; i < stores[0]->FreeRegionCount(); ++i) {
      EXPECT_EQ(stores[0]->FreeRegion(i).offset, stores[1]->FreeRegion(i).offset);
      EXPECT_EQ(stores[0]->FreeRegion(i).length, stores[1]->FreeRegion(i).length);
    }
  }
}

TEST(RunLengthCode, FreeAsReadGivesTheStorageBackOnce) {
  SetStore s;
  const int32_t last = 16773;
  std::vector<int32_t> elements = PairsBelow(last + 1);
  SetDescriptor d;
  Build(s.store.get(), elements, last, 0)->TerminateSet(&d);
  RLESet reader(s.store.get(), &d, last, 0, 1);
  reader.Reset(0, 1);
  int32_t st, en, v;
  std::vector<int32_t> got;
  while (reader.Next(&st, &en, &v)) {
    if (v)
      for (int32_t x = st; x <= en; ++x) got.push_back(x);
  }
  EXPECT_EQ(got, elements);
  EXPECT_EQ(s->freePages.Size(), 8);
  EXPECT_EQ(s->FreeRegionCount(), 1);
  // A later clear with freeing does not give the same storage back a second time.
  reader.ClearSet(1, 1, 1, 0, -1);
  EXPECT_EQ(s->freePages.Size(), 8);

  // A set read before (whose readings then come from its run array) is read from its code
  // with free-as-read, which gives the storage back.
  Build(s.store.get(), elements, last, 0)->TerminateSet(&d);
  EXPECT_EQ(s->freePages.Size(), 0);
  RLESet again(s.store.get(), &d, last, 0, 1);
  const Runs want = ReadRuns(again);
  EXPECT_EQ(ReadRuns(again), want);
  EXPECT_EQ(s->freePages.Size(), 0);
  EXPECT_EQ(ReadRuns(again, 0, 1), want);
  EXPECT_EQ(s->freePages.Size(), 8);
}

TEST(RunLengthCode, MinimizeExample) {
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  for (int op : {1, 0}) {
    auto a = Build(s.store.get(), {2, 3, 4, 5}, 9);
    auto b = Build(s.store.get(), {4, 5, 6, 7, 8}, 9);
    a->Reset(0, 0);
    b->Reset(0, 0);
    std::unique_ptr<ElementRangeSet> c(
        factory.CreateCombinedSet(op, static_cast<RLESet*>(a.get()), static_cast<RLESet*>(b.get()), 9, 1));
    EXPECT_EQ(Members(*c, 9), op ? std::vector<int32_t>({4, 5}) : std::vector<int32_t>({2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(c->Count(), op ? 2 : 7);
  }
}

// Runs handed out from a list: a stream of no stored kind, read through its virtual Next.
class ListedRuns : public ElementRangeSet {
 public:
  ListedRuns(std::vector<std::array<int32_t, 3>> runs, int32_t last) : ElementRangeSet(last), runs_(std::move(runs)) {}
  int Next(int32_t* start, int32_t* end, int32_t* value) override {
    if (at_ == runs_.size()) return 0;
    *start = runs_[at_][0];
    *end = runs_[at_][1];
    *value = runs_[at_++][2];
    return 1;
  }

 private:
  std::vector<std::array<int32_t, 3>> runs_;
  size_t at_ = 0;
};

// A combination of a stored set with a stream of another kind, either way round.
TEST(RunLengthCode, CombinesWithStreamsOfOtherKinds) {
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  struct Case {
    int op;
    bool listedFirst;
    std::vector<int32_t> want;
  } cases[] = {{1, false, {4, 5, 8}}, {1, true, {4, 5, 8}}, {0, false, {0, 2, 3, 4, 5, 7, 8}}, {0, true, {0, 2, 3, 4, 5, 7, 8}}};
  for (const Case& c : cases) {
    auto stored = Build(s.store.get(), {2, 3, 4, 5, 8}, 9);
    stored->Reset(0, 0);
    ListedRuns listed({{0, 0, 1}, {1, 3, 0}, {4, 5, 1}, {6, 6, 0}, {7, 8, 1}, {9, 9, 0}}, 9);
    ElementRangeSet* a = static_cast<RLESet*>(stored.get());
    ElementRangeSet* b = &listed;
    if (c.listedFirst) std::swap(a, b);
    std::unique_ptr<ElementRangeSet> r(factory.CreateCombinedSet(c.op, a, b, 9, 1));
    EXPECT_EQ(Members(*r, 9), c.want) << "op " << c.op << (c.listedFirst ? " listed first" : "");
    EXPECT_EQ(r->Count(), static_cast<int32_t>(c.want.size()));
  }
}

// Runs taken in blocks of several sizes, between runs taken one by one, are the runs that Next
// alone hands out, from a writer's own buffer and from the stored set, plain or complemented.
TEST(RunLengthCode, RunsInBlocksAreThoseOfNext) {
  std::mt19937 rng(5);
  SetStore s;
  struct Shape {
    int32_t last, count;
    int shape;
  };
  for (Shape sh : {Shape{300, 40, 0}, Shape{200'000, 30'000, 0}, Shape{400'000, 150'000, 2}, Shape{50'000, 12'000, 1}}) {
    std::vector<int32_t> elements = RandomSet(rng, sh.last, sh.count, sh.shape);
    auto b = Build(s.store.get(), elements, sh.last, 0);
    SetDescriptor d;
    b->TerminateSet(&d);
    RLESet stored(s.store.get(), &d, sh.last, 0, 0);
    for (RLESet* set : {static_cast<RLESet*>(b.get()), &stored}) {
      for (int invert : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "last " << sh.last << (set == &stored ? " stored" : " writer") << " invert "
                                        << invert);
        Runs want = ReadRuns(*set, invert);
        set->Reset(invert, 0);
        Runs got;
        std::vector<int32_t> ends(700);
        int32_t s0, e0, v0;
        for (int step = 0;; ++step) {
          if (step % 3 == 2) {
            if (!set->Next(&s0, &e0, &v0)) break;
            got.emplace_back(s0, e0, v0);
            continue;
          }
          int32_t room = std::uniform_int_distribution<int32_t>(1, 700)(rng), start, value;
          int32_t n = set->NextRuns(ends.data(), room, &start, &value);
          ASSERT_LE(n, room);
          if (!n) break;
          for (int32_t i = 0; i < n; ++i, value ^= 1) {
            got.emplace_back(start, ends[i], value);
            start = ends[i] + 1;
          }
        }
        EXPECT_EQ(got, want);
      }
    }
  }
}

// A set read again (from the run array its first whole reading leaves) hands out the runs of
// its code: plain and complemented, after a reading cut short, in combinations that pass over
// its runs, from a writer and from the stored set, and from the code when the descriptor's
// count cannot bound the runs.
TEST(RunLengthCode, ASetReadAgainHandsOutTheRunsOfItsCode) {
  std::mt19937 rng(8);
  SetStore s;
  auto flipped = [](Runs runs) {
    for (auto& r : runs) std::get<2>(r) ^= 1;
    return runs;
  };
  struct Shape {
    int32_t last, count;
    int shape, polarity;
  };
  for (Shape sh : {Shape{300, 40, 0, 0}, Shape{200'000, 30'000, 0, 1}, Shape{400'000, 150'000, 2, 0},
                   Shape{50'000, 12'000, 1, 0}, Shape{9, 10, 0, 0}}) {
    std::vector<int32_t> elements = RandomSet(rng, sh.last, sh.count, sh.shape);
    auto b = Build(s.store.get(), elements, sh.last, 0, sh.polarity);
    SetDescriptor d;
    b->TerminateSet(&d);
    SCOPED_TRACE(testing::Message() << "shape last " << sh.last << " count " << d.count);
    RLESet stored(s.store.get(), &d, sh.last, sh.polarity, 0);
    RLESet fresh(s.store.get(), &d, sh.last, sh.polarity, 0);
    const Runs want = ReadRuns(fresh);
    // A few members far apart, to combine with.
    std::vector<int32_t> few;
    for (int32_t x = 7; x <= sh.last; x += std::max(1, sh.last / 50)) few.push_back(x);
    SetDescriptor fd;
    Build(s.store.get(), few, sh.last, 0)->TerminateSet(&fd);
    for (RLESet* set : {static_cast<RLESet*>(b.get()), &stored}) {
      SCOPED_TRACE(testing::Message() << "last " << sh.last << (set == &stored ? " stored" : " writer"));
      EXPECT_EQ(ReadRuns(*set), want);
      EXPECT_EQ(ReadRuns(*set), want);
      EXPECT_EQ(ReadRuns(*set, 1), flipped(want));
      set->Reset(0, 0);
      int32_t s0, e0, v0;
      for (int i = 0; i < 3; ++i) set->Next(&s0, &e0, &v0);
      EXPECT_EQ(ReadRuns(*set), want);
      EltRangeSetFactory factory(s.store.get());
      for (int op : {1, 0}) {
        for (int invert : {0, 1}) {
          std::unique_ptr<ElementRangeSet> other(factory.OpenSet(&fd, sh.last, 0, 0));
          set->Reset(invert, 0);
          other->Reset(0, 0);
          std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op, set, other.get(), sh.last, 1));
          std::vector<char> in(static_cast<size_t>(sh.last) + 1, 0);
          for (const auto& [rs, re, rv] : want)
            for (int32_t x = rs; x <= re; ++x) in[x] = static_cast<char>(rv ^ invert);
          std::vector<char> theirs(in.size(), 0);
          for (int32_t x : few) theirs[x] = 1;
          std::vector<int32_t> expected;
          for (int32_t x = 0; x <= sh.last; ++x)
            if (op ? in[x] && theirs[x] : in[x] || theirs[x]) expected.push_back(x);
          EXPECT_EQ(Members(*c, sh.last), expected) << "op " << op << " invert " << invert;
        }
      }
    }
    if (d.count > 8) {
      // A count too small for the runs (a count of 1 would be a set held in its descriptor):
      // the code is read each time.
      SetDescriptor wrong{d.count / 4, d.handle};
      RLESet odd(s.store.get(), &wrong, sh.last, sh.polarity, 0);
      EXPECT_EQ(ReadRuns(odd), want);
      EXPECT_EQ(ReadRuns(odd), want);
    }
  }
}

// The code words of a stored set, page after page and then its tail, without the links.
std::vector<uint32_t> StoredWords(ExternalMemoryHeap* store, const SetDescriptor& d) {
  std::vector<uint32_t> words;
  if (d.count == 0 || d.count == 1 || d.count == kEveryElement) return words;
  uint32_t link = static_cast<uint32_t>(d.handle);
  for (int pages = 0; !(link & 0x80000000) && pages < 10000; ++pages) {
    std::vector<uint32_t> page(2048);
    store->ReadInts(page.data(), static_cast<int32_t>(link), 8192);
    words.insert(words.end(), page.begin() + 1, page.end());
    link = page[0];
  }
  if (link != 0x80000000) {
    std::vector<uint32_t> tail = TailWords(store, static_cast<int32_t>(link));
    words.insert(words.end(), tail.begin(), tail.end());
  }
  return words;
}

// Random members over 0..last in one of several shapes: sparse, dense, nearly full, stretches
// (some longer than a unit holds), empty, full, or the two ends of the universe alone.
std::set<int32_t> RandomMembers(std::mt19937& rng, int32_t last) {
  std::set<int32_t> m;
  int shape = std::uniform_int_distribution<int>(0, 7)(rng);
  auto chance = [&](double p) { return std::bernoulli_distribution(p)(rng); };
  switch (shape) {
    case 0: case 1: case 2: {
      double p = shape == 0 ? 0.05 : shape == 1 ? 0.5 : 0.95;
      for (int32_t x = 0; x <= last; ++x)
        if (chance(p)) m.insert(x);
      break;
    }
    case 3: {
      std::uniform_int_distribution<int32_t> at(0, last), len(1, last < 1000 ? 20 : 50000);
      for (int k = std::uniform_int_distribution<int>(1, 12)(rng); k > 0; --k)
        for (int32_t x = at(rng), n = len(rng); x <= last && n > 0; ++x, --n) m.insert(x);
      break;
    }
    case 4:
      break;
    case 5:
      for (int32_t x = 0; x <= last; ++x) m.insert(x);
      break;
    default:
      if (chance(0.7)) m.insert(0);
      if (chance(0.7)) m.insert(last);
      break;
  }
  return m;
}

// The elements from 0 to last not in `members` (sorted).
std::vector<int32_t> Complement(const std::vector<int32_t>& members, int32_t last) {
  std::vector<int32_t> rest;
  for (int32_t x = 0, i = 0; x <= last; ++x)
    if (i < static_cast<int32_t>(members.size()) && members[static_cast<size_t>(i)] == x)
      ++i;
    else
      rest.push_back(x);
  return rest;
}

// The runs from 0 to last of the elements flagged in `in`.
std::vector<std::array<int32_t, 3>> RunsOf(const std::vector<char>& in, int32_t last) {
  std::vector<std::array<int32_t, 3>> runs;
  for (int32_t x = 0; x <= last; ++x) {
    int32_t v = in[x];
    if (!runs.empty() && runs.back()[2] == v)
      runs.back()[1] = x;
    else
      runs.push_back({x, x, v});
  }
  return runs;
}

// Every combination (intersection, union, and with complemented sources the differences) of
// random sets from each kind of stream: a stored set, a writer read back, a stream of another
// kind. Its members are those of the reference sets, and its stored code is word for word the
// code of a set written from those members.
// A combination's count, members and stored code are those of its members written directly:
// its descriptor.
SetDescriptor ExpectCodeOfMembers(SetStore& s, ElementRangeSet& c, const std::vector<int32_t>& want, int32_t last,
                                  int finalRun) {
  auto* combined = static_cast<BuildRLE*>(static_cast<RLESet*>(&c));
  EXPECT_EQ(combined->Count(), static_cast<int32_t>(want.size()));
  SetDescriptor got;
  combined->TerminateSet(&got);
  EXPECT_EQ(Members(c, last), want);
  auto direct = Build(s.store.get(), want, last, finalRun);
  SetDescriptor expected;
  direct->TerminateSet(&expected);
  EXPECT_EQ(got.count, expected.count);
  if (got.count == 0 || got.count == 1 || got.count == kEveryElement)
    EXPECT_EQ(got.handle, expected.handle);
  else
    EXPECT_EQ(StoredWords(s.store.get(), got), StoredWords(s.store.get(), expected));
  return got;
}

TEST(RunLengthCode, CombinationsAreCodedAsTheirMembersWrittenDirectly) {
  std::mt19937 rng(44);
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  enum Kind { kStored, kWriter, kListed };
  for (int round = 0; round < 400; ++round) {
    const bool large = round % 25 == 0;
    const int32_t last = large ? std::uniform_int_distribution<int32_t>(100'000, 400'000)(rng)
                               : std::uniform_int_distribution<int32_t>(0, 300)(rng);
    const int op = round % 2;
    const int finalRun = (round / 2) % 2;
    std::set<int32_t> members[2] = {RandomMembers(rng, last), RandomMembers(rng, last)};
    int invert[2], kind[2];
    // Which elements each source hands out as members.
    std::vector<char> in[2];
    std::unique_ptr<BuildRLE> writers[2];
    std::unique_ptr<ElementRangeSet> streams[2];
    ElementRangeSet* sources[2];
    for (int i = 0; i < 2; ++i) {
      invert[i] = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
      kind[i] = std::uniform_int_distribution<int>(0, 2)(rng);
      std::vector<int32_t> sorted(members[i].begin(), members[i].end());
      in[i].assign(static_cast<size_t>(last) + 1, static_cast<char>(invert[i]));
      for (int32_t x : sorted) in[i][x] ^= 1;
      if (kind[i] == kListed) {
        streams[i] = std::make_unique<ListedRuns>(RunsOf(in[i], last), last);
        sources[i] = streams[i].get();
        continue;
      }
      writers[i] = Build(s.store.get(), sorted, last, std::uniform_int_distribution<int>(0, 1)(rng));
      if (kind[i] == kStored) {
        SetDescriptor d;
        writers[i]->TerminateSet(&d);
        streams[i] = std::make_unique<RLESet>(s.store.get(), &d, last, 0, 0);
        sources[i] = streams[i].get();
      } else {
        sources[i] = static_cast<RLESet*>(writers[i].get());
      }
      sources[i]->Reset(invert[i], 0);
    }
    std::vector<int32_t> want;
    for (int32_t x = 0; x <= last; ++x)
      if (op ? in[0][x] && in[1][x] : in[0][x] || in[1][x]) want.push_back(x);
    SCOPED_TRACE(testing::Message() << "round " << round << " last " << last << " op " << op << " kinds " << kind[0]
                                    << kind[1] << " inverted " << invert[0] << invert[1]);
    std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op, sources[0], sources[1], last, finalRun));
    const SetDescriptor got = ExpectCodeOfMembers(s, *c, want, last, finalRun);
    RLESet again(s.store.get(), &got, last, 0, 0);
    EXPECT_EQ(Members(again, last), want);
    if (HasFailure()) break;
  }
}

// Combinations whose runs are coded and decoded several at a time: runs of 2 to 9 elements
// with, at every 37th run from a given place (of the first 400), one that must leave those loops (a single
// element, the longest plain unit, the shortest and a longer escaped one), over a universe that
// ends at the last run, inside it or after it. The union and the intersection of a set with
// itself are coded as its members written directly and read back as them.
TEST(RunLengthCode, RunsOfEveryLengthAtEveryPlaceOfABlock) {
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  const int32_t specials[] = {1, 32767, 32768, 65536, 2};
  int round = 0;
  for (int32_t special : specials)
    for (int32_t place = 0; place < 16; ++place)
      for (int32_t tail : {0, 1, -1}) {
        std::vector<int32_t> members;
        int64_t at = 0, inside = 0;
        // (4,500 runs fill more than a page; the special runs are among the first 400.)
        for (int32_t r = 0; r < 4500; ++r) {
          const int32_t length = r % 37 == place && r < 400 ? special : 2 + (r * 7 + place) % 8;
          if (r % 2)
            for (int32_t x = 0; x < length; ++x) members.push_back(static_cast<int32_t>(at + x));
          at += length;
          if (r == 3000) inside = at + 2;
        }
        // -1: the universe ends inside the last run.
        const int32_t last = static_cast<int32_t>(at - 1 + tail);
        while (!members.empty() && members.back() > last) members.pop_back();
        const int op = round++ % 2;
        SCOPED_TRACE(testing::Message() << "special " << special << " place " << place << " tail " << tail);
        SetDescriptor d[2];
        for (auto& one : d) Build(s.store.get(), members, last, 0)->TerminateSet(&one);
        std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&d[0], last, 0, 0)), b(factory.OpenSet(&d[1], last, 0, 0));
        a->Reset(0, 0);
        b->Reset(0, 0);
        std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op, a.get(), b.get(), last, 0));
        ExpectCodeOfMembers(s, *c, members, last, 0);
        RLESet again(s.store.get(), &d[0], last, 0, 0);
        EXPECT_EQ(Members(again, last), members);
        // Told a universe that ends well before its code does, a reader hands out nothing past
        // it and raises.
        const int32_t shorter = static_cast<int32_t>(inside);
        RLESet cut(s.store.get(), &d[0], shorter, 0, 0);
        cut.Reset(0, 0);
        int32_t st, en, v, furthest = -1;
        EXPECT_THROW(
            while (cut.Next(&st, &en, &v)) furthest = std::max(furthest, en), FileException);
        EXPECT_LE(furthest, shorter);
        if (HasFailure()) return;
      }
}

// Where one set's run of the value an operation looks for covers many runs of the other, the
// other's code is copied word for word: across pages (also as they are given back), half a
// word later than it stood, with its values read inverted, after a single element the writer
// left out, up to long runs and to the end of the universe. The result must be the code of its
// members written directly.
TEST(RunLengthCode, CopiedCodeIsTheCodeOfTheMembers) {
  std::mt19937 rng(73);
  const int32_t last = 1'500'000;
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  // The set with many runs: scattered, dense, in stretches with long runs; the other: a few
  // members, a few thousand, a few long stretches, pairs of neighbours.
  struct Shape {
    int32_t count;
    int shape;
  };
  const Shape many[] = {{120'000, 0}, {150'000, 1}, {400'000, 2}};
  // (count 0: two members near the end, so that the first run of the other value reaches over
  // more than a million elements of the other set's code.)
  const Shape few[] = {{12, 0}, {2'500, 0}, {8, 2}, {0, 0}};
  int round = 0;
  for (const Shape& m : many)
    for (const Shape& f : few)
      for (int op = 0; op < 4; ++op, ++round) {
        std::vector<int32_t> sets[2] = {RandomSet(rng, last, m.count, m.shape),
                                        f.count ? RandomSet(rng, last, f.count, f.shape) : std::vector<int32_t>{last - 9, last - 4}};
        if (round % 3 == 1)
          // Members in pairs with one element between: runs of one element the writer leaves out.
          for (int32_t& x : sets[1]) x -= x % 3;
        sets[1].erase(std::unique(sets[1].begin(), sets[1].end()), sets[1].end());
        // 0 union, 1 intersection, 2 the many without the few, 3 the few without the many; the
        // set with many runs comes first or second.
        const bool swapped = round % 2 == 1;
        const int invert[2] = {op == 3, op == 2};
        std::vector<char> in[2];
        std::unique_ptr<BuildRLE> writers[2];
        std::unique_ptr<ElementRangeSet> readers[2];
        ElementRangeSet* sources[2];
        for (int i = 0; i < 2; ++i) {
          in[i].assign(static_cast<size_t>(last) + 1, static_cast<char>(invert[i]));
          for (int32_t x : sets[i]) in[i][static_cast<size_t>(x)] ^= 1;
          writers[i] = Build(s.store.get(), sets[i], last, round % 4 < 2);
          // Read from the store, from the store giving its pages back as they are read, or
          // from the writer's own reader part (whose code a short set holds in its buffer).
          const int way = (round / 4) % 3;
          if (way == 2 && i == (round / 12) % 2) {
            sources[i] = static_cast<RLESet*>(writers[i].get());
            sources[i]->Reset(invert[i], 0);
          } else {
            SetDescriptor d;
            writers[i]->TerminateSet(&d);
            readers[i].reset(factory.OpenSet(&d, last, 0, way == 1));
            sources[i] = readers[i].get();
            sources[i]->Reset(invert[i], way == 1);
          }
        }
        std::vector<int32_t> want;
        for (int32_t x = 0; x <= last; ++x)
          if (op == 0 ? in[0][x] || in[1][x] : in[0][x] && in[1][x]) want.push_back(x);
        SCOPED_TRACE(testing::Message() << "round " << round << " shapes " << m.shape << " " << f.count << " op " << op
                                        << (swapped ? " swapped" : ""));
        const int finalRun = round % 2;
        std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(
            op != 0, sources[swapped ? 1 : 0], sources[swapped ? 0 : 1], last, finalRun));
        ExpectCodeOfMembers(s, *c, want, last, finalRun);
        if (HasFailure()) return;
      }
}

// A copy over more than 2^22 elements (a scattered set beside a run of the other that covers
// nearly the whole universe) passes its words in more than one go: the result is still the
// code of its members, for the difference and the union, read fresh and from the store given
// back as it is read.
TEST(RunLengthCode, CopiesReachingOverMillionsOfElements) {
  std::mt19937 rng(91);
  const int32_t last = 12'000'000;
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  const std::vector<int32_t> many = RandomSet(rng, last, 750'000, 0);
  const std::vector<int32_t> few = {5, 6'000'001, last - 3};
  for (int op : {0, 2})
    for (int freeAsRead : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "op " << op << " free as read " << freeAsRead);
      SetDescriptor d[2];
      Build(s.store.get(), many, last)->TerminateSet(&d[0]);
      Build(s.store.get(), few, last)->TerminateSet(&d[1]);
      std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&d[0], last, 0, freeAsRead));
      std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&d[1], last, 0, 0));
      a->Reset(0, freeAsRead);
      b->Reset(op == 2, 0);
      std::vector<int32_t> want;
      if (op == 2)
        std::set_difference(many.begin(), many.end(), few.begin(), few.end(), std::back_inserter(want));
      else
        std::set_union(many.begin(), many.end(), few.begin(), few.end(), std::back_inserter(want));
      std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(op == 2, a.get(), b.get(), last, 1));
      ExpectCodeOfMembers(s, *c, want, last, 1);
      c->ClearSet(1, 1, 1, 0, -1);
      if (!freeAsRead) a->ClearSet(1, 1, 1, 0, -1);
      b->ClearSet(1, 1, 1, 0, -1);
    }
}

// A set read before hands out its run array; beside a set of far fewer runs it is read from its
// code again for the combination: read as stored or inverted, first or second, its result is
// still the code of its members, and so is the next combination, read again.
TEST(RunLengthCode, ASetReadBeforeBesideARareOneCombinesFromItsCode) {
  std::mt19937 rng(17);
  const int32_t last = 400'000;
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  const std::vector<int32_t> many = RandomSet(rng, last, 40'000, 0), few = RandomSet(rng, last, 30, 0);
  SetDescriptor d[2];
  Build(s.store.get(), many, last)->TerminateSet(&d[0]);
  Build(s.store.get(), few, last)->TerminateSet(&d[1]);
  std::vector<char> in[2];
  for (int op : {0, 1})
    for (int invertMany : {0, 1})
      for (int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "op " << op << " many inverted " << invertMany << " swapped " << swapped);
        std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&d[0], last, 0, 0));
        std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&d[1], last, 0, 0));
        // Read once: the next reading hands out the run array.
        Members(*a, last);
        for (int i = 0; i < 2; ++i) {
          in[i].assign(static_cast<size_t>(last) + 1, static_cast<char>(i == 0 && invertMany));
          for (int32_t x : i ? few : many) in[i][static_cast<size_t>(x)] ^= 1;
        }
        std::vector<int32_t> want;
        for (int32_t x = 0; x <= last; ++x)
          if (op ? in[0][x] && in[1][x] : in[0][x] || in[1][x]) want.push_back(x);
        for (int round = 0; round < 2; ++round) {
          a->Reset(invertMany, 0);
          b->Reset(0, 0);
          std::unique_ptr<ElementRangeSet> c(
              factory.CreateCombinedSet(op, swapped ? b.get() : a.get(), swapped ? a.get() : b.get(), last, 1));
          ExpectCodeOfMembers(s, *c, want, last, 1);
          c->ClearSet(1, 1, 1, 0, -1);
        }
        EXPECT_EQ(Members(*a, last, invertMany).size(), invertMany ? last + 1 - many.size() : many.size());
        if (HasFailure()) return;
      }
}

// An intersection with a set of far fewer members looks each of its runs up in the larger set
// (passing the words before it by their positions): members just before, at and after the
// larger set's members, and anywhere, across its pages, stretches over many of its runs, the few
// members read as the complement of a nearly full set, the larger set read fresh and read
// before, first and second. The result is the code of its members written directly.
TEST(RunLengthCode, AnIntersectionWithFewMembersLooksEachUpInTheLargerSet) {
  std::mt19937 rng(29);
  const int32_t last = 3'000'000;
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  const std::vector<int32_t> many = RandomSet(rng, last, 200'000, 0);
  std::set<int32_t> near, stretches;
  // One element each, as a rare term's members are (three next to each other would be one run).
  for (size_t i = 0; i < many.size(); i += 41) {
    const int32_t x = many[i] + static_cast<int32_t>(i / 41 % 3) - 1;
    if (x >= 0 && x <= last) near.insert(x);
  }
  for (int k = 0; k < 3000; ++k) near.insert(std::uniform_int_distribution<int32_t>(0, last)(rng));
  near.insert(0);
  near.insert(last);
  for (int k = 0; k < 12; ++k)
    for (int32_t x = std::uniform_int_distribution<int32_t>(0, last)(rng), n = 1500; n > 0 && x <= last; ++x, --n)
      stretches.insert(x);
  struct Few {
    const char* name;
    std::vector<int32_t> members;
    int inverted;  // stored as the complement and read inverted
  };
  std::vector<Few> cases{{"near", {near.begin(), near.end()}, 0},
                         {"stretches", {stretches.begin(), stretches.end()}, 0},
                         {"complement", {near.begin(), near.end()}, 1}};
  SetDescriptor dm;
  Build(s.store.get(), many, last)->TerminateSet(&dm);
  for (const Few& f : cases) {
    const std::vector<int32_t> stored = f.inverted ? Complement(f.members, last) : f.members;
    SetDescriptor df;
    Build(s.store.get(), stored, last)->TerminateSet(&df);
    std::vector<int32_t> want;
    std::set_intersection(many.begin(), many.end(), f.members.begin(), f.members.end(), std::back_inserter(want));
    for (int readBefore : {0, 1})
      for (int swapped : {0, 1}) {
        SCOPED_TRACE(testing::Message() << f.name << " read before " << readBefore << " swapped " << swapped);
        std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&dm, last, 0, 0));
        std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&df, last, 0, 0));
        if (readBefore) Members(*a, last);
        a->Reset(0, 0);
        b->Reset(f.inverted, 0);
        std::unique_ptr<ElementRangeSet> c(
            factory.CreateCombinedSet(1, swapped ? b.get() : a.get(), swapped ? a.get() : b.get(), last, 1));
        ExpectCodeOfMembers(s, *c, want, last, 1);
        c->ClearSet(1, 1, 1, 0, -1);
        if (HasFailure()) return;
      }
  }
}

// A union or difference beside a set of far fewer runs takes the larger set's code as it is
// between the other's members and codes again only about them: members a few elements apart for
// more runs than the writer is handed at once, at the ends and starts of the larger set's runs
// (which the result joins), far apart, and a stretch over many of its words; the same ending in
// a stretch to the last element (the larger set's code under it is not taken); read as stored or as
// the complement, the larger set fresh or read before, first or second. The result is the code
// of its members written directly, and its count theirs.
TEST(RunLengthCode, CombinationsBesideARareSetCodeOnlyAboutItsMembers) {
  std::mt19937 rng(61);
  const int32_t last = 2'000'000;
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  const std::vector<int32_t> many = RandomSet(rng, last, 300'000, 0);
  std::set<int32_t> edits;
  // Dense: one element in every 30, right after, at or before a member of the larger set.
  for (size_t i = 0; i < many.size() && many[i] < 200'000; i += 4)
    edits.insert(std::clamp(many[i] + static_cast<int32_t>(i / 4 % 3) - 1, 0, last));
  for (int k = 0; k < 2000; ++k) edits.insert(std::uniform_int_distribution<int32_t>(200'000, last)(rng));
  for (int32_t x = 700'000; x < 702'500; ++x) edits.insert(x);
  std::vector<int32_t> early(edits.begin(), edits.lower_bound(1'200'000));
  for (int32_t x = last - 2500; x <= last; ++x) early.push_back(x);
  edits.insert(last);
  const std::vector<int32_t> whole(edits.begin(), edits.end());
  ASSERT_GT(early.size(), 5000u);
  SetDescriptor dm, df[2][2];
  Build(s.store.get(), many, last)->TerminateSet(&dm);
  for (int e : {0, 1}) {
    const std::vector<int32_t>& few = e ? early : whole;
    Build(s.store.get(), few, last)->TerminateSet(&df[e][0]);
    Build(s.store.get(), Complement(few, last), last)->TerminateSet(&df[e][1]);
  }
  for (int op : {0, 2})
    for (int e : {0, 1})
      for (int stored : {0, 1})
        for (int readBefore : {0, 1})
          for (int swapped : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "op " << op << " a stretch to the end " << e << " complement " << stored
                                            << " read before " << readBefore << " swapped " << swapped);
            const std::vector<int32_t>& few = e ? early : whole;
            std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&dm, last, 0, 0));
            std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&df[e][stored], last, 0, 0));
            if (readBefore) Members(*a, last);
            a->Reset(0, 0);
            // The few members are read as they are for the union and as the complement for the
            // difference.
            b->Reset(stored != (op == 2), 0);
            std::vector<int32_t> want;
            if (op == 2)
              std::set_difference(many.begin(), many.end(), few.begin(), few.end(), std::back_inserter(want));
            else
              std::set_union(many.begin(), many.end(), few.begin(), few.end(), std::back_inserter(want));
            std::unique_ptr<ElementRangeSet> c(
                factory.CreateCombinedSet(op == 2, swapped ? b.get() : a.get(), swapped ? a.get() : b.get(), last, 1));
            ExpectCodeOfMembers(s, *c, want, last, 1);
            c->ClearSet(1, 1, 1, 0, -1);
            if (HasFailure()) return;
          }
}

// A reader passes words of code a chunk at a time up to where the other set's next run begins
// (and a writer copies them): every stopping place matters. The other set is one member or
// two, or a stretch, at the edges of runs among the first chunks and where the first page ends,
// combined with a long set whose code holds elements left out, runs of one element, escaped
// runs, and with the empty, the full and a one-run set; read fresh or read before (from its
// run array), first or second, with every operation. The result must be the code of its
// members written directly.
TEST(RunLengthCode, PassingWordsStopsWhereTheOtherSetBegins) {
  SetStore s;
  EltRangeSetFactory factory(s.store.get());
  std::mt19937 rng(5);
  // Run r's first element; members are the odd runs.
  std::vector<int32_t> edges{0};
  std::vector<int32_t> longSet;
  for (int32_t r = 0; r < 9000; ++r) {
    const int pick = std::uniform_int_distribution<int>(0, 19)(rng);
    // (The last member is a single element after a gap.)
    const int32_t length = r == 0      ? 10
                           : r == 8999 ? 1
                           : r == 8998 ? 5
                           : r % 1499 == 700 ? 33'000
                           : pick < 6  ? 1
                           : pick < 8  ? 2
                                       : 3 + pick;
    if (r % 2)
      for (int32_t x = 0; x < length; ++x) longSet.push_back(edges.back() + x);
    edges.push_back(edges.back() + length);
  }
  const int32_t last = edges.back() + 200;
  // Element 1 left out between two units shifts every unit after it by half a word: in one of
  // the two, the last word of code is a gap and the single last member, which a writer codes so
  // only before the end unit (so it is never copied where more follows).
  std::vector<int32_t> shifted{1};
  shifted.insert(shifted.end(), longSet.begin(), longSet.end());
  // The edges of the first runs, a few further on, and every third element about the end of the
  // first page (whose last element is found by reading its 4,094 units).
  std::vector<int32_t> targets;
  for (int32_t r = 0; r < 9000; r += r < 80 ? 1 : 997)
    for (int32_t d : {-1, 0, 1}) targets.push_back(std::clamp(edges[static_cast<size_t>(r)] + d, 0, last));
  SetDescriptor probe;
  Build(s.store.get(), longSet, last, 0)->TerminateSet(&probe);
  const std::vector<uint32_t> probeCode = StoredWords(s.store.get(), probe);
  ASSERT_GT(probeCode.size(), 2100u);
  int64_t pageEnd = -1;
  for (int32_t u = 0, previous = -1; u < 4094;) {
    auto unit = [&](int32_t i) { return (probeCode[static_cast<size_t>(i / 2)] >> (i % 2 ? 0 : 16)) & 0xFFFF; };
    uint32_t value = unit(u) >> 15, length = unit(u) & 0x7FFF;
    if (unit(u) == 0x8000) {
      const uint32_t bits = unit(u + 1) << 16 | unit(u + 2);
      value = bits >> 31;
      length = bits & 0x7FFFFFFF;
      u += 2;
    }
    pageEnd += length + (static_cast<int32_t>(value) == previous);
    previous = static_cast<int32_t>(value);
    ++u;
  }
  for (int64_t x = pageEnd - 330; x <= pageEnd + 330; x += 3) targets.push_back(static_cast<int32_t>(x));
  // Before the end, in union and in the long set's difference: from there, copied words up to
  // the end of the code (from any word of a chunk).
  const size_t nearEnd = targets.size();
  for (int32_t d = 400; d > 0; d -= 4)
    for (int k = 0; k < 2; ++k) targets.push_back(edges.back() - d);
  std::vector<int32_t> oneRun;
  for (int32_t x = 1000; x < 90'000; ++x) oneRun.push_back(x);
  std::vector<int32_t> full(static_cast<size_t>(last) + 1);
  for (int32_t x = 0; x <= last; ++x) full[static_cast<size_t>(x)] = x;
  const std::vector<int32_t>* longSets[] = {&longSet, &shifted, &oneRun, &full, nullptr};
  int endsInASingle = 0;
  int round = 0;
  for (const std::vector<int32_t>* many : longSets) {
    const std::vector<int32_t> manyMembers = many ? *many : std::vector<int32_t>{};
    SetDescriptor dm;
    Build(s.store.get(), manyMembers, last, 0)->TerminateSet(&dm);
    const std::vector<uint32_t> code = StoredWords(s.store.get(), dm);
    if (code.size() >= 2 && (code.back() >> 16) == 0) {
      const uint32_t w = code[code.size() - 2];
      endsInASingle += (w & 0x7FFF) == 1 && ((w >> 15) ^ (w >> 31)) & 1;
    }
    std::vector<char> inMany(static_cast<size_t>(last) + 1, 0);
    for (int32_t x : manyMembers) inMany[static_cast<size_t>(x)] = 1;
    // (The shifted set differs at its end only.)
    const size_t step = many == &longSet || many == &shifted ? 1 : 37;
    for (size_t t = many == &shifted ? nearEnd : 0; t < targets.size(); t += step, ++round) {
      const int32_t at = targets[t];
      const bool end = t >= nearEnd;
      // One member, two apart, or a stretch of a few dozen.
      std::vector<int32_t> few{at};
      if (end)
        few.push_back(last - 80);
      else if (round % 3 == 1 && at + 3 <= last)
        few.push_back(at + 3);
      else if (round % 3 == 2)
        for (int32_t x = at + 1; x <= std::min(last, at + 40); ++x) few.push_back(x);
      SetDescriptor df;
      Build(s.store.get(), few, last, 1)->TerminateSet(&df);
      // 0 union, 1 intersection, 2 the long set without the few, 3 the few without it.
      const int op = end ? 2 * static_cast<int>(t % 2) : round % 4;
      const bool swapped = !end && (round / 4) % 2 == 1, readBefore = !end && (round / 8) % 2 == 1;
      std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&dm, last, 0, 0)), b(factory.OpenSet(&df, last, 0, 1));
      if (readBefore) Members(*a, last);
      a->Reset(op == 3, 0);
      b->Reset(op == 2, 0);
      std::vector<char> inFew(static_cast<size_t>(last) + 1, 0);
      for (int32_t x : few) inFew[static_cast<size_t>(x)] = 1;
      std::vector<int32_t> want;
      for (int32_t x = 0; x <= last; ++x) {
        const bool m = inMany[static_cast<size_t>(x)] != (op == 3), f = inFew[static_cast<size_t>(x)] != (op == 2);
        if (op == 0 ? m || f : m && f) want.push_back(x);
      }
      SCOPED_TRACE(testing::Message() << "round " << round << " at " << at << " op " << op
                                      << (swapped ? " swapped" : "") << (readBefore ? " read before" : ""));
      std::unique_ptr<ElementRangeSet> c(
          factory.CreateCombinedSet(op != 0, swapped ? b.get() : a.get(), swapped ? a.get() : b.get(), last, round % 2));
      ExpectCodeOfMembers(s, *c, want, last, round % 2);
      c->ClearSet(1, 1, 1, 0, -1);
      b->ClearSet(1, 1, 1, 0, -1);
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(endsInASingle, 1);
}

TEST(RunLengthCode, UnionIntersectionDifferenceAgreeWithSetAlgebra) {
  std::mt19937 rng(11);
  const int32_t last = 4'000'000;
  SetStore s;
  struct Pair {
    std::vector<int32_t> a, b;
    SetDescriptor da, db;
  };
  std::vector<Pair> pairs;
  for (auto [na, nb, shape] : {std::tuple{1'000'000, 1'000'000, 0}, std::tuple{300'000, 600'000, 2},
                               std::tuple{50, 200'000, 1}, std::tuple{0, 20'000, 0}}) {
    Pair p;
    p.a = RandomSet(rng, last, na, shape);
    p.b = RandomSet(rng, last, nb, shape == 1 ? 0 : shape);
    Build(s.store.get(), p.a, last)->TerminateSet(&p.da);
    Build(s.store.get(), p.b, last)->TerminateSet(&p.db);
    pairs.push_back(std::move(p));
  }
  auto check = [&](const Pair& p) {
    EltRangeSetFactory factory(s.store.get());
    std::vector<int32_t> both, either, aOnly;
    std::set_intersection(p.a.begin(), p.a.end(), p.b.begin(), p.b.end(), std::back_inserter(both));
    std::set_union(p.a.begin(), p.a.end(), p.b.begin(), p.b.end(), std::back_inserter(either));
    std::set_difference(p.a.begin(), p.a.end(), p.b.begin(), p.b.end(), std::back_inserter(aOnly));
    struct Op {
      int op, invertB;
      const std::vector<int32_t>* want;
    };
    for (Op o : {Op{1, 0, &both}, Op{0, 0, &either}, Op{1, 1, &aOnly}}) {
      std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&p.da, last, 0, 0));
      std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&p.db, last, 0, 0));
      a->Reset(0, 0);
      b->Reset(o.invertB, 0);
      std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(o.op, a.get(), b.get(), last, 0));
      EXPECT_EQ(Members(*c, last), *o.want) << "op " << o.op << " invert " << o.invertB;
      EXPECT_EQ(c->Count(), static_cast<int32_t>(o.want->size()));
      // The combination is a stored set like any other.
      SetDescriptor d;
      static_cast<BuildRLE*>(static_cast<RLESet*>(c.get()))->TerminateSet(&d);
      std::unique_ptr<ElementRangeSet> again(factory.OpenSet(&d, last, 0, 1));
      EXPECT_EQ(Members(*again, last), *o.want);
      again->ClearSet(1, 1, 1, 0, -1);
    }
  };
  for (const Pair& p : pairs) check(p);
  s.SaveAndReopen();
  check(pairs[0]);
  check(pairs[1]);
  // A universe read complemented on both sides: the union of the complements.
  EltRangeSetFactory factory(s.store.get());
  std::unique_ptr<ElementRangeSet> a(factory.OpenSet(&pairs[3].da, last, 0, 0));
  std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&pairs[3].db, last, 0, 0));
  a->Reset(1, 0);
  b->Reset(1, 0);
  std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(0, a.get(), b.get(), last, 1));
  EXPECT_EQ(c->Count(), last + 1);
}

// Long chains of unions, intersections and differences in both directions, each result stored
// and fed to later operations (or read straight from its writer), between sets of very
// different sizes and shapes, with sets freed and the store reopened on the way: every result
// has the members of the same operations on std::set.
TEST(RunLengthCode, ChainsOfMixedOperationsAgreeWithASetModel) {
  std::mt19937 rng(72);
  const int32_t last = 600'000;
  SetStore s;
  struct Entry {
    SetDescriptor d;
    std::set<int32_t> model;
  };
  std::vector<Entry> pool;
  auto add = [&](const std::vector<int32_t>& members) {
    Entry e;
    Build(s.store.get(), members, last, std::uniform_int_distribution<int>(0, 1)(rng))->TerminateSet(&e.d);
    e.model.insert(members.begin(), members.end());
    pool.push_back(std::move(e));
  };
  for (auto [count, shape] : {std::pair{15, 0}, std::pair{400, 0}, std::pair{6'000, 0}, std::pair{150'000, 0},
                              std::pair{90'000, 1}, std::pair{200'000, 2}, std::pair{3'000, 2}})
    add(RandomSet(rng, last, count, shape));
  add({});
  add({0, last});
  std::unique_ptr<ElementRangeSet> previous;
  std::set<int32_t> previousModel;
  for (int step = 0; step < 160; ++step) {
    if (step % 60 == 59) {
      // A writer does not outlive its store.
      previous.reset();
      s.SaveAndReopen();
    }
    EltRangeSetFactory factory(s.store.get());
    const size_t i = std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng);
    const size_t j = std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng);
    // 0 union, 1 intersection, 2 first without second, 3 second without first.
    const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
    const bool fromWriter = previous && std::bernoulli_distribution(0.3)(rng);
    const std::set<int32_t>& ma = fromWriter ? previousModel : pool[i].model;
    const std::set<int32_t>& mb = pool[j].model;
    std::unique_ptr<ElementRangeSet> opened(factory.OpenSet(&pool[i].d, last, 0, 0));
    std::unique_ptr<ElementRangeSet> b(factory.OpenSet(&pool[j].d, last, 0, 0));
    ElementRangeSet* a = fromWriter ? previous.get() : opened.get();
    a->Reset(kind == 3, 0);
    b->Reset(kind == 2, 0);
    std::vector<int32_t> want;
    if (kind == 0)
      std::set_union(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(want));
    else if (kind == 1)
      std::set_intersection(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(want));
    else if (kind == 2)
      std::set_difference(ma.begin(), ma.end(), mb.begin(), mb.end(), std::back_inserter(want));
    else
      std::set_difference(mb.begin(), mb.end(), ma.begin(), ma.end(), std::back_inserter(want));
    std::unique_ptr<ElementRangeSet> c(factory.CreateCombinedSet(kind != 0, a, b.get(), last, step % 2));
    SCOPED_TRACE(testing::Message() << "step " << step << " kind " << kind << " sizes " << ma.size() << " "
                                    << mb.size() << (fromWriter ? " from the writer" : ""));
    EXPECT_EQ(c->Count(), static_cast<int32_t>(want.size()));
    EXPECT_EQ(Members(*c, last), want);
    Entry e;
    static_cast<BuildRLE*>(static_cast<RLESet*>(c.get()))->TerminateSet(&e.d);
    e.model.insert(want.begin(), want.end());
    if (HasFailure()) break;
    // The writer stays readable for the next step; the stored result joins the pool.
    previous = std::move(c);
    previousModel = e.model;
    pool.push_back(std::move(e));
    if (pool.size() > 12) {
      // A set given back: its pages go to later results.
      size_t k = std::uniform_int_distribution<size_t>(0, pool.size() - 2)(rng);
      std::unique_ptr<ElementRangeSet> gone(factory.OpenSet(&pool[k].d, last, 0, 1));
      gone->ClearSet(1, 1, 1, 0, -1);
      pool.erase(pool.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
}

TEST(RunLengthCode, InvertedPolarityKeepsTheEmptyAndTheFullSet) {
  SetStore s;
  std::vector<int32_t> all(10);
  for (int32_t i = 0; i < 10; ++i) all[i] = i;
  for (const auto& elements : {std::vector<int32_t>{}, all}) {
    auto b = Build(s.store.get(), elements, 9, 0, 1);
    EXPECT_EQ(Members(*static_cast<RLESet*>(b.get()), 9), elements);
    SetDescriptor d;
    b->TerminateSet(&d);
    RLESet reader(s.store.get(), &d, 9, 1, 0);
    EXPECT_EQ(Members(reader, 9), elements);
  }
}

TEST(RLEHeapStorage, PagesAndTails) {
  SetStore s;
  RLEHeapStorage storage(s.store.get());
  int32_t end = s->endOffset;
  EXPECT_EQ(storage.AllocateBuffer(), end);
  EXPECT_EQ(storage.AllocateBuffer(), end + 8192);
  storage.DeallocateBuffer(end);
  EXPECT_EQ(storage.AllocateBuffer(), end);

  uint32_t tail[4] = {12, 0x11111111, 0x22222222, 0x33333333};
  int32_t at = storage.AllocateTail(12);
  storage.StoreTail(tail, at);
  // A 16-byte block: the next one starts right after it.
  EXPECT_EQ(s->Allocate(1), at + 16);
  uint32_t back[2048] = {};
  storage.LoadTail(back, at);
  EXPECT_EQ(std::vector<uint32_t>(back, back + 4), std::vector<uint32_t>(tail, tail + 4));

  uint32_t page[2048] = {0x80000000u, 5, 6};
  int32_t p = storage.AllocateBuffer();
  storage.StoreBuffer(page, p);
  int32_t free = s->freePages.Size();
  EXPECT_EQ(static_cast<uint32_t>(storage.DeallocateAndLink(p)), 0x80000000u);
  EXPECT_EQ(s->freePages.Size(), free + 4);
  storage.DeallocateTail(at);
  EXPECT_EQ(s->Allocate(16), at) << "the tail's block is free again";
}

// A stored set whose words are changed in the file must raise the file error, never run wild.
TEST(RunLengthCode, DamagedStoredSetsRaiseTheFileError) {
  struct Damage {
    const char* name;
    int32_t last;
    bool chain;
    // Changes the stored set (descriptor, store).
    void (*apply)(SetDescriptor&, EltRangeSupport&);
  };
  const Damage damages[] = {
      {"tail longer than a buffer", 99, false,
       [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(8192, d.handle & 0x7FFFFFFF); }},
      {"tail length not whole words", 99, false,
       [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(6, d.handle & 0x7FFFFFFF); }},
      {"tail past the end", 99, false,
       [](SetDescriptor& d, EltRangeSupport& st) { d.handle = static_cast<int32_t>(0x80000000u | st.endOffset); }},
      {"tail without its end unit", 99, false,
       [](SetDescriptor& d, EltRangeSupport& st) {
         int32_t at = d.handle & 0x7FFFFFFF;
         st.WriteInt(4, at);
         st.WriteInt(0x00010001, at + 4);
       }},
      {"runs past the last element", 99, false,
       [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(0x7FFF0001, (d.handle & 0x7FFFFFFF) + 4); }},
      {"link to the header page", 0, true, [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(0, d.handle); }},
      {"link into the middle of a page", 0, true,
       [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(d.handle + 100, d.handle); }},
      {"link back to itself", 0, true, [](SetDescriptor& d, EltRangeSupport& st) { st.WriteInt(d.handle, d.handle); }},
      {"stored count without storage", 99, false, [](SetDescriptor& d, EltRangeSupport&) { d.handle = 0; }},
      {"single element before 0", 99, false,
       [](SetDescriptor& d, EltRangeSupport&) {
         d.count = 1;
         d.handle = -5;
       }},
  };
  for (const Damage& dm : damages) {
    SCOPED_TRACE(dm.name);
    SetStore s;
    int32_t last = dm.chain ? 3 * 16374 : dm.last;
    std::vector<int32_t> elements = dm.chain ? PairsBelow(last + 1) : std::vector<int32_t>{3, 4, 50, 51, 52, 90};
    SetDescriptor d;
    Build(s.store.get(), elements, last)->TerminateSet(&d);
    dm.apply(d, *s.store);
    RLESet reader(s.store.get(), &d, last, 0, 1);
    auto readAndFree = [&] {
      reader.Reset(0, 0);
      int32_t a, b, v;
      for (int i = 0; i < 100000 && reader.Next(&a, &b, &v); ++i) {
      }
      reader.ClearSet(1, 1, 1, 0, -1);
    };
    // A set read before raises in the same call of its reading, not while its runs are
    // gathered for later readings.
    RLESet twice(s.store.get(), &d, last, 0, 0);
    auto raisedAt = [&twice] {
      try {
        twice.Reset(0, 0);
      } catch (const FileException&) {
        return 1;
      }
      int32_t a, b, v;
      try {
        for (int i = 0; i < 100000 && twice.Next(&a, &b, &v); ++i) {
        }
      } catch (const FileException&) {
        return 2;
      }
      return 0;
    };
    const int first = raisedAt();
    EXPECT_NE(first, 0);
    EXPECT_EQ(raisedAt(), first);
    EXPECT_THROW(readAndFree(), FileException);
  }
  // A store whose pages are not 8192 bytes cannot hold sets.
  SetStore s;
  OSFile other((s.dir / "small.dat").c_str(), 2, kOpenCreate | kOpenTruncate);
  EltRangeSupport small(&other, 4096, 8);
  const int32_t last = 3 * 16374;
  EXPECT_THROW(Build(&small, PairsBelow(last + 1), last), FileException);
}

}  // namespace
