// The collector's toolbar: its buttons in order with one picture each, both sizes, the enabling
// and the tree-view button's state, and its tool tips.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "panes.h"
#include "support.h"
#include "toolbar.h"
#include "user/commctrl.h"
#include "user/user.h"

using namespace deepskiff;

namespace {

TEST(Toolbar, ButtonsSizesEnablingAndTips) {
  InitCommonControls();
  HWND frame = deepskiff_test::TopWindow("ToolbarFrame", 640, 200);
  ASSERT_TRUE(frame);
  for (bool large : {true, false}) {
    HWND bar = CreateCollectorToolbar(frame, large);
    ASSERT_TRUE(bar);
    ASSERT_EQ(SendMessageA(bar, TB_BUTTONCOUNT, 0, 0), kToolbarSlots);
    std::set<int> pictures;
    int separators = 0;
    for (int i = 0; i < kToolbarSlots; ++i) {
      TBBUTTON b{};
      ASSERT_TRUE(SendMessageA(bar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)));
      EXPECT_EQ(b.idCommand, kToolbarOrder[i]);
      if (b.fsStyle & TBSTYLE_SEP) ++separators;
      else pictures.insert(b.iBitmap);
    }
    EXPECT_EQ(separators, 4);
    EXPECT_EQ(pictures.size(), 19u);
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(bar, TB_GETIMAGELIST, 0, 0));
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageList_GetImageCount(images), 19);
    int w = 0, h = 0;
    ImageList_GetIconSize(images, &w, &h);
    EXPECT_EQ(w, large ? 21 : 13);
    EXPECT_EQ(h, w);
    EXPECT_EQ(*pictures.rbegin(), 18);

    // Hidden until shown: no height to lay out.
    EXPECT_EQ(ToolbarHeight(bar), 0);
    ShowWindow(bar, SW_SHOW);
    EXPECT_GT(ToolbarHeight(bar), w);

    UpdateToolbar(bar, [](int id) { return id != kCmdStop && id != kCmdOptions; }, true);
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONENABLED, kCmdStop, 0));
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONENABLED, kCmdOptions, 0));
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONENABLED, kCmdStart, 0));
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONCHECKED, kCmdTreeView, 0));
    UpdateToolbar(bar, [](int) { return true; }, false);
    EXPECT_TRUE(SendMessageA(bar, TB_ISBUTTONENABLED, kCmdStop, 0));
    EXPECT_FALSE(SendMessageA(bar, TB_ISBUTTONCHECKED, kCmdTreeView, 0));

    DestroyWindow(bar);
    ImageList_Destroy(images);
  }

  struct Tip {
    int id;
    const char* text;
  } tips[] = {{kCmdOpenList, "HTMLﾌｧｲﾙ読込"}, {kCmdTreeView, "Viewﾁｪﾝｼﾞ"}, {kCmdHelpContents, "ﾍﾙﾌﾟの目次を開く"},
              {33064, ""}};
  for (const Tip& t : tips) {
    NMTTDISPINFOA info{};
    info.hdr.code = TTN_GETDISPINFOA;
    info.hdr.idFrom = static_cast<UINT_PTR>(t.id);
    ASSERT_TRUE(AnswerToolTip(reinterpret_cast<LPARAM>(&info)));
    EXPECT_STREQ(info.lpszText, t.text) << t.id;
  }
  NMHDR other{};
  other.code = NM_CLICK;
  EXPECT_FALSE(AnswerToolTip(reinterpret_cast<LPARAM>(&other)));
  DestroyWindow(frame);
}

}  // namespace
