// The term-statistics pass over fake terms and postings: what reaches the accumulator and the
// store, invalid postings, the progress hook and its stop, and that every object it is
// handed is destroyed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corpus/document.h"
#include "corpus/indexedcorpus.h"
#include "corpus/termstats.h"
#include "ovkit/exception.h"

using namespace orvane;

namespace {

int gLive = 0;

struct PostingData {
  uint32_t code, frequency, first, second;
};

class FakePosting : public Posting {
 public:
  explicit FakePosting(PostingData d) : d_(d) { ++gLive; }
  ~FakePosting() override { --gLive; }
  uint32_t GetCode() override { return d_.code; }
  uint32_t GetFrequency() override { return d_.frequency; }
  uint32_t GetFirst() override { return d_.first; }
  uint32_t GetSecond() override { return d_.second; }

 private:
  PostingData d_;
};

class FakePostings : public PostingIterator {
 public:
  explicit FakePostings(std::vector<PostingData> p) : p_(std::move(p)) { ++gLive; }
  ~FakePostings() override { --gLive; }
  bool Next(Posting** posting) override {
    if (at_ == p_.size()) return false;
    *posting = new FakePosting(p_[at_++]);
    return true;
  }

 private:
  std::vector<PostingData> p_;
  size_t at_ = 0;
};

class FakeTerm : public IndexTerm {
 public:
  FakeTerm(uint32_t id, std::vector<PostingData> postings, int32_t* selector)
      : id_(id), postings_(std::move(postings)), selector_(selector) {
    ++gLive;
  }
  ~FakeTerm() override { --gLive; }
  PostingIterator* StartPostingIteration(int32_t selector) override {
    *selector_ = selector;
    return new FakePostings(postings_);
  }
  void GetKey(uint32_t key[3]) override {
    key[0] = id_;
    key[1] = id_ + 1;
    key[2] = id_ + 2;
  }
  uint32_t id_;

 private:
  std::vector<PostingData> postings_;
  int32_t* selector_;
};

class PlainTerm : public Term {
 public:
  PlainTerm() { ++gLive; }
  ~PlainTerm() override { --gLive; }
};

// Terms 0..count-1; term i has the postings the maker gives it. Stops when told.
class FakeTerms : public TermIterator {
 public:
  using Maker = std::vector<PostingData> (*)(uint32_t);
  FakeTerms(uint32_t count, Maker maker) : count_(count), maker_(maker) { ++gLive; }
  ~FakeTerms() override { --gLive; }
  bool Next(Term** term) override {
    if (stopped || given == count_) return false;
    *term = plain ? static_cast<Term*>(new PlainTerm) : new FakeTerm(given, maker_(given), &selector);
    ++given;
    return true;
  }
  int32_t Stop() override {
    stopped = true;
    stoppedAfter = given;
    return 0;
  }

  bool stopped = false, plain = false;
  uint32_t given = 0, stoppedAfter = 0;
  int32_t selector = -1;

 private:
  uint32_t count_;
  Maker maker_;
};

class Accumulator : public TermStatsAccumulator {
 public:
  void AddPosting(uint32_t code, uint32_t frequency, uint32_t first, uint32_t second) override {
    log += "+" + std::to_string(code) + ":" + std::to_string(frequency) + ":" + std::to_string(first) + ":" +
           std::to_string(second) + " ";
  }
  void FinishTerm() override { log += "| "; }
  std::string log;
};

class Store : public TermStatsStore {
 public:
  void NewEntry(uint32_t* key, IndexTerm*, TermStatsEntry** entry) override {
    entries.push_back({0xDEADBEEF, {0, 0, 0}});
    *key = static_cast<uint32_t>(entries.size());
    *entry = &entries.back();
  }
  std::vector<TermStatsEntry> entries;

  Store() { entries.reserve(1000); }
};

std::vector<PostingData> MixedPostings(uint32_t i) {
  if (i == 0) return {{5, 2, 10, 11}, {0x1FFFFFFF, 100, 0, 0}, {0x1FFFFFFE, 3, 12, 13}};
  if (i == 1) return {{0xFFFFFFFF, 7, 0, 0}, {0x3FFFFFFF, 8, 0, 0}};  // all invalid
  return {{0x40000009, 1, 1, 1}};                                     // a flag bit is no invalid mark
}

std::vector<PostingData> OnePosting(uint32_t) { return {{1, 1, 0, 0}}; }

class TermStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLive = 0;
    gTermStatisticsHook = TermStatisticsHook{};
  }
  void TearDown() override {
    gTermStatisticsHook = TermStatisticsHook{};
    EXPECT_EQ(gLive, 0);
  }
};

TEST_F(TermStatsTest, SumsValidPostingsAndCopiesKeys) {
  FakeTerms terms(3, &MixedPostings);
  Accumulator acc;
  Store store;
  CollectTermStatistics(&terms, nullptr, &acc, &store, 6);
  EXPECT_EQ(terms.selector, 6);
  EXPECT_EQ(acc.log, "+5:2:10:11 +536870910:3:12:13 | | +1073741833:1:1:1 | ");
  ASSERT_EQ(store.entries.size(), 3u);
  EXPECT_EQ(store.entries[0].frequencySum, 5u);
  EXPECT_EQ(store.entries[1].frequencySum, 0u);  // every posting invalid
  EXPECT_EQ(store.entries[2].frequencySum, 1u);
  EXPECT_EQ(store.entries[1].key[0], 1u);
  EXPECT_EQ(store.entries[1].key[2], 3u);
}

TEST_F(TermStatsTest, AccumulatorAndStoreAreEachOptional) {
  FakeTerms onlyAcc(3, &MixedPostings), onlyStore(3, &MixedPostings), neither(3, &MixedPostings);
  Accumulator acc;
  Store store;
  CollectTermStatistics(&onlyAcc, nullptr, &acc, nullptr, 0);
  CollectTermStatistics(&onlyStore, nullptr, nullptr, &store, 0);
  CollectTermStatistics(&neither, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(acc.log, "+5:2:10:11 +536870910:3:12:13 | | +1073741833:1:1:1 | ");
  EXPECT_EQ(store.entries.size(), 3u);
  EXPECT_EQ(neither.given, 3u);
}

int StopAlways(Term*, void* argument) {
  ++*static_cast<int*>(argument);
  return 0;
}

int KeepGoing(Term* term, void* argument) {
  static_cast<std::vector<uint32_t>*>(argument)->push_back(static_cast<FakeTerm*>(term)->id_);
  return 1;
}

TEST_F(TermStatsTest, ProgressHookCountsTermsAndStops) {
  FakeTerms all(250, &OnePosting);
  CollectTermStatistics(&all, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(all.given, 250u);
  EXPECT_FALSE(all.stopped);

  int calls = 0;
  gTermStatisticsHook.function = &StopAlways;
  gTermStatisticsHook.argument = &calls;
  FakeTerms stopping(250, &OnePosting);
  Store store;
  CollectTermStatistics(&stopping, nullptr, nullptr, &store, 0);
  EXPECT_EQ(stopping.stoppedAfter, 100u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(store.entries.size(), 100u);

  std::vector<uint32_t> seen;
  gTermStatisticsHook = TermStatisticsHook{&KeepGoing, &seen, 30};
  FakeTerms counted(100, &OnePosting);
  CollectTermStatistics(&counted, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(seen, (std::vector<uint32_t>{29, 59, 89}));
}

TEST_F(TermStatsTest, TermWithoutPostingsIsRefused) {
  FakeTerms terms(2, &OnePosting);
  terms.plain = true;
  EXPECT_THROW(CollectTermStatistics(&terms, nullptr, nullptr, nullptr, 0), InvalidArgument);
}

class Corpus : public IndexedCorpus {
 public:
  Document* GetDocument(uint32_t) override { return nullptr; }
  TermIterator* StartTermIteration(int32_t argument) override {
    this->argument = argument;
    return new FakeTerms(4, &OnePosting);
  }
  int32_t argument = -1;
};

TEST_F(TermStatsTest, CorpusPassWalksAllTermsAndDestroysTheIteration) {
  Corpus corpus;
  Store store;
  CollectCorpusTermStatistics(&corpus, nullptr, nullptr, &store, 1);
  EXPECT_EQ(corpus.argument, 0);
  EXPECT_EQ(store.entries.size(), 4u);
}

}  // namespace
