/*
 * Runs the shared lookup code of Lexicon and the stacking of LayeredLexicon over a small word set
 * held in memory, so no compiled lexicon is needed. Text goes in through Lookahead, which performs
 * the lookup, returns the record and tells through Rest what is left to read. A hit takes its word
 * from the text and a miss leaves it for the next reader. The word set also counts its calls,
 * which shows whether a later layer was asked after an earlier one had answered.
 */
#include "lexicon/lexicon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>

#include "lookahead.h"
#include "nlp/catset.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"

using namespace orvane;

namespace {

// Knows a fixed set of single words; counts how often it is asked.
class WordsLexicon : public Lexicon {
 public:
  // All words of one set share a single value, so the value in a record tells which set answered.
  WordsLexicon(std::set<std::string> words, uint32_t value)
      : Lexicon(nullptr, "words"), words_(std::move(words)), value_(value) {}
  // Counts the call before looking, so misses count too. The record is written only on a hit;
  // after a miss it holds what the caller put there.
  int LookupString(const char* text, int32_t length, WordRecord* record) override {
    ++asked;
    if (!words_.count(std::string(text, static_cast<size_t>(length)))) return 0;
    record->value = value_;
    record->wordCount = 1;
    return 1;
  }
  // Ignores the wanted category and the flag, and counts as a question like the plain lookup.
  int LookupStringAs(const char* text, int32_t length, int32_t, int, WordRecord* record) override {
    return LookupString(text, length, record);
  }
  // The brackets make it visible when other code prints a value by way of this method.
  void PrintMorpheme(std::ostream& out, uint32_t value) override { out << "<" << value << ">"; }
  int asked = 0;

 private:
  std::set<std::string> words_;
  uint32_t value_;
};

}  // namespace

TEST(Lexicon, SingleWordLookupRecordsTheWordOrLeavesItUnread) {
  WordsLexicon lex({"cat"}, 9);
  // The second argument is the offset of the text's first byte. "cat" starts at byte 4, so its
  // record carries 1004.
  Lookahead in("dog cat", 1000);
  int found;
  WordRecord miss = in.Lookup(lex, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(miss.offset, 0xFFFFFFFFu);
  // The unknown word is read again by the next reader.
  const char* text;
  int32_t length;
  // Takes "dog" out of the way; without this read the next lookup would meet "dog" again and miss.
  ASSERT_EQ(in->ReadWord(&text, &length), 1);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "dog");
  WordRecord hit = in.Lookup(lex, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(hit.value, 9u);
  EXPECT_EQ(hit.offset, 1004u);
  EXPECT_EQ(hit.length, 3u);
  EXPECT_EQ(in.Rest(), "");

  uint32_t value = 0;
  Lookahead again("cat");
  // The short form hands back only the value, without a record.
  EXPECT_EQ(lex.LookupValue(again.get(), &value), 1);
  EXPECT_EQ(value, 9u);
}

TEST(Lexicon, BaseOperationsAndTheInsertedText) {
  WordsLexicon lex({}, 0);
  std::ostringstream out;
  WordRecord record = {};
  char block[Lexicon::kHeaderRecordSize];
  EXPECT_EQ(lex.PrintNormalForm(out, 1), 0);
  EXPECT_EQ(lex.GetHeaderRecord(block), 0);
  EXPECT_EQ(lex.GetCreationStamp(nullptr), 0);
  // The qualified name calls the base version instead of the override in WordsLexicon; the base
  // knows no word.
  EXPECT_EQ(lex.Lexicon::LookupStringAs("x", 1, 0, 0, &record), 0);
  lex.SetReadOnly(1);
  EXPECT_EQ(lex.readOnly, 1);

  TxBuffer buffer(64, SystemAllocator::Instance());
  buffer.Append("v=", 2);
  // The base version appends what PrintMorpheme writes, so the text already in the buffer stays in
  // front and the brackets of the word set appear.
  lex.InsertString(42, &buffer);
  EXPECT_STREQ(buffer.CString(), "v=<42>");

  // An empty sentence: nothing to read, nothing found.
  Lookahead none("");
  int found = 1;
  WordRecord* r = &record;
  found = lex.Lookup(none.get(), r);
  EXPECT_EQ(found, 0);
}

TEST(Lexicon, TagsAreTheLowByteOfTheLanguagesCategoryValues) {
  CategorySet language;
  static const char names[] = "noun\0verb";
  // Offsets into the names above: "noun" and its NUL fill bytes 0 to 4, so "verb" starts at 5.
  int32_t offsets[] = {0, 5};
  auto* values = static_cast<uint32_t*>(std::malloc(2 * sizeof(uint32_t)));
  values[0] = 0x1234;
  values[1] = 0x07;
  language.Init(2, offsets, 0, nullptr, values, "t.lng", nullptr, const_cast<char*>(names), 0, 0, 0, nullptr,
                nullptr);
  WordsLexicon plain({}, 0);
  // The word set is built without a language, so this type sets the member afterwards.
  struct Tagged : WordsLexicon {
    explicit Tagged(CategorySet* l) : WordsLexicon({}, 0) { language = l; }
  } lex(&language);
  // 0x1234 keeps only its low byte, 0x34. An index below zero or past the last category gives 0,
  // and so does a lexicon without a language.
  EXPECT_EQ(lex.TagOf(0), 0x34);
  EXPECT_EQ(lex.TagOf(1), 0x07);
  EXPECT_EQ(lex.TagOf(2), 0);
  EXPECT_EQ(lex.TagOf(-1), 0);
  EXPECT_EQ(plain.TagOf(0), 0);
}

TEST(LayeredLexicon, FirstLayerAddedAnswersAndNamesItsIndex) {
  WordsLexicon first({"a", "both"}, 1), second({"b", "both"}, 2);
  LayeredLexicon stack(nullptr);
  stack.AddLayer(&first);
  stack.AddLayer(&second);
  ASSERT_EQ(stack.LayerCount(), 2);

  struct Case {
    const char* word;
    int found;
    int32_t layer;
    uint32_t value;
    int secondAsked;
  } cases[] = {
      {"b", 1, 1, 2, 1},     // the first does not know it, the second does
      {"both", 1, 0, 1, 0},  // both know it: the first answers, the second is not asked
      {"c", 0, -1, 0, 1},    // nobody knows it: layer stays -1
  };
  for (const Case& c : cases) {
    // The counts are per case; without the reset they would add up over the loop.
    first.asked = second.asked = 0;
    Lookahead in(c.word);
    int found;
    WordRecord r = in.Lookup(stack, &found);
    EXPECT_EQ(found, c.found) << c.word;
    EXPECT_EQ(r.layer, c.layer) << c.word;
    if (found) {
      EXPECT_EQ(r.value, c.value) << c.word;
    }
    // Must stay ahead of LookupStringAs below, which asks the layers again and would raise the
    // count.
    EXPECT_EQ(second.asked, c.secondAsked) << c.word;
    // A miss leaves the word for the next reader.
    EXPECT_EQ(in.Rest(), found ? "" : c.word) << c.word;

    WordRecord s = {};
    // A layer number that no case expects, so a miss passes only if the stack itself sets -1.
    s.layer = 5;
    EXPECT_EQ(stack.LookupStringAs(c.word, static_cast<int32_t>(std::strlen(c.word)), 0, 0, &s), c.found);
    EXPECT_EQ(s.layer, c.layer) << c.word;
  }
}

// "y" is known to the second layer of the inner stack, which is layer 0 of the outer one. The
// outer stack must leave the index set by the inner stack alone.
TEST(LayeredLexicon, NestedStackKeepsItsOwnLayerAndEmptyStackKnowsNothing) {
  WordsLexicon a({"x"}, 1), b({"y"}, 2);
  LayeredLexicon inner(nullptr), outer(nullptr), empty(nullptr);
  inner.AddLayer(&a);
  inner.AddLayer(&b);
  outer.AddLayer(&inner);
  int found;
  Lookahead in("y");
  WordRecord r = in.Lookup(outer, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(r.layer, 1);  // the inner stack's index, not the outer one's 0

  Lookahead e("x");
  r = e.Lookup(empty, &found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(r.layer, -1);
  EXPECT_EQ(e.Rest(), "x");

  // Every stack gets an identifier of its own.
  EXPECT_NE(std::memcmp(inner.identifier, outer.identifier, sizeof inner.identifier), 0);
}

// A value does not say which layer it came from, so the stack cannot print it and raises instead.
// Callers have to go to the layer named in the record.
TEST(LayeredLexicon, ValuesArePrintedThroughTheirLayerOnly) {
  LayeredLexicon stack(nullptr);
  std::ostringstream out;
  TxBuffer buffer(16, SystemAllocator::Instance());
  try {
    stack.PrintMorpheme(out, 1);
    FAIL() << "printed";
  } catch (const FatalException& e) {
    EXPECT_STREQ(e.Reason(), "LayeredLexicon::PrintMorpheme called unexpectedly.");
  }
  try {
    stack.InsertString(1, &buffer);
    FAIL() << "inserted";
  } catch (const FatalException& e) {
    EXPECT_STREQ(e.Reason(), "LayeredLexicon::InsertString called unexpectedly.");
  }
}
