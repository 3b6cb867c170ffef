// The pattern-rules writer against a file worked out by hand, the pattern lexicon's tie to
// its rules, and the refusals of broken sources.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "ovkit/backingstore.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"
#include "rescompruns.h"

using pel::testing::ScratchDir;
using rescompruns::Rescomp;
using rescompruns::Words;

namespace {

std::string Image(const std::string& path) {
  return pel::testing::ReadFile(path).substr(orvane::BackingStore::kHeaderEnd);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

const char* kRules =
    "# adjectives before a noun\n"
    "category none 0x100\ncategory adj 0x111\ncategory noun 0x122\ndefault adj\nclass k\n"
    "states 3\naccept 2\ngo 0 adj 1\ngo 1 noun 2\ngo 1 adj 1\ntrailer xy\n";

}  // namespace

TEST(RescompPatterns, WritesTheRulesWorkedOutByHand) {
  for (bool swapped : {false, true}) {
    ScratchDir dir;
    pel::testing::WriteFile(dir / "r.txt", kRules);
    std::vector<std::string> args = {"cpm", "--source", dir / "r.txt", "--out", dir / "r.cpm"};
    if (swapped) args.push_back("--swap");
    ASSERT_EQ(Rescomp(args), 0);
    const std::string expected =
        Words({0x43504D00,         // "CPM", version 0
               2, 0, 0, 0, 0, 0,   // header: the trailer's length, five unused words
               0, 0, 1, 0,         // category set: key, no lists, default adj, no list values
               0, 3, 14, 0, 5, 9}, // category names: key, count, text bytes, offsets
              swapped) +
        std::string("none\0adj\0noun\0", 14) +
        Words({0, 1, 2, 0}, swapped) + std::string("k\0", 2) +  // the class names
        Words({0x100, 0x111, 0x122,                             // category values
               0, 3,                                            // the automaton: first word, states
               0, 1, 1, 1,                                      // state 0: adj -> 1
               0, 2, 1, 1, 2, 2,                                // state 1: adj -> 1, noun -> 2, in order
               1, 0},                                           // state 2 accepts
              swapped) +
        "xy";
    EXPECT_EQ(Image(dir / "r.cpm"), expected) << (swapped ? "swapped" : "native");
  }
}

TEST(RescompPatterns, ThePatternLexiconCarriesTheRulesIdentity) {
  ScratchDir dir;
  pel::testing::WriteFile(dir / "r.txt", kRules);
  pel::testing::WriteFile(dir / "w.txt", "red\tadj\ncar\tnoun\n");
  ASSERT_EQ(Rescomp({"cpm", "--source", dir / "r.txt", "--out", dir / "r.cpm"}), 0);
  ASSERT_EQ(Rescomp({"cpl", "--cpm", dir / "r.cpm", "--source", dir / "w.txt", "--out", dir / "w.cpl"}), 0);
  orvane::OSFile f((dir / "r.cpm").c_str(), 0, 0);
  orvane::BackingStore store(&f);
  const std::string image = Image(dir / "w.cpl");
  // Version 1: the key, four sizes and the layer count, then the identifier.
  ASSERT_GE(image.size(), size_t{40});
  EXPECT_EQ(image.substr(0, 4), Words({0x434C5801}, false));
  EXPECT_EQ(image.substr(24, 16), Words({store.creationStamp.w0, store.creationStamp.w1, store.creationStamp.w2,
                                         store.creationStamp.w3},
                                        false));
}

TEST(RescompPatterns, RefusesBrokenSources) {
  struct Case {
    const char* what;
    const char* rules;
    const char* words;
  } cases[] = {
      {"no categories", "states 1\n", "car\tnoun\n"},
      {"no states", "category noun 1\n", "car\tnoun\n"},
      {"a state out of range", "category noun 1\nstates 1\ngo 0 noun 1\n", "car\tnoun\n"},
      {"an unknown category", "category noun 1\nstates 2\ngo 0 verb 1\n", "car\tnoun\n"},
      {"two moves on one category", "category noun 1\nstates 2\ngo 0 noun 1\ngo 0 noun 0\n", "car\tnoun\n"},
      {"a category twice", "category noun 1\ncategory noun 2\nstates 1\n", "car\tnoun\n"},
      {"an unknown line", "category noun 1\nstates 1\nloop\n", "car\tnoun\n"},
      {"a word of a category the rules lack", "category noun 1\nstates 1\n", "car\tverb\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    pel::testing::WriteFile(dir / "r.txt", c.rules);
    pel::testing::WriteFile(dir / "w.txt", c.words);
    const int cpm = Rescomp({"cpm", "--source", dir / "r.txt", "--out", dir / "r.cpm"});
    if (cpm == 0) {
      EXPECT_EQ(Rescomp({"cpl", "--cpm", dir / "r.cpm", "--source", dir / "w.txt", "--out", dir / "w.cpl"}), 1)
          << c.what;
    } else {
      EXPECT_EQ(cpm, 1) << c.what;
      EXPECT_FALSE(Exists(dir / "r.cpm")) << c.what;
    }
    EXPECT_FALSE(Exists(dir / "w.cpl")) << c.what;
  }
  ScratchDir dir;
  pel::testing::WriteFile(dir / "w.txt", "car\tnoun\n");
  EXPECT_EQ(Rescomp({"cpl", "--cpm", dir / "missing.cpm", "--source", dir / "w.txt", "--out", dir / "w.cpl"}), 1);
}
