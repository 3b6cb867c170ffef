// Cutting items: section choice, boundaries, deletions, header and footer, replacements, line
// ends and item files.
#include "support.h"
#include "win32/windows.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;
using Items = std::vector<std::string>;

TEST(CutterCut, BoundariesAndSectionChoice) {
  ScratchDir dir;
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir,
                                "[SECTION LOG drop]\nHEAD = \"#drop\"\nDELIMITA = \"----\"\n"
                                "[SECTION LOG keep]\nHEAD = \"#keep\"\nDELIMITAN = \"From \"\n"
                                "[SECTION LOG plain]\n"));
  int r = 0;
  // The first line of an item is never a boundary.
  EXPECT_EQ(cuttest::CutText(cutter, "#drop\na\n----\nb\n----\n----\nc", nullptr, &r),
            (Items{"#drop\na\n", "b\n", "----\nc\n"}));
  EXPECT_EQ(r, 1);
  EXPECT_EQ(cuttest::CutText(cutter, "#keep\nFrom x\nFrom y\n", nullptr, &r), (Items{"#keep\n", "From x\n", "From y\n"}));
  EXPECT_EQ(r, 2);
  // A named section without HEAD patterns: one item, no header.
  EXPECT_EQ(cuttest::CutText(cutter, "#drop\n----\nz\n", "LOG plain", &r), (Items{"#drop\n----\nz\n"}));
  EXPECT_EQ(r, 3);
  // An unknown name falls back to the HEAD patterns.
  EXPECT_EQ(cuttest::CutText(cutter, "#keep\nFrom q\n", "LOG none", &r), (Items{"#keep\n", "From q\n"}));
  EXPECT_EQ(r, 2);
  // No HEAD pattern matches: the whole input as one item, code 3.
  EXPECT_EQ(cuttest::CutText(cutter, "x\n----\ny\n", nullptr, &r), (Items{"x\n----\ny\n"}));
  EXPECT_EQ(r, 0);
  EXPECT_EQ(cutter.GetErrorCode(nullptr), kCutNoSection);
  EXPECT_EQ(cuttest::CutText(cutter, "", nullptr, &r), Items{});
}

TEST(CutterCut, DeletionsEndsAndSkipping) {
  ScratchDir dir;
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir,
                                "[SECTION A]\nHEAD = \"\"\nDEL = \"s\", \"e\"\nDELN = \"S\", \"E\"\n"
                                "DELIMITAN = \"==\"\nDELSTARTN = \"sig\"\nDELEND = \"END\"\n"
                                "[SECTION B]\nHEAD = \"\"\nDELSTART = \"--\"\nDELENDN = \"BYE\"\n"));
  EXPECT_EQ(cuttest::CutText(cutter, "a\ns\n1\ne\nb\nS\n2\nE\nc\n", "A"), (Items{"a\ns\nb\nS\nE\nc\n"}));
  // Without the end line before the next boundary nothing is dropped.
  EXPECT_EQ(cuttest::CutText(cutter, "a\ns\n1\n==\nb\n", "A"), (Items{"a\ns\n1\n", "==\nb\n"}));
  EXPECT_EQ(cuttest::CutText(cutter, "a\nsig\nhidden\n==\nb\nEND\nnot cut\n", "A"),
            (Items{"a\nsig\n", "==\nb\n"}));
  // A DELEND met while skipping ends the cut without being written; DELENDN is written.
  EXPECT_EQ(cuttest::CutText(cutter, "a\nsig\nEND\nrest\n", "A"), (Items{"a\nsig\n"}));
  EXPECT_EQ(cuttest::CutText(cutter, "a\n--\nx\nBYE\nrest\n", "B"), (Items{"a\n"}));
  EXPECT_EQ(cuttest::CutText(cutter, "a\nBYE\nrest\n", "B"), (Items{"a\nBYE\n"}));
}

TEST(CutterCut, TopPartHeaderFooterDateAndWords) {
  ScratchDir dir;
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir,
                                "[SECTION N]\nHEAD = \"News\"\nDELTOP = \"News\", \"===\"\n"
                                "GETDATE = \"Date: %Y4-%MM-%DD\"\nHEADER = \"[%Y4/%MM/%DD]\\n\"\nFOOTER = \"(end)\\n\"\n"
                                "DELIMITA = \"===\"\nCHGWORD = \"ab\", \"x\"\nCHGWORD = \"a\", \"y\"\n"
                                "[SECTION M]\nHEAD = \"x\"\nHEADER = \"%Y4.%MM.%Y2.%H2|\"\n"
                                "[SECTION BAD]\nHEAD = \"x\"\nHEADER = \"%Q1\"\n"));
  EXPECT_EQ(cuttest::CutText(cutter, "News\nDate: 2026-03-14\n===\nabac\n===\nsecond\n", nullptr),
            (Items{"[2026/03/14]\nxyc\n(end)\n", "[2026/03/14]\nsecond\n(end)\n"}));
  // No date found: zeros.
  EXPECT_EQ(cuttest::CutText(cutter, "x\n", "M"), (Items{"0000.00.00.00|x\n"}));
  // A bad directive leaves the header out and sets code 2.
  EXPECT_EQ(cuttest::CutText(cutter, "x\n", "BAD"), (Items{"x\n"}));
  EXPECT_EQ(cutter.GetErrorCode(nullptr), kCutSyntax);
  // The top part never ends: no header, everything from the start.
  EXPECT_EQ(cuttest::CutText(cutter, "News\nabc\n", "N"), (Items{"News\nxc\n"}));
}

TEST(CutterCut, LineEnds) {
  ScratchDir dir;
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir, "[SECTION A]\n"));
  EXPECT_EQ(cuttest::CutText(cutter, "a\r\nb\n\rc\rd\r\re\x1A" "f\n", "A"), (Items{"a\nb\nc\nd\n\ne\nf\n"}));
}

TEST(CutterCut, ItemFilesAreNumberedWithCrLfAndNeverOverwritten) {
  ScratchDir dir;
  CreateDirectoryA((dir / "out").c_str(), nullptr);
  CreateDirectoryA((dir / "other").c_str(), nullptr);
  WriteFile(dir / "in.log", "#h\none\n--\ntwo\n");
  WriteFile(dir / "other/in.txt", "#h\nthree\n");
  CHFNewsCut cutter;
  ASSERT_TRUE(cuttest::InitWith(cutter, dir, "[SECTION A]\nHEAD = \"#h\"\nDELIMITA = \"--\"\n"));
  auto cutFile = [&](const std::string& input) {
    Items paths;
    EXPECT_EQ(cutter.StartCut(input.c_str(), (dir / "out").c_str(), nullptr, nullptr), 1);
    for (;;) {
      CString path;
      EXPECT_EQ(cutter.Cut(&path), 1);
      if (path.IsEmpty()) break;
      paths.push_back(std::string(LPCSTR(path)));
    }
    cutter.EndCut();
    return paths;
  };
  Items first = cutFile(dir / "in.log");
  ASSERT_EQ(first, (Items{dir / "out/in0.txt", dir / "out/in1.txt"}));
  EXPECT_EQ(ReadFile(first[0]), "#h\r\none\r\n");
  // An input of the same base name takes names of its own.
  Items second = cutFile(dir / "other/in.txt");
  ASSERT_EQ(second, (Items{dir / "out/in(1)0.txt"}));
  EXPECT_EQ(ReadFile(first[0]), "#h\r\none\r\n");
  EXPECT_EQ(ReadFile(second[0]), "#h\r\nthree\r\n");

  EXPECT_EQ(cutter.StartCut((dir / "missing.log").c_str(), (dir / "out").c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(cutter.GetErrorCode(nullptr), kCutCannotOpen);
  CHFNewsCut fresh;
  ASSERT_TRUE(cuttest::InitWith(fresh, dir, "[SECTION A]\n"));
  EXPECT_EQ(fresh.StartCut((dir / "in.log").c_str(), (dir / "nofolder").c_str(), nullptr, nullptr), -1);
  EXPECT_EQ(fresh.GetErrorCode(nullptr), kCutNoTempNames);
}

}  // namespace
