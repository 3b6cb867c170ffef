// Query terms: text from the query's term-text mapping and surface spans, weights along the
// entry chain, sub-terms through the database's store, and resolving against the database.
#include "corpus/queryterm.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "corpus/corpusif.h"
#include "corpus/termspace.h"
#include "ovkit/exception.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;

namespace {

// A database that hands out whatever store a test sets and finds no term by text. It logs each
// text it is asked for, so a test can count the questions.
class Corpus : public CorpusInterface {
 public:
  TermStore* GetTermStore() override { return store; }
  Term* GetTermByText(const char* text) override {
    asked.push_back(text);
    return nullptr;
  }
  TermStore* store = nullptr;
  std::vector<std::string> asked;
};

// A query whose parts a test sets directly. With no texts it reports that it has no mapping, and
// an id missing from the map gives null. The auxiliary data is the query itself, which lets a test
// recognize the pointer when it comes back through a term.
class Query : public QueryTermDocument {
 public:
  CorpusInterface* GetCorpus() override { return corpus; }
  bool HasTermTexts() override { return !texts.empty(); }
  const char* TermText(int32_t id) override {
    auto it = texts.find(id);
    return it == texts.end() ? nullptr : it->second.c_str();
  }
  const char* QueryText(int32_t* length) override {
    *length = static_cast<int32_t>(text.size());
    return text.c_str();
  }
  void* GetAuxiliaryData() override { return this; }

  CorpusInterface* corpus = nullptr;
  std::map<int32_t, std::string> texts;
  std::string text;
};

// The entry is value-initialized, so fields not named here, such as the weight, start out empty.
// Without a record argument it carries kNoTermRecord, and the frequency of 3.0 is read back by the
// first test.
QueryTermEntry Entry(int32_t textId, int32_t offset, int32_t length, TermRecord record = kNoTermRecord) {
  QueryTermEntry e{};
  e.textId = textId;
  e.surfaceOffset = offset;
  e.surfaceLength = length;
  e.record = record;
  e.frequency = 3.0;
  return e;
}

// The text in `before` is put into the buffer first, which shows whether the representation is
// appended and leaves earlier bytes alone, blanks included.
std::string Surface(QueryTerm& term, const std::string& before = "") {
  Buffer b;
  b.tx.Append(before.c_str(), static_cast<int32_t>(before.size()));
  term.SurfaceRepresentation(&b.tx);
  return b.Text();
}

}  // namespace

TEST(QueryTerm, TextsFromTheMappingAndTheQuery) {
  Query query;
  query.text = "find a  \n big\tdog now";
  QueryTermEntry span = Entry(1, 5, 7);
  QueryTerm spanned(&query, &span);
  // Bytes 5 to 11 with their blanks compressed; what the buffer held stays as it was.
  EXPECT_EQ(Surface(spanned, "x  y|"), "x  y|a bi");
  const int32_t* where;
  int32_t size;
  ASSERT_TRUE(spanned.GetTextSpan(&where, &size));
  EXPECT_EQ(where[0], 5);
  // The size is in bytes: 8 is two int32 values, the first of them the offset.
  EXPECT_EQ(size, 8);

  // With a surface length of 0 the offset is no byte position but the number of a text: 2 leads to
  // "Big   Dog", given back compressed as "Big Dog", while text id 1 supplies the string
  // representation "big dog".
  QueryTermEntry mapped = Entry(1, 2, 0);
  QueryTerm byId(&query, &mapped);
  EXPECT_EQ(Surface(byId), "");  // no mapping, no store: nothing to say
  // Filled in after the term was built, and the next call already sees it: the term asks the query
  // each time and keeps no text of its own.
  query.texts = {{1, "big dog"}, {2, "Big   Dog"}};
  EXPECT_EQ(Surface(byId), "Big Dog");
  Buffer b;
  byId.StringRepresentation(&b.tx);
  EXPECT_EQ(b.Text(), "big dog");
  EXPECT_THROW(byId.StringRepresentation(nullptr), InvalidArgument);
  EXPECT_THROW(byId.SurfaceRepresentation(nullptr), InvalidArgument);

  // A term without a query has no source for its surface and must leave the buffer as it found it.
  QueryTerm detached(nullptr, &mapped);
  EXPECT_EQ(Surface(detached, "kept"), "kept");
  EXPECT_EQ(byId.GetAuxiliaryData(), &query);
  EXPECT_EQ(byId.GetFrequency(), 3.0);
}

TEST(QueryTerm, WeightGoesToEveryEntryOfTheChain) {
  QueryTermEntry a = Entry(1, 0, 0), b = Entry(1, 0, 0), c = Entry(1, 0, 0);
  a.next = &b;
  b.next = &c;
  // The term gets only the head, a; b and c are reached through the next pointers.
  QueryTerm term(nullptr, &a);
  term.SetWeight(0.5);
  EXPECT_EQ(a.weight, 0.5);
  EXPECT_EQ(b.weight, 0.5);
  EXPECT_EQ(c.weight, 0.5);
  EXPECT_EQ(term.Weight(), 0.5);
}

TEST(QueryTerm, SubtermsThroughTheDatabasesStore) {
  pel::testing::ScratchDir dir;
  Language language(dir.path());
  std::string name = dir / "q.tsq";
  OSFile file(name.c_str(), 2, kCreate);
  TermSpace space(language.get(), &Pages(), 4096, &file);
  WordRecordArray scratch{};
  TermRecord ab, abc, single;
  // Looked up on its own so that "qa qb" has a code in the store; it is the one code the iteration
  // over "qa qb qc" yields below.
  ASSERT_TRUE(space.LookupText("qa qb", &ab, &scratch, 0));
  ASSERT_TRUE(space.LookupText("qa qb qc", &abc, &scratch, 0));
  ASSERT_TRUE(space.LookupText("qc", &single, &scratch, 0));
  Corpus corpus;
  corpus.store = &space;
  Query query;
  query.corpus = &corpus;

  QueryTermEntry phrase = Entry(1, 0, 0, abc);
  QueryTerm term(&query, &phrase);
  TermRecord out;
  // Besides returning the iterator, the call writes the term's own record to `out`, here the one
  // of the whole phrase.
  std::unique_ptr<TermCodeIterator> it(term.StartSubtermIteration(2, &out));
  EXPECT_EQ(out.code, abc.code);
  uint32_t code;
  ASSERT_TRUE(it->Next(&code));
  EXPECT_EQ(code, ab.code);
  EXPECT_FALSE(it->Next(&code));

  QueryTermEntry lexeme = Entry(1, 0, 0, single);
  QueryTerm one(&query, &lexeme);
  // Cleared so that the check on `out` cannot pass with the record left from the phrase. A single
  // word has no sub-terms, yet its record is still delivered.
  out = kNoTermRecord;
  std::unique_ptr<TermCodeIterator> none(one.StartSubtermIteration(3, &out));
  EXPECT_FALSE(none->Next(&code));
  EXPECT_EQ(out.code, single.code);
  one.GetTermRecord(&out);
  EXPECT_EQ(out.second, single.second);
}

TEST(QueryTerm, UnknownToTheDatabaseIsAskedAgain) {
  Corpus corpus;
  Query query;
  query.corpus = &corpus;
  query.texts = {{4, "rare word"}};
  // No record is given, so the entry holds kNoTermRecord and the term has to go to the database
  // with its text, "rare word".
  QueryTermEntry entry = Entry(4, 0, 0);
  QueryTerm term(&query, &entry);
  EXPECT_EQ(term.NewInstance(0, 1, 0, 1.0, 1), nullptr);
  // Starts at -1 so that a 0 proves the call wrote the count.
  int32_t count = -1;
  delete term.StartMorphemeIteration(&count);
  EXPECT_EQ(count, 0);
  // Two calls, two questions: the null answer to the first is not remembered.
  EXPECT_EQ(corpus.asked, (std::vector<std::string>{"rare word", "rare word"}));
}
