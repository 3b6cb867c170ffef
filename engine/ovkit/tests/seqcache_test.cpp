// The sequence cache: size classes, free runs and pages, short and long sequences, removal by key
// range, and saving the free space.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/seqcache.h"
#include "pel/testing.h"
#include "testhelp.h"

using namespace orvane;
using orvane::testing::CompareIntKeys;
using pel::testing::ScratchDir;

namespace {

constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

struct SeqFile {
  ScratchDir dir;
  std::string name = dir / "seq.dat";
  LRUCache lru{16, 4096 + static_cast<int32_t>(sizeof(CacheEntry))};
  std::unique_ptr<OSFile> file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
  std::unique_ptr<SequenceCache> cache = std::make_unique<SequenceCache>(&lru, 4096, file.get(), 4, 0, nullptr);
};

// A sequence as its caller keeps it.
struct Seq {
  int32_t address = -1;
  int32_t length = 0;
};

void Fill(SequenceCache& c, Seq& s, const std::vector<int32_t>& values, int32_t reserved) {
  for (int32_t v : values) {
    char* p;
    char* slot = c.AppendToSequence(&s.address, reserved, &p);
    std::memcpy(slot, &v, 4);
  }
}

Seq Make(SequenceCache& c, const std::vector<int32_t>& values) {
  Seq s;
  char* p;
  s.length = static_cast<int32_t>(values.size());
  c.AllocateSequence(s.length, &s.address, &p, 0);
  Fill(c, s, values, s.length);
  return s;
}

int32_t Value(const char* element) {
  int32_t v;
  std::memcpy(&v, element, 4);
  return v;
}

std::vector<int32_t> Read(SequenceCache& c, const Seq& s) {
  std::unique_ptr<ElementIterator> it(c.CreateSequenceIterator(s.address, s.length, 0));
  std::vector<int32_t> out;
  char* e;
  while (it->Next(&e)) out.push_back(Value(e));
  return out;
}

// The same taken a run at a time.
std::vector<int32_t> ReadRuns(SequenceCache& c, const Seq& s) {
  std::unique_ptr<ElementIterator> it(c.CreateSequenceIterator(s.address, s.length, 0));
  std::vector<int32_t> out;
  char* e;
  int32_t stride = 0;
  for (int32_t n; (n = it->NextRun(&e, &stride)) > 0;)
    for (int32_t i = 0; i < n; ++i, e += stride) out.push_back(Value(e));
  return out;
}

std::vector<int32_t> Sorted(std::vector<int32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::vector<int32_t> Range(int32_t from, int32_t to) {
  std::vector<int32_t> v;
  for (int32_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

}  // namespace

TEST(SequenceCache, DerivedSizes) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  EXPECT_EQ(c.Align(), 512);
  EXPECT_EQ(c.HeaderElements(), 2);
  EXPECT_EQ(c.MaxSequenceElements(), 1022);
  EXPECT_EQ(c.LengthBits(), 10);
  EXPECT_EQ(c.CapacityClass(1), 126);
  EXPECT_EQ(c.CapacityClass(200), 254);
  EXPECT_EQ(c.CapacityClass(1000), 1022);
  for (auto [size, header] : {std::pair<int32_t, int32_t>{1, 8}, {12, 1}, {3, 3}}) {
    ScratchDir d;
    OSFile file((d / "e.dat").c_str(), 2, kCreate);
    SequenceCache e(&f.lru, 4096, &file, size, 0, nullptr);
    EXPECT_EQ(e.HeaderElements(), header) << size;
  }
}

TEST(SequenceCache, ShortSequencesFillFromTheEndAndGrow) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  Seq s = Make(c, Range(0, 10));
  EXPECT_EQ(Read(c, s), (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  int32_t newLength;
  char* p = c.ExtendSequence(&s.address, s.length, 5, &newLength);
  EXPECT_EQ(newLength, 15);
  int32_t next;
  std::memcpy(&next, p, 4);
  EXPECT_EQ(next, 4);
  s.length = newLength;
  Fill(c, s, {100, 101, 102, 103, 104}, s.length);
  EXPECT_EQ(Read(c, s), (std::vector<int32_t>{104, 103, 102, 101, 100, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  EXPECT_EQ(c.Count(), 15);
  // The old run of 10 went back to the free space.
  EXPECT_EQ(c.FreeRunCount() > 0, true);
}

TEST(SequenceCache, LongSequencesChainPagesAndGrowTheirLastBlock) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  Seq s = Make(c, Range(0, 1000));
  int32_t newLength;
  c.ExtendSequence(&s.address, s.length, 30, &newLength);
  s.length = newLength;
  Fill(c, s, Range(1000, 1030), s.length);
  // One page block of 1,022 elements, then a block of the class of the 8 beyond it.
  std::vector<int32_t> got = Read(c, s);
  EXPECT_EQ(Sorted(got), Range(0, 1030));
  EXPECT_EQ(std::vector<int32_t>(got.begin(), got.begin() + 8), Range(1022, 1030));
  // Growing the last block past its class moves it to a bigger one.
  c.ExtendSequence(&s.address, s.length, 300, &newLength);
  s.length = newLength;
  Fill(c, s, Range(1030, 1330), s.length);
  EXPECT_EQ(Sorted(Read(c, s)), Range(0, 1330));
  int32_t key = 1200;
  char* found = c.FindInSequence(&key, IdentityAccessor, CompareIntKeys, s.address, s.length, 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*reinterpret_cast<int32_t*>(found), 1200);
  key = 5000;
  EXPECT_EQ(c.FindInSequence(&key, IdentityAccessor, CompareIntKeys, s.address, s.length, 0), nullptr);
  c.FreeSequence(s.length, s.address, nullptr);
  EXPECT_EQ(c.Count(), 0);
  EXPECT_NE(c.FirstFreePage(), -1);
}

TEST(SequenceCache, FreeRunsTableAndOverflowChain) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  // A run of one 4-byte element with no free neighbour is too small to keep.
  Seq first = Make(c, {1, 2});
  Seq one = Make(c, {7});
  Seq after = Make(c, {3, 4, 5});
  int32_t before = c.FreeRunCount();
  c.FreeSequence(1, one.address, nullptr);
  EXPECT_EQ(c.FreeRunCount(), before);
  EXPECT_EQ(Sorted(Read(c, first)), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Sorted(Read(c, after)), (std::vector<int32_t>{3, 4, 5}));
  // Runs kept apart by live ones, so that none joins another.
  std::vector<Seq> seqs, fences;
  for (int32_t i = 0; i < 40; ++i) {
    seqs.push_back(Make(c, Range(0, 3 + i)));
    fences.push_back(Make(c, {i}));
  }
  for (Seq& s : seqs) c.FreeSequence(s.length, s.address, nullptr);
  EXPECT_EQ(c.FreeRunCount(), 32);
  EXPECT_GT(c.OverflowHead().size, 0);
  for (int32_t i = 1; i < 32; ++i) EXPECT_LE(c.FreeRunAt(i - 1).size, c.FreeRunAt(i).size);
  // Runs come back out of the table and the chain.
  std::vector<Seq> again;
  for (int32_t i = 0; i < 40; ++i) again.push_back(Make(c, Range(0, 3 + i)));
  for (int32_t i = 0; i < 40; ++i) EXPECT_EQ(Sorted(Read(c, again[i])), Range(0, 3 + i)) << i;
}

// Freed runs join the free runs beside them in the same page, in whatever order they go; a page
// whose runs are all free again goes back to the free pages.
TEST(SequenceCache, FreedRunsJoinTheirNeighbours) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2}, {2, 1, 0}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}};
  for (const std::vector<int>& order : orders) {
    SeqFile f;
    SequenceCache& c = *f.cache;
    Seq keepLow = Make(c, Range(0, 5));
    // Runs come off the end of the page's free run, so these lie one below the other.
    Seq parts[3] = {Make(c, Range(0, 10)), Make(c, Range(0, 20)), Make(c, Range(0, 30))};
    Seq keepHigh = Make(c, Range(0, 7));
    EXPECT_EQ(parts[0].address, parts[1].address + 20 * 4);
    EXPECT_EQ(parts[1].address, parts[2].address + 30 * 4);
    EXPECT_EQ(parts[2].address, keepHigh.address + 7 * 4);
    for (int i : order) c.FreeSequence(parts[i].length, parts[i].address, nullptr);
    std::vector<SequenceCache::FreeRun> runs = c.FreeRuns();
    ASSERT_EQ(runs.size(), 2u) << order[0] << order[1] << order[2];
    // The rest of the page's first run lies below keepHigh; the three parts make one run.
    EXPECT_EQ(runs[0].address, keepLow.address + 5 * 4);
    EXPECT_EQ(runs[0].address + runs[0].size * 4, keepHigh.address);
    EXPECT_EQ(runs[1].address, parts[2].address);
    EXPECT_EQ(runs[1].size, 60);
    // The largest request now fits without a new page.
    int32_t top = f.cache->Top();
    Seq big = Make(c, Range(0, 60));
    EXPECT_EQ(f.cache->Top(), top);
    EXPECT_EQ(Sorted(Read(c, big)), Range(0, 60));
    EXPECT_EQ(Sorted(Read(c, keepHigh)), Range(0, 7));
    c.FreeSequence(big.length, big.address, nullptr);
    c.FreeSequence(keepLow.length, keepLow.address, nullptr);
    c.FreeSequence(keepHigh.length, keepHigh.address, nullptr);
    EXPECT_TRUE(c.FreeRuns().empty());
    EXPECT_EQ(c.FirstFreePage(), keepLow.address & ~4095);
  }
}

// Joined runs and the chain of runs beyond the table survive saving and opening again, and a run
// freed twice is reported as damage instead of being handed out twice.
TEST(SequenceCache, JoinedRunsSurviveReopenAndDoubleFreesAreCaught) {
  SeqFile f;
  std::vector<Seq> freed, kept;
  for (int32_t i = 0; i < 50; ++i) {
    freed.push_back(Make(*f.cache, Range(0, 2 + i % 7)));
    freed.push_back(Make(*f.cache, Range(0, 3)));
    kept.push_back(Make(*f.cache, {i}));
  }
  for (const Seq& s : freed) f.cache->FreeSequence(s.length, s.address, nullptr);
  std::vector<SequenceCache::FreeRun> runs = f.cache->FreeRuns();
  EXPECT_GT(runs.size(), 32u);
  f.cache->SaveIn(1);
  f.cache.reset();
  f.file = std::make_unique<OSFile>(f.name.c_str(), 2, 0);
  f.cache = std::make_unique<SequenceCache>(&f.lru, f.file.get(), nullptr);
  std::vector<SequenceCache::FreeRun> again = f.cache->FreeRuns();
  ASSERT_EQ(again.size(), runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(again[i].address, runs[i].address) << i;
    EXPECT_EQ(again[i].size, runs[i].size) << i;
  }
  for (int32_t i = 0; i < 50; ++i) EXPECT_EQ(Read(*f.cache, kept[i]), std::vector<int32_t>{i});
  EXPECT_THROW(f.cache->FreeSequence(freed[0].length, freed[0].address, nullptr), FileException);
}

TEST(SequenceCache, RemoveRangeShortAndLong) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  int32_t low = 10, high = 20, inlineValue = -1;
  Seq s = Make(c, Range(0, 30));
  EXPECT_EQ(c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &s.address, &s.length, &inlineValue), 10);
  EXPECT_EQ(s.length, 20);
  std::vector<int32_t> expected = Range(0, 10), tail = Range(20, 30);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(Sorted(Read(c, s)), expected);
  // Down to one 4-byte element: its value comes back inline.
  low = 0;
  high = 29;
  EXPECT_EQ(c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &s.address, &s.length, &inlineValue), 19);
  EXPECT_EQ(s.length, 1);
  EXPECT_EQ(s.address, -1);
  EXPECT_EQ(inlineValue, 29);

  Seq all = Make(c, Range(0, 5));
  high = 100;
  EXPECT_EQ(c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &all.address, &all.length, &inlineValue), 5);
  EXPECT_EQ(all.address, -1);

  // A long sequence of three blocks thinned below one page becomes a short one.
  Seq big = Make(c, Range(0, 2500));
  low = 100;
  high = 2000;
  EXPECT_EQ(c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &big.address, &big.length, &inlineValue), 1900);
  EXPECT_EQ(big.length, 600);
  expected = Range(0, 100);
  tail = Range(2000, 2500);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(Sorted(Read(c, big)), expected);
  // One that stays long keeps its chain.
  Seq longer = Make(c, Range(0, 3000));
  low = 0;
  high = 500;
  EXPECT_EQ(c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &longer.address, &longer.length, &inlineValue), 500);
  EXPECT_EQ(Sorted(Read(c, longer)), Range(500, 3000));
  EXPECT_EQ(c.Count(), 600 + 2500);
}

TEST(SequenceCache, RandomSequencesAgreeWithVectorsAcrossReopen) {
  SeqFile f;
  std::mt19937 random(5);
  std::vector<std::pair<Seq, std::vector<int32_t>>> seqs;
  for (int round = 0; round < 3; ++round) {
    for (int step = 0; step < 600; ++step) {
      SequenceCache& c = *f.cache;
      int op = static_cast<int>(random() % 4);
      if (op == 0 || seqs.size() < 4) {
        int32_t n = 1 + static_cast<int32_t>(random() % (random() % 8 == 0 ? 2500 : 60));
        std::vector<int32_t> v(static_cast<size_t>(n));
        for (auto& x : v) x = static_cast<int32_t>(random() % 1000);
        seqs.push_back({Make(c, v), v});
        continue;
      }
      auto& [s, model] = seqs[random() % seqs.size()];
      if (s.address < 0) continue;
      if (op == 1) {
        int32_t added = 1 + static_cast<int32_t>(random() % 300), newLength;
        c.ExtendSequence(&s.address, s.length, added, &newLength);
        s.length = newLength;
        std::vector<int32_t> more(static_cast<size_t>(added));
        for (auto& x : more) x = static_cast<int32_t>(random() % 1000);
        Fill(c, s, more, s.length);
        model.insert(model.end(), more.begin(), more.end());
      } else if (op == 2) {
        int32_t low = static_cast<int32_t>(random() % 1000), high = low + static_cast<int32_t>(random() % 300), inl;
        int32_t removed = c.RemoveRange(&low, &high, IdentityAccessor, CompareIntKeys, &s.address, &s.length, &inl);
        size_t before = model.size();
        model.erase(std::remove_if(model.begin(), model.end(), [&](int32_t x) { return x >= low && x < high; }), model.end());
        ASSERT_EQ(removed, static_cast<int32_t>(before - model.size()));
        if (s.length == 1 && s.address < 0) {
          ASSERT_EQ(inl, model[0]);
          s.length = 0;
          model.clear();
        }
      } else {
        c.FreeSequence(s.length, s.address, nullptr);
        s = Seq{};
        model.clear();
      }
    }
    int64_t total = 0;
    for (auto& [s, model] : seqs) {
      ASSERT_EQ(Sorted(Read(*f.cache, s)), Sorted(model));
      total += s.address < 0 ? 0 : s.length;
    }
    EXPECT_EQ(f.cache->Count(), total);
    f.cache->SaveIn(1);
    int32_t runs = f.cache->FreeRunCount(), page = f.cache->FirstFreePage();
    f.cache.reset();
    f.file = std::make_unique<OSFile>(f.name.c_str(), 2, 0);
    f.cache = std::make_unique<SequenceCache>(&f.lru, f.file.get(), nullptr);
    EXPECT_EQ(f.cache->FreeRunCount(), runs);
    EXPECT_EQ(f.cache->FirstFreePage(), page);
    for (auto& [s, model] : seqs) ASSERT_EQ(Sorted(Read(*f.cache, s)), Sorted(model));

    // Opened for reading only, the blocks are read where the file's mapping holds them: alike,
    // an element or a run at a time, also while every other sequence is read between two
    // elements of one (the few entries of the cache recycled under the live iterator).
    LRUCache few{4, 4096 + static_cast<int32_t>(sizeof(CacheEntry))};
    OSFile readOnly(f.name.c_str(), 0, 0);
    SequenceCache mapped(&few, &readOnly, nullptr);
    for (auto& [s, model] : seqs) {
      ASSERT_EQ(Read(mapped, s), Read(*f.cache, s));
      ASSERT_EQ(ReadRuns(mapped, s), Read(*f.cache, s));
      ASSERT_EQ(ReadRuns(*f.cache, s), Read(*f.cache, s));
    }
    auto longest = std::max_element(seqs.begin(), seqs.end(),
                                    [](const auto& a, const auto& b) { return a.first.length < b.first.length; });
    std::unique_ptr<ElementIterator> it(mapped.CreateSequenceIterator(longest->first.address, longest->first.length, 0));
    std::vector<int32_t> interleaved;
    char* e;
    while (it->Next(&e)) {
      interleaved.push_back(Value(e));
      if (interleaved.size() % 97 == 1) {
        for (auto& [s, model] : seqs) ASSERT_EQ(Sorted(Read(mapped, s)), Sorted(model));
      }
    }
    EXPECT_EQ(interleaved, Read(*f.cache, longest->first));
    EXPECT_TRUE(mapped.Store()->PagesMapped());
  }
}

std::string FileBytes(const std::string& name) {
  std::string bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// Postings keep flags in their top four bits; they are ordered by the rest, unsigned.
constexpr uint32_t kWordMask = 0x0FFFFFFFu;
int CompareMaskedWords(const void* a, const void* b) {
  uint32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  x &= kWordMask;
  y &= kWordMask;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Removals from long lists through the per-list index, and removals that compare words directly
// (short lists and long ones), leave exactly what the walk over the whole list leaves: the same
// elements in the same places, the same free space and file. With MIN_GAP 0 a list holds runs of
// equal keys, whose order the index must keep as the walk does; FLAGGED elements carry random top
// bits that the order ignores.
void IndexedRemovalAgainstTheWalk(int32_t minGap, bool flagged) {
  SeqFile indexed, walked, worded;
  walked.cache->SetRemovalIndexing(false);
  worded.cache->SetWordOrder(kWordMask);
  SequenceCache* caches[3] = {indexed.cache.get(), walked.cache.get(), worded.cache.get()};
  const Comparison compare = flagged ? CompareMaskedWords : CompareIntKeys;
  std::mt19937 random(11);
  std::vector<Seq> seqs[3];
  int32_t next = 0;
  // Flagged words are spread over more bits, so that their order takes every digit of a sort
  // by words.
  const int32_t scale = flagged ? 64 : 1;
  auto numbers = [&](int32_t n) {
    std::vector<int32_t> v(static_cast<size_t>(n));
    for (auto& x : v) {
      x = (next += minGap + static_cast<int32_t>(random() % 3)) * scale;
      if (flagged) x = static_cast<int32_t>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(random() % 16) << 28));
    }
    return v;
  };
  for (int i = 0; i < 9; ++i) {
    // Six lists of several blocks, three within one block.
    std::vector<int32_t> v = numbers(i < 6 ? 1500 + static_cast<int32_t>(random() % 4000)
                                           : 20 + static_cast<int32_t>(random() % 1000));
    for (int k = 0; k < 3; ++k) seqs[k].push_back(Make(*caches[k], v));
  }
  for (int step = 0; step < 3000; ++step) {
    const size_t which = random() % seqs[0].size();
    const int op = static_cast<int>(random() % 40);
    if (op == 0) {
      // Growth between removals: the index of that list must not survive it.
      if (seqs[0][which].address < 0) continue;
      int32_t added = 1 + static_cast<int32_t>(random() % 700);
      std::vector<int32_t> more = numbers(added);
      for (int k = 0; k < 3; ++k) {
        Seq& s = seqs[k][which];
        int32_t newLength;
        caches[k]->ExtendSequence(&s.address, s.length, added, &newLength);
        s.length = newLength;
        Fill(*caches[k], s, more, s.length);
      }
      continue;
    }
    // Mostly a document's few postings, now and then a wide range; the bounds carry flags too.
    int32_t low = static_cast<int32_t>(random() % static_cast<uint32_t>(next + 1));
    int32_t high = low + 1 + static_cast<int32_t>(random() % (op == 1 ? 3000 : 4));
    low *= scale;
    high *= scale;
    if (flagged) {
      low = static_cast<int32_t>(static_cast<uint32_t>(low) | (static_cast<uint32_t>(random() % 16) << 28));
      high = static_cast<int32_t>(static_cast<uint32_t>(high) | (static_cast<uint32_t>(random() % 16) << 28));
    }
    int32_t removed[3], inl[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      Seq& s = seqs[k][which];
      removed[k] = caches[k]->RemoveRange(&low, &high, IdentityAccessor, compare, &s.address, &s.length, &inl[k]);
    }
    for (int k : {0, 2}) {
      ASSERT_EQ(removed[k], removed[1]) << step << " cache " << k;
      ASSERT_EQ(inl[k], inl[1]);
      ASSERT_EQ(seqs[k][which].address, seqs[1][which].address) << step;
      ASSERT_EQ(seqs[k][which].length, seqs[1][which].length);
      ASSERT_EQ(Read(*caches[k], seqs[k][which]), Read(*caches[1], seqs[1][which])) << step;
    }
  }
  for (int k : {0, 2}) {
    for (size_t i = 0; i < seqs[1].size(); ++i) EXPECT_EQ(Read(*caches[k], seqs[k][i]), Read(*caches[1], seqs[1][i]));
    EXPECT_EQ(caches[k]->Count(), caches[1]->Count());
    ASSERT_EQ(caches[k]->FreeRunCount(), caches[1]->FreeRunCount());
    for (int32_t i = 0; i < caches[k]->FreeRunCount(); ++i) {
      EXPECT_EQ(caches[k]->FreeRunAt(i).size, caches[1]->FreeRunAt(i).size);
      EXPECT_EQ(caches[k]->FreeRunAt(i).address, caches[1]->FreeRunAt(i).address);
    }
    EXPECT_EQ(caches[k]->FirstFreePage(), caches[1]->FirstFreePage());
  }
  for (SeqFile* f : {&indexed, &walked, &worded}) {
    f->cache->SaveIn(1);
    f->cache.reset();
    f->file.reset();
  }
  // The pages after the first: the first holds the files' own creation times.
  const std::string b = FileBytes(walked.name);
  ASSERT_GT(b.size(), 4096u);
  for (SeqFile* f : {&indexed, &worded}) {
    const std::string a = FileBytes(f->name);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a.compare(4096, std::string::npos, b, 4096, std::string::npos) == 0);
  }
}

TEST(SequenceCache, IndexedRemovalMatchesTheWalk) { IndexedRemovalAgainstTheWalk(1, false); }
TEST(SequenceCache, IndexedRemovalOfEqualKeysMatchesTheWalk) { IndexedRemovalAgainstTheWalk(0, false); }
TEST(SequenceCache, WordOrderRemovalOfFlaggedWordsMatchesTheWalk) {
  IndexedRemovalAgainstTheWalk(1, true);
  IndexedRemovalAgainstTheWalk(0, true);
}

// A removal that compares words directly steps over stretches without a match in bulk: with the
// words it removes scattered anywhere in a list (at every place against a 16-word stretch, at
// the start and end, next to each other, flagged in their top bits) it must leave what the walk
// with the comparison leaves, element for element.
TEST(SequenceCache, WordOrderRemovalOfScatteredWordsMatchesTheWalk) {
  SeqFile walked, worded;
  walked.cache->SetRemovalIndexing(false);
  worded.cache->SetWordOrder(kWordMask);
  SequenceCache* caches[2] = {walked.cache.get(), worded.cache.get()};
  std::mt19937 random(72);
  for (int32_t length : {1, 2, 15, 16, 17, 31, 32, 33, 47, 64, 65, 100, 257, 1000, 1022}) {
    for (int round = 0; round < 40; ++round) {
      // Mostly words outside [100, 100 + width); a few inside, each at a random place.
      const int32_t width = 1 + static_cast<int32_t>(random() % 4);
      std::vector<int32_t> v(static_cast<size_t>(length));
      for (auto& x : v) {
        x = static_cast<int32_t>(random() % 2 ? 200 + random() % 100000 : random() % 100);
        x = static_cast<int32_t>(static_cast<uint32_t>(x) | (static_cast<uint32_t>(random() % 16) << 28));
      }
      const int inside = static_cast<int>(random() % 5);
      for (int k = 0; k < inside; ++k) {
        const size_t at = round < 16 ? (static_cast<size_t>(round) + 16 * k) % v.size() : random() % v.size();
        v[at] = static_cast<int32_t>((100 + random() % width) | (static_cast<uint32_t>(random() % 16) << 28));
      }
      Seq seqs[2] = {Make(*caches[0], v), Make(*caches[1], v)};
      int32_t low = static_cast<int32_t>(100 | (static_cast<uint32_t>(random() % 16) << 28));
      int32_t high = static_cast<int32_t>((100 + width) | (static_cast<uint32_t>(random() % 16) << 28));
      int32_t removed[2], inl[2] = {0, 0};
      for (int k = 0; k < 2; ++k)
        removed[k] = caches[k]->RemoveRange(&low, &high, IdentityAccessor, CompareMaskedWords, &seqs[k].address,
                                            &seqs[k].length, &inl[k]);
      ASSERT_EQ(removed[1], removed[0]) << length << " round " << round;
      ASSERT_EQ(inl[1], inl[0]);
      ASSERT_EQ(seqs[1].address, seqs[0].address);
      ASSERT_EQ(seqs[1].length, seqs[0].length);
      if (seqs[0].length > 0 && seqs[0].address >= 0) {
        ASSERT_EQ(Read(*caches[1], seqs[1]), Read(*caches[0], seqs[0]));
      }
      for (int k = 0; k < 2; ++k)
        if (seqs[k].address >= 0) caches[k]->FreeSequence(seqs[k].length, seqs[k].address, nullptr);
    }
  }
}

// Several ranges removed at once (one pass over a list of one block, range by range over a
// longer one or without a word order) leave what removing them one by one leaves: the same
// elements, length and inline value, down to one element left and none.
TEST(SequenceCache, RemovingSeveralWordRangesAtOnceMatchesOneByOne) {
  SeqFile worded, plain;
  worded.cache->SetWordOrder(kWordMask);
  std::mt19937 random(19);
  for (SequenceCache* c : {worded.cache.get(), plain.cache.get()})
    for (int32_t length : {1, 2, 30, 1000, c->MaxSequenceElements(), 1500, 4000})
      for (int round = 0; round < 12; ++round) {
        std::vector<int32_t> v(static_cast<size_t>(length));
        for (auto& x : v)
          x = static_cast<int32_t>((random() % 5000) | (static_cast<uint32_t>(random() % 16) << 28));
        // Every other list in word order, as most lists are (runs of equal words among them).
        if (round % 2)
          std::stable_sort(v.begin(), v.end(), [](int32_t a, int32_t b) { return CompareMaskedWords(&a, &b) < 0; });
        // Sorted disjoint ranges; the last rounds take all but one word, or all.
        std::vector<uint32_t> lows, highs;
        if (round == 10) {
          const uint32_t keep = static_cast<uint32_t>(v[0]) & kWordMask;
          lows = {0, keep + 1};
          highs = {keep, 5000};
        } else if (round == 11) {
          lows = {0, 2500};
          highs = {2500, 5000};
        } else {
          for (uint32_t at = static_cast<uint32_t>(random() % 400); at < 5000; at += 1 + random() % 900) {
            lows.push_back(at | (static_cast<uint32_t>(random() % 16) << 28));
            at += 1 + static_cast<uint32_t>(random() % 300);
            highs.push_back(at | (static_cast<uint32_t>(random() % 16) << 28));
          }
        }
        std::vector<int32_t> model;
        for (int32_t x : v) {
          const uint32_t k = static_cast<uint32_t>(x) & kWordMask;
          bool in = false;
          for (size_t i = 0; i < lows.size(); ++i) in |= (lows[i] & kWordMask) <= k && k < (highs[i] & kWordMask);
          if (!in) model.push_back(x);
        }
        Seq s = Make(*c, v);
        int32_t inl = -1;
        const int32_t removed = c->RemoveWordRanges(lows.data(), highs.data(), static_cast<int32_t>(lows.size()),
                                                    IdentityAccessor, CompareMaskedWords, &s.address, &s.length, &inl);
        ASSERT_EQ(removed, length - static_cast<int32_t>(model.size())) << length << " round " << round;
        ASSERT_EQ(s.length, static_cast<int32_t>(model.size()));
        if (model.size() == 1 && removed > 0) {
          // The one left comes back inline.
          ASSERT_EQ(s.address, -1);
          EXPECT_EQ(inl, model[0]);
        } else if (model.empty()) {
          EXPECT_EQ(s.address, -1);
        } else {
          std::sort(model.begin(), model.end());
          std::vector<int32_t> left = Read(*c, s);
          // A list of one block in word order (either way) stays so where the cache knows the order.
          if (round % 2 && c == worded.cache.get() && length <= c->MaxSequenceElements()) {
            auto before = [](int32_t a, int32_t b) { return CompareMaskedWords(&a, &b) < 0; };
            EXPECT_TRUE(std::is_sorted(left.begin(), left.end(), before) ||
                        std::is_sorted(left.rbegin(), left.rend(), before))
                << length << " round " << round;
          }
          ASSERT_EQ(Sorted(left), model) << length << " round " << round;
          c->FreeSequence(s.length, s.address, nullptr);
        }
      }
  EXPECT_EQ(worded.cache->Count(), 0);
  EXPECT_EQ(plain.cache->Count(), 0);
}

TEST(SequenceCache, StatisticsTraceAfterSave) {
  SeqFile f;
  // Live neighbours keep the freed run from joining the rest of the page.
  Seq low = Make(*f.cache, Range(0, 3));
  Seq s = Make(*f.cache, Range(0, 20));
  Seq fence = Make(*f.cache, {1});
  f.cache->FreeSequence(s.length, s.address, nullptr);
  Tracer* module = Tracer::FindModule("SEQCACHE");
  ASSERT_NE(module, nullptr);
  std::ostringstream out;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &out;
  module->localMode |= 0x400;
  f.cache->SaveIn(1);
  module->localMode &= ~0x400u;
  Tracer::traceStream = saved;
  std::string text = out.str();
  EXPECT_NE(text.find("SEQ>> FreeSeqCount: 2  1st excess seq: 0  1st free page: -1  Align: 512\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SEQ>>\tFree seq 0: 20\n"), std::string::npos) << text;
  EXPECT_EQ(Sorted(Read(*f.cache, low)), Range(0, 3));
  EXPECT_EQ(Read(*f.cache, fence), std::vector<int32_t>{1});
}

// Where short sequences are placed decides the stored bytes of every box: the cache must hand
// out the addresses of the reference policy, modelled here with plain containers: the smallest
// run that fits exactly or leaves a rest that can be kept (else a roomier one), the rest kept at
// the run's address, freed runs joined with neighbours in their page, a page freed whole taken
// again first. Random allocations and frees, small and large, checked at every step.
TEST(SequenceCache, ShortSequencesGoWhereTheReferencePolicyPutsThem) {
  SeqFile f;
  SequenceCache& c = *f.cache;
  const int32_t P = 4096, E = 4, header = c.HeaderElements(), perPage = P / E;
  std::map<int32_t, int32_t> byAddress;
  std::set<std::pair<int32_t, int32_t>> bySize;
  std::vector<int32_t> freePages;
  int32_t top = f.cache->Top();
  auto put = [&](int32_t a, int32_t n) {
    byAddress[a] = n;
    bySize.insert({n, a});
  };
  auto take = [&](int32_t a) {
    bySize.erase({byAddress.at(a), a});
    byAddress.erase(a);
  };
  auto alloc = [&](int32_t n) {
    auto it = bySize.lower_bound({n, INT32_MIN});
    if (it != bySize.end() && it->first != n && (it->first - n) * E < 8) {
      auto roomy = bySize.lower_bound({n + header, INT32_MIN});
      if (roomy != bySize.end()) it = roomy;
    }
    if (it != bySize.end()) {
      const auto [size, a] = *it;
      take(a);
      if (size > n) put(a, size - n);
      return a + (size - n) * E;
    }
    int32_t page;
    if (!freePages.empty()) {
      page = freePages.back();
      freePages.pop_back();
    } else {
      page = top;
      top += P;
    }
    if (perPage > n) put(page + n * E, perPage - n);
    return page;
  };
  auto release = [&](int32_t a, int32_t n) {
    const int32_t page = a & ~(P - 1);
    auto next = byAddress.lower_bound(a);
    if (next != byAddress.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second * E == a && (prev->first & ~(P - 1)) == page) {
        a = prev->first;
        n += prev->second;
        take(a);
      }
    }
    next = byAddress.lower_bound(a + n * E);
    if (next != byAddress.end() && next->first == a + n * E && (next->first & ~(P - 1)) == page) {
      n += next->second;
      take(next->first);
    }
    if (a == page && n == perPage)
      freePages.push_back(page);
    else
      put(a, n);
  };

  std::mt19937 random(72);
  std::vector<Seq> live;
  for (int step = 0; step < 6000; ++step) {
    if (live.empty() || random() % 100 < 55) {
      const int32_t n = random() % 4 == 0 ? 1 + int32_t(random() % (c.MaxSequenceElements() - 1))
                                          : 1 + int32_t(random() % 24);
      Seq s;
      char* p;
      s.length = n;
      c.AllocateSequence(n, &s.address, &p, 0);
      ASSERT_EQ(s.address, alloc(n)) << "step " << step << ", " << n << " elements";
      live.push_back(s);
    } else {
      const size_t k = random() % live.size();
      c.FreeSequence(live[k].length, live[k].address, nullptr);
      release(live[k].address, live[k].length);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(k));
    }
    if (step % 500 == 0 || step == 5999) {
      std::vector<SequenceCache::FreeRun> runs = c.FreeRuns();
      ASSERT_EQ(runs.size(), byAddress.size()) << "step " << step;
      size_t i = 0;
      for (const auto& [a, n] : byAddress) {
        EXPECT_EQ(runs[i].address, a) << "step " << step;
        EXPECT_EQ(runs[i].size, n) << "step " << step;
        ++i;
      }
      EXPECT_EQ(c.FirstFreePage(), freePages.empty() ? -1 : freePages.back()) << "step " << step;
    }
  }
}

namespace {

// Lists of 4- and 8-byte elements (a word and the element's number), for removals over lists of
// several blocks.
struct WideSeqFile {
  explicit WideSeqFile(int32_t eltSize) : size(eltSize) {}
  int32_t size;
  ScratchDir dir;
  std::string name = dir / "seq.dat";
  LRUCache lru{16, 4096 + static_cast<int32_t>(sizeof(CacheEntry))};
  std::unique_ptr<OSFile> file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
  std::unique_ptr<SequenceCache> cache = std::make_unique<SequenceCache>(&lru, 4096, file.get(), size, 0, nullptr);

  Seq Make(const std::vector<int32_t>& words) {
    Seq s;
    char* p;
    s.length = static_cast<int32_t>(words.size());
    cache->AllocateSequence(s.length, &s.address, &p, 0);
    for (size_t i = 0; i < words.size(); ++i) {
      char* slot = cache->AppendToSequence(&s.address, s.length, &p);
      std::memcpy(slot, &words[i], 4);
      if (size == 8) std::memcpy(slot + 4, &i, 4);
    }
    return s;
  }
  std::vector<int64_t> Read(const Seq& s) {
    std::vector<int64_t> out;
    if (s.address < 0) return out;
    std::unique_ptr<ElementIterator> it(cache->CreateSequenceIterator(s.address, s.length, 0));
    char* e;
    while (it->Next(&e)) {
      int64_t v = 0;
      std::memcpy(&v, e, static_cast<size_t>(size));
      out.push_back(v);
    }
    return out;
  }
};

}  // namespace

// Word ranges taken from a list of several blocks at once (one scan for them all) leave exactly
// what the walk leaves taking them one by one: the same elements in the same places, inline
// value, free space and file. Among the cases: tail elements moved into a place that a later
// range then takes, empty ranges, flagged words, equal words, and lists that come down to one
// block, to one element and to none part way through.
TEST(SequenceCache, SeveralWordRangesFromLongListsMatchTheWalk) {
  for (int32_t size : {4, 8}) {
    WideSeqFile walked(size), scanned(size);
    walked.cache->SetRemovalIndexing(false);
    scanned.cache->SetWordOrder(kWordMask);
    const int32_t M = scanned.cache->MaxSequenceElements();
    std::mt19937 random(static_cast<unsigned>(size * 31));
    struct Case {
      int32_t length, spread, rangeEvery, rangeWidth;
    };
    // Few wide ranges, many narrow ones (a document's postings), and ranges taking almost all.
    const Case cases[] = {{M + 1, 5000, 900, 300}, {3 * M + 7, 5000, 40, 2}, {5 * M, 6000, 30, 1},
                          {2 * M + 50, 300, 7, 1}, {4 * M + 3, 600, 1, 4},   {2 * M, 1500, 2, 1}};
    std::vector<Seq> kept[2];
    for (const Case& c : cases)
      for (int round = 0; round < 6; ++round) {
        std::vector<int32_t> words(static_cast<size_t>(c.length));
        for (auto& w : words)
          w = static_cast<int32_t>((random() % static_cast<uint32_t>(c.spread)) | (static_cast<uint32_t>(random() % 16) << 28));
        std::vector<uint32_t> lows, highs;
        for (uint32_t at = static_cast<uint32_t>(random() % static_cast<uint32_t>(c.rangeEvery));
             at < static_cast<uint32_t>(c.spread); at += 1 + random() % static_cast<uint32_t>(c.rangeEvery)) {
          lows.push_back(at | (static_cast<uint32_t>(random() % 16) << 28));
          at += round == 5 ? 0 : 1 + static_cast<uint32_t>(random() % static_cast<uint32_t>(c.rangeWidth));
          highs.push_back(at | (static_cast<uint32_t>(random() % 16) << 28));
        }
        if (lows.empty()) continue;
        Seq seqs[2] = {walked.Make(words), scanned.Make(words)};
        // One word removed alone first and one after: an index kept for the list by the first must
        // serve the ranges (or be dropped), and the last must find the list as it is.
        auto removeOne = [&](uint32_t word) {
          int32_t low = static_cast<int32_t>(word), high = static_cast<int32_t>(word + 1), got[2], one[2] = {0, 0};
          got[0] = walked.cache->RemoveRange(&low, &high, IdentityAccessor, CompareMaskedWords, &seqs[0].address,
                                             &seqs[0].length, &one[0]);
          got[1] = scanned.cache->RemoveRange(&low, &high, IdentityAccessor, CompareMaskedWords, &seqs[1].address,
                                              &seqs[1].length, &one[1]);
          ASSERT_EQ(got[1], got[0]);
          ASSERT_EQ(scanned.Read(seqs[1]), walked.Read(seqs[0]));
        };
        if (round % 2 && c.length > 2 * M) removeOne(static_cast<uint32_t>(words[words.size() / 2]) & kWordMask);
        int32_t removed[2], inl[2] = {-1, -1};
        removed[0] = 0;
        for (size_t r = 0; r < lows.size(); ++r) {
          int32_t low = static_cast<int32_t>(lows[r]), high = static_cast<int32_t>(highs[r]);
          if (seqs[0].address < 0 && seqs[0].length == 1) {
            // The one left lives with the caller: a later range may still take it.
            const uint32_t k = static_cast<uint32_t>(inl[0]) & kWordMask;
            if ((lows[r] & kWordMask) <= k && k < (highs[r] & kWordMask)) {
              seqs[0].length = 0;
              ++removed[0];
            }
            continue;
          }
          removed[0] += walked.cache->RemoveRange(&low, &high, IdentityAccessor, CompareMaskedWords, &seqs[0].address,
                                                  &seqs[0].length, &inl[0]);
        }
        removed[1] = scanned.cache->RemoveWordRanges(lows.data(), highs.data(), static_cast<int32_t>(lows.size()),
                                                     IdentityAccessor, CompareMaskedWords, &seqs[1].address,
                                                     &seqs[1].length, &inl[1]);
        ASSERT_EQ(removed[1], removed[0]) << size << " " << c.length << " round " << round;
        ASSERT_EQ(seqs[1].address, seqs[0].address);
        ASSERT_EQ(seqs[1].length, seqs[0].length);
        if (seqs[0].address < 0 && seqs[0].length == 1) {
          ASSERT_EQ(inl[1], inl[0]);
        }
        ASSERT_EQ(scanned.Read(seqs[1]), walked.Read(seqs[0])) << size << " " << c.length << " round " << round;
        if (seqs[0].length > M) removeOne(static_cast<uint32_t>(walked.Read(seqs[0])[0]) & kWordMask);
        for (int k = 0; k < 2; ++k)
          if (seqs[k].address >= 0) kept[k].push_back(seqs[k]);
      }
    EXPECT_EQ(scanned.cache->Count(), walked.cache->Count());
    ASSERT_EQ(scanned.cache->FreeRunCount(), walked.cache->FreeRunCount());
    for (int32_t i = 0; i < walked.cache->FreeRunCount(); ++i) {
      EXPECT_EQ(scanned.cache->FreeRunAt(i).size, walked.cache->FreeRunAt(i).size);
      EXPECT_EQ(scanned.cache->FreeRunAt(i).address, walked.cache->FreeRunAt(i).address);
    }
    EXPECT_EQ(scanned.cache->FirstFreePage(), walked.cache->FirstFreePage());
    for (WideSeqFile* f : {&walked, &scanned}) {
      f->cache->SaveIn(1);
      f->cache.reset();
      f->file.reset();
    }
    // The pages after the first: the first holds the files' own creation times.
    const std::string a = FileBytes(scanned.name), b = FileBytes(walked.name);
    ASSERT_GT(b.size(), 4096u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_TRUE(a.compare(4096, std::string::npos, b, 4096, std::string::npos) == 0) << size;
  }
}
