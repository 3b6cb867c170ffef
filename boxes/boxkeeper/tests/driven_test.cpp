// The manager as it is shipped, driven at the display with the driver inside it
// (pel/driveprogram.h): its frame and every dialog its menu opens, each put through typing,
// clicks, Tab order, mnemonics and the menu bar by pointer with real X events, and closed.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "pel/driveprogram.h"
#include "pel/testing.h"
#include "user/dialogs.h"

namespace {

TEST(Driven, TheFrameAndTheDialogsOfItsMenuTakeKeysAndClicks) {
  pel::testing::FreshStateRoot root;
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  pel::testing::ScratchDir work("keeperdrive");
  // The question at start (the scheduler is not running), titled as the frame is, declined; then
  // each dialog of the menu opened from the frame, driven and cancelled.
  const std::string frame = "dizuriziraz";
  struct Opened {
    int command;
    const char8_t* title;
  } const opened[] = {
      {32773, u8"情報ﾎﾞｯｸｽの新規作成"}, {32798, u8"ｵﾌﾟｼｮﾝ"},         {32794, u8"ブラウザの選択"},
      {32793, u8"メールの情報取得の設定"}, {32796, u8"通信ﾛｸﾞの情報取得の設定"}, {57664, u8"ﾊﾞｰｼﾞｮﾝ情報"},
      {32786, u8"情報ﾎﾞｯｸｽの切り替え"},   {32803, u8"更新対象の追加"},       {32810, u8"ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ"},
      {32817, u8"登録情報から作成"},
  };
  std::vector<pel::testing::DriveStep> steps{{frame, IDNO}};
  std::vector<std::string> windows{frame + " - "};
  for (const Opened& o : opened) {
    const std::string title = reinterpret_cast<const char*>(o.title);
    steps.push_back({frame, o.command});
    steps.push_back({title, o.command == 57664 ? IDOK : IDCANCEL});
    windows.push_back(title);
  }
  pel::testing::DrivenProgram run =
      pel::testing::DriveProgram({pel::testing::BinPath("boxkeeper")}, steps, work.path(), {}, 200000);
  std::cout << run.table;
  EXPECT_EQ(run.code, 0) << run.err;
  ASSERT_FALSE(run.table.empty()) << "no window was driven\n" << run.err;
  for (const std::string& f : run.faults) ADD_FAILURE() << f;
  for (const std::string& title : windows) {
    bool met = false;
    for (const std::string& w : run.windows) met = met || w.find(title) != std::string::npos;
    EXPECT_TRUE(met) << "\"" << title << "\" was not driven";
  }
}

}  // namespace
