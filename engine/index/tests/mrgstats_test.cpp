// Merging a merge database's statistics and postings into a built database: frequencies, the
// run buffer under a buffer too small for one element, inline postings, the stored form.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/mrgstats.h"
#include "index/termfreq.h"
#include "ovkit/exception.h"
#include "ovkit/version.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

using Documents = std::map<int32_t, std::set<int32_t>>;  // document -> elements

// Maps and sets are walked in ascending order, so documents and elements go in sorted. Each
// element occurs once per document, and maximum starts again at 0 for each document.
void Count(TermFrequencies& freqs, const Documents& docs) {
  for (const auto& [doc, elements] : docs) {
    int32_t maximum = 0;
    for (int32_t e : elements) freqs.AddOccurrences({e, 1, 1.0}, &maximum, doc);
    freqs.RecordDocument(&maximum, doc);
  }
}

// Members are built from top to bottom: stores with its cache and files comes before what uses it,
// postings before destination, source before sourceFreqs. Reordering them could hand a constructor
// an object that is not built yet.
struct Merge {
  Stores stores;
  std::unique_ptr<OSFile> dstStt = stores.Create("d.stt"), dstWts = stores.Create("d.wts"),
                          dstTfq = stores.Create("d.tfq"), srcStt = stores.Create("m.stt"),
                          srcTfq = stores.Create("m.tfq");
  std::unique_ptr<IDFWeights> postings{IDFWeights::Create(&stores.lru, kPage, dstWts.get(), 0)};
  EltStatistics destination{&stores.lru, kPage, dstStt.get(), nullptr, nullptr, postings.get(), nullptr};
  MergeStatistics source{&stores.lru, kPage, srcStt.get(), nullptr, nullptr};
  TermFrequencies sourceFreqs{4, kPage, srcTfq.get(), &source, 32, 0, TermFrequencies::kOFQ};

  // The destination's postings are drained before freqs goes out of scope. The source's stay in
  // sourceFreqs, which is handed to PostingsMerge. The counts are map sizes, which fits documents
  // numbered from 0 without gaps.
  Merge(const Documents& dst, const Documents& src) {
    TermFrequencies freqs(4, kPage, dstTfq.get(), &destination, 32, 0, TermFrequencies::kTFQ);
    Count(freqs, dst);
    destination.SetDocumentCount(static_cast<int32_t>(dst.size()));
    EXPECT_EQ(freqs.DrainPostings(), 1);
    Count(sourceFreqs, src);
    source.SetDocumentCount(static_cast<int32_t>(src.size()));
  }
  std::vector<uint32_t> Postings(int32_t element) {
    std::vector<uint32_t> out;
    for (uint32_t w : Words(destination.ElementPostings(element))) out.push_back(w & kDocumentMask);
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Source element e goes to destination element e + shift.
std::vector<int32_t> Pairs(const Documents& src, int32_t shift) {
  std::set<int32_t> elements;
  for (const auto& d : src) elements.insert(d.second.begin(), d.second.end());
  std::vector<int32_t> pairs;
  // The list is flat, source then destination: elements 0 to 3 with a shift of 1 give 0, 1, 1, 2,
  // 2, 3, 3, 4.
  for (int32_t e : elements) pairs.insert(pairs.end(), {e, e + shift});
  return pairs;
}

TEST(PostingsMerge, PostingsAndFrequenciesReachTheDestination) {
  Documents dst = {{0, {1, 2}}, {1, {2}}, {2, {3}}};
  Documents src;
  // Element 0 is in all 300 documents, 1 in the 150 odd ones, 3 in the 150 even ones, and 2 only
  // in document 7.
  for (int32_t d = 0; d < 300; ++d) src[d] = {0, d % 2 ? 1 : 3};
  src[7].insert(2);
  struct Case {
    int32_t bufferBytes;
    bool flushesMidway;
  } cases[] = {{1 << 16, false}, {64, true}};
  for (const Case& c : cases) {
    Merge m(dst, src);
    std::vector<char> buffer(static_cast<size_t>(c.bufferBytes));
    PostingsMerge merge(&m.source, &m.destination, &m.sourceFreqs, buffer.data(), c.bufferBytes, 3);
    merge.Merge(Pairs(src, 1));
    ASSERT_EQ(merge.Completed(), 1);
    EXPECT_EQ(merge.Runs().FlushCount() > 1, c.flushesMidway);
    EXPECT_EQ(m.destination.DocumentCount(), 303);

    std::map<int32_t, std::vector<uint32_t>> expected;
    for (const auto& [doc, elements] : dst)
      for (int32_t e : elements) expected[e].push_back(static_cast<uint32_t>(doc));
    // The last argument of PostingsMerge, 3, moves the source's documents, and the pairs move its
    // elements by 1: element 2 of document 7 becomes element 3 of document 10, next to document 2
    // already there.
    for (const auto& [doc, elements] : src)
      for (int32_t e : elements) expected[e + 1].push_back(static_cast<uint32_t>(doc + 3));
    for (auto& [e, docs] : expected) {
      std::sort(docs.begin(), docs.end());
      EXPECT_EQ(m.Postings(e), docs) << "element " << e << " buffer " << c.bufferBytes;
      EXPECT_EQ(m.destination.GetFrequency(e, nullptr), docs.size()) << "element " << e;
    }
    // Element 3 held one inline posting (document 2) and gained one: a list of two.
    EXPECT_EQ(expected[3].size(), 2u);
    // The source's records are back to their frequencies, the transfer marks gone.
    EXPECT_EQ(m.source.GetFrequency(0, nullptr), 300u);
  }
}

TEST(PostingsMerge, FrequencyCodesStayWithTheirDocuments) {
  Merge m({{0, {5}}}, {});
  int32_t maximum = 0;
  m.sourceFreqs.AddOccurrences({5, 3, 1.0}, &maximum, 0);
  m.sourceFreqs.RecordDocument(&maximum, 0);
  // The source was built empty with a count of 0, which has to follow the document added by hand.
  m.source.SetDocumentCount(1);
  std::vector<char> buffer(4096);
  PostingsMerge merge(&m.source, &m.destination, &m.sourceFreqs, buffer.data(), 4096, 1);
  merge.Merge({5, 5});
  std::vector<uint32_t> words = Words(m.destination.ElementPostings(5));
  // One word from each side: the destination's document 0 and the source's document 0 moved to 0 +
  // 1 = 1.
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[1] & kDocumentMask, 1u);
  EXPECT_EQ(words[1] >> 28, 2u);  // three occurrences
}

TEST(PostingsMerge, PostingsOfUnmappedElementsStayOut) {
  // Source element 2's record holds its last document (1) in word 1, no destination element.
  Merge m({{0, {1}}, {1, {1}}}, {{0, {1, 2}}, {1, {2}}});
  std::vector<char> buffer(4096);
  PostingsMerge merge(&m.source, &m.destination, &m.sourceFreqs, buffer.data(), 4096, 2);
  // Only element 1 is mapped, and its source document 0 becomes 2. The two postings of element 2
  // are skipped and counted.
  merge.Merge({1, 1});
  EXPECT_EQ(m.Postings(1), (std::vector<uint32_t>{0, 1, 2}));
  EXPECT_EQ(m.destination.GetFrequency(1, nullptr), 3u);
  EXPECT_EQ(m.source.SkippedPostings(), 2);
}

TEST(PostingsMerge, DocumentsPastTheRunLimitAreRefused) {
  Merge m({{0, {1}}}, {{0, {1}}, {1, {1}}});
  std::vector<char> buffer(4096);
  // The base is 2^27 - 1, so the second source document would be 2^27, one bit too long for a
  // 27-bit number.
  PostingsMerge merge(&m.source, &m.destination, &m.sourceFreqs, buffer.data(), 4096, (1u << 27) - 1);
  EXPECT_THROW(merge.Merge({1, 1}), FatalException);
  // The statistics are no longer tied to the destination.
  EXPECT_EQ(m.source.Destination(), nullptr);
}

TEST(PostingsMerge, PostingsThatDisagreeWithTheirFrequencyAreRefused) {
  struct Case {
    uint32_t frequency;  // element 1's frequency, put in its record before the merge
    int32_t documents;   // the source's document count
  } cases[] = {{1, 3}, {3, 3}, {4, 2}};  // two postings each time
  for (const Case& c : cases) {
    Merge m({{0, {1}}}, {{0, {1}}, {1, {1}}});
    m.source.SetDocumentCount(c.documents);
    LRUPin pin;
    // Puts 1, 3 or 4 where two postings exist; the 4 is also more than the source's 2 documents.
    // The pin is released before the merge runs over the record.
    m.source.Lookup(1, 0, &pin)[0] = c.frequency | kAwaitingPostings;
    pin.Release(1);
    std::vector<char> buffer(4096);
    PostingsMerge merge(&m.source, &m.destination, &m.sourceFreqs, buffer.data(), 4096, 1);
    EXPECT_THROW(merge.Merge({1, 1}), FileException) << c.frequency;
  }
}

TEST(IDFMerge, AddsFrequenciesAndDocumentCounts) {
  Merge m({{0, {1}}, {1, {1, 2}}}, {{0, {0, 1}}, {1, {1}}, {2, {1}}});
  IDFMerge merge(&m.source, &m.destination);
  // Element 0 goes to the new element 4, and 1 stays 1. Frequencies add up, 2 + 3 = 5 for element
  // 1, and so do the documents, 2 + 3 = 5.
  merge.Merge({0, 4, 1, 1});
  EXPECT_EQ(m.destination.DocumentCount(), 5);
  EXPECT_EQ(m.destination.GetFrequency(1, nullptr), 5u);
  EXPECT_EQ(m.destination.GetFrequency(4, nullptr), 1u);
  int32_t out, in = 0;
  merge.TranslateTerm(&out, &in);
  EXPECT_EQ(out, 4);
  // The new element has no list yet.
  LRUPin pin;
  EXPECT_EQ(m.destination.Lookup(4, 0, &pin)[1], 0xFFFFFFFFu);
  pin.Release(0);
}

TEST(MergeStatistics, SavesUnderItsOwnKeyAndChecksItOnOpening) {
  Stores stores;
  {
    auto file = stores.Create("m.stt");
    MergeStatistics s(&stores.lru, kPage, file.get(), nullptr, nullptr);
    LRUPin pin;
    // Word 0 of a record is its frequency: the 9 comes back from GetFrequency after reopening.
    s.RecordForCounting(6, &pin)[0] = 9;
    pin.Release(1);
    s.SetDocumentCount(4);
    s.SaveIn(1);
    EXPECT_EQ(s.VersionKey(), Version::MakeKey("MST", 0));
  }
  {
    auto file = stores.Open("m.stt");
    MergeStatistics s(&stores.lru, file.get(), nullptr, nullptr);
    EXPECT_EQ(s.DocumentCount(), 4);
    EXPECT_EQ(s.GetFrequency(6, nullptr), 9u);
  }
  // Another name in the key is a mismatch; the right name with another number is a version the
  // class does not handle.
  struct Case {
    uint32_t key;
    bool mismatch;
  } cases[] = {{Version::MakeKey("IST", 0), true}, {Version::MakeKey("MST", 1), false}};
  for (const Case& c : cases) {
    std::string name = stores.Name("m.stt");
    std::string copy = stores.Name("c.stt");
    std::ifstream in(name, std::ios::binary);
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << in.rdbuf();
    // Each case patches a new copy of the intact file. The assertion stops the test if the key was
    // not replaced, since the open would then prove nothing.
    ASSERT_TRUE(PatchWord(copy, Version::MakeKey("MST", 0), c.key));
    auto file = stores.Open("c.stt");
    if (c.mismatch)
      EXPECT_THROW(MergeStatistics(&stores.lru, file.get(), nullptr, nullptr), VersionMismatch);
    else
      EXPECT_THROW(MergeStatistics(&stores.lru, file.get(), nullptr, nullptr), UnhandledVersionNumber);
  }
}

TEST(PostingRunBuffer, CountWordsKeepTheirFrequency) {
  // Covers both sides of 0x08000000, the bit set in every count word. 0x07FFFFFF and 0x0FFFFFFF
  // differ in that bit alone, so other bits of the word have to tell them apart for FrequencyOf to
  // give both back.
  for (uint32_t f : {1u, 7u, 0x07FFFFFFu, 0x08000000u, 0x0FFFFFFFu, 0x7FFFFFFFu}) {
    uint32_t w = PostingRunBuffer::CountWord(f);
    EXPECT_NE(w & 0x08000000u, 0u);
    EXPECT_NE(w, PostingRunBuffer::kContinuation);
    EXPECT_EQ(PostingRunBuffer::FrequencyOf(w), f);
  }
}

}  // namespace
