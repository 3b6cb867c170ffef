// Every shape type the builder draws, beside LibreOffice's own drawing of the same file: a deck
// LibreOffice wrote (data/shapetable.ppt.gz, remade with data/shapetable.py) is drawn by figdump,
// and each type again alone with figdump --shape; each ink box must lie within a millimetre of
// LibreOffice's (data/shapetable.soffice.txt), save the few whose outline differs on purpose,
// which the script names with their reason.
#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"

namespace {

TEST(FigdumpShapeTable, EveryTypeLiesWhereLibreOfficeDrawsIt) {
  pel::testing::ScratchDir dir("shapetable");
  auto run = pel::testing::RunCaptured({"/usr/bin/python3", pel::testing::DataPath("shapetable.py"), "--check",
                                        pel::testing::BinPath("figdump"), dir.path()},
                                       dir.path());
  const std::string table = pel::testing::ReadFile(dir / "stdout");
  EXPECT_EQ(run.code, 0) << table << pel::testing::ReadFile(dir / "stderr");
  // The table covers every type: 147 presets and connectors and the two edited outlines.
  size_t rows = 0;
  for (size_t at = table.find('\n'); at != std::string::npos; at = table.find('\n', at + 1)) ++rows;
  EXPECT_EQ(rows, 1u + 148u) << table;
}

}  // namespace
