// figdump as a user runs it: replaying the record edge cases, the page limit, and the road of
// a drawing part saved by the builder and read back from its file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::RunCaptured;

class Figdump : public ::testing::Test {
 protected:
  pel::testing::ScratchDir dir;
  std::string Run(std::vector<std::string> args, int* code) {
    args.insert(args.begin(), pel::testing::BinPath("figdump"));
    auto run = RunCaptured(args, dir.path());
    *code = run.code;
    return ReadFile(dir / "stdout");
  }
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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

}  // namespace
