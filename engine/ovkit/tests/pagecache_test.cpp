// The LRU page cache, the change notifiers and the store caches built on them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/lrucache.h"
#include "ovkit/notifier.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;
constexpr int32_t kEntry = 4096 + static_cast<int32_t>(sizeof(CacheEntry));

std::vector<LRUEntry*> Ring(LRUCache& c) {
  std::vector<LRUEntry*> out;
  std::unique_ptr<EntryIterator> it(c.CreateIterator());
  LRUEntry* e;
  while (it->Next(&e)) out.push_back(e);
  return out;
}

void ExpectCounts(const LRUCache& c, int32_t total, int32_t unpinned, int32_t pinned) {
  EXPECT_EQ(c.Total(), total);
  EXPECT_EQ(c.UnpinnedCount(), unpinned);
  EXPECT_EQ(c.PinnedCount(), pinned);
}

}  // namespace

TEST(LRUCache, PinsLeaveTwoEntriesFreeAndFailWithoutChange) {
  LRUCache c(8, 64);
  std::vector<LRUPin> pins(7);
  LRUEntry* e;
  for (int i = 0; i < 6; ++i) EXPECT_FALSE(c.GetEntry(&e, &pins[i]));
  ExpectCounts(c, 8, 0, 6);
  EXPECT_THROW(c.GetEntry(&e, &pins[6]), LRUCache_CannotPin);
  EXPECT_EQ(pins[6].entry, nullptr);
  ExpectCounts(c, 8, 0, 6);
  // The same limit holds for pinning an entry that is in the ring.
  LRUEntry* ringEntry;
  c.GetEntry(&ringEntry, nullptr);
  EXPECT_THROW(c.TouchEntry(ringEntry, &pins[6]), LRUCache_CannotPin);
  ExpectCounts(c, 8, 1, 6);
}

TEST(LRUCache, RecyclingRotatesTheRingAndUnpinChoosesTheEnd) {
  LRUCache c(4, 64);
  LRUEntry* e[4];
  for (auto& x : e) EXPECT_FALSE(c.GetEntry(&x, nullptr));
  EXPECT_EQ(Ring(c), (std::vector<LRUEntry*>{e[3], e[2], e[1], e[0]}));
  LRUEntry* r;
  EXPECT_TRUE(c.GetEntry(&r, nullptr));
  EXPECT_EQ(r, e[0]);
  EXPECT_EQ(c.Head(), e[0]);
  c.TouchEntry(e[2], nullptr);
  EXPECT_EQ(Ring(c), (std::vector<LRUEntry*>{e[2], e[0], e[3], e[1]}));

  // Pinned twice counts once; one Unpin releases it, at the least recent end.
  LRUPin p1, p2;
  c.TouchEntry(e[3], &p1);
  c.TouchEntry(e[3], &p2);
  ExpectCounts(c, 4, 3, 1);
  EXPECT_EQ(e[3]->pinCount, 2);
  c.Unpin(e[3], 0);
  ExpectCounts(c, 4, 4, 0);
  EXPECT_TRUE(c.GetEntry(&r, nullptr));
  EXPECT_EQ(r, e[3]);

  // Pin records: a count above 1 is lowered, 1 goes back to the ring.
  LRUPin a, b;
  c.TouchEntry(e[1], &a);
  c.TouchEntry(e[1], &b);
  b.Release();
  EXPECT_EQ(e[1]->pinCount, 1);
  a.Release(1);
  EXPECT_EQ(a.entry, nullptr);
  EXPECT_EQ(c.Head(), e[1]);
  ExpectCounts(c, 4, 4, 0);

  EXPECT_EQ(c.RemoveLeastRecent(), Ring(c).back());
  ExpectCounts(c, 4, 3, 0);
  c.ReleaseEntry(e[1]);
  ExpectCounts(c, 4, 2, 0);
}

TEST(LRUCache, IteratorsAndGrowth) {
  LRUCache c(2, 64);
  EXPECT_TRUE(Ring(c).empty());
  LRUEntry* e;
  c.GetEntry(&e, nullptr);
  EXPECT_EQ(Ring(c), std::vector<LRUEntry*>{e});
  c.Grow(0);
  EXPECT_EQ(c.Total(), 2);
  // Blocks hold at most 64 MiB of entries.
  LRUCache big(65, 1048576);
  EXPECT_EQ(big.Total(), 65);
  LRUCache odd(64, 1048600);
  EXPECT_EQ(odd.Total(), 64);
}

// Entries come from blocks allocated as the cache fills: every entry of the total is handed
// out once, zeroed and apart from the others, before the first is recycled, with pins and
// releases mixed in, in one piece and with heads apart, and after a later Grow.
TEST(LRUCache, EveryEntryOfTheTotalIsFreshOnceBeforeAnyIsRecycled) {
  struct Case {
    int32_t count, grow, head;
  } cases[] = {{1000, 0, 0}, {17, 40, 0}, {300, 0, 32}, {2, 5, 0}, {4096, 100, 32}};
  for (const Case& k : cases) {
    constexpr int32_t kSize = 96;
    LRUCache c(k.count, kSize, k.head);
    c.Grow(k.grow);
    const int32_t total = k.count + k.grow;
    EXPECT_EQ(c.Total(), total);
    std::set<LRUEntry*> seen;
    std::vector<LRUPin> pins(8);
    int32_t fresh = 0;
    for (int32_t i = 0; i < total + 20; ++i) {
      LRUEntry* e;
      LRUPin* pin = i % 7 == 3 && total > 10 ? &pins[i % 8] : nullptr;
      if (pin) pin->Release();
      const bool recycled = c.GetEntry(&e, pin);
      char* body = e->body ? e->body : reinterpret_cast<char*>(e) + (k.head ? k.head : sizeof(LRUEntry));
      const int32_t bodyBytes = kSize - (k.head ? k.head : static_cast<int32_t>(sizeof(LRUEntry)));
      if (!recycled) {
        ++fresh;
        EXPECT_TRUE(seen.insert(e).second) << k.count << " entry " << i << " handed out twice";
        EXPECT_TRUE(std::all_of(body, body + bodyBytes, [](char b) { return b == 0; })) << k.count << " " << i;
        std::memset(body, 0x5a, static_cast<size_t>(bodyBytes));
      } else {
        EXPECT_GE(fresh, total) << k.count << ": recycled at " << i;
        EXPECT_TRUE(seen.count(e)) << k.count;
      }
    }
    EXPECT_EQ(fresh, total) << k.count;
    for (LRUPin& p : pins) p.Release();
    EXPECT_EQ(c.PinnedCount(), 0);
    EXPECT_EQ(c.UnpinnedCount(), total);
  }
}

TEST(LRUCache, ResizeKeepsPinnedEntriesWhereTheyAre) {
  LRUCache c(8, 64);
  LRUEntry* e[4];
  for (auto& x : e) c.GetEntry(&x, nullptr);
  std::memset(reinterpret_cast<char*>(e[3]) + sizeof(LRUEntry), 'p', 8);
  LRUPin pin;
  c.TouchEntry(e[3], &pin);
  c.Resize(5);
  ExpectCounts(c, 5, 3, 1);
  EXPECT_EQ(e[3]->pinCount, 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(e[3]) + sizeof(LRUEntry), 8), "pppppppp");
  std::vector<LRUEntry*> ring = Ring(c);
  EXPECT_EQ(ring.size(), 3u);
  for (LRUEntry* r : ring) EXPECT_NE(r, e[3]);
  pin.Release();
  ExpectCounts(c, 5, 4, 0);
  EXPECT_EQ(c.Head(), e[3]);
  // A size that leaves fewer than two entries beside the pinned ones is refused.
  LRUPin p2;
  c.TouchEntry(e[3], &p2);
  EXPECT_THROW(c.Resize(2), InvalidArgument);
  p2.Release();
}

// Heads together, bodies apart: fresh entries' heads follow one another, every body is its
// own, and a resize brings the entries it moves into one piece with their bodies' bytes, while
// a pinned one keeps its place and its body. Head sizes that cannot hold the LRU words or leave
// no body are refused.
TEST(LRUCache, HeadsApartFromBodiesKeepEachBodyThroughRecyclingAndResize) {
  constexpr int32_t kHead = 40, kSize = 104, kBody = kSize - kHead;
  LRUCache c(6, kSize, kHead);
  LRUEntry* e[6];
  for (int i = 0; i < 6; ++i) {
    c.GetEntry(&e[i], nullptr);
    ASSERT_NE(e[i]->body, nullptr);
    std::memset(e[i]->body, 'a' + i, kBody);
    if (i > 0) {
      EXPECT_EQ(reinterpret_cast<char*>(e[i]) - reinterpret_cast<char*>(e[i - 1]), kHead);
    }
  }
  for (int i = 1; i < 6; ++i) EXPECT_GE(std::abs(e[i]->body - e[0]->body), kBody);
  LRUEntry* again;
  EXPECT_TRUE(c.GetEntry(&again, nullptr));  // recycled: the least recent, with its body
  EXPECT_EQ(again, e[0]);
  EXPECT_EQ(std::string(again->body, kBody), std::string(kBody, 'a'));

  LRUPin pin;
  c.TouchEntry(e[2], &pin);
  char* pinnedBody = e[2]->body;
  c.Resize(7);
  EXPECT_EQ(e[2]->body, pinnedBody);
  EXPECT_EQ(std::string(pinnedBody, kBody), std::string(kBody, 'c'));
  std::string seen;
  for (LRUEntry* r : Ring(c)) {
    ASSERT_EQ(r->body, nullptr);
    const std::string bytes(reinterpret_cast<char*>(r) + kHead, kBody);
    ASSERT_EQ(bytes, std::string(kBody, bytes[0]));
    seen += bytes[0];
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, "abdef");
  pin.Release();

  for (int32_t head : {8, 36, kSize, kSize + 8}) EXPECT_THROW(LRUCache(4, kSize, head), InvalidArgument) << head;
}

// Notifiers

namespace {

// A store cache over a scratch file, for driving the notifiers directly.
struct Scratch {
  ScratchDir dir;
  std::unique_ptr<OSFile> file;
  explicit Scratch(const char* name = "cache.dat")
      : file(std::make_unique<OSFile>((dir / name).c_str(), 2, kCreate)) {}
};

}  // namespace

TEST(ChangeNotifier, StackFormSlotsAndGrowth) {
  Scratch s;
  BackingStore store(s.file.get(), 4096, true);
  store.endOffset = 10 * 4096;
  LRUCache lru(8, kEntry);
  MemoryCache cache(&lru, &store, 1, nullptr);
  StackChangeNotifier n(store);
  EXPECT_EQ(n.IsCached(&cache, 9 * 4096), 0);
  EXPECT_EQ(n.IsCached(&cache, 40 * 4096), 0);
  EXPECT_EQ(n.Lookup(&cache, 12 * 4096, 0), nullptr);
  CacheEntry** slot = n.Lookup(&cache, 12 * 4096, 1);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(*slot, nullptr);
  EXPECT_EQ(n.Lookup(&cache, 12 * 4096, 0), slot);
}

TEST(ChangeNotifier, MapFormSlotSurvivesAForgetThatRemovesAnEarlierPage) {
  Scratch s;
  BackingStore store(s.file.get(), 4096, true);
  store.endOffset = 64 * 4096;
  LRUCache lru(8, kEntry);
  MemoryCache cache(&lru, &store, 1, nullptr);
  MapChangeNotifier n;
  std::vector<CacheEntry> entries(3);
  int32_t pages[3] = {2 * 4096, 5 * 4096, 9 * 4096};
  for (int i = 0; i < 3; ++i) {
    entries[i] = CacheEntry{{}, &cache, 0, pages[i]};
    *n.Lookup(&cache, pages[i], 1) = &entries[i];
  }
  EXPECT_EQ(n.Lookup(&cache, pages[1], 1), n.Lookup(&cache, pages[1], 1));
  EXPECT_EQ(n.Size(), 3);
  // A new page's slot, then the page before it is forgotten (as when filling the slot
  // recycles that page's entry): the slot still belongs to the new page.
  CacheEntry fresh{{}, &cache, 0, 7 * 4096};
  CacheEntry** slot = n.Lookup(&cache, 7 * 4096, 1);
  n.Forget(&entries[0]);
  *slot = &fresh;
  EXPECT_EQ(n.IsCached(&cache, 7 * 4096), 1);
  EXPECT_EQ(*n.Lookup(&cache, 7 * 4096, 0), &fresh);
  EXPECT_EQ(*n.Lookup(&cache, 9 * 4096, 0), &entries[2]);
  EXPECT_EQ(n.IsCached(&cache, 2 * 4096), 0);
  // Forgetting an absent page changes nothing.
  CacheEntry stray{{}, &cache, 0, 30 * 4096};
  n.Forget(&stray);
  EXPECT_EQ(n.IsCached(&cache, 5 * 4096), 1);
  EXPECT_EQ(MapChangeNotifier::probeSlot, nullptr);
}

// Pages far apart (in chunks of their own): a slot handed out stays where it is while pages
// past it are registered, WriteAll writes the dirty pages of its cache alone, Forget empties.
TEST(ChangeNotifier, MapFormSlotsStayPutAcrossChunksAndWriteTheirOwnPages) {
  // Two caches of one store of 6000 pages.
  struct Rig {
    Scratch s;
    BackingStore store{s.file.get(), 4096, true};
    LRUCache lru{8, kEntry};
    MemoryCache cache{&lru, (store.endOffset = 6000 * 4096, &store), 1, nullptr};
    MemoryCache other{&lru, &store, 1, nullptr};
  } rig;
  MemoryCache& cache = rig.cache;
  MemoryCache& other = rig.other;
  Scratch& s = rig.s;
  MapChangeNotifier n;
  const int32_t pages[] = {4100, 3, 1500, 5999, 7};
  std::vector<std::vector<char>> blocks(5, std::vector<char>(kEntry, 0));
  std::vector<CacheEntry*> entries;
  CacheEntry** first = nullptr;
  for (int i = 0; i < 5; ++i) {
    auto* e = reinterpret_cast<CacheEntry*>(blocks[i].data());
    *e = CacheEntry{{}, i == 4 ? &other : &cache, 1, pages[i] * 4096};
    std::memset(e->Data(), 'a' + i, 4096);
    entries.push_back(e);
    CacheEntry** slot = n.Lookup(&cache, pages[i] * 4096, 1);
    if (!first) first = slot;
    *slot = e;
  }
  EXPECT_EQ(n.Lookup(&cache, pages[0] * 4096, 0), first);
  EXPECT_EQ(*first, entries[0]);
  EXPECT_EQ(n.Size(), 5);
  EXPECT_EQ(n.IsCached(&cache, 4101 * 4096), 0);
  EXPECT_EQ(n.IsCached(&cache, 1 << 30), 0);
  n.WriteAll(&cache);
  const std::string file = ReadFile((s.dir / "cache.dat").c_str());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(entries[i]->dirty, i == 4 ? 1 : 0) << pages[i];
    if (i < 4) {
      EXPECT_EQ(file.substr(static_cast<size_t>(pages[i]) * 4096, 4096), std::string(4096, static_cast<char>('a' + i)));
    }
  }
  n.Forget(entries[1]);
  EXPECT_EQ(n.IsCached(&cache, 3 * 4096), 0);
  EXPECT_EQ(n.Size(), 4);
}

// Store caches

TEST(MemoryCache, AppendAcrossPagesAndWithinPages) {
  Scratch s;
  LRUCache lru(16, kEntry);
  MemoryCache m(&lru, 4096, s.file.get(), 0, nullptr);
  EXPECT_EQ(m.Top(), 4096);
  std::string data(10000, 'x');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_EQ(m.Append(data.data(), 10000), 4096);
  EXPECT_EQ(m.Left(), 2288);
  EXPECT_EQ(m.Top(), 14096);
  for (int32_t at : {0, 4095, 4096, 8191, 9999})
    ASSERT_EQ(*m.Address(4096 + at, 0), data[at]) << at;
  EXPECT_EQ(m.Address(4095, 0), nullptr);
  EXPECT_EQ(m.Address(m.Top(), 0), nullptr);

  Scratch t("whole.dat");
  MemoryCache w(&lru, 4096, t.file.get(), 1, nullptr);
  w.Append(nullptr, 3996);
  EXPECT_EQ(w.Left(), 100);
  EXPECT_EQ(w.Append(nullptr, 200), 8192);
  EXPECT_EQ(w.Left(), 3896);
}

TEST(MemoryCache, PopGivesBackBytesAndPages) {
  Scratch s;
  LRUCache lru(16, kEntry);
  MemoryCache m(&lru, 4096, s.file.get(), 0, nullptr);
  std::string data(9000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 26);
  m.Append(data.data(), 9000);
  std::string back(5000, '\0');
  EXPECT_EQ(m.Pop(back.data(), 5000), 5000);
  EXPECT_EQ(back, data.substr(4000));
  EXPECT_EQ(m.Top(), 8096);
  EXPECT_EQ(m.Left(), 96);
  EXPECT_EQ(m.Allocate(-100000), 4096);
  // The pages above the top are used again, in order.
  EXPECT_EQ(m.Append(data.data(), 9000), 4096);
  EXPECT_EQ(*m.Address(4096 + 8999, 0), data[8999]);
}

TEST(MemoryCache, WholeInPageZeroNeverTakesFreedPages) {
  Scratch s;
  LRUCache lru(16, kEntry);
  MemoryCache m(&lru, 4096, s.file.get(), 0, nullptr);
  BackingStore* store = m.Store();
  store->endOffset = 4 * 4096;  // pages 1 to 3 belong to someone else
  store->FreePage(2 * 4096);
  MemoryCache contiguous(&lru, store, 0, nullptr);
  std::string data(6000, 'c');
  EXPECT_EQ(contiguous.Append(data.data(), 6000), 4 * 4096);
  EXPECT_EQ(store->freePages.Size(), 4);
  EXPECT_EQ(store->endOffset, 6 * 4096);
  // A whole-in-page cache takes a free page only at or above its top.
  MemoryCache whole(&lru, store, 1, nullptr);
  whole.Append(data.data(), 100);
  EXPECT_EQ(store->freePages.Size(), 4);
  store->FreePage(9 * 4096);
  store->endOffset = 10 * 4096;
  EXPECT_EQ(whole.Append(data.data(), 4000), 9 * 4096);
  EXPECT_EQ(store->freePages.Size(), 4);
}

TEST(MemoryCache, RecycledDirtyPageOfAnotherCacheIsWrittenToItsOwnStore) {
  ScratchDir dir;
  OSFile fa((dir / "a.dat").c_str(), 2, kCreate), fb((dir / "b.dat").c_str(), 2, kCreate);
  LRUCache lru(8, kEntry);
  MemoryCache a(&lru, 4096, &fa, 1, nullptr), b(&lru, 4096, &fb, 1, nullptr);
  std::string text(4096, 'A');
  int32_t at = a.Append(text.data(), 4096);
  for (int i = 0; i < 12; ++i) b.Append(text.data(), 4096);  // pushes a's page out
  EXPECT_EQ(ReadFile(dir / "a.dat").substr(4096, 4096), text);
  EXPECT_EQ(*a.Address(at, 0), 'A');
  EXPECT_EQ(a.PageReads(), 1);
}

TEST(MemoryCache, ClearOfACacheOnASharedStoreLeavesTheOtherCachesPages) {
  Scratch s;
  LRUCache lru(16, kEntry);
  MemoryCache owner(&lru, 4096, s.file.get(), 1, nullptr);
  owner.Append("kept", 5);
  MemoryCache guest(&lru, owner.Store(), 1, owner.Notifier());
  int32_t start = guest.Top();
  guest.Append("scratch", 8);
  guest.Clear();
  EXPECT_EQ(guest.Top(), start);
  EXPECT_STREQ(owner.Address(4096, 0), "kept");
  EXPECT_GE(owner.Store()->endOffset, start);
}

TEST(MemoryCache, SavedAndReopened) {
  ScratchDir dir;
  std::string name = dir / "mem.dat";
  {
    OSFile f(name.c_str(), 2, kCreate);
    MemoryCache m(8, 4096, &f, 1, nullptr);
    m.Append("first", 6);
    m.KeepInPage(5000);
    m.Append("second", 7);
    m.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  MemoryCache m(8, &f, nullptr);
  EXPECT_STREQ(m.Address(4096, 0), "first");
  EXPECT_STREQ(m.Address(8192, 0), "second");
  EXPECT_EQ(m.Top(), 8192 + 7);
  EXPECT_EQ(m.PageMode(), 1);
}

namespace {

// Writes a store whose owner record is the given words.
// A store of three pages whose file reaches `length` bytes, with the record after the header.
void WriteRecord(const std::string& name, const std::vector<int32_t>& words, int32_t length = 3 * 4096) {
  OSFile f(name.c_str(), 2, kCreate);
  BackingStore s(&f, 4096, true);
  s.endOffset = 3 * 4096;
  s.Save();
  for (int32_t w : words) s.StoreInt(w);
  f.TruncateToSize(length);
}

int32_t Key(const char* tag, int v) { return static_cast<int32_t>(Version::MakeKey(tag, v)); }

}  // namespace

TEST(MemoryCache, RecordVersionsAndDamage) {
  ScratchDir dir;
  std::string name = dir / "rec.dat";
  {
    // Version 0 has no page mode word: the reader keeps 1.
    WriteRecord(name, {Key("MEM", 0), 8192 + 4, 4092, 1});
    OSFile f(name.c_str(), 0, 0);
    MemoryCache m(8, &f, nullptr);
    EXPECT_EQ(m.PageMode(), 1);
    EXPECT_EQ(m.Top(), 8196);
  }
  struct Case {
    std::vector<int32_t> words;
    const char* what;
    int32_t length = 3 * 4096;
  };
  for (const auto& c : std::vector<Case>{{{Key("MEM", 2), 1, 4096, 0, 1}, "version"},
                                        {{Key("BTR", 0), 1, 4096, 0, 1}, "tag"},
                                        {{Key("MEM", 1), 1, 99999, 0, 1}, "top past the end"},
                                        {{Key("MEM", 1), 1, 4096 + 10, 4095, 1}, "left past the page"},
                                        {{Key("MEM", 1), 7, 4096, 0, 1}, "page mode"},
                                        {{Key("MEM", 1), 1, 8192 + 4, 4092, 1}, "pages cut off", 8192}}) {
    WriteRecord(name, c.words, c.length);
    OSFile f(name.c_str(), 0, 0);
    bool refused = false;
    try {
      MemoryCache m(8, &f, nullptr);
    } catch (const UnhandledVersionNumber&) {
      refused = std::string(c.what) == "version";
    } catch (const VersionMismatch&) {
      refused = std::string(c.what) == "tag";
    } catch (const FileException&) {
      refused = true;
    }
    EXPECT_TRUE(refused) << c.what;
  }
}

TEST(ElementCache, LayoutAllocationAndIteration) {
  Scratch s;
  LRUCache lru(16, kEntry);
  EXPECT_THROW(ElementCache(&lru, 4096, s.file.get(), 4096), InvalidArgument);
  ElementCache twelve(&lru, 4096, s.file.get(), 12);
  EXPECT_EQ(twelve.ElementAddress(341), 8192);
  Scratch t("sixteen.dat");
  ElementCache sixteen(&lru, 4096, t.file.get(), 16);
  EXPECT_EQ(sixteen.ElementAddress(256), 8192);

  twelve.AllocateElements(0);
  EXPECT_EQ(twelve.Count(), 0);
  int32_t v = 77, w[3] = {77, 0, 0};
  twelve.AppendElement(w);
  twelve.AllocateElements(700);
  EXPECT_EQ(twelve.Count(), 701);
  for (int32_t i : {1, 340, 341, 700}) {
    char* e = twelve.GetElement(i, 0);
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(std::string(e, 12), std::string(12, '\0')) << i;
  }
  EXPECT_EQ(twelve.GetElement(701, 0), nullptr);
  std::memcpy(twelve.GetElement(700, 1), &v, 4);
  std::unique_ptr<ElementIterator> it(twelve.CreateIterator(0));
  char* e;
  int n = 0;
  int32_t first = 0, last = 0;
  while (it->Next(&e)) {
    if (n == 0) std::memcpy(&first, e, 4);
    std::memcpy(&last, e, 4);
    ++n;
  }
  EXPECT_EQ(n, 701);
  EXPECT_EQ(first, 77);
  EXPECT_EQ(last, 77);
}

// The page of an element is found without a division: it must agree with one for every element
// size a page can hold, at the first pages, around each page's end and near 2 GB.
TEST(ElementCache, AddressAgreesWithDivisionForEverySize) {
  for (int32_t P : {1024, 4096}) {
    LRUCache lru(4, P + static_cast<int32_t>(sizeof(CacheEntry)));
    Scratch s;
    for (int32_t E = 1; E < P; ++E) {
      ElementCache c(&lru, P, s.file.get(), E);
      const int64_t per = P % E == 0 ? 0 : P / E;
      auto expected = [&](int64_t i) -> int32_t {
        int64_t at = per == 0 ? P + i * E : (i / per + 1) * P + (i % per) * E;
        return at > INT32_MAX || at < 0 ? -1 : static_cast<int32_t>(at);
      };
      const int64_t top = INT32_MAX;
      std::vector<int64_t> indices = {0, 1, 2, top, top - 1, top / E, top / E + 1, top / (E + 1)};
      const int64_t step = per == 0 ? P / E : per;
      for (int64_t k = 1; k <= 3; ++k)
        for (int64_t d = -1; d <= 1; ++d) indices.push_back(k * step + d);
      for (int64_t k = INT32_MAX / P / 2; k < INT32_MAX / P / 2 + 2; ++k)
        for (int64_t d = -1; d <= 1; ++d) indices.push_back(k * step + d);
      for (int64_t i : indices) {
        if (i < 0 || i > INT32_MAX) continue;
        ASSERT_EQ(c.ElementAddress(static_cast<int32_t>(i)), expected(i)) << "page " << P << " size " << E << " index " << i;
      }
    }
  }
}

TEST(ElementCache, SavedAndReopened) {
  ScratchDir dir;
  std::string name = dir / "elt.dat";
  LRUCache lru(8, kEntry);
  {
    OSFile f(name.c_str(), 2, kCreate);
    ElementCache c(&lru, 4096, &f, 12);
    for (int32_t i = 0; i < 1000; ++i) {
      int32_t w[3] = {i, i * 2, i * 3};
      c.AppendElement(w);
    }
    c.SaveIn(1);
  }
  OSFile f(name.c_str(), 0, 0);
  ElementCache c(&lru, &f, nullptr);
  EXPECT_EQ(c.Count(), 1000);
  EXPECT_EQ(c.EltSize(), 12);
  int32_t w[3];
  std::memcpy(w, c.GetElement(999, 0), 12);
  EXPECT_EQ(w[2], 2997);
  EXPECT_EQ(c.ElementAddress(999), 3 * 4096 + (999 - 682) * 12);
}

namespace {

// Forty pages, each filled with its own number, in a memory cache saved to `name`.
void WriteNumberedPages(const std::string& name) {
  OSFile f(name.c_str(), 2, kCreate);
  MemoryCache m(8, 4096, &f, 1, nullptr);
  for (int32_t page = 1; page <= 40; ++page) {
    std::vector<int32_t> words(1024, page);
    m.Append(words.data(), 4096);
  }
  m.SaveIn(1);
}

bool HoldsNumber(const char* page, int32_t number) {
  for (int32_t i = 0; i < 1024; ++i) {
    int32_t w;
    std::memcpy(&w, page + 4 * i, 4);
    if (w != number) return false;
  }
  return true;
}

}  // namespace

// A store opened for reading only hands its pages out where the file's mapping holds them;
// a page asked for to be changed becomes the entry's own copy first, and the file stays as it
// was. Pages handed out before the file is opened again stay readable (the old mapping lives
// as long as the store), and a writable open keeps every page in its entry.
TEST(MemoryCache, PagesAreHandedOutInPlaceAndCopiedOnlyToBeChanged) {
  ScratchDir dir;
  std::string name = dir / "pages.dat";
  WriteNumberedPages(name);
  const std::string before = ReadFile(name);
  {
    OSFile f(name.c_str(), 0, 0);
    MemoryCache m(8, &f, nullptr);  // fewer entries than pages: entries are recycled
    for (int round = 0; round < 2; ++round)
      for (int32_t page = 1; page <= 40; ++page) {
        const char* p = m.Address(page * 4096, 0);
        ASSERT_TRUE(HoldsNumber(p, page)) << "page " << page;
        CacheEntry* e = m.Page(page * 4096, nullptr);
        EXPECT_EQ(e->mapped, p);
      }
    EXPECT_TRUE(m.Store()->PagesMapped());

    const char* kept = m.Address(3 * 4096, 0);
    char* changed = m.Address(5 * 4096, 1);
    CacheEntry* e = m.Page(5 * 4096, nullptr);
    EXPECT_EQ(e->mapped, nullptr);
    EXPECT_EQ(changed, e->Inline());
    EXPECT_EQ(e->dirty, 1);
    EXPECT_TRUE(HoldsNumber(changed, 5));
    std::memset(changed, 0x7F, 4096);
    EXPECT_EQ(m.Address(5 * 4096 + 8, 0), changed + 8);
    // A read-only store cannot write it back: the test puts the page as it was and drops it.
    const std::vector<int32_t> five(1024, 5);
    std::memcpy(changed, five.data(), 4096);
    e->dirty = 0;

    f.Close();
    f.Open(0, 0);
    for (int32_t page = 1; page <= 40; ++page) ASSERT_TRUE(HoldsNumber(m.Address(page * 4096, 0), page));
    EXPECT_TRUE(HoldsNumber(kept, 3));
  }
  EXPECT_EQ(ReadFile(name), before);

  // A store that is written maps its file as well: what it writes back shows through the mapping,
  // pages it adds past the mapped length are read from a larger mapping, and a page of a cut file
  // is read again rather than taken for zeros.
  OSFile f(name.c_str(), 2, 0);
  MemoryCache m(8, &f, nullptr);
  for (int32_t page = 1; page <= 40; ++page) {
    ASSERT_TRUE(HoldsNumber(m.Address(page * 4096, 0), page));
    EXPECT_NE(m.Page(page * 4096, nullptr)->mapped, nullptr) << "page " << page;
  }
  const char* mappedSeven = m.Address(7 * 4096, 0);
  const std::vector<int32_t> seventy(1024, 70);
  std::memcpy(m.Address(7 * 4096, 1), seventy.data(), 4096);
  EXPECT_TRUE(HoldsNumber(mappedSeven, 7));  // the change stays in the cache until written back
  for (int32_t page = 41; page <= 200; ++page) {
    const std::vector<int32_t> words(1024, page);
    m.Append(words.data(), 4096);  // evicts page 7 and writes it back
  }
  EXPECT_TRUE(HoldsNumber(mappedSeven, 70));
  for (int round = 0; round < 2; ++round)
    for (int32_t page = 1; page <= 200; ++page) {
      ASSERT_TRUE(HoldsNumber(m.Address(page * 4096, 0), page == 7 ? 70 : page)) << "page " << page;
      if (page < 190) {
        EXPECT_NE(m.Page(page * 4096, nullptr)->mapped, nullptr) << "page " << page;
      }
    }
  EXPECT_TRUE(m.Store()->PagesMapped());
  ASSERT_EQ(truncate(name.c_str(), 100 * 4096), 0);
  for (int32_t page = 1; page <= 200; ++page) {
    const char* p = m.Address(page * 4096, 0);
    ASSERT_TRUE(HoldsNumber(p, page >= 100 ? 0 : page == 7 ? 70 : page)) << "page " << page;
  }
  EXPECT_FALSE(m.Store()->PagesMapped());
}
