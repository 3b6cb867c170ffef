// Every program's main window, and what its commands open, driven at the display with real X
// events as it is shipped (the driver loaded into it, pel/driveprogram.h; the test
// "gallery_tests.display-programs", under openbox and the tests' input method): typing, clicks,
// Tab order, mnemonics, the menu bar by pointer, a window shown active on top, a page change
// where the last page was, the X window showing what the layer drew. Every fault fails.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "pel/driveprogram.h"
#include "pel/testing.h"

namespace {

// Titles are UTF-8 (narrow literals are the programs' code page).
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

struct Program {
  const char* name;
  std::vector<pel::testing::DriveStep> steps;  // what lies behind the main window's commands
  std::vector<std::string> windows;            // titles (a part) that must have been driven
};

void Drive(const Program& p) {
  pel::testing::FreshStateRoot root;
  // Installed as a person has it (the help and the suite's keys), so no warning comes first.
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  pel::testing::ScratchDir work("programdrive");
  pel::testing::DrivenProgram run =
      pel::testing::DriveProgram({pel::testing::BinPath(p.name)}, p.steps, work.path());
  SCOPED_TRACE(p.name);
  std::cout << run.table;
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_FALSE(run.table.empty()) << "no window was driven\n" << run.err;
  for (const std::string& f : run.faults) ADD_FAILURE() << f;
  for (const std::string& title : p.windows) {
    bool met = false;
    for (const std::string& w : run.windows) met = met || w.find(title) != std::string::npos;
    EXPECT_TRUE(met) << "\"" << title << "\" was not driven";
  }
}

TEST(ProgramDrive, OnTheDisplayTheCollector) {
  // The options sheet (every page by its tab) and the version box.
  Drive({"deepskiff", {{"Deepskiff", 32786}, {"Deepskiff", 57664}}, {"Deepskiff", U8(u8"設定"), U8(u8"バージョン情報")}});
}

TEST(ProgramDrive, OnTheDisplayTheLinkEditor) {
  // A folder made.
  const std::string frame = U8(u8"リンク集作成");
  Drive({"linkshelf", {{frame, 32772}}, {frame, U8(u8"ﾌｫﾙﾀﾞの作成")}});
}

TEST(ProgramDrive, OnTheDisplayTheViewer) { Drive({"lookwell", {}, {"Lookwell"}}); }

}  // namespace
