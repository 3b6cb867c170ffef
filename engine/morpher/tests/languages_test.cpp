// The shipped language files with the system dictionary: the nouns of a Japanese manual
// page paragraph, as a hand-marked list gives them, and the words of an English text; and
// the English edition's, which has no dictionary.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dics.h"
#include "morpher/morpher.h"
#include "morpher/nlpmanager.h"
#include "ovkit/edition.h"
#include "ovkit/osfile.h"
#include "nlp/engfscan.h"
#include "nlp/preproc.h"
#include "nlp/strfscan.h"
#include "parsefixture.h"
#include "pel/testing.h"
#include "walk.h"

using namespace orvane;

namespace {

// Every term of the text as "type text", in text order, and the number of sentences.
std::vector<std::string> Terms(const LanguageSpec* language, const std::string& text, int* sentences) {
  Morpher morpher(const_cast<LanguageSpec*>(language));
  std::unique_ptr<StringFieldScan> scan(NewPlainStringScan(text.c_str(), 0, 4, 0, 0));
  Preprocessor pp(scan.get());
  NLPManager nlp(scan.get(), &pp, &morpher, nullptr, 1);
  nlp.SetOptions(0xFE);
  std::vector<std::string> terms;
  *sentences = 0;
  while (nlp.NextDocument())
    while (nlp.NextSentenceAcrossFields())
      while (nlp.NextSentence()) {
        ++*sentences;
        TermDescription term;
        int32_t type;
        while (nlp.NextTerm(&term, &type)) {
          const WordRecord* first = term.At(0);
          const WordRecord* last = term.At(term.count - 1);
          // A noun and a compound over several records alike are terms of type 1.
          EXPECT_EQ(type, 1);
          terms.push_back(std::to_string(type) + " " +
                          walk::Utf8(text.substr(first->offset, last->offset + last->length - first->offset)));
        }
      }
  return terms;
}

}  // namespace

TEST(JapaneseGrammar, IndexesTheNounsOfAManualPageParagraph) {
  const std::string dic = morphertest::SystemDictionary();
  if (dic.empty()) GTEST_SKIP() << "no system dictionary in this build";
  morphertest::Options options;
  parsefixture::Language language(pel::testing::BinPath("ja.lng"), dic, 0);
  const std::string text =
      walk::Convert(pel::testing::ReadFile(pel::testing::DataPath("manpage-paragraph.txt")), "CP932", "UTF-8");
  std::vector<std::string> marked;
  std::istringstream lines(pel::testing::ReadFile(pel::testing::DataPath("manpage-paragraph.terms")));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line[0] != '#') marked.push_back(line);

  int sentences;
  const std::vector<std::string> terms = Terms(language.get(), text, &sentences);
  EXPECT_EQ(sentences, 4);
  EXPECT_EQ(terms, marked);
}

TEST(EnglishGrammar, EveryLetterWordAndNumberIsATerm) {
  const std::string dic = morphertest::SystemDictionary();
  if (dic.empty()) GTEST_SKIP() << "no system dictionary in this build";
  morphertest::Options options;
  parsefixture::Language language(pel::testing::BinPath("en.lng"), dic, 0);
  int sentences;
  EXPECT_EQ(Terms(language.get(), "Copy SOURCE to DEST, or (2) files.", &sentences),
            (std::vector<std::string>{"1 Copy", "1 SOURCE", "1 to", "1 DEST", "1 or", "1 2", "1 files"}));
  EXPECT_EQ(sentences, 1);
}

// The English edition: no analyser, so a word no lexicon knows is typed by its first
// character, and the single-byte scanner splits the text.
TEST(EnglishGrammar, WithoutADictionaryEveryLetterWordAndNumberIsATermToo) {
  morphertest::Options options;
  SetEngineEdition(EngineEdition::kEnglish);
  struct Restore {
    ~Restore() { SetEngineEdition(EngineEdition::kJapanese); }
  } restore;
  OSFile file(pel::testing::BinPath("en.lng").c_str(), 0, 0);
  LanguageSpec language(&file);
  int sentences;
  EXPECT_EQ(Terms(&language, "Copy SOURCE to DEST, or (2) e-mail files.", &sentences),
            (std::vector<std::string>{"1 Copy", "1 SOURCE", "1 to", "1 DEST", "1 or", "1 2", "1 e", "1 mail",
                                      "1 files"}));
  EXPECT_EQ(sentences, 1);
  // Sentence ends split the terms; "Dr." with its capital is no abbreviation.
  EXPECT_EQ(Terms(&language, "Call Dr. Smith. See 3D models!", &sentences),
            (std::vector<std::string>{"1 Call", "1 Dr", "1 Smith", "1 See", "1 3D", "1 models"}));
  EXPECT_EQ(sentences, 3);
}

// The number and date recognisers read integer and date field values in the categories the
// options name: both editions' languages know the default names, so no build warns about them.
TEST(ProductionLanguages, KnowTheNumberAndDateCategories) {
  for (const char* name : {"ja.lng", "en.lng"}) {
    OSFile file(pel::testing::BinPath(name).c_str(), 0, 0);
    LanguageSpec language(&file);
    for (const char* category : {"num", "date"}) {
      int32_t index = -1;
      EXPECT_TRUE(language.categories->Find(category, &index)) << name << " " << category;
      EXPECT_NE(index, language.defaultCategory) << name << " " << category;
    }
  }
}
