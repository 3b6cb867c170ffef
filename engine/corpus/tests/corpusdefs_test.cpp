// The corpus defaults: document frequency by code or by text, the policy classes' capability
// records, and the term-statistics base.
#include "corpus/corpusdefs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "corpus/dbpolicy.h"
#include "corpus/idftypes.h"
#include "corpus/term.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

// Knows texts and counts by code; notes what it was asked.
class CountingCorpus : public Corpus {
 public:
  // An unknown text leaves the record as it was. A hit writes just the code, so the count takes a
  // second call, by that code.
  bool LookupTerm(const char* text, CorpusTermRecord* record) override {
    ++lookups;
    auto it = codes.find(text);
    if (it == codes.end()) return false;
    record->code = it->second;
    return true;
  }
  // Counts the call before searching, so a failed request counts too; the test reads byCode to see
  // whether the default code got this far.
  bool GetFrequencyByCode(uint32_t code, uint32_t* frequency) override {
    ++byCode;
    auto it = counts.find(code);
    if (it == counts.end()) return false;
    *frequency = it->second;
    return true;
  }
  uint32_t SettingsWord() override { return 0x5A; }
  std::map<std::string, uint32_t> codes;
  std::map<uint32_t, uint32_t> counts;
  int lookups = 0, byCode = 0;
};

// The corpus pointer decides how a term is counted: by code in its own corpus, by text in another.
// The text pointer is kept, not copied, so it must outlive the term, as the literals here do.
class FixedTerm : public Term {
 public:
  FixedTerm(CorpusInterface* corpus, uint32_t code, const char* text) : corpus_(corpus), code_(code), text_(text) {}
  CorpusInterface* GetCorpus() override { return corpus_; }
  uint32_t* GetEntryCode(uint32_t* code) override {
    *code = code_;
    return code;
  }
  // Appends without clearing, so a caller that reuses one buffer has to empty it between terms.
  void StringRepresentation(TxBuffer* buffer) override { buffer->Append(text_); }

 private:
  CorpusInterface* corpus_;
  uint32_t code_;
  const char* text_;
};

}  // namespace

// The maps disagree on purpose: code 4 counts 7, while the text "wind" has code 3 and counts 9, so
// each result shows which way was taken.
TEST(CorpusDefaults, DocumentFrequencyByCodeForItsOwnTermsAndByTextForOthers) {
  CountingCorpus corpus, other;
  corpus.codes = {{"wind", 3}};
  corpus.counts = {{3, 9}, {4, 7}};
  FixedTerm own(&corpus, 4, "calm");
  EXPECT_EQ(corpus.DocumentFrequency(&own, nullptr), 7.0);
  EXPECT_EQ(corpus.lookups, 0);  // the text was never looked at

  // "gnu" has no code in this corpus, so the answer is 1.0 and not 0, although asking by its code
  // 4 would have found 7.
  FixedTerm unknown(&other, 4, "gnu");
  corpus.byCode = 0;
  EXPECT_EQ(corpus.DocumentFrequency(&unknown, nullptr), 1.0);
  EXPECT_EQ(corpus.byCode, 0);  // a failed look-up never asks by code
  // The text buffer starts empty again for the next term.
  FixedTerm foreign(&other, 4, "wind");
  EXPECT_EQ(corpus.DocumentFrequency(&foreign, nullptr), 9.0);  // by its text, not its code
  // A text passed in wins over the term's own, which would have given 9.
  EXPECT_EQ(corpus.DocumentFrequency(&foreign, "calm"), 1.0);   // a text the corpus does not know
  // Code 5 has no count, and the text is not tried as a second way: "wind" would have given 9.
  FixedTerm uncounted(&corpus, 5, "wind");
  EXPECT_EQ(corpus.DocumentFrequency(&uncounted, nullptr), 1.0);
}

TEST(CorpusDefaults, TheEmptyBodies) {
  Corpus corpus;
  CorpusTermRecord record{};
  uint32_t frequency = 0;
  EXPECT_FALSE(corpus.GetFrequencyByText("wind", &record, &frequency));
  EXPECT_EQ(corpus.ScoreQueryString("wind", nullptr, nullptr, nullptr, 0, 0, nullptr), nullptr);
  EXPECT_EQ(corpus.GetTermByText("wind"), nullptr);
  // The default still returns an iterator, never null here, and the caller owns it; it ends at the
  // first call.
  std::unique_ptr<SubdocIterator> postings(corpus.StartPostingIteration(0));
  SubdocRegion* region;
  EXPECT_FALSE(postings->Next(&region));
  // Summary and size start out set, so the checks below prove that GetSummary overwrites both.
  const void* summary = &record;
  int32_t size = 5;
  EXPECT_EQ(corpus.GetSummary(&summary, &size, 0, 0), &NoSummaryKind);
  EXPECT_EQ(summary, nullptr);
  EXPECT_EQ(size, 0);
  EXPECT_EQ(corpus.GetNoDocument(), -1);
  CountingCorpus counting;
  CorpusSettings settings{};
  EXPECT_TRUE(counting.GetCorpusSettings(nullptr, &settings));
  EXPECT_EQ(settings.settings, 0x5Au);
  EXPECT_EQ(StatisticsLimit, 256);
}

namespace {

class TestDatabasePolicy : public DatabasePolicy {
 public:
  using DatabasePolicy::DatabasePolicy;
  void* OpenDatabase(void*, void*) override { return nullptr; }
  void* GetCorpusTable() override { return nullptr; }
};
// Replaces the virtual getter, to show that the store policy is asked for through it and not read
// from the constructor argument.
class OtherSetting : public TestDatabasePolicy {
 public:
  using TestDatabasePolicy::TestDatabasePolicy;
  int32_t GetSetting() override { return 42; }
};

}  // namespace

TEST(DatabasePolicy, ANullClassIsItsOwnAndTheStorePolicyFollowsTheSetting) {
  AVObj source;
  // With a null class the policy is entered under DatabasePolicy's own record. The source is
  // declared first, so it is destroyed after the policy.
  TestDatabasePolicy policy(&source, 3, nullptr);
  EXPECT_STREQ(DatabasePolicy::classVariable->name, "DatabasePolicy::Capability");
  EXPECT_STREQ(BuildDBPolicy::classVariable->name, "BuildDBPolicy::Capability");
  EXPECT_EQ(OrvaneCapability::Find(&source, DatabasePolicy::classVariable), &policy);
  EXPECT_EQ(OrvaneCapability::Find(&source, SimpleDatabasePolicy::Capability::classVariable), &policy);
  // The policy is not a BuildDBPolicy, so a search under that record finds nothing.
  EXPECT_EQ(OrvaneCapability::Find(&source, BuildDBPolicy::classVariable), nullptr);
  EXPECT_EQ(policy.GetStorePolicy(), 3);
  AVObj second;
  OtherSetting replaced(&second, 3, nullptr);
  EXPECT_EQ(replaced.GetStorePolicy(), 42);
}

namespace {

class ClearCount : public TermStatisticsStore {
 public:
  void Clear() override { ++clears; }
  int clears = 0;
};

class Stats : public TermStatistics {
 public:
  using TermStatistics::TermStatistics;
  void RecordOccurrences(const uint32_t*, uint32_t, void*) override { ++count_; }
  // Hands the key itself back, so that LookupStatistics can be checked by comparing pointers.
  void* FindStatistics(const uint32_t* key, void*) override { return const_cast<uint32_t*>(key); }
  void StoreStatistics(const uint32_t*, const void*) override {}
};

}  // namespace

TEST(TermStatistics, ResetLookupAndTheUnsupportedOperations) {
  ClearCount store;
  // One object has a store and one has none: Reset must pass Clear on to the first and still zero
  // the count of the second.
  Stats withStore(&store), without;
  const uint32_t key[3] = {1, 2, 3};
  withStore.RecordOccurrences(key, 1, nullptr);
  without.RecordOccurrences(key, 1, nullptr);
  withStore.Reset();
  without.Reset();
  EXPECT_EQ(store.clears, 1);
  EXPECT_EQ(without.GetCount(), 0);
  // Starts at 9 so that the 0 below shows the flag was written.
  int32_t flag = 9;
  EXPECT_EQ(without.LookupStatistics(key, &flag, nullptr), key);
  EXPECT_EQ(flag, 0);
  EXPECT_THROW(without.AddOccurrences(key, 1, nullptr), SubclassResponsibility);
  std::unique_ptr<StatisticsRecordIterator> records(without.StartRecordIteration());
  std::unique_ptr<StatisticsCodeIterator> codes(without.StartCodeIteration());
  uint32_t code;
  void* record;
  EXPECT_FALSE(records->Next(&code, &record));
  EXPECT_FALSE(codes->Next(&code));
  EXPECT_EQ(without.GetRecordFor(key, 0, nullptr), nullptr);
}
