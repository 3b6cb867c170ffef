// The postings stores: lists of document words, the profile form with weights, saving with
// their keys, reopening by the stored header's key, and removal of document ranges.
#include <gtest/gtest.h>

#include <sstream>

#include "index/idfwts.h"
#include "ovkit/backingstore.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Two 32-bit words read back from the end of a file.
std::pair<uint32_t, uint32_t> LastKeys(IDFWeights& w) {
  // Reads relative to the store's current position, so it must run while that still stands at the
  // end of the written data, as it does right after SaveIn. The position is put back afterwards.
  BackingStore& store = *w.Store();
  int32_t end = store.position;
  store.position = end - 8;
  uint32_t a = static_cast<uint32_t>(store.RetrieveInt());
  uint32_t b = static_cast<uint32_t>(store.RetrieveInt());
  store.position = end;
  return {a, b};
}

TEST(IDFWeights, ListsSaveAndReopenInEitherForm) {
  for (int profile : {0, 1}) {
    SCOPED_TRACE(profile);
    Stores stores;
    std::ostringstream trace;
    std::ostream* was = Tracer::traceStream;
    Tracer::traceStream = &trace;
    Tracer::FindModule("IDFWTS")->localMode = WriteMode;
    // Declared outside the inner block because the reopened store is asked for its lists by these
    // positions. Each starts at -1, meaning no list yet, and the first AddPosting fills it in.
    int32_t a = -1, b = -1;
    {
      auto file = stores.Create("p.wts");
      std::unique_ptr<IDFWeights> w(IDFWeights::Create(&stores.lru, kPage, file.get(), profile));
      EXPECT_EQ(w->Kind(), profile ? 8 : 4);
      // The weight varies with the document, so a lookup can prove it found the right posting:
      // document 5 carries 305.
      for (uint32_t d : {1u, 5u, 9u}) w->AddPosting(&d, 300 + static_cast<int32_t>(d), 1.0, &a, 3);
      for (uint32_t d = 0; d < 2000; ++d) w->AddPosting(&d, 7, 1.0, &b, 2000);
      w->SaveIn(1);
      auto keys = LastKeys(*w);
      // The profile form ends with two keys, IWT then PWT. For the plain form only the last word
      // is a key to check, as the word before it belongs to other data.
      if (profile)
        EXPECT_EQ(keys, (std::pair<uint32_t, uint32_t>{Version::MakeKey("IWT", 0), Version::MakeKey("PWT", 0)}));
      else
        EXPECT_EQ(keys.second, Version::MakeKey("IWT", 0));
    }
    Tracer::FindModule("IDFWTS")->localMode = 0;
    Tracer::traceStream = was;
    // 2003 is the 3 postings of the first list plus the 2000 of the second. Searching backwards
    // from 0 matches a prefix only, so the number of misses stays open.
    EXPECT_EQ(trace.str().rfind("IWT>> Postings: 2003\tmisses: ", 0), 0u) << trace.str();

    auto file = stores.Open("p.wts");
    // The stored header's key decides the form before the file is read.
    std::unique_ptr<IDFWeights> w(
        IDFWeights::Open(&stores.lru, file.get(), Version::MakeKey(profile ? "PWT" : "IWT", 0)));
    EXPECT_EQ(dynamic_cast<IDFProfileWeights*>(w.get()) != nullptr, profile == 1);
    EXPECT_EQ(Words(w->NewIterator(a, 3)), (std::vector<uint32_t>{1, 5, 9}));
    EXPECT_EQ(Words(w->NewIterator(b, 2000)).size(), 2000u);
    // The top four bits take no part in the match: 0x70000005 finds the posting of document 5. In
    // the profile form its weight follows the four-byte document word.
    char* found = w->FindPosting(0x70000005, a, 3);
    ASSERT_NE(found, nullptr);
    if (profile) {
      int32_t weight;
      std::memcpy(&weight, found + 4, 4);
      EXPECT_EQ(weight, 305);
    }
    EXPECT_EQ(w->FindPosting(6, a, 3), nullptr);
  }
}

TEST(IDFWeights, HeaderKeyAndFileDisagreeingIsRefused) {
  Stores stores;
  {
    auto file = stores.Create("p.wts");
    std::unique_ptr<IDFWeights> w(IDFWeights::Create(&stores.lru, kPage, file.get(), 0));
    w->SaveIn(1);
  }
  auto file = stores.Open("p.wts");
  // The file was saved in the plain form, so a header key naming the profile form must not open
  // it.
  EXPECT_THROW(IDFWeights::Open(&stores.lru, file.get(), Version::MakeKey("PWT", 0)), Exception);
  // Now the header key is right but the key inside the file carries number 3 instead of 0, which
  // raises the more specific exception.
  ASSERT_TRUE(PatchWord(stores.Name("p.wts"), Version::MakeKey("IWT", 0), Version::MakeKey("IWT", 3)));
  auto again = stores.Open("p.wts");
  EXPECT_THROW(IDFWeights::Open(&stores.lru, again.get(), Version::MakeKey("IWT", 0)), UnhandledVersionNumber);
}

TEST(IDFWeights, FirstPostingMakesAListOfTheCountAndRangesComeOff) {
  Stores stores;
  auto file = stores.Create("p.wts");
  IDFWeights w(&stores.lru, kPage, file.get());
  int32_t position = -1, count = 4;
  uint32_t d = 10;
  w.AddPosting(&d, 256, 1.0, &position, count);
  EXPECT_NE(position, -1);
  EXPECT_EQ(w.PostingCount(), 4) << "the whole list is taken at once";
  for (uint32_t x : {20u, 30u, 40u}) w.AddPosting(&x, 256, 1.0, &position, count);

  // 15 to 35 takes out 20 and 30, so the count falls from 4 to 2 and the list stays in the store.
  uint32_t lo = 15, hi = 35, last = 0;
  EXPECT_EQ(w.RemoveRange(&lo, &hi, &position, &count, &last), 1);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(Words(w.NewIterator(position, count)), (std::vector<uint32_t>{10, 40}));
  // Removing 10 leaves a single posting, which is no longer kept as a list: the position returns
  // to -1 while the count stays 1, and the caller gets document 40 through last.
  lo = 0;
  hi = 20;
  EXPECT_EQ(w.RemoveRange(&lo, &hi, &position, &count, &last), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(position, -1);
  EXPECT_EQ(last, 40u) << "the one left is handed back";

  int32_t p2 = -1, c2 = 3;
  for (uint32_t x : {1u, 2u, 3u}) w.AddPosting(&x, 256, 1.0, &p2, c2);
  lo = 0;
  hi = 100;
  // Emptying the second list brings the store's total to 0, since the first list gave up its place
  // when one posting was left. A further removal with a count of 0 finds nothing and returns 0.
  EXPECT_EQ(w.RemoveRange(&lo, &hi, &p2, &c2, &last), 1);
  EXPECT_EQ(c2, 0);
  EXPECT_EQ(w.PostingCount(), 0);
  EXPECT_EQ(w.RemoveRange(&lo, &hi, &p2, &c2, &last), 0);
}

}  // namespace
