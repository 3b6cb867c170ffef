// The NLP manager: field plans, the units of text (whole fields or subdocuments), the terms of
// each sentence in text order with the option bits, and the subdocument limits.
#include "morpher/nlpmanager.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nlp/fieldmap.h"
#include "nlp/fields.h"
#include "nlp/linefscan.h"
#include "nlp/nlpenv.h"
#include "nlp/preproc.h"
#include "ovkit/exception.h"
#include "parsefixture.h"

using namespace orvane;
using parsefixture::CountingMorpher;
using parsefixture::Language;

namespace {

// Letter words (503 in the system dictionary, 508 in the tiny one) are terms of type 1; every other morpheme is left out.
const char* kWordGrammar =
    "category NULL 0\ndefault NULL\ncategory WORD503 1\ncategory WORD508 1\nclass OTHER\nclass WORD\nclass END\nend-class END\n"
    "states 1\ngo 0 WORD 0 1\nprogram 0 7 1 0\n";


// The name of sentence i: letters only, so that the analyser keeps it one morpheme.
std::string Name(int i) { return std::string("s") + char('a' + i / 26) + char('a' + i % 26); }

// A body field of sentences; "|" in the layout ends a paragraph after the sentence count
// before it, e.g. {3, 2} is three sentences, a paragraph end, two sentences.
std::string Body(const std::vector<int>& paragraphs, int* next) {
  std::string out;
  for (size_t p = 0; p < paragraphs.size(); ++p) {
    if (p) out += "\n\n";
    for (int s = 0; s < paragraphs[p]; ++s) out += Name((*next)++) + "。 ";
  }
  return out;
}

std::string Document(const std::vector<std::vector<int>>& fields, const char* toggle = "\\!") {
  std::string out = "\\*\n";
  int next = 0;
  for (const auto& f : fields) out += std::string(toggle) + "\n" + Body(f, &next) + "\n" + toggle + "\n";
  return out + "\\*\n";
}

// Hooks seen, in order.
class Traced : public NLPManager {
 public:
  using NLPManager::NLPManager;
  void StartDocument() override { hooks += "D"; }
  void EndDocument() override { hooks += "d"; }
  void StartField() override {
    NLPManager::StartField();
    hooks += "F" + std::to_string(FieldCode());
  }
  void EndField() override { hooks += "f"; }
  int ProcessField(int32_t code, int32_t valueType) override {
    hooks += "A" + std::to_string(code) + ":" + std::to_string(valueType);
    return 1;
  }
  std::string hooks;
};

struct Walk {
  explicit Walk(const std::string& input, FieldMap* plan = nullptr, int acceptAll = 1)
      : language(kWordGrammar),
        text(input), in(input), scan(&in, "in", 0, 1), pp(&scan), nlp(&scan, &pp, &morpher, plan, acceptAll) {}

  // Each unit as its sentences' terms ("/" between sentences) and its region.
  std::vector<std::string> Units(int limit = 1000) {
    std::vector<std::string> units;
    while (nlp.NextDocument()) {
      while (nlp.NextSentenceAcrossFields() && limit-- > 0) {
        std::string unit;
        int sentences = 0;
        while (nlp.NextSentence() && limit-- > 0) {
          unit += sentences++ ? " /" : "";
          TermDescription term;
          int32_t type;
          while (nlp.NextTerm(&term, &type)) {
            const WordRecord* first = term.At(0);
            const WordRecord* last = term.At(term.count - 1);
            unit += " " + text.substr(first->offset, last->offset + last->length - first->offset);
            if (type != 1) unit += ":" + std::to_string(type);
          }
        }
        unit += " @" + std::to_string(nlp.regionStart) + "+" + std::to_string(nlp.regionLength);
        units.push_back(unit.substr(1));
      }
    }
    return units;
  }

  Language language;
  std::string text;
  std::istringstream in;
  OVFieldScan scan;
  Preprocessor pp;
  CountingMorpher morpher{language.get()};
  Traced nlp;
};

// Sentences first..last of the walk's names, as a unit lists them.
std::string Sentences(int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) out += (i > first ? " / " : "") + Name(i);
  return out;
}

std::string Region(const std::string& unit) { return unit.substr(unit.rfind('@')); }
std::string Terms(const std::string& unit) { return unit.substr(0, unit.rfind(" @")); }

TEST(NLPManager, WithoutSplittingAUnitIsAWholeFieldAcrossItsParagraphs) {
  Walk w(Document({{2, 1}, {1}}));
  const auto units = w.Units();
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(Terms(units[0]), Sentences(0, 2));
  EXPECT_EQ(Terms(units[1]), Sentences(3, 3));
  // The region is the field's: from the end of its marker to the start of the next.
  for (size_t u = 0, at = 0; u < 2; ++u) {
    const size_t start = w.text.find("\\!\n", at) + 2, end = w.text.find("\n\\!", start);
    EXPECT_EQ(Region(units[u]), "@" + std::to_string(start) + "+" + std::to_string(end - start)) << u;
    at = end + 3;
  }
  EXPECT_EQ(w.nlp.hooks, "DF4fF4fd");
}

TEST(NLPManager, SubdocumentsOfWholeSentences) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> fields;
    std::vector<std::pair<int, int>> units;  // first and last sentence of each subdocument
  } cases[] = {
      // No paragraph end within 20: cut after 12; sentences 13 to 21 are read ahead already and
      // open the next subdocument, which runs to the paragraph end.
      {"a paragraph of 30", {{30}}, {{0, 11}, {12, 29}}},
      {"a paragraph of 15", {{15}}, {{0, 14}}},
      {"a paragraph of 20", {{20}}, {{0, 19}}},
      // The paragraph end is not seen before the 21st sentence is read.
      {"a paragraph of 21", {{21}}, {{0, 11}, {12, 20}}},
      {"a paragraph of 22", {{22}}, {{0, 11}, {12, 21}}},
      // Below the minimum a subdocument runs across paragraphs to the end of the field.
      {"5 sentences in 3 paragraphs", {{2, 2, 1}}, {{0, 4}}},
      {"a short paragraph after the minimum", {{9, 3}}, {{0, 8}, {9, 11}}},
      {"two fields", {{3}, {13}}, {{0, 2}, {3, 15}}},
  };
  for (const Case& c : cases) {
    Walk w(Document(c.fields));
    w.nlp.SetSubdocLimits(8, 12, 20);
    const auto units = w.Units();
    ASSERT_EQ(units.size(), c.units.size()) << c.what << ": " << ::testing::PrintToString(units);
    int32_t end = -1;
    for (size_t u = 0; u < units.size(); ++u) {
      EXPECT_EQ(Terms(units[u]), Sentences(c.units[u].first, c.units[u].second)) << c.what << " " << u;
      // The region ends right after the unit's last sentence (or at its field's end).
      const std::string last = Name(c.units[u].second) + "。";
      const std::string region = Region(units[u]);
      const int32_t start = std::stoi(region.substr(1)), length = std::stoi(region.substr(region.find('+') + 1));
      EXPECT_LE(size_t(start), w.text.find(Name(c.units[u].first))) << c.what << " " << u;
      if (end >= 0 && c.fields.size() == 1) {
        EXPECT_EQ(start, end) << c.what << " " << u;
      }
      const size_t after = w.text.find(last) + last.size();
      EXPECT_GE(size_t(start + length), after) << c.what << " " << u;
      EXPECT_LT(size_t(start + length), w.text.find(last) + last.size() + 6) << c.what << " " << u;
      end = start + length;
    }
  }
}

TEST(NLPManager, ACutCarriesTheSentencesReadAhead) {
  Walk w(Document({{30}}));
  w.nlp.SetSubdocLimits(8, 12, 20);
  ASSERT_TRUE(w.nlp.NextDocument() && w.nlp.NextSentenceAcrossFields());
  int sentences = 0;
  while (w.nlp.NextSentence()) {
    ++sentences;
    TermDescription term;
    int32_t type;
    while (w.nlp.NextTerm(&term, &type)) {
    }
  }
  EXPECT_EQ(sentences, 12);
  // Sentences 13 to 21 are parsed already and wait for the next subdocument.
  EXPECT_EQ(w.morpher.lookups, 21);
  EXPECT_EQ(w.nlp.buffered, 9);
  const size_t fieldStart = w.text.find("\\!\n") + 2, cut = w.text.find(Name(11)) + Name(11).size() + 2;
  EXPECT_EQ(w.nlp.regionStart, int32_t(fieldStart));
  EXPECT_EQ(w.nlp.regionLength, int32_t(cut - fieldStart));
  ASSERT_TRUE(w.nlp.NextSentenceAcrossFields());
  EXPECT_EQ(w.nlp.regionStart, int32_t(cut));
  // The carried sentences come with their own spans and terms, and nothing is parsed twice.
  for (int i = 12; i < 21; ++i) {
    ASSERT_TRUE(w.nlp.NextSentence());
    EXPECT_EQ(w.nlp.CurrentSentenceSpan().start, int32_t(w.text.find(Name(i)))) << i;
    TermDescription term;
    int32_t type;
    ASSERT_TRUE(w.nlp.NextTerm(&term, &type));
    EXPECT_EQ(w.text.substr(term.base->offset, term.base->length), Name(i));
    EXPECT_FALSE(w.nlp.NextTerm(&term, &type));
  }
  EXPECT_EQ(w.morpher.lookups, 21);
}

// Asking on after a unit has ended must neither write nor read past the sentence table.
TEST(NLPManager, AskingOnAfterAUnitEndedStaysInsideTheSentenceTable) {
  Walk w(Document({{60}}));
  w.nlp.SetSubdocLimits(8, 12, 20);
  ASSERT_TRUE(w.nlp.NextDocument() && w.nlp.NextSentenceAcrossFields());
  int given = 0;
  for (int i = 0; i < 100; ++i) given += w.nlp.NextSentence();
  EXPECT_GE(given, 12);
  EXPECT_LE(w.nlp.buffered, 21);
}

TEST(NLPManager, SubdocumentLimitsOutOfOrderAreRefused) {
  Walk w(Document({{3}}));
  for (auto [min, target, max] : {std::tuple{0, 1, 2}, {3, 2, 4}, {2, 5, 4}}) {
    try {
      w.nlp.SetSubdocLimits(min, target, max);
      ADD_FAILURE() << min << " " << target << " " << max;
    } catch (const InvalidArgument& e) {
      std::ostringstream out;
      e.Print(out);
      EXPECT_NE(out.str().find("(0 < min) && (min <= target) && (target <= max)"), std::string::npos) << out.str();
    }
  }
  EXPECT_FALSE(w.nlp.Splitting());
}

TEST(NLPManager, LimitsFromTheOptionsAreCheckedBeforeAnyWork) {
  const int32_t savedMin = nlpenv::SubdocMin, savedMax = nlpenv::SubdocMax;
  nlpenv::SubdocMin = 15;
  nlpenv::SubdocMax = 20;
  int32_t min = -1, target = -1, max = -1;
  std::string message;
  try {
    NLPManager::ResolveSubdocLimits(&min, &target, &max);
  } catch (const SubdocLimitsRefused& e) {
    std::ostringstream out;
    e.Print(out);
    message = out.str();
  }
  for (const char* name : {"SubdocMin 15", "SubdocTarget 5", "SubdocMax 20"})
    EXPECT_NE(message.find(name), std::string::npos) << message;
  min = -1, target = 17, max = -1;
  NLPManager::ResolveSubdocLimits(&min, &target, &max);
  EXPECT_EQ(min, 15);
  EXPECT_EQ(target, 17);
  EXPECT_EQ(max, 20);
  nlpenv::SubdocMin = savedMin;
  nlpenv::SubdocMax = savedMax;
}

TEST(NLPManager, FieldPlans) {
  // Field 1 (title) has no description: the map's default plan. The body is indexed.
  struct Case {
    const char* what;
    int32_t titlePlan;
    std::vector<std::string> units;
    const char* firstHooks;  // after NextDocument
    const char* hooks;
  } cases[] = {
      {"indexed", kIndexFields, {"saa @", "sab @"}, "DF1", "DF1fF4fd"},
      {"ignored", kIgnoreFields, {"sab @"}, "DF1fF4", "DF1fF4fd"},
      {"atomized", kAtomizeFields, {"sab @"}, "DF1A1:0fF4", "DF1A1:0fF4fd"},
      // Consumed whole and reported without EndField, which the walk calls when it finds no
      // paragraph in the field.
      {"cleared", kClearedField, {"sab @"}, "DF1", "DF1fF4fd"},
      {"unknown", 0x700, {"sab @"}, "DF1fF4", "DF1fF4fd"},
  };
  for (const Case& c : cases) {
    FieldMap map(1, c.titlePlan, 1, 0xFE, 8);
    map.DeclareTag(4, kTextValue, kIndexFields, 1, 0xFE);
    Walk w("\\*\n\\^\nsaa。\n\\^\n\\!\nsab。\n\\!\n\\*\n", &map);
    ASSERT_TRUE(w.nlp.NextDocument());
    EXPECT_EQ(w.nlp.hooks, c.firstHooks) << c.what;
    std::vector<std::string> units;
    while (w.nlp.NextSentenceAcrossFields()) {
      std::string unit;
      while (w.nlp.NextSentence()) {
        TermDescription term;
        int32_t type;
        while (w.nlp.NextTerm(&term, &type)) unit += w.text.substr(term.base->offset, term.base->length) + " ";
      }
      units.push_back(unit + "@");
    }
    EXPECT_FALSE(w.nlp.NextDocument());
    EXPECT_EQ(units, c.units) << c.what;
    EXPECT_EQ(w.nlp.hooks, c.hooks) << c.what;
  }
}

TEST(NLPManager, NoPlanAndNotAcceptingSkipsEveryField) {
  // Every field ends once and every document once, though the walk asks for a paragraph
  // after NextDocument has found no field.
  Walk w(Document({{2}, {1}}) + Document({{1}}), nullptr, 0);
  EXPECT_TRUE(w.Units().empty());
  EXPECT_EQ(w.nlp.hooks, "DF4fF4fdDF4fd");
}

// Nouns are words (type 1), the particle a connector of type 5 and the suffix one of type 6;
// a numeral is appended without a term, and the adverbial noun after it ends a type-3 term
// over both.
const char* kTypedGrammar =
    "category NULL 0\ndefault NULL\ncategory NOUN2 1\ncategory PART442 2\ncategory SUFX55 3\n"
    "category NUMB22 4\ncategory NOUN1 5\n"
    "class OTHER\nclass W\nclass C5\nclass C6\nclass X\nclass T\nclass END\nend-class END\n"
    "states 1\ngo 0 W 0 1\ngo 0 C5 0 4\ngo 0 C6 0 7\ngo 0 X 0 10\ngo 0 T 0 12\n"
    "program 0\nprogram 7 1 0\nprogram 7 5 0\nprogram 7 6 0\nprogram 6 0\nprogram 7 3 0\n";

TEST(NLPManager, OptionBitsChooseTheTermTypesAndJoinConnectors) {
  Language typed(kTypedGrammar);
  struct Case {
    std::vector<uint32_t> options;  // in the order they are set
    std::vector<std::string> terms;
  } cases[] = {
      {{0xFE}, {"ガス", "は:5", "大学", "語:6", "ガス", "３今日:3", "は:5", "大学"}},
      // Connectors switched on by bit 0 alone join words and are never given out alone.
      {{0x01}, {"ガスは大学語ガス", "大学"}},
      {{0x03}, {"ガスは大学語ガス", "大学"}},
      // With their own bit they are given out where they do not join.
      {{0x23}, {"ガスは大学語ガス", "は:5", "大学"}},
      // Unless bit 0 had switched them on before.
      {{0x01, 0x21}, {"ガスは大学語ガス", "大学"}},
      {{0x01, 0x20}, {"は:5", "は:5"}},
      // Only type 3: the records it covers are not looked at again.
      {{0x08}, {"３今日:3"}},
      {{0x00}, {}},
  };
  for (const Case& c : cases) {
    const std::string input = "\\*\n\\!\nガスは大学語ガス３今日は大学\n\\!\n\\*\n";
    std::istringstream in(input);
    OVFieldScan scan(&in, "in", 0, 1);
    Preprocessor pp(&scan);
    CountingMorpher morpher(typed.get());
    NLPManager nlp(&scan, &pp, &morpher, nullptr, 1);
    for (uint32_t o : c.options) nlp.SetOptions(o);
    std::vector<std::string> terms;
    ASSERT_TRUE(nlp.NextDocument() && nlp.NextSentenceAcrossFields());
    ASSERT_TRUE(nlp.NextSentence());
    EXPECT_EQ(nlp.SentenceRecords().count, 9);
    TermDescription term;
    int32_t type;
    while (nlp.NextTerm(&term, &type)) {
      const WordRecord* first = term.At(0);
      const WordRecord* last = term.At(term.count - 1);
      EXPECT_EQ(term.recordSize, kWordRecordSize);
      std::string t = input.substr(first->offset, last->offset + last->length - first->offset);
      if (type != 1) t += ":" + std::to_string(type);
      terms.push_back(t);
    }
    EXPECT_EQ(terms, c.terms) << c.options.size() << " " << c.options.back();
    EXPECT_FALSE(nlp.NextSentence());
  }
}

}  // namespace
