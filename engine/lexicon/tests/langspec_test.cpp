// The language specification file and the dictionary resource: what is read, what a
// damaged or foreign file does, and normalisation through the rules of a specification.
#include <gtest/gtest.h>

#include <string>

#include "lexicon/langspec.h"
#include "lexicon/resstop.h"
#include "lngimage.h"
#include "nlp/nlpmsgs.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"
#include "wordlist.h"

using namespace orvane;
using pel::testing::ScratchDir;

namespace {

// Three categories, two grammar classes, one character class (the vowels), two rules.
LngImage English() {
  // The smallest specification that fills every table, so each count and offset in the file can be
  // checked or spoilt. Other tests in this file depend on its exact sizes: a name, rule or list
  // added here moves the word indexes used for the damaged files.
  LngImage l;
  l.categoryNames = {"noun", "verb", "UNKN300"};
  l.categoryValues = {0x101, 0x202, 0x303};
  l.defaultCategory = 2;
  l.classNames = {"N", "V"};
  l.endClass = 1;
  l.storedByte = 9;
  l.storedCount = 77;
  l.lists = {{5, 6}, {7}};
  l.classEntries = {0, 0, 0, 0};
  // Sets one bit for each byte value in four words of 32 bits. For 'a', 97 / 32 gives word 3 and
  // 97 % 32 gives bit 1; all five vowels land in word 3.
  for (char c : std::string("aeiou")) l.classEntries[c / 32] |= 1u << (c % 32);
  // Takes 15 bytes of rule text: the affix at 0 and the two patterns at 5 and 10. The rule for "s"
  // therefore starts at 15, with its pattern at 18.
  l.rules.push_back({LngImage::Affix("ing", true), {LngImage::Pattern(2, -1, {9, 7}), LngImage::Pattern(0, 1, {4, 'e'})},
                     {0x0101}});
  l.rules.push_back({LngImage::Affix("s", true), {LngImage::Pattern(0, 0, {})}, {0x0000, 0x0101}});
  l.grammarStates = 2;
  // Pairs of next state and program offset, by state and then by class. State 1 with class 1
  // starts at (1 * 2 + 1) * 2 = 6, which gives the pair 1, 3.
  l.grammar = {1, 0, 0, 2, 0, 1, 1, 3};
  l.program = {0, 0, 0, 0};
  return l;
}

// The file object ends with this function while the specification lives on, so whatever callers
// look at later must have been read by the constructor.
std::unique_ptr<LanguageSpec> Open(const std::string& path) {
  OSFile f(path.c_str(), 0, 0);
  return std::make_unique<LanguageSpec>(&f);
}

// For the death tests, which only need the constructor to run; the result is dropped at once.
void OpenAndDrop(const std::string& path) { Open(path); }

}  // namespace

// Writes the same image in both byte orders and expects equal values from each, so a table that
// misses its byte swap shows up in the second round.
TEST(LanguageSpec, ReadsEveryTableInEitherByteOrder) {
  for (bool swapped : {false, true}) {
    ScratchDir dir;
    LngImage image = English();
    image.swapped = swapped;
    image.Write(dir / "en.lng");
    auto spec = Open(dir / "en.lng");
    ASSERT_EQ(spec->CategoryCount(), 3);
    EXPECT_STREQ(spec->categories->At(1), "verb");
    EXPECT_EQ(spec->classes->Count(), 2);
    EXPECT_STREQ(spec->classes->At(1), "V");
    EXPECT_EQ(spec->categoryValues[2], 0x303u);
    EXPECT_EQ(spec->defaultCategory, 2);
    // The tag is the low byte of the category value: 0x202 gives 2.
    EXPECT_EQ(spec->TagOf(1), 2);
    EXPECT_EQ(spec->CategoryOfCode(300), 2);  // from the name's number
    EXPECT_EQ(spec->CategoryOfCode(12), 2);   // the default
    ASSERT_EQ(spec->listCount, 2);
    EXPECT_EQ(spec->lists[0][1], 6u);
    EXPECT_EQ(spec->lists[1][0], 7u);
    EXPECT_EQ(spec->endClass, 1);
    EXPECT_EQ(spec->storedByte, 9);
    EXPECT_EQ(spec->storedCount, 77);
    EXPECT_EQ(spec->ruleCount, 2);
    EXPECT_EQ(spec->rules[0].patterns.size(), 2u);
    EXPECT_EQ(spec->rules[1].categoryCount, 2);
    GrammarEntry e;
    ASSERT_TRUE(spec->Grammar(1, 1, &e));
    EXPECT_EQ(e.nextState, 1);
    EXPECT_EQ(e.programOffset, 3);
    // State 2 and class 2 are each one past the last valid index. Such a question is answered with
    // false and does not stop the program.
    EXPECT_FALSE(spec->Grammar(2, 0, &e));
    EXPECT_FALSE(spec->Grammar(0, 2, &e));
    // The identity that compiled lexicons are checked against.
    OSFile f((dir / "en.lng").c_str(), 0, 0);
    // Opens the same file as a plain store, to compare the identifier with the creation stamp in
    // its header instead of with a value fixed here.
    BackingStore store(&f);
    EXPECT_EQ(spec->Identifier(), store.creationStamp);
    EXPECT_EQ(spec->sourceStamp[0], store.creationStamp.w0);
  }
}

// A rule only proposes a base form; the word list must know it before the rule counts. "running"
// and "making" reach "run" and "make" through the "ing" rule, while "dogs" and "singing" match an
// affix but have no base form in the list.
TEST(LanguageSpec, NormalizesThroughTheFirstRuleTheLexiconConfirms) {
  ScratchDir dir;
  English().Write(dir / "en.lng");
  auto spec = Open(dir / "en.lng");
  WordList words(spec.get());
  words.Add("run", 1);
  words.Add("make", 1);
  words.Add("cat", 0);
  struct Case {
    const char* word;
    int ok;
    int category;
  } cases[] = {{"running", 1, 1}, {"making", 1, 1}, {"cats", 1, 0}, {"dogs", 0, 0}, {"singing", 0, 0}};
  for (const auto& c : cases) {
    WordRecord r = {};
    EXPECT_EQ(spec->Normalize(c.word, static_cast<int32_t>(std::strlen(c.word)), &words, &r), c.ok) << c.word;
    if (c.ok) {
      EXPECT_EQ(r.category, c.category) << c.word;
      EXPECT_EQ(r.tag, spec->TagOf(c.category)) << c.word;
    }
  }
  // Forgets the questions of the loop above, so that an empty list afterwards speaks for "as"
  // alone, although "as" ends in the affix "s".
  words.asked.clear();
  WordRecord r = {};
  EXPECT_EQ(spec->Normalize("as", 2, &words, &r), 0);  // two bytes: no rule is tried
  EXPECT_TRUE(words.asked.empty());
}

// Only the key differs from a readable image, so the key alone decides. Versions below 2 get the
// message about old versions; a later version or another tag gets the one about an invalid key.
TEST(LanguageSpecDeathTest, OtherVersionsStopTheProgram) {
  struct Case {
    uint32_t key;
    const char* message;
  } cases[] = {
      {Version::MakeKey("LNG", 1), "Unable to read old version of LanguageSpec\\."},
      {Version::MakeKey("LNG", 0), "Unable to read old version of LanguageSpec\\."},
      {Version::MakeKey("LNG", 3), "Invalid LanguageSpec version key\\."},
      {Version::MakeKey("CLX", 2), "Invalid LanguageSpec version key\\."},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    LngImage image = English();
    image.versionKey = c.key;
    image.Write(dir / "old.lng");
    // The statement runs in a child process, so the exit ends only that child and the loop goes
    // on. The message is matched as a regular expression, hence the escaped dots.
    EXPECT_EXIT(OpenAndDrop(dir / "old.lng"), testing::ExitedWithCode(kResourceStopStatus), c.message);
  }
}

TEST(LanguageSpecDeathTest, CountsAndOffsetsOutsideTheFileStopTheProgram) {
  // Word indexes after the counts: 3 category values, 5 name offsets, 2 list starts, 3 list
  // values, 4 class words, then the rule heads (strings, categories, affix offset) ...
  const size_t ruleHeads = 3 + 5 + 2 + 3 + 4;
  const size_t stringOffsets = ruleHeads + 6;
  // With the tables of English() the rule heads start at word 17, the string offsets at 23 and the
  // grammar at 29, after three string offsets and three rule categories.
  const size_t grammar = stringOffsets + 3 + 3;
  // Most values lie just outside their range: default category 3 of 3, list start 4 with 3 values,
  // program offset 4 of 4. The grammar count of 0x10000000 states, times 2 classes, 2 words and 4
  // bytes, is 2^32, which is zero in 32 bits. Pattern offset 19 leaves two bytes of the 21 for K
  // and G and none for the closing code.
  struct Case {
    const char* what;
    std::vector<std::pair<int, int32_t>> counts;
    std::vector<std::pair<size_t, int32_t>> words;
  } cases[] = {
      {"categories past the end", {{0, 1 << 20}}, {}},
      {"more than 256 categories", {{0, 300}}, {}},
      {"a negative count", {{13, -4}}, {}},
      {"grammar states past the end", {{11, 0x10000000}}, {}},
      {"program words past the end", {{14, 1 << 30}}, {}},
      {"the default category", {{1, 3}}, {}},
      {"a name offset", {}, {{3 + 1, 4000}}},
      {"a list start", {}, {{8, 4}}},
      {"rule strings past the table", {}, {{ruleHeads, 9}}},
      {"an affix offset", {}, {{ruleHeads + 2, 1000}}},
      {"a pattern offset", {}, {{stringOffsets, -1}}},
      {"a pattern without its end", {}, {{stringOffsets + 1, 19}}},
      {"a rule's category", {}, {{stringOffsets + 3, 0x0301}}},
      {"a grammar state", {}, {{grammar, 2}}},
      {"a program offset", {}, {{grammar + 1, 4}}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    LngImage image = English();
    image.countOverrides = c.counts;
    image.wordOverrides = c.words;
    image.Write(dir / "bad.lng");
    EXPECT_EXIT(OpenAndDrop(dir / "bad.lng"), testing::ExitedWithCode(kResourceStopStatus), "Damaged LanguageSpec")
        << c.what;
  }
  // The same image without a change opens.
  ScratchDir dir;
  English().Write(dir / "good.lng");
  EXPECT_EQ(Open(dir / "good.lng")->ruleCount, 2);
}

// Each case changes one byte of a sound header. The byte at 18 must match, while the one at 19 may
// differ.
TEST(JMorphDic, ChecksTheHeaderAndKeepsTheValueAndPath) {
  auto header = [] {
    std::string h(160, '\0');
    // Replaces three bytes only, so the byte at 3 stays NUL, which the reader also requires.
    h.replace(0, 3, "DIC");
    h.replace(8, 7, "KWTLDIC");
    h[18] = 5;
    h[19] = 2;
    // The value is stored low byte first from offset 21, which is not a multiple of four: 44 33 22
    // 11 reads as 0x11223344.
    h[21] = 0x44, h[22] = 0x33, h[23] = 0x22, h[24] = 0x11;
    return h;
  };
  struct Case {
    const char* what;
    int at;
    char byte;
    bool ok;
  } cases[] = {
      {"as written", 0, 'D', true},       {"another minor version", 19, 3, true},
      {"another major version", 18, 4, false}, {"no DIC", 1, 'X', false},
      {"no NUL after DIC", 3, 'C', false}, {"no KWTLDIC", 12, 'x', false},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::string h = header();
    h[static_cast<size_t>(c.at)] = c.byte;
    pel::testing::WriteFile(dir / "sys.dic", h);
    OSFile f((dir / "sys.dic").c_str(), 0, 0);
    if (c.ok) {
      JMorphDic dic(&f);
      EXPECT_EQ(dic.headerValue, 0x11223344u) << c.what;
      // The dictionary keeps the file's name with each slash turned into a backslash.
      std::string expected = f.Name();
      for (char& ch : expected)
        if (ch == '/') ch = '\\';
      EXPECT_STREQ(dic.path, expected.c_str()) << c.what;
      // The length 8 is given explicitly because a plain literal would end at the first NUL.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(dic.header), 8), std::string("DIC\0\0\0\0\0", 8));
    } else {
      try {
        JMorphDic dic(&f);
        ADD_FAILURE() << c.what;
      } catch (const JMorphException& e) {
        // Every refused header raises the same kind, whichever of the checked bytes is wrong.
        EXPECT_EQ(e.kind, 5) << c.what;
      }
    }
  }
  ScratchDir dir;
  // Three bytes hold the right opening letters but not a whole header, so the short read itself
  // must raise.
  pel::testing::WriteFile(dir / "short.dic", "DIC");
  OSFile f((dir / "short.dic").c_str(), 0, 0);
  EXPECT_THROW(JMorphDic dic(&f), JMorphException);
}
