// Terms of the language analysis over a database's term space: codes on demand, surface
// text, sub-terms, and the text term iterator.
#include "corpus/nlpterm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "corpus/termspace.h"
#include "nlp/strfscan.h"
#include "ovkit/exception.h"
#include "termfixture.h"

using namespace orvane;
using namespace termtest;
using pel::testing::ScratchDir;

namespace {

struct Database {
  ScratchDir dir;
  Language language{dir.path()};
  std::string name = dir / "terms.tsq";
  OSFile file{name.c_str(), 2, kCreate};
  TermSpace space{language.get(), &Pages(), 4096, &file};
  WordRecordArray scratch{};
};

struct Seen {
  uint32_t code;
  std::string text;     // as the lexicons write it
  std::string surface;  // as it stood
  int32_t components;
};

// Every term of the text, its code asked while its sentence is current.
std::vector<Seen> Index(TermStore* store, const char* text, uint32_t options = 0) {
  std::vector<Seen> out;
  std::unique_ptr<TermIterator> it(StartTextTermIteration(text, store, options));
  Term* term;
  while (it->Next(&term)) {
    Seen s{};
    term->GetTermCode(&s.code);
    Buffer a, b;
    term->StringRepresentation(&a.tx);
    term->SurfaceRepresentation(&b.tx);
    s.text = a.Text();
    s.surface = b.Text();
    int32_t n = 0;
    delete term->StartMorphemeIteration(&n);
    s.components = n;
    delete term;
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(NLPTerm, TextTermsGetCodesAndTheSamePhraseOneIdentifier) {
  Database db;
  std::vector<Seen> terms = Index(&db.space, "north  wind\n\nnorth wind");
  ASSERT_EQ(terms.size(), 6u);
  EXPECT_EQ(terms[0].code, 0u | kSingleLexemeBit);
  EXPECT_EQ(terms[1].code, 1u | kSingleLexemeBit);
  EXPECT_EQ(terms[2].code, 2u);
  EXPECT_EQ(terms[2].components, 2);
  EXPECT_EQ(terms[2].text, "north wind");
  EXPECT_EQ(terms[2].surface, "north wind");  // two blanks in the text
  EXPECT_EQ(terms[5].code, terms[2].code);
  EXPECT_EQ(db.language.Counted(), 3);
  EXPECT_EQ(db.space.PhraseCount(), 1);
}

TEST(NLPTerm, WithoutAMorpherEveryWordIsATermOfNoCode) {
  ScratchDir dir;
  OSFile file((dir / "terms.tsq").c_str(), 2, kCreate);
  TermSpace bare(nullptr, &Pages(), 4096, &file);
  for (TermStore* store : {static_cast<TermStore*>(&bare), static_cast<TermStore*>(nullptr)}) {
    SCOPED_TRACE(store ? "bare space" : "no store");
    std::vector<Seen> terms = Index(store, "north  wind\n\neast");
    std::vector<std::string> surfaces;
    for (const Seen& s : terms) {
      surfaces.push_back(s.surface);
      EXPECT_TRUE(IsUnknownTermCode(s.code)) << s.surface;
    }
    EXPECT_EQ(surfaces, (std::vector<std::string>{"north", "wind", "north wind", "east"}));
  }
}

TEST(NLPTerm, PhraseOfSeventeenIndexedFromTextIsFoundByItsText) {
  Database db;
  const std::string text = Words(17);
  std::vector<Seen> terms = Index(&db.space, text.c_str());
  ASSERT_EQ(terms.size(), 18u);
  TermRecord found;
  ASSERT_EQ(db.space.LookupText(text.c_str(), &found, &db.scratch, 1), 1);
  EXPECT_EQ(found.code, terms.back().code);
}

TEST(NLPTerm, SubtermsOfALongTermKeepTheLexemesBeyondTheCap) {
  Database db;
  const std::string text = Words(17);
  std::unique_ptr<TermIterator> it(StartTextTermIteration(text.c_str(), &db.space, 0));
  Term* term = nullptr;
  for (int i = 0; i < 18; ++i) {
    delete term;
    ASSERT_TRUE(it->Next(&term));
  }
  std::unique_ptr<Term> phrase(term);
  for (int32_t mode : {1, 3}) {
    SCOPED_TRACE(mode);
    TermRecord record;
    std::unique_ptr<TermCodeIterator> codes(phrase->StartSubtermIteration(mode, &record));
    std::vector<uint32_t> seen;
    uint32_t code;
    while (codes->Next(&code)) seen.push_back(code);
    // Mode 3 also finds the stored phrase: the first 16 lexemes.
    EXPECT_EQ(seen.size(), mode == 1 ? 17u : 18u);
    EXPECT_NE(std::find(seen.begin(), seen.end(), 16u | kSingleLexemeBit), seen.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 17u), mode == 1 ? 0 : 1);
    EXPECT_EQ(record.code, 17u);
  }
}

TEST(NLPTerm, SubtermObjectsAreTheKnownPhrasesAndLexemes) {
  Database db;
  Index(&db.space, "lb lc");
  std::unique_ptr<TermIterator> it(StartTextTermIteration("la lb  lc", &db.space, 0));
  Term* term = nullptr;
  for (int i = 0; i < 4; ++i) {
    delete term;
    ASSERT_TRUE(it->Next(&term));
  }
  std::unique_ptr<Term> phrase(term);
  phrase->SetWeight(0.25);
  for (int32_t weightMode : {0, 2}) {
    std::unique_ptr<TermIterator> subterms(phrase->StartSubtermObjectIteration(3, weightMode, nullptr));
    std::vector<std::string> texts;
    Term* sub;
    while (subterms->Next(&sub)) {
      Buffer b;
      sub->SurfaceRepresentation(&b.tx);
      texts.push_back(b.Text());
      EXPECT_EQ(sub->Weight(), weightMode == 2 ? 0.25 : 1.0);
      EXPECT_EQ(sub->Attribute(), 1);
      delete sub;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"lb lc", "lc", "lb", "la"}));
  }
}

TEST(NLPTerm, CodeOfAPhraseIsEnteredOnce) {
  Database db;
  WordRecordArray list{};
  db.language.get()->AnalyzeString("aa bb cc", &list);
  db.language.get()->VisitRecords(list);
  std::vector<WordRecord> records(list.base, list.base + 3);
  const int32_t location[2] = {0, 8};
  NLPTerm term(1, {kWordRecordSize, 3, records.data()}, &db.space, "aa bb cc", location, nullptr, 1.0, 1,
               kNoTermCode);
  Buffer text;
  db.space.TermRepresentation(&term, &text.tx);
  EXPECT_EQ(text.Text(), "aa bb cc");
  EXPECT_THROW(db.space.TermRepresentation(&term, nullptr), InvalidArgument);
  uint32_t first, second;
  term.GetTermCode(&first);
  term.GetTermCode(&second);
  EXPECT_EQ(first, second);
  EXPECT_EQ(db.language.Counted(), 4);
  const int32_t* where;
  int32_t size;
  EXPECT_TRUE(term.GetLocation(&where, &size));
  EXPECT_EQ(where[1], 8);
  // Short records carry no text positions: the lexicons' text instead.
  NLPTerm shortRecords(1, {kShortWordRecordSize, 1, records.data()}, &db.space, "aa bb cc", nullptr, nullptr, 1.0,
                       1, kNoTermCode);
  EXPECT_FALSE(shortRecords.GetTextSpan(&where, &size));
  EXPECT_FALSE(shortRecords.GetLocation(&where, &size));
  Buffer b;
  shortRecords.SurfaceRepresentation(&b.tx);
  EXPECT_EQ(b.Text(), "aa");
  EXPECT_THROW(shortRecords.SurfaceRepresentation(nullptr), InvalidArgument);
  // Without a text, no sub-term can be made.
  NLPTerm textless(1, {kWordRecordSize, 3, records.data()}, &db.space, static_cast<const char*>(nullptr), nullptr,
                   nullptr, 1.0, 1, kNoTermCode);
  EXPECT_EQ(textless.NewInstance(0, 1, 0, 1.0, 1), nullptr);
}

TEST(NLPTerm, NumbersAreSkippedUnlessAsked) {
  Database db;
  Text_TermIterator skipping("route 66", &db.space, 0), keeping("route 66", &db.space, Text_TermIterator::kKeepNumbers);
  EXPECT_EQ(skipping.Scanner()->SkipNumbers(), 1);
  EXPECT_EQ(keeping.Scanner()->SkipNumbers(), 0);
}

TEST(NLPTerm, LongTermOfAReadOnlyStoreIsFoundUnderTheSameCap) {
  Database db;
  const std::string text = Words(17);
  TermRecord entered;
  ASSERT_EQ(db.space.LookupText(text.c_str(), &entered, &db.scratch, 0), 1);
  db.space.Save();
  OSFile file(db.name.c_str(), 0, 0);
  TermSpace reopened(db.language.get(), &Pages(), &file);
  WordRecordArray list{};
  db.language.get()->AnalyzeString(text.c_str(), &list);
  db.language.get()->VisitRecords(list);
  std::vector<WordRecord> records(list.base, list.base + list.count);
  ASSERT_EQ(records.size(), 17u);
  // Mode bit 2 keeps the whole term for its sub-terms; its own record is still looked up cut.
  NLPTerm term(1, {kWordRecordSize, 17, records.data()}, &reopened, text.c_str(), nullptr, nullptr, 1.0, 1,
               kNoTermCode);
  TermRecord record;
  delete term.StartSubtermIteration(3, &record);
  EXPECT_EQ(record.code, entered.code);
}
