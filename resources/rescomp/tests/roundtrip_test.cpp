// Larger lexicons through the writer and both readers: children looked up through an index,
// several layers, explicit values, phrases longer than two words, double-byte words.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "clxfiles.h"
#include "lookahead.h"
#include "rescompruns.h"

using namespace orvane;
using pel::testing::ScratchDir;
using rescompruns::Rescomp;

namespace {

struct Want {
  std::string text;  // CP932
  int found;
  int category;
  std::string printed;
  std::string rest;
  uint32_t value = 0;  // an explicit value, which is no reading to print
};

}  // namespace

TEST(LexiconRoundTrip, WhatIsWrittenIsFoundInBothFormsAndLayouts) {
  ScratchDir dir;
  pel::testing::WriteFile(dir / "t.lngsrc",
                          "category noun 1\ncategory verb 2\ncategory place 3\ncategory num 4\ncategory adj 5\n");
  std::string source = "big\tadj\n";
  std::vector<Want> wants = {{"big bigram3x", 1, 4, "big", "bigram3x"}, {"bigger", 0, 0, "", "bigger"}};
  // Thirty children of "big", ten of them sharing their first four bytes: an indexed node.
  for (int i = 0; i < 30; ++i) {
    const std::string child = i < 10 ? "bigram" + std::to_string(i) : "w" + std::to_string(i * 7919 % 1000);
    source += "big " + child + "\tnoun\tbig_" + child + "\n";
    wants.push_back({"big " + child + " end", 1, 0, "big_" + child, "end"});
  }
  // Words of every length, with normal forms of several words and explicit values.
  std::string word;
  for (int n = 1; n <= 12; ++n) {
    word += static_cast<char>('a' + n);
    source += word + "\tverb\t" + word + " form\n";
    wants.push_back({word, 1, 1, word + " form", ""});
    wants.push_back({word + "z", 0, 0, "", word + "z"});
  }
  source += "dozen\tnum\t#12\nthree word phrase\tplace\t\t-\n";
  wants.push_back({"dozen", 1, 3, "", "", 12});
  wants.push_back({"three word phrase", 1, 2, "three word phrase", ""});
  wants.push_back({"three word", 0, 0, "", "three word"});
  // A phrase that breaks off two words in goes back to the last node with a reading.
  source += "red\tadj\nred hot\tadj\nred hot chili peppers\tnoun\n";
  wants.push_back({"red hot chili sauce", 1, 4, "red hot", "chili sauce"});
  wants.push_back({"red hot chili peppers", 1, 0, "red hot chili peppers", ""});
  wants.push_back({"red cold", 1, 4, "red", "cold"});
  source += "東京 タワー\tplace\n";
  wants.push_back({"東京 タワー です", 1, 2, "東京 タワー", "です"});
  // A second layer: its own word is found, a word of both layers is the first layer's.
  source += "layer\nbc\tnoun\tsecond\nzebra\tnoun\n";
  wants.push_back({"zebra", 1, 0, "zebra", ""});
  wants.push_back({"bc", 1, 1, "bc form", ""});

  // The source is written as the test holds its text: CP932.
  pel::testing::WriteFile(dir / "t.clxsrc", source);
  ASSERT_EQ(Rescomp({"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"}), 0);
  OSFile lf((dir / "t.lng").c_str(), 0, 0);
  LanguageSpec spec(&lf);
  for (bool swapped : {false, true}) {
    std::vector<std::string> args = {"clx", "--lng", dir / "t.lng", "--source", dir / "t.clxsrc", "--out",
                                     dir / "t.clx", "--charset", "CP932"};
    if (swapped) args.push_back("--swap");
    ASSERT_EQ(Rescomp(args), 0);
    BothForms both(&spec, dir / "t.clx");
    EXPECT_EQ(both.fast.layerCount, 2);
    for (const Want& w : wants) {
      WordRecord records[2];
      int i = 0;
      for (CompiledLexicon* lex : {static_cast<CompiledLexicon*>(&both.fast), static_cast<CompiledLexicon*>(&both.cached)}) {
        Lookahead in(w.text.c_str());
        int found;
        WordRecord r = in.Lookup(*lex, &found);
        EXPECT_EQ(found, w.found) << w.text;
        EXPECT_EQ(in.Rest(), w.rest) << w.text;
        if (found && w.found) {
          EXPECT_EQ(r.category, w.category) << w.text;
          if (w.value) {
            EXPECT_EQ(r.value, w.value) << w.text;
          }
          std::ostringstream out;
          lex->PrintMorpheme(out, r.value);
          EXPECT_EQ(out.str(), w.printed) << w.text;
        }
        records[i++] = r;
      }
      EXPECT_EQ(records[0].value, records[1].value) << w.text;
    }
  }
  // The same words in one layer of the older layout (the second layer left out).
  pel::testing::WriteFile(dir / "t0.clxsrc", source.substr(0, source.find("layer\n")));
  ASSERT_EQ(Rescomp({"clx", "--lng", dir / "t.lng", "--source", dir / "t0.clxsrc", "--out", dir / "t0.clx",
                     "--version", "0", "--charset", "CP932"}),
            0);
  BothForms both(&spec, dir / "t0.clx");
  EXPECT_EQ(both.fast.formatVersion, 0);
  for (const Want& w : wants) {
    if (w.text == "zebra") continue;
    for (CompiledLexicon* lex : {static_cast<CompiledLexicon*>(&both.fast), static_cast<CompiledLexicon*>(&both.cached)}) {
      Lookahead in(w.text.c_str());
      int found;
      WordRecord r = in.Lookup(*lex, &found);
      EXPECT_EQ(found, w.found) << "version 0: " << w.text;
      EXPECT_EQ(in.Rest(), w.rest) << "version 0: " << w.text;
      if (found) {
        std::ostringstream out;
        lex->PrintMorpheme(out, r.value);
        EXPECT_EQ(out.str(), w.printed) << "version 0: " << w.text;
      }
    }
  }
}

// A word read as another word of the layer gives that word's own reading, so the two are one
// term; a reading of another category or a base with phrases after it is the word's own.
TEST(LexiconRoundTrip, AWordReadAsAnotherWordSharesItsReading) {
  ScratchDir dir;
  pel::testing::WriteFile(dir / "t.lngsrc", "category noun 1\ncategory verb 2\n");
  pel::testing::WriteFile(dir / "t.clxsrc",
                          "child\tnoun\nchildren\tnoun\tchild\nmice\tnoun\tmouse\nmouse\tnoun\n"
                          "ran\tverb\trun\nrun\tnoun\nlong\tnoun\nlong run\tnoun\nlonger\tnoun\tlong\n");
  ASSERT_EQ(Rescomp({"lng", "--source", dir / "t.lngsrc", "--out", dir / "t.lng"}), 0);
  OSFile lf((dir / "t.lng").c_str(), 0, 0);
  LanguageSpec language(&lf);
  for (const char* version : {"0", "1"}) {
    ASSERT_EQ(Rescomp({"clx", "--lng", dir / "t.lng", "--source", dir / "t.clxsrc", "--out", dir / "t.clx",
                       "--version", version}),
              0);
    BothForms both(&language, dir / "t.clx");
    for (CompiledLexicon* lex : {static_cast<CompiledLexicon*>(&both.fast), static_cast<CompiledLexicon*>(&both.cached)}) {
      auto look = [&](const char* text, std::string* printed) {
        Lookahead in(text);
        int found;
        WordRecord r = in.Lookup(*lex, &found);
        EXPECT_EQ(found, 1) << version << " " << text;
        std::ostringstream out;
        lex->PrintMorpheme(out, r.value);
        *printed = out.str();
        return r.value;
      };
      std::string a, b;
      EXPECT_EQ(look("children", &a), look("child", &b)) << version;
      EXPECT_EQ(a, "child");
      EXPECT_EQ(look("mice", &a), look("mouse", &b)) << version;
      EXPECT_EQ(a, "mouse");
      EXPECT_NE(look("ran", &a), look("run", &b)) << version;
      EXPECT_EQ(a, "run");
      EXPECT_NE(look("longer", &a), look("long", &b)) << version;
      EXPECT_EQ(a, "long");
    }
  }
}
