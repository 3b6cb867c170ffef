// Dictionaries for the tests: tiny ones compiled by rescomp from a few word lines (mecab-ipadic
// csv form; the literals are CP932), and the system dictionary of the build.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
#include "pel/testing.h"
#include "pel/testdata.h"

namespace morphertest {

inline std::string CompileTiny(const pel::testing::ScratchDir& dir, const std::string& csv,
                               const std::string& name = "tiny") {
  const std::string src = dir / (name + "-src");
  pel::testing::RunProgram({"mkdir", "-p", src});
  pel::testing::WriteFile(src + "/words.csv", csv);
  pel::testing::WriteFile(src + "/matrix.def", "1 1\n0 0 0\n");
  const std::string out = dir / (name + ".dic");
  const int rc = pel::testing::RunProgram({pel::testing::BinPath("rescomp"), "dic", "--source", src, "--map",
                                           MORPH_MAP_FILE, "--out", out, "--charset", "CP932"});
  EXPECT_EQ(rc, 0) << "rescomp failed";
  return out;
}

// The words the joining cases need: katakana nouns of 2 and 4 characters, numerals, a
// suffix, numerals with their separators and an adverbial noun.
inline const char* kWords =
    "ガス,0,0,100,名詞,一般,*,*,*,*,ガス,ガス,ガス\n"
    "ストーブ,0,0,100,名詞,一般,*,*,*,*,ストーブ,ストーブ,ストーブ\n"
    "テーブル,0,0,100,名詞,一般,*,*,*,*,テーブル,テーブル,テーブル\n"
    "カタカナ,0,0,100,名詞,一般,*,*,*,*,カタカナ,カタカナ,カタカナ\n"
    "語,0,0,100,名詞,接尾,一般,*,*,*,語,ゴ,ゴ\n"
    "は,0,0,100,助詞,係助詞,*,*,*,*,は,ハ,ワ\n"
    "です,0,0,100,助動詞,*,*,*,特殊・デス,基本形,です,デス,デス\n"
    "大学,0,0,100,名詞,一般,*,*,*,*,大学,ダイガク,ダイガク\n"
    "今日,0,0,100,名詞,副詞可能,*,*,*,*,今日,キョウ,キョウ\n"
    "３,0,0,100,名詞,数,*,*,*,*,３,サン,サン\n"
    "１４,0,0,100,名詞,数,*,*,*,*,１４,ジュウヨン,ジュウヨン\n"
    "．,0,0,100,記号,句点,*,*,*,*,．,．,．\n"
    "，,0,0,100,記号,読点,*,*,*,*,，,，,，\n";

using pel::testing::SystemDictionary;

// Sets the language options a test needs and puts the old values back.
class Options {
 public:
  Options() : saved_(Snapshot()) {}
  ~Options() { Restore(saved_); }

 private:
  struct Values {
    const char *jmorph, *korimo;
    int32_t katakana, number, spell, adverb, stop, proper, kanji, hira, kata, alpha;
  };
  static Values Snapshot() {
    using namespace orvane::nlpenv;
    return {JMorphDic,          KorimoDic,        AvoidKatakanaSubterm, AvoidNumberSubterm,
            SpellVarInsensitive, ConvertAdverbToNoun, IgnoreStopwords,  ParseProperNouns,
            IgnoreUnknownKanji, IgnoreUnknownHiragana, IgnoreUnknownKatakana, IgnoreUnknownAlphabet};
  }
  static void Restore(const Values& v) {
    using namespace orvane::nlpenv;
    JMorphDic = v.jmorph;
    KorimoDic = v.korimo;
    AvoidKatakanaSubterm = v.katakana;
    AvoidNumberSubterm = v.number;
    SpellVarInsensitive = v.spell;
    ConvertAdverbToNoun = v.adverb;
    IgnoreStopwords = v.stop;
    ParseProperNouns = v.proper;
    IgnoreUnknownKanji = v.kanji;
    IgnoreUnknownHiragana = v.hira;
    IgnoreUnknownKatakana = v.kata;
    IgnoreUnknownAlphabet = v.alpha;
  }
  Values saved_;
};

// Closes the dictionary at the end of a test.
struct CloseAtEnd {
  ~CloseAtEnd() {
    while (orvane::NuvaUtil::ExitMorph()) {
    }
  }
};

}  // namespace morphertest
