// Morphers over the layered lexicon: recognition, normalisation, whole strings, and the
// index morphers' new words while building and while querying.
#include "morpher/morpher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dics.h"
#include "lexicon/compiledlex.h"
#include "lexicon/langspec.h"
#include "morpher/normlex.h"
#include "morpher/termlex.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "pel/testing.h"
#include "walk.h"
#include "win32/codepage.h"
#include "wordsfixture.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

using fixture::Pages;

std::string TextOf(const char* text, const WordRecord* r) { return std::string(text + r->offset, r->length); }

struct Built {
  ScratchDir dir;
  fixture::Spec spec{dir / "t.lng"};
  OSFile file{(dir / "w.tlx").c_str(), 2, kOpenCreate | kOpenTruncate};
  TermLexicon words{spec.get(), &Pages(), 4096, &file};
};

}  // namespace

TEST(Morpher, FirstLayerAddedAnswersAndTheRulesNormaliseTheRest) {
  ScratchDir dir;
  fixture::Spec spec(dir / "t.lng");
  fixture::Words first("first", {{"cat", 1}, {"dog", 2}}), second("second", {{"cat", 3}, {"owl", 4}});
  Morpher m(spec.get());
  EXPECT_EQ(m.AddLexicon(&first), 0);
  EXPECT_EQ(m.AddLexicon(&second), 1);
  m.AddNormLexicon(&Pages(), 4096);
  const char* text = "owl cat cats emu";
  WordRecordArray a;
  m.AnalyzeString(text, &a);
  ASSERT_EQ(a.count, 3);
  EXPECT_EQ(a.recordSize, 28);
  EXPECT_EQ(a.At(0)->layer, 1);
  EXPECT_EQ(a.At(0)->value, 4u);
  EXPECT_EQ(a.At(1)->layer, 0);
  EXPECT_EQ(a.At(1)->value, 1u);
  // cats: the rule strips the s, the first layer confirms cat as a noun, and the term is a
  // verb over the whole word.
  EXPECT_EQ(a.At(2)->layer, 0);
  EXPECT_EQ(a.At(2)->category, 1);
  EXPECT_EQ(a.At(2)->tag, 0x22);
  EXPECT_EQ(TextOf(text, a.At(2)), "cats");
  // Mode 0 remembered the normalisation.
  WordRecord r = fixture::Blank();
  ASSERT_EQ(m.GetNormLexicon()->LookupString("cats", 4, &r), 1);
  EXPECT_EQ(r.value, 1u);
  EXPECT_EQ(r.category, 1);
  EXPECT_EQ(spec.get()->Normalize("as", 2, &m.Lexicons(), &r), 0);
}

TEST(Morpher, OtherModesDoNotRememberNormalisations) {
  ScratchDir dir;
  fixture::Spec spec(dir / "t.lng");
  fixture::Words nouns("nouns", {{"cat", 1}});
  Morpher m(spec.get());
  m.AddLexicon(&nouns);
  m.AddNormLexicon(&Pages(), 4096);
  m.SetMode(1);
  EXPECT_EQ(nouns.modes, "1");
  WordRecordArray a;
  m.AnalyzeString("cats", &a);
  ASSERT_EQ(a.count, 1);
  WordRecord r = fixture::Blank();
  EXPECT_EQ(m.GetNormLexicon()->LookupString("cats", 4, &r), 0);
  try {
    m.AddNormLexicon(&Pages(), 4096);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.Reason(), "Morpher::AddNormLexicon called more than once.");
  }
}

TEST(Morpher, AnalyzeStringGivesContiguousTermsOfEverySentenceAndPassesUnknownWords) {
  fixture::Words words("w", {{"one", 1}, {"two", 2}, {"three", 3}});
  Morpher m(nullptr);
  m.AddLexicon(&words);
  WordRecordArray a;
  m.AnalyzeString("", &a);
  EXPECT_EQ(a.count, 0);
  const char* text = "one zzz two\n\nthree  qqq one";
  m.AnalyzeString(text, &a);
  std::vector<std::string> seen;
  for (int32_t i = 0; i < a.count; ++i) seen.push_back(TextOf(text, a.At(i)));
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two", "three", "one"}));
  EXPECT_EQ(a.At(3)->offset, std::string(text).rfind("one"));
  // Each call reuses the buffer.
  m.AnalyzeString("two", &a);
  ASSERT_EQ(a.count, 1);
  EXPECT_EQ(a.At(0)->value, 2u);
}

TEST(IndexMorpher, BuildingGivesUnknownWordsOneCodeEachThroughTheTermLexicon) {
  Built b;
  fixture::Words known("known", {{"cat", 1}});
  SimpleIndexMorpher m(b.spec.get());
  m.AddLexicon(&known);
  m.SetTermLexicon(&b.words);
  EXPECT_EQ(m.TermLayer(), 1);
  const char* text = "emu cat emu gnu";
  WordRecordArray a;
  m.AnalyzeString(text, &a);
  ASSERT_EQ(a.count, 4);
  EXPECT_EQ(a.At(0)->layer, 1);
  EXPECT_EQ(a.At(0)->code, 0u);
  EXPECT_EQ(a.At(1)->layer, 0);
  // The second emu is found through the term lexicon's layer with the same code.
  EXPECT_EQ(a.At(2)->layer, 1);
  EXPECT_EQ(a.At(2)->code, 0u);
  EXPECT_EQ(a.At(2)->value, a.At(0)->value);
  EXPECT_EQ(a.At(3)->code, 1u);
  EXPECT_EQ(m.Counter()->Count(), 2);
  EXPECT_EQ(TextOf(text, a.At(3)), "gnu");

  // An entry of the term lexicon without a code gets the lexicon's; any other is left alone.
  WordRecord r = fixture::Blank();
  r.layer = 1;
  r.code = 0xFFFFFFFFu;
  r.value = a.At(3)->value;
  m.VisitRecord(&r);
  EXPECT_EQ(r.code, 1u);
  r.code = 0x3FFFFFFFu;
  m.VisitRecord(&r);
  EXPECT_EQ(r.code, 1u);
  r.code = 9;
  m.VisitRecord(&r);
  EXPECT_EQ(r.code, 9u);
  r.layer = 0;
  r.code = 0xFFFFFFFFu;
  m.VisitRecord(&r);
  EXPECT_EQ(r.code, 0xFFFFFFFFu);

  m.Reset();
  EXPECT_EQ(m.Counter()->Count(), 0);
  EXPECT_EQ(b.words.LookupString("emu", 3, &r), 0);
}

TEST(IndexMorpher, QueryingGivesUnknownWordsTheDefaultTermAndKeepsEverything) {
  Built b;
  SimpleIndexMorpher m(b.spec.get());
  m.SetTermLexicon(&b.words);
  WordRecordArray a;
  m.AnalyzeString("emu", &a);
  m.SetMode(1);
  m.AnalyzeString("emu yak", &a);
  ASSERT_EQ(a.count, 2);
  EXPECT_EQ(a.At(0)->code, 0u);
  EXPECT_EQ(a.At(1)->layer, -1);
  EXPECT_EQ(a.At(1)->category, 0);
  EXPECT_EQ(a.At(1)->tag, 0x11);
  EXPECT_EQ(a.At(1)->wordCount, 1);
  EXPECT_EQ(m.Counter()->Count(), 1);
  WordRecord r = fixture::Blank();
  EXPECT_EQ(b.words.LookupString("yak", 3, &r), 0);
  m.Reset();
  EXPECT_EQ(m.Counter()->Count(), 1);
  EXPECT_EQ(b.words.LookupString("emu", 3, &r), 1);
}

TEST(IndexMorpher, LookupTermAsksTheLayersFirstAddedFirstForTheDefaultCategory) {
  Built b;
  fixture::Words nouns("nouns", {{"cat", 1}}), otherNouns("more", {{"cat", 2}}), verbs("verbs", {{"run", 3}}, 1);
  SimpleIndexMorpher m(b.spec.get());
  m.AddLexicon(&verbs);
  m.AddLexicon(&nouns);
  m.AddLexicon(&otherNouns);
  m.SetTermLexicon(&b.words);
  WordRecord r = fixture::Blank();
  ASSERT_EQ(m.LookupTerm("cat", 3, &r), 1);
  EXPECT_EQ(r.layer, 1);
  EXPECT_EQ(r.value, 1u);
  EXPECT_EQ(otherNouns.asked, 0);
  // A verb is not a term of the default category: it becomes a new word.
  r = fixture::Blank();
  ASSERT_EQ(m.LookupTerm("run", 3, &r), 1);
  EXPECT_EQ(r.layer, 3);
  EXPECT_EQ(r.code, 0u);
  m.SetMode(1);
  r = fixture::Blank();
  ASSERT_EQ(m.LookupTerm("elk", 3, &r), 1);
  EXPECT_EQ(r.layer, -1);
  EXPECT_EQ(r.tag, 0x11);
  EXPECT_EQ(m.Counter()->Count(), 1);
}

// A build answers the compiled lexicon's words from what it answered before: every answer, in
// full and in short records, is the lexicon's own, however many words share a slot or push
// each other out, and words it does not know still become terms of the term lexicon.
TEST(IndexMorpher, RepeatedLookupsAnswerAsTheCompiledLexiconDoes) {
  const std::string lng = pel::testing::BinPath("ja.lng"), clx = pel::testing::BinPath("ja.clx");
  if (access(clx.c_str(), R_OK) != 0) GTEST_SKIP() << "no Japanese lexicon in this build";
  ScratchDir dir;
  OSFile languageFile(lng.c_str(), 0, 0);
  LanguageSpec language(&languageFile);
  OSFile lexiconFile(clx.c_str(), 0, 0);
  CachedLexicon lexicon(&language, &Pages(), &lexiconFile, 0);
  OSFile wordsFile((dir / "w.tlx").c_str(), 2, kOpenCreate | kOpenTruncate);
  TermLexicon words(&language, &Pages(), 4096, &wordsFile);
  SimpleIndexMorpher m(&language);
  m.AddLexicon(&lexicon);
  m.SetTermLexicon(&words);

  // Every run of one to four characters of a manual page paragraph, every pair of its
  // characters and those pairs followed by one of a few: more words than the morpher keeps,
  // known and unknown ones.
  const std::string text =
      walk::Convert(pel::testing::ReadFile(pel::testing::DataPath("manpage-paragraph.txt")), "CP932", "UTF-8");
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); i += pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1)
    starts.push_back(i);
  starts.push_back(text.size());
  std::vector<std::string> keys, characters;
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    characters.push_back(text.substr(starts[i], starts[i + 1] - starts[i]));
    for (size_t n = 1; n <= 4 && i + n < starts.size(); ++n) keys.push_back(text.substr(starts[i], starts[i + n] - starts[i]));
  }
  std::sort(characters.begin(), characters.end());
  characters.erase(std::unique(characters.begin(), characters.end()), characters.end());
  for (size_t c = 0; c <= 12 && c <= characters.size(); ++c)
    for (const std::string& a : characters)
      for (const std::string& b : characters) keys.push_back(a + b + (c ? characters[c - 1] : std::string()));
  ASSERT_GT(keys.size(), 40000u);

  int known = 0, unknown = 0;
  for (int round = 0; round < 3; ++round)
    for (size_t k = round; k < keys.size(); k += 1 + round) {
      const std::string& key = keys[k];
      const auto length = static_cast<int32_t>(key.size());
      WordRecord expected = fixture::Blank();
      const bool inLexicon = lexicon.LookupStringAs(key.data(), length, language.defaultCategory, 0, &expected) != 0;
      WordRecord got = fixture::Blank();
      ASSERT_EQ(m.LookupTerm(key.data(), length, &got), 1);
      // A short record ends before the text positions: nothing may be written past it.
      std::unique_ptr<char[]> shortRecord(new char[kShortWordRecordSize]());
      auto* brief = reinterpret_cast<WordRecord*>(shortRecord.get());
      ASSERT_EQ(m.LookupTerm(key.data(), length, brief), 1);
      for (const WordRecord* r : {&got, brief}) {
        if (inLexicon) {
          EXPECT_EQ(r->layer, 0) << walk::Utf8(key);
          EXPECT_EQ(r->value, expected.value) << walk::Utf8(key);
          EXPECT_EQ(r->category, expected.category) << walk::Utf8(key);
          EXPECT_EQ(r->tag, expected.tag) << walk::Utf8(key);
          EXPECT_EQ(r->wordCount, expected.wordCount) << walk::Utf8(key);
        } else {
          WordRecord entry = fixture::Blank();
          ASSERT_EQ(words.LookupString(key.data(), length, &entry), 1) << walk::Utf8(key);
          EXPECT_EQ(r->layer, m.TermLayer()) << walk::Utf8(key);
          EXPECT_EQ(r->code, entry.code) << walk::Utf8(key);
          EXPECT_EQ(r->value, entry.value) << walk::Utf8(key);
        }
      }
      EXPECT_EQ(got.code, inLexicon ? expected.code : got.code);
      ++(inLexicon ? known : unknown);
    }
  EXPECT_GT(known, 200);
  EXPECT_GT(unknown, 1000);
}

TEST(IndexMorpher, VisitRecordsGoesFromTheLastToTheFirst) {
  struct Recorder : SimpleIndexMorpher {
    using SimpleIndexMorpher::SimpleIndexMorpher;
    void VisitRecord(WordRecord* r) override { order.push_back(r->value); }
    std::vector<uint32_t> order;
  } m(nullptr);
  WordRecord records[3] = {};
  for (uint32_t i = 0; i < 3; ++i) records[i].value = i;
  m.VisitRecords(WordRecordArray{kWordRecordSize, 3, records});
  EXPECT_EQ(m.order, (std::vector<uint32_t>{2, 1, 0}));
}

// With morphological analysis on, the words are the morphemes of the language's dictionary.
// The scanner analyses only the first line, and a text that begins with a line feed is
// refused by the analyser; both reach the morpher's caller as they are.
TEST(IndexMorpher, WithMorphologyTheWordsAreTheAnalysersMorphemes) {
  Built b;
  morphertest::Options options;
  morphertest::CloseAtEnd closer;
  const std::string path = morphertest::CompileTiny(b.dir, morphertest::kWords);
  OSFile dicFile(path.c_str(), 0, 0);
  JMorphDic dic(&dicFile);
  b.spec.get()->dictionary = &dic;
  nlpenv::AvoidKatakanaSubterm = 1;
  SimpleIndexMorpher m(b.spec.get());
  m.SetTermLexicon(&b.words);
  m.useMorphology = 1;
  const char* text = "ガスストーブは大学\n今日";
  WordRecordArray a;
  m.AnalyzeString(text, &a);
  std::vector<std::string> seen;
  for (int32_t i = 0; i < a.count; ++i) seen.push_back(TextOf(text, a.At(i)));
  EXPECT_EQ(seen, (std::vector<std::string>{"ガスストーブ", "は", "大学"}));
  ASSERT_EQ(a.count, 3);
  EXPECT_EQ(a.At(2)->code, 2u);
  WordRecord r = fixture::Blank();
  EXPECT_EQ(b.words.LookupString("ガスストーブ", 12, &r), 1);
  try {
    m.AnalyzeString("\n大学", &a);
    FAIL() << "no exception";
  } catch (const JMorphException& e) {
    EXPECT_EQ(e.kind, 4);
  }
  // Off again, the same text is split at blanks only.
  m.useMorphology = 0;
  m.AnalyzeString("ガスストーブは 大学", &a);
  EXPECT_EQ(a.count, 2);
}
