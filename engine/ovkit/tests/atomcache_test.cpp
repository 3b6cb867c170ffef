// Persistent interning: the atom cache of texts and the two integer-sequence caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "ovkit/atomcache.h"
#include "ovkit/backingstore.h"
#include "ovkit/intseqcache.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

int32_t gCallbacks = 0;
void Number(char* slot) {
  int32_t v = gCallbacks++;
  std::memcpy(slot + 4, &v, 4);
}
void Count(char*) { ++gCallbacks; }

int32_t ValueAt(const char* slot, int32_t offset = 4) {
  int32_t v;
  std::memcpy(&v, slot + offset, 4);
  return v;
}

int32_t EntryBytes(int32_t pageSize) { return pageSize + static_cast<int32_t>(sizeof(CacheEntry)); }

std::vector<int32_t> Elements(IntSeqIterator* it) {
  std::unique_ptr<IntSeqIterator> owned(it);
  std::vector<int32_t> out;
  int32_t e;
  while (owned->Next(&e)) out.push_back(e);
  return out;
}

// Distinct words of 2 to 14 letters, some with two-byte characters.
std::vector<std::string> Words(size_t n) {
  std::mt19937 random(42);
  std::set<std::string> seen;
  std::vector<std::string> out;
  while (out.size() < n) {
    std::string w;
    size_t len = 2 + random() % 13;
    while (w.size() < len) {
      if (random() % 8 == 0) {
        w += static_cast<char>(0x82);
        w += static_cast<char>(0x9F + random() % 80);
      } else {
        w += static_cast<char>('a' + random() % 26);
      }
    }
    if (seen.insert(w).second) out.push_back(w);
  }
  return out;
}

}  // namespace

TEST(AtomCache, HundredThousandWordsSavedAndReopenedReadOnly) {
  ScratchDir dir;
  std::string name = dir / "words.atm";
  std::vector<std::string> words = Words(100000);
  LRUCache lru(512, EntryBytes(8192));
  gCallbacks = 0;
  {
    OSFile f(name.c_str(), 2, kCreate);
    AtomCache cache(&lru, 8192, &f, 8, Number, nullptr, nullptr, nullptr);
    for (const std::string& w : words) cache.Map(w.c_str(), 0);
    for (size_t i = 0; i < words.size(); i += 997) ASSERT_EQ(ValueAt(cache.Map(words[i].c_str(), 0)), static_cast<int32_t>(i));
    cache.SaveIn(1);
  }
  EXPECT_EQ(gCallbacks, 100000);
  OSFile f(name.c_str(), 0, 0);
  AtomCache cache(&lru, &f, Number, nullptr, nullptr, nullptr);
  EXPECT_EQ(cache.ReadOnly(), 1);
  for (size_t i = 0; i < words.size(); ++i) {
    char* slot = cache.Lookup(words[i].c_str(), 0);
    ASSERT_NE(slot, nullptr) << words[i];
    ASSERT_EQ(ValueAt(slot), static_cast<int32_t>(i));
    ASSERT_EQ(std::string(cache.KeyOf(slot)), words[i]);
  }
  EXPECT_EQ(cache.Lookup("never mapped", 0), nullptr);
  EXPECT_EQ(cache.Map("never mapped", 0), nullptr);
  cache.Clear();
  EXPECT_NE(cache.Lookup(words[5].c_str(), 0), nullptr);
  EXPECT_EQ(gCallbacks, 100000);
  // In key order through a cursor.
  std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
  char* slot;
  std::string previous;
  int32_t n = 0;
  while (cursor->Next(&slot)) {
    std::string key = cache.KeyOf(slot);
    ASSERT_LT(previous, key);
    previous = key;
    ++n;
  }
  EXPECT_EQ(n, 100000);
}

TEST(AtomCache, KeysGapsAndOrder) {
  ScratchDir dir;
  OSFile f((dir / "a.atm").c_str(), 2, kCreate);
  LRUCache lru(16, EntryBytes(4096));
  AtomCache cache(&lru, 4096, &f, 8, Count, nullptr, nullptr, nullptr);
  gCallbacks = 0;
  char buffer[] = "abcdef";
  char* abc = cache.Map(buffer, 3);
  EXPECT_EQ(buffer[3], 'd');
  EXPECT_STREQ(cache.KeyOf(abc), "abc");
  EXPECT_EQ(cache.Map("abc", 0), abc);
  EXPECT_EQ(gCallbacks, 1);
  int32_t reference = ValueAt(abc, 0);
  EXPECT_EQ(cache.FindByReference(reference), abc);
  cache.Map("ab", 0);
  std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
  char* slot;
  ASSERT_TRUE(cursor->Next(&slot));
  EXPECT_STREQ(cache.KeyOf(slot), "ab");

  // Fill the first page up to 100 free bytes: a 200-byte key starts the next page and leaves
  // the 100 bytes as the gap, which a 50-byte key then uses.
  int32_t page = reference;  // the first page of texts (the tree took the pages before it)
  int32_t used = cache.Top() - page;
  std::string filler(static_cast<size_t>(4096 - used - 100 - 1), 'f');
  cache.Map(filler.c_str(), 0);
  EXPECT_EQ(cache.Left(), 100);
  std::string big(199, 'b'), small(49, 's');
  char* b = cache.Map(big.c_str(), 0);
  EXPECT_EQ(ValueAt(b, 0), page + 4096);
  char* s = cache.Map(small.c_str(), 0);
  EXPECT_EQ(ValueAt(s, 0), page + 4096 - 100);
  EXPECT_EQ(cache.KeyOf(cache.Lookup(small.c_str(), 0)), small);
  std::string tooLong(5000, 'x');
  EXPECT_THROW(cache.Map(tooLong.c_str(), 0), InvalidArgument);
}

TEST(AtomCache, SeparateTreeFileAndSharedCacheSmallerThanTheWork) {
  ScratchDir dir;
  std::vector<std::string> words = Words(5000);
  LRUCache lru(8, EntryBytes(4096));
  {
    OSFile f((dir / "k.atm").c_str(), 2, kCreate), t((dir / "k.btr").c_str(), 2, kCreate);
    BackingStore tree(&t, 4096, true);
    AtomCache cache(&lru, 4096, &f, 8, Number, nullptr, &tree, nullptr);
    gCallbacks = 0;
    for (const std::string& w : words) cache.Map(w.c_str(), 0);
    cache.SaveIn(1);
  }
  OSFile f((dir / "k.atm").c_str(), 0, 0), t((dir / "k.btr").c_str(), 0, 0);
  AtomCache cache(&lru, &f, nullptr, nullptr, &t, nullptr);
  for (size_t i = 0; i < words.size(); ++i) ASSERT_EQ(ValueAt(cache.Lookup(words[i].c_str(), 0)), static_cast<int32_t>(i));
}

// The last text of every page damaged so that it runs to the end of its page: it reads as an
// empty key, and look-ups through the one-call comparison answer what the key accessor and
// comparison apart answer.
// Damaged pages are saved and read back by a new cache, as a damaged file is opened: the
// searches, which keep the short texts they meet, must still find what the plain comparison
// finds.
TEST(AtomCache, TextsThatRunOffTheirPageReadAsEmptyKeys) {
  ScratchDir dir;
  const std::string name = dir / "d.atm";
  LRUCache lru(64, EntryBytes(1024));
  std::vector<std::string> words = Words(3000);
  {
    OSFile f(name.c_str(), 2, kCreate);
    AtomCache cache(&lru, 1024, &f, 8, Count, nullptr, nullptr, nullptr);
    for (const std::string& w : words) cache.Map(w.c_str(), 0);
    std::map<int32_t, int32_t> lastInPage;  // page -> reference of its last text
    {
      std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
      char* slot;
      while (cursor->Next(&slot)) {
        const int32_t reference = ValueAt(slot, 0);
        int32_t& last = lastInPage[reference & ~1023];
        last = std::max(last, reference);
      }
    }
    ASSERT_GT(lastInPage.size(), 20u);
    for (const auto& [page, reference] : lastInPage) {
      char* p = cache.Address(reference, 1);
      std::memset(p, 'q', static_cast<size_t>(page + 1024 - reference));
    }
    cache.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  AtomCache cache(&lru, &f, Count, nullptr, nullptr, nullptr);
  std::vector<std::string> keys = words;
  for (const std::string& w : words) keys.push_back(w.substr(0, w.size() / 2));
  keys.push_back("");
  keys.push_back(std::string(40, 'q'));
  std::vector<char*> fused;
  for (const std::string& k : keys) fused.push_back(cache.Lookup(k.c_str(), 0));
  BTreeMap& map = cache.BTreeMemory::Map();
  map.SetSlotComparison(nullptr, nullptr, nullptr);
  int32_t differ = 0, missed = 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    char* plain = cache.Lookup(keys[i].c_str(), 0);
    differ += plain != fused[i];
    missed += i < words.size() && !plain;
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(missed, 0);  // the damage does mislead the search
}

TEST(FastIntSeqCache, PairsLongSequencesAndReopening) {
  ScratchDir dir;
  std::string name = dir / "terms.fis";
  LRUCache lru(64, EntryBytes(4096));
  gCallbacks = 0;
  {
    OSFile f(name.c_str(), 2, kCreate);
    FastIntSeqCache cache(&lru, 4096, &f, 12, Count, nullptr, nullptr, nullptr);
    int32_t pair[2] = {5, 9};
    char* slot = cache.Map(pair, 2);
    EXPECT_EQ(static_cast<uint32_t>(ValueAt(slot, 0)), 9u | 0x80000000u);
    EXPECT_EQ(ValueAt(slot, 4), 5);
    EXPECT_EQ(pair[1], 9);
    EXPECT_EQ(gCallbacks, 1);
    EXPECT_EQ(cache.Map(pair, 2), slot);
    EXPECT_EQ(gCallbacks, 1);
    EXPECT_EQ(cache.Pairs()->Count(), 1);
    int32_t reversed[2] = {9, 5};
    EXPECT_EQ(cache.Lookup(reversed, 2), nullptr);
    EXPECT_EQ(Elements(cache.CreateIterator(slot)), (std::vector<int32_t>{5, 9}));

    int32_t triple[3] = {5, 9, 12};
    slot = cache.Map(triple, 3);
    EXPECT_EQ(triple[2], 12);
    EXPECT_EQ(ValueAt(slot, 4), 5);
    int32_t tail = ValueAt(slot, 0);
    EXPECT_EQ(ValueAt(cache.Address(tail, 0), 0), 9);
    EXPECT_EQ(static_cast<uint32_t>(ValueAt(cache.Address(tail, 0), 4)), 12u | 0x80000000u);
    EXPECT_EQ(Elements(cache.CreateIterator(slot)), (std::vector<int32_t>{5, 9, 12}));
    int32_t other[3] = {5, 10, 1}, shorter[3] = {5, 9, 12};
    cache.Map(other, 3);
    cache.Map(shorter, 3);
    EXPECT_THROW(cache.Map(triple, 1), InvalidArgument);
    int32_t negative[2] = {-1, 3};
    EXPECT_THROW(cache.Map(negative, 2), InvalidArgument);
    cache.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  FastIntSeqCache cache(&lru, &f, Count, nullptr, nullptr, nullptr);
  ASSERT_NE(cache.Pairs(), nullptr);
  int32_t pair[2] = {5, 9}, triple[3] = {5, 9, 12}, absent[3] = {5, 9, 13};
  ASSERT_NE(cache.Lookup(pair, 2), nullptr);
  EXPECT_EQ(Elements(cache.CreateIterator(cache.Lookup(triple, 3))), (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(cache.Map(absent, 3), nullptr);
  cache.Clear();
  EXPECT_NE(cache.Lookup(triple, 3), nullptr);
  // Pairs first, then the main map in order: (5, 9, 12) before (5, 10, 1).
  std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
  std::vector<std::vector<int32_t>> seen;
  char* slot;
  while (cursor->Next(&slot)) seen.push_back(Elements(cache.CreateIterator(slot)));
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{5, 9}, {5, 9, 12}, {5, 10, 1}}));
}

// A writer of the older form: no pairs map, so the store says "FIS" version 0.
class PairlessCache : public FastIntSeqCache {
 public:
  using FastIntSeqCache::FastIntSeqCache;
  void DropPairs() {
    delete pairs_;
    pairs_ = nullptr;
  }
};

TEST(FastIntSeqCache, StoreWithoutPairsMapReopensWithPairsInTheMainMap) {
  ScratchDir dir;
  std::string name = dir / "old.fis";
  LRUCache lru(16, EntryBytes(4096));
  {
    OSFile f(name.c_str(), 2, kCreate);
    PairlessCache cache(&lru, 4096, &f, 12, nullptr, nullptr, nullptr, nullptr);
    cache.DropPairs();
    int32_t pair[2] = {5, 9}, triple[3] = {5, 9, 12};
    char* slot = cache.Map(pair, 2);
    EXPECT_EQ(static_cast<uint32_t>(ValueAt(slot, 0)), 9u | 0x80000000u);  // the tail inline
    cache.Map(triple, 3);
    cache.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  FastIntSeqCache cache(&lru, &f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(cache.Pairs(), nullptr);
  int32_t pair[2] = {5, 9}, triple[3] = {5, 9, 12}, reversed[2] = {9, 5};
  char* slot = cache.Lookup(pair, 2);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(cache.Map(pair, 2), slot);
  EXPECT_EQ(cache.Lookup(reversed, 2), nullptr);
  EXPECT_EQ(Elements(cache.CreateIterator(slot)), (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(Elements(cache.CreateIterator(cache.Lookup(triple, 3))), (std::vector<int32_t>{5, 9, 12}));
  // A slot's own key finds it again; with no pairs map a marked first element finds nothing.
  uint32_t key[2];
  std::memcpy(key, slot, 8);
  EXPECT_EQ(cache.Find(key), slot);
  const uint32_t marked[2] = {9u | 0x80000000u, 5u | 0x80000000u};
  EXPECT_EQ(cache.Find(marked), nullptr);
  std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
  std::vector<std::vector<int32_t>> seen;
  while (cursor->Next(&slot)) seen.push_back(Elements(cache.CreateIterator(slot)));
  EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{5, 9}, {5, 9, 12}}));
}

TEST(FastIntSeqCache, FindHandsMarkedKeysToThePairsMap) {
  ScratchDir dir;
  LRUCache lru(16, EntryBytes(4096));
  OSFile f((dir / "find.fis").c_str(), 2, kCreate);
  FastIntSeqCache cache(&lru, 4096, &f, 12, nullptr, nullptr, nullptr, nullptr);
  int32_t pair[2] = {5, 9}, triple[3] = {5, 9, 12};
  cache.Map(pair, 2);
  uint32_t tripleKey[2];
  std::memcpy(tripleKey, cache.Map(triple, 3), 8);
  const uint32_t marked[2] = {9u | 0x80000000u, 5u | 0x80000000u}, other[2] = {9u | 0x80000000u, 6u | 0x80000000u};
  EXPECT_EQ(cache.Find(marked), cache.Lookup(pair, 2));
  EXPECT_EQ(cache.Find(other), nullptr);
  EXPECT_EQ(cache.Find(tripleKey), cache.Lookup(triple, 3));  // unmarked keys stay in the main map
  const uint32_t search[2] = {0xFFFFFFFFu, 5};
  EXPECT_EQ(cache.Find(search), nullptr);
}

TEST(FastIntSeqCache, ManySequencesAgainstASet) {
  ScratchDir dir;
  std::string name = dir / "many.fis";
  LRUCache lru(8, EntryBytes(4096));
  std::mt19937 random(3);
  std::set<std::vector<int32_t>> all;
  {
    OSFile f(name.c_str(), 2, kCreate);
    FastIntSeqCache cache(&lru, 4096, &f, 12, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 20000; ++i) {
      std::vector<int32_t> s(2 + random() % 5);
      for (auto& x : s) x = static_cast<int32_t>(random() % 40);
      cache.Map(s.data(), static_cast<int32_t>(s.size()));
      all.insert(s);
    }
    cache.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  FastIntSeqCache cache(&lru, &f, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(cache.BTreeMemory::Map().Count() + cache.Pairs()->Count(), static_cast<int32_t>(all.size()));
  for (std::vector<int32_t> s : all) {
    char* slot = cache.Lookup(s.data(), static_cast<int32_t>(s.size()));
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(Elements(cache.CreateIterator(slot)), s);
  }
}

TEST(IntSeqCache, SequencesAsKeys) {
  ScratchDir dir;
  std::string name = dir / "plain.isc";
  LRUCache lru(16, EntryBytes(4096));
  gCallbacks = 0;
  {
    OSFile f(name.c_str(), 2, kCreate);
    IntSeqCache cache(&lru, 4096, &f, 4, Count, nullptr, nullptr, nullptr);
    int32_t one[1] = {7};
    char* slot = cache.Map(one, 1);
    EXPECT_EQ(one[0], 7);
    int32_t reference = ValueAt(slot, 0);
    EXPECT_EQ(static_cast<uint32_t>(ValueAt(cache.Address(reference, 0), 0)), 7u | 0x80000000u);
    EXPECT_EQ(Elements(cache.CreateIterator(slot)), std::vector<int32_t>{7});
    int32_t triple[3] = {5, 9, 12}, pair[2] = {5, 9}, other[2] = {5, 10};
    cache.Map(triple, 3);
    cache.Map(pair, 2);
    cache.Map(other, 2);
    EXPECT_EQ(cache.Map(triple, 3), cache.Lookup(triple, 3));
    EXPECT_EQ(gCallbacks, 4);
    // (5, 9) < (5, 9, 12) < (5, 10) < (7)
    std::unique_ptr<MapCursor> cursor(cache.CreateCursor());
    std::vector<std::vector<int32_t>> seen;
    char* s;
    while (cursor->Next(&s)) seen.push_back(Elements(cache.CreateIterator(s)));
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{5, 9}, {5, 9, 12}, {5, 10}, {7}}));
    cache.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  IntSeqCache cache(&lru, &f, Count, nullptr, nullptr, nullptr);
  int32_t triple[3] = {5, 9, 12}, absent[2] = {9, 5};
  EXPECT_EQ(Elements(cache.CreateIterator(cache.Lookup(triple, 3))), (std::vector<int32_t>{5, 9, 12}));
  EXPECT_EQ(cache.Map(absent, 2), nullptr);
  EXPECT_EQ(gCallbacks, 4);
}
