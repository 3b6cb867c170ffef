// The manager as it is shipped, driven at the display with the driver inside it
// (pel/driveprogram.h): the question at start, its frame, and every dialog its menu opens (a box
// of the registry listed and picked by its row first, the wizard through a page and back), each
// put through typing, clicks, Tab order, mnemonics and the menu bar by pointer with real X
// events, and closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "app.h"
#include "boxregistry/boxregistry.h"
#include "pel/driveprogram.h"
#include "pel/testing.h"
#include "user/dialogs.h"

namespace {

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(Driven, TheFrameAndTheDialogsOfItsMenuTakeKeysAndClicks) {
  pel::testing::FreshStateRoot root;
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  pel::testing::ScratchDir work("keeperdrive");
  // One box, built, so that what a box's row offers is on the menu too.
  DBRecord box = {};
  std::snprintf(box.Name, sizeof box.Name, "%s", "Alpha");
  std::snprintf(box.Path, sizeof box.Path, "%s", "D:\\P\\Alpha");
  box.Inuse = 1, box.Lang = 1, box.Status = 3;
  box.Create = 1767225600, box.LastUpdate = -1, box.LastRefresh = -1;
  boxkeeper::SetRegistryRoots();
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(1, &box), 0);
  // The question at start (the scheduler is not running), titled as the frame is, declined; the
  // box's row clicked, as a person picks the box the file menu's commands are for; then each
  // dialog of the menu opened from the frame, driven and closed (cancelled where it can be).
  const std::string frame = "dizuriziraz";
  struct Opened {
    int command;
    const char8_t* title;
    int close = IDCANCEL;
  } const opened[] = {
      {32773, u8"情報ﾎﾞｯｸｽの新規作成"},     {32817, u8"登録情報から作成"},   {32816, u8"登録情報の取り込み"},
      {32815, u8"登録情報の書き出し"},       {32803, u8"更新対象の追加"},     {32805, u8"Alphaのﾌﾟﾛﾊﾟﾃｨ", IDOK},
      {32786, u8"情報ﾎﾞｯｸｽの切り替え"},       {32794, u8"ブラウザの選択"},     {32793, u8"メールの情報取得の設定"},
      {32796, u8"通信ﾛｸﾞの情報取得の設定"}, {32810, u8"ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ"},   {32798, u8"ｵﾌﾟｼｮﾝ"},
      {57664, u8"ﾊﾞｰｼﾞｮﾝ情報", IDOK},
  };
  std::vector<pel::testing::DriveStep> steps{{frame, IDNO}, {frame, 993}};
  std::vector<std::string> windows{frame + " - "};
  for (const Opened& o : opened) {
    const std::string title = reinterpret_cast<const char*>(o.title);
    steps.push_back({frame, o.command});
    if (o.command == 32805) {
      // The name's change behind the properties.
      steps.push_back({title, 1008});
      steps.push_back({U8(u8"ﾌﾟﾛﾊﾟﾃｨ変更"), IDCANCEL});
      windows.push_back(U8(u8"Alphaのﾌﾟﾛﾊﾟﾃｨ変更"));
    }
    steps.push_back({title, o.close});
    windows.push_back(title);
  }
  // The wizard: sources chosen and files ticked on its first page, the next page and back again
  // (each page a window of its own that takes the last one's place), then cancelled.
  const std::string start = U8(u8"設定開始");
  for (const pel::testing::DriveStep& s : std::vector<pel::testing::DriveStep>{
           {frame, 32802}, {start, 1003}, {start, 1005}, {start, 1001}, {U8(u8"アイテムの選択"), 1002}, {start, IDCANCEL}})
    steps.push_back(s);
  windows.push_back(start);
  windows.push_back(U8(u8"アイテムの選択"));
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
