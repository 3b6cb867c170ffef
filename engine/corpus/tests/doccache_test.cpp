#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/doccache.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/msgreg.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

constexpr int32_t kPage = 8192;
// Words of the saved state after the store header: the memory cache's five, the element
// cache's three, then the document cache's key and its two list words.
constexpr int kCacheKeyWord = 8;
constexpr int kSecondListWord = 10;

class DocumentCacheTest : public ::testing::Test {
 protected:
  DocumentCacheTest() : lru_(16, kPage + static_cast<int32_t>(sizeof(CacheEntry))), path_(dir_ / "db.sbd") {}

  // A new cache of n summaries; summary i carries document i and the extent {100i, 10, -1}.
  void Create(int32_t n, const std::vector<uint32_t>& freed = {}, int32_t elementSize = kSubdocSummarySize) {
    OSFile file(path_.c_str(), 2, kOpenCreate | kOpenTruncate);
    DocumentCache cache(&lru_, kPage, &file, elementSize);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t number;
      SubdocSummary* r;
      int32_t size;
      cache.NewSummary(&number, &r, &size);
      *r = SubdocSummary{0, static_cast<uint32_t>(i), 0, Extent{100 * i, 10, -1}, 4};
    }
    for (uint32_t f : freed) cache.FreeSummary(f);
    cache.SaveIn(1);
  }

  std::unique_ptr<OSFile> file_;
  std::unique_ptr<DocumentCache> Open(int modifiable) {
    cache_.reset();
    file_ = std::make_unique<OSFile>(path_.c_str(), modifiable ? 2 : 0, 0);
    return std::make_unique<DocumentCache>(&lru_, file_.get(), modifiable);
  }

  int32_t StateWord(int at) {
    OSFile file(path_.c_str(), 0, 0);
    BackingStore store(&file);
    store.position += 4 * at;
    return store.RetrieveInt();
  }
  void PatchStateWord(int at, int32_t value) {
    OSFile file(path_.c_str(), 2, 0);
    BackingStore store(&file);
    store.position += 4 * at;
    store.StoreInt(value);
  }

  pel::testing::ScratchDir dir_;
  LRUCache lru_;
  std::string path_;
  std::unique_ptr<DocumentCache> cache_;
};

TEST_F(DocumentCacheTest, EmptyFreeListSurvivesSaveAndReopen) {
  Create(3);
  // The format keeps the masked word on disk.
  EXPECT_EQ(static_cast<uint32_t>(StateWord(kSecondListWord)), 0x0FFFFFFFu);
  {
    auto cache = Open(1);
    EXPECT_EQ(cache->FreeCount(), 0);
    EXPECT_EQ(cache->FreeHead(), ElementSpace::kInvalidNumber);
    EXPECT_EQ(cache->CounterValue(), 3);
    uint32_t number;
    SubdocSummary* r;
    int32_t size;
    cache->NewSummary(&number, &r, &size);
    EXPECT_EQ(number, 3u);
    EXPECT_EQ(size, kSubdocSummarySize);
    cache->FreeSummary(1);
    cache->FreeSummary(3);
    cache->SaveIn(1);
  }
  auto cache = Open(1);
  EXPECT_EQ(cache->FreeCount(), 2);
  EXPECT_EQ(cache->FreeHead(), 3u);
  uint32_t live;
  cache->GetLiveCount(&live);
  EXPECT_EQ(live, 2u);
  EXPECT_EQ(cache->FindSummary(1, 0, 0), nullptr);
  uint32_t number;
  SubdocSummary* r;
  int32_t size;
  cache->NewSummary(&number, &r, &size);
  EXPECT_EQ(number, 3u);
  cache->NewSummary(&number, &r, &size);
  EXPECT_EQ(number, 1u);
  cache->NewSummary(&number, &r, &size);
  EXPECT_EQ(number, 4u);
  EXPECT_EQ(cache->FreeHead(), ElementSpace::kInvalidNumber);
}

TEST_F(DocumentCacheTest, GrowingAndCodes) {
  Create(2);
  auto cache = Open(1);
  EXPECT_EQ(cache->GetSubdocSummary(2, 0, 0, 0), nullptr);
  ASSERT_NE(cache->GetSubdocSummary(2, 1, 0, 1), nullptr);
  EXPECT_EQ(cache->Elements().Count(), 3);
  // Only the low 28 bits of a code name the element.
  SubdocSummary* r = cache->GetSubdocSummary(0x30000001u, 0, 0, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->document, 1u);
  // A read-only cache does not grow.
  cache = Open(0);
  EXPECT_EQ(cache->GetSubdocSummary(5, 0, 0, 1), nullptr);
}

// A read-only cache finds a summary on the page it read last by its index alone: in any order of
// reading, across page ends and to the last summary, each read gives the summary of its number,
// with pages that end in a gap (28-byte summaries) and pages they fill (32). The inline read from
// the pinned page answers as the store's own look-up at every step: freed summaries as none,
// numbers past the last one (on the last page's tail) as none, high bits as the look-up takes them.
TEST_F(DocumentCacheTest, ReadOnlySummariesInAnyOrderAcrossPages) {
  for (int32_t size : {kSubdocSummarySize, 32}) {
    const int32_t n = 4 * (kPage / size) + 7, perPage = kPage / size;
    const std::vector<uint32_t> freed = {3, static_cast<uint32_t>(perPage), static_cast<uint32_t>(n - 2)};
    Create(n, freed, size);
    auto cache = Open(0);
    std::vector<int32_t> order;
    for (int32_t i = 0; i < n; ++i) order.push_back(i);
    for (int32_t i = n - 1; i >= 0; i -= 3) order.push_back(i);
    for (int32_t k = 1; k <= 4; ++k)
      for (int32_t d : {-1, 0, 1, -perPage, perPage - 1}) order.push_back(k * perPage + d);
    for (int32_t i = 0; i < n; i += 97) order.push_back((i * 7919) % n);
    for (int32_t i : order) {
      if (i < 0 || i >= n) continue;
      const bool isFreed = std::count(freed.begin(), freed.end(), static_cast<uint32_t>(i)) > 0;
      SubdocSummary* r = cache->GetSubdocSummary(static_cast<uint32_t>(i), 0, 0, 0);
      ASSERT_NE(r, nullptr) << size << " " << i;
      if (!isFreed) {
        EXPECT_EQ(r->document, static_cast<uint32_t>(i)) << size;
        EXPECT_EQ(r->extent.start, 100 * i) << size;
      }
      for (uint32_t probe : {static_cast<uint32_t>(i), static_cast<uint32_t>(i) + 1, static_cast<uint32_t>(i) - 1,
                             static_cast<uint32_t>(n), static_cast<uint32_t>(n) + 1, static_cast<uint32_t>(i) | 0x10000000u})
        ASSERT_EQ(cache->FindReadOnlySummary(probe), cache->FindSummary(probe, 0, 0)) << size << " " << i << " " << probe;
      EXPECT_EQ(cache->FindReadOnlySummary(static_cast<uint32_t>(i)) == nullptr, isFreed) << size << " " << i;
    }
    EXPECT_EQ(cache->GetSubdocSummary(static_cast<uint32_t>(n), 0, 0, 0), nullptr);
    EXPECT_EQ(cache->GetSubdocSummary(static_cast<uint32_t>(n - 1), 0, 0, 0)->document, static_cast<uint32_t>(n - 1));
    cache.reset();
  }
}

TEST_F(DocumentCacheTest, VersionOneGetsListWordsOnSave) {
  Create(3, {2});
  PatchStateWord(kCacheKeyWord, static_cast<int32_t>(Version::MakeKey("DCC", 1)));
  {
    auto cache = Open(1);
    EXPECT_EQ(cache->FreeCount(), 0);
    EXPECT_EQ(cache->FreeHead(), ElementSpace::kInvalidNumber);
    EXPECT_EQ(cache->FindSummary(2, 0, 0), nullptr);  // still freed, not offered again
    cache->SaveIn(1);
  }
  EXPECT_EQ(static_cast<uint32_t>(StateWord(kCacheKeyWord)), Version::MakeKey("DCC", 2));
  EXPECT_EQ(static_cast<uint32_t>(StateWord(kSecondListWord)), 0x0FFFFFFFu);
}

TEST_F(DocumentCacheTest, OldLayoutReadsTheSameBothWays) {
  // Version 0 stores link, document, extent, state, tag.
  {
    OSFile file(path_.c_str(), 2, kOpenCreate | kOpenTruncate);
    DocumentCache cache(&lru_, kPage, &file, kSubdocSummarySize);
    for (int32_t i = 0; i < 300; ++i) {
      auto* w = reinterpret_cast<int32_t*>(cache.GetSubdocSummary(static_cast<uint32_t>(i), 1, 0, 1));
      const int32_t old[7] = {-1, i, 100 * i, 10, -1, i % 3 == 0 ? -1 : 0, 4};
      std::memcpy(w, old, sizeof old);
    }
    cache.SaveIn(1);
  }
  PatchStateWord(kCacheKeyWord, static_cast<int32_t>(Version::MakeKey("DCC", 0)));
  auto expect = [](const SubdocSummary* r, int32_t i) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->document, static_cast<uint32_t>(i));
    EXPECT_EQ(r->state, i % 3 == 0 ? -1 : 0);
    EXPECT_EQ(r->extent.start, 100 * i);
    EXPECT_EQ(r->extent.length, 10);
    EXPECT_EQ(r->tag, 4);
  };
  {
    auto cache = Open(0);
    EXPECT_TRUE(cache->OldLayout());
    for (int32_t i : {0, 1, 291, 292, 299}) expect(cache->GetSubdocSummary(static_cast<uint32_t>(i), 0, 0, 0), i);
    EXPECT_EQ(cache->FindSummary(3, 0, 0), nullptr);
    std::unique_ptr<ElementIterator> it(cache->NewIterator(0));
    char* e;
    int32_t n = 0;
    while (it->Next(&e)) {
      expect(reinterpret_cast<SubdocSummary*>(e), n);
      ++n;
    }
    EXPECT_EQ(n, 300);
  }
  // Still version 0 on disk; converted once when opened for update, saved as version 2.
  EXPECT_EQ(static_cast<uint32_t>(StateWord(kCacheKeyWord)), Version::MakeKey("DCC", 0));
  {
    auto cache = Open(1);
    EXPECT_FALSE(cache->OldLayout());
    for (int32_t i : {0, 1, 291, 292, 299}) expect(cache->GetSubdocSummary(static_cast<uint32_t>(i), 0, 0, 0), i);
    cache->SaveIn(1);
  }
  auto cache = Open(0);
  EXPECT_FALSE(cache->OldLayout());
  std::unique_ptr<ElementIterator> it(cache->NewIterator(0));
  char* e;
  for (int32_t i = 0; i < 300; ++i) {
    ASSERT_TRUE(it->Next(&e));
    expect(reinterpret_cast<SubdocSummary*>(e), i);
  }
  EXPECT_FALSE(it->Next(&e));
}

TEST_F(DocumentCacheTest, RefusedStates) {
  Create(3, {1});
  PatchStateWord(kCacheKeyWord, static_cast<int32_t>(Version::MakeKey("DCX", 2)));
  EXPECT_THROW(Open(0), VersionMismatch);
  PatchStateWord(kCacheKeyWord, static_cast<int32_t>(Version::MakeKey("DCC", 3)));
  EXPECT_THROW(Open(0), UnhandledVersionNumber);
  PatchStateWord(kCacheKeyWord, static_cast<int32_t>(Version::MakeKey("DCC", 2)));
  // A free head beyond the summaries, a free count beyond them.
  PatchStateWord(kSecondListWord, 7);
  EXPECT_THROW(Open(0), FileException);
  PatchStateWord(kSecondListWord, 1);
  PatchStateWord(kSecondListWord - 1, 4);
  EXPECT_THROW(Open(0), FileException);
  // Two freed numbers claimed, but the head's link leads outside the cache.
  PatchStateWord(kSecondListWord - 1, 2);
  auto cache = Open(1);
  uint32_t number;
  SubdocSummary* r;
  int32_t size;
  EXPECT_THROW(cache->NewSummary(&number, &r, &size), FileException);
  EXPECT_EQ(cache->Elements().Count(), 3);
}

TEST_F(DocumentCacheTest, SaveWritesStatisticsLineWhenTraced) {
  std::ostringstream trace;
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &trace;
  Tracer* module = Tracer::FindModule("DOCCACHE");
  ASSERT_NE(module, nullptr);
  module->localMode = WriteMode;
  Create(5);
  module->localMode = 0;
  Tracer::traceStream = saved;
  EXPECT_EQ(trace.str(), "SBD>> Subdocs: 5\tmisses: 0\n");
}

}  // namespace
