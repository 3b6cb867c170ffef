// Constraint texts evaluated against a tiny built database through the installed evaluator.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "constraint/bldcnstr.h"
#include "corpus/dbinfo.h"
#include "index/dbaux.h"
#include "index/idfstats.h"
#include "index/ixcnstr.h"
#include "index/ixcorpus.h"
#include "index/ixterm.h"
#include "index/qrytimer.h"
#include "index/querywts.h"
#include "corpus/termstore.h"
#include "constraint/memcorpus.h"
#include "ovkit/eltrange.h"
#include "ovkit/memory.h"
#include "pel/testing.h"
#include "win32/path.h"
#include "tinydb.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// A run of documents, both ends included, that are all in the result (member 1) or all outside it
// (member 0). The comparison lets whole vectors of runs be checked at once.
struct DocRun {
  int32_t first, last;
  int member;
  bool operator==(const DocRun& o) const { return first == o.first && last == o.last && member == o.member; }
};

// A comparison with the publication date of March the given day, 1997 (documents 0..3 carry
// the 5th to the 8th).
std::string Date(const std::string& op, int32_t date) {
  // Taking off 19970300 leaves the day: 19970306 gives 6 and so the literal "3 / 6 / 97". Dates
  // outside March 1997 would give a wrong day.
  const std::string day = std::to_string(date - 19970300);
  return op + "(" + ConstraintLiteral("PUBDATE") + ", " + ConstraintLiteral("3 / " + day + " / 97") + ")";
}

// SetUp builds a new database in a scratch directory for each test, so the test that deletes
// documents doesn't affect the others.
class DatabaseConstraintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_ / "db";
    MakeDir(db_);
    // The policy's own term space: deleting documents walks their terms.
    MakeDatabase(db_, nullptr);
  }
  // The caller owns the corpus. A nonzero update opens it for changes, which deletion needs.
  std::unique_ptr<DatabaseCorpus> Open(int update) {
    return std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(db_.c_str(), update));
  }
  static std::vector<DocRun> Runs(DatabaseCorpus& corpus, const std::string& text) {
    // Declared before result, so the stack is destroyed after the result computed with it.
    MemoryStack stack(0, 32, SystemAllocator::Instance());
    std::unique_ptr<ConstraintResult> result(corpus.ComputeConstraintResult(text.c_str(), &stack));
    std::vector<DocRun> runs;
    // A null result and a result without runs both come out as an empty vector; the case of an
    // empty text relies on this.
    if (!result) return runs;
    result->Rewind(1);
    DocRun r;
    while (result->NextRun(&r.first, &r.last, &r.member)) runs.push_back(r);
    return runs;
  }

  // Declared first and so destroyed last: the directory object outlives the policy that opens
  // databases in it.
  pel::testing::ScratchDir dir_{"ixcnstr"};
  std::string db_;
  PrivateDBPolicy policy_{nullptr, nullptr};
};

TEST_F(DatabaseConstraintTest, TheLibraryInstallsItsEvaluator) {
  EXPECT_EQ(GetConstraintEvaluator(), DatabaseConstraints());
}

TEST_F(DatabaseConstraintTest, DateConstraintsGiveAlternatingRunsOverTheDocuments) {
  auto corpus = Open(0);
  // The runs cover documents 0 to 3 without gaps, misses included, so a date before the first
  // gives one run {0, 3, 0}. Negation keeps the borders and swaps the flags. The 5th or the 8th
  // picks documents 0 and 3, which leaves 1 to 2 as a run outside.
  struct Case {
    std::string text;
    std::vector<DocRun> runs;
  } cases[] = {
      {Date("=", 19970306), {{0, 0, 0}, {1, 1, 1}, {2, 3, 0}}},
      {Date(">=", 19970306), {{0, 0, 0}, {1, 3, 1}}},
      {Date("<", 19970305), {{0, 3, 0}}},
      {"!(" + Date("=", 19970306) + ")", {{0, 0, 1}, {1, 1, 0}, {2, 3, 1}}},
      {"|(" + Date("=", 19970305) + ", " + Date("=", 19970308) + ")", {{0, 0, 1}, {1, 2, 0}, {3, 3, 1}}},
      {"&(" + Date(">", 19970305) + ", " + Date("<=", 19970307) + ")", {{0, 0, 0}, {1, 2, 1}, {3, 3, 0}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Runs(*corpus, c.text), c.runs) << c.text;
  // No text, no result.
  EXPECT_TRUE(Runs(*corpus, "").empty());
}

TEST_F(DatabaseConstraintTest, ConstrainedSetsAndDeletionFollowTheConstraint) {
  {
    auto corpus = Open(0);
    std::unique_ptr<IndexedCorpus_ConstrainedSet> set(corpus->NewConstrainedSet(Date(">=", 19970307).c_str()));
    EXPECT_EQ(set->DocumentCount(), 2);
    // Positions in the set count from 0 over its members only. From the 7th on these are documents
    // 2 and 3, so position 1 is document 3.
    std::unique_ptr<Document> second(set->GetDocument(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->DocumentNumber(), 3u);
  }
  {
    auto update = Open(1);
    // Matches the 5th and the 6th, which removes documents 0 and 1. The constraint used afterwards
    // covered all four dates and now finds two.
    update->DeleteConstraintResult(Date("<=", 19970306).c_str());
    EXPECT_EQ(update->DocumentCount(), kDocuments - 2);
    EXPECT_FALSE(update->IsDocumentValid(0));
    EXPECT_TRUE(update->IsDocumentValid(2));
    // The deleted documents no longer count for a constraint that matched them.
    std::unique_ptr<IndexedCorpus_ConstrainedSet> all(update->NewConstrainedSet(Date(">=", 19970305).c_str()));
    EXPECT_EQ(all->DocumentCount(), 2);
  }
}

TEST_F(DatabaseConstraintTest, AParsedQueryIsRestrictedThroughTheConstraintLanguage) {
  auto corpus = Open(0);
  ParseSettings parse{16, 2, 0, 0, nullptr, nullptr};
  const std::string restriction = Date(">=", 19970307);
  std::unique_ptr<QueryWeights> query(
      corpus->ParseQueryString(nullptr, parse, 0, restriction.c_str(), nullptr, 0, 1));
  ASSERT_NE(query, nullptr);
  // The term is made by hand from its code, so the test needs no parser to find the word.
  TermRecord word{static_cast<uint32_t>(kWord), 0, 0};
  ASSERT_NE(query->AddTermInfo(nullptr, 1.0, 1, 0, "word", &word, nullptr), nullptr);
  QuerySettings settings{3, 2500, 0, 1, 0, 0};
  std::unique_ptr<QueryResultList> hits(query->ComputeScores(settings));
  std::vector<uint32_t> subdocs;
  // The key carries more than the subdocument number, so the mask comes first. Each document has
  // two subdocuments: number d owns 2d and 2d + 1.
  for (int32_t i = 0; i < hits->Length(); ++i) subdocs.push_back(hits->Entry(i).key & kSubdocNumberMask);
  // Hits come in the order of the result list, which is not what this test checks.
  std::sort(subdocs.begin(), subdocs.end());
  // Documents 2 and 3 hold subdocuments 4 to 7.
  EXPECT_EQ(subdocs, (std::vector<uint32_t>{4, 5, 6, 7}));
}

TEST_F(DatabaseConstraintTest, TermPostingsAreSubdocumentLocations) {
  auto corpus = Open(0);
  // The view works on the corpus through a plain pointer, so it is declared after it and goes
  // first.
  DatabaseConstraintCorpus view(corpus.get(), corpus->GetFieldPostings()->documentBound);
  std::unique_ptr<LocationIterator> it(view.StartLocationIteration(kWord));
  std::vector<int32_t> documents;
  int32_t location, document, field;
  while (it->Next(&location)) {
    // Turns a location back into its document and field. The word occurs in both subdocuments of
    // each document, so each document number turns up twice.
    ASSERT_TRUE(view.LocationDocument(location, &document, &field));
    EXPECT_EQ(field, kBody);
    documents.push_back(document);
  }
  std::sort(documents.begin(), documents.end());
  EXPECT_EQ(documents, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3}));
  // An element without postings has no locations, and asking is no fatal error.
  std::unique_ptr<LocationIterator> none(view.StartLocationIteration(kWord + 100));
  EXPECT_FALSE(none->Next(&location));
  // There are 8 locations, so 1000 is out of range and is answered with false, not an exception.
  EXPECT_FALSE(view.LocationDocument(1000, &document, &field));

  EXPECT_EQ(view.LocationCount(), 2 * kDocuments);
  EXPECT_EQ(view.FieldCode("PUBDATE"), kPubdate);
  EXPECT_EQ(view.FieldType(kPubdate), kDateFieldType);
  EXPECT_EQ(view.FieldType(kAuthor), kTextFieldType);
  // A direct lookup of an unknown name returns a code, whereas the same name inside a constraint
  // text raises.
  EXPECT_EQ(view.FieldCode("NOSUCH"), kNoField);
  // Field texts come one field at a time.
  std::unique_ptr<FieldTextIterator> texts(view.StartFieldIteration(1, kAuthor));
  std::vector<std::string> authors;
  std::string text;
  while (texts->Next(&text)) authors.push_back(text);
  EXPECT_EQ(authors, (std::vector<std::string>{"a", "b", "c"}));
}

// The evaluation's element ranges lie in a temporary store that the context points at while
// it runs and that is gone afterwards, whether the evaluation returns or raises.
TEST_F(DatabaseConstraintTest, EachEvaluationBuildsItsSetsInATemporaryStoreThatGoesAfterwards) {
  // Stands in front of the real evaluator, notes the name of the store's file and passes the call
  // on, so results stay the same. Without a store the name is empty, which the check below
  // rejects.
  struct Watch : ConstraintEvaluator {
    ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation& evaluation, MemoryStack* stack) override {
      EltRangeSupport* store = EltRangeContext::Process().store;
      names.push_back(store ? store->file->Name() : "");
      return DatabaseConstraints()->Evaluate(text, evaluation, stack);
    }
    std::vector<std::string> names;
  } watch;
  auto corpus = Open(0);
  // The installed pointer leads to a local object and must be put back before the test ends. Up to
  // that point only EXPECT checks are used, because a failing ASSERT would return early and leave
  // the pointer dangling.
  SetConstraintEvaluator(&watch);
  EXPECT_EQ(Runs(*corpus, Date(">=", 19970306)), (std::vector<DocRun>{{0, 0, 0}, {1, 3, 1}}));
  MemoryStack stack(0, 32, SystemAllocator::Instance());
  // An unfinished text makes the evaluation raise while its store is open. The delete would free a
  // result if one came back after all.
  EXPECT_THROW(delete corpus->ComputeConstraintResult("&(", &stack), Exception);
  SetConstraintEvaluator(DatabaseConstraints());
  // Both evaluations passed through the watch, the raising one too.
  ASSERT_EQ(watch.names.size(), 2u);
  for (const std::string& name : watch.names) {
    ASSERT_FALSE(name.empty());
    // The name may be in Windows form, so it is converted first and used as it stands if that
    // yields nothing. A nonzero return from access means the file can't be found.
    EXPECT_NE(access(pel::win32::ToLinuxPath(name).value_or(name).c_str(), F_OK), 0) << name;
  }
  EXPECT_NE(watch.names[0], watch.names[1]);
  EXPECT_EQ(EltRangeContext::Process().store, nullptr);
}

TEST_F(DatabaseConstraintTest, MalformedTextsAndUnknownFieldsRaise) {
  auto corpus = Open(0);
  MemoryStack stack(0, 32, SystemAllocator::Instance());
  // A literal is its length in quotes followed by that many characters. The first text promises 7
  // and ends after 3, the second breaks off after the bracket, and the third is well formed but
  // names an unknown field.
  for (const char* text : {"=(\"7\"PUB", "&(", "=(\"6\"NOSUCH, \"1\"x)"})
    EXPECT_THROW(delete corpus->ComputeConstraintResult(text, &stack), Exception) << text;
}

}  // namespace

namespace {

TEST(DatabaseTermsTest, TheCorpusWalksEveryTermOfItsStoreWithItsPostings) {
  pel::testing::ScratchDir dir{"ixterms"};
  std::string db = dir / "db";
  MakeDir(db);
  MakeDatabase(db, nullptr);
  PrivateDBPolicy policy(nullptr, nullptr);
  // Opened for update, because the test adds terms to the store.
  std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(db.c_str(), 1));
  TermStore* store = corpus->GetTermStore();
  ASSERT_NE(store, nullptr);
  // Opening the term store handed it to the statistics.
  ASSERT_NE(corpus->Statistics(), nullptr);
  EXPECT_EQ(corpus->Statistics()->Owner(), store);
  // Comes before AddTerm, so that the store accepts the two new terms.
  store->SetModifiable(1);
  const uint32_t one[] = {1000, 1001}, two[] = {1002, 1003};
  TermRecord a, b;
  ASSERT_EQ(store->AddTerm(one, 2, &a), 1);
  ASSERT_EQ(store->AddTerm(two, 2, &b), 1);

  std::unique_ptr<TermIterator> terms(corpus->StartTermIteration(0));
  std::vector<uint32_t> codes;
  Term* term;
  while (terms->Next(&term)) {
    // The iterator hands over each term, and the caller must delete it. Taking ownership at once
    // also covers the early return of the ASSERT below.
    std::unique_ptr<Term> owned(term);
    auto* indexed = dynamic_cast<IndexTerm*>(term);
    ASSERT_NE(indexed, nullptr);
    uint32_t key[3];
    indexed->GetKey(key);
    TermRecord record;
    term->GetTermRecord(&record);
    // The first word of the key is the code from the term's record; the other two are not checked.
    EXPECT_EQ(key[0], record.code);
    codes.push_back(record.code);
    // No statistics record: no postings, and asking for them is no fatal error.
    std::unique_ptr<PostingIterator> postings(indexed->StartPostingIteration(0));
    Posting* posting;
    EXPECT_FALSE(postings->Next(&posting));
  }
  std::sort(codes.begin(), codes.end());
  std::vector<uint32_t> added{a.code, b.code};
  std::sort(added.begin(), added.end());
  // Equality also shows that the store held no terms before the two were added. The order of
  // iteration is left open, hence the sorting.
  EXPECT_EQ(codes, added);
}

TEST(DatabaseTermsTest, ATermOfTheStatisticsHandsOutItsSubdocuments) {
  pel::testing::ScratchDir dir{"ixterms"};
  std::string db = dir / "db";
  MakeDir(db);
  MakeDatabase(db, nullptr);
  PrivateDBPolicy policy(nullptr, nullptr);
  std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(db.c_str(), 0));
  // Built directly from the code, since the database has postings for kWord but its store can't
  // look up the text.
  DatabaseTerm term(corpus.get(), TermRecord{kWord, 0, 0}, "word", 1.0, 1);
  std::unique_ptr<PostingIterator> postings(term.StartPostingIteration(0));
  std::vector<uint32_t> subdocs;
  Posting* posting;
  while (postings->Next(&posting)) {
    subdocs.push_back(posting->GetCode());
    // Each posting belongs to the caller once Next has returned it.
    delete posting;
  }
  std::sort(subdocs.begin(), subdocs.end());
  EXPECT_EQ(subdocs, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  TxBuffer text(16, SystemAllocator::Instance());
  term.StringRepresentation(&text);
  EXPECT_EQ(ReadAll(text), "word");
  EXPECT_EQ(term.GetCorpus(), corpus.get());
  // A store without language resources finds no text.
  EXPECT_EQ(corpus->GetTerm("word"), nullptr);
}

}  // namespace

namespace {

TEST(DatabaseCountsTest, AnUnknownSubdocumentTotalIsSettledFromTheStore) {
  pel::testing::ScratchDir dir{"ixcounts"};
  std::string db = dir / "db";
  MakeDir(db);
  MakeDatabase(db, nullptr);
  PrivateDBPolicy policy(nullptr, nullptr);
  std::unique_ptr<DatabaseCorpus> opened(policy.OpenCorpus(db.c_str(), 0));
  DBInfo* info = opened->GetDBInfo();
  ASSERT_NE(info, nullptr);
  struct Case {
    int32_t stored;
    bool withStore;
    int32_t expected;
  } cases[] = {{-1, true, 2 * kDocuments}, {-1, false, 0}, {5, true, 5}};
  for (const Case& c : cases) {
    // The info object is shared with the opened corpus, so the total is set anew for each case.
    // Here -1 stands for unknown: with a store the count comes out as 2 * 4 = 8, without one as 0.
    // A known total of 5 is kept, although the store holds 8.
    info->SetSubdocTotal(c.stored);
    DatabaseCorpus corpus("counts", info, nullptr, nullptr, 0, nullptr, c.withStore ? opened->Subdocs() : nullptr,
                          nullptr);
    // No case expects -7, so a count that was never written is noticed.
    int32_t count = -7;
    EXPECT_EQ(corpus.SubdocCount(&count), c.expected) << c.stored << " " << c.withStore;
    EXPECT_EQ(count, c.expected);
  }
}

}  // namespace

namespace {

// The members of a set read through its ranges, which must cover the universe in order.
std::vector<int32_t> MembersOf(ElementSet& set) {
  std::vector<int32_t> members;
  set.Rewind();
  int32_t lower, upper, present, next = 0;
  while (set.NextRange(&lower, &upper, &present)) {
    // next is where the coming range has to begin. Ranges 0-2, 3-5, 6-6, 7-7 and 8-9 move it to 3,
    // 6, 7, 8 and 10, and the final check wants it at the universe size, 10. A gap or overlap
    // fails here.
    EXPECT_EQ(lower, next);
    next = upper + 1;
    if (present)
      for (int32_t e = lower; e <= upper; ++e) members.push_back(e);
  }
  EXPECT_EQ(next, set.UniverseSize());
  return members;
}

// The ranges of a set of the store one by one, and in blocks of `room` (as constraint results
// read them), which must be the same.
using Ranges = std::vector<std::tuple<int32_t, int32_t, int32_t>>;
Ranges RangesOf(ElementSet& set) {
  Ranges out;
  set.Rewind();
  int32_t lower, upper, present;
  while (set.NextRange(&lower, &upper, &present)) out.emplace_back(lower, upper, present);
  return out;
}
Ranges RangesInBlocks(ElementSet& set, int32_t room) {
  Ranges out;
  // Unchecked cast: the set must come from a StoredSetFactory, since NextRanges is called on the
  // stored type.
  auto& stored = static_cast<StoredElementSet&>(set);
  stored.Rewind();
  std::vector<int32_t> uppers(static_cast<size_t>(room));
  int32_t lower, present, n;
  // A block gives only upper bounds, plus the start and flag of its first range. The rest is
  // derived: start 0, flag 0 and uppers 2, 5, 6 mean 0-2 out, 3-5 in, 6-6 out. This works only if
  // neighbouring ranges alternate and the flag is 0 or 1.
  while ((n = stored.NextRanges(uppers.data(), room, &lower, &present)) > 0)
    for (int32_t i = 0; i < n; ++i) {
      out.emplace_back(lower, uppers[i], present);
      lower = uppers[i] + 1;
      present ^= 1;
    }
  return out;
}

// The sets of an evaluation, kept in its element-range store, hold what sets in memory hold:
// built in any order, complemented, constant, combined (with each other and with sets of
// another kind), and taking elements after they were read.
TEST(StoredSets, HoldWhatSetsInMemoryHold) {
  // Opens the element-range store the sets are kept in. It must stay the first declaration, so
  // that it closes after the sets are gone.
  EltRangeScope scope(0);
  StoredSetFactory stored;
  BitSetFactory bits;
  std::vector<int32_t> shuffled;
  // 20,000 elements, each a range of its own with a gap of two after it, make 40,000 ranges, far
  // more than the largest block of 512. The fixed seed keeps the order the same from run to run.
  for (int32_t e = 0; e < 60'000; e += 3) shuffled.push_back(e);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  struct Case {
    int32_t universe;
    int complemented;
    std::vector<int32_t> elements;
  };
  // The elements include duplicates, values in no order, -1 and 10 just outside a universe of 10,
  // and an element for an empty universe. Expected members aren't written down; the in-memory set
  // given the same calls supplies them.
  const std::vector<Case> cases = {
      {10, 0, {7, 3, 3, 5, 4}}, {10, 1, {7, 3, 5}}, {10, 0, {}},  {10, 1, {}}, {10, 0, {-1, 10, 9, 0}},
      {1, 0, {0}},              {0, 0, {1}},        {60'000, 0, shuffled},    {60'000, 1, {59'999, 1, 2}},
  };
  using Made = std::pair<std::unique_ptr<ElementSet>, std::unique_ptr<ElementSet>>;
  std::vector<Made> made;
  for (const Case& c : cases) {
    Made m{std::unique_ptr<ElementSet>(stored.NewSet(c.universe, c.complemented)),
           std::unique_ptr<ElementSet>(bits.NewSet(c.universe, c.complemented))};
    for (int32_t e : c.elements) {
      m.first->AddElement(e);
      m.second->AddElement(e);
    }
    const std::vector<int32_t> want = MembersOf(*m.second);
    EXPECT_EQ(MembersOf(*m.first), want) << c.universe << " " << c.complemented;
    // Reading must not use the set up: after a rewind the same members come again.
    EXPECT_EQ(MembersOf(*m.first), want) << "read again";
    made.push_back(std::move(m));
  }
  for (int complemented : {0, 1}) {
    std::unique_ptr<ElementSet> a(stored.ConstantSet(10, complemented)), b(bits.ConstantSet(10, complemented));
    EXPECT_EQ(MembersOf(*a), MembersOf(*b));
  }
  for (size_t i = 0; i < made.size(); ++i)
    for (size_t j = 0; j < made.size(); ++j) {
      // Combine takes a single universe size, so only sets of equal size are paired. Each set also
      // meets itself, and both orders of a pair are tried.
      if (cases[i].universe != cases[j].universe) continue;
      for (int intersect : {0, 1}) {
        SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(intersect));
        const int32_t u = cases[i].universe;
        std::unique_ptr<ElementSet> want(bits.Combine(intersect, made[i].second.get(), made[j].second.get(), u));
        std::unique_ptr<ElementSet> got(stored.Combine(intersect, made[i].first.get(), made[j].first.get(), u));
        // The second operand is an in-memory set, so the stored factory can't count on its own
        // kind there.
        std::unique_ptr<ElementSet> mixed(stored.Combine(intersect, made[i].first.get(), made[j].second.get(), u));
        const std::vector<int32_t> members = MembersOf(*want);
        EXPECT_EQ(MembersOf(*got), members);
        EXPECT_EQ(MembersOf(*mixed), members);
        // Blocks of 1 and 3 put block borders inside the small sets as well, where start and flag
        // have to be carried over correctly.
        for (int32_t room : {1, 3, 512}) EXPECT_EQ(RangesInBlocks(*got, room), RangesOf(*got)) << room;
      }
    }
  // Elements added after a reading join those added before.
  for (Made& m : made) {
    // Done last, because it changes sets the combinations use. They have all been read to the end
    // by now. In the universes of size 1 and 0 the element 2 lies outside, and both kinds must
    // treat it alike.
    m.first->AddElement(2);
    m.second->AddElement(2);
    EXPECT_EQ(MembersOf(*m.first), MembersOf(*m.second));
  }
}

}  // namespace
