// The pattern language, matched against single lines and across lines.
#include <gtest/gtest.h>

#include "engine.h"
#include "pel/testing.h"

namespace {

using pel::testing::ScratchDir;

// An engine with one empty section and an open cut over `text` (for "%N" and "%n").
struct Matcher {
  explicit Matcher(const std::string& text = "") {
    pel::testing::WriteFile(dir / "cut.ini", "[SECTION S]\n");
    EXPECT_EQ(engine.Init((dir / "cut.ini").c_str(), nullptr), 1);
    engine.StartCut(nullptr, text.c_str(), "S", nullptr);
  }
  bool Match(const std::string& pattern, std::string line) { return engine.MatchPattern(pattern, &line, nullptr); }
  ScratchDir dir;
  CHFNewsCutEngine engine;
};

TEST(CutterPattern, SingleLineElements) {
  struct Case {
    const char* pattern;
    const char* line;
    bool matches;
  } cases[] = {
      {"", "anything", true},
      {"From:", "From: a", true},
      {"from:", "From: a", false},
      {"日付", "日付:", true},
      {"100%%", "100% done", true},
      {"%Bx", " \t　x", true},
      {"a%s'::'b", "a 1::2::b", false},
      {"a%s'::'2", "a 1::2::b", true},
      {"a%s'::", "a::", false},
      {"%d-", "１２3-", true},
      {"%d", "x", false},
      {"%2d.", "12.", true},
      {"%2d.", "１２.", true},
      {"%2d.", "1 .", true},
      {"%2d", " 1", false},
      {"%02d.", "1 .", false},
      {"%0d", "1", false},
      {"%3a!", "abc!", true},
      {"%3a", "ab", false},
      {"ab\\n", "ab", true},
      {"ab\\n", "abc", false},
      {"a\\tb", "a\tb", true},
      {"\\%d", "%d", true},
      {"%q", "%q", false},
      {"%", "%", false},
  };
  Matcher m;
  for (const Case& c : cases) EXPECT_EQ(m.Match(c.pattern, c.line), c.matches) << c.pattern << " on " << c.line;
}

TEST(CutterPattern, DateElements) {
  struct Case {
    const char* pattern;
    const char* line;
    bool matches;
    int year, month, day;
  } cases[] = {
      {"%Y2/%MM/%DD", "99/12/31", true, 1999, 12, 31},
      {"%Y2/%MM/%DD", "05/01/02", true, 2005, 1, 2},
      {"%Y4%MM%DD", "20260314", true, 2026, 3, 14},
      {"%Y4年%MM月%DD日", "２０２６年 3月１４日", true, 2026, 3, 14},
      {"平成%YH年", "平成10年", true, 1998, 0, 0},
      {"%Y4", "0000", false, 0, 0, 0},
      {"%Y4/%MM", "2026/00", false, 2026, 0, 0},
  };
  for (const Case& c : cases) {
    Matcher m;
    EXPECT_EQ(m.Match(c.pattern, c.line), c.matches) << c.pattern;
    EXPECT_EQ(m.engine.Year(), c.year) << c.pattern;
    EXPECT_EQ(m.engine.Month(), c.month) << c.pattern;
    EXPECT_EQ(m.engine.Day(), c.day) << c.pattern;
  }
}

TEST(CutterPattern, FlagsAndFollowingLines) {
  Matcher m("first\nsecond\nthird\n");
  EXPECT_TRUE(m.Match("%F3x", "x"));
  m.engine.SetFlag(3, 1);
  EXPECT_TRUE(m.Match("%T3x", "x"));
  EXPECT_FALSE(m.Match("%F3x", "x"));

  // "%N" joins the next line; the read position stays after it. A failure puts it back.
  std::string line = "Subject:";
  ASSERT_TRUE(m.engine.MatchPattern("Subject:%Nfirst", &line, nullptr));
  EXPECT_EQ(line, "Subject:\nfirst");
  line = "x";
  EXPECT_FALSE(m.engine.MatchPattern("x%Nzzz", &line, nullptr));
  uint64_t restart = 99;
  line = "x";
  ASSERT_TRUE(m.engine.MatchPattern("x%nsec%nthird\\n", &line, &restart));
  EXPECT_EQ(line, "third");
  EXPECT_EQ(restart, 13u);  // the start of "third"
  line = "x";
  EXPECT_FALSE(m.engine.MatchPattern("x%N", &line, nullptr));  // at the end of the input
}

}  // namespace
