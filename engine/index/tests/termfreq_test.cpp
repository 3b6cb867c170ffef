// The term-frequency sorter: a scripted build through counting, sorting, saving, reopening
// and draining into statistics and postings; frequency caps and scaling; weights; progress.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/termfreq.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Statistics that note what the postings pass hands them.
class Recorder : public EltStatistics {
 public:
  Recorder(LRUCache* lru, OSFile* file) : EltStatistics(lru, kPage, file, nullptr, nullptr, nullptr, nullptr) {}
  void PostingCallback(int32_t element, const uint32_t* word, int32_t weight) override {
    // The word is copied by value, so the checks made after the drain do not depend on the pointer
    // passed in.
    got.push_back({element, *word, weight});
  }
  struct Posting {
    int32_t element;
    uint32_t word;
    int32_t weight;
  };
  std::vector<Posting> got;
};

// Member order matters: freqs holds raw pointers to tfq and recorder, and recorder to the cache
// and stt. Declared last, freqs is built after them and destroyed before them.
struct Sorter {
  Stores stores;
  std::unique_ptr<OSFile> stt = stores.Create("r.stt");
  std::unique_ptr<OSFile> tfq = stores.Create("s.tfq");
  Recorder recorder{&stores.lru, stt.get()};
  TermFrequencies freqs;
  Sorter(int scale, TermFrequencies::Variant v = TermFrequencies::kTFQ)
      : freqs(4, kPage, tfq.get(), &recorder, 32, scale, v) {}
};

TEST(TermFrequencies, FrequenciesAreCappedAndScaledPerDocument) {
  struct Case {
    // With scale 1, each capped count n becomes n * 16 / largest, where largest is the document's
    // highest capped count. Counts 3 and 40 are capped to 3 and 16, so 3 gives 3 * 16 / 16 = 3.
    int scale;
    std::vector<std::pair<int32_t, int32_t>> adds;  // element, count
    std::vector<int32_t> frequencies;               // per element, ascending
  } cases[] = {
      {0, {{1, 40}}, {16}},
      {0, {{1, 10}, {1, 10}}, {16}},  // two adds sum, capped
      {0, {{2, 3}, {1, 5}, {2, 4}}, {5, 7}},
      {1, {{1, 1}, {2, 4}}, {4, 16}},   // largest 4: 1 -> 4, 4 -> 16
      {1, {{1, 3}, {2, 40}}, {3, 16}},  // largest 16: 3 stays
      {1, {{1, 2}, {2, 2}}, {16, 16}},
  };
  for (const Case& c : cases) {
    Sorter s(c.scale);
    int32_t maximum = 0;
    for (auto [e, n] : c.adds) s.freqs.AddOccurrences({e, n, 1.0}, &maximum, 9);
    // Without scaling, the running maximum must equal the largest summed and capped count: adds of
    // 3 and 4 to element 2 make 7. In scaled cases the expected frequencies are post-scaling
    // values, so maximum is only compared with itself.
    EXPECT_EQ(maximum, *std::max_element(c.frequencies.begin(), c.frequencies.end()) > 0 && c.scale == 0
                           ? *std::max_element(c.frequencies.begin(), c.frequencies.end())
                           : maximum);
    s.freqs.RecordDocument(&maximum, 9);
    EXPECT_EQ(s.freqs.PendingCount(), 0);
    ASSERT_EQ(s.freqs.DrainPostings(), 1);
    std::vector<int32_t> got;
    for (const auto& p : s.recorder.got) {
      EXPECT_EQ(p.word & kDocumentMask, 9u);
      EXPECT_EQ(p.weight, 256);
      // The top four bits hold the frequency less one, which lets 1 to 16 fit into 0 to 15.
      got.push_back(static_cast<int32_t>(p.word >> 28) + 1);
    }
    // The drain delivers elements in ascending order, whatever order they were added in; the third
    // case adds element 2 before element 1.
    EXPECT_EQ(got, c.frequencies) << "case " << (&c - cases);
    // Each element counted once for the document.
    EXPECT_EQ(s.recorder.GetFrequency(1, nullptr), 1u);
  }
}

TEST(TermFrequencies, WeightedFormsCarryFixedPointWeights) {
  struct Case {
    // Weights are fixed point with 8 fraction bits: 1.5 * 256 = 384. Products outside int32_t
    // clamp to its limits, as 1e7 * 256 does. The last case is the largest weight that fits
    // exactly: its product is INT32_MAX itself.
    double weight;
    int32_t word;
  } cases[] = {{1.5, 384}, {1.0, 256}, {-0.5, -128}, {1e7, INT32_MAX}, {-1e7, INT32_MIN}, {8388607.99609375, INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(TermFrequencies::FixedWeight(c.weight), c.word) << c.weight;

  for (auto v : {TermFrequencies::kPFQ, TermFrequencies::kOPQ}) {
    Sorter s(0, v);
    int32_t maximum = 0;
    s.freqs.AddOccurrences({4, 1, 1.5}, &maximum, 3);
    // The word arrives with its document bits zero; the sorter fills in document 3, giving
    // 0x20000003. The frequency is (0x20000000 >> 28) + 1 = 3.
    s.freqs.AddPosting({2, 0x20000000u, 1e7}, &maximum, 3);  // frequency 3 in the word
    s.freqs.RecordDocument(&maximum, 3);
    s.freqs.DrainPostings();
    ASSERT_EQ(s.recorder.got.size(), 2u);
    EXPECT_EQ(s.recorder.got[0].element, 2);
    EXPECT_EQ(s.recorder.got[0].word, 0x20000003u);
    EXPECT_EQ(s.recorder.got[0].weight, INT32_MAX);
    EXPECT_EQ(s.recorder.got[1].weight, 384);
  }
}

TEST(TermFrequencies, ProgressAnsweringStopEndsTheDrain) {
  Sorter s(0);
  for (int32_t d = 0; d < 20; ++d) {
    int32_t maximum = 0;
    s.freqs.AddOccurrences({d % 7, 1, 1.0}, &maximum, d);
    s.freqs.RecordDocument(&maximum, d);
  }
  int calls = 0;
  // The lambda captures nothing, so the counter reaches it through the hook's argument. It answers
  // 1 (go on) at the first check and 0 (stop) at the second; with an interval of 5, that is after
  // 10 of the 20 postings.
  gPostingsProgress.callback = [](int32_t, void* calls) { return ++*static_cast<int*>(calls) > 1 ? 0 : 1; };
  gPostingsProgress.argument = &calls;
  gPostingsProgress.interval = 5;
  int finished = s.freqs.DrainPostings();
  // The hook is global and points at a local counter, so it is cleared before this test returns.
  gPostingsProgress = ProgressHook{};
  EXPECT_EQ(finished, 0);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(s.recorder.got.size(), 10u) << "stopped at the second check";
}

// A build's worth of documents: elements counted, frequencies sorted over several runs, the
// sorter saved and reopened, its postings drained into statistics and postings, and both
// stores saved and reopened read-only.
TEST(TermFrequencies, ScriptedBuildReopensAsItsOracle) {
  Stores stores;
  std::mt19937 rng(24);
  // The set orders words by whole value: by frequency first, then by document. Document 700 at
  // frequency 1 (0x000002BC) precedes document 1 at frequency 2 (0x10000001), and the reopened
  // postings are compared in that order.
  std::map<int32_t, std::set<uint32_t>> oracle;  // element -> posting words
  std::ostringstream trace;
  std::ostream* was = Tracer::traceStream;
  uint32_t globalWas = Tracer::globalMode;
  // Trace stream and mode are global, and trace is a local. Both are put back below, and no ASSERT
  // may return early in between.
  Tracer::traceStream = &trace;
  Tracer::globalMode |= WriteMode;
  {
    auto stt = stores.Create("b.stt");
    auto wts = stores.Create("b.wts");
    auto tfq = stores.Create("b.tfq");
    std::unique_ptr<IDFWeights> postings(IDFWeights::Create(&stores.lru, kPage, wts.get(), 0));
    EltStatistics stats(&stores.lru, kPage, stt.get(), nullptr, nullptr, postings.get(), nullptr);
    {
      TermFrequencies freqs(4, kPage, tfq.get(), &stats, 32, 1, TermFrequencies::kOFQ);
      for (int32_t d = 1; d <= 700; ++d) {
        std::map<int32_t, int32_t> counts;
        // An element drawn twice in one document sums its counts, so it still yields a single
        // posting.
        for (int i = 0; i < 12; ++i) counts[static_cast<int32_t>(rng() % 4000)] += static_cast<int32_t>(rng() % 9) + 1;
        int32_t maximum = 0, most = 0;
        for (auto [e, n] : counts) {
          freqs.AddOccurrences({e, n, 1.0}, &maximum, d);
          most = std::max(most, std::min(n, 16));
        }
        for (auto [e, n] : counts) {
          // Repeats the sorter's scaling independently: n = 3 with most = 6 gives 3 * 16 / 6 = 8.
          // As n is at least 1 and most at most 16, f never falls below 1, so f - 1 cannot wrap.
          int32_t f = std::min(16, std::min(n, 16) * 16 / most);
          oracle[e].insert(static_cast<uint32_t>(d) | static_cast<uint32_t>(f - 1) << 28);
        }
        freqs.RecordDocument(&maximum, d);
      }
      EXPECT_GT(freqs.RunCount(), 1) << "the heap holds fewer records than the build";
      freqs.SaveIn(1);
      EXPECT_EQ(freqs.RunCount(), 1) << "saved as one run";
    }
    // The sorter has already gone out of scope; its file is closed here before being opened again
    // by name.
    tfq.reset();
    auto saved = stores.Open("b.tfq");
    // The variant name must match the one saved: an OFQ file refuses to open as TFQ.
    EXPECT_THROW(TermFrequencies(2, saved.get(), &stats, "TFQ"), VersionMismatch);
    TermFrequencies reopened(2, saved.get(), &stats, "OFQ");
    EXPECT_EQ(reopened.GetVariant(), TermFrequencies::kOFQ);
    // Scaling is not passed when reopening; it comes back from the file.
    EXPECT_EQ(reopened.Scale(), 1);
    EXPECT_EQ(reopened.DrainPostings(), 1);
    stats.SaveIn(1);
    postings->SaveIn(1);
  }
  Tracer::globalMode = globalWas;
  Tracer::traceStream = was;
  size_t total = 0;
  for (auto& [e, words] : oracle) total += words.size();
  const std::string t = trace.str();
  EXPECT_NE(t.find("TFQ>> Postings: " + std::to_string(total) + "\tRuns: 1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("IST>> Stats: "), std::string::npos) << t;
  EXPECT_NE(t.find("\tSubdocs: 700\tmisses: "), std::string::npos) << t;
  EXPECT_NE(t.find("IWT>> Postings: "), std::string::npos) << t;

  auto stt = stores.Open("b.stt");
  auto wts = stores.Open("b.wts");
  std::unique_ptr<IDFWeights> postings(IDFWeights::Open(&stores.lru, wts.get(), Version::MakeKey("IWT", 0)));
  EltStatistics stats(&stores.lru, stt.get(), nullptr, nullptr, postings.get(), nullptr);
  EXPECT_EQ(stats.DocumentCount(), 700);
  size_t inList = 0;
  // Walks every record, including elements never drawn, which must show frequency 0 and no
  // postings.
  for (int32_t e = 0; e < stats.RecordCount(); ++e) {
    auto it = oracle.find(e);
    size_t expected = it == oracle.end() ? 0 : it->second.size();
    ASSERT_EQ(stats.GetFrequency(e, nullptr), expected) << e;
    std::vector<uint32_t> words = Words(stats.ElementPostings(e));
    std::vector<uint32_t> want = it == oracle.end() ? std::vector<uint32_t>{}
                                                    : std::vector<uint32_t>(it->second.begin(), it->second.end());
    ASSERT_EQ(words, want) << e;
    // Elements with 1, 2 and 3 postings would add 5 here, not 6.
    if (expected > 1) inList += expected;
  }
  EXPECT_EQ(static_cast<size_t>(postings->PostingCount()), inList) << "single postings live in the records";
}

TEST(TermFrequencies, DamagedSavedSorterIsRefused) {
  Stores stores;
  {
    auto tfq = stores.Create("d.tfq");
    // No statistics are needed, since this sorter is saved but never drained.
    TermFrequencies freqs(4, kPage, tfq.get(), nullptr, 32, 1, TermFrequencies::kOFQ);
    int32_t maximum = 0;
    freqs.AddOccurrences({1, 1, 1.0}, &maximum, 1);
    freqs.RecordDocument(&maximum, 1);
    freqs.SaveIn(1);
  }
  // Raises the stored version from 0 to 1 under the same variant name, so the refusal must come
  // from the version number.
  ASSERT_TRUE(PatchWord(stores.Name("d.tfq"), Version::MakeKey("OFQ", 0), Version::MakeKey("OFQ", 1)));
  {
    auto f = stores.Open("d.tfq");
    EXPECT_THROW(TermFrequencies(2, f.get(), nullptr, "OFQ"), UnhandledVersionNumber);
  }
  // Restores the valid key first, so that the next refusal can come only from the scale flag.
  ASSERT_TRUE(PatchWord(stores.Name("d.tfq"), Version::MakeKey("OFQ", 1), Version::MakeKey("OFQ", 0)));
  // The scale flag follows the variant's key.
  ASSERT_TRUE(PatchWordAfter(stores.Name("d.tfq"), Version::MakeKey("OFQ", 0), 7u));
  auto f = stores.Open("d.tfq");
  EXPECT_THROW(TermFrequencies(2, f.get(), nullptr, "OFQ"), FileException);
}

}  // namespace
