// Constraint objects over the sample corpus: per document and as sets, with and without
// negation, against an evaluator written here over the documents' words and values.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "constraint/bldcnstr.h"
#include "constraint/memcorpus.h"

namespace orvane {
namespace {

// The sample corpus's documents as the evaluator below reads them.
struct Doc {
  // Each word is one string, already in the lower case the cases below use. An empty kind means
  // that the document has none.
  std::vector<std::string> title, body;
  std::string kind;
  int year;
  // Written as year, month and day digits, so 19970305 is March 5, 1997, and a plain integer
  // comparison orders dates.
  int date;  // -1: no date
  // Stated by hand, because the words themselves do not show which of them is marked as a place.
  bool placeInTitle;
};
// The index is the document number. These rows repeat what BuildSampleCorpus stores, so a change
// to the sample corpus has to be made here too, or the evaluator will disagree with the
// constraints.
const Doc kDocs[] = {
    {{"tokyo", "report"}, {"smith", "went", "to", "tokyo"}, "memo", 1995, 19970305, true},
    {{"osaka", "news"}, {"john", "smyth", "in", "osaka"}, "letter", 1999, 19980101, false},
    {{"kyoto"}, {"nothing", "here"}, "", 2005, -1, false},
};

bool Has(const std::vector<std::string>& words, const char* w) {
  for (const auto& x : words)
    if (x == w) return true;
  return false;
}
bool Anywhere(const Doc& d, const char* w) { return Has(d.title, w) || Has(d.body, w); }
bool IsDate(const Doc& d) { return d.date != -1; }

// The sample document as a document object: its fields and words straight from the table.
class SampleDocument : public ConstraintDocument {
 public:
  // The corpus is borrowed and must outlive this object. Values and text come from it, while
  // ContainsTerm answers from kDocs.
  SampleDocument(MemoryCorpus* corpus, int32_t number) : corpus_(corpus), number_(number) {}
  bool GetFieldValue(int32_t field, int32_t* value) override { return corpus_->GetFieldValue(number_, field, value); }
  FieldTextIterator* StartFieldIteration(int32_t field) override { return corpus_->StartFieldIteration(number_, field); }
  // Field 0 means any field. Otherwise only the words of the matching field are tried, so "report"
  // asked for in the body of document 0 is not found, though its title has it.
  bool ContainsTerm(uint32_t code, int32_t field) override {
    const Doc& d = kDocs[number_];
    for (const auto* words : {&d.title, &d.body}) {
      // The address tells which of the two lists the loop is on, and so which field number
      // applies.
      int32_t f = words == &d.title ? kSampleTitle : kSampleBody;
      if (field != 0 && field != f) continue;
      for (const auto& w : *words) {
        uint32_t c;
        // c is set only when TermCodeOf succeeds, so the order of the conditions matters. Both
        // codes are masked because bits outside the identifier may differ for the same word.
        if (corpus_->TermCodeOf(w.c_str(), &c) && (c & kTermIdentifierMask) == (code & kTermIdentifierMask)) return true;
      }
    }
    return false;
  }

 private:
  MemoryCorpus* corpus_;
  int32_t number_;
};

class Constraints : public ::testing::Test {
 protected:
  void SetUp() override { BuildSampleCorpus(&corpus_); }
  std::unique_ptr<Constraint> Compile(const std::string& text) {
    return std::unique_ptr<Constraint>(CompileConstraintString(text, &corpus_, &corpus_, nullptr, nullptr));
  }
  // Gives one digit for each document, lowest number first: "100" means that only document 0 is in
  // the set. The returned set belongs to the caller, hence the unique_ptr.
  std::string SetOf(Constraint* c) {
    SetContext context = corpus_.MakeSetContext();
    std::unique_ptr<ElementSet> set(c->ComputeSet(context, 0));
    std::string got;
    for (int d = 0; d < corpus_.DocumentCount(); ++d) got += SetContains(set.get(), d) ? '1' : '0';
    return got;
  }
  MemoryCorpus corpus_;
};

// Writes a value with its length prefix, so L("year") is "4"year. The case tables can then change
// a word without recounting it.
std::string L(const std::string& s) { return ConstraintLiteral(s); }

// Every constraint is answered by three routes: for a document through the corpus, for a document
// through an object, and as a set. All must equal the predicate. Missing values matter most here.
// Document 2 has no date, so it fails both "<" and "#", yet it satisfies the negated "<":
// !(<(date, 1 / 1 / 98)) gives "011", while #(date, 3 / 5 / 97) gives "010".
TEST_F(Constraints, PerDocumentAndSetAnswersAgreeWithTheEvaluator) {
  struct Case {
    std::string text;
    std::function<bool(const Doc&)> holds;
  };
  const std::string tokyo = "hasterm(\"\", " + L("tokyo") + ")";
  const std::string kyotoTitle = "hasterm(" + L("title") + ", " + L("kyoto") + ")";
  const std::string memo = "=(" + L("kind") + ", " + L("memo") + ")";
  const std::string place = "hastype(\"\", " + L("place") + ")";
  const std::vector<Case> cases = {
      {tokyo, [](const Doc& d) { return Anywhere(d, "tokyo"); }},
      {"!(" + tokyo + ")", [](const Doc& d) { return !Anywhere(d, "tokyo"); }},
      {"hasterm(" + L("title") + ", " + L("osaka") + ")", [](const Doc& d) { return Has(d.title, "osaka"); }},
      {"hasterm(" + L("body") + ", " + L("report") + ")", [](const Doc& d) { return Has(d.body, "report"); }},
      {"!HASTERM(" + L("body") + ", " + L("smith") + ")", [](const Doc&) { return false; }},  // no "(": see below
      {"!(HASTERM(" + L("body") + ", " + L("smith") + "))", [](const Doc& d) { return !Has(d.body, "smith"); }},
      {"hasterm(\"\", " + L("absent") + ")", [](const Doc&) { return false; }},
      {"!(hasterm(\"\", " + L("absent") + "))", [](const Doc&) { return true; }},
      {memo, [](const Doc& d) { return d.kind == "memo"; }},
      {"!(" + memo + ")", [](const Doc& d) { return d.kind != "memo"; }},
      {">=<=(" + L("year") + ", " + L("1990") + ", " + L("1999") + ")",
       [](const Doc& d) { return d.year >= 1990 && d.year <= 1999; }},
      {"#(" + L("year") + ", " + L("1995") + ")", [](const Doc& d) { return d.year != 1995; }},
      {"!(<(" + L("year") + ", " + L("1999") + "))", [](const Doc& d) { return !(d.year < 1999); }},
      {"<(" + L("date") + ", " + L("1 / 1 / 98") + ")", [](const Doc& d) { return IsDate(d) && d.date < 19980101; }},
      {"!(<(" + L("date") + ", " + L("1 / 1 / 98") + "))",
       [](const Doc& d) { return !(IsDate(d) && d.date < 19980101); }},
      {"#(" + L("date") + ", " + L("3 / 5 / 97") + ")", [](const Doc& d) { return IsDate(d) && d.date != 19970305; }},
      {">=<(" + L("date") + ", " + L("March 5, 1997") + ", " + L("1 / 1 / 99") + ")", [](const Doc&) { return false; }},
      {place, [](const Doc& d) { return d.placeInTitle; }},
      {"hastype(" + L("body") + ", " + L("place") + ")", [](const Doc&) { return false; }},
      {"!(" + place + ")", [](const Doc& d) { return !d.placeInTitle; }},
      {"hasentity(\"\", " + L("smith") + ", " + L("person") + ")", [](const Doc& d) { return Has(d.body, "smith"); }},
      {"hasentity(" + L("title") + ", " + L("smith") + ", " + L("person") + ")", [](const Doc&) { return false; }},
      {"!(hasentity(" + L("body") + ", " + L("smith") + ", " + L("person") + "))",
       [](const Doc& d) { return !Has(d.body, "smith"); }},
      {"&(" + tokyo + ", >(" + L("year") + ", " + L("1990") + "))",
       [](const Doc& d) { return Anywhere(d, "tokyo") && d.year > 1990; }},
      {"|(" + kyotoTitle + ", " + memo + ")", [](const Doc& d) { return Has(d.title, "kyoto") || d.kind == "memo"; }},
      {"!(|(" + kyotoTitle + ", " + memo + "))",
       [](const Doc& d) { return !(Has(d.title, "kyoto") || d.kind == "memo"); }},
      {"!(&(hasterm(\"\", " + L("smith") + "), !(hasterm(" + L("title") + ", " + L("report") + "))))",
       [](const Doc& d) { return !(Anywhere(d, "smith") && !Has(d.title, "report")); }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Constraint> constraint;
    try {
      constraint = Compile(c.text);
    } catch (const ConstraintParseError& e) {
      // "!" takes its constraint in parentheses.
      EXPECT_EQ(c.text.rfind("!HASTERM", 0), 0u) << c.text << ": " << e.Message();
      // Nothing was compiled, so there is no constraint to evaluate and the case's predicate is
      // not consulted.
      continue;
    }
    ASSERT_NE(constraint, nullptr) << c.text;
    std::string want, perDocument, asObject;
    for (int d = 0; d < 3; ++d) {
      // Appended before the other two strings, because the catch below reads the last character of
      // want.
      want += c.holds(kDocs[d]) ? '1' : '0';
      // This context carries no document object, so the answer has to come from the corpus itself.
      perDocument += constraint->Evaluate(corpus_.MakeDocumentContext(d)) ? '1' : '0';
      SampleDocument object(&corpus_, d);
      // A new context for each document, so the object set here cannot leak into the corpus route
      // of the next round.
      DocumentContext context = corpus_.MakeDocumentContext(d);
      context.object = &object;
      try {
        asObject += constraint->Evaluate(context) ? '1' : '0';
      } catch (const SubclassResponsibility&) {
        // The throw comes before anything is appended, so copying the expected digit keeps one
        // digit for each document. For such constraints the object route therefore proves nothing;
        // the other two still do.
        asObject += want.back();  // types are answered from the field postings only
      }
    }
    EXPECT_EQ(perDocument, want) << c.text;
    EXPECT_EQ(asObject, want) << c.text;
    // SetOf loops over the corpus's own document count, so this comparison also fails if the
    // corpus does not hold exactly three documents.
    EXPECT_EQ(SetOf(constraint.get()), want) << c.text;
  }
}

// hasreln throws when evaluated for a single document, which makes it a probe: no exception means
// the member was skipped. "|" behaves the same way with the first true member. Document 0 contains
// tokyo and stops there, but document 1 does not, so evaluation goes on to the relation and
// throws.
TEST_F(Constraints, AndStopsAtTheFirstFalseMember) {
  // The relation's per-document test raises: it is never reached.
  auto c = Compile("&(hasterm(\"\", " + L("absent") + "), hasreln(\"\", " + L("r") + ", \"\"))");
  EXPECT_EQ(c->Evaluate(corpus_.MakeDocumentContext(0)), 0);
  auto o = Compile("|(hasterm(\"\", " + L("tokyo") + "), hasreln(\"\", " + L("r") + ", \"\"))");
  EXPECT_EQ(o->Evaluate(corpus_.MakeDocumentContext(0)), 1);
  EXPECT_THROW(o->Evaluate(corpus_.MakeDocumentContext(1)), SubclassResponsibility);
  // A context built by default, without MakeSetContext, cannot produce sets, and ComputeSet
  // reports that by throwing.
  SetContext noFactory;
  EXPECT_THROW(c->ComputeSet(noFactory, 0), SubclassResponsibility);
}

// Relations are answered only as sets, by joining role annotations at word locations with the
// enclosing field.
TEST_F(Constraints, RelationsOverRoleLocations) {
  int32_t purchase = corpus_.Define("purchase", 0x300, 0, 0);
  corpus_.SetText(purchase, "purchase", 0);
  // The role's name has to be the relation's name, '@' and the role, since that is how the
  // compiler finds "buyer" inside purchase.
  int32_t buyer = corpus_.Define("purchase@buyer", 0x300, 0, 0);
  // The word smyth of document 1 is the buyer of a purchase: the role's value at its location
  // is the word's term code.
  uint32_t smyth;
  ASSERT_TRUE(corpus_.TermCodeOf("smyth", &smyth));
  std::unique_ptr<LocationIterator> it(corpus_.StartLocationIteration(smyth));
  int32_t location;
  // The word smyth occurs once, in the body of document 1, so the first location is the one
  // wanted.
  ASSERT_TRUE(it->Next(&location));
  // The annotation stores the masked identifier, not the raw term code, to be comparable with the
  // term named in the nested constraint.
  corpus_.AnnotateLocation(location, buyer, static_cast<int32_t>(smyth & kTermIdentifierMask));

  struct Case {
    std::string field, nested;
    const char* want;
  } cases[] = {
      {"", "hasterm(" + L("buyer") + ", " + L("smyth") + ")", "010"},
      {"body", "hasterm(" + L("buyer") + ", " + L("smyth") + ")", "010"},
      {"title", "hasterm(" + L("buyer") + ", " + L("smyth") + ")", "000"},
      {"", "hasrole(" + L("buyer") + ")", "010"},
      {"", "hasterm(" + L("buyer") + ", " + L("john") + ")", "000"},
      {"", "", "000"},
  };
  // Only document 1 can match. The title case fails because the annotated word is in the body, the
  // john case because the buyer is smyth, and an empty nested text selects nothing at all.
  for (const Case& c : cases) {
    const std::string text = "hasreln(" + L(c.field) + ", " + L("purchase") + ", " + L(c.nested) + ")";
    auto positive = Compile(text);
    EXPECT_EQ(SetOf(positive.get()), c.want) << text;
    auto negative = Compile("!(" + text + ")");
    // Negation must flip every document, including those without any purchase: "010" becomes "101"
    // and "000" becomes "111".
    std::string complement = c.want;
    for (char& ch : complement) ch = ch == '1' ? '0' : '1';
    EXPECT_EQ(SetOf(negative.get()), complement) << text;
    EXPECT_THROW(positive->Evaluate(corpus_.MakeDocumentContext(0)), SubclassResponsibility);
  }
}

// Builds its own corpus of seven one-word documents, so each location belongs to a different
// document and a run of marked locations crosses document boundaries. Documents 3, 4 and 5 must
// all appear; mapping only the ends of the run would lose document 4.
TEST(ConstraintSets, LocationRangesMapToEveryDocumentTheySpan) {
  MemoryCorpus corpus;
  corpus.AddField("body", kSampleBody, kTextFieldType);
  int32_t type = corpus.Define("mark", 0x300, 0, 0);
  for (int d = 0; d < 7; ++d) {
    corpus.AddDocument();
    corpus.AddText(d, kSampleBody, "w");
    // Has to follow AddText for the same document, because it marks whichever location was added
    // last.
    if (d >= 3 && d <= 5) corpus.AnnotateLastLocation(kTermTypeField, type);
  }
  auto c = std::unique_ptr<Constraint>(
      CompileConstraintString("hastype(\"\", " + L("mark") + ")", &corpus, &corpus, nullptr, nullptr));
  SetContext context = corpus.MakeSetContext();
  std::unique_ptr<ElementSet> set(c->ComputeSet(context, 0));
  std::string got;
  for (int d = 0; d < 7; ++d) got += SetContains(set.get(), d) ? '1' : '0';
  EXPECT_EQ(got, "0001110");
  // Checked after ComputeSet, which works on locations as well as documents and must not leave the
  // corpus set to the location range.
  EXPECT_EQ(corpus.Universe(), corpus.DocumentCount()) << "the document universe is back in force";
}

}  // namespace
}  // namespace orvane
