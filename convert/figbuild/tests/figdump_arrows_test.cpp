// A LibreOffice-made Word97 document with one shape of every block arrow, connector, solid,
// bracket, brace and picture type, read by figdump as a user runs it. arrows-compare.sh draws
// it beside LibreOffice's own rendering for a person to compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::RunCaptured;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(FigdumpArrows, EveryShapeOfTheDocumentReachesItsGenerator) {
  pel::testing::ScratchDir dir;
  std::string doc = pel::testing::DataPath("arrows.doc");
  auto walk = RunCaptured({"/usr/bin/python3", pel::testing::DataPath("shapewalk.py"), doc}, dir.path());
  ASSERT_EQ(walk.code, 0) << ReadFile(dir / "stderr");
  std::string expected = ReadFile(dir / "stdout");
  std::string png = dir / "arrows.png";
  auto run = RunCaptured({pel::testing::BinPath("figdump"), "--doc", doc, "--png", png}, dir.path());
  ASSERT_EQ(run.code, 0) << ReadFile(dir / "stderr");
  std::string out = ReadFile(dir / "stdout");
  // The handlers got what an independent walk of the records reads.
  std::string got;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  source: ", 0) == 0) got += line + "\n";
  EXPECT_EQ(got, expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 51);
  EXPECT_TRUE(Has(out, "shapes: 53, failed: 0\n")) << out.substr(0, 3000);
  // Only the page's own background shapes are left undrawn.
  size_t undrawn = 0;
  for (size_t at = out.find("not drawn"); at != std::string::npos; at = out.find("not drawn", at + 1)) ++undrawn;
  EXPECT_EQ(undrawn, 2u);
  for (const char* handler :
       {"type 99 handler BlockArrow ", "type 182 handler BlockArrow ", "type 16 handler Cube ", "type 84 handler Bevel ",
        "type 22 handler Can ", "type 65 handler FoldedCorner ", "type 21 handler Plaque ", "type 185 handler BracketPair ",
        "type 186 handler BracePair ", "type 85 handler LeftBracket ", "type 88 handler RightBrace ",
        "type 56 handler Pentagon ", "type 73 handler LightningBolt ", "type 74 handler Heart ", "type 184 handler Moon ",
        "type 23 handler Donut ", "type 57 handler NoSmoking ", "type 183 handler Sun ", "type 96 handler SmileyFace ",
        "type 34 handler BentConnector ", "type 32 handler StraightConnector ", "type 38 handler CurvedConnector "})
    EXPECT_TRUE(Has(out, handler)) << handler;
  // The curved arrows are a group of two filled Bezier paths; the cube three shaded faces.
  EXPECT_TRUE(Has(out, "calls: group { fill group { bezier 13 pts }, fill group { bezier 22 pts } }\n"));
  EXPECT_TRUE(Has(out, "calls: group { fill group { polygon 5 pts }, fill group { polygon 5 pts }, "
                       "fill group { polygon 5 pts } }\n"));
  EXPECT_GT(ReadFile(png).size(), 10000u);
}

}  // namespace
