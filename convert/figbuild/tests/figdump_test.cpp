// figdump as a user runs it: replaying the record edge cases, the page limit, and the road of
// a drawing part saved by the builder and read back from its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "figbuild/figbuilder.h"
#include "figdumprun.h"
#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::RunCaptured;

using Figdump = figdumprun::Fixture;
using figdumprun::Has;

TEST_F(Figdump, ReplaysTheRecordEdgeCases) {
  int code = 0;
  std::string png = dir / "edges.png";
  std::string out = Run({"--replay", pel::testing::DataPath("edges.calls"), "--png", png}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(out, "[0] polyline mark=1 len=50 attr=0x0800 width=14 colour=0x000000 closure=2 points=4 "
                       "(-15000,-15000) (-14000,-15000) (-14000,-14000) (-15000,-15000)"))
      << out.substr(0, 2000);
  EXPECT_TRUE(Has(out, "[1] polyline mark=1 len=50 attr=0x0800 width=14 colour=0x000000 closure=2 points=4 "
                       "(-13500,-15000) (-12500,-15000) (-12500,-14000) (-13500,-15000)"));
  EXPECT_TRUE(Has(out, "rotation=23030\n"));
  EXPECT_TRUE(Has(out, "[3] ellipse mark=1 len=34 attr=0x0000 width=14 colour=0x000000 centre=(-11000,-14500) "
                       "radii=600,300 angles=0..23040 rotation=0\n"));
  EXPECT_TRUE(Has(out, "[4] bezier mark=1 len=50 attr=0x2000 width=14 colour=0xc00000 anchors=2 "));
  EXPECT_TRUE(Has(out, "[5] bezier mark=1 len=74 attr=0x2000 width=14 colour=0xc00000 anchors=3 "));
  EXPECT_TRUE(Has(out, "[6] bezier mark=1 len=98 attr=0x2000 width=14 colour=0xc00000 anchors=4 "));
  EXPECT_TRUE(Has(out, "call 38: end group -> 1\n"));
  EXPECT_TRUE(Has(out, "call 40: end fillgroup -> 1\n"));
  EXPECT_TRUE(Has(out, "[7] fillgroup mark=1 len=624 members=1 "));
  EXPECT_TRUE(Has(out, "  polyline mark=255 len=578 attr=0x0900 width=14 colour=0x008000 closure=2 points=70 (-13000,-10000)"));
  EXPECT_TRUE(Has(out, "call 63: emit line x500: 0 failed\ncall 64: emit line -> 0\n"));
  EXPECT_TRUE(Has(out, "[8] group mark=1 len=17052 members=500 "));
  EXPECT_TRUE(Has(out, "page 1: 9 records\n"));
  std::ifstream picture(png, std::ios::binary);
  char magic[8] = {};
  picture.read(magic, 8);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

TEST_F(Figdump, The30001stRecordIsDroppedWithSuccessAndLogged) {
  int code = 0;
  std::string out = Run({"--replay", pel::testing::DataPath("limit.calls")}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(out, "call 5: emit line x30000: 0 failed\ncall 6: emit line -> 1\n"));
  EXPECT_TRUE(Has(out, "records handed to the model: 30000, dropped past the page's limit: 1\n"));
  EXPECT_TRUE(Has(out, "page 1: 30000 records\n"));
  std::string log = ReadFile(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
  EXPECT_TRUE(Has(log, "figbuild\twarning")) << log;
  EXPECT_TRUE(Has(log, "figure page full: records past 30000 are dropped")) << log;
}

TEST_F(Figdump, ADemoDrawingSavedByTheBuilderReadsBackFromItsFile) {
  int code = 0;
  std::string file = dir / "demo.stg";
  std::string made = Run({"--demo", "--save", file}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(made, "shapes drawn: 21; saved: yes\n")) << made.substr(0, 300);
  std::string read = Run({"--read", file}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(read, "format 3\n"));
  // The same records as the builder left in the model.
  EXPECT_EQ(read.substr(read.find("page 1:")), made.substr(made.find("page 1:")));
  Run({"--read", file, "--part", "FigureData/foot_data"}, &code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(Has(ReadFile(dir / "stderr"), "no storage foot_data"));
  Run({"--replay", dir / "missing.calls"}, &code);
  EXPECT_EQ(code, 1);
}

TEST_F(Figdump, RefusesABadCallList) {
  pel::testing::WriteFile(dir / "bad.calls", "set recordMark 1\nemit circle\n");
  int code = 0;
  Run({"--replay", dir / "bad.calls"}, &code);
  EXPECT_EQ(code, 2);
  EXPECT_TRUE(Has(ReadFile(dir / "stderr"), "bad.calls:2: unknown call: emit"));
}

TEST_F(Figdump, ShapeRecordsReachTheirHandlersAndTheWriter) {
  int code = 0;
  std::string png = dir / "records.png";
  std::string out = Run({"--records", pel::testing::DataPath("fopt-fsp.bin"), "--png", png}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  EXPECT_TRUE(Has(out, "shape 0 id 1024 type 1 handler Rectangle result 0x00000000\n"
                       "  box (-15984, -15984, -13984, -14784) rotation 0 flips 0 (h 0 v 0) fill yes code 0x00 "
                       "style 0 variant 0 adjust 0 0 0 0\n"))
      << out.substr(0, 1500);
  EXPECT_TRUE(Has(out, "  calls: fill group { polygon 5 pts }\n"));
  EXPECT_TRUE(Has(out, "type 20 handler Line result 0x00000000\n"));
  EXPECT_TRUE(Has(out, "  calls: group { line, fill group { polyline 4 pts } }\n"));
  // The flipped ellipse keeps its 30 degrees (480 sixteenths) and has the linear gradient 0x82.
  EXPECT_TRUE(Has(out, "rotation 480 flips 1 (h 0 v 0) fill yes code 0x82 style 2 variant 0"));
  EXPECT_TRUE(Has(out, "  calls: fill group { ellipse }\n"));
  // The octagon turned a quarter: its box turns, its rotation is 360 - 90 degrees.
  EXPECT_TRUE(Has(out, "box (-10384, -13984, -9584, -11584) rotation 4320 "));
  EXPECT_TRUE(Has(out, "  calls: polygon 9 pts\n"));
  EXPECT_TRUE(Has(out, "  calls: group { fill group { polygon 5 pts }, polyline 4 pts }\n"));
  EXPECT_TRUE(Has(out, "type 129 handler (none) result 0x00000000\n  not drawn\n"));
  EXPECT_TRUE(Has(out, "shapes: 8, failed: 0\npage 1: 7 records\n"));
  EXPECT_GT(ReadFile(png).size(), 1000u);
  // A cut blob reads what is whole and says what is not.
  std::string blob = ReadFile(pel::testing::DataPath("fopt-fsp.bin"));
  pel::testing::WriteFile(dir / "cut.bin", blob.substr(0, blob.size() - 5));
  out = Run({"--records", dir / "cut.bin"}, &code);
  EXPECT_TRUE(Has(out, "damaged record"));
  Run({"--records", dir / "missing.bin"}, &code);
  EXPECT_EQ(code, 1);
}

// The shapes of a LibreOffice-made document reach their handlers with what an independent
// walker of the same records reads: anchors, rotation, flips and adjust values.
TEST_F(Figdump, WordDocumentShapesMatchAnIndependentRecordWalk) {
  std::string doc = pel::testing::DataPath("shapes.doc");
  auto walk = RunCaptured({"/usr/bin/python3", pel::testing::DataPath("shapewalk.py"), doc}, dir.path());
  ASSERT_EQ(walk.code, 0) << ReadFile(dir / "stderr");
  std::string expected = ReadFile(dir / "stdout");
  int code = 0;
  std::string out = Run({"--doc", doc}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  std::string got;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("  source: ", 0) == 0) got += line + "\n";
  EXPECT_EQ(got, expected);
  EXPECT_GE(std::count(expected.begin(), expected.end(), '\n'), 9);
  EXPECT_TRUE(Has(out, "shapes: 11, failed: 0\n"));
  EXPECT_TRUE(Has(out, "type 4 handler Diamond result 0x00000000\n"));
  EXPECT_TRUE(Has(out, "rotation=330 "));
  EXPECT_TRUE(Has(out, "flip=h adjust=1:3000;"));
  // Drawn at its size: the rectangle of 567..2834 twips (1.0 to 5.0 cm) spans 1000 to 4998
  // hundredths of a millimetre, 1600 figure units (1/40 mm), as the converter draws it.
  EXPECT_TRUE(Has(out, "shape 1 id 1026 type 1 handler Rectangle result 0x00000000\n  box (-15984, -15984, -14385, -15185) "))
      << out.substr(0, 600);
}

}  // namespace

namespace {

// --shape on every type the figure builder knows: a type with a generator is drawn (the
// writer takes at least one primitive), with the defaults its handler gives a shape read from
// a file; a type without one says so and exits 1, never "drawn".
TEST_F(Figdump, EveryShapeTypeDrawsOrSaysItDrewNothing) {
  std::vector<uint32_t> drewNothing, failed;
  for (uint32_t type = 0; type <= 202; ++type) {
    int code = 0;
    std::string out = Run({"--shape", std::to_string(type), "--box", "1000,1000,3000,2500"}, &code);
    const bool known = figbuild::ShapeFamilyOf(type, false) != figbuild::ShapeFamily::None;
    const bool drawn = Has(out, "shape " + std::to_string(type) + ": drawn, ");
    EXPECT_EQ(drawn, known) << type << "\n" << out;
    EXPECT_EQ(code, known ? 0 : 1) << type;
    if (!known) {
      EXPECT_TRUE(Has(out, "shape " + std::to_string(type) + ": nothing drawn\n")) << out;
    }
    if (!drawn) (known ? failed : drewNothing).push_back(type);
  }
  EXPECT_TRUE(failed.empty());
  std::printf("%zu types without a generator\n", drewNothing.size());
}

}  // namespace

// A Word document's drawing part, as the converter saves it: figure coordinates are the
// anchor's less the page origin, the text area's top-left corner (the left and top margins).
// margins.doc (LibreOffice, from margins-source.fodt) has a left margin of 1.5 cm, a top margin
// of 3.5 cm and a rectangle whose anchor LibreOffice writes 5 cm from the left and from the top:
// it lies 3.5 cm right of and 1.5 cm below the origin.
TEST_F(Figdump, ASavedDrawingIsPlacedFromTheLeftAndTopMargins) {
  const std::string stg = dir / "margins.stg";
  auto convert = RunCaptured({pel::testing::BinPath("docconv-cli"), pel::testing::DataPath("margins.doc"), stg},
                             dir.path());
  ASSERT_EQ(convert.code, 0) << convert.err;
  int code = 0;
  std::string out = Run({"--read", stg}, &code);
  ASSERT_EQ(code, 0) << ReadFile(dir / "stderr");
  // (3500, 1500) hundredths of a millimetre in figure units: x / 2.5 - 16384.
  EXPECT_TRUE(Has(out, "points=5 (-14984,-15784) (-13385,-15784)")) << out;
}
