// Duplicate elimination by identity field before a merge, and the merge's progress lines.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "index/dbaux.h"
#include "index/ixcorpus.h"
#include "index/mrgxact.h"
#include "ovkit/xactlog.h"
#include "ovpol/policyoptions.h"
#include "ovkit/exception.h"
#include "ovkit/msgreg.h"
#include "pel/testing.h"
#include "tinydb.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

class ListResult : public ConstraintResult {
 public:
  explicit ListResult(std::vector<int32_t> members) : members_(std::move(members)) {}
  void Rewind(int) override { next_ = 0; }
  bool NextRun(int32_t* first, int32_t* last, int* member) override {
    // Member runs of one document, each after an empty non-member run.
    if (next_ >= 2 * members_.size()) return false;
    size_t i = next_++;
    *first = *last = members_[i / 2];
    *member = static_cast<int>(i % 2);
    if (!*member) *last = *first - 1;
    return true;
  }
  int32_t DocumentCount() override { return static_cast<int32_t>(members_.size()); }

 private:
  std::vector<int32_t> members_;
  size_t next_ = 0;
};

// Answers the members listed for a constraint text, none for any other; a text listed as
// broken raises.
class TableEvaluator : public ConstraintEvaluator {
 public:
  ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation&, MemoryStack*) override {
    seen.push_back(text);
    if (broken.count(text)) ORV_RAISE(FatalException, "bad constraint", "TestError");
    auto it = members.find(text);
    return new ListResult(it == members.end() ? std::vector<int32_t>{} : it->second);
  }
  std::map<std::string, std::vector<int32_t>> members;
  std::set<std::string> broken;
  std::vector<std::string> seen;
};

// The stand-in term universe has no terms to collect.
class NoElements : public FieldElementCollector {
 public:
  void Collect(FieldRegion*, uint32_t, HshStkMap*) override {}
};

std::string Url(int32_t i) { return "http://h/" + std::to_string(i) + ".htm"; }

class Duplicates : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& d : {dst_, src_}) {
      MakeDir(d);
      MakeDatabase(d, &terms_);
    }
    previous_ = SetConstraintEvaluator(&evaluator_);
    previousCollector_ = SetFieldElementCollector(&collector_);
    traceWas_ = Tracer::traceStream;
    modeWas_ = Tracer::globalMode;
    Tracer::traceStream = &trace_;
    Tracer::globalMode |= GoalMode | WarningMode;
  }
  void TearDown() override {
    SetConstraintEvaluator(previous_);
    SetFieldElementCollector(previousCollector_);
    Tracer::traceStream = traceWas_;
    Tracer::globalMode = modeWas_;
  }
  std::unique_ptr<DatabaseCorpus> Open(const std::string& d, int update) {
    return std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(d.c_str(), update));
  }

  pel::testing::ScratchDir dir_{"mrgxact"};
  std::string dst_ = dir_ / "dst", src_ = dir_ / "src";
  TermUniverseSupport terms_;
  PrivateDBPolicy policy_{nullptr, nullptr, &terms_};
  TableEvaluator evaluator_;
  ConstraintEvaluator* previous_ = nullptr;
  NoElements collector_;
  FieldElementCollector* previousCollector_ = nullptr;
  std::ostringstream trace_;
  std::ostream* traceWas_ = nullptr;
  uint32_t modeWas_ = 0;
};

TEST_F(Duplicates, EveryDestinationDocumentWithASourceValueGoes) {
  // The constraint of source 1's address also answers destination document 3, which holds the
  // same words but another address: only a document with the same text is a duplicate.
  evaluator_.members[IdentityConstraint("_url", Url(0).c_str())] = {0};
  evaluator_.members[IdentityConstraint("_url", Url(1).c_str())] = {1, 3};
  auto dst = Open(dst_, 1);
  auto src = Open(src_, 0);
  EXPECT_EQ(EliminateDuplicates("_URL", dst.get(), src.get(), 0), 2);
  std::vector<bool> valid;
  for (int32_t d = 0; d < kDocuments; ++d) valid.push_back(dst->IsDocumentValid(d));
  EXPECT_EQ(valid, (std::vector<bool>{false, false, true, true}));
  // One look-up per source document, under the lower-cased name.
  EXPECT_EQ(evaluator_.seen.size(), static_cast<size_t>(kDocuments));
  EXPECT_EQ(evaluator_.seen[2], IdentityConstraint("_url", Url(2).c_str()));
  std::string trace = trace_.str();
  EXPECT_NE(trace.find("Identity Field Name: _url"), std::string::npos);
  EXPECT_NE(trace.find("[Deleting duplicate document " + Url(1) + "]"), std::string::npos);
}

TEST_F(Duplicates, DocumentsWithoutOneValueOrAnUnusableConstraintAreKept) {
  auto dst = Open(dst_, 1);
  auto src = Open(src_, 0);
  // A field no document has: no value, a warning each, no look-up.
  EXPECT_EQ(EliminateDuplicates("author2", dst.get(), src.get(), 0), 0);
  EXPECT_TRUE(evaluator_.seen.empty());
  EXPECT_NE(trace_.str().find("% fieldCount is not 1; skipping this document ()"), std::string::npos);

  std::string bad = IdentityConstraint("_url", Url(0).c_str());
  evaluator_.broken.insert(bad);
  evaluator_.members[bad] = {0};
  evaluator_.members[IdentityConstraint("_url", Url(3).c_str())] = {3};
  EXPECT_EQ(EliminateDuplicates("_url", dst.get(), src.get(), 0), 1);
  EXPECT_TRUE(dst->IsDocumentValid(0));
  EXPECT_FALSE(dst->IsDocumentValid(3));
  EXPECT_NE(trace_.str().find("Unable to parse/compile constraint " + bad + " (Caught exception: "),
            std::string::npos);
}

TEST_F(Duplicates, WithManyMergedEveryValueIsReadOnceAndFoundByItsText) {
  // As many source documents as destination ones: the destination's values are read, none is
  // looked up, and a value whose look-up could not be made is found all the same.
  evaluator_.broken.insert(IdentityConstraint("_url", Url(0).c_str()));
  auto dst = Open(dst_, 1);
  auto src = Open(src_, 0);
  EXPECT_EQ(EliminateDuplicates("_url", dst.get(), src.get()), kDocuments);
  EXPECT_TRUE(evaluator_.seen.empty());
  for (int32_t d = 0; d < kDocuments; ++d) EXPECT_FALSE(dst->IsDocumentValid(d)) << d;
  EXPECT_NE(trace_.str().find("[Deleting duplicate document " + Url(3) + "]"), std::string::npos);
}

TEST(IdentityConstraint, AnyValueStaysOneLiteral) {
  // Quotes, parentheses, a trail byte 0x5C and one of 0x7C, white space.
  for (std::string value : {std::string("a\"b"), std::string("x) OR (y"), std::string("\x95\x5C.htm"),
                            std::string("\x83\x7C|"), std::string("")}) {
    std::string text = IdentityConstraint("url", value.c_str());
    std::string literal = "\"" + std::to_string(value.size()) + "\"" + value;
    EXPECT_EQ(text, "hasterm(\"3\"url, " + literal + ")") << value;
  }
}

TEST(MergeProgressLines, OpeningLineOnceThenTheCount) {
  std::ostringstream trace;
  std::ostream* was = Tracer::traceStream;
  uint32_t mode = Tracer::globalMode;
  Tracer::traceStream = &trace;
  Tracer::globalMode |= GoalMode;
  int64_t before = MergeCounters().fields;
  EXPECT_EQ(FieldCallback(0, nullptr), 1);
  EXPECT_EQ(FieldCallback(0, nullptr), 1);
  Tracer::traceStream = was;
  Tracer::globalMode = mode;
  std::string expected = before == 0 ? "Starting fields\n" : "";
  expected += "Fields: " + std::to_string(before + 5) + "\nFields: " + std::to_string(before + 10) + "\n";
  EXPECT_EQ(trace.str(), expected);
}

}  // namespace

namespace {

// Every source element keeps its number in the destination.
class SameTerms : public TermStoreMerger {
 public:
  std::vector<int32_t> MergeTerms(TermStore*, TermStore*, char*, int32_t bufferSize) override {
    ++calls;
    EXPECT_EQ(bufferSize, 2 * PolicyOptions::CachingPageSize);
    return {kWord, kWord, 3, 9};
  }
  int calls = 0;
};

class Transaction : public Duplicates {
 protected:
  void SetUp() override {
    Duplicates::SetUp();
    previousTerms_ = SetTermStoreMerger(&merger_);
  }
  void TearDown() override {
    SetTermStoreMerger(previousTerms_);
    Duplicates::TearDown();
  }
  int Run(const char* identity) {
    MergeTransaction merge(32, nullptr, 0, nullptr, dst_.c_str(), "source", src_.c_str(), "source", 8, identity, 2,
                           nullptr);
    merge.SetTermStoreMaker(&terms_);
    int done = 0;
    try {
      done = merge.PerformTransaction(1);
    } catch (const Exception& e) {
      std::ostringstream out;
      e.Print(out);
      last_ = out.str();
      throw;
    }
    performed_ = merge.Performed();
    return done;
  }
  std::string last_;
  SameTerms merger_;
  TermStoreMerger* previousTerms_ = nullptr;
  MergeTransaction::Strategy performed_ = MergeTransaction::kNotRun;
};

TEST_F(Transaction, WithoutMergePostingsFrequenciesAndCountsAreAddedAndCommitted) {
  ProgressHook hookBefore = gPostingsProgress;
  try {
    ASSERT_EQ(Run("_url"), 1);
  } catch (...) {
    FAIL() << last_;
  }
  EXPECT_EQ(performed_, MergeTransaction::kFrequencies);
  EXPECT_EQ(merger_.calls, 1);
  // The hooks are the caller's again.
  EXPECT_EQ(gPostingsProgress.callback, hookBefore.callback);
  auto dst = Open(dst_, 0);
  // Both databases hold the same four addresses, read at once (as many documents merged as the
  // destination holds): every destination document goes.
  for (int32_t d = 0; d < kDocuments; ++d) EXPECT_FALSE(dst->IsDocumentValid(d)) << d;
  uint32_t frequency = 0;
  dst->GetTermFrequency(kWord, &frequency);
  // The source's eight subdocuments came; the deleted documents took theirs from the count
  // (their postings stay, as the stand-in term universe names no elements to remove).
  EXPECT_EQ(frequency, 8u + 8u);
  EXPECT_EQ(dst->Statistics()->DocumentCount(), 0 + 8);
  EXPECT_NE(trace_.str().find("[Deleting duplicate document " + Url(2) + "]"), std::string::npos);
}

TEST_F(Transaction, AFailedMergeLeavesTheDestinationAsItWas) {
  SetTermStoreMerger(nullptr);
  evaluator_.members[IdentityConstraint("_url", Url(1).c_str())] = {1};
  TransactionLog* current = TransactionLog::current;
  EXPECT_THROW(Run("_url"), FatalException);
  EXPECT_EQ(TransactionLog::current, current);
  auto dst = Open(dst_, 0);
  EXPECT_TRUE(dst->IsDocumentValid(1));
  EXPECT_EQ(dst->Statistics()->DocumentCount(), 8);
  // The lock went with the transaction: the next merge runs.
  SetTermStoreMerger(&merger_);
  dst.reset();
  EXPECT_EQ(Run(nullptr), 1);
}

}  // namespace
