// The collector as it is shipped, driven at the display with the driver inside it
// (pel/driveprogram.h): its options sheet page by page, each page shown by a click on its tab,
// and the dialogs behind the pages' buttons (the folder chooser of the save and cache pages, the
// excluded URL and the picture file of the last page), each put through typing, clicks, Tab
// order and mnemonics with real X events and closed; then the version box.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "pel/driveprogram.h"
#include "pel/testing.h"
#include "user/dialogs.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Driven, TheOptionsSheetItsPagesAndTheDialogsBehindThemTakeKeysAndClicks) {
  pel::testing::FreshStateRoot root;
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  pel::testing::ScratchDir work("skiffdrive");
  const std::string frame = "Deepskiff", sheet = U8(u8"設定"), folder = U8(u8"ﾃﾞｨﾚｸﾄﾘの指定"),
                    excluded = U8(u8"無効 URL 追加"), version = U8(u8"バージョン情報");
  const std::vector<pel::testing::DriveStep> steps{
      {frame, 32786},
      {U8(u8"ﾌｧｲﾙ保存"), 1016}, {folder, IDCANCEL},
      {U8(u8"ｷｬｯｼｭ"), 1016},    {folder, IDCANCEL},
      {U8(u8"その他"), 1016},    {excluded, IDCANCEL},
      {sheet, IDCANCEL},
      {frame, 57664},           {version, IDOK},
  };
  pel::testing::DrivenProgram run =
      pel::testing::DriveProgram({pel::testing::BinPath("deepskiff")}, steps, work.path(), {}, 200000);
  std::cout << run.table;
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_FALSE(run.table.empty()) << "no window was driven\n" << run.err;
  for (const std::string& f : run.faults) ADD_FAILURE() << f;
  // The folder chooser of each page, met once each (a window is put to the "raised" check once).
  int folders = 0;
  for (size_t at = 0; (at = run.table.find(folder + "\traised", at)) != std::string::npos; ++at) ++folders;
  EXPECT_EQ(folders, 2) << run.table;
  for (const std::string& title : {frame, sheet, excluded, version}) {
    bool met = false;
    for (const std::string& w : run.windows) met = met || w.find(title) != std::string::npos;
    EXPECT_TRUE(met) << "\"" << title << "\" was not driven";
  }
  // Every page of the sheet, each shown by its tab.
  EXPECT_GE(run.Tried("creep"), 7) << run.table;
}

}  // namespace
