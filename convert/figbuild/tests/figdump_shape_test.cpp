// figdump's one-shape mode as a user runs it: the outline the generator hands the writer, and
// the review sheet of the stars, action buttons and scrolls.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "figdumprun.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;

using FigdumpShape = figdumprun::Fixture;
using figdumprun::Has;

TEST_F(FigdumpShape, PrintsTheSeal4OutlineAndTheRecordsOfOneShape) {
  int code = 0;
  std::string out = Run({"--shape", "187", "--box", "0,0,21600,21600", "--adjust", "8000"}, &code);
  // With the adjust at 8000 the inner points lie 10800 * 0.708 * (1 - 8000/10800) = 1982 from the
  // centre at 10800, which gives 8818 and 12782. The tips come from the template: 497 * 21.6 =
  // 10735. Eight corners and the repeated first point make nine.
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  // 21.6 times the template, the inner points at 0.708 of the half sizes times 1 - 8000/10800.
  EXPECT_TRUE(Has(out, "polyline 9: (10735,0) (12782,8818) (21535,10735) (12782,12782) (10735,21535) "
                       "(8818,12782) (0,10735) (8818,8818) (10735,0)\n"))
      << out;
  EXPECT_TRUE(Has(out, "shape 187: drawn, 1 primitive\n"));

  // The expected 5E0000 differs from the fill passed in, so handing the option through unchanged
  // would not satisfy this check.
  out = Run({"--shape", "97", "--box", "0,0,1000,1000", "--fill", "0x802010", "--flip", "hv", "--rotate", "10"}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(out, "end fill group colour 5E0000\n")) << out;
  EXPECT_TRUE(Has(out, "[0] group mark=1 ")) << out;
}

TEST_F(FigdumpShape, RefusesBadOptionsWithAMessage) {
  // In order: a box of three numbers, a box with a letter in it, an unknown flip, an unknown type,
  // and no box at all.
  const std::vector<std::vector<std::string>> bad = {{"--shape", "187", "--box", "0,0,1"},
                                                     {"--shape", "187", "--box", "0,0,1,x"},
                                                     {"--shape", "187", "--box", "0,0,1,1", "--flip", "q"},
                                                     {"--shape", "999", "--box", "0,0,1,1"},
                                                     {"--shape", "187"}};
  for (const auto& args : bad) {
    int code = 0;
    Run(args, &code);
    // The last argument differs in every case, so printing it is enough to tell which one failed.
    EXPECT_NE(code, 0) << args[args.size() - 1];
    EXPECT_FALSE(ReadFile(dir / "stderr").empty());
  }
}

TEST_F(FigdumpShape, DrawsTheReviewSheet) {
  int code = 0;
  std::string png = dir / "review.png";
  std::string out = Run({"--shape", "review", "--png", png}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(out, "review sheet: 34 of 34 shapes drawn\n"));
  std::ifstream picture(png, std::ios::binary);
  // Zeroed so that a missing or short picture fails the comparison below. The signature's first
  // byte is not text; the letters are bytes 1 to 3.
  char magic[8] = {};
  picture.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
