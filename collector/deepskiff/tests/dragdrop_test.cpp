// Drag and drop of the collector's panes through the layer's OLE drags, driven headless by the
// layer's pointer messages: URLs dragged out of the site tree and the received list onto a
// foreign target, a site tree item moved and copied within the tree, and text dropped on the
// view and the URL box (one URL only).
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "com/dragdrop.h"
#include "panes.h"
#include "pel/droptarget.h"
#include "support.h"
#include "user/controls.h"
#include "user/messages.h"
#include "user/user.h"

using namespace deepskiff;

namespace {

// A foreign window's target.
using Recorder = pel::testing::TextDropRecorder;

CCollectorPanes* g_panes = nullptr;

// The view's part of a drag: begin-drag notifications go to the panes, as in the program.
LRESULT CALLBACK ViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && g_panes && g_panes->OnBeginDrag(reinterpret_cast<NMHDR*>(lParam))) return 0;
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void Pump() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

void Mouse(UINT msg, POINT p, WPARAM keys) { pel::user::MouseInput(msg, p, keys); }

struct Drag : ::testing::Test {
  HWND view = nullptr, box = nullptr, foreign = nullptr;
  CCollectorPanes panes;
  Recorder* recorder = nullptr;
  const POINT kForeign{450, 445};  // all inside the virtual X server's 640 by 480
  void SetUp() override {
    InitCommonControls();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = "DragView";
    RegisterClassA(&wc);
    view = CreateWindowExA(0, "DragView", "", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr, nullptr, nullptr);
    box = CreateWindowExA(0, WC_COMBOBOXA, "", WS_POPUP | WS_VISIBLE | CBS_DROPDOWN, 0, 450, 300, 24, nullptr, nullptr,
                          nullptr, nullptr);
    foreign = deepskiff_test::TopWindow("DragForeign", 100, 100);
    ASSERT_TRUE(view && box && foreign);
    MoveWindow(foreign, 400, 420, 100, 50, FALSE);
    ShowWindow(foreign, SW_SHOW);
    ASSERT_TRUE(panes.Create(view, box));
    g_panes = &panes;
    recorder = new Recorder;
    ASSERT_EQ(RegisterDragDrop(foreign, recorder), S_OK);
  }
  void TearDown() override {
    RevokeDragDrop(foreign);
    recorder->Release();
    g_panes = nullptr;
    for (HWND w : {view, box, foreign}) DestroyWindow(w);
    Pump();
  }
  // The screen point in the middle of a tree item's label.
  POINT OnItem(HWND tree, HTREEITEM item) {
    RECT r{};
    *reinterpret_cast<HTREEITEM*>(&r) = item;
    EXPECT_TRUE(SendMessageA(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(tree, &p);
    return p;
  }
  // A press on `from`, a move far enough for the tree's begin-drag, then over `to` and released.
  static void TreeDrag(POINT from, POINT to, WPARAM keys = 0) {
    Mouse(WM_LBUTTONDOWN, from, MK_LBUTTON | keys);
    Mouse(WM_MOUSEMOVE, POINT{from.x + 6, from.y}, MK_LBUTTON | keys);
    Mouse(WM_MOUSEMOVE, to, MK_LBUTTON | keys);
    Mouse(WM_LBUTTONUP, to, keys);
    Pump();
  }
  // A text dragged in from elsewhere and dropped at `at`; the effect.
  static DWORD DropText(const std::string& text, POINT at) {
    IDataObject* data = nullptr;
    pel::ole::CreateTextDataObject(text, false, &data);
    IDropSource* source = nullptr;
    pel::ole::CreateDropSource(&source);
    Mouse(WM_MOUSEMOVE, at, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, at, 0);
    DWORD effect = 99;
    EXPECT_EQ(DoDragDrop(data, source, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    source->Release();
    data->Release();
    return effect;
  }
  std::vector<std::string> RootTexts() {
    std::vector<std::string> out;
    for (HTREEITEM i = TreeNext(panes.SiteTree(), TVGN_ROOT, nullptr); i; i = TreeNext(panes.SiteTree(), TVGN_NEXT, i))
      out.push_back(TreeItemText(panes.SiteTree(), i));
    return out;
  }
};

TEST(DroppedText, OnlyOneUrlLineIsTaken) {
  struct Case {
    std::string text;
    bool taken;
    std::string url;
  } cases[] = {
      {"http://www.example.jp/\r\n", true, "http://www.example.jp/"},
      {"ftp://ftp.example.jp/pub/ \t", true, "ftp://ftp.example.jp/pub/"},
      {"file:///home/u/a.htm", true, "file:///home/u/a.htm"},
      {"gopher://g.example.jp/", true, "gopher://g.example.jp/"},
      {"www.example.jp", false, ""},
      {" http://www.example.jp/", false, ""},
      {"http://a.jp/\r\nhttp://b.jp/", false, ""},
      {"http://a.jp/\tb", false, ""},
      {"\r\n", false, ""},
      {"http://" + std::string(kMaxItemText, 'a'), false, ""},
      {"http://\x93\xfa\x96\x7b.jp/", true, "http://\x93\xfa\x96\x7b.jp/"},  // CP932 trail bytes are no controls
  };
  for (const Case& c : cases) {
    std::string url;
    EXPECT_EQ(DroppedUrlText(c.text, &url), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(url, c.url);
    }
  }
}

TEST_F(Drag, AUrlDraggedOutOfTheSiteTreeReachesAForeignTargetAndTheTreeKeepsIt) {
  HWND tree = panes.SiteTree();
  HTREEITEM folder = InsertTreeItem(tree, nullptr, "F", kImageFolder);
  HTREEITEM a = InsertTreeItem(tree, folder, "http://a.example.jp/", 0);
  InsertTreeItem(tree, folder, "http://b.example.jp/", 0);
  SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(folder));
  TreeDrag(OnItem(tree, a), kForeign);
  // A folder gives its URLs, one a line.
  TreeDrag(OnItem(tree, folder), kForeign);
  EXPECT_EQ(recorder->dropped,
            (std::vector<std::string>{"http://a.example.jp/", "http://a.example.jp/\r\nhttp://b.example.jp/\r\n"}));
  EXPECT_EQ(TreeItemText(tree, TreeNext(tree, TVGN_CHILD, folder)), "http://a.example.jp/");
  EXPECT_FALSE(panes.DraggingOut());
  EXPECT_EQ(TreeNext(tree, TVGN_DROPHILITE, nullptr), nullptr);
}

TEST_F(Drag, WithinTheSiteTreeAUrlMovesOrWithCtrlCopies) {
  HWND tree = panes.SiteTree();
  HTREEITEM one = InsertTreeItem(tree, nullptr, "One", kImageFolder);
  HTREEITEM two = InsertTreeItem(tree, nullptr, "Two", kImageFolder);
  HTREEITEM a = InsertTreeItem(tree, one, "http://a.example.jp/", 0);
  HTREEITEM b = InsertTreeItem(tree, two, "http://b.example.jp/", 0);
  for (HTREEITEM f : {one, two}) SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f));
  // Ctrl onto a URL of another folder: a copy after it, the source stays.
  TreeDrag(OnItem(tree, a), OnItem(tree, b), MK_CONTROL);
  ASSERT_EQ(TreeItemText(tree, TreeNext(tree, TVGN_CHILD, one)), "http://a.example.jp/");
  HTREEITEM copy = TreeNext(tree, TVGN_NEXT, TreeNext(tree, TVGN_CHILD, two));
  ASSERT_TRUE(copy);
  EXPECT_EQ(TreeItemText(tree, copy), "http://a.example.jp/");
  // Without Ctrl onto folder One: b moves there.
  TreeDrag(OnItem(tree, TreeNext(tree, TVGN_CHILD, two)), OnItem(tree, one));
  EXPECT_EQ(TreeItemText(tree, TreeNext(tree, TVGN_CHILD, two)), "http://a.example.jp/");
  EXPECT_EQ(TreeNext(tree, TVGN_NEXT, TreeNext(tree, TVGN_CHILD, two)), nullptr);
  EXPECT_EQ(TreeItemText(tree, TreeNext(tree, TVGN_NEXT, TreeNext(tree, TVGN_CHILD, one))), "http://b.example.jp/");
  // Onto itself, or onto the received pane: nothing changes and nothing reaches the tree as text.
  const std::vector<std::string> before = RootTexts();
  HTREEITEM first = TreeNext(tree, TVGN_CHILD, one);
  TreeDrag(OnItem(tree, first), OnItem(tree, first));
  TreeDrag(OnItem(tree, first), POINT{450, 100});
  EXPECT_EQ(RootTexts(), before);
  EXPECT_EQ(TreeNext(tree, TVGN_CHILD, one), first);
  // Ctrl onto a URL of its own folder moves it: no duplicate there.
  TreeDrag(OnItem(tree, first), OnItem(tree, TreeNext(tree, TVGN_NEXT, first)), MK_CONTROL);
  const auto inOne = [&] {
    std::vector<std::string> texts;
    for (HTREEITEM i = TreeNext(tree, TVGN_CHILD, one); i; i = TreeNext(tree, TVGN_NEXT, i))
      texts.push_back(TreeItemText(tree, i));
    return texts;
  };
  EXPECT_EQ(inOne(), (std::vector<std::string>{"http://b.example.jp/", "http://a.example.jp/"}));
  // A folder onto its own sub-folder: nothing.
  HTREEITEM sub = InsertTreeItem(tree, one, "Sub", kImageFolder);
  TreeDrag(OnItem(tree, one), OnItem(tree, sub));
  EXPECT_EQ(RootTexts(), before);
  EXPECT_EQ(inOne(), (std::vector<std::string>{"http://b.example.jp/", "http://a.example.jp/", "Sub"}));
  EXPECT_EQ(TreeNext(tree, TVGN_CHILD, sub), nullptr);
}

TEST_F(Drag, TextDroppedOnTheViewAddsOneUrlAndRefusesTheRest) {
  EXPECT_EQ(DropText("http://drop.example.jp/\r\n", POINT{100, 100}), static_cast<DWORD>(DROPEFFECT_COPY));
  // Over the received pane too: the view takes it into the site tree.
  EXPECT_EQ(DropText("ftp://ftp.example.jp/", POINT{450, 100}), static_cast<DWORD>(DROPEFFECT_COPY));
  EXPECT_EQ(DropText("http://drop.example.jp/", POINT{100, 100}), static_cast<DWORD>(DROPEFFECT_COPY));  // already there
  for (const char* refused : {"just words", "http://a.jp/\r\nhttp://b.jp/", ""})
    EXPECT_EQ(DropText(refused, POINT{100, 100}), static_cast<DWORD>(DROPEFFECT_NONE)) << refused;
  EXPECT_EQ(RootTexts(), (std::vector<std::string>{"http://drop.example.jp/", "ftp://ftp.example.jp/"}));
}

TEST_F(Drag, AUrlDroppedOnTheUrlBoxBecomesItsText) {
  EXPECT_EQ(DropText("http://box.example.jp/\r\n", POINT{100, 460}), static_cast<DWORD>(DROPEFFECT_COPY));
  char text[64] = {};
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "http://box.example.jp/");
  EXPECT_EQ(DropText("not a url", POINT{100, 460}), static_cast<DWORD>(DROPEFFECT_NONE));
  GetWindowTextA(box, text, sizeof text);
  EXPECT_STREQ(text, "http://box.example.jp/");
  EXPECT_TRUE(RootTexts().empty());
}

TEST_F(Drag, TheReceivedListDragsItsFirstSelectedUrlOutButNotOntoItsOwnView) {
  CReceivedList& rows = panes.Received();
  for (const char* url : {"http://r0.example.jp/", "http://r1.example.jp/"}) {
    CrawlResultRecord r;
    r.type = 1026;
    r.text = "title";
    r.url = url;
    rows.AppendNotice(r);
  }
  HWND list = rows.Window();
  RECT row{};
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)));
  POINT down{row.left + 40, (row.top + row.bottom) / 2};
  ClientToScreen(list, &down);
  const auto drag = [&](POINT to) {
    Mouse(WM_LBUTTONDOWN, down, MK_LBUTTON);              // selects row 1, arms
    Mouse(WM_MOUSEMOVE, POINT{down.x + 8, down.y}, MK_LBUTTON);  // not more than 8 away
    Mouse(WM_MOUSEMOVE, POINT{down.x + 9, down.y}, MK_LBUTTON);  // crossed: a 10 by 10 rectangle here
    Mouse(WM_MOUSEMOVE, POINT{down.x + 13, down.y + 4}, MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, POINT{down.x + 15, down.y}, MK_LBUTTON);  // out of it: the drag begins
    Mouse(WM_MOUSEMOVE, to, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, to, 0);
    Pump();
  };
  drag(kForeign);
  EXPECT_EQ(recorder->dropped, (std::vector<std::string>{"http://r1.example.jp/"}));
  EXPECT_NE(GetCapture(), list);
  // Onto the site tree of its own view: refused.
  drag(POINT{100, 100});
  EXPECT_TRUE(RootTexts().empty());
  EXPECT_FALSE(panes.DraggingOut());
  // A press released before it crossed, or a move without the button, starts nothing.
  Mouse(WM_LBUTTONDOWN, down, MK_LBUTTON);
  Mouse(WM_MOUSEMOVE, POINT{down.x + 3, down.y}, MK_LBUTTON);
  Mouse(WM_LBUTTONUP, POINT{down.x + 3, down.y}, 0);
  Mouse(WM_MOUSEMOVE, POINT{down.x + 30, down.y}, 0);
  Pump();
  EXPECT_EQ(recorder->dropped.size(), 1u);
  EXPECT_NE(GetCapture(), list);
}

TEST_F(Drag, TheReceivedTreeDragsItsItemsUrlOutButNotOntoItsOwnView) {
  panes.SetTreeMode(true);
  HWND received = panes.ReceivedTreeWindow();
  HTREEITEM page = InsertTreeItem(received, nullptr, "http://page.example.jp/", 3);
  HTREEITEM found = InsertTreeItem(received, page, "http://found.example.jp/a.htm", 7);
  SendMessageA(received, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(page));
  TreeDrag(OnItem(received, found), kForeign);
  EXPECT_EQ(recorder->dropped, (std::vector<std::string>{"http://found.example.jp/a.htm"}));
  TreeDrag(OnItem(received, found), POINT{100, 100});  // onto the site tree: refused
  EXPECT_TRUE(RootTexts().empty());
  EXPECT_FALSE(panes.DraggingOut());
}

// On an X display (the test "deepskiff_tests.display" under xvfb-run), the pointer moved by
// xdotool as a person's would be.
TEST_F(Drag, OnTheDisplayARowsUrlIsDraggedOutOfTheList) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  if (std::system("command -v xdotool >/dev/null") != 0) FAIL() << "xdotool is not installed";
  CrawlResultRecord r;
  r.type = 1026;
  r.text = "title";
  r.url = "http://shown.example.jp/";
  panes.Received().AppendNotice(r);
  RECT row{};
  row.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(panes.Received().Window(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
  POINT at{row.left + 40, (row.top + row.bottom) / 2};
  ClientToScreen(panes.Received().Window(), &at);
  const auto pump = [](int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      pel::user::DisplaySync();
      Pump();
      Sleep(10);
    }
  };
  SetForegroundWindow(view);  // the window a person works in: the display's pointer follows its capture
  pump(300);
  ASSERT_NE(pel::user::DisplayWindowOf(view), 0u);
  const auto xy = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
  const std::string moves = "sleep 0.2; xdotool mousemove " + xy(at.x, at.y) + " mousedown 1 sleep 0.1 mousemove " +
                            xy(at.x + 12, at.y) + " sleep 0.1 mousemove " + xy(at.x + 30, at.y) +
                            " sleep 0.1 mousemove " + xy(kForeign.x, kForeign.y) + " sleep 0.1 mousemove " +
                            xy(kForeign.x + 5, kForeign.y + 2) + " sleep 0.1 mouseup 1 >/dev/null 2>&1 &";
  // In the background: the display's input thread places each event by the capture as it comes,
  // so this thread must keep serving its messages meanwhile, as a program does.
  ASSERT_EQ(std::system(moves.c_str()), 0);
  for (int waited = 0; waited < 5000 && recorder->dropped.empty(); waited += 50) pump(50);
  EXPECT_EQ(recorder->dropped, (std::vector<std::string>{"http://shown.example.jp/"}));
  EXPECT_NE(GetCapture(), panes.Received().Window());
}

}  // namespace
