// The engine against the tables of its pattern language, search and replacement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pel/testing.h"
#include "seekstring/regexp.h"

namespace {

// The position and length are copied out whatever the status, so they describe a match only when
// status is REGEXP_FOUND.
struct Found {
  int status;
  int pos, len;
};

// The mode is overwritten on every call, so one left by an earlier call on the same object cannot
// leak in. The default 0 compares letters with regard to case.
Found Search(CRegExp& re, const std::u16string& subject, int mode = 0) {
  re.SetMode(mode);
  re.SetString(subject.data(), int(subject.size()));
  int s = re.SearchFirst();
  return {s, re.GetFoundPos(), re.GetFoundLen()};
}

// The subject must be the string last searched, since the group is cut out by offsets. A negative
// position would turn huge in the cast and make substr throw std::out_of_range.
std::u16string Group(const CRegExp& re, const std::u16string& subject, int g) {
  return subject.substr(size_t(re.GetFoundPos(g)), size_t(re.GetFoundLen(g)));
}

TEST(RegExpCompile, ErrorsAndPositions) {
  // Positions are zero-based pattern indexes. An unmatched ")" is reported at itself, as index 3
  // in "(a))". The other errors point one before the offending character or the end: "*abc" gives
  // -1, "a||b" gives 1 for the second bar at index 2, and "[abc" gives 3 for an end at 4.
  struct Case {
    const char16_t* pattern;
    int error;
    int pos;
  } cases[] = {
      {u"*abc", 3, -1}, {u"a(*b)", 3, 1}, {u"a|*b", 3, 1},   {u"(|a)", 4, 0}, {u"a||b", 5, 1},
      {u"[a--b]", 6, 2}, {u"[abc", 1, 3}, {u"(a", 2, 1},      {u"a)", 2, 1},   {u"(a))", 2, 3},
      {u"abc", 0, 0},   {u"a|$", 0, 0},  {u"|a", 0, 0},      {u"a\\", 0, 0},  {u"[]a]", 0, 0},
      {u"^*abc", 0, 0}, {u"()", 0, 0},   {u"[a-]", 0, 0},    {u"[z-a]", 0, 0},
  };
  for (const Case& c : cases) {
    CRegExp re;
    // The label narrows each unit to a char, which keeps its meaning only because the patterns in
    // this table are ASCII.
    EXPECT_EQ(re.Compile(c.pattern), c.error) << std::string(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    if (c.error) {
      EXPECT_EQ(re.GetErrorPos(), c.pos);
      EXPECT_FALSE(re.HasProgram());
      // A refused pattern leaves nothing to run, and the search then records its own error in
      // place of the compile error. Code that wants the compile error has to read it before
      // searching.
      EXPECT_EQ(re.SearchFirst(), REGEXP_ERROR);
      EXPECT_EQ(re.GetError(), REGEXP_ERR_NO_PATTERN);
    }
  }
}

TEST(RegExpCompile, ProgramBoundsAreRefused) {
  CRegExp re;
  std::u16string longRun(300, u'a');
  EXPECT_EQ(re.Compile(longRun.c_str()), REGEXP_ERR_PROGRAM);
  // The pattern also lacks all its closing parentheses, yet the expected error is the program
  // bound and not REGEXP_ERR_PAREN: the bound must stop the compile before the end of the pattern
  // is reached.
  std::u16string deep(100000, u'(');
  EXPECT_EQ(re.Compile(deep.c_str()), REGEXP_ERR_PROGRAM);
  std::u16string fits(250, u'a');
  EXPECT_EQ(re.Compile(fits.c_str()), 0);
  EXPECT_LE(re.Operands().size(), 255u);
}

// Opcode lists are compared exactly, so a change to a rewrite rule or to the numbering shows up
// here. A repeat's opcode stands before the item it repeats: a* gives {11, 5} and a+ gives {12,
// 5}.
TEST(RegExpCompile, RewritesShapeThePrograms) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u".*.*.*"), 0);
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{11, 1}));
  // The final "." is folded into the repeated group, so (.)*. becomes (.)+ and no separate item
  // follows the closing 9.
  ASSERT_EQ(re.Compile(u"(.)*."), 0);
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{12, 8, 1, 9}));
  ASSERT_EQ(re.Compile(u"1*\\1"), 0);
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{11, 5, 10}));
  // A single kana unit and a pair are different items.
  ASSERT_EQ(re.Compile(u"\uFF76\uFF76\uFF9E*"), 0);
  // The star repeats the pair FF76 FF9E, not FF9E alone. The leading single FF76 therefore differs
  // from the repeated item and is not merged with it, whereas "aa*" below shrinks to {12, 5}.
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{5, 11, 5}));
  EXPECT_EQ(re.Operands(), (std::vector<uint16_t>{1, 0xFF76, 1, 2, 0xFF76, 0xFF9E}));
  ASSERT_EQ(re.Compile(u"aa*"), 0);
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{12, 5}));
  // 15 and 16 enclose the alternation and 14 divides its branches, all inside the group's 8 and 9.
  // The "c" after the group stays outside.
  ASSERT_EQ(re.Compile(u"(a|b)c"), 0);
  EXPECT_EQ(re.Opcodes(), (std::vector<uint8_t>{8, 15, 5, 14, 5, 16, 9, 5}));
  struct Rewrite {
    const char16_t* pattern;
    std::vector<uint8_t> ops;
  } rewrites[] = {
      {u"a+a", {5, 12, 5}},                  // u+ u: u u+
      {u"a?a*", {11, 5}},                    // u? u*: u*
      {u"a?a?", {13, 5, 13, 5}},             // stays
      {u"a*a+", {12, 5}},                    // u* uR: uR
      {u"a*a?", {11, 5}},                    // u* u?: u*
      {u"(a)?(a)", {8, 5, 9, 13, 8, 5, 9}},  // (u)? (u): (u) (u)?
      {u"(a)+a*", {12, 8, 5, 9}},            // (u)+ u*: (u)+
      {u"(ab)*(ab)", {8, 5, 9, 11, 8, 5, 9}},  // (X)R (X): (X) (X)R
      {u"(a)*(a)+", {11, 8, 5, 9, 12, 8, 5, 9}},  // (u)* (u)R: not rewritten
      {u"a|a*", {15, 5, 14, 11, 5, 16}},     // no rule reaches across a bar
      {u"a**+?", {11, 5}},                   // repeats over repeats
  };
  for (const Rewrite& r : rewrites) {
    ASSERT_EQ(re.Compile(r.pattern), 0);
    EXPECT_EQ(re.Opcodes(), r.ops) << std::string(r.pattern, r.pattern + std::char_traits<char16_t>::length(r.pattern));
  }
  // "^+" demands the line start at least once, so the program counts as anchored. "^*" may match
  // it zero times, so a search must still try every position: "^*abc" is found at 1 in "xabc".
  ASSERT_EQ(re.Compile(u"^+abc"), 0);
  EXPECT_TRUE(re.AnchoredAtStart());
  ASSERT_EQ(re.Compile(u"^*abc"), 0);
  EXPECT_FALSE(re.AnchoredAtStart());
}

TEST(RegExpSearch, PatternLanguageTable) {
  // A bar at the start of the pattern or just before a final "$" is literal, so "a|$" finds "a|"
  // at the end of "xa|". "\n" also takes the carriage returns before the line feed: "a\nb" covers
  // all 5 units of "a\r\r\nb". "[z-a]" compiles but matches nothing, and an unknown escape such as
  // "\q" stands for both its characters.
  struct Case {
    const char16_t* pattern;
    const char16_t* subject;
    int pos;  // -1: not found
    int len;
  } cases[] = {
      {u"^*abc", u"xabc", 1, 3},     {u"^+abc", u"xabc", -1, 0},   {u"^+abc", u"x\nabc", 2, 3},
      {u"a|$", u"xa|", 1, 2},        {u"a|$", u"a|x", -1, 0},      {u"|a", u"x|a", 1, 2},
      {u"\\q", u"a\\q", 1, 2},       {u"[]a]", u"x]", 1, 1},       {u"[]a]", u"xa", 1, 1},
      {u"[^-]", u"-", -1, 0},        {u"[^-]", u"-b", 1, 1},       {u"ab*", u"abbb", 0, 4},
      {u"ab*", u"ababab", 0, 2},     {u"(ab)*", u"ababx", 0, 4},   {u"\\n", u"a\r\nb", 1, 2},
      {u"a\\nb", u"a\r\r\nb", 0, 5}, {u"a\\nb", u"a\nb", 0, 3},    {u"^b", u"a\nb", 2, 1},
      {u"a$", u"ab", -1, 0},         {u"a$", u"ba\nc", 1, 1},      {u"{a}", u"x{a}", 1, 3},
      {u"a*", u"", 0, 0},            {u"[a-c]+", u"xbcad", 1, 3},  {u"[\\t]", u"a\tb", 1, 1},
      {u"(a|ab)c", u"abc", 0, 3},    {u"a.c", u"a\nc", -1, 0},     {u"x|y|z", u"az", 1, 1},
      {u"(a*)b", u"aab", 0, 3},      {u"a+?b", u"aab", 0, 3},      {u"\\$\\(", u"$(", 0, 2},
      {u"[z-a]", u"m", -1, 0},       {u"\\0", u"\\0", 0, 2},      {u"^a|a", u"xa", 1, 1},
      {u"^a|b$", u"ab\nx", 0, 1},    {u"x|^b$", u"ab", -1, 0},
  };
  for (const Case& c : cases) {
    CRegExp re;
    ASSERT_EQ(re.Compile(c.pattern), 0);
    Found f = Search(re, c.subject);
    std::string label(c.pattern, c.pattern + std::char_traits<char16_t>::length(c.pattern));
    if (c.pos < 0) {
      EXPECT_EQ(f.status, REGEXP_NOT_FOUND) << label;
    } else {
      EXPECT_EQ(f.status, REGEXP_FOUND) << label;
      EXPECT_EQ(f.pos, c.pos) << label;
      EXPECT_EQ(f.len, c.len) << label;
    }
  }
}

TEST(RegExpSearch, RewrittenGroupsCapture) {
  CRegExp re;
  std::u16string abc = u"abc";
  // On "abc" the rewritten (.)+ runs three times and leaves the group on "c". Taken as written,
  // the last "." would claim "c" and the group would stop at "b".
  ASSERT_EQ(re.Compile(u"(.)*."), 0);
  ASSERT_EQ(Search(re, abc).status, REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundLen(), 3);
  EXPECT_EQ(Group(re, abc, 1), u"c");

  std::u16string a = u"a";
  // The rewrite turns this into (a)(a)*, so the only "a" goes to group 1 and group 2 repeats zero
  // times. A group that took no part reads as position 0, length 0.
  ASSERT_EQ(re.Compile(u"(a)*(a)"), 0);
  ASSERT_EQ(Search(re, a).status, REGEXP_FOUND);
  EXPECT_EQ(Group(re, a, 1), u"a");
  EXPECT_EQ(re.GetFoundPos(2), 0);
  EXPECT_EQ(re.GetFoundLen(2), 0);

  std::u16string s = u"key=value";
  ASSERT_EQ(re.Compile(u"([a-z]+)=(.*)"), 0);
  ASSERT_EQ(Search(re, s).status, REGEXP_FOUND);
  EXPECT_EQ(Group(re, s, 1), u"key");
  EXPECT_EQ(Group(re, s, 2), u"value");

  std::u16string rep = u"abab";
  ASSERT_EQ(re.Compile(u"(ab)\\1"), 0);
  ASSERT_EQ(Search(re, rep).status, REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundLen(), 4);
}

// The next search starts one unit after the start of the last match, not after its end, so "aa" is
// found at 0, 1 and 2 in "aaaa".
TEST(RegExpSearch, ForwardOverlapsAndEnds) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u"aa"), 0);
  std::u16string s = u"aaaa";
  re.SetString(s.data(), 4);
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 0);
  EXPECT_EQ(re.SearchNext(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 1);
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);  // after a success SearchFirst goes on
  EXPECT_EQ(re.GetFoundPos(), 2);
  EXPECT_EQ(re.SearchNext(), REGEXP_NOT_FOUND);

  // Empty matches count, at 0 and again at the end of the subject. The next start would be 2 in a
  // subject of length 1, which is reported as REGEXP_PAST_END; REGEXP_NOT_FOUND means valid starts
  // were tried without a match.
  ASSERT_EQ(re.Compile(u"a*"), 0);
  std::u16string one = u"b";
  re.SetString(one.data(), 1);
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(re.SearchNext(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 1);
  EXPECT_EQ(re.SearchNext(), REGEXP_PAST_END);
}

TEST(RegExpSearch, Backward) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u"b"), 0);
  // The direction is set once and has to survive the later Compile and SetString, because the
  // second half of the test relies on it.
  re.SetDirection(1);
  std::u16string s = u"abab";
  re.SetString(s.data(), 4);
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 3);
  EXPECT_EQ(re.SearchNext(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 1);
  EXPECT_EQ(re.SearchNext(), REGEXP_NOT_FOUND);

  ASSERT_EQ(re.Compile(u"a"), 0);
  re.SetString(s.data(), 4);
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 2);
  EXPECT_EQ(re.SearchNext(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 0);
  // The last match began at 0, so no earlier start is left. In the first half the last match was
  // at 1, position 0 was still tried, and the result was REGEXP_NOT_FOUND.
  EXPECT_EQ(re.SearchNext(), REGEXP_BEFORE_START);
}

TEST(RegExpSearch, Modes) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u"ABC"), 0);
  EXPECT_EQ(Search(re, u"xabc", 0).status, REGEXP_NOT_FOUND);
  EXPECT_EQ(Search(re, u"xabc", REGEXP_MODE_NOCASE).pos, 1);
  // Mode 2: a subject pair is one character, so a single unit does not match its first half.
  ASSERT_EQ(re.Compile(u"\uFF76"), 0);
  EXPECT_EQ(Search(re, u"\uFF76\uFF9E", 0).status, REGEXP_FOUND);
  EXPECT_EQ(Search(re, u"\uFF76\uFF9E", REGEXP_MODE_KANA_PAIR).status, REGEXP_NOT_FOUND);
  // "." takes a pair as one character in every mode.
  ASSERT_EQ(re.Compile(u"^.$"), 0);
  EXPECT_EQ(Search(re, u"\uFF76\uFF9E", 0).len, 2);
  // Mode 8: control characters in the subject are stepped over.
  ASSERT_EQ(re.Compile(u"ab"), 0);
  EXPECT_EQ(Search(re, u"a\tb", 0).status, REGEXP_NOT_FOUND);
  Found f = Search(re, u"a\tb", REGEXP_MODE_SKIP_CONTROLS);
  EXPECT_EQ(f.status, REGEXP_FOUND);
  // The length counts the skipped tab, so it spans the subject from "a" to "b" and not just the
  // two matched units.
  EXPECT_EQ(f.len, 3);
}

// The subject has no "b", and the nested stars can split 40 letters in exponentially many ways.
// Running out of steps is reported as REGEXP_ERROR, so a caller can tell it from a search that
// finished without a match.
TEST(RegExpSearch, PathologicalPatternStopsAtTheStepLimit) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u"(a*)*(a*)*(a*)*b"), 0);
  std::u16string s(40, u'a');
  re.SetString(s.data(), int(s.size()));
  EXPECT_EQ(re.SearchFirst(), REGEXP_ERROR);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_STEP_LIMIT);
  // A plain scan of a long subject stays within its budget.
  ASSERT_EQ(re.Compile(u"needle"), 0);
  std::u16string hay(2000000, u'x');
  hay += u"needle";
  re.SetString(hay.data(), int(hay.size()));
  EXPECT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 2000000);
}

// Replace checks for a replacement text first, then a subject, then a match, and reports the first
// one missing. The steps below supply them one at a time in that order.
TEST(RegExpReplace, TextsAndReplace) {
  CRegExp re;
  ASSERT_EQ(re.Compile(u"aa"), 0);
  EXPECT_EQ(re.Replace(), nullptr);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_NO_REPLACE);
  EXPECT_EQ(re.CompileReplaceStr(u"x"), REGEXP_REPLACE_PLAIN);
  EXPECT_EQ(re.Replace(), nullptr);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_NO_SUBJECT);
  std::u16string s = u"aaaa";
  re.SetString(s.data(), 4);
  EXPECT_EQ(re.Replace(), nullptr);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_NO_MATCH);
  ASSERT_EQ(re.SearchFirst(), REGEXP_FOUND);
  // Replace yields the whole subject with the match exchanged: "aaaa" with its first "aa" replaced
  // gives "xaa". The count of 4 includes the terminator.
  CSprStrInners* block = re.Replace();
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::u16string(block->text), u"xaa");
  EXPECT_EQ(block->count, 4);
  EXPECT_EQ(re.Replace(), block);  // the same match: the same block
  char16_t small[3];
  EXPECT_EQ(re.GetReplaceStr(small, 3), 0);  // the replaced match itself: "x"
  EXPECT_EQ(std::u16string(small), u"x");
  // Replacing leaves the search on the original subject, so the next match is the overlapping one
  // at 1 in "aaaa".
  ASSERT_EQ(re.SearchNext(), REGEXP_FOUND);
  EXPECT_EQ(re.GetFoundPos(), 1);

  ASSERT_EQ(re.Compile(u"(a)(b)(c)"), 0);
  EXPECT_EQ(re.CompileReplaceStr(u"\\3\\2\\1\\n\\q\\*"), REGEXP_REPLACE_GROUPS);
  std::u16string t = u"abc";
  re.SetString(t.data(), 3);
  ASSERT_EQ(re.SearchFirst(), REGEXP_FOUND);
  CSprStrInners* text = re.GetReplaceStr();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::u16string(text->text), u"cba\n\\q*");
  // The block from GetReplaceStr without a buffer belongs to the caller and is released with
  // std::free. The block from Replace is handed out again for the same match and is not freed
  // here.
  std::free(text);
  // A new replacement text can be compiled while the match stands. "abc" needs four units with its
  // terminator, so a buffer of three is refused.
  ASSERT_EQ(re.CompileReplaceStr(u"\\1\\2\\3"), REGEXP_REPLACE_GROUPS);
  char16_t three[3];
  EXPECT_EQ(re.GetReplaceStr(three, 3), -1);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_BUFFER);
  re.Reset();
  EXPECT_EQ(re.GetReplaceStr(three, 3), REGEXP_ERROR);
  EXPECT_EQ(re.GetError(), REGEXP_ERR_NO_SUBJECT);
}

// Shift-JIS double-byte characters are single characters: a trail byte 0x5C is no backslash,
// and a pattern never starts or ends inside a character.
TEST(RegExpByteBuild, DoubleByteCharacters) {
  // Positions and lengths are bytes: "約1,234件" is 2 + 5 + 2 = 9. The second byte of "表" and "ソ" is
  // 0x5C, so a lone backslash must be found at 2 in "表\", after the whole character.
  struct Case {
    const char* pattern;
    const char* subject;
    int pos;  // -1: not found
    int len;
  } cases[] = {
      {"表示", "x表示", 1, 4},        {"ソ+", "ソソソx", 0, 6},   {"a", "\x81\x61" "a", 2, 1},
      {"[表ソ]+", "a表ソb", 1, 4},    {"約([0-9,]+)件", "約1,234件", 0, 9},
      {".件", "件件", 0, 4},          {"\\", "表\\", 2, 1},      {"[^a]", "\x81\x61", 0, 2},
  };
  for (const Case& c : cases) {
    CByteRegExp re;
    ASSERT_EQ(re.Compile(c.pattern), 0) << c.pattern;
    re.SetMode(REGEXP_MODE_NOCASE);
    re.SetString(c.subject, int(std::strlen(c.subject)));
    int status = re.SearchFirst();
    if (c.pos < 0) {
      EXPECT_EQ(status, REGEXP_NOT_FOUND) << c.pattern;
    } else {
      ASSERT_EQ(status, REGEXP_FOUND) << c.pattern;
      EXPECT_EQ(re.GetFoundPos(), c.pos) << c.pattern;
      EXPECT_EQ(re.GetFoundLen(), c.len) << c.pattern;
    }
  }
  // Case folding leaves trail bytes alone: "∥" (0x81 0x61) is not "\x81A".
  CByteRegExp re;
  // The literal is split because a hex escape takes as many hex digits as follow, and "A" is one.
  ASSERT_EQ(re.Compile("\x81" "A"), 0);
  re.SetMode(REGEXP_MODE_NOCASE);
  const char* s = "\x81\x61";
  re.SetString(s, 2);
  EXPECT_EQ(re.SearchFirst(), REGEXP_NOT_FOUND);
}

TEST(RegExpByteBuild, LengthLimitAndCrLf) {
  CByteRegExp re;
  std::string longer(257, 'a');
  // The limit is 256 bytes: with 257, the reported position 256 is the first byte too many.
  EXPECT_EQ(re.Compile(longer.c_str()), REGEXP_ERR_TOO_LONG);
  EXPECT_EQ(re.GetErrorPos(), 256);
  ASSERT_EQ(re.Compile("^\\[(.*)\\]"), 0);
  std::string line = "[generic]";
  re.SetString(line.data(), int(line.size()));
  ASSERT_EQ(re.SearchFirst(), REGEXP_FOUND);
  EXPECT_EQ(line.substr(size_t(re.GetFoundPos(1)), size_t(re.GetFoundLen(1))), "generic");
  ASSERT_EQ(re.Compile("b"), 0);
  re.CompileReplaceStr("\\n");
  std::string s = "abc";
  re.SetString(s.data(), 3);
  ASSERT_EQ(re.SearchFirst(), REGEXP_FOUND);
  auto* block = re.Replace();
  ASSERT_NE(block, nullptr);
  // In a byte replacement "\n" writes a carriage return and a line feed, whereas the wide build
  // above writes a line feed alone.
  EXPECT_EQ(std::string(block->text), "a\r\nc");
}

}  // namespace

namespace {

TEST(SeekTool, ReportsTheRewrittenGroup) {
  pel::testing::ScratchDir dir("tool");
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("seek-tool"), "regex", "(.)*.", "abc"}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  // Only the first output line is compared. Group 1 holding "c" shows that the rewrite to (.)+ is
  // also visible through the command line.
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')), "match 0 3 \"abc\" group 1 = \"c\"");
}

}  // namespace
