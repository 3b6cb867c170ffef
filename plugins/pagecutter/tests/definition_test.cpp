// The definition file: keys, values, sections, the prefix filter and syntax errors.
#include "support.h"

namespace {

using pel::testing::ScratchDir;

TEST(CutterDefinition, SyntaxErrorsGiveCodeTwoAndTheirLine) {
  struct Case {
    const char* text;
    long line;
  } cases[] = {
      {"; comment\n\n[SECTION A]\nhead = \"x\"\n", 4},        // a key in lower case
      {"[SECTION A]\nHEAD = x\n", 2},                         // a value without quotes
      {"[SECTION A\nHEAD = \"x\"\n", 1},                      // no closing bracket
      {"[SECTION A]\n\n; c\nHEAD = \"x\n", 4},               // no closing quote
      {"[SECTION A]\nDEL = \"a\" \"b\"\n", 2},                // no comma
      {"[SECTION A]\nFLAGON = x, \"a\"\n", 2},                // no flag digit
      {"[SECTION A\tB]\n", 1},                                 // a tab in the name
      {"[SECTION A]\nHEADX = \"a\"\n", 2},                    // no such key
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    CHFNewsCut cutter;
    EXPECT_FALSE(cuttest::InitWith(cutter, dir, c.text)) << c.text;
    long line = 0;
    EXPECT_EQ(cutter.GetErrorCode(&line), kCutSyntax) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
  }
}

TEST(CutterDefinition, SectionsBeforeAnErrorStayAndASecondInitDoesNotReload) {
  ScratchDir dir;
  CHFNewsCut cutter;
  EXPECT_FALSE(cuttest::InitWith(cutter, dir, "[SECTION A]\n[SECTION B]\nbad\n[SECTION C]\n"));
  CStringArray names;
  EXPECT_EQ(cutter.GetSectionList(&names), 1);
  EXPECT_EQ(cuttest::Strings(names), std::vector<std::string>{"A"});
  EXPECT_EQ(cutter.Init((dir / "cut.ini").c_str(), nullptr), 0);
  EXPECT_EQ(cutter.GetErrorCode(nullptr), 0);
}

TEST(CutterDefinition, MissingFileIsCodeOne) {
  CHFNewsCut cutter;
  EXPECT_EQ(cutter.Init("/nonexistent/cut.ini", nullptr), 0);
  EXPECT_EQ(cutter.GetErrorCode(nullptr), kCutCannotOpen);
}

TEST(CutterDefinition, AcceptedKeysPrefixFilterAndQuotes) {
  ScratchDir dir;
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir,
                                "HEAD = \"dropped before any section\"\n"
                                "[SECTION NEWS 1]\n"
                                "  HTML\n"
                                "HTML = anything at all\n"
                                "DELSEC = \"x\"\nDELSECN=\"y\"\n"
                                "FLAGON = 9, \"on\"\nFLAGOFF=9,\"off\"\n"
                                "CHGWORD = \"a\"\"b\", \"c\"  trailing words are ignored\n"
                                "[SECTION XNEWS]\nHEAD = \"x\"\n"
                                "[SECTION NEWS  2 ]\n"
                                "[SECTION SYS CHGWORD]\nCHGWORD = \"(株)\", \"株式会社\"\n",
                                "NEWS"));
  CStringArray names;
  EXPECT_EQ(cutter.GetSectionList(&names), 2);
  EXPECT_EQ(cuttest::Strings(names), (std::vector<std::string>{"NEWS 1", "NEWS  2 "}));
  CStringArray find, replace;
  EXPECT_EQ(cutter.GetSystemChangeWord(find, replace), 0);  // filtered out

  // The doubled quote is one quote in the value.
  EXPECT_EQ(cuttest::CutText(cutter, "xa\"by\n", "NEWS 1"), std::vector<std::string>{"xcy\n"});

  CHFNewsCut all;
  ASSERT_EQ(all.Init((dir / "cut.ini").c_str(), "SYS"), 1);
  EXPECT_EQ(all.GetSystemChangeWord(find, replace), 1);
  EXPECT_EQ(cuttest::Strings(find), std::vector<std::string>{"(株)"});
  EXPECT_EQ(cuttest::Strings(replace), std::vector<std::string>{"株式会社"});
}

}  // namespace
