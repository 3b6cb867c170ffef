// The analysis on the system dictionary and on tiny ones, and the decoding of records.
#include <cstring>
#include <algorithm>
#include <map>

#include "helpers.h"
#include "morph/kana.h"

using namespace morphtest;
using pel::testing::ScratchDir;

namespace {

class SystemDictionaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = SystemDictionary();
    if (path.empty()) GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
    ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  }
  void TearDown() override { CloseAll(); }
};

}  // namespace

TEST_F(SystemDictionaryTest, SplitsASentenceIntoDictionaryWords) {
  const Analysis a = Analyse("今日は晴れ。");
  ASSERT_EQ(a.error, 0);
  EXPECT_EQ(a.surfaces, (std::vector<std::string>{"今日", "は", "晴れ", "。"}));
  EXPECT_EQ(a.end, 12);
  for (size_t i = 0; i < 3; ++i) {
    ASSERT_NE(a.infos[i], nullptr) << a.surfaces[i];
    const MorphemeInfo* info = Morph_DecodeMorphemeInfo(a.infos[i]);
    EXPECT_NE(info->posCodes[0], 0);
    EXPECT_NE(info->reading[0], 0);
  }
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(a.infos[0])->reading, "ｷｮｳ");
  EXPECT_EQ(a.morphemes[3].code, MORPH_CODE_FULL_STOP);
  EXPECT_EQ(a.infos[3], nullptr);
}

// Words that the connection costs alone read wrongly.
TEST_F(SystemDictionaryTest, WordsThatStepCostsAloneMisread) {
  struct Case {
    const char* what;
    const char* text;
    std::vector<std::string> words;  // the text's words from the first checked one on
    unsigned code;                   // of that first word
  } cases[] = {
      // (the letters before it are the dictionary's single letters, which the engine joins)
      {"a particle after a blank after a Latin word", "ASCII から", {"から"}, 441},
      {"the same before a verb", "ASCII から変換", {"から", "変換"}, 441},
      {"a particle after a blank after a pronoun", "これ から", {"から"}, 441},
      {"a counter after a number and a blank stays a noun", "1 行を読む", {"行", "を", "読む"}, 2},
      {"a katakana compound no word spans, at its nouns", "ソリティアカードゲーム", {"ソリティア", "カード", "ゲーム"}, 501},
      {"an unknown word before a noun", "トポロジカルソート", {"トポロジカル", "ソート"}, 501},
      {"a katakana run without a noun inside stays whole", "クリベッジ", {"クリベッジ"}, 501},
      {"a katakana word the dictionary holds is not cut", "データベース", {"データベース"}, 2},
      {"a place name of a numeral and a counter", "九州の大学", {"九州", "の", "大学"}, 8},
      {"a numeral and a counter that are no name", "一台", {"一", "台"}, 22},
  };
  for (const Case& c : cases) {
    const Analysis a = Analyse(c.text);
    ASSERT_EQ(a.error, 0) << c.what;
    ASSERT_GE(a.surfaces.size(), c.words.size()) << c.what;
    const size_t first = a.surfaces.size() - c.words.size();
    EXPECT_EQ(std::vector<std::string>(a.surfaces.begin() + long(first), a.surfaces.end()), c.words) << c.what;
    EXPECT_EQ(a.morphemes[first].code, c.code) << c.what;
  }
}

TEST_F(SystemDictionaryTest, LongTextOffsetsCountFromTheStart) {
  std::string text;
  while (text.size() < 250) text += "わたしたちはきょうもげんきにがっこうへいきますそしてべんきょうします";
  text.resize(250);
  const Analysis a = Analyse(text);
  ASSERT_EQ(a.error, 0);
  int at = 0;
  for (const auto& m : a.morphemes) {
    EXPECT_EQ(m.offset, at);
    at += m.length;
  }
  EXPECT_EQ(at, 250);
  EXPECT_EQ(a.end, 250);
}

TEST_F(SystemDictionaryTest, ErrorsAndEdgeInputs) {
  struct Case {
    std::string text;
    int error;
  } cases[] = {{"", 8}, {"\n今日", 8}, {"\x81\x7F", 7}, {"今日\x82", 7}, {"今日\x81\xFD", 7}};
  for (const auto& c : cases) {
    int16_t error = -1;
    EXPECT_EQ(Morph_AnalyzeText(c.text.c_str(), &error), nullptr);
    EXPECT_EQ(error, c.error) << c.text;
  }
  // Analysis stops at the first line feed.
  EXPECT_EQ(Analyse("今日は\n明日").end, 6);
  // Half-width ｶﾞ is one full-width character covering both input bytes.
  const Analysis kana = Analyse("ｶﾞ");
  ASSERT_EQ(kana.morphemes.size(), 1u);
  EXPECT_EQ(kana.morphemes[0].length, 2);
  // A long vowel mark after katakana stays in the katakana run.
  const Analysis run = Analyse("ヌヌヌー");
  ASSERT_EQ(run.morphemes.size(), 1u);
  EXPECT_EQ(run.morphemes[0].length, 8);
  // Letters and digits of any width.
  const Analysis mixed = Analyse("ABC 123 ＡＢＣ");
  ASSERT_EQ(mixed.error, 0);
  EXPECT_EQ(mixed.end, 14);
}

TEST(MorphAnalysis, UnknownRunsAndKanjiSplits) {
  // Every step costs the same; unknown runs pay for their length.
  ScratchDir dir;
  CloseAll closer;
  const std::string path = CompileTiny(dir,
                                       "大学,0,0,100,名詞,一般,*,*,*,*,大学,ダイガク,ダイガク\n"
                                       "学生,0,0,100,名詞,一般,*,*,*,*,学生,ガクセイ,ガクセイ\n"
                                       "は,0,0,100,助詞,係助詞,*,*,*,*,は,ハ,ワ\n");
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"大学は", {"大学", "は"}},
      {"大学ほげは", {"大学", "ほげ", "は"}},  // an unknown run cut before a particle
      {"一二三四五六七八九十百千", {"一二三四五六七八九十百千"}},  // no word inside: one run
      {"大学学生", {"大学", "学生"}},
  };
  for (const auto& c : cases) {
    const Analysis a = Analyse(c.text);
    ASSERT_EQ(a.error, 0) << c.text;
    EXPECT_EQ(a.surfaces, c.words) << c.text;
  }
  EXPECT_EQ(Analyse("大学ほげは").morphemes[1].code, MORPH_CODE_HIRAGANA);
  // A short text of hiragana alone is one run: it is not cut.
  EXPECT_EQ(Analyse("ほげは").surfaces, std::vector<std::string>{"ほげは"});
}

namespace {

// A coded record: surface, then attribute bytes, then 255.
std::vector<uint8_t> Record(const std::string& surface, std::vector<uint8_t> attrs) {
  std::vector<uint8_t> r{uint8_t(surface.size())};
  r.insert(r.end(), surface.begin(), surface.end());
  r.insert(r.end(), attrs.begin(), attrs.end());
  r.push_back(255);
  return r;
}
std::vector<uint8_t> Item(uint8_t tag, const std::string& data) {
  std::vector<uint8_t> v{tag};
  uint8_t length[2];
  v.insert(v.end(), length, length + morph::dic::PutVarint(length, uint32_t(data.size())));
  v.insert(v.end(), data.begin(), data.end());
  return v;
}
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> v;
  for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

}  // namespace

TEST(MorphDecode, ReadingsFormsAndCandidates) {
  EXPECT_EQ(Morph_DecodeMorphemeInfo(nullptr)->reading[0], 0);

  auto r1 = Record("カタカナ", {0x01});
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(r1.data())->reading, "ｶﾀｶﾅ");
  auto r2 = Record("がっこう", {0x01});
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(r2.data())->reading, "ｶﾞｯｺｳ");

  auto r3 = Record("w", Join({{0x00}, Item(1, std::string("\x20\x03\x05\x00", 4)), Item(4, "one"), Item(4, "two"),
                              Item(4, "three"), Item(4, "four"), Item(31, "c1\x1E" "c2"), Item(13, std::string("\x07\x00", 2))}));
  const MorphemeInfo* info = Morph_DecodeMorphemeInfo(r3.data());
  EXPECT_EQ(info->posCodes[0], 800);
  EXPECT_EQ(info->posCodes[1], 5);
  EXPECT_STREQ(info->forms[0], "one");
  EXPECT_STREQ(info->forms[1], "two");
  EXPECT_STREQ(info->forms[2], "three");  // the fourth is dropped
  EXPECT_STREQ(info->candidates[0], "c1");
  EXPECT_STREQ(info->candidates[1], "c2");
  EXPECT_EQ(info->subCodes[0], 7);

  // Tag 2 ends the decoding; what was filled stays.
  auto r4 = Record("w", Join({{0x02, 'a', 'b'}, Item(4, "f"), Item(2, "x"), Item(4, "g")}));
  info = Morph_DecodeMorphemeInfo(r4.data());
  EXPECT_STREQ(info->reading, "ab");
  EXPECT_STREQ(info->forms[0], "f");
  EXPECT_EQ(info->forms[1][0], 0);
}

TEST(MorphDecode, EachDecodingStartsFromAZeroFilledRecord) {
  // Every field filled, then records that fill little or nothing: no byte of the full one stays.
  auto full = Record("w", Join({{0x02, 'a', 'b'}, Item(1, std::string("\x20\x03\x05\x00", 4)), Item(4, "one"),
                                Item(4, "two"), Item(4, "three"), Item(9, "note"), Item(13, std::string("\x07\x00", 2)),
                                Item(14, "raw"), Item(31, "c1\x1E" "c2\x1E" "c3")}));
  auto little = Record("カ", {0x01});
  auto snapshot = [](const MorphemeInfo* info) {
    std::vector<uint8_t> bytes(sizeof *info);
    std::memcpy(bytes.data(), info, sizeof *info);
    return bytes;
  };
  const std::vector<uint8_t> alone = snapshot(Morph_DecodeMorphemeInfo(little.data()));
  EXPECT_STREQ(Morph_DecodeMorphemeInfo(full.data())->candidates[2], "c3");
  EXPECT_EQ(snapshot(Morph_DecodeMorphemeInfo(little.data())), alone);
  Morph_DecodeMorphemeInfo(full.data());
  const std::vector<uint8_t> zeros(sizeof(MorphemeInfo), 0);
  EXPECT_EQ(snapshot(Morph_DecodeMorphemeInfo(nullptr)), zeros);
  const uint8_t empty[1] = {0};
  Morph_DecodeMorphemeInfo(full.data());
  EXPECT_EQ(snapshot(Morph_DecodeMorphemeInfo(empty)), zeros);
}

TEST(MorphDecode, OverlongFieldsAreCutAtACharacter) {
  // A 49-byte half-width prefix and then full-width characters: the reading keeps 49 bytes.
  std::string reading(49, '\xB1');
  reading += "漢字";
  std::string form(99, 'a');
  form += "漢字";
  std::string annotation(150, 'b');
  std::vector<uint8_t> attrs{uint8_t(reading.size())};
  attrs.insert(attrs.end(), reading.begin(), reading.end());
  for (auto item : {Item(4, form), Item(9, annotation)}) attrs.insert(attrs.end(), item.begin(), item.end());
  auto r = Record("w", attrs);
  const MorphemeInfo* info = Morph_DecodeMorphemeInfo(r.data());
  EXPECT_EQ(std::strlen(info->reading), 49u);
  EXPECT_EQ(std::strlen(info->forms[0]), 99u);
  EXPECT_EQ(std::strlen(info->annotation), 101u);
  EXPECT_EQ(info->forms[1][0], 0);  // nothing written past the field
}

TEST(MorphDecode, FieldsAtTheirRoomsEdgeAreKeptOrCutWhole) {
  // The reading has room for 50 bytes, a form for 100: a text that fits is kept whole, one
  // byte more is cut, and a double-byte character across the edge goes whole.
  struct Case {
    std::string text;
    size_t kept;
  };
  const Case readings[] = {{std::string(50, 'a'), 50}, {std::string(51, 'a'), 50},
                           {std::string(48, 'a') + "漢", 50}, {std::string(49, 'a') + "漢", 49}};
  const Case forms[] = {{std::string(100, 'a'), 100}, {std::string(101, 'a'), 100},
                        {std::string(98, 'a') + "漢", 100}, {std::string(99, 'a') + "漢", 99}};
  for (size_t k = 0; k < std::size(readings); ++k) {
    const Case& reading = readings[k];
    const Case& form = forms[k];
    std::vector<uint8_t> attrs{uint8_t(reading.text.size())};
    attrs.insert(attrs.end(), reading.text.begin(), reading.text.end());
    const auto item = Item(4, form.text);
    attrs.insert(attrs.end(), item.begin(), item.end());
    auto r = Record("w", attrs);
    const MorphemeInfo* info = Morph_DecodeMorphemeInfo(r.data());
    EXPECT_EQ(std::string(info->reading), reading.text.substr(0, reading.kept)) << k;
    EXPECT_EQ(std::string(info->forms[0]), form.text.substr(0, form.kept)) << k;
  }
}

TEST(MorphAnalysis, TiesGoToTheRouteOpenedFirst) {
  // Every word costs the same, so each text has several cheapest paths of two words. The
  // search opens the nodes at one start shortest first (the start's links are read from the
  // last made) and keeps the first route to a node unless a strictly cheaper one comes.
  ScratchDir dir;
  CloseAll closer;
  std::string csv;
  for (const char* w : {"東", "東京", "京", "京都", "都", "都庁", "庁"})
    csv += std::string(w) + ",0,0,100,名詞,一般,*,*,*,*," + w + ",ア,ア\n";
  const std::string path = CompileTiny(dir, csv);
  ASSERT_EQ(Morph_OpenDictionary(path.c_str(), 3), 0);
  struct Case {
    const char* text;
    std::vector<std::string> words;
  } cases[] = {
      {"東京都", {"東", "京都"}},
      {"京都庁", {"京", "都庁"}},
      {"東京都庁", {"東京", "都庁"}},  // the only path of two words
  };
  for (const auto& c : cases) {
    const Analysis a = Analyse(c.text);
    ASSERT_EQ(a.error, 0) << c.text;
    EXPECT_EQ(a.surfaces, c.words) << c.text;
  }
}

// A man-page line whose first chunk makes more links than the table holds: the chunk is
// analysed again in a shorter window, and the words come out whole and in order.
TEST_F(SystemDictionaryTest, AChunkWithMoreLinksThanTheTableIsAnalysedShorter) {
  const std::string text = "ダメージを与えないという保証はない。 確信がない場合は、そのような使い方が行われないように、 "
                           "そうしたフォーマットのドライブエントリーを作成しないこと。";
  const Analysis a = Analyse(text);
  ASSERT_EQ(a.error, 0);
  int at = 0;
  for (const Morpheme& m : a.morphemes) {
    EXPECT_EQ(m.offset, at);
    at = m.offset + m.length;
  }
  EXPECT_EQ(at, int(text.size()));
  EXPECT_EQ(a.end, int(text.size()));
  EXPECT_EQ(a.surfaces, (std::vector<std::string>{
                            "ダメージ", "を", "与え", "ない", "という", "保証", "は", "ない", "。", " ", "確信",
                            "が", "ない", "場合", "は", "、", "その", "よう", "な", "使い方", "が", "行", "われ",
                            "ない", "よう", "に", "、", " ", "そうした", "フォーマット", "の", "ドライブ",
                            "エントリー", "を", "作成", "しない", "こと", "。"}));
}

// The half-width table, made at compile time, against the run-time conversions it comes from:
// every ASCII byte and half-width kana (voiced pairs too) has its full-width form mapped back
// to it unless an earlier byte took that form, every hiragana with a katakana of the same
// sound maps as that katakana does, and nothing else has a half-width form.
TEST(MorphDecode, TheHalfWidthTableIsTheInverseOfTheFullWidthForms) {
  struct Want {
    uint8_t half[2];
    uint8_t size;
  };
  std::map<uint16_t, Want> want;
  auto add = [&](uint16_t full, uint8_t a, uint8_t b, uint8_t size) { want.insert({full, {{a, b}, size}}); };
  for (int c = 0x20; c <= 0x7E; ++c) add(morph::kana::FullOfAscii(uint8_t(c)), uint8_t(c), 0, 1);
  for (int c = 0xA1; c <= 0xDF; ++c) {
    add(morph::kana::FullOfHalfKana(uint8_t(c)), uint8_t(c), 0, 1);
    for (uint8_t mark : {uint8_t(0xDE), uint8_t(0xDF)})
      if (uint16_t v = morph::kana::JoinVoiced(uint8_t(c), mark)) add(v, uint8_t(c), mark, 2);
  }
  for (const auto& [full, w] : std::map<uint16_t, Want>(want)) {
    if (full >= 0x8340 && full <= 0x837E) add(uint16_t(full - 0x8340 + 0x829F), w.half[0], w.half[1], w.size);
    if (full >= 0x8380 && full <= 0x8393) add(uint16_t(full - 0x8380 + 0x82DE), w.half[0], w.half[1], w.size);
  }
  ASSERT_EQ(want.at(0x818F).half[0], 0x5C);  // ￥ is the backslash byte's form
  for (uint32_t full = 0; full <= 0xFFFF; ++full) {
    const morph::kana::HalfPair* p = morph::kana::FindHalf(uint16_t(full));
    const auto w = want.find(uint16_t(full));
    if (w == want.end()) {
      ASSERT_EQ(p, nullptr) << std::hex << full;
      continue;
    }
    ASSERT_NE(p, nullptr) << std::hex << full;
    EXPECT_EQ(p->size, w->second.size) << std::hex << full;
    EXPECT_EQ(p->half[0], w->second.half[0]) << std::hex << full;
    if (p->size == 2) {
      EXPECT_EQ(p->half[1], w->second.half[1]) << std::hex << full;
    }
  }
  const auto& table = morph::kana::HalfTable();
  EXPECT_EQ(table.size(), want.size());
  EXPECT_TRUE(std::is_sorted(table.begin(), table.end(), [](auto& a, auto& b) { return a.full < b.full; }));
}
