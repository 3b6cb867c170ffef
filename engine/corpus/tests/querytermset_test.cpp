/*
 * Drives a QueryTermSet through adding, merging, walking, removing and releasing its entries. An
 * entry is keyed by frequency and code, and adding a present key raises its count. When a mapping
 * is given, entries of one term also hang in a chain from that text's record, through which they
 * share a weight; Texts plays this mapping and lets a test look at the chain. Results are checked
 * both on the entries that SetTermInfo returns and on the Term objects an iteration hands out,
 * which the caller must delete.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/querytermset.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"

using namespace orvane;

namespace {

// A term-text mapping over a few texts; keys are the texts, numbers start at 1.
class Texts : public TermTextMapping {
 public:
  // The two vectors run in parallel: number n sits at index n - 1 in both. Chains start out null
  // and are filled by the set under test.
  explicit Texts(std::vector<std::pair<std::string, uint32_t>> terms) {
    int32_t n = 0;
    for (auto& [text, code] : terms) {
      texts.push_back(text);
      records.push_back({++n, code, 0, nullptr});
    }
  }
  // Returns a pointer into `records`, so that vector must not grow once a set has seen the
  // mapping. The key is compared as a C string.
  TermTextRecord* FindByKey(const void* key) override {
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i] == static_cast<const char*>(key)) return &records[i];
    return nullptr;
  }
  TermTextRecord* FindByNumber(int32_t number) override {
    return number >= 1 && number <= static_cast<int32_t>(records.size()) ? &records[number - 1] : nullptr;
  }
  const char* TextOf(int32_t number) override {
    return number >= 1 && number <= static_cast<int32_t>(texts.size()) ? texts[number - 1].c_str() : nullptr;
  }
  // The entries chained from a text's record, head first.
  std::vector<QueryTermEntry*> Chain(const char* text) {
    // The text must be one of the mapping's own, as the lookup result is used without a null
    // check.
    std::vector<QueryTermEntry*> out;
    for (QueryTermEntry* e = FindByKey(text)->chain; e; e = e->next) out.push_back(e);
    return out;
  }
  std::vector<std::string> texts;
  std::vector<TermTextRecord> records;
};

class Observer : public UnknownTermObserver {
 public:
  void UnknownTerm(uint32_t code) override { codes.push_back(code); }
  std::vector<uint32_t> codes;
};

QueryTermSetSetup SetSetup(UnknownTermObserver* observer = nullptr) { return {4, {0, 0, 0}, 11, observer}; }

TermRecord Code(uint32_t code) { return {code, 0, 0}; }

// Values copied out of a Term, so they outlast the object that the iteration returned.
struct Seen {
  double frequency;
  uint32_t code;
  double weight;
  int32_t count;
};

// Takes ownership of the iterator and of each term, and reads a term's values before it is deleted
// at the end of the loop body. The entry's count comes out through Attribute().
std::vector<Seen> Walk(QueryTermSet& set) {
  std::vector<Seen> out;
  std::unique_ptr<TermIterator> it(set.StartTermIteration(2));
  Term* t;
  while (it->Next(&t)) {
    std::unique_ptr<Term> owned(t);
    uint32_t code;
    t->GetTermCode(&code);
    out.push_back({t->GetFrequency(), code, t->Weight(), t->Attribute()});
  }
  return out;
}

// The frequency is stored twice: once as the key that Frequency() refers to and once as the number
// in the embedded term.
QueryTermSetEntry Image(int32_t frequency, uint32_t code, int32_t count) {
  QueryTermSetEntry e{};
  e.Frequency() = frequency;
  e.term.record = Code(code);
  e.count = count;
  e.term.frequency = frequency;
  return e;
}

}  // namespace

TEST(QueryTermSet, EntriesComeByFrequencyThenCode) {
  QueryTermSet set(SetSetup(), "q", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
  const int32_t stats[2] = {0, 0};
  struct {
    int32_t frequency;
    uint32_t code;
  } adds[] = {{5, 40}, {1, 70}, {3, 20}, {3, 10}, {3, 0x4000000F}};
  for (auto& a : adds) set.SetTermInfo(a.frequency, stats, 0, 1.0, 1, Code(a.code), 0, nullptr, nullptr);
  std::vector<Seen> seen = Walk(set);
  ASSERT_EQ(seen.size(), 5u);
  // Added out of order on purpose. Within frequency 3, code 0x4000000F comes between 10 and 20:
  // the high bit is left out of the comparison, and the remaining 0xF is 15.
  const uint32_t order[] = {70, 10, 0x4000000F, 20, 40};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(seen[i].code, order[i]) << i;
  EXPECT_EQ(seen[0].frequency, 1.0);
  EXPECT_EQ(seen[4].frequency, 5.0);
  EXPECT_EQ(seen[0].count, 1);
}

TEST(QueryTermSet, InstancesOfOneKeyAddTheirCounts) {
  QueryTermSet set(SetSetup(), "q", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
  // The codes differ only in their top two bits, so both images fall on one key: the counts add up
  // to 2 + 3 = 5, and the entry keeps the code of the first.
  QueryTermSetEntry a = Image(4, 0x00000123, 2), b = Image(4, 0xC0000123, 3);
  QueryTermSetEntry* first = set.AddTermInstance(&a);
  EXPECT_NE(first, &a);  // the set keeps its own copy
  EXPECT_EQ(set.AddTermInstance(&b), first);
  EXPECT_EQ(set.EntryCount(), 1);
  EXPECT_EQ(first->count, 5);
  EXPECT_EQ(first->term.record.code, 0x00000123u);

  // A second SetTermInfo of a present key only adds its count; a forced weight still lands.
  const int32_t stats[2] = {7, 8};
  QueryTermSetEntry* e = set.SetTermInfo(9, stats, 0, 0.5, 1, Code(77), 0, nullptr, nullptr);
  EXPECT_EQ(e->term.weight, 0.5);
  EXPECT_EQ(e->Statistics()[0], 7);
  // The argument after the record is 0, so the weight 0.25 is dropped and only the count moves,
  // from 1 to 3.
  EXPECT_EQ(set.SetTermInfo(9, stats, 0, 0.25, 2, Code(77), 0, nullptr, nullptr), e);
  EXPECT_EQ(e->count, 3);
  EXPECT_EQ(e->term.weight, 0.5);
  // With 1 in that place the weight is replaced by 0.75, and the count still rises to 4.
  set.SetTermInfo(9, stats, 0, 0.75, 1, Code(77), 1, nullptr, nullptr);
  EXPECT_EQ(e->count, 4);
  EXPECT_EQ(e->term.weight, 0.75);
}

TEST(QueryTermSet, EntriesOfOneTermShareTheirWeightThroughTheChain) {
  Texts mapping({{"tokyo", 5}, {"tower", 6}, {"zzyzx", 0x1FFFFFFF}});
  Observer observer;
  QueryTermSet set(SetSetup(&observer), "tokyo tower", &mapping, 0, nullptr, nullptr, 0, 0, nullptr);
  const int32_t stats[2] = {-1, 0};
  const int32_t span[2] = {0, 5};
  QueryTermSetEntry* a = set.SetTermInfo(10, stats, 0, 0.5, 1, Code(5), 0, "tokyo", span);
  // Another frequency key of the same term joins the chain and takes the chain's weight.
  QueryTermSetEntry* b = set.SetTermInfo(12, stats, 0, 0.9, 1, Code(5), 0, "tokyo", nullptr);
  // The 0.9 passed for b gives way to the 0.5 that a brought into the chain.
  EXPECT_EQ(b->term.weight, 0.5);
  // A new entry goes to the head of the chain, so b precedes a.
  EXPECT_EQ(mapping.Chain("tokyo"), (std::vector<QueryTermEntry*>{&b->term, &a->term}));
  EXPECT_EQ(a->term.textId, 1);
  EXPECT_EQ(a->term.surfaceOffset, 0);
  EXPECT_EQ(a->term.surfaceLength, 5);
  // A number key gives the surface as a text of the mapping.
  QueryTermSetEntry* c = set.SetTermInfo(3, stats, 2, 1.0, 1, Code(6), 0, "tower", span);
  // A span was passed as well, but the number key 2 takes precedence: it is kept as the offset,
  // and length 0 marks it as a text number.
  EXPECT_EQ(c->term.surfaceOffset, 2);
  EXPECT_EQ(c->term.surfaceLength, 0);
  EXPECT_TRUE(observer.codes.empty());
  set.SetTermInfo(0, stats, 0, 1.0, 1, Code(0x1FFFFFFF), 0, "zzyzx", nullptr);
  EXPECT_EQ(observer.codes, (std::vector<uint32_t>{0x1FFFFFFF}));

  // The query term reads the entry and the mapping; a weight set through it reaches the
  // whole chain.
  std::unique_ptr<TermIterator> it(set.StartTermIteration(2));
  Term* t;
  std::unique_ptr<Term> tokyo;
  // Code 5 belongs to two entries, with frequencies 10 and 12, so both values are needed to pick
  // out a. Terms that do not match are deleted here, since the iterator leaves them to the caller.
  while (it->Next(&t)) {
    uint32_t code;
    t->GetTermCode(&code);
    if (code == 5 && t->GetFrequency() == 10.0) tokyo.reset(t);
    else delete t;
  }
  ASSERT_TRUE(tokyo);
  TxBuffer text(32, SystemAllocator::Instance());
  tokyo->StringRepresentation(&text);
  text.Append("|");
  tokyo->SurfaceRepresentation(&text);
  // The first half is text 1 of the mapping; the second is cut from the query "tokyo tower" by the
  // span of 5 bytes at offset 0.
  EXPECT_STREQ(text.CString(), "tokyo|tokyo");
  tokyo->SetWeight(2.0);
  EXPECT_EQ(a->term.weight, 2.0);

  // GetTerm finds the entry of a term's own frequency and code.
  std::unique_ptr<Term> again(set.GetTerm(tokyo.get()));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->GetFrequency(), 10.0);

  // Removal unchains the entry; an absent key changes nothing.
  EXPECT_EQ(set.RemoveTermEntry(12, 5, "tokyo"), 1);
  EXPECT_EQ(mapping.Chain("tokyo"), (std::vector<QueryTermEntry*>{&a->term}));
  EXPECT_EQ(set.RemoveTermEntry(12, 5, "tokyo"), 0);
  EXPECT_EQ(set.FindTerm(12, 5), nullptr);
  // Four entries were added, under frequencies 10, 12, 3 and 0, and the one with 12 has been
  // removed.
  EXPECT_EQ(set.EntryCount(), 3);

  set.ReleaseTerms();
  EXPECT_EQ(set.EntryCount(), 0);
  // The mapping outlives the entries, so releasing them must also clear the chain heads, or the
  // records would point at entries that are gone.
  for (const TermTextRecord& r : mapping.records) EXPECT_EQ(r.chain, nullptr);
}

TEST(QueryTermSet, QueryLengthSumsSquaredWeightedIdf) {
  QueryTermSet set(SetSetup(), "tokyo tower", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
  set.SetDocumentCount(1000);
  const int32_t stats[2] = {0, 0};
  set.SetTermInfo(10, stats, 0, 1.0, 1, Code(5), 0, nullptr, nullptr);
  set.SetTermInfo(0, stats, 0, 2.0, 1, Code(6), 0, nullptr, nullptr);
  // ln(1000 / 10) + 1 is about 5.605, so the first sum is about 31.42. The entry with frequency 0
  // adds nothing, despite its weight of 2.
  const double idf = std::log(100.0) + 1.0;
  EXPECT_DOUBLE_EQ(set.ComputeQueryLength(), idf * idf);
  set.SetTermInfo(100, stats, 0, 3.0, 1, Code(7), 0, nullptr, nullptr);
  const double idf2 = std::log(10.0) + 1.0;
  // The weight enters squared: 3.0 gives the factor 9, and ln(1000 / 100) + 1 is about 3.303,
  // which adds about 98.16.
  EXPECT_DOUBLE_EQ(set.ComputeQueryLength(), idf * idf + 9.0 * idf2 * idf2);
}

TEST(QueryTermSet, ResetDropsEntriesAndConstraints) {
  QueryTermSet set(SetSetup(), "q", nullptr, 0, "A", "B", 1, 0, nullptr);
  const int32_t stats[2] = {0, 0};
  // The frequency stays the same and the code changes, so these are 20 separate keys and nothing
  // merges.
  for (uint32_t code = 1; code <= 20; ++code) set.SetTermInfo(1, stats, 0, 1.0, 1, Code(code), 0, nullptr, nullptr);
  EXPECT_EQ(set.EntryCount(), 20);
  set.Reset();
  EXPECT_EQ(set.EntryCount(), 0);
  EXPECT_EQ(set.Constraint(), nullptr);
  EXPECT_TRUE(Walk(set).empty());
  // A reset set stays usable: a new entry goes in and is the only one walked.
  set.SetTermInfo(1, stats, 0, 1.0, 1, Code(3), 0, nullptr, nullptr);
  EXPECT_EQ(Walk(set).size(), 1u);
}

TEST(QueryTermSet, IterationIsTracedUnderEntryMode) {
  QueryTermSet set(SetSetup(), "q", nullptr, 0, nullptr, nullptr, 0, 0, nullptr);
  Tracer* module = Tracer::FindModule("QRYTERMS");
  ASSERT_NE(module, nullptr);
  std::ostringstream out;
  // The trace stream is shared by the whole process, so it is put back at the end; otherwise later
  // output would go to a local that no longer exists.
  std::ostream* saved = Tracer::traceStream;
  Tracer::traceStream = &out;
  module->localMode = EntryMode;
  delete set.StartTermIteration(2);
  // With the mode back at 0 the second call must write nothing, so the expected text is exactly
  // one line.
  module->localMode = 0;
  delete set.StartTermIteration(2);
  Tracer::traceStream = saved;
  EXPECT_EQ(out.str(), " >\tQueryTermSet::StartTermIteration\n");
}
