// figdump's .ppt mode as a user runs it, on compound files of the figure seeds: what each
// PowerPoint 97 shape came to, and the pages of a PowerPoint 95 deck.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures.h"
#include "pel/testing.h"

using namespace slideconv::test;

namespace {

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class FigdumpPpt : public ::testing::Test {
 protected:
  pel::testing::ScratchDir dir;
  std::string Run(const std::string& file, const GUID& cls, const std::string& seed, int* code,
                  const std::u16string& stream = u"PowerPoint Document") {
    std::string path = WriteDeck(dir / file, cls, {{stream, pel::testing::ReadFile(pel::testing::DataPath(seed))}});
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), path, "--png", dir / "page.png"}, dir.path());
    *code = run.code;
    return pel::testing::ReadFile(dir / "stdout");
  }
};

}  // namespace

TEST_F(FigdumpPpt, PowerPoint97ShapesAsTheReaderSawThem) {
  int code = 0;
  std::string out = Run("slides.ppt", kClass97, "fuzz-slideconv_ppt97/figure", &code);
  ASSERT_EQ(code, 0) << pel::testing::ReadFile(dir / "stderr") << out;
  // A master placeholder goes with its text; the text box beside it is drawn.
  EXPECT_TRUE(Has(out, "shape type 1: master placeholder, skipped with its text\n")) << out;
  EXPECT_TRUE(Has(out, "shape type 202 anchor (5, 5, 50, 50)")) << out;
  // The ellipse of two nested groups lands where its groups place it; its fill is scheme entry 2.
  EXPECT_TRUE(Has(out, "shape type 3 anchor (350, 225, 600, 350) filled 1 line 1 fill 0x020222")) << out;
  // An 800 × 400 ellipse's text rectangle is inset by an eighth on each side.
  EXPECT_TRUE(Has(out, "shape type 3 anchor (1000, 1000, 1800, 1400)")) << out;
  EXPECT_TRUE(Has(out, "  text rect (1100, 1050, 1700, 1350) size 24 flags 0: \"oval\"\n")) << out;
  EXPECT_TRUE(Has(out, "PowerPoint 97: result 0x00000000, 2 pages\n")) << out;
}

TEST_F(FigdumpPpt, PowerPoint95Pages) {
  int code = 0;
  std::string out = Run("slides95.ppt", kClass95, "fuzz-slideconv_ppt95/figure", &code);
  ASSERT_EQ(code, 0) << pel::testing::ReadFile(dir / "stderr") << out;
  EXPECT_TRUE(Has(out, "master lists 3\n")) << out;
  EXPECT_TRUE(Has(out, "PowerPoint 95: result 0x00000000, 3 pages\n")) << out;
  EXPECT_TRUE(Has(out, "page 11:")) << out;
}

TEST_F(FigdumpPpt, PowerPoint4Pages) {
  int code = 0;
  std::string out = Run("slides4.ppt", kNoClass, "fuzz-slideconv_pp4/figure", &code, u"PP40");
  ASSERT_EQ(code, 0) << pel::testing::ReadFile(dir / "stderr") << out;
  // Seven objects a pass (the group's two children among them) for the master and two slides;
  // the master's one ordinary text, each slide's and its title (text kind 2).
  EXPECT_TRUE(Has(out, "objects 21, texts 5\n")) << out;
  EXPECT_TRUE(Has(out, "PowerPoint 4: result 0x00000000, 2 pages\n")) << out;
}

// The picture of a LibreOffice deck is the slide (28 x 15.75 cm, wider than high), not an A4
// portrait page that cut off the slide's right part.
TEST(FigdumpPptCanvas, ThePictureIsTheSlide) {
  pel::testing::ScratchDir dir("canvas");
  const std::string png = dir / "deck.png";
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), Unpacked("deck3.ppt", dir), "--png", png},
                                       dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string bytes = pel::testing::ReadFile(png);
  ASSERT_GE(bytes.size(), 24u);
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  // The slide's size in master units, as the converter's paper takes it (x 40 / 24), at 0.1.
  EXPECT_EQ(be32(16), 1058u);
  EXPECT_EQ(be32(20), 595u);
  // The shapes' text is drawn: black ink in the boxes where the words stand.
  auto counts = pel::testing::RunCaptured({"/usr/bin/python3", pel::testing::DataPath("pngink.py"), png,
                                           "80,40,400,150", "80,190,400,340", "235,190,330,290", "500,190,980,560"},
                                          dir.path());
  ASSERT_EQ(counts.code, 0) << counts.err;
  int title = 0, outline = 0, japanese = 0, empty = -1;
  ASSERT_EQ(std::sscanf(counts.out.c_str(), "%d %d %d %d", &title, &outline, &japanese, &empty), 4) << counts.out;
  EXPECT_GT(title, 50);     // "Title 1" in the title's box
  EXPECT_GT(outline, 100);  // the outline's two lines
  EXPECT_GT(japanese, 20);  // the Japanese words after "Point 1", not a missing-glyph box
  EXPECT_EQ(empty, 0);      // nothing on the box's empty part
}

// The master's text styles reach the slide's placeholder texts: LibreOffice's deck
// (masterstyles-source.fodp) has a 40-point red title style and a 20-point blue body style,
// and its slide's texts are a title and a body placeholder; the slide follows its master's
// colour scheme, a flag its texts carry (text flags 2).
TEST(FigdumpPptText, PlaceholderTextsTakeTheMastersStyles) {
  pel::testing::ScratchDir dir("masterstyles");
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), Unpacked("masterstyles.ppt", dir)}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("units=20 flags=0x2 flags2=1 fonts=1 run1 size=40 colour=0x0000c0\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("units=11 flags=0x2 flags2=1 fonts=1 run1 size=20 colour=0xc00000\n"), std::string::npos)
      << run.out;
  // Texts of other shapes keep the defaults (LibreOffice's text boxes of deck3).
  auto plain = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), Unpacked("deck3.ppt", dir)}, dir.path());
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(plain.out.find("units=8 flags=0x2 flags2=1 fonts=1 run1 size=24 colour=0x000000\n"), std::string::npos)
      << plain.out;
}

// A slide that follows the title master takes the centred styles: the same deck with its slide
// pointed at a master other than the main one (its SlideAtom's master id changed in place)
// lays its body text out in the centred body style, 32 points and black.
TEST(FigdumpPptText, ASlideOfTheTitleMasterTakesTheCentredStyles) {
  pel::testing::ScratchDir dir("titlemaster");
  std::string deck = pel::testing::ReadFile(Unpacked("masterstyles.ppt", dir));
  // The slide's atom: version 2, type 1007, 24 bytes; master id 0x80000000 at data offset 12.
  const std::string atom("\x02\x00\xef\x03\x18\x00\x00\x00\x00\x00\x00\x00\x0d\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80", 24);
  const size_t at = deck.find(atom);
  ASSERT_NE(at, std::string::npos);
  deck[at + 20] = 0x05;
  const std::string path = dir / "titlemaster.ppt";
  pel::testing::WriteFile(path, deck);
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), path}, dir.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("units=20 flags=0x2 flags2=1 fonts=1 run1 size=40 colour=0x0000c0\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("units=11 flags=0x2 flags2=1 fonts=1 run1 size=32 colour=0x000000\n"), std::string::npos)
      << run.out;
}
