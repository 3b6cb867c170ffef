// The B-tree map: node splits, cursors, saving and reopening (also in another process), damaged
// files, and a long random run against std::map.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/btreemap.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "testhelp.h"

using namespace orvane;
using orvane::testing::BTreeValueOf;
using orvane::testing::CompareWordKeys;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

int32_t EntryBytes(int32_t pageSize) { return pageSize + static_cast<int32_t>(sizeof(CacheEntry)); }

uint32_t Word(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void Insert(BTreeMap& map, uint32_t key, uint32_t value) {
  uint32_t rec[2] = {key, value};
  map.Add(&rec[0], &rec[1]);
}

std::vector<uint32_t> Keys(BTreeMap& map, const uint32_t* start = nullptr, MatchPredicate p = nullptr,
                           const void* context = nullptr) {
  std::unique_ptr<MapCursor> c(map.NewCursor(start, p, context));
  std::vector<uint32_t> out;
  char* e;
  while (c->Next(&e)) {
    uint32_t k;
    std::memcpy(&k, e, 4);
    out.push_back(k);
  }
  return out;
}

// A map of 4-byte keys and values on a file of its own, saved and reopened by name.
struct MapFile {
  ScratchDir dir;
  std::string name = dir / "map.dat";
  LRUCache lru;
  std::unique_ptr<OSFile> file;
  std::unique_ptr<BackingStore> store;
  std::unique_ptr<BTreeMap> map;

  explicit MapFile(int32_t pageSize = 4096) : lru(512, EntryBytes(pageSize)) {
    file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
    store = std::make_unique<BackingStore>(file.get(), pageSize, true);
    map = std::make_unique<BTreeMap>(&lru, store.get(), 4, 4, IdentityAccessor, CompareWordKeys, nullptr);
  }
  void Save() { map->SaveIn(1); }
  void Close() {
    map.reset();
    store.reset();
    file.reset();
  }
  BTreeMap& Reopen() {
    Close();
    file = std::make_unique<OSFile>(name.c_str(), 2, 0);
    map = std::make_unique<BTreeMap>(&lru, file.get(), IdentityAccessor, CompareWordKeys, nullptr);
    return *map;
  }
  // Slot i of the saved root: key, page, count.
  uint32_t RootWord(int32_t slot, int32_t word) {
    return Word(ReadFile(name), static_cast<size_t>(map->RootPage()) + slot * 12 + word * 4);
  }
};

int AtMost(const void* key, const void* limit) { return CompareWordKeys(key, limit) <= 0; }

}  // namespace

TEST(BTreeMap, NewMapAndRefusedOperations) {
  MapFile m;
  BTreeMap& map = *m.map;
  EXPECT_EQ(map.Count(), 0);
  EXPECT_EQ(map.Height(), 1);
  EXPECT_EQ(map.RootCount(), 1);
  uint32_t k = 5;
  EXPECT_EQ(map.Find(&k), nullptr);
  EXPECT_TRUE(Keys(map).empty());
  EXPECT_EQ(map.NodeCapacity(), 341);
  EXPECT_EQ(map.LeafCapacity(), 512);
  Insert(map, 5, 50);
  char* e;
  uint32_t rec[2] = {5, 0};
  EXPECT_EQ(map.MapSlot(rec, 0, &e), 1);
  EXPECT_EQ(map.Count(), 1);
  try {
    map.RemoveByKey(&k, nullptr, nullptr);
    FAIL();
  } catch (const InvalidMethod& x) {
    EXPECT_STREQ(x.MethodClass(), "BTreeMap");
    EXPECT_STREQ(x.Reason(), "RemoveByKey");
  }
  EXPECT_THROW(map.Remove(rec, nullptr), InvalidMethod);
  EXPECT_THROW(map.Unmap(e, nullptr), InvalidMethod);
  EXPECT_THROW(map.GetNthSlot(0), InvalidMethod);
  EXPECT_EQ(map.Count(), 1);
}

TEST(BTreeMap, AscendingKeysFillLeavesAndMiddleInsertsSplitInHalves) {
  MapFile m;
  for (uint32_t k = 1; k <= 513; ++k) Insert(*m.map, k * 10, k);
  m.Save();
  EXPECT_EQ(m.map->RootCount(), 2);
  EXPECT_EQ(m.map->Height(), 1);
  EXPECT_EQ(m.RootWord(0, 2), 512u);
  EXPECT_EQ(m.RootWord(1, 2), 1u);
  EXPECT_EQ(m.RootWord(0, 0), 5120u);

  MapFile full;
  for (uint32_t k = 1; k <= 512; ++k) Insert(*full.map, k * 10, k);
  Insert(*full.map, 2565, 0);  // the first key of the right half
  full.Save();
  EXPECT_EQ(full.RootWord(0, 2), 256u);
  EXPECT_EQ(full.RootWord(1, 2), 257u);
  EXPECT_EQ(full.RootWord(0, 0), 2560u);
  std::vector<uint32_t> keys = Keys(*full.map);
  ASSERT_EQ(keys.size(), 513u);
  EXPECT_EQ(keys[256], 2565u);
}

TEST(BTreeMap, RootSplitsWhenItsSlotsRunOut) {
  MapFile m;
  uint32_t n = 512 * 342;  // one more leaf than the root can hold
  for (uint32_t k = 0; k < n; ++k) Insert(*m.map, k, BTreeValueOf(k));
  EXPECT_EQ(m.map->Height(), 2);
  EXPECT_EQ(m.map->RootCount(), 2);
  EXPECT_EQ(m.map->Count(), static_cast<int32_t>(n));
  m.Save();
  BTreeMap& map = m.Reopen();
  uint32_t k = n - 1;
  char* e = map.Find(&k);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Word(std::string(e, 8), 4), BTreeValueOf(k));
  EXPECT_EQ(Keys(map).size(), n);
}

TEST(BTreeMap, CursorsFromAStartKey) {
  MapFile m;
  for (uint32_t k = 0; k < 3000; k += 3) Insert(*m.map, k, k);
  uint32_t start = 301, limit = 320;
  EXPECT_EQ(Keys(*m.map, &start, AtMost, &limit), (std::vector<uint32_t>{303, 306, 309, 312, 315, 318}));
  EXPECT_TRUE(Keys(*m.map, &start).empty());
  start = 300;
  EXPECT_EQ(Keys(*m.map, &start), std::vector<uint32_t>{300});
  start = 2998;
  limit = 5000;
  EXPECT_TRUE(Keys(*m.map, &start, AtMost, &limit).empty());
}

TEST(BTreeMap, MillionRandomKeysReopenedInAnotherProcess) {
  MapFile m(8192);
  const uint32_t seed = 20240611;
  const long drawn = 1000000;
  std::mt19937 random(seed);
  for (long i = 0; i < drawn; ++i) {
    uint32_t k = static_cast<uint32_t>(random());
    Insert(*m.map, k, BTreeValueOf(k));
  }
  m.Save();
  m.Close();
  EXPECT_EQ(pel::testing::RunProgram({pel::testing::BinPath("ovkit_btreecheck"), m.name, std::to_string(seed), std::to_string(drawn)}), 0);
}

TEST(BTreeMap, DamagedRecordsAndNodesAreRefused) {
  MapFile m;
  for (uint32_t k = 0; k < 2000; ++k) Insert(*m.map, k, k);
  m.Save();
  int32_t rootPage = m.map->RootPage();
  m.Close();
  std::string good = ReadFile(m.name);
  auto patched = [&](size_t at, uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, 4);
    WriteFile(m.name, b);
  };
  // Record words after the key: keySize, element size, count, root page, root count, height.
  struct Case {
    size_t at;
    uint32_t value;
    const char* what;
  };
  const size_t rec = 672;
  for (const Case& c : {Case{rec + 24, 16, "height the cursors cannot walk"},
                        Case{rec + 24, 0, "height 0"},
                        Case{rec + 20, 400, "root count above the node capacity"},
                        Case{rec + 16, 123, "root page off the page grid"},
                        Case{rec + 16, 1 << 30, "root page past the end"},
                        Case{rec + 8, 8192, "element larger than a page"},
                        Case{rec + 4, 0, "key size 0"}}) {
    patched(c.at, c.value);
    OSFile f(m.name.c_str(), 0, 0);
    LRUCache lru(8, EntryBytes(4096));
    EXPECT_THROW(BTreeMap(&lru, &f, IdentityAccessor, CompareWordKeys, nullptr), FileException) << c.what;
  }
  // Slot counts and child pages inside the root page.
  for (const Case& c : {Case{static_cast<size_t>(rootPage) + 8, 600, "leaf count above the capacity"},
                        Case{static_cast<size_t>(rootPage) + 8, 0xFFFFFFFFu, "negative count"},
                        Case{static_cast<size_t>(rootPage) + 4, 77, "child page off the grid"},
                        Case{static_cast<size_t>(rootPage) + 4, static_cast<uint32_t>(rootPage), "the root as a child"}}) {
    patched(c.at, c.value);
    OSFile f(m.name.c_str(), 0, 0);
    LRUCache lru(8, EntryBytes(4096));
    BTreeMap map(&lru, &f, IdentityAccessor, CompareWordKeys, nullptr);
    uint32_t k = 1;
    EXPECT_THROW(map.Find(&k), FileException) << c.what;
    EXPECT_THROW(Keys(map), FileException) << c.what;
  }
  WriteFile(m.name, good);
  OSFile f(m.name.c_str(), 0, 0);
  LRUCache lru(8, EntryBytes(4096));
  BTreeMap map(&lru, &f, IdentityAccessor, CompareWordKeys, nullptr);
  EXPECT_EQ(Keys(map).size(), 2000u);
}

TEST(BTreeMap, VersionOfTheRecord) {
  MapFile m;
  m.Save();
  m.Close();
  std::string b = ReadFile(m.name);
  for (auto [tag, version] : {std::pair<const char*, int>{"BTR", 1}, {"MEM", 0}}) {
    uint32_t key = Version::MakeKey(tag, version);
    std::memcpy(b.data() + 672, &key, 4);
    WriteFile(m.name, b);
    OSFile f(m.name.c_str(), 0, 0);
    LRUCache lru(8, EntryBytes(4096));
    if (version == 1)
      EXPECT_THROW(BTreeMap(&lru, &f, IdentityAccessor, CompareWordKeys, nullptr), UnhandledVersionNumber);
    else
      EXPECT_THROW(BTreeMap(&lru, &f, IdentityAccessor, CompareWordKeys, nullptr), VersionMismatch);
  }
}

// Two-word keys and values on small pages and a small cache, so that the tree is deep and
// pages are recycled all the time (read back from the file's mapping as it grows); every few
// thousand steps the map is saved and reopened.
TEST(BTreeMap, AgreesWithStdMapOverALongRandomRun) {
  ScratchDir dir;
  std::string name = dir / "diff.dat";
  auto compare = [](const void* a, const void* b) {
    uint32_t x[2], y[2];
    std::memcpy(x, a, 8);
    std::memcpy(y, b, 8);
    return x[0] != y[0] ? ThreeWay(x[0], y[0]) : ThreeWay(x[1], y[1]);
  };
  Comparison cmp = compare;
  using Key = std::pair<uint32_t, uint32_t>;
  std::map<Key, Key> peer;
  LRUCache lru(8, EntryBytes(1024));
  auto file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
  auto store = std::make_unique<BackingStore>(file.get(), 1024, true);
  auto map = std::make_unique<BTreeMap>(&lru, store.get(), 8, 8, IdentityAccessor, cmp, nullptr);
  std::mt19937 random(7);
  auto draw = [&] { return Key{static_cast<uint32_t>(random() % 64), static_cast<uint32_t>(random() % 2000)}; };

  auto compareAll = [&](BTreeMap& m) {
    ASSERT_EQ(m.Count(), static_cast<int32_t>(peer.size()));
    std::unique_ptr<MapCursor> c(m.NewCursor(nullptr, nullptr, nullptr));
    auto it = peer.begin();
    char* e;
    while (c->Next(&e)) {
      uint32_t w[4];
      std::memcpy(w, e, 16);
      ASSERT_NE(it, peer.end());
      ASSERT_EQ(Key(w[0], w[1]), it->first);
      ASSERT_EQ(Key(w[2], w[3]), it->second);
      ++it;
    }
    ASSERT_EQ(it, peer.end());
  };

  for (int step = 1; step <= 60000; ++step) {
    Key k = draw();
    uint32_t rec[4] = {k.first, k.second, static_cast<uint32_t>(step), static_cast<uint32_t>(random())};
    switch (random() % 10) {
      case 0: {  // removal is refused and changes nothing
        EXPECT_THROW(map->RemoveByKey(rec, nullptr, nullptr), InvalidMethod);
        break;
      }
      case 1: {  // a range through a cursor with a predicate
        Key hi{k.first, k.second + 300};
        uint32_t limit[2] = {hi.first, hi.second};
        struct Context {
          Comparison cmp;
          const uint32_t* limit;
        } context{cmp, limit};
        auto within = [](const void* key, const void* c) {
          auto* x = static_cast<const Context*>(c);
          return x->cmp(key, x->limit) <= 0 ? 1 : 0;
        };
        std::unique_ptr<MapCursor> c(map->NewCursor(rec, within, &context));
        auto it = peer.lower_bound(k);
        char* e;
        while (c->Next(&e)) {
          uint32_t w[2];
          std::memcpy(w, e, 8);
          ASSERT_NE(it, peer.end());
          ASSERT_EQ(Key(w[0], w[1]), it->first) << "step " << step;
          ++it;
        }
        ASSERT_TRUE(it == peer.end() || it->first > hi) << "step " << step;
        break;
      }
      case 2: {  // look-up
        char* e = map->Find(rec);
        auto it = peer.find(k);
        ASSERT_EQ(e != nullptr, it != peer.end()) << "step " << step;
        if (e) {
          uint32_t w[2];
          std::memcpy(w, e + 8, 8);
          ASSERT_EQ(Key(w[0], w[1]), it->second);
        }
        break;
      }
      default: {  // insert or replace
        map->Add(rec, rec + 2);
        peer[k] = Key{rec[2], rec[3]};
      }
    }
    if (step % 7500 == 0) {
      compareAll(*map);
      map->SaveIn(1);
      map.reset();
      store.reset();
      file = std::make_unique<OSFile>(name.c_str(), 2, 0);
      map = std::make_unique<BTreeMap>(&lru, file.get(), IdentityAccessor, cmp, nullptr);
      compareAll(*map);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(map->Height(), 2);
  // The pages past the cache came from the mapping of the file, which grew with it.
  EXPECT_TRUE(map->Store()->PagesMapped());
}

namespace {

// A saved map of random keys, large enough that a store opened for reading maps its file.
struct SavedRandomMap {
  MapFile m;
  std::map<uint32_t, uint32_t> peer;
  explicit SavedRandomMap(int count) {
    std::mt19937 random(41);
    while (static_cast<int>(peer.size()) < count) {
      uint32_t k = static_cast<uint32_t>(random()) & ~1u;  // odd keys are never there
      if (peer.emplace(k, BTreeValueOf(k)).second) Insert(*m.map, k, BTreeValueOf(k));
    }
    m.Save();
    m.Close();
  }
};

// Each key's answer: its value, 0 for none, 1 for a refusal of the file.
uint32_t Answer(BTreeMap& map, uint32_t key) {
  try {
    char* e = map.Find(&key);
    if (!e) return 0;
    uint32_t v;
    std::memcpy(&v, e + 4, 4);
    return v;
  } catch (const FileException&) {
    return 1;
  }
}

}  // namespace

// Opened for reading only or for writing, a map reads its pages from a mapping of the file.
TEST(BTreeMap, ReopenedMapsAnswerFromTheMappingAsTheReadsDo) {
  SavedRandomMap saved(60000);
  const std::vector<std::pair<uint32_t, uint32_t>> entries(saved.peer.begin(), saved.peer.end());
  for (int32_t mode : {0, 2}) {
    OSFile f(saved.m.name.c_str(), mode, 0);
    BackingStore store(&f);
    LRUCache lru(16, EntryBytes(4096));  // most look-ups go to the file
    BTreeMap map(&lru, &store, IdentityAccessor, CompareWordKeys, nullptr);
    std::mt19937 random(5);
    for (int i = 0; i < 20000; ++i) {
      const auto& [key, value] = entries[random() % entries.size()];
      ASSERT_EQ(Answer(map, key), value) << "mode " << mode;
      ASSERT_EQ(Answer(map, key + 1), 0u) << "mode " << mode;
    }
    std::vector<uint32_t> keys = Keys(map);
    ASSERT_EQ(keys.size(), saved.peer.size());
    EXPECT_TRUE(std::equal(keys.begin(), keys.end(), saved.peer.begin(),
                           [](uint32_t k, const std::pair<const uint32_t, uint32_t>& p) { return k == p.first; }));
    EXPECT_TRUE(store.PagesMapped()) << "mode " << mode;
  }
}

TEST(BTreeMap, AStoreCutShortIsRefusedAndNeverRaisesABusSignal) {
  SavedRandomMap saved(60000);
  const long full = static_cast<long>(ReadFile(saved.m.name).size());
  // Cut before the open: the pages past the end are refused by name.
  {
    ASSERT_EQ(truncate(saved.m.name.c_str(), full / 2), 0);
    OSFile f(saved.m.name.c_str(), 0, 0);
    BackingStore store(&f);
    LRUCache lru(16, EntryBytes(4096));
    BTreeMap map(&lru, &store, IdentityAccessor, CompareWordKeys, nullptr);
    int refused = 0;
    for (const auto& [k, v] : saved.peer) {
      uint32_t got = Answer(map, k);
      if (got == 1) ++refused;
      else ASSERT_EQ(got, v);
    }
    EXPECT_GT(refused, 0);
    EXPECT_THROW(Keys(map), FileException);
  }
  // Cut while a reader holds the file mapped: its pages past the new end read as zeros, as a
  // read past the end gives, and the reader goes back to reads.
  SavedRandomMap again(60000);
  OSFile f(again.m.name.c_str(), 0, 0);
  BackingStore store(&f);
  LRUCache lru(16, EntryBytes(4096));
  BTreeMap map(&lru, &store, IdentityAccessor, CompareWordKeys, nullptr);
  ASSERT_EQ(Answer(map, again.peer.begin()->first), again.peer.begin()->second);
  ASSERT_TRUE(store.PagesMapped());
  ASSERT_EQ(truncate(again.m.name.c_str(), full / 2), 0);
  int missing = 0;
  for (const auto& [k, v] : again.peer) {
    uint32_t got = Answer(map, k);
    if (got == 0 || got == 1) ++missing;
    else ASSERT_EQ(got, v);
  }
  EXPECT_GT(missing, 0);
  EXPECT_FALSE(store.PagesMapped());
}

// The cache only holds pages back: the same inserts and saves write the same file whether a
// few pages fit or the whole tree does (pages that leave a small cache are written back only
// where they changed, also in a map opened again for writing after a save), and a map saved
// from either answers alike from the other.
TEST(BTreeMap, TheSavedFileDoesNotDependOnTheCacheSize) {
  ScratchDir dir;
  std::vector<uint32_t> keys;
  std::mt19937 random(11);
  for (uint32_t k = 0; k < 50000; ++k) keys.push_back(k * 7919u + static_cast<uint32_t>(random() % 7919u));
  std::shuffle(keys.begin(), keys.end(), random);
  std::vector<std::string> files;
  // -8: 8 entries, the map opened again after its second save.
  for (int32_t entries : {8, 40, 20000, -8}) {
    const std::string name = dir / ("map" + std::to_string(entries) + ".dat");
    {
      LRUCache lru(entries < 0 ? -entries : entries, EntryBytes(1024));
      auto file = std::make_unique<OSFile>(name.c_str(), 2, kCreate);
      auto store = std::make_unique<BackingStore>(file.get(), 1024, true);
      auto map = std::make_unique<BTreeMap>(&lru, store.get(), 4, 4, IdentityAccessor, CompareWordKeys, nullptr);
      for (size_t i = 0; i < keys.size(); ++i) {
        Insert(*map, keys[i], static_cast<uint32_t>(i));
        if (i % 12000 == 11999) map->SaveIn(1);
        if (i == 23999 && entries < 0) {
          map.reset();
          store.reset();
          file = std::make_unique<OSFile>(name.c_str(), 2, 0);
          store = std::make_unique<BackingStore>(file.get());
          map = std::make_unique<BTreeMap>(&lru, store.get(), IdentityAccessor, CompareWordKeys, nullptr);
        }
      }
      map->SaveIn(1);
      map.reset();
    }
    // The first page holds the file's name and stamp.
    files.push_back(ReadFile(name).substr(1024));
    LRUCache small(8, EntryBytes(1024));
    OSFile reading(name.c_str(), 0, 0);
    BTreeMap reader(&small, &reading, IdentityAccessor, CompareWordKeys, nullptr);
    ASSERT_EQ(reader.Count(), static_cast<int32_t>(keys.size()));
    for (size_t i = 0; i < keys.size(); i += 97) {
      char* e = reader.Find(&keys[i]);
      ASSERT_NE(e, nullptr) << entries << " " << i;
      EXPECT_EQ(Word(std::string(e, 8), 4), static_cast<uint32_t>(i)) << entries;
    }
  }
  ASSERT_GT(files[0].size(), 100u * 1024);
  EXPECT_TRUE(files[0] == files[1]);
  EXPECT_TRUE(files[0] == files[2]);
  EXPECT_TRUE(files[0] == files[3]);
}
