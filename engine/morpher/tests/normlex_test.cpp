// The normalisation lexicon, the morph iterator and the string-pointer comparison.
#include "morpher/normlex.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"
#include "wordsfixture.h"

using namespace orvane;

namespace {

using fixture::Pages;

// Code 77 and word count 3 are values a lookup is expected not to return: the first test reads
// back 0xFFFFFFFF and 1 in their place, so only layer, value, category and tag make the round
// trip.
WordRecord Normalised(int32_t layer, uint32_t value, uint8_t category, uint8_t tag) {
  WordRecord r = {};
  r.code = 77;
  r.layer = layer;
  r.value = value;
  r.category = category;
  r.tag = tag;
  r.wordCount = 3;
  return r;
}

}  // namespace

TEST(NormLexicon, RemembersTheLastNormalisationOfEachWord) {
  fixture::Language lang;
  NormLexicon lex(&lang, &Pages(), 4096);
  WordRecord r = fixture::Blank();
  EXPECT_EQ(lex.LookupString("cats", 4, &r), 0);
  // No record in this test is stored with layer -7, so a miss that filled in an entry would show
  // here.
  EXPECT_EQ(r.layer, -7);

  lex.RecordWord("cats", 4, Normalised(2, 41, 1, 0x22));
  lex.RecordWord("runs", 4, Normalised(0, 9, 0, 0x11));
  ASSERT_EQ(lex.LookupString("cats", 4, &r), 1);
  EXPECT_EQ(r.code, 0xFFFFFFFFu);
  EXPECT_EQ(r.layer, 2);
  EXPECT_EQ(r.value, 41u);
  EXPECT_EQ(r.category, 1);
  EXPECT_EQ(r.tag, 0x22);
  EXPECT_EQ(r.wordCount, 1);
  // The text is compared by its bytes and length, not up to a NUL.
  EXPECT_EQ(lex.LookupString("catsup", 4, &r), 1);
  // A stored word is not found by its prefix: "cat" with length 3 misses although "cats" is
  // present, while "catsup" cut to 4 bytes hits.
  EXPECT_EQ(lex.LookupString("cat", 3, &r), 0);

  // A second record for the same word replaces the first, and "runs" must keep its value 9 through
  // that.
  lex.RecordWord("cats", 4, Normalised(3, 42, 2, 0x33));
  ASSERT_EQ(lex.LookupString("cats", 4, &r), 1);
  EXPECT_EQ(r.layer, 3);
  EXPECT_EQ(r.value, 42u);
  ASSERT_EQ(lex.LookupString("runs", 4, &r), 1);
  EXPECT_EQ(r.value, 9u);
}

TEST(NormLexicon, LookupStringAsComparesTheTagOrTheCategory) {
  NormLexicon lex(nullptr, &Pages(), 4096);
  lex.RecordWord("cats", 4, Normalised(1, 5, 2, 0x33));
  // The stored word has category 2 and tag 0x33. Each wanted value hits only with the matching
  // byTag: 2 with 0, 0x33 with 1. The last case asks for 1, which is the stored layer, and so must
  // miss.
  struct Case {
    int32_t wanted;
    int byTag;
    int found;
  } cases[] = {{2, 0, 1}, {0x33, 1, 1}, {2, 1, 0}, {0x33, 0, 0}, {1, 0, 0}};
  for (const Case& c : cases) {
    WordRecord r = fixture::Blank();
    EXPECT_EQ(lex.LookupStringAs("cats", 4, c.wanted, c.byTag, &r), c.found) << c.wanted << " " << c.byTag;
  }
  // Category 2 would match, but the word itself was never recorded.
  WordRecord r = fixture::Blank();
  EXPECT_EQ(lex.LookupStringAs("dogs", 4, 2, 0, &r), 0);
}

TEST(NormLexicon, ManyWordsOutgrowOnePageAndAreFoundThroughTheStandardLookup) {
  NormLexicon lex(nullptr, &Pages(), 4096);
  // The texts alone come to 22,890 bytes, well over the 4096 given to the constructor. Value and
  // layer both derive from i, so a mixed-up entry is noticed.
  for (int i = 0; i < 3000; ++i) {
    std::string w = "word" + std::to_string(i);
    lex.RecordWord(w.data(), static_cast<int32_t>(w.size()), Normalised(i % 4, static_cast<uint32_t>(i), 0, 0));
  }
  // A step of 7 shares no factor with the 4 layers, so the sample visits each layer.
  for (int i = 0; i < 3000; i += 7) {
    std::string w = "word" + std::to_string(i);
    WordRecord r = fixture::Blank();
    ASSERT_EQ(lex.LookupString(w.data(), static_cast<int32_t>(w.size()), &r), 1) << w;
    ASSERT_EQ(r.value, static_cast<uint32_t>(i));
    ASSERT_EQ(r.layer, i % 4);
  }
  // Lookup reads the word at the look-ahead and sets the extent from the scanner.
  fixture::Sentence in("xx word12 yy");
  WordRecord r = fixture::Blank();
  // "xx" was not recorded; the miss must leave the input unread, even though a known word follows.
  EXPECT_EQ(lex.Lookup(in.get(), &r), 0);
  EXPECT_EQ(in.Rest(), "xx word12 yy");
  fixture::Sentence again("word12 yy");
  ASSERT_EQ(lex.Lookup(again.get(), &r), 1);
  EXPECT_EQ(r.value, 12u);
  EXPECT_EQ(r.offset, 0u);
  // The length covers "word12" without the blank after it, yet the remaining input already starts
  // at "yy".
  EXPECT_EQ(r.length, 6u);
  EXPECT_EQ(again.Rest(), "yy");
  std::ostringstream stats;
  lex.PrintStatistics(stats);
  // rfind with position 0 tests for a prefix, leaving the count after it unchecked.
  EXPECT_EQ(stats.str().rfind("NormLexicon cache misses: ", 0), 0u);
}

TEST(NormLexicon, EachRunHasItsOwnIdentityAndCannotPrint) {
  NormLexicon a(nullptr, &Pages(), 4096), b(nullptr, &Pages(), 4096);
  // The explicit length of 16 keeps a zero byte in an identifier from cutting the comparison
  // short.
  EXPECT_NE(std::string(reinterpret_cast<char*>(a.identifier), 16), std::string(reinterpret_cast<char*>(b.identifier), 16));
  std::ostringstream out;
  try {
    a.PrintMorpheme(out, 0);
    // FAIL returns from the test, so a call that does not throw ends it here.
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.Reason(), "NormLexicon::PrintMorpheme called unexpectedly.");
  }
  try {
    a.InsertString(0, nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.Reason(), "NormLexicon::InsertString called unexpectedly.");
  }
}

TEST(MorphIterator, SymbolsAreTheEntriesTheLexiconRecognises) {
  fixture::Words lex("w", {{"red", 3}, {"car", 8}}, 2);
  fixture::Sentence in("red car blue");
  MorphIterator it(in.get(), &lex);
  uint32_t entry[2];
  // Preset to 99 so that the 2 given to the lexicon fixture can only be seen if NextSymbol writes
  // it.
  uint32_t category = 99;
  ASSERT_EQ(it.NextSymbol(entry, &category), 1);
  EXPECT_EQ(entry[1], 3u);
  EXPECT_EQ(category, 2u);
  int32_t afterRed = it.NewMark();
  ASSERT_EQ(it.NextSymbol(entry, &category), 1);
  EXPECT_EQ(entry[1], 8u);
  // An unknown word ends the symbols and stays to be read.
  EXPECT_EQ(it.NextSymbol(entry, &category), 0);
  // The mark was taken after "red", so "car" is given back despite the failed read in between.
  it.RewindTo(afterRed);
  EXPECT_EQ(in.Rest(), "car blue");
}

TEST(MorphIterator, RewindLastGivesBackTheLastEntryAndTheEndTakesNoMark) {
  fixture::Words lex("w", {{"red", 3}, {"car", 8}});
  fixture::Sentence in("red car");
  MorphIterator it(in.get(), &lex);
  in->MarkLookahead();
  WordRecord r = fixture::Blank();
  ASSERT_EQ(it.NextEntry(&r), 1);
  ASSERT_EQ(it.NextEntry(&r), 1);
  EXPECT_EQ(r.value, 8u);
  int32_t last = it.Mark();
  EXPECT_EQ(it.NextEntry(&r), 0);
  uint32_t entry[2];
  uint32_t category;
  EXPECT_EQ(it.NextSymbol(entry, &category), 0);
  // Neither failed read may move the mark; otherwise RewindLast would return to the end instead of
  // to "car".
  EXPECT_EQ(it.Mark(), last);
  it.RewindLast();
  EXPECT_EQ(in.Rest(), "car");
}

TEST(CompareStringPointers, OrdersPrefixesFirstAndHighBytesAboveAscii) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {"abc", "abc", 0}, {"ab", "abc", -1}, {"abc", "ab", 1}, {"", "a", -1},
      {"\x82\xA0", "z", 1}, {"z", "\x82\xA0", -1}, {"a\xFF", "a\x80", 1},
  };
  // The comparison takes the addresses of the string pointers, as a qsort callback does, and must
  // return exactly -1, 0 or 1. The cases against "z" catch a signed comparison, where 0x82 would
  // sort below it.
  for (const Case& c : cases) EXPECT_EQ(CompareStringPointers(&c.a, &c.b), c.expected) << c.a << " / " << c.b;
}
