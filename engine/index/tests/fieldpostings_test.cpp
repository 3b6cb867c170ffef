// Field postings: value ranges of saved postings against a std::map oracle, building onto
// stored postings, removals, merges with shifted documents and translated strings, the space
// of replaced sets, and files of the wrong kind or damaged.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "index/bldfpost.h"
#include "index/fldinv.h"
#include "index/ixfldpst.h"
#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "ovkit/eltrange.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "pel/testing.h"

using namespace orvane;
using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

namespace {

using Docs = std::set<int32_t>;
using Oracle = std::map<int32_t, std::map<int32_t, Docs>>;  // field -> value -> documents

// Truncation lets a test create the same name again, as the merge test does with target.fvi, and
// start from an empty file.
constexpr int32_t kCreate = kOpenCreate | kOpenTruncate;

// The members of a set; its runs must be contiguous, alternate and end at the bound.
Docs Members(ElementRangeSet& set, int32_t bound) {
  // The set may have been read before, so the walk starts again from element 0.
  set.Reset(0, 0);
  Docs out;
  // Kept in 64 bits because the end of a run plus one would overflow at INT32_MAX; the element
  // loop below is wide for the same reason.
  int64_t next = 0;
  // Starting at -1 matches neither run value, so the first run may be one of members or of gaps.
  int32_t previous = -1, s, e, v;
  while (set.Next(&s, &e, &v)) {
    EXPECT_EQ(s, next) << "runs must be contiguous";
    EXPECT_NE(v, previous) << "runs must alternate at " << s;
    // A broken sequence ends the walk with the members found so far. Without this, a set that kept
    // repeating a run would never let the loop finish.
    if (s != next || v == previous || e < s) return out;
    previous = v;
    if (v)
      for (int64_t x = s; x <= e; ++x) out.insert(static_cast<int32_t>(x));
    next = static_cast<int64_t>(e) + 1;
  }
  // A set without members still has to cover its range: with bound 9 it gives the single run 0..9
  // of value 0, which leaves next at 10.
  EXPECT_EQ(next, static_cast<int64_t>(bound) + 1) << "runs must reach the bound";
  return out;
}

// Counts from 0 to the bound inclusive, so the members {0} with bound 3 give {1, 2, 3}. It is the
// expected answer of a negated fetch.
Docs Complement(const Docs& docs, int32_t bound) {
  Docs out;
  for (int32_t d = 0; d <= bound; ++d)
    if (!docs.count(d)) out.insert(d);
  return out;
}

// A database folder with its page cache; files are opened by name, created or reopened.
struct Folder {
  // The order of the members matters: they are destroyed in reverse, so the files close first,
  // then the cache goes, and the folder is removed last.
  ScratchDir dir{"fieldpostings"};
  LRUCache lru{64, 8192 + static_cast<int32_t>(sizeof(CacheEntry))};
  std::vector<std::unique_ptr<OSFile>> files;

  std::string Path(const char* name) const { return dir / name; }
  // The folder owns the file and the caller gets a plain pointer. It stays valid for the folder's
  // life, since a growing vector moves the unique_ptrs and not the files.
  OSFile* Create(const char* name) {
    files.push_back(std::make_unique<OSFile>(Path(name).c_str(), 2, kCreate));
    return files.back().get();
  }
  // The tests pass access 0 to read stored postings and 2 to go on building in the same file.
  OSFile* Open(const char* name, int32_t access) {
    files.push_back(std::make_unique<OSFile>(Path(name).c_str(), access, 0));
    return files.back().get();
  }
};

// Posts the oracle's triples (each document once per value, in the order given) and saves.
void PostAll(BuildFieldPostings& postings, const std::vector<std::tuple<int32_t, int32_t, int32_t>>& triples) {
  // The order of the triples is kept because it shows in the result: iteration gives the fields in
  // the order of their first posting.
  for (const auto& [f, v, d] : triples) postings.PostFieldValue(f, v, d);
  postings.Save();
}

// Every triple of the postings, in iteration order.
std::vector<std::tuple<int32_t, int32_t, Docs>> Triples(FieldPostings& postings, int32_t field, int32_t bound) {
  std::unique_ptr<FieldPostings_Iterator> it(postings.NewIterator(field));
  std::vector<std::tuple<int32_t, int32_t, Docs>> out;
  int32_t f, v;
  ElementRangeSet* set;
  while (it->Next(&f, &v, &set)) {
    // The iterator hands each set over to the caller, who must delete it.
    std::unique_ptr<ElementRangeSet> owned(set);
    out.emplace_back(f, v, Members(*owned, bound));
  }
  return out;
}

// A word table over a list of texts; a writable one appends the texts it lacks.
struct Words : FieldValueWords {
  // A word's number is its index in this list, so texts are only ever appended; inserting one
  // would renumber the words behind it.
  std::vector<std::string> texts;
  bool writable;
  Words(std::vector<std::string> t, bool w) : texts(std::move(t)), writable(w) {}
  bool TextOf(int32_t number, std::string* text) override {
    if (number < 0 || number >= static_cast<int32_t>(texts.size())) return false;
    *text = texts[static_cast<size_t>(number)];
    return true;
  }
  bool NumberOf(const std::string& text, int32_t* number) override {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == text) {
        *number = static_cast<int32_t>(i);
        return true;
      }
    // False tells the merge that the string cannot be translated, which it reports as an error; a
    // writable table answers with a new number instead.
    if (!writable) return false;
    texts.push_back(text);
    *number = static_cast<int32_t>(texts.size()) - 1;
    return true;
  }
};

TEST(FieldPostings, SavedPostingsAnswerRangesAsAnOracleDoes) {
  Folder db;
  // A fixed seed gives the same sequence of random numbers at every run, so a failure can be
  // repeated.
  std::mt19937 rng(11);
  const int32_t bound = 19999;
  Oracle oracle;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> triples;
  // Field 3 gets enough postings for its sort to spill many runs and merge them in passes;
  // its values include both ends of the integers.
  std::uniform_int_distribution<int32_t> doc(0, bound), small(-30, 30), pick(0, 99);
  for (int i = 0; i < 30000; ++i) {
    int32_t v = small(rng);
    // About one posting in a hundred, some 300 in all, gets the smallest or the largest integer in
    // place of its small value.
    if (pick(rng) == 0) v = pick(rng) < 50 ? INT32_MIN : INT32_MAX;
    triples.emplace_back(3, v, doc(rng));
  }
  for (int i = 0; i < 400; ++i) triples.emplace_back(12, small(rng) * 1000, doc(rng));
  for (int i = 0; i < 50; ++i) triples.emplace_back(7, 5, doc(rng));
  // The same triple is posted twice on purpose. The oracle's set keeps document 0 once, and the
  // stored postings have to do the same.
  triples.emplace_back(7, 5, 0);
  triples.emplace_back(7, 5, 0);
  for (const auto& [f, v, d] : triples) oracle[f][v].insert(d);
  {
    // The builder saves and is destroyed within this block, before the file is opened for reading.
    BuildFieldPostings build(&db.lru, 8192, db.Create("source.fvi"), 4);
    PostAll(build, triples);
  }

  IndexedFieldPostings stored(&db.lru, db.Open("source.fvi", 0), 0);
  // The bound tells the sets where to end. A negated answer depends on it: its last run has to
  // reach document 19999 even if no posting does.
  stored.documentBound = bound;
  struct Range {
    int32_t field, low;
    int lowInclusive;
    int32_t high;
    int highInclusive;
  };
  // Besides ordinary ranges there are reversed ones, ranges emptied by an exclusive end, and
  // exclusive ends at INT32_MIN and INT32_MAX, where stepping to the neighbouring value could
  // overflow. Field 99 has no postings at all.
  const Range ranges[] = {
      {3, -5, 1, 5, 1},   {3, -5, 0, 5, 0},          {3, 0, 1, 0, 1},           {3, 0, 0, 0, 1},
      {3, 0, 1, 0, 0},    {3, 10, 1, -10, 1},        {3, INT32_MIN, 1, INT32_MAX, 1},
      {3, INT32_MAX, 0, INT32_MAX, 1},              {3, INT32_MAX, 1, INT32_MAX, 1},
      {3, INT32_MIN, 1, INT32_MIN, 0},              {3, INT32_MIN, 0, -29, 1},  {3, 100, 1, 200, 1},
      {12, -3000, 1, 2000, 0},                      {7, 5, 1, 5, 1},            {99, INT32_MIN, 1, INT32_MAX, 1},
  };
  for (const Range& r : ranges) {
    Docs expected;
    for (const auto& [v, docs] : oracle[r.field]) {
      bool above = r.lowInclusive ? v >= r.low : v > r.low;
      bool below = r.highInclusive ? v <= r.high : v < r.high;
      // One document may hold several values of the range; the answer is the union, in which it
      // counts once.
      if (above && below) expected.insert(docs.begin(), docs.end());
    }
    for (int negate : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "field " << r.field << " " << r.low << (r.lowInclusive ? " <= " : " < ")
                                      << "v" << (r.highInclusive ? " <= " : " < ") << r.high << " negate " << negate);
      std::unique_ptr<ElementRangeSet> got(stored.FetchValues(r.field, r.low, r.lowInclusive, r.high,
                                                               r.highInclusive, negate));
      EXPECT_EQ(Members(*got, bound), negate ? Complement(expected, bound) : expected);
    }
  }

  // Every field in the order it got its first posting, values ascending; one field alone; a
  // field that has no postings gives nothing.
  std::vector<std::tuple<int32_t, int32_t, Docs>> expected;
  // Field 12 comes before 7 because its postings were added first; the order is not that of the
  // field numbers.
  for (int32_t f : {3, 12, 7})
    for (const auto& [v, docs] : oracle[f]) expected.emplace_back(f, v, docs);
  // Field 0 asks the iterator for all fields.
  EXPECT_EQ(Triples(stored, 0, bound), expected);
  EXPECT_EQ(Triples(stored, 7, bound), (std::vector<std::tuple<int32_t, int32_t, Docs>>{{7, 5, oracle[7][5]}}));
  EXPECT_TRUE(Triples(stored, 99, bound).empty());
}

TEST(FieldPostings, ReadOnlyFormRefusesChangesAndSavesNothing) {
  Folder db;
  {
    BuildFieldPostings build(&db.lru, 8192, db.Create("source.fvi"), 4);
    PostAll(build, {{1, 10, 0}, {1, 20, 3}});
  }
  // The bytes are taken before the refused calls, so that any write by them or by Save would show
  // in the comparison.
  std::string before = ReadFile(db.Path("source.fvi"));
  IndexedFieldPostings stored(&db.lru, db.Open("source.fvi", 0), 0);
  stored.documentBound = 3;
  // Fetched before the refusals and read after them: the failed calls must leave an open set
  // usable, still holding document 0 alone.
  std::unique_ptr<ElementRangeSet> set(stored.FetchValues(1, 10, 1, 10, 1, 0));
  EXPECT_THROW(stored.PostFieldValue(1, 10, 4), SubclassResponsibility);
  EXPECT_THROW(stored.RemovePostings(1, 10, 0, 0), SubclassResponsibility);
  EXPECT_THROW(stored.RecordValuePostings(), SubclassResponsibility);
  EXPECT_THROW(stored.MergeValuePostings(1, 30, set.get()), SubclassResponsibility);
  EXPECT_THROW(stored.MergeFieldPostings(&stored, 0, nullptr, 0, nullptr, nullptr, nullptr), SubclassResponsibility);
  EXPECT_THROW(stored.Clear(), SubclassResponsibility);
  // Unlike the changing calls, Save is accepted on the read-only form and simply writes nothing.
  stored.Save();
  EXPECT_EQ(ReadFile(db.Path("source.fvi")), before);
  EXPECT_EQ(Members(*set, 3), (Docs{0}));
}

TEST(FieldPostings, BuildingOntoStoredPostingsUnitesValuesAndRemovesDocuments) {
  Folder db;
  {
    BuildFieldPostings build(&db.lru, 8192, db.Create("source.fvi"), 4);
    PostAll(build, {{5, 1, 0}, {5, 1, 1}, {5, 1, 2}, {5, 2, 10}, {5, 2, 900}, {8, 4, 4}});
  }
  {
    // Reopened for writing: new documents join stored values, new values stand beside them.
    // Recording twice, and posting after recording, keep every posting once.
    BuildFieldPostings build(&db.lru, db.Open("source.fvi", 2), 8192, 4);
    // Document 2 is stored already and 3 comes twice, so value 1 goes from {0, 1, 2} to {0, 1, 2,
    // 3, 1000}.
    for (int32_t d : {2, 3, 3, 1000}) build.PostFieldValue(5, 1, d);
    build.PostFieldValue(5, 3, 7);
    build.RecordValuePostings();
    build.RecordValuePostings();
    // Value 3 was recorded with document 7 just before; the later posting has to join it and give
    // {7, 8}, not replace it.
    build.PostFieldValue(5, 3, 8);
    build.Save();
  }
  {
    // A session whose documents all lie below those stored in the value.
    BuildFieldPostings build(&db.lru, db.Open("source.fvi", 2), 8192, 4);
    // Value 2 holds 10 and 900, so 11 has to be put between stored documents and cannot just be
    // appended.
    build.PostFieldValue(5, 2, 11);
    build.Save();
    // The highest document is that of this session's postings: 11, although 900 is stored.
    EXPECT_EQ(build.HighestDocument(), 11);
  }
  const int32_t bound = 1000;
  {
    IndexedFieldPostings stored(&db.lru, db.Open("source.fvi", 0), 0);
    stored.documentBound = bound;
    EXPECT_EQ(Triples(stored, 5, bound), (std::vector<std::tuple<int32_t, int32_t, Docs>>{
                                              {5, 1, {0, 1, 2, 3, 1000}}, {5, 2, {10, 11, 900}}, {5, 3, {7, 8}}}));
    std::unique_ptr<FieldPostings_Iterator> it(stored.NewIterator(5));
    int32_t f, v;
    ElementRangeSet* set;
    ASSERT_TRUE(it->Next(&f, &v, &set));
    // The count is kept apart from the runs, so it is checked by itself: adding up the parts
    // without removing the repeated documents would give more than 5.
    EXPECT_EQ(set->Count(), 5) << "the member count of the union";
    delete set;
  }

  BuildFieldPostings build(&db.lru, db.Open("source.fvi", 2), 8192, 4);
  // The same object removes and fetches, so the changes must be visible without a save; the
  // fetches need the bound.
  build.documentBound = bound;
  struct Removal {
    // The answer tells whether the field and value exist, not whether a document was removed: the
    // empty range 3..2 gives 1, an unknown field or value 0.
    int32_t field, value, first, last, answer;
    Docs after;  // of field 5 value 1
  };
  const Removal removals[] = {
      {9, 1, 0, 5, 0, {0, 1, 2, 3, 1000}},  // no such field
      {5, 9, 0, 5, 0, {0, 1, 2, 3, 1000}},  // no such value
      {5, 1, 3, 2, 1, {0, 1, 2, 3, 1000}},  // an empty range
      {5, 1, 0, 1, 1, {2, 3, 1000}},
      {5, 1, 500, INT32_MAX, 1, {2, 3}},
      {5, 1, 3, 3, 1, {2}},
  };
  // The removals build on each other: {0, 1, 2, 3, 1000} loses 0..1, then everything from 500 on,
  // then 3, which leaves {2}.
  for (const Removal& r : removals) {
    SCOPED_TRACE(testing::Message() << r.field << " " << r.value << " " << r.first << ".." << r.last);
    EXPECT_EQ(build.RemovePostings(r.field, r.value, r.first, r.last), r.answer);
    std::unique_ptr<ElementRangeSet> got(build.FetchValues(5, 1, 1, 1, 1, 0));
    EXPECT_EQ(Members(*got, bound), r.after);
  }
  // Field 8 was never named in a removal and must still hold its document.
  std::unique_ptr<ElementRangeSet> other(build.FetchValues(8, 4, 1, 4, 1, 0));
  EXPECT_EQ(Members(*other, bound), (Docs{4}));

  // Cleared, the next save writes an empty table.
  build.Clear();
  build.Save();
  IndexedFieldPostings empty(&db.lru, db.Open("source.fvi", 0), 0);
  EXPECT_EQ(empty.FieldCount(), 0);
}

TEST(FieldPostings, MergeShiftsDocumentsAndCarriesStringValuesOver) {
  Folder db;
  {
    // Field 1 holds integers, field 2 atomized strings (word numbers of the source's table).
    BuildFieldPostings source(&db.lru, 8192, db.Create("merge.fvi"), 4);
    // In field 2 the values are word numbers: 0 is "alpha" in document 0, 1 is "beta" in documents
    // 2 and 4.
    PostAll(source, {{1, 10, 0}, {1, 10, 1}, {1, 10, 5}, {1, 20, 3}, {2, 0, 0}, {2, 1, 2}, {2, 1, 4}});
  }
  FieldMap sourceFields(1, kIndexFields, 1, 0, 8);
  sourceFields.DeclareTag(1, 1, kIndexFields, 1, 0);
  sourceFields.DeclareTag(2, 0, kAtomizeFields, 1, 0);
  // Indexed by the source's field number: field 1 stays 1 and field 2 becomes 6.
  const int32_t fieldMap[] = {0, 1, 6};

  // With offset 0 the source's documents overlap the target's document 0; with 100 they all lie
  // behind it.
  for (int32_t offset : {0, 100}) {
    SCOPED_TRACE(offset);
    OSFile* targetFile = db.Create("target.fvi");
    IndexedFieldPostings source(&db.lru, db.Open("merge.fvi", 0), 0);
    source.documentBound = 5;
    Words sourceWords({"alpha", "beta"}, false);
    Words targetWords({"beta"}, true);
    BuildFieldPostings target(&db.lru, 8192, targetFile, 4);
    // The target's own posting is not shifted: value 10 ends as {0, 1, 5} with offset 0 and as {0,
    // 100, 101, 105} with offset 100.
    target.PostFieldValue(1, 10, 0);
    target.RecordValuePostings();
    target.MergeFieldPostings(&source, offset, fieldMap, 3, &sourceFields, &sourceWords, &targetWords);
    // The target knew only "beta", so "alpha" is appended behind it and the numbers swap: "alpha"
    // goes from 0 to 1, "beta" from 1 to 0.
    EXPECT_EQ(targetWords.texts, (std::vector<std::string>{"beta", "alpha"}));
    target.Save();

    const int32_t bound = offset + 5;
    IndexedFieldPostings merged(&db.lru, db.Open("target.fvi", 0), 0);
    merged.documentBound = bound;
    auto at = [offset](Docs docs) {
      Docs out;
      for (int32_t d : docs) out.insert(d + offset);
      return out;
    };
    Docs ten = at({0, 1, 5});
    ten.insert(0);
    // The swapped numbers show in field 6: value 0 now has the documents of "beta", 2 and 4, and
    // value 1 that of "alpha".
    EXPECT_EQ(Triples(merged, 0, bound), (std::vector<std::tuple<int32_t, int32_t, Docs>>{
                                              {1, 10, ten}, {1, 20, at({3})}, {6, 0, at({2, 4})}, {6, 1, at({0})}}));
  }

  // A read-only target lexicon that lacks a string stops the merge.
  IndexedFieldPostings source(&db.lru, db.Open("merge.fvi", 0), 0);
  Words sourceWords({"alpha", "beta"}, false);
  Words fixedWords({"beta"}, false);
  BuildFieldPostings target(&db.lru, 8192, db.Create("target.fvi"), 4);
  try {
    target.MergeFieldPostings(&source, 10, fieldMap, 3, &sourceFields, &sourceWords, &fixedWords);
    ADD_FAILURE() << "merged a string the target lexicon lacks";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.Reason()).find("read-only term lexicon"), std::string::npos) << e.Reason();
  }
  // A source field that the field map does not cover is refused.
  EXPECT_THROW(target.MergeFieldPostings(&source, 0, fieldMap, 2, &sourceFields, &sourceWords, &fixedWords),
               InvalidArgument);
}

TEST(FieldPostings, ShiftedSetsMoveTheirRunsUp) {
  Folder db;
  EltRangeSupport store(db.Create("sets.dat"), 8192, 8);
  EltRangeSetFactory factory(&store);
  struct Case {
    Docs inner;
    int32_t offset;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> runs;
  };
  // Each inner set covers 0..9. For {3} moved by 4 the member becomes 7 and the end 13. A gap in
  // front must melt into the inner set's first gap, so the empty set moved by 2 is the one run
  // 0..11.
  const Case cases[] = {
      {{3}, 4, {{0, 6, 0}, {7, 7, 1}, {8, 13, 0}}},
      {{0, 1}, 4, {{0, 3, 0}, {4, 5, 1}, {6, 13, 0}}},
      {{0, 1}, 0, {{0, 1, 1}, {2, 9, 0}}},
      {{0, 9}, 1, {{0, 0, 0}, {1, 1, 1}, {2, 9, 0}, {10, 10, 1}}},
      {{}, 2, {{0, 11, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::unique_ptr<ElementRangeSet> built(factory.CreateSet(9, 0));
    // CreateSet answers the base type; the cast relies on the factory having made a BuildRLE, as
    // nothing checks it at run time.
    auto* builder = static_cast<BuildRLE*>(static_cast<RLESet*>(built.get()));
    // An ordered set gives its documents in ascending order, so the builder receives them from the
    // lowest up.
    for (int32_t d : c.inner) builder->AddElement(d);
    SetDescriptor innerHandle;
    builder->TerminateSet(&innerHandle);
    std::unique_ptr<ElementRangeSet> inner(factory.OpenSet(&innerHandle, 9, 0, 0));
    // The shifted set reads through the inner one and is declared after it, so it is gone before
    // the inner set is destroyed.
    ResetRangeSet shifted(inner.get(), &factory, c.offset);
    EXPECT_EQ(shifted.LastElement(), 9 + c.offset);
    EXPECT_EQ(shifted.Count(), static_cast<int32_t>(c.inner.size()));
    std::vector<std::tuple<int32_t, int32_t, int32_t>> runs;
    shifted.Reset(0, 0);
    // The loop stops at 20 runs, so a set that never ends fails the comparison instead of hanging
    // the test.
    int32_t s, e, v;
    while (shifted.Next(&s, &e, &v) && runs.size() < 20) runs.emplace_back(s, e, v);
    EXPECT_EQ(runs, c.runs);

    SetDescriptor handle;
    // Storing the shifted set fills a handle of its own. Opened with the raised bound, it must
    // hold the moved documents without the inner set or the offset.
    shifted.TerminateSet(&handle);
    std::unique_ptr<ElementRangeSet> stored(factory.OpenSet(&handle, 9 + c.offset, 0, 0));
    Docs moved;
    for (int32_t d : c.inner) moved.insert(d + c.offset);
    EXPECT_EQ(Members(*stored, 9 + c.offset), moved);
  }
}

TEST(FieldPostings, ReplacedSetsGiveTheirSpaceBack) {
  // Uniting large sets into one value again and again keeps the store's size bounded, and
  // every union holds what a std::set holds.
  Folder db;
  EltRangeSupport store(db.Create("sets.dat"), 8192, 8);
  EltRangeSetFactory factory(&store);
  FieldInversion inversion(&db.lru, &factory);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> doc(0, 399999);
  Docs all;
  int32_t sizeAfterSecond = 0;
  for (int round = 0; round < 12; ++round) {
    std::unique_ptr<ElementRangeSet> set(factory.CreateSet(kWideDocumentBound, 0));
    auto* builder = static_cast<BuildRLE*>(static_cast<RLESet*>(set.get()));
    Docs part;
    // Collecting into a set first drops repeated draws and sorts the documents before they go to
    // the builder.
    for (int i = 0; i < 3000; ++i) part.insert(doc(rng));
    for (int32_t d : part) builder->AddElement(d);
    all.insert(part.begin(), part.end());
    // The answer is 0 when the value is new, as in the first round, and 1 when the set was united
    // with a stored one.
    EXPECT_EQ(inversion.AddValue(42, builder), round == 0 ? 0 : 1);
    // Taken after the second round, the first in which a stored set was replaced, as the measure
    // for the limit below.
    if (round == 1) sizeAfterSecond = store.endOffset;
  }
  SetDescriptor handle;
  ASSERT_TRUE(inversion.FindValue(42, &handle));
  EXPECT_EQ(handle.count, static_cast<int32_t>(all.size()));
  std::unique_ptr<ElementRangeSet> stored(factory.OpenSet(&handle, 399999, 0, 0));
  EXPECT_EQ(Members(*stored, 399999), all);
  // Twelve sets of ~80 KiB of code each, but only the last one and its predecessor live at once.
  EXPECT_LT(store.endOffset, 4 * sizeAfterSecond);

  // Removing documents 0 .. n from the front.
  EXPECT_EQ(inversion.RemoveDocuments(42, 0, 199999), 1);
  EXPECT_EQ(inversion.RemoveDocuments(43, 0, 10), 0);
  // The value is looked up again because the earlier handle describes the set as it was before the
  // removal.
  ASSERT_TRUE(inversion.FindValue(42, &handle));
  std::unique_ptr<ElementRangeSet> rest(factory.OpenSet(&handle, 399999, 0, 0));
  EXPECT_EQ(Members(*rest, 399999), Docs(all.lower_bound(200000), all.end()));
}

// The file's bytes with the first occurrence of a stored version key changed.
std::string WithKey(std::string bytes, const char* tag, int oldVersion, uint32_t newKey) {
  // The key lies in the file with its lowest byte first: "FVI" with version 0 is the byte 0
  // followed by I, V, F.
  char key[4] = {static_cast<char>(oldVersion), tag[2], tag[1], tag[0]};
  // The length is given explicitly because a version of 0 would otherwise end the string at its
  // first byte.
  size_t at = bytes.find(std::string(key, 4));
  EXPECT_NE(at, std::string::npos) << tag;
  if (at != std::string::npos) std::memcpy(&bytes[at], &newKey, 4);
  return bytes;
}

TEST(FieldPostings, OtherKindsOfFilesAndDamagedOnesAreRefused) {
  Folder db;
  {
    BuildFieldPostings build(&db.lru, 8192, db.Create("source.fvi"), 4);
    PostAll(build, {{1, 10, 0}, {1, 20, 3}});
  }
  const std::string good = ReadFile(db.Path("source.fvi"));
  // Opens a changed copy and reads a whole range from it, so damage is noticed whether the error
  // comes when the file is opened, at the fetch or while the runs are read.
  auto open = [&](const std::string& bytes) {
    WriteFile(db.Path("bad.fvi"), bytes);
    IndexedFieldPostings stored(&db.lru, db.Open("bad.fvi", 0), 0);
    stored.documentBound = 100;
    std::unique_ptr<ElementRangeSet> set(stored.FetchValues(1, 0, 1, 100, 1, 0));
    Members(*set, 100);
  };
  // The right tag with an unknown version and a wrong tag are told apart: the first gives
  // UnhandledVersionNumber, the second VersionMismatch. The key "BFI" lies in the same file and is
  // checked as well.
  EXPECT_THROW(open(WithKey(good, "FVI", 0, ('F' << 24) | ('V' << 16) | ('I' << 8) | 1)), UnhandledVersionNumber);
  EXPECT_THROW(open(WithKey(good, "FVI", 0, ('I' << 24) | ('W' << 16) | ('T' << 8))), VersionMismatch);
  EXPECT_THROW(open(WithKey(good, "BFI", 0, ('B' << 24) | ('F' << 16) | ('I' << 8) | 1)), UnhandledVersionNumber);
  // The field table's position just behind the version key, pointing past the end.
  std::string moved = good;
  char key[4] = {0, 'I', 'V', 'F'};
  size_t at = moved.find(std::string(key, 4));
  ASSERT_NE(at, std::string::npos);
  // A position 100 bytes behind the end of the file; the keys stay intact, so the version checks
  // cannot be what refuses it.
  int32_t far = static_cast<int32_t>(good.size()) + 100;
  std::memcpy(&moved[at + 4], &far, 4);
  EXPECT_THROW(open(moved), FileException);
  // Here only the last 8 bytes are cut off and the rest is unchanged, so the loss shows when the
  // reader comes to the missing part.
  EXPECT_THROW(open(good.substr(0, good.size() - 8)), FileException);
}

}  // namespace
