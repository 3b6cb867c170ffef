// The collector's menus: the main menu's drop-downs in order, the site tree menu's greying by
// the selection, the commands' status texts and tool tips, and the clipboard's plain text.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "menus.h"
#include "user/user.h"

using namespace deepskiff;

namespace {

std::vector<int> Ids(HMENU menu) {
  std::vector<int> ids;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) ids.push_back(static_cast<int>(GetMenuItemID(menu, i)));
  return ids;
}

bool Grayed(HMENU menu, int id) { return (GetMenuState(menu, static_cast<UINT>(id), MF_BYCOMMAND) & MF_GRAYED) != 0; }

TEST(Menus, MainMenuHoldsItsDropDownsInOrder) {
  HMENU bar = BuildMainMenu();
  ASSERT_EQ(GetMenuItemCount(bar), 6);
  const std::vector<std::vector<int>> want = {{57601, 57604, 32790, 32901, 0, 57665},
                                              {57635, 57634, 57637},
                                              {32785, 32774},
                                              {32787, 32788, 32789, 33056},
                                              {59392, 59393, 32900, 0, 32786, 32972, 32974},
                                              {32841, 32983, 33092, 0, 57664}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Ids(GetSubMenu(bar, i)), want[i]) << i;
  DestroyMenu(bar);
  HMENU list = BuildReceivedListMenu();
  EXPECT_EQ(Ids(list), (std::vector<int>{33074, 33071, 33101, 0, 33064}));
  DestroyMenu(list);
  HMENU rtree = BuildReceivedTreeMenu();
  EXPECT_EQ(Ids(rtree), (std::vector<int>{33075, 33073, 0, 33072}));
  DestroyMenu(rtree);
  EXPECT_EQ(CommandStatusText(32785), "ｵｰﾄﾊﾟｲﾛｯﾄを開始します");
  EXPECT_EQ(CommandToolTip(32785), "ｵｰﾄﾊﾟｲﾛｯﾄの開始");
  EXPECT_EQ(CommandToolTip(33064), "");
  EXPECT_EQ(CommandStatusText(33066), "");
}

TEST(Menus, SiteTreeMenuGreysByTheSelection) {
  InitCommonControls();
  HWND tree = CreateWindowExA(0, WC_TREEVIEWA, "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HTREEITEM on = InsertTreeItem(tree, nullptr, "on", kImageFolder);
  HTREEITEM off = InsertTreeItem(tree, nullptr, "off", kImageFolder | kImageOwnOff);
  HTREEITEM url = InsertTreeItem(tree, nullptr, "http://u/", 0);
  HMENU menu = BuildSiteTreeMenu();
  EXPECT_EQ(Ids(menu), (std::vector<int>{33062, 33090, 33076, 0, 33066, 33067, 0, 33091, 32982, 0, 32980, 33077}));
  struct Case {
    HTREEITEM sel;
    bool urlsOnly, onOff;
  } cases[] = {{on, true, true}, {off, true, false}, {url, false, false}};
  for (const Case& c : cases) {
    SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(c.sel));
    UpdateSiteTreeMenu(menu, tree);
    EXPECT_EQ(!Grayed(menu, kCmdTreeDeleteUrls), c.urlsOnly);
    EXPECT_EQ(!Grayed(menu, kCmdTreeFolderOn), c.onOff);
    EXPECT_EQ(!Grayed(menu, kCmdTreeFolderOff), c.onOff);
    EXPECT_FALSE(Grayed(menu, kCmdTreeCopy));
  }
  DestroyMenu(menu);
  DestroyWindow(tree);
}

TEST(Menus, ClipboardTakesAndGivesPlainText) {
  ASSERT_EQ(PutClipboardText(nullptr, "http://a/\r\nhttp://b/"), nullptr);
  std::string text;
  const char* message = nullptr;
  ASSERT_TRUE(GetClipboardText(nullptr, &text, &message));
  EXPECT_EQ(text, "http://a/\r\nhttp://b/");
  // Held open elsewhere: the message, not an empty paste.
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::thread other([&] { EXPECT_FALSE(GetClipboardText(nullptr, &text, &message)); });
  other.join();
  CloseClipboard();
  EXPECT_STREQ(message, "クリップボードが開けませんでした。");
}

}  // namespace
