// The term cache: weights in 24.8 fixed point, placeholders, the stored key.
#include "corpus/trmcache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovkit/version.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ScratchDir;

TEST(TermCache, WeightsInFixedPoint) {
  struct Case {
    double weight;
    int32_t stored;
  } cases[] = {{1.0, 256},          {0.00195, 0},         {-1.5, -384},          {1e10, INT32_MAX},
               {-1e10, INT32_MIN},  {8388607.99609375, INT32_MAX}, {0.5 / 256, 1}, {0.0, 0}};
  for (const Case& c : cases) EXPECT_EQ(FixedWeight(c.weight), c.stored) << c.weight;
}

TEST(TermCache, EntriesInOrderWithPlaceholders) {
  ScratchDir dir;
  std::string name = dir / "occ.trm";
  OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  TermCache cache(&file, 42, 4096);
  EXPECT_EQ(cache.Owner(), 42);
  cache.AddWeightedTerm({5 | kSingleLexemeBit, 1, 2}, 7, 2.5);
  cache.AddPlaceholder();
  cache.AddWeightedTerm({0x3FFFFFFF, 0, 0}, 8, 1.0);  // unknown code under flags
  // Enough to fill several pages of the small own page cache.
  for (int i = 0; i < 2000; ++i) cache.AddWeightedTerm({static_cast<uint32_t>(i), 0, 0}, i, 1.0);

  std::unique_ptr<TermCache_Iterator> it(cache.NewIterator(9));
  EXPECT_EQ(it->Argument(), 9);
  std::vector<int> placeholders;
  char* element;
  int placeholder = -1, n = 0;
  TermCacheElement first{};
  while (it->Next(&element, &placeholder)) {
    if (n == 0) std::memcpy(&first, element, sizeof first);
    if (placeholder) placeholders.push_back(n);
    if (n >= 3) {
      TermCacheElement e;
      std::memcpy(&e, element, sizeof e);
      ASSERT_EQ(e.value, n - 3);
    }
    ++n;
  }
  EXPECT_EQ(n, 2003);
  EXPECT_EQ(placeholders, (std::vector<int>{1, 2}));
  EXPECT_EQ(first.record.second, 2u);
  EXPECT_EQ(first.value, 7);
  EXPECT_EQ(first.weight, 640);
  EXPECT_EQ(cache.VersionKey(), Version::MakeKey("TMC", 0));
  cache.SaveIn(1);
}

TEST(TermCache, PageMustHoldAnElement) {
  ScratchDir dir;
  std::string name = dir / "tiny.trm";
  OSFile file(name.c_str(), 2, kOpenCreate | kOpenTruncate);
  try {
    TermCache cache(&file, 0, 16);
    FAIL() << "a 16-byte page was taken";
  } catch (const InvalidArgument& e) {
    EXPECT_STREQ(e.Condition(), "eltStorage < pageSize");
    EXPECT_STREQ(e.Function(), "ElementCache::ElementCache");
  }
}
