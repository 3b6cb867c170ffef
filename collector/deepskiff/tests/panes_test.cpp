// The view's panes: layout by the splitter, the Tab order in list and tree mode, enabling by
// focus, copy and paste by focus, the URL box's add command, a dropped list file, the wheel.
#include <gtest/gtest.h>

#include "panes.h"
#include "accessdesk/accessdesk.h"
#include "pel/testing.h"
#include "support.h"
#include "settings.h"
#include "user/clipboard.h"
#include "user/controls.h"
#include "user/user.h"

using namespace deepskiff;

namespace {

// Each test gets a fresh 600 by 400 view with a drop-down URL box, and CCollectorPanes builds its
// panes inside it. The tests push the panes through public methods and plain window messages, then
// read the results back from the controls themselves, so both the class and the windows it drives
// are checked. Expected sizes derive from the view's 600 by 400. The focused window and the crawl
// state are passed in as arguments, so no test has to move the real focus or run a crawl.
struct Panes : ::testing::Test {
  HWND view = nullptr, box = nullptr;
  CCollectorPanes panes;
  void SetUp() override {
    InitCommonControls();
    view = deepskiff_test::TopWindow("PanesView", 600, 400);
    // IsWindowVisible is true only if the parents are visible as well, so the pane checks after
    // SetTreeMode need the view shown.
    ShowWindow(view, SW_SHOW);
    box = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 0, 300, 200, view, nullptr,
                          nullptr, nullptr);
    // A fatal failure here ends SetUp and keeps the test body from running on null windows;
    // TearDown still runs.
    ASSERT_TRUE(view && box);
    ASSERT_TRUE(panes.Create(view, box));
  }
  // The combo is a child of the view and goes with it. The panes member is destroyed later, with
  // the fixture, when the view no longer exists.
  void TearDown() override { DestroyWindow(view); }
  // Gives screen coordinates, so callers compare edges and differences, which hold wherever the
  // view stands.
  static RECT Place(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
  }
};

TEST_F(Panes, LayoutAndTabOrderFollowTheShownPane) {
  // The split starts at half of 600. Each pane ends 3 pixels from it: the tree is 300 - 3 = 297
  // wide and the list 600 - 303 = 297. The height is 400 less the 24 of the status bar, 376.
  EXPECT_EQ(panes.Split(), 300);
  RECT tree = Place(panes.SiteTree()), list = Place(panes.Received().Window());
  EXPECT_EQ(tree.right - tree.left, 297);
  EXPECT_EQ(tree.bottom - tree.top, 376);
  EXPECT_EQ(list.right - list.left, 297);
  // The view's status bar: 24 pixels along the bottom, 100 wider than the view, parts to 270,
  // 610 and the edge; texts reach it only when they change.
  RECT bar = Place(panes.StatusBar()), view_r;
  GetClientRect(view, &view_r);
  EXPECT_EQ(bar.bottom - bar.top, 24);
  EXPECT_EQ(bar.right - bar.left, view_r.right + 100);
  EXPECT_EQ(bar.top, tree.bottom);
  int parts[4] = {};
  // The message returns the number of parts and fills in their right edges; an edge of -1 means
  // that the part runs to the bar's border.
  ASSERT_EQ(SendMessageA(panes.StatusBar(), SB_GETPARTS, 4, reinterpret_cast<LPARAM>(parts)), 4);
  EXPECT_EQ(parts[0], 270);
  EXPECT_EQ(parts[1], 610);
  EXPECT_EQ(parts[2], -1);
  const std::string texts[3] = {"巡回中です...", "", "12,345 Bytes"};
  panes.ShowStatus(texts);
  char got[64] = {};
  // The 2 is the part's index, so this reads the third text. The message carries no buffer size,
  // so the buffer must be large enough for it.
  SendMessageA(panes.StatusBar(), SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(got));
  EXPECT_STREQ(got, "12,345 Bytes");
  // A split beyond the view is held 3 pixels short of its right edge: 600 - 3 = 597.
  panes.SetSplit(1000);
  EXPECT_EQ(panes.Split(), 597);

  const HWND site = panes.SiteTree(), rlist = panes.Received().Window(), rtree = panes.ReceivedTreeWindow();
  // One Tab press per row. Forward goes site tree, received pane, URL box and round again, and
  // back is the reverse. The received pane is the list or the tree according to the mode, and a
  // null focus enters at the site tree.
  struct Step {
    bool treeMode;
    HWND from;
    bool back;
    HWND to;
  } steps[] = {{false, site, false, rlist}, {false, rlist, false, box},  {false, box, false, site},
               {false, nullptr, false, site}, {false, site, true, box},  {false, rlist, true, site},
               {false, box, true, rlist},  {true, site, false, rtree}, {true, rtree, false, box},
               {true, box, true, rtree},   {true, rtree, true, site}};
  // The last row leaves tree mode on, and the two visibility checks after the loop rely on that.
  for (const Step& s : steps) {
    panes.SetTreeMode(s.treeMode);
    EXPECT_EQ(panes.NextFocus(s.from, s.back), s.to) << s.treeMode << " " << s.back;
  }
  EXPECT_TRUE(IsWindowVisible(rtree));
  EXPECT_FALSE(IsWindowVisible(rlist));
}

// Each pane draws its icons from its own list: the count and the sides its image numbers need,
// and the states of one item kind drawn apart.
TEST_F(Panes, ImageListsCoverEveryImageNumber) {
  // Tree and list views have separate messages and selectors for their image lists, so each case
  // carries its own pair.
  struct Case {
    HWND pane;
    UINT message;
    WPARAM which;
    int count, w, h;
  } cases[] = {{panes.SiteTree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 8, 16, 16},
               {panes.Received().Window(), LVM_GETIMAGELIST, LVSIL_SMALL, 7, 24, 16},
               {panes.ReceivedTreeWindow(), TVM_GETIMAGELIST, TVSIL_NORMAL, 8, 16, 16}};
  for (const Case& c : cases) {
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(c.pane, c.message, c.which, 0));
    ASSERT_TRUE(images);
    EXPECT_EQ(ImageList_GetImageCount(images), c.count);
    int w = 0, h = 0;
    ImageList_GetIconSize(images, &w, &h);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  // The accessor must return the very handle that the list control holds, not an equal copy.
  EXPECT_EQ(panes.ReceivedListImages(), reinterpret_cast<HIMAGELIST>(SendMessageA(panes.Received().Window(), LVM_GETIMAGELIST, LVSIL_SMALL, 0)));
  // A URL on, off and under a switched-off folder look different.
  auto site = reinterpret_cast<HIMAGELIST>(SendMessageA(panes.SiteTree(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  HDC screen = GetDC(nullptr), dc = CreateCompatibleDC(screen);
  // Made compatible with the screen, not with the new memory DC: that DC starts with a monochrome
  // bitmap, and a bitmap compatible with it would lose the colours.
  HBITMAP bmp = CreateCompatibleBitmap(screen, 16 * 8, 16);
  HGDIOBJ old = SelectObject(dc, bmp);
  RECT all{0, 0, 16 * 8, 16};
  // A new bitmap's contents are undefined and transparent drawing leaves pixels untouched, so
  // without one common background the pictures could differ by chance.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  for (int i = 0; i < 8; ++i) ImageList_Draw(site, i, dc, 16 * i, 0, ILD_TRANSPARENT);
  // Turns cell i, whose left edge is 16 * i, into a string of its pixel values. The commas keep
  // neighbouring numbers from running together.
  auto picture = [&](int i) {
    std::string px;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) px += std::to_string(GetPixel(dc, 16 * i + x, y)) + ",";
    return px;
  };
  // Compares each of the 28 pairs once.
  for (int a = 0; a < 8; ++a)
    for (int b = a + 1; b < 8; ++b) EXPECT_NE(picture(a), picture(b)) << a << " " << b;
  // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(Panes, EnablingCopyAndPasteFollowTheFocus) {
  const HWND site = panes.SiteTree(), rlist = panes.Received().Window();
  EXPECT_FALSE(panes.Enabled(kCmdDeleteAll, site, false));  // Home with an empty tree does nothing
  EXPECT_FALSE(panes.Enabled(kCmdSaveList, nullptr, false));
  // The last argument stands for a running crawl: Start needs it false and Stop needs it true.
  EXPECT_TRUE(panes.Enabled(kCmdStart, nullptr, false));
  EXPECT_FALSE(panes.Enabled(kCmdStart, nullptr, true));
  EXPECT_TRUE(panes.Enabled(kCmdStop, nullptr, true));
  // The image number tells the two kinds apart: this item is a folder, and the one with image 0 is
  // a URL that can be copied.
  HTREEITEM folder = InsertTreeItem(site, nullptr, "f", kImageFolder);
  HTREEITEM url = InsertTreeItem(site, folder, "http://u/", 0);
  EXPECT_TRUE(panes.Enabled(kCmdDeleteAll, nullptr, false));
  EXPECT_FALSE(panes.Enabled(kCmdDelete, site, false));  // nothing selected
  SendMessageA(site, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(folder));
  EXPECT_TRUE(panes.Enabled(kCmdDelete, site, false));
  EXPECT_FALSE(panes.Enabled(kCmdDelete, rlist, false));
  EXPECT_FALSE(panes.Enabled(kCmdCopy, site, false));  // a folder
  SendMessageA(site, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(url));
  EXPECT_TRUE(panes.Enabled(kCmdCopy, site, false));
  EXPECT_EQ(panes.CopyText(site), "http://u/");

  CrawlResultRecord r;
  r.type = 1026;
  r.url = "http://row/";
  // The first row appended calls this hook, so it is set before AppendNotice.
  panes.Received().saveCacheIndex = [] {};
  panes.Received().AppendNotice(r);
  EXPECT_FALSE(panes.Enabled(kCmdSaveSelected, rlist, false));
  EXPECT_FALSE(panes.Enabled(kCmdCopy, rlist, false));
  // LVM_SETITEMSTATE reads only state and stateMask from the structure; the row is its wParam.
  LVITEMA it{};
  it.state = it.stateMask = LVIS_SELECTED;
  SendMessageA(rlist, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&it));
  EXPECT_TRUE(panes.Enabled(kCmdSaveSelected, rlist, false));
  EXPECT_TRUE(panes.Enabled(kCmdReceivedToSend, rlist, false));
  // The row is still selected, but the focus is in the site tree, and the command follows the
  // focus.
  EXPECT_FALSE(panes.Enabled(kCmdSaveSelected, site, false));
  EXPECT_TRUE(panes.Enabled(kCmdCopy, rlist, false));
  EXPECT_EQ(panes.CopyText(rlist), "http://row/");

  // Cut and copy elsewhere follow the URL box's selection; paste needs text on the clipboard
  // and no received pane in focus.
  SetWindowTextA(box, "http://box/");
  // Selects characters 0 to 4, "http", so Cut and Copy have something to take when no pane has the
  // focus.
  SendMessageA(box, CB_SETEDITSEL, 0, MAKELPARAM(0, 4));
  EXPECT_TRUE(panes.Enabled(kCmdCut, nullptr, false));
  EXPECT_FALSE(panes.Enabled(kCmdCut, site, false));
  EXPECT_TRUE(panes.Enabled(kCmdCopy, nullptr, false));
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // The clipboard needs movable memory. The text is 9 + 2 + 9 = 20 characters and a terminator,
  // within the 32 bytes.
  HGLOBAL h = GlobalAlloc(GHND, 32);
  strcpy(static_cast<char*>(GlobalLock(h)), "http://p/\r\nhttp://q/");
  GlobalUnlock(h);
  // The system owns the block from here on, so the test must not free it.
  SetClipboardData(CF_TEXT, h);
  CloseClipboard();
  EXPECT_TRUE(panes.Enabled(kCmdPaste, site, false));
  EXPECT_TRUE(panes.Enabled(kCmdPaste, nullptr, false));
  EXPECT_FALSE(panes.Enabled(kCmdPaste, rlist, false));
  // Paste with no focused window is the URL box's.
  EXPECT_FALSE(panes.PasteIntoTree(nullptr, "http://p/\r\nhttp://q/"));
  EXPECT_TRUE(panes.PasteIntoTree(site, "http://p/\r\nhttp://q/"));
  // The URL inserted above and the two pasted lines make 3; the paste refused for the null window
  // added nothing.
  EXPECT_EQ(CountTakenUrls(site), 3);
}

TEST_F(Panes, UrlBoxAddDropAndWheel) {
  SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("file:///c:/a.htm"));
  SendMessageA(box, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("http://old/"));
  // An older spelling of the same file: the bar becomes a colon and the backslash a slash, so it
  // matches the entry already in the box.
  SetWindowTextA(box, "file:///c|\\a.htm");
  panes.AddFromUrlBox();
  EXPECT_EQ(TreeItemText(panes.SiteTree(), TreeNext(panes.SiteTree(), TVGN_ROOT, nullptr)), "file:///c:/a.htm");
  // The count stays at 2 because the matching entry moves to the top and is not added again.
  EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 2);
  char first[64] = {};
  SendMessageA(box, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(first));
  EXPECT_STREQ(first, "file:///c:/a.htm");
  char now[64] = {};
  GetWindowTextA(box, now, sizeof now);
  EXPECT_STREQ(now, "");
  SetWindowTextA(box, "not a url");
  panes.AddFromUrlBox();
  EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 2);

  // A list file dropped on the view (a scripted WM_DROPFILES).
  pel::testing::ScratchDir dir("panes");
  pel::testing::WriteFile(dir / "list.htm", "<DL>\r\n<DT><A HREF=\"http://dropped/\">x</A>\r\n</DL>\r\n");
  const std::string path = dir / "list.htm";
  const char* names[] = {path.c_str()};
  ASSERT_TRUE(PelDropFiles(panes.SiteTree(), names, 1, POINT{3, 3}));
  MSG m{};
  // The filter takes only the drop message. It waits in the view's queue although the files were
  // dropped on the tree, and its wParam is the drop handle.
  ASSERT_TRUE(PeekMessageA(&m, view, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_TRUE(panes.OnDropFiles(reinterpret_cast<HDROP>(m.wParam)));
  EXPECT_TRUE(FindChildByText(panes.SiteTree(), nullptr, "http://dropped/"));

  UINT lines = 0;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(CCollectorPanes::WheelLines(), static_cast<int>(lines));
}

TEST_F(Panes, PlacesAndUrlHistoryAreKept) {
  // Defaults: the title and URL columns half the view, the others 100, the split in the middle.
  panes.LoadPlaces();
  EXPECT_EQ(SendMessageA(panes.Received().Window(), LVM_GETCOLUMNWIDTH, 0, 0), 300);
  EXPECT_EQ(SendMessageA(panes.Received().Window(), LVM_GETCOLUMNWIDTH, 4, 0), 100);
  EXPECT_EQ(panes.Split(), 300);
  SendMessageA(panes.Received().Window(), LVM_SETCOLUMNWIDTH, 2, MAKELPARAM(77, 0));
  panes.SetSplit(222);
  // The split is saved at 222 and then moved to 400, so reading 222 after LoadPlaces proves that
  // it came from the store.
  panes.SavePlaces();
  panes.SetSplit(400);
  panes.LoadPlaces();
  EXPECT_EQ(panes.Split(), 222);
  EXPECT_EQ(SendMessageA(panes.Received().Window(), LVM_GETCOLUMNWIDTH, 2, 0), 77);

  // The combo has no CBS_SORT, so the strings keep the order in which they are added.
  for (int i = 0; i < 25; ++i)
    SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("http://h/" + std::to_string(i)).c_str()));
  panes.SaveUrlHistory();
  CAccString stored;
  ASSERT_EQ(RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, "InputURL", stored), 0);
  std::string text = static_cast<const char*>(stored);
  EXPECT_EQ(text.rfind("http://h/0,http://h/1,", 0), 0u);
  // Of the 25 entries the first 20 are stored, 0 to 19, each followed by a comma. The tail
  // compared is 1 + 11 + 1 = 13 characters.
  EXPECT_EQ(text.substr(text.size() - 13), ",http://h/19,");
  SendMessageA(box, CB_RESETCONTENT, 0, 0);
  // The last entry has no comma after it here and must still be loaded.
  RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, "InputURL", "http://a/,http://b/,http://c/");
  panes.LoadUrlHistory();
  EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), 3);
}

}  // namespace
