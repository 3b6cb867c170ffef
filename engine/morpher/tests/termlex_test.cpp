// The term lexicon: a database's words with their numbers and codes, saved and reopened.
#include "morpher/termlex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "morpher/codecounter.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/memory.h"
#include "ovkit/osfile.h"
#include "ovkit/storecache.h"
#include "ovkit/version.h"
#include "pel/testing.h"
#include "wordsfixture.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

using fixture::kCreate;

using fixture::Pages;

// A slot is read as two 32-bit fields, the word's number in bytes 0 to 3 and its code in bytes 4
// to 7; memcpy reads them without assuming the pointer is aligned.
uint32_t CodeOf(const char* slot) {
  uint32_t v;
  std::memcpy(&v, slot + 4, 4);
  return v;
}
uint32_t NumberOf(const char* slot) {
  uint32_t v;
  std::memcpy(&v, slot, 4);
  return v;
}

}  // namespace

// The inner scope builds and saves the lexicon, then the same path is opened again, so every later
// answer has to come from the file. Numbers and codes are separate: the number identifies the
// word, the code is given by a coder or by the caller.
TEST(TermLexicon, WordsGetNumbersAndCodesThatSurviveReopening) {
  ScratchDir dir;
  std::string name = dir / "words.tlx";
  fixture::Language lang;
  uint32_t appleNumber, pearNumber;
  {
    OSFile f(name.c_str(), 2, kCreate);
    TermLexicon lex(&lang, &Pages(), 4096, &f);
    EXPECT_STREQ(lex.Name(), name.c_str());
    // The first code drawn is 40. Asking for "apple" twice with the counter draws only one code,
    // hence the count of 41 below.
    CodeCounter counter(40);
    // Without a coder the word stays uncoded until something codes it.
    char* slot = lex.FindOrAdd("apple", 5, nullptr);
    ASSERT_NE(slot, nullptr);
    appleNumber = NumberOf(slot);
    EXPECT_EQ(CodeOf(slot), TermLexicon::kNoCode);
    EXPECT_EQ(CodeOf(lex.FindOrAdd("apple", 5, &counter)), 40u);
    EXPECT_EQ(CodeOf(lex.FindOrAdd("apple", 5, &counter)), 40u);
    EXPECT_EQ(counter.Count(), 41);
    WordRecord r = fixture::Blank();
    // The caller's code 7 is stored without drawing from the counter, so the loop below starts at
    // 41 for "w0".
    lex.AddWord("pear", 4, 7, &r);
    pearNumber = r.value;
    EXPECT_EQ(r.code, 7u);
    EXPECT_EQ(r.category, 0);
    EXPECT_EQ(r.tag, 0x11);
    EXPECT_EQ(r.wordCount, 1);
    EXPECT_NE(pearNumber, appleNumber);
    EXPECT_EQ(lex.GetCode(appleNumber), 40u);
    EXPECT_EQ(lex.GetCode(12345), TermLexicon::kNoCode);
    for (int i = 0; i < 2000; ++i) {
      std::string w = "w" + std::to_string(i);
      lex.FindOrAdd(w.data(), static_cast<int32_t>(w.size()), &counter);
    }
    // The save has to happen before the scope closes the file, as the second half reads what it
    // wrote.
    lex.SaveIn(1);
  }
  // No create or truncate flag this time, which would discard the saved words.
  OSFile f(name.c_str(), 2, 0);
  TermLexicon lex(&lang, &Pages(), &f);
  EXPECT_EQ(lex.readOnly, 1);
  WordRecord r = fixture::Blank();
  ASSERT_EQ(lex.LookupString("pear", 4, &r), 1);
  EXPECT_EQ(r.code, 7u);
  EXPECT_EQ(r.value, pearNumber);
  ASSERT_EQ(lex.LookupString("w1999", 5, &r), 1);
  // "w0" took 41 and each new word one more, so "w1999" holds 41 + 1999 = 2040.
  EXPECT_EQ(r.code, 41u + 1999u);
  EXPECT_EQ(lex.GetCode(appleNumber), 40u);
  std::ostringstream printed;
  lex.PrintMorpheme(printed, pearNumber);
  EXPECT_EQ(printed.str(), "pear");
  TxBuffer buffer(16, SystemAllocator::Instance());
  lex.InsertString(appleNumber, &buffer);
  EXPECT_STREQ(buffer.CString(), "apple");

  // Read-only: nothing is learnt until the flag is cleared.
  CodeCounter counter(100);
  EXPECT_EQ(lex.FindOrAdd("plum", 4, &counter), nullptr);
  WordRecord added = fixture::Blank();
  // A marker value: if the refused AddWord wrote its code, 5 would replace 99. The word count is
  // still set to 1, though the blank record starts at 0.
  added.code = 99;
  lex.AddWord("plum", 4, 5, &added);
  EXPECT_EQ(added.code, 99u);
  EXPECT_EQ(added.wordCount, 1);
  EXPECT_EQ(lex.LookupString("plum", 4, &r), 0);
  // Clearing is also ignored while read-only, so "pear" is still found; the same call after
  // SetReadOnly(0) empties the list.
  lex.Clear();
  EXPECT_EQ(lex.LookupString("pear", 4, &r), 1);
  lex.SetReadOnly(0);
  // Code 100 is the counter's first, which shows that the refused FindOrAdd above drew none.
  EXPECT_EQ(CodeOf(lex.FindOrAdd("plum", 4, &counter)), 100u);
  lex.Clear();
  EXPECT_EQ(lex.LookupString("pear", 4, &r), 0);
}

TEST(TermLexicon, LookupStringAsAsksOnlyForTheLanguagesDefault) {
  ScratchDir dir;
  OSFile f((dir / "w.tlx").c_str(), 2, kCreate);
  fixture::Language lang;
  TermLexicon lex(&lang, &Pages(), 4096, &f);
  lex.FindOrAdd("apple", 5, nullptr);
  struct Case {
    int32_t wanted;
    int byTag;
    // The default is category 0 with tag 0x11. The last two rows swap the two kinds of value: 0x11
    // asked as a category and 0 asked as a tag both fail.
    int found;
  } cases[] = {{0, 0, 1}, {0x11, 1, 1}, {1, 0, 0}, {0x11, 0, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    WordRecord r = fixture::Blank();
    EXPECT_EQ(lex.LookupStringAs("apple", 5, c.wanted, c.byTag, &r), c.found) << c.wanted << "/" << c.byTag;
  }
}

TEST(TermLexicon, LookupValueTakesTheWholeFieldWithBlanksCollapsedAndLowerCase) {
  ScratchDir dir;
  OSFile f((dir / "w.tlx").c_str(), 2, kCreate);
  TermLexicon lex(nullptr, &Pages(), 4096, &f);
  uint32_t first = 0, second = 0;
  {
    // Two blanks and capitals here, one blank and lower case below; both must give one number,
    // stored under the 8 characters "new york".
    fixture::Sentence in("New  York");
    ASSERT_EQ(lex.LookupValue(in.get(), &first), 1);
    EXPECT_EQ(in.Rest(), "");
  }
  {
    fixture::Sentence in("new york");
    ASSERT_EQ(lex.LookupValue(in.get(), &second), 1);
  }
  EXPECT_EQ(first, second);
  WordRecord r = fixture::Blank();
  EXPECT_EQ(lex.LookupString("new york", 8, &r), 1);
  EXPECT_EQ(r.code, TermLexicon::kNoCode);
}

TEST(TermLexicon, ReopeningRefusesAnotherKindOfRecord) {
  ScratchDir dir;
  std::string name = dir / "w.tlx";
  for (const char* tag : {"TLX", "XYZ"}) {
    {
      OSFile f(name.c_str(), 2, kCreate);
      TermLexicon lex(nullptr, &Pages(), 4096, &f);
      // The qualified call saves only the base class's part, so the key stored next lands where
      // the reopening constructor expects its own.
      lex.AtomCache::SaveIn(1);
      // In place of the word list's own key.
      lex.Store()->StoreInt(static_cast<int32_t>(Version::MakeKey(tag, std::string(tag) == "TLX" ? 1 : 0)));
    }
    OSFile f(name.c_str(), 0, 0);
    try {
      TermLexicon lex(nullptr, &Pages(), &f);
      FAIL() << tag;
    } catch (const VersionMismatch&) {
      EXPECT_STREQ(tag, "XYZ");
    } catch (const Exception& e) {
      EXPECT_STREQ(tag, "TLX");
      EXPECT_STREQ(e.Reason(), "Invalid TermLexicon version key.");
    }
  }
}

// While building, words asked again are answered from recent answers: with more words than it
// keeps, every answer is the list's own, a word entered uncoded and numbered later (by a
// coder or AddWord) answers with its code, and an emptied list answers nothing.
TEST(TermLexicon, RepeatedLookupsAnswerAsTheListHoldsThem) {
  ScratchDir dir;
  fixture::Language lang;
  OSFile f((dir / "words.tlx").c_str(), 2, kCreate);
  TermLexicon lex(&lang, &Pages(), 4096, &f);
  CodeCounter counter(0);
  constexpr int kWords = 40000;
  // 100003 is prime and larger than kWords, so the words are distinct but not in sequence: i = 1
  // gives "w7919", i = 13 gives 102947 % 100003, "w2944". The largest product, about 317 million,
  // fits an int.
  auto word = [](int i) { return "w" + std::to_string(i * 7919 % 100003); };
  std::vector<uint32_t> numbers(kWords);
  for (int i = 0; i < kWords; ++i) {
    const std::string w = word(i);
    // Every third word, starting with i = 0, is entered without a code.
    char* slot = lex.FindOrAdd(w.data(), static_cast<int32_t>(w.size()), i % 3 ? &counter : nullptr);
    ASSERT_NE(slot, nullptr);
    numbers[static_cast<size_t>(i)] = NumberOf(slot);
  }
  // A failed ASSERT here leaves only the lambda, so the loops calling it carry on with the next
  // word.
  auto expectCode = [&](int i, uint32_t code) {
    const std::string w = word(i);
    WordRecord r = fixture::Blank();
    ASSERT_EQ(lex.LookupString(w.data(), static_cast<int32_t>(w.size()), &r), 1) << w;
    EXPECT_EQ(r.value, numbers[static_cast<size_t>(i)]) << w;
    EXPECT_EQ(r.code, code) << w;
  };
  std::vector<uint32_t> codes(kWords, TermLexicon::kNoCode);
  // Replays the counter's order: words 1, 2, 4 and 5 hold codes 0, 1, 2 and 3.
  for (int i = 0, next = 0; i < kWords; ++i)
    if (i % 3) codes[static_cast<size_t>(i)] = static_cast<uint32_t>(next++);
  // The first round asks for every word, the second for the odd ones only.
  for (int round = 0; round < 2; ++round)
    for (int i = round; i < kWords; i += 1 + round) expectCode(i, codes[static_cast<size_t>(i)]);
  // The uncoded words now take codes, half through a coder and half through AddWord, and
  // AddWord gives some coded ones another code.
  for (int i = 0; i < kWords; i += 3) {
    // Here i is a multiple of 12, so word i + 1 already has a counter code that this replaces. The
    // last such i is 39996, which keeps i + 1 inside the arrays.
    if (i % 4 == 0) {
      const std::string w = word(i + 1);
      WordRecord r = fixture::Blank();
      codes[static_cast<size_t>(i + 1)] = 800000u + static_cast<uint32_t>(i);
      lex.AddWord(w.data(), static_cast<int32_t>(w.size()), codes[static_cast<size_t>(i + 1)], &r);
    }
    const std::string w = word(i);
    WordRecord r = fixture::Blank();
    if (i % 2) {
      // The counter goes on from 26666, the number of words coded so far. Its codes stay far below
      // the 800000 and 900000 ranges, so a stale answer cannot match by chance.
      codes[static_cast<size_t>(i)] = CodeOf(lex.FindOrAdd(w.data(), static_cast<int32_t>(w.size()), &counter));
    } else {
      codes[static_cast<size_t>(i)] = 900000u + static_cast<uint32_t>(i);
      lex.AddWord(w.data(), static_cast<int32_t>(w.size()), codes[static_cast<size_t>(i)], &r);
    }
    ASSERT_NE(codes[static_cast<size_t>(i)], TermLexicon::kNoCode);
  }
  // Backwards this time, first every word and then the even ones, so the order differs from the
  // earlier rounds.
  for (int round = 0; round < 2; ++round)
    for (int i = kWords - 1 - round; i >= 0; i -= 1 + round) expectCode(i, codes[static_cast<size_t>(i)]);
  lex.Clear();
  WordRecord r = fixture::Blank();
  // This word was found in the rounds above, so an answer remembered from before Clear would show
  // up here.
  const std::string w = word(1);
  EXPECT_EQ(lex.LookupString(w.data(), static_cast<int32_t>(w.size()), &r), 0);
}
