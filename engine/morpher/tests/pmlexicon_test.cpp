// The pattern lexicon over rules and words compiled by rescomp.
#include "morpher/pmlexicon.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "lexicon/compiledlex.h"
#include "lexicon/resstop.h"
#include "ovkit/backingstore.h"
#include "ovkit/creationstamp.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "patterns.h"
#include "wordsfixture.h"

using namespace orvane;

namespace {

LRUCache& Pages() {
  static LRUCache lru(64, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  return lru;
}

struct Patterns {
  explicit Patterns(const std::string& rules = morphertest::kPatternRules) {
    morphertest::CompilePatterns(dir, "pm", rules);
    rulesFile = std::make_unique<OSFile>((dir / "pm.cpm").c_str(), 0, 0);
    words = std::make_unique<OSFile>((dir / "pm.cpl").c_str(), 0, 0);
    BackingStore store(rulesFile.get());
    lexicon = std::make_unique<PMLexicon>(&language, store, words.get(), &temp, &Pages(), 8192);
  }
  pel::testing::ScratchDir dir{"pmlex"};
  fixture::Language language;
  std::unique_ptr<OSFile> rulesFile, words;
  OSFile temp;
  std::unique_ptr<PMLexicon> lexicon;
};

std::string Printed(PMLexicon& lex, uint32_t value) {
  std::ostringstream out;
  lex.PrintMorpheme(out, value);
  return out.str();
}

[[noreturn]] void Raise(const char* reason) { throw Exception(reason, "ResourceStop"); }

}  // namespace

TEST(PMLexicon, TheLongestAcceptedRunOfEntriesIsOnePhrase) {
  Patterns p;
  struct Case {
    const char* text;
    int found;
    int entries;
    const char* rest;
  } cases[] = {
      // Three single-word entries; the fourth word would leave the rules and stays.
      {"big red car big", 1, 3, "big"},
      // A phrase entry of the word lexicon is one entry; the run backs off over an adjective
      // that found no noun after it.
      {"red car ice cream big", 1, 3, "big"},
      {"cold ice cream", 1, 2, ""},
      // Never accepted: every word read is given back.
      {"big red", 0, 0, "big red"},
      {"big runs car", 0, 0, "big runs car"},
      {"car", 0, 0, "car"},
  };
  for (const Case& c : cases) {
    fixture::Sentence in(c.text);
    WordRecord r = fixture::Blank();
    EXPECT_EQ(p.lexicon->Lookup(in.get(), &r), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(r.wordCount, c.entries) << c.text;
      EXPECT_EQ(r.category, p.language.defaultCategory) << c.text;
      EXPECT_EQ(r.tag, 0x11) << c.text;
    }
    EXPECT_EQ(in.Rest(), c.rest) << c.text;
  }
}

TEST(PMLexicon, OneSequenceOneNumberForTheRun) {
  Patterns p;
  auto value = [&](const char* text) {
    fixture::Sentence in(text);
    WordRecord r = fixture::Blank();
    EXPECT_EQ(p.lexicon->Lookup(in.get(), &r), 1) << text;
    return r.value;
  };
  const uint32_t first = value("big red car");
  const uint32_t other = value("red car");
  EXPECT_NE(first, other);
  EXPECT_EQ(value("big red car dog big"), value("big red car dog"));
  EXPECT_EQ(value("big red car"), first);
  EXPECT_EQ(p.lexicon->SequenceCount(), 3);
  EXPECT_EQ(Printed(*p.lexicon, first), "big red car");
  EXPECT_EQ(Printed(*p.lexicon, value("cold ice cream")), "cold ice cream");
  EXPECT_EQ(Printed(*p.lexicon, 999), "");
  std::ostringstream stats;
  p.lexicon->PrintStatistics(stats);
  EXPECT_EQ(stats.str().rfind("PMLexicon cache map misses: ", 0), 0u) << stats.str();
  EXPECT_NE(stats.str().find("\n             memory misses: "), std::string::npos);
}

TEST(PMLexicon, RefusesRulesOfAnotherVersionAndWordsOfOtherRules) {
  pel::testing::ScratchDir dir("pmbad");
  morphertest::CompilePatterns(dir, "a");
  // Other rules: a file's identity follows its content.
  morphertest::CompilePatterns(dir, "b", std::string(morphertest::kPatternRules) + "go 3 adj 3\n");
  fixture::Language language;
  OSFile temp;
  {
    // b's words against a's rules.
    OSFile rules((dir / "a.cpm").c_str(), 0, 0), words((dir / "b.cpl").c_str(), 0, 0);
    BackingStore store(&rules);
    EXPECT_THROW(PMLexicon(&language, store, &words, &temp, &Pages(), 8192), CreationStamp_Mismatch);
  }
  // The version byte of the key is the last byte of the first word after the store header.
  std::string bytes = pel::testing::ReadFile(dir / "a.cpm");
  ASSERT_GT(bytes.size(), size_t{BackingStore::kHeaderEnd + 4});
  bytes[BackingStore::kHeaderEnd] = 1;
  pel::testing::WriteFile(dir / "v1.cpm", bytes);
  ResourceStopHandler previous = SetResourceStopHandler(Raise);
  {
    OSFile rules((dir / "v1.cpm").c_str(), 0, 0), words((dir / "a.cpl").c_str(), 0, 0);
    BackingStore store(&rules);
    try {
      PMLexicon lex(&language, store, &words, &temp, &Pages(), 8192);
      ADD_FAILURE() << "a version 1 rules file was read";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.Reason(), "Invalid PMRuleSet version key.");
    }
  }
  SetResourceStopHandler(previous);
  // Cut short anywhere after the store header: an error, never a crash.
  bytes = pel::testing::ReadFile(dir / "a.cpm");
  for (size_t cut = BackingStore::kHeaderEnd + 2; cut < bytes.size(); cut += 7) {
    pel::testing::WriteFile(dir / "cut.cpm", bytes.substr(0, cut));
    OSFile rules((dir / "cut.cpm").c_str(), 0, 0);
    BackingStore store(&rules);
    EXPECT_THROW(PMRuleSet{store}, Exception) << cut;
  }
}
