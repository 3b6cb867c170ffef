// Element statistics, dense and in a B-tree: counting documents per element, numbering with
// reuse, saving and reopening, damaged keys, and the postings pass into a postings store.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "corpus/termstore.h"
#include "index/btrstats.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "morpher/morpher.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "stores.h"
#include "wordless_store.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Makes and reopens one kind of statistics store over a scratch file.
template <class S>
struct Kind;

// Holds what differs between the two store kinds, so that one typed test body can serve both. A
// further kind needs a specialisation with the same five names, as the primary template has no
// definition.
template <>
struct Kind<EltStatistics> {
  static constexpr const char* kFile = "s.stt";
  static constexpr const char* kTag = "IST";
  static constexpr const char* kModule = "ELTSTATS";
  static constexpr const char* kLine = "IST>> Stats: ";
  // Compared with the whole text of the exception's reason, so the leading space counts.
  static constexpr const char* kRead = " in EltStatistics::Read";
};

template <>
struct Kind<BTreeStatistics> {
  static constexpr const char* kFile = "s.isb";
  static constexpr const char* kTag = "ISB";
  static constexpr const char* kModule = "BTRSTATS";
  static constexpr const char* kLine = "ISB>> Stats: ";
  static constexpr const char* kRead = " in BTreeStatistics::Read";
};

// Members are destroyed in reverse order: the postings store goes before its file, and both files
// before the cache and scratch directory in stores. A statistics store made by a test is a local
// there and goes before all of these.
template <class S>
class Statistics : public ::testing::Test {
 protected:
  Stores stores;
  std::unique_ptr<OSFile> file = stores.Create(Kind<S>::kFile);
  std::unique_ptr<OSFile> postingsFile;
  std::unique_ptr<IDFWeights> postings;

  // The statistics get bare pointers to the file and the postings store, so the fixture keeps
  // both. Without withPostings the postings pointer passed on is null.
  std::unique_ptr<S> Make(bool withPostings = false, void* owner = nullptr) {
    if (withPostings) {
      postingsFile = stores.Create("p.wts");
      postings.reset(IDFWeights::Create(&stores.lru, kPage, postingsFile.get(), 0));
    }
    return std::make_unique<S>(&stores.lru, kPage, file.get(), owner, nullptr, postings.get(), nullptr);
  }
  // The opened file is handed back through f because the store gets just a bare pointer to it.
  // Declare f before the store, so that the store is destroyed first. Open's default mode 0 makes
  // this store read-only, where Create uses 2.
  std::unique_ptr<S> Reopen(std::unique_ptr<OSFile>& f) {
    f = stores.Open(Kind<S>::kFile);
    return std::make_unique<S>(&stores.lru, f.get(), nullptr, nullptr, nullptr, nullptr);
  }
};

using Kinds = ::testing::Types<EltStatistics, BTreeStatistics>;
// Runs every typed test below once per store type. The fixture is a dependent base class there, so
// its members need this-> in front.
TYPED_TEST_SUITE(Statistics, Kinds);

TYPED_TEST(Statistics, CountsEachDocumentOncePerElement) {
  auto s = this->Make();
  struct Step {
    // The value before is the element's document frequency without the current document.
    // 0x30000002 masks to document 2, already counted for element 7, so the answer stays 1.
    // 0x40000007 masks to element 7, and document 5 is its third, so 2 came before.
    int32_t element, document, before;
  } steps[] = {
      {7, 1, 0},    // first ever: 0 before
      {7, 1, 0},    // again in the same document: frequency - 1, nothing changes
      {3, 1, 0},
      {7, 2, 1},    // a new document counts
      {7, 2, 1},
      {7, 0x30000002, 1},  // document numbers compare on 28 bits
      {3, 3, 1},
      {0x40000007, 5, 2},  // and elements on 29
      {-1, 4, -1},         // the null element changes nothing
  };
  for (const Step& st : steps) EXPECT_EQ(s->CountOccurrence(st.element, st.document), st.before) << st.element;
  EXPECT_EQ(s->GetFrequency(7, nullptr), 3u);
  EXPECT_EQ(s->GetFrequency(3, nullptr), 2u);
  EXPECT_EQ(s->GetFrequency(5, nullptr), 0u);
  EXPECT_EQ(s->GetFrequency(100000, nullptr), 0u);  // beyond every record
  // Documents 1, 2, 3 and 5 were counted. Document 4 came with the null element and adds nothing.
  EXPECT_EQ(s->DocumentCount(), 4);
}

TYPED_TEST(Statistics, AttachedPostingsMarkNewRecordsUntilTheirPass) {
  auto s = this->Make(true);
  EXPECT_EQ(s->CountOccurrence(0, 5), 0);
  // The top bit marks a record whose postings have not been passed yet; the low bits hold the
  // count, here 1. A second document raises the count to 2 and leaves the mark standing.
  EXPECT_EQ(s->GetFrequency(0, nullptr), 0x80000001u);
  EXPECT_EQ(s->CountOccurrence(0, 6), 1);
  EXPECT_EQ(s->GetFrequency(0, nullptr), 0x80000002u);
  // Not yet passed: no postings to iterate.
  EXPECT_TRUE(Words(s->ElementPostings(0)).empty());
}

// Readers of a store opened read-only leave every page as it was read: the few pages of the
// cache are taken back from them again and again while the records are read (a page marked
// changed would be written back there, into a file opened for reading only).
TYPED_TEST(Statistics, ReadingAReadOnlyStoreThroughASmallCacheChangesNoPage) {
  constexpr int32_t kElements = 30000;  // many more pages than the cache holds
  {
    auto s = this->Make();
    // Every element occurs in a single document, e % 7, so each frequency read back below must be
    // 1.
    for (int32_t e = 0; e < kElements; ++e) s->CountOccurrence(e, e % 7);
    s->SaveIn(1);
  }
  // Taken after the writing store is gone, so that the bytes include whatever it wrote up to its
  // destruction.
  const std::string before = pel::testing::ReadFile(this->stores.Name(Kind<TypeParam>::kFile));
  std::unique_ptr<OSFile> f;
  auto s = this->Reopen(f);
  ASSERT_EQ(s->IsWritable(), 0);
  // The second pass comes back to pages that the first has long pushed out of the cache.
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t e = 0; e < kElements; e += 3) {
      ASSERT_EQ(s->GetFrequency(e, nullptr), 1u) << e;
      // The caller owns the iterator that ElementPostings returns; elsewhere Words takes it over
      // and frees it.
      delete s->ElementPostings(e);
      LRUPin pin;
      const uint32_t* r = s->Find(e, &pin);
      ASSERT_NE(r, nullptr);
      EXPECT_EQ(r[0], 1u);
      pin.Release();
    }
  }
  // The store goes before the file it points to, and both before the comparison, so that a write
  // at closing would show up too.
  s.reset();
  f.reset();
  EXPECT_TRUE(pel::testing::ReadFile(this->stores.Name(Kind<TypeParam>::kFile)) == before);
}

TYPED_TEST(Statistics, SavedCountsAndNumberingReopen) {
  std::ostringstream trace;
  std::ostream* was = Tracer::traceStream;
  Tracer::traceStream = &trace;
  Tracer* module = Tracer::FindModule(Kind<TypeParam>::kModule);
  ASSERT_NE(module, nullptr);
  module->localMode = WriteMode;
  {
    auto s = this->Make(false, this);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s->NewElement(), i);
    s->ReleaseElement(1);
    s->ReleaseElement(3);
    // Four numbers were given out and two released.
    EXPECT_EQ(s->ElementCount(), 2);
    // Even documents count elements 0, 2 and 40000, odd ones 10, 12 and 40010. Over 50 documents
    // each of the six reaches a frequency of 25.
    for (int32_t d = 0; d < 50; ++d)
      for (int32_t e : {0, 2, 40000}) s->CountOccurrence(e + d % 2 * 10, d);
    s->SaveIn(1);
  }
  module->localMode = 0;
  Tracer::traceStream = was;
  // Searching backwards from position 0 can match at the very start alone, so this is a test for a
  // prefix.
  EXPECT_EQ(trace.str().rfind(Kind<TypeParam>::kLine, 0), 0u) << trace.str();
  EXPECT_NE(trace.str().find("\tSubdocs: 50\tmisses: "), std::string::npos) << trace.str();

  std::unique_ptr<OSFile> f;
  auto s = this->Reopen(f);
  EXPECT_EQ(s->DocumentCount(), 50);
  EXPECT_EQ(s->GetFrequency(40010, nullptr), 25u);
  EXPECT_EQ(s->GetFrequency(2, nullptr), 25u);
  EXPECT_EQ(s->IsWritable(), 0);
  // Released numbers come back last released first, then new ones.
  EXPECT_EQ(s->NewElement(), 3);
  EXPECT_EQ(s->NewElement(), 1);
  // With both released numbers used up, numbering goes on after 3, the highest given before
  // saving. So the released numbers and the upper end both survive reopening, and numbers can be
  // drawn even though the store is not writable.
  EXPECT_EQ(s->NewElement(), 4);
}

TYPED_TEST(Statistics, ForeignOrNewerKeysAreRefused) {
  const uint32_t key = Version::MakeKey(Kind<TypeParam>::kTag, 0);
  // The first key has the right tag with version 1, the second a foreign tag with version 0. They
  // must fail with different exceptions.
  for (uint32_t bad : {Version::MakeKey(Kind<TypeParam>::kTag, 1), Version::MakeKey("XYZ", 0)}) {
    {
      auto s = this->Make();
      s->CountOccurrence(1, 1);
      s->SaveIn(1);
    }
    // The block above has destroyed the store by now, so the patch works on the finished file. An
    // assertion guards it, because an unpatched file would reopen normally and prove nothing.
    ASSERT_TRUE(PatchWord(this->stores.Name(Kind<TypeParam>::kFile), key, bad));
    std::unique_ptr<OSFile> f;
    if (Version::KeyVersion(bad) == 1) {
      try {
        this->Reopen(f);
        ADD_FAILURE() << "a newer version opened";
      } catch (const UnhandledVersionNumber& e) {
        EXPECT_STREQ(e.Reason(), Kind<TypeParam>::kRead);
      }
    } else
      EXPECT_THROW(this->Reopen(f), VersionMismatch);
    // Reopen sets f before the store's constructor throws, so the damaged file is still open here.
    // It is closed before the same name is created and truncated for the next key.
    f.reset();
    this->file = this->stores.Create(Kind<TypeParam>::kFile);
  }
}

TEST(EltStatistics, StatisticsWithASourceLookFrequenciesUpThere) {
  Stores stores;
  auto a = stores.Create("a.stt"), b = stores.Create("b.stt");
  EltStatistics source(&stores.lru, kPage, a.get(), nullptr, nullptr, nullptr, nullptr);
  EltStatistics local(&stores.lru, kPage, b.get(), nullptr, nullptr, nullptr, &source);
  for (int32_t d = 0; d < 5; ++d) source.CountOccurrence(3, d);
  local.CountOccurrence(3, 0);
  uint32_t own[2] = {1, 0};
  EXPECT_FALSE(local.IsLocal());
  // The record passed in says 1, but the source has counted element 3 in five documents and its
  // answer wins.
  EXPECT_EQ(local.GetFrequency(3, own), 5u) << "a record of its own does not count";
  EXPECT_EQ(local.GetFrequency(4, nullptr), 0u);
  // The document count comes from the source as well; the local store has seen one document.
  EXPECT_EQ(local.DocumentCount(), 5);
  EXPECT_EQ(source.GetFrequency(3, own), 1u) << "local statistics answer from the record given";
}

TEST(EltStatistics, CountingAnElementMakesAllRecordsBelowIt) {
  Stores stores;
  auto file = stores.Create("s.stt");
  EltStatistics s(&stores.lru, kPage, file.get(), nullptr, nullptr, nullptr, nullptr);
  s.CountOccurrence(2000, 1);
  // Records are found by element number, so element 2000 brings records 0 to 2000 into being.
  EXPECT_EQ(s.RecordCount(), 2001);
  int32_t counted = 0;
  std::unique_ptr<ElementIterator> it(s.NewElementIterator());
  char* r;
  for (int32_t i = 0; i < 2001; ++i) {
    ASSERT_TRUE(it->Next(&r));
    // The first word of a record is its frequency, which stays zero in the 2000 records made just
    // to fill the gap.
    uint32_t w0;
    std::memcpy(&w0, r, 4);
    counted += w0 != 0;
  }
  EXPECT_EQ(counted, 1);
}

// The numbering as the database's code counter: a peeked number is the one then taken,
// released numbers first; a term store handed over gives a morpher without a counter this
// numbering, and leaves one that counts for itself alone.
TEST(EltStatistics, TheNumberingCountsTheWordsOfTheTermStoreHandedOver) {
  Stores stores;
  auto file = stores.Create("s.stt");
  EltStatistics s(&stores.lru, kPage, file.get(), nullptr, nullptr, nullptr, nullptr);
  CodeCounter* counter = s.Numbering();
  uint32_t peeked, taken;
  for (uint32_t expected : {0u, 1u, 2u}) {
    // Peeking must not use the number up, or the two values would differ.
    counter->PeekNext(&peeked);
    counter->AssignNext(&taken);
    EXPECT_EQ(peeked, expected);
    EXPECT_EQ(taken, expected);
  }
  s.ReleaseElement(1);
  counter->PeekNext(&peeked);
  counter->AssignNext(&taken);
  EXPECT_EQ(peeked, 1u);
  EXPECT_EQ(taken, 1u);
  // Numbers 0, 1 and 2 are in use again, and the counter and the statistics agree because they
  // share one numbering.
  EXPECT_EQ(counter->Count(), 3);
  EXPECT_EQ(s.ElementCount(), 3);

  IndexMorpher without(nullptr, nullptr);
  CodeCounter own(40);
  IndexMorpher with(nullptr, &own);
  // These cover three cases: a morpher without a counter, one that has its own, and a store with
  // no morpher at all, which must still be accepted as owner.
  WordlessTermStore a(&without, 0), b(&with, 0), none(nullptr, 0);
  s.SetOwner(&a);
  EXPECT_EQ(without.Counter(), counter);
  EXPECT_EQ(s.Owner(), &a);
  s.SetOwner(&b);
  EXPECT_EQ(with.Counter(), &own);
  s.SetOwner(&none);
  EXPECT_EQ(s.Owner(), &none);
  // Clearing statistics that have a term store starts the numbering again.
  s.Clear();
  counter->PeekNext(&peeked);
  EXPECT_EQ(peeked, 0u);
}

TEST(BTreeStatistics, SparseElementsTakeOneEntryEach) {
  Stores stores;
  auto file = stores.Create("s.isb");
  BTreeStatistics s(&stores.lru, kPage, file.get(), nullptr, nullptr, nullptr, nullptr);
  // Counted out of order on purpose: the cursor must return the keys ascending. The largest still
  // fits in the 29 bits of an element number.
  for (int32_t e : {0x1FFFFF00, 5, 100000}) s.CountOccurrence(e, 1);
  EXPECT_EQ(s.RecordCount(), 3);
  std::unique_ptr<MapCursor> c(s.NewElementIterator());
  std::vector<uint32_t> keys;
  char* entry;
  while (c->Next(&entry)) {
    uint32_t k;
    std::memcpy(&k, entry, 4);
    keys.push_back(k);
  }
  EXPECT_EQ(keys, (std::vector<uint32_t>{5, 100000, 0x1FFFFF00}));
}

// The postings pass with the single-posting form of the postings store.
class PostingsPass : public ::testing::Test {
 protected:
  // Declaration order matters: stats is built from the cache, the file and the postings store
  // above it, and is destroyed before them.
  Stores stores;
  std::unique_ptr<OSFile> wts = stores.Create("p.wts");
  std::unique_ptr<OSFile> stt = stores.Create("s.stt");
  std::unique_ptr<IDFWeights> postings{IDFWeights::Create(&stores.lru, kPage, wts.get(), 0)};
  EltStatistics stats{&stores.lru, kPage, stt.get(), nullptr, nullptr, postings.get(), nullptr};

  // Counts and passes the postings of each element, one document word per posting.
  void Pass(const std::vector<std::pair<int32_t, std::vector<uint32_t>>>& lists) {
    // All counting is finished before the first posting is passed. Counting takes the bare
    // document number, while the posting passed later keeps its upper bits.
    for (const auto& [e, docs] : lists)
      for (uint32_t d : docs) stats.CountOccurrence(e, static_cast<int32_t>(d & kDocumentMask));
    for (const auto& [e, docs] : lists)
      for (uint32_t d : docs) stats.PostingCallback(e, &d, 256);
  }
  // Both words are copied while the page is pinned, since r points into a cache page that may be
  // reused after the release.
  std::pair<uint32_t, uint32_t> Record(int32_t e) {
    LRUPin pin;
    uint32_t* r = stats.Lookup(e, 0, &pin);
    std::pair<uint32_t, uint32_t> out{r[0], r[1]};
    pin.Release(1);
    return out;
  }
};

TEST_F(PostingsPass, SinglePostingsStayInlineAndLongerOnesGoToLists) {
  Pass({{1, {0x10000004}}, {2, {3, 0x20000009, 12}}, {3, {}}});
  // With a frequency of 1 the second word of the record is the posting itself, upper bits
  // included.
  EXPECT_EQ(Record(1), (std::pair<uint32_t, uint32_t>{1, 0x10000004}));
  EXPECT_EQ(Record(2).first, 3u);
  EXPECT_EQ(Words(stats.ElementPostings(1)), (std::vector<uint32_t>{0x10000004}));
  // Words sorts by the whole word, so the posting of document 9 comes last because of its upper
  // bits.
  EXPECT_EQ(Words(stats.ElementPostings(2)), (std::vector<uint32_t>{3, 12, 0x20000009}));
  EXPECT_TRUE(Words(stats.ElementPostings(3)).empty());
  EXPECT_TRUE(Words(stats.ElementPostings(99)).empty());
  EXPECT_EQ(postings->PostingCount(), 3) << "the inline posting is not in the store";

  // A second posting moves the inline one into a list.
  uint32_t next = 0x30000011;
  stats.AddElementPosting(1, &next, 256);
  EXPECT_EQ(Record(1).first, 2u);
  EXPECT_EQ(Words(stats.ElementPostings(1)), (std::vector<uint32_t>{0x10000004, 0x30000011}));
  uint32_t more = 40;
  stats.AddElementPosting(2, &more, 256);
  EXPECT_EQ(Words(stats.ElementPostings(2)), (std::vector<uint32_t>{3, 12, 40, 0x20000009}));
  // Element 1 now has two postings in the store and element 2 has four. The call also raised the
  // frequency, without a CountOccurrence.
  EXPECT_EQ(postings->PostingCount(), 6);
}

TEST_F(PostingsPass, RemovingPostingsDownToOneMovesItInline) {
  Pass({{1, {2, 5, 9, 14}}, {2, {6}}});
  uint32_t from = 0, to = 9;
  // The upper bound is exclusive: documents 2 and 5 go and 9 stays. The result tells that
  // something was removed, not how many, as it is 1 for two postings.
  EXPECT_EQ(stats.RemovePostings(1, &from, &to), 1);
  EXPECT_EQ(Words(stats.ElementPostings(1)), (std::vector<uint32_t>{9, 14}));
  from = 10;
  to = 0x20000000 | 15;  // bounds compare on 28 bits
  EXPECT_EQ(stats.RemovePostings(1, &from, &to), 1);
  // Removing 14 leaves one posting, so 9 moves back into the record and the store is left empty.
  EXPECT_EQ(Record(1), (std::pair<uint32_t, uint32_t>{1, 9}));
  EXPECT_EQ(postings->PostingCount(), 0);
  from = 0;
  to = 6;
  EXPECT_EQ(stats.RemovePostings(2, &from, &to), 0) << "the range ends before document 6";
  to = 7;
  EXPECT_EQ(stats.RemovePostings(2, &from, &to), 1);
  // An emptied record has frequency 0 and all ones in its second word, where an inline posting
  // would be.
  EXPECT_EQ(Record(2), (std::pair<uint32_t, uint32_t>{0, 0xFFFFFFFFu}));
  EXPECT_EQ(stats.RemovePostings(2, &from, &to), 0);
}

TEST_F(PostingsPass, WeightsFollowDocumentFrequencies) {
  stats.SetWeightFlag(1);
  // Documents 0 and 1 go to element 1 and the other six to element 2, which gives the 2 and 6 of 8
  // in the logarithms below.
  for (int32_t d = 0; d < 8; ++d) stats.CountOccurrence(d < 2 ? 1 : 2, d);
  uint32_t w = 0;
  stats.PostingCallback(1, &w, 256);
  EXPECT_DOUBLE_EQ(stats.CurrentWeight(), std::log(8.0 / 2.0) + 1.0);
  // The same posting word serves both elements, as the weight depends on the element's frequency:
  // about 2.39 for element 1 and 1.29 for the more common element 2.
  stats.PostingCallback(2, &w, 256);
  EXPECT_DOUBLE_EQ(stats.CurrentWeight(), std::log(8.0 / 6.0) + 1.0);
  // A frequency of zero gives weight 0 instead of a division by zero.
  EXPECT_EQ(IdfWeight(8, 0), 0.0);
}

}  // namespace
