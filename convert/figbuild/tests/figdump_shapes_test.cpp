// figdump on one shape of every flowchart and callout type and the arcs, as a user runs it.
#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"

namespace {

using pel::testing::ReadFile;

TEST(FigdumpShapes, EveryFlowchartAndCalloutTypeIsDrawn) {
  pel::testing::ScratchDir dir;
  std::string png = dir / "flowcallouts.png";
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("figdump"), "--records",
                                        pel::testing::DataPath("flowcallouts.bin"), "--png", png},
                                       dir.path());
  ASSERT_EQ(run.code, 0) << ReadFile(dir / "stderr");
  std::string out = ReadFile(dir / "stdout");
  EXPECT_NE(out.find("shapes: 50, failed: 0\n"), std::string::npos) << out.substr(0, 2000);
  // Needed beside the failure count: a shape whose type has no handler prints "not drawn" and
  // still leaves "failed: 0".
  EXPECT_EQ(out.find("not drawn"), std::string::npos);
  // The space after each name makes it match whole, and "handler " directly before it keeps Arc
  // from being found in a BlockArc line.
  for (const char* handler : {"handler Arc ", "handler BlockArc ", "handler CloudCallout ", "handler Flowchart ",
                              "handler LineCallout ", "handler WedgeEllipseCallout "})
    EXPECT_NE(out.find(handler), std::string::npos) << handler;
  // Checks only that a picture of some size was written, not what it shows.
  EXPECT_GT(ReadFile(png).size(), 1000u);
}

}  // namespace
