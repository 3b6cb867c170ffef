#include "morpher/nuvautil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dics.h"
#include "language.h"
#include "lexicon/langspec.h"
#include "morph/dicformat.h"
#include "nlp/catset.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

using namespace orvane;
using namespace morphertest;
using pel::testing::ScratchDir;

namespace {

struct Term {
  std::string text;
  int32_t offset, span;
  int code;
  unsigned category, termClass;
};

std::vector<Term> Terms(NuvaUtil& util, const std::string& input, int32_t base = 0) {
  util.KorimoMorphAnalyze(input.c_str(), TextSpan{base, static_cast<int32_t>(input.size())});
  std::vector<Term> out;
  MorphTerm t;
  while (util.NextTerm(&t) && out.size() < 10000)
    out.push_back({std::string(t.text, static_cast<size_t>(t.length)), t.offset, t.span, t.code, t.category,
                   t.termClass});
  return out;
}

std::vector<int> Codes(const std::vector<Term>& terms) {
  std::vector<int> codes;
  for (const Term& t : terms) codes.push_back(t.code);
  return codes;
}

// The dictionary resource of a file, as the language resources make it.
std::unique_ptr<JMorphDic> Resource(const std::string& path) {
  OSFile file(path.c_str(), 0, 0);
  return std::make_unique<JMorphDic>(&file);
}

class Adapter : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = CompileTiny(dir_, kWords);
    InitLanguage(language_);
  }
  ScratchDir dir_;
  Options options_;
  CloseAtEnd closer_;
  std::string path_;
  CategorySet language_;
};

}  // namespace

TEST_F(Adapter, MissingDictionaryOptionsRaiseKindOne) {
  nlpenv::JMorphDic = "";
  nlpenv::KorimoDic = "";
  try {
    NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr));
    FAIL() << "no exception";
  } catch (const JMorphException& e) {
    EXPECT_EQ(e.kind, 1);
    EXPECT_STREQ(e.Reason(), "形態素解析辞書が設定されていません");
    EXPECT_STREQ(e.ClassName(), "形態素解析");
    EXPECT_STREQ(e.Location().file, "nuvautil.cpp");
  }
  EXPECT_EQ(NuvaUtil::morphOpen, 0);
}

TEST_F(Adapter, DefaultDictionaryFoundAlongTheDataPath) {
  const char* savedPath = PolicyOptions::DataPath;
  PolicyOptions::DataPath = dir_.path().c_str();
  nlpenv::JMorphDic = "";
  nlpenv::KorimoDic = "tiny";  // the extension is added
  EXPECT_EQ(NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr)), 1);
  EXPECT_EQ(NuvaUtil::openedByDefault, 1);
  nlpenv::JMorphDic = "nothing-here";
  // Open by default already: the options are not read again.
  EXPECT_EQ(NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr)), 1);
  EXPECT_EQ(NuvaUtil::ExitMorph(), 1);
  EXPECT_EQ(NuvaUtil::ExitMorph(), 0);
  EXPECT_THROW(NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr)), Exception);  // not found on the path
  EXPECT_EQ(NuvaUtil::morphOpen, 0);
  // A relative data path: the analyser is given the absolute name.
  char saved[4096];
  ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(chdir(dir_.path().c_str()), 0);
  PolicyOptions::DataPath = ".";
  nlpenv::JMorphDic = "tiny.dic";
  EXPECT_EQ(NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr)), 1);
  ASSERT_EQ(chdir(saved), 0);
  PolicyOptions::DataPath = savedPath;
}

TEST_F(Adapter, FailedOpensLeaveNothingOpenAndAGoodOneAnalyses) {
  // A file the analyser refuses, named by the options, and a resource whose file is cut short.
  const std::string garbage = dir_ / "garbage.dic";
  pel::testing::WriteFile(garbage, std::string(4096, 'x'));
  const std::string cut = dir_ / "cut.dic";
  pel::testing::WriteFile(cut, pel::testing::ReadFile(path_).substr(0, 300));
  nlpenv::JMorphDic = garbage.c_str();
  const std::unique_ptr<JMorphDic> cutResource = Resource(cut);
  for (int round = 0; round < 2; ++round) {
    // The retry of the same file fails again instead of counting an open that never was.
    try {
      NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr));
      FAIL() << "garbage opened";
    } catch (const JMorphException& e) {
      EXPECT_EQ(e.kind, 2);
      EXPECT_EQ(e.code, MORPH_OPEN_BAD_PATH);
      EXPECT_STREQ(e.Reason(), "辞書がオープンできない");
    }
    EXPECT_EQ(NuvaUtil::morphOpen, 0);
    try {
      NuvaUtil::InitMorphDictionary(cutResource.get());
      FAIL() << "a cut file opened";
    } catch (const JMorphException& e) {
      EXPECT_EQ(e.kind, 2);
      EXPECT_NE(e.code, 0);
    }
    EXPECT_EQ(NuvaUtil::morphOpen, 0);
  }
  // The good dictionary opens after the failures, from its resource path with backslashes.
  const std::unique_ptr<JMorphDic> good = Resource(path_);
  ASSERT_NE(std::string(good->path).find('\\'), std::string::npos);
  NuvaUtil util(&language_, good.get(), 0);
  EXPECT_EQ(NuvaUtil::morphOpen, 1);
  EXPECT_EQ(NuvaUtil::openedResource, good.get());
  const std::vector<Term> terms = Terms(util, "大学は");
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0].text, "大学");
  EXPECT_EQ(terms[0].category, kNoun2);
  EXPECT_EQ(terms[0].termClass, 10 + kNoun2);
}

TEST_F(Adapter, ResourcesAndDefaultsReopenInTurn) {
  ScratchDir other;
  const std::string empty = CompileTiny(other, "は,0,0,100,助詞,係助詞,*,*,*,*,は,ハ,ワ\n", "empty");
  const std::unique_ptr<JMorphDic> a = Resource(path_), b = Resource(empty), sameAsA = Resource(path_);
  NuvaUtil util(&language_, a.get(), 0);
  nlpenv::AvoidKatakanaSubterm = 0;
  EXPECT_EQ(Codes(Terms(util, "ガスストーブ")), (std::vector<int>{2, 2}));
  // Another resource of the same file keeps it open.
  NuvaUtil::InitMorphDictionary(sameAsA.get());
  EXPECT_EQ(NuvaUtil::openedResource, a.get());
  // Another dictionary (with the same header words) replaces it: there the katakana run is
  // unknown.
  NuvaUtil::InitMorphDictionary(b.get());
  EXPECT_EQ(NuvaUtil::openedResource, b.get());
  EXPECT_EQ(Codes(Terms(util, "ガスストーブ")), (std::vector<int>{MORPH_CODE_KATAKANA}));
  // Without a resource the dictionary of the options replaces a resource's, and a resource
  // replaces the default one again.
  nlpenv::JMorphDic = path_.c_str();
  NuvaUtil::InitMorph(static_cast<const LanguageSpec*>(nullptr));
  EXPECT_EQ(NuvaUtil::openedByDefault, 1);
  EXPECT_EQ(NuvaUtil::openedResource, nullptr);
  EXPECT_EQ(Codes(Terms(util, "ガスストーブ")), (std::vector<int>{2, 2}));
  NuvaUtil::InitMorphDictionary(b.get());
  EXPECT_EQ(NuvaUtil::openedByDefault, 0);
  EXPECT_EQ(Codes(Terms(util, "ガスストーブ")), (std::vector<int>{MORPH_CODE_KATAKANA}));
}

TEST_F(Adapter, AnalysisNeedsAnOpenDictionary) {
  const std::unique_ptr<JMorphDic> dic = Resource(path_);
  NuvaUtil util(&language_, dic.get(), 0);
  NuvaUtil::ExitMorph();
  // An empty text is no analysis.
  EXPECT_TRUE(Terms(util, "").empty());
  try {
    Terms(util, "大学");
    FAIL() << "no exception";
  } catch (const JMorphException& e) {
    EXPECT_EQ(e.kind, 3);
    EXPECT_STREQ(e.Reason(), "辞書が初期化されていないのに解析実行を試みました");
  }
}

TEST_F(Adapter, JoiningAndCategories) {
  const std::unique_ptr<JMorphDic> dic = Resource(path_);
  struct Case {
    const char* text;
    int katakana, numbers, keepNumbers;
    std::vector<std::string> texts;
    std::vector<int> codes;
    std::vector<unsigned> categories;
  } cases[] = {
      // A 2-character katakana word joins the 4-character one after it; two of 4 stay apart.
      {"ガスストーブ", 1, 1, 0, {"ガスストーブ"}, {501}, {kKatakana}},
      {"ストーブテーブル", 1, 1, 0, {"ストーブ", "テーブル"}, {2, 2}, {kNoun2, kNoun2}},
      {"ガスストーブ", 0, 1, 0, {"ガス", "ストーブ"}, {2, 2}, {kNoun2, kNoun2}},
      // A kanji suffix is no part of a katakana word.
      {"カタカナ語", 1, 1, 0, {"カタカナ", "語"}, {2, 55}, {kNoun2, kNull}},
      // Numerals and a separator make one number, folded to full width.
      {"3.14", 1, 1, 0, {"３．１４"}, {22}, {kNumber}},
      {"3.14", 1, 0, 0, {"３", "．", "１４"}, {22, 492, 22}, {kNumber, kNull, kNumber}},
      {"3,14.3", 1, 1, 0, {"３，１４．３"}, {22}, {kNumber}},
      // Kept apart, numerals are ignored.
      {"3.14", 1, 1, 1, {"３", "．", "１４"}, {22, 492, 22}, {kNull, kNull, kNull}},
      // An adverbial noun (detailed code 870) becomes a plain noun.
      {"今日", 1, 1, 0, {"今日"}, {1}, {kNoun1}},
  };
  for (const Case& c : cases) {
    nlpenv::AvoidKatakanaSubterm = c.katakana;
    nlpenv::AvoidNumberSubterm = c.numbers;
    NuvaUtil util(&language_, dic.get(), c.keepNumbers);
    const std::vector<Term> terms = Terms(util, c.text);
    std::vector<std::string> texts;
    std::vector<unsigned> categories;
    for (const Term& t : terms) {
      texts.push_back(t.text);
      categories.push_back(t.category);
    }
    EXPECT_EQ(texts, c.texts) << c.text;
    EXPECT_EQ(Codes(terms), c.codes) << c.text;
    EXPECT_EQ(categories, c.categories) << c.text;
  }
}

TEST_F(Adapter, OffsetsAndSpansCountTheInput) {
  const std::unique_ptr<JMorphDic> dic = Resource(path_);
  NuvaUtil util(&language_, dic.get(), 0);
  nlpenv::AvoidKatakanaSubterm = 0;
  // The line end is not analysed but still counted in the offsets after it.
  std::vector<Term> terms = Terms(util, "ガス\r\nストーブ", 100);
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0].offset, 100);
  EXPECT_EQ(terms[1].offset, 106);
  EXPECT_EQ(terms[1].span, 8);
  EXPECT_EQ(std::string(util.Text()), "ガスストーブ");
  // Joined, the spans of the parts add up.
  nlpenv::AvoidKatakanaSubterm = 1;
  terms = Terms(util, "ガス\r\nストーブ", 100);
  ASSERT_EQ(terms.size(), 1u);
  EXPECT_EQ(terms[0].span, 12);
  // The current morpheme is shown without being used.
  util.KorimoMorphAnalyze("大学は", TextSpan{7, 6});
  MorphTerm span;
  ASSERT_TRUE(util.CurrentMorpheme(&span));
  EXPECT_EQ(std::string(span.text, static_cast<size_t>(span.length)), "大学");
  EXPECT_EQ(span.offset, 7);
  EXPECT_EQ(span.category, kNoun2);
  ASSERT_TRUE(util.CurrentMorpheme(&span));
  EXPECT_EQ(span.code, 2);
  // A text of line ends alone gives no terms and no error, nor does an empty one after a
  // text whose terms were not all taken.
  EXPECT_TRUE(Terms(util, "\r\n\r\n").empty());
  util.KorimoMorphAnalyze("大学は", TextSpan{0, 6});
  EXPECT_TRUE(Terms(util, "").empty());
}

// A line end inside a word leaves it whole; one between two words that the joined reading ran
// together is a boundary again. Either way the offsets are those of the input.
TEST_F(Adapter, LineEndsBetweenJapaneseWords) {
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  const std::unique_ptr<JMorphDic> dic = Resource(system);
  NuvaUtil util(&language_, dic.get(), 0);
  struct Case {
    const char* input;
    Term want;  // text, offset and span of one of the terms
  } cases[] = {
      {"これは山\r\n沖縄の話", {"沖縄", 110, 4, 0, 0, 0}},
      {"これは山\r\n沖縄の話", {"山", 106, 2, 0, 0, 0}},
      {"設定の変\r\n更を行う", {"変更", 106, 6, 0, 0, 0}},
      {"パーティ\nションを作る", {"パーティション", 100, 15, 0, 0, 0}},
      // A digit or a Latin letter beside Japanese text at a line end.
      {"手順は1\nつめから", {"つめ", 108, 4, 0, 0, 0}},
      {"手順は1\r\nつめから", {"つめ", 109, 4, 0, 0, 0}},
      {"これは\nLinuxカーネル", {"ｌｉｎｕｘ", 107, 5, 0, 0, 0}},
      {"T\nシャツを着る", {"ｔシャツ", 100, 8, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<Term> terms = Terms(util, c.input, 100);
    bool found = false;
    for (const Term& t : terms) found = found || (t.text == c.want.text && t.offset == c.want.offset && t.span == c.want.span);
    std::string got;
    for (const Term& t : terms) got += t.text + "@" + std::to_string(t.offset) + "+" + std::to_string(t.span) + " ";
    EXPECT_TRUE(found) << c.input << ": " << got;
  }
}

// The words of a katakana run that the joining keeps as one term, for the query side's
// look-up of a run no document holds whole.
TEST_F(Adapter, KatakanaRunsGiveTheirWordsOnlyWhenTheyAreWords) {
  const std::string system = SystemDictionary();
  if (system.empty()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  const std::unique_ptr<JMorphDic> dic = Resource(system);
  NuvaUtil util(&language_, dic.get(), 0);
  struct Case {
    const char* text;
    std::vector<std::string> parts;
  } cases[] = {
      {"ログデーモン", {"ログ", "デーモン"}},
      {"デーモンログ", {"デーモン", "ログ"}},
      // Half-width: the words as a term of them has them, in full width.
      {"ﾛｸﾞﾃﾞｰﾓﾝ", {"ログ", "デーモン"}},
      {"パーティション", {}},
      {"カーネル", {}},
      {"設定", {}},
      {"ログ設定", {}},
      {"", {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NuvaUtil::KatakanaParts(c.text, static_cast<int32_t>(std::strlen(c.text))), c.parts) << c.text;
  NuvaUtil::ExitMorph();
  EXPECT_TRUE(NuvaUtil::KatakanaParts("ログデーモン", 12).empty());
}

TEST_F(Adapter, IgnoredUnknownRunsStillYieldTerms) {
  const std::unique_ptr<JMorphDic> dic = Resource(path_);
  NuvaUtil util(&language_, dic.get(), 0);
  struct Case {
    const char* text;
    int32_t* option;
    int code;
    unsigned category;
  } cases[] = {
      {"漢字", &nlpenv::IgnoreUnknownKanji, 504, kKanji},
      {"ヌヌヌ", &nlpenv::IgnoreUnknownKatakana, 501, kKatakana},
  };
  for (const Case& c : cases) {
    for (int on : {0, 1}) {
      *c.option = on;
      const std::vector<Term> terms = Terms(util, c.text);
      ASSERT_EQ(terms.size(), 1u) << c.text;
      EXPECT_EQ(terms[0].code, c.code);
      EXPECT_EQ(terms[0].category, on ? unsigned(kNull) : c.category) << c.text << " " << on;
      EXPECT_EQ(terms[0].termClass, on ? 9u : 10u + c.category) << c.text << " " << on;
    }
  }
}

// The text copy and the join buffer are bounded: long inputs are cut, long runs split.
TEST_F(Adapter, LongInputsStayInsideTheBuffers) {
  const std::unique_ptr<JMorphDic> dic = Resource(path_);
  NuvaUtil util(&language_, dic.get(), 0);
  std::string longText;
  for (int i = 0; i < 1500; ++i) longText += "大学";
  Terms(util, longText);
  EXPECT_EQ(util.TextLength(), NuvaUtil::kTextRoom);
  // Runs of short katakana words all join; each term stays below the buffer's size.
  std::string kana;
  for (int i = 0; i < 300; ++i) kana += "ガス";
  std::string joined;
  const std::vector<Term> terms = Terms(util, kana.substr(0, 2000));
  ASSERT_GT(terms.size(), 1u);
  for (const Term& t : terms) {
    EXPECT_LT(t.text.size(), static_cast<size_t>(NuvaUtil::kBufferRoom));
    joined += t.text;
  }
  EXPECT_EQ(joined, kana.substr(0, 2000));
  std::string number = "3";
  while (number.size() < 400) number += ".3";
  size_t covered = 0;
  for (const Term& t : Terms(util, number)) {
    EXPECT_LT(t.text.size(), static_cast<size_t>(NuvaUtil::kBufferRoom));
    covered += static_cast<size_t>(t.span);
  }
  EXPECT_EQ(covered, number.size());
}

TEST(CharacterClasses, ClassesRunsAndSeparators) {
  struct Case {
    const char* text;
    char run;
    int32_t kana;
  } runs[] = {
      {"ABCｘｙ", 'A', 0}, {"カタカナー", '^', 5}, {"ｶﾞｽ", '^', 2}, {"ガス語", '!', 0},
      {"０１", '!', 0},    {"ひら", '!', 0},       {"", '!', 0},     {"\x81", '!', 0},
  };
  for (const Case& c : runs) {
    int32_t kana = -1;
    EXPECT_EQ(NuvaUtil::RunClass(c.text, static_cast<int32_t>(std::strlen(c.text)), &kana), c.run) << c.text;
    EXPECT_EQ(kana, c.kana) << c.text;
  }
  struct Char {
    const char* text;
    char cls;
    int32_t length;
  } chars[] = {{"5", '0', 1}, {"z", 'A', 1}, {"ｱ", '^', 1}, {"ー", '^', 2}, {"５", '0', 2}, {"ｚ", 'A', 2},
               {"ひ", '~', 2}, {"、", '!', 2}, {"漢", 'k', 2}, {"\xFA\x40", 'k', 2}, {"!", '!', 1}};
  for (const Char& c : chars) {
    int32_t length = 0;
    EXPECT_EQ(NuvaUtil::CharClass(c.text, static_cast<int32_t>(std::strlen(c.text)), &length), c.cls) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
  }
  for (const char* s : {",", ".", "\xA5", "，", "．", "・"}) EXPECT_TRUE(NuvaUtil::IsNumberSeparator(s, int32_t(std::strlen(s)))) << s;
  for (const char* s : {":", "..", "、", "。"}) EXPECT_FALSE(NuvaUtil::IsNumberSeparator(s, int32_t(std::strlen(s)))) << s;
}

namespace {

// The text of a morpheme as the full decoding of its record gives it: the form the adapter
// reads in place of the record must agree with it on every record.
MorphemeText Decoded(const MorphemeEntry& entry, const char* surface, char* fold, int32_t room) {
  MorphemeText out{surface, entry.length, 0};
  if (const MorphemeInfo* info = entry.info ? Morph_DecodeMorphemeInfo(entry.info) : nullptr) {
    out.detailedCode = info->posCodes[0];
    if (nlpenv::SpellVarInsensitive && info->forms[0][0] && (out.detailedCode == 0x370 || out.detailedCode == 0x375)) {
      out.text = info->forms[0];
      out.length = static_cast<int32_t>(strnlen(info->forms[0], sizeof info->forms[0]));
      return out;
    }
  }
  if (out.length <= 0 || 2 * out.length > room) return out;
  const uint32_t r = NormalizeWidthAndCase(surface, fold, static_cast<uint32_t>(out.length));
  if ((r & 0xFFFF) != kTextUnchanged) out = {fold, static_cast<int32_t>(r), out.detailedCode};
  return out;
}

std::string Item(uint8_t tag, const std::string& data) {
  uint8_t n[2];
  const size_t size = morph::dic::PutVarint(n, static_cast<uint32_t>(data.size()));
  return std::string(1, static_cast<char>(tag)) + std::string(reinterpret_cast<char*>(n), size) + data;
}

std::string Codes(std::initializer_list<uint16_t> codes) {
  std::string out;
  for (uint16_t c : codes) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}

}  // namespace

TEST(RecordReading, DetailedCodeAndFormAsTheFullDecodingGivesThem) {
  using namespace morph::dic;
  const std::string surface = "Abc", fromSurface(1, static_cast<char>(kReadingFromSurface));
  const std::string head = std::string(1, static_cast<char>(surface.size())) + surface;
  const std::string end(1, static_cast<char>(kAttributesEnd));
  const std::string longAscii(150, 'f'), longWide = std::string(99, 'w') + "\x82\xa0\x82\xa0";
  const std::string records[] = {
      std::string(1, '\0'),
      head + end,
      head + fromSurface + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, "base") + end,
      head + fromSurface + Item(kTagForm, "base") + Item(kTagPosCodes, Codes({0x375, 0x12})) + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0, 0x375})) + Item(kTagForm, "zero first") + end,
      head + fromSurface + Item(kTagPosCodes, "\x70") + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, "x") + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, "") + Item(kTagForm, "second") + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, std::string("\0z", 2)) +
          Item(kTagForm, "after nul") + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, std::string("ab\0cd", 5)) + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, longAscii) + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x375})) + Item(kTagForm, longWide) + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x100})) + Item(kTagForm, "not a variant") + end,
      head + fromSurface + Item(5, "stop") + Item(kTagPosCodes, Codes({0x370})) + Item(kTagForm, "unseen") + end,
      head + fromSurface + Item(20, "skipped") + Item(kTagAnnotation, "note") + Item(kTagSubCodes, Codes({7})) +
          Item(kTagRaw, "raw") + Item(kTagCandidates, "a\x1e" "b") + Item(kTagPosCodes, Codes({0x370})) +
          Item(kTagForm, "late") + end,
      head + "\x04\xb1\xb2\xb3\xb4" + Item(kTagPosCodes, Codes({0x375})) + Item(kTagForm, "read") + end,
      head + fromSurface + Item(kTagPosCodes, Codes({0x370})) + "\x04\xff\x7f" + end,
      head + "\xff\x7f",
  };
  const int32_t saved = nlpenv::SpellVarInsensitive;
  for (int32_t spell : {0, 1}) {
    nlpenv::SpellVarInsensitive = spell;
    for (const std::string& record : records) {
      // A record lies within a block of the decoder's size, as the analyser's do.
      std::vector<uint8_t> block(4096, 0);
      std::memcpy(block.data(), record.data(), record.size());
      const MorphemeEntry entry{0, static_cast<int16_t>(surface.size()), 0, 0, block.data()};
      char fold[64], expectedFold[64];
      MorphemeText got{};
      NuvaUtil::MorphemeTextAt(&entry, surface.c_str(), fold, sizeof fold, &got);
      const MorphemeText want = Decoded(entry, surface.c_str(), expectedFold, sizeof expectedFold);
      EXPECT_EQ(got.detailedCode, want.detailedCode) << spell << " " << record;
      EXPECT_EQ(std::string(got.text, static_cast<size_t>(got.length)), std::string(want.text, static_cast<size_t>(want.length)))
          << spell << " " << record;
    }
  }
  nlpenv::SpellVarInsensitive = saved;
}
