// The image list view in a small host window: the grid, moves that skip disabled items, the
// first key that only shows the selection, paging, the scroll bar, and pictures drawn in their
// cells (an unreadable one as the crossed box).
#include "qvkit/qvimagelist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "mfc/afxwin.h"
#include "pel/canvas.h"
#include "qvkit/qvctrlclass.h"
#include "qvkit/qvlistbox10.h"
#include "user/controls.h"
#include "qventerloop.h"

namespace {

struct Owner : CQvImageListOwner {
  std::vector<std::pair<int, int>> events;
  std::vector<std::string> paths;
  void FireEvent(int event, int number, const char* path) override {
    events.emplace_back(event, number);
    paths.emplace_back(path);
  }
};

struct Host : CWnd {
  CQvImageListView* view = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (view && msg == WM_PAINT) {
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& r, const RECT& area) { view->Paint(dc, r, area); });
      return 0;
    }
    if (view && msg == WM_ERASEBKGND) return 1;
    return CWnd::WindowProc(msg, w, l);
  }
};

std::string Pic(const char* name) { return std::string(PEL_TEST_DATA_DIR) + "/pictures/" + name; }

struct ImageList : ::testing::Test {
  // A 300 x 200 item area inside the 2-pixel margins.
  void Make(int rows, int columns, int count, int scrollBar = 0) {
    ASSERT_TRUE(frame.CreateEx(0, AfxRegisterWndClass(0), "frame", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr, nullptr));
    ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), "images", WS_CHILD | WS_VISIBLE, 10, 10, 304, 204, frame.m_hWnd, nullptr));
    view = new CQvImageListView(host.m_hWnd, &owner);
    view->vScrollBar = scrollBar;
    view->Layout()->SetRows(rows);
    view->Layout()->SetColumns(columns);
    host.view = view;
    view->OnSize();
    for (int i = 0; i < count; ++i) view->Append(new CQvImageListItem(("item" + std::to_string(i) + ".bmp").c_str(), ""));
  }
  void TearDown() override {
    host.view = nullptr;
    delete view;
    if (host.m_hWnd) host.DestroyWindow();
    if (frame.m_hWnd) frame.DestroyWindow();
  }
  int Current() { return view->Position(view->Current()); }
  int First() { return view->Position(view->Layout()->FirstVisible()); }
  void Disable(std::initializer_list<int> items) {
    for (int i : items) view->ItemAt(i)->flags &= ~QVIMG_ENABLED;
  }
  CWnd frame;
  Host host;
  Owner owner;
  CQvImageListView* view = nullptr;
};

TEST_F(ImageList, ThreeLinesOfFourColumnsMakeCellsOf75By66) {
  Make(3, 4, 5);
  ASSERT_EQ(view->Layout()->GetCellCount(), 12);
  for (int i = 0; i < 12; ++i) {
    RECT r = view->Layout()->GetCell(i)->rect;
    EXPECT_EQ(r.right - r.left, 75) << i;
    EXPECT_EQ(r.bottom - r.top, 66) << i;
    EXPECT_EQ(r.left, 2 + (i % 4) * 75);
    EXPECT_EQ(r.top, 2 + (i / 4) * 66);
  }
  EXPECT_EQ(view->ImageLayout()->cellHeight, 66);
  view->Layout()->SetRows(0);  // ignored
  EXPECT_EQ(view->Layout()->GetRows(), 3);
  view->Layout()->SetColumns(-2);  // refused
  EXPECT_EQ(view->Layout()->GetColumns(), 4);
}

TEST_F(ImageList, TheFirstKeyOnlyShowsTheSelection) {
  Make(2, 3, 6);
  view->SetCurItem(view->ItemAt(1));
  view->OnKeyDown(VK_DOWN);
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(view->selectionHidden, 0);
  ASSERT_EQ(owner.events, (std::vector<std::pair<int, int>>{{1, 2}}));
  EXPECT_EQ(owner.paths[0], "item1.bmp");
  view->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Current(), 2);
  EXPECT_EQ(owner.events.back(), std::make_pair(1, 3));
  view->OnKeyDown(VK_RETURN);
  EXPECT_EQ(owner.events.back(), std::make_pair(2, 3));
}

// The example of the control: items 0 to 5 in 3 columns, Down from item 1.
TEST_F(ImageList, DownSkipsDisabledItems) {
  struct Case {
    std::initializer_list<int> disabled;
    int from, to;
  } cases[] = {{{4}, 1, 5}, {{4, 5}, 1, 3}, {{3, 4, 5}, 1, 1}, {{}, 4, 4}, {{4}, 0, 3}};
  for (const Case& c : cases) {
    Make(2, 3, 6);
    Disable(c.disabled);
    view->SetCurItem(view->ItemAt(c.from));
    view->ShowSelection(nullptr);
    view->OnKeyDown(VK_DOWN);
    EXPECT_EQ(Current(), c.to) << "from " << c.from;
    TearDown();
    host.m_hWnd = frame.m_hWnd = nullptr;
    view = nullptr;
  }
  // Up and sideways skip the same way.
  Make(2, 3, 6);
  Disable({1, 2});
  view->SetCurItem(view->ItemAt(4));
  view->ShowSelection(nullptr);
  view->OnKeyDown(VK_UP);
  EXPECT_EQ(Current(), 0);  // nothing enabled straight up: the first enabled item of another row
  view->OnKeyDown(VK_RIGHT);
  EXPECT_EQ(Current(), 3);
  view->OnKeyDown(VK_LEFT);
  EXPECT_EQ(Current(), 0);
}

TEST_F(ImageList, PagingByRows) {
  Make(3, 3, 30);
  EXPECT_EQ(view->Position(view->Layout()->GetLastPageItem()), 21);
  view->ScrollBars()->PageDown();
  EXPECT_EQ(First(), 6);
  view->ScrollBars()->PageDown();
  EXPECT_EQ(First(), 12);
  view->ScrollBars()->PageUp();
  EXPECT_EQ(First(), 6);
  TearDown();
  host.m_hWnd = frame.m_hWnd = nullptr;
  Make(3, 3, 10);
  EXPECT_EQ(view->Position(view->Layout()->GetLastPageItem()), 3);
  view->ScrollBars()->PageDown();
  EXPECT_EQ(First(), 3);
  view->ScrollBars()->PageDown();
  EXPECT_EQ(First(), 3);
}

// (The layer keeps a bar's disabled arrows to itself; the range shows that nothing scrolls.)
TEST_F(ImageList, AllVisibleShowsABarWithoutRange) {
  Make(3, 4, 5, 1);
  HWND bar = view->ScrollBars()->GetScrollBar(1);
  ASSERT_NE(bar, nullptr);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  GetScrollInfo(bar, SB_CTL, &si);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 0);
  EXPECT_TRUE(IsWindowVisible(bar));
}

TEST_F(ImageList, PicturesAndTheCrossedBox) {
  Make(1, 2, 0);
  view->Append(new CQvImageListItem(Pic("pic.bmp").c_str(), "picture"));
  view->Append(new CQvImageListItem("/nonexistent/missing.bmp", "missing"));
  const std::string png = ::testing::TempDir() + "imagelist.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, png));
  HDC dc = GetDC(host.m_hWnd);
  // Cell 1 (152..302 x 2..202) deflated by 2, then by 2 again for the box: a black outline
  // and the diagonals.
  EXPECT_EQ(GetPixel(dc, 156, 6), RGB(0, 0, 0));
  auto blackNear = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (GetPixel(dc, x + dx, y + dy) == RGB(0, 0, 0)) return true;
    return false;
  };
  EXPECT_TRUE(blackNear(156 + 141 / 2, 6 + 191 / 2));  // where the diagonals cross
  EXPECT_TRUE(blackNear(156 + 141 / 4, 6 + 191 / 4));
  EXPECT_TRUE(blackNear(156 + 3 * 141 / 4, 6 + 191 / 4));
  EXPECT_EQ(GetPixel(dc, 156 + 10, 6 + 100), GetSysColor(COLOR_WINDOW));
  // Cell 0: the 100 x 50 picture fitted into 136 x 186 and centred: 136 x 68.
  CQvImageListItem* shown = view->ItemAt(0);
  ASSERT_NE(shown->picture, nullptr);
  EXPECT_EQ(PK_GetImagePixel(shown->picture, 135, 0) != CLR_INVALID, true);
  EXPECT_EQ(PK_GetImagePixel(shown->picture, 136, 0), CLR_INVALID);
  EXPECT_EQ(PK_GetImagePixel(shown->picture, 0, 68), CLR_INVALID);
  EXPECT_EQ(GetPixel(dc, 4 + 68, 4 + (196 - 68) / 2 + 34), PK_GetImagePixel(shown->picture, 68, 34));
  ReleaseDC(host.m_hWnd, dc);
  if (!getenv("QV_KEEP_PNG")) std::remove(png.c_str());
}

// The control in a container: properties, the events it fires and the double click's command.
struct Container : CWnd {
  std::vector<std::pair<DISPID, int>> events;
  std::vector<WPARAM> commands;
  std::function<void()> onEvent;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* info) override {
    if (code != QV_EVENT_CODE) return CWnd::OnCmdMsg(id, code, extra, info);
    auto* e = static_cast<QvCtrlEvent*>(extra);
    if (e->dispid != 1 && e->dispid != 2) return TRUE;  // the stock key and mouse events
    // Arguments come last first: the number is the second.
    int number = e->params && e->params->cArgs == 2 ? e->params->rgvarg[1].lVal : -1;
    events.emplace_back(e->dispid, number);
    if (onEvent) onEvent();
    return TRUE;
  }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_COMMAND) commands.push_back(w);
    return CWnd::WindowProc(msg, w, l);
  }
};

TEST(ImageListControl, PropertiesEventsAndTheDoubleClick) {
  CQvCtrlClass record;
  record.Register(u"{BFA613E3-7437-11D0-954E-0020AFD8084B}", u"KitImageListTest10", &QvMakeCtrl<PLImageList10>, 0x88,
                  0, 0);
  QvCtrlCreateRequest req{record.clsid, nullptr, WS_CHILD, 0};
  ASSERT_TRUE(QvResolveCtrlClsid(&req, nullptr));
  Container parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr, nullptr));
  HWND hwnd = CreateWindowExA(0, "KitImageListTest10", "", WS_CHILD, 5, 5, 304, 204, parent.m_hWnd,
                              reinterpret_cast<HMENU>(uintptr_t(41)), nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  auto* list = dynamic_cast<PLImageList10*>(CWnd::FromHandlePermanent(hwnd));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_TABSTOP);
  EXPECT_EQ(SendMessageA(hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
  EXPECT_EQ(list->CtrlGetInputKind(), 4);
  QvPropValue v;
  v.value = 0;
  ASSERT_EQ(list->GetCtrl()->SetProperty(3, VT_BOOL, v), S_OK);  // no scroll bar
  v.value = 3;
  ASSERT_EQ(list->GetCtrl()->SetProperty(1, VT_I4, v), S_OK);
  v.value = 4;
  ASSERT_EQ(list->GetCtrl()->SetProperty(2, VT_I4, v), S_OK);
  v.value = -1;
  ASSERT_EQ(list->GetCtrl()->SetProperty(2, VT_I4, v), S_OK);  // refused
  QvPropValue got;
  ASSERT_EQ(list->GetCtrl()->GetProperty(2, VT_I4, &got), S_OK);
  EXPECT_EQ(got.value, 4);
  RECT cell = list->View().Layout()->GetCell(5)->rect;
  EXPECT_EQ(cell.right - cell.left, 75);
  EXPECT_EQ(cell.bottom - cell.top, 66);
  for (int i = 0; i < 6; ++i) list->View().Append(new CQvImageListItem(Pic("pic.bmp").c_str(), ""));
  list->View().SetCurItem(list->View().ItemAt(1));
  SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 1);  // shows the selection only
  SendMessageA(hwnd, WM_KEYDOWN, VK_DOWN, 1);
  EXPECT_EQ(list->View().Position(list->View().Current()), 5);
  ASSERT_EQ(parent.events.size(), 2u);
  EXPECT_EQ(parent.events[0], std::make_pair(DISPID(1), 2));
  EXPECT_EQ(parent.events[1], std::make_pair(DISPID(1), 6));
  // A double click elsewhere than the current item's cell does nothing; on it, DblClick and
  // the command (2 << 16 | id).
  SendMessageA(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
  EXPECT_EQ(parent.events.size(), 2u);
  EXPECT_TRUE(parent.commands.empty());
  SendMessageA(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(2 + 75 + 10, 2 + 66 + 10));
  ASSERT_EQ(parent.events.size(), 3u);
  EXPECT_EQ(parent.events[2], std::make_pair(DISPID(2), 6));
  ASSERT_EQ(parent.commands.size(), 1u);
  EXPECT_EQ(parent.commands[0], WPARAM((2 << 16) | 41));
  ExpectEnterHandledOnlyAfterANestedLoop(list, hwnd, parent.onEvent, [&] {
    return size_t(std::count(parent.events.begin(), parent.events.end(), std::make_pair(DISPID(2), 6)));
  });
  // The wheel scrolls rows (three lines a notch), never the selection.
  for (int i = 0; i < 20; ++i) list->View().Append(new CQvImageListItem("more.bmp", ""));
  SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 0);
  EXPECT_EQ(list->View().Position(list->View().Layout()->FirstVisible()), 12);
  EXPECT_EQ(list->View().Position(list->View().Current()), 5);
  SendMessageA(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(list->View().Position(list->View().Layout()->FirstVisible()), 0);

  // The persisted properties read back into a new control; a record cut short is refused.
  CQvPropWriter out;
  ASSERT_EQ(list->GetCtrl()->StorePropExchange(out), S_OK);
  PLImageList10 loaded;
  CQvPropReader in(out.data());
  ASSERT_EQ(loaded.GetCtrl()->DoPropExchange(in), S_OK);
  EXPECT_EQ(loaded.View().Layout()->GetRows(), 3);
  EXPECT_EQ(loaded.View().Layout()->GetColumns(), 4);
  EXPECT_EQ(loaded.View().vScrollBar, 0);
  std::vector<uint8_t> cut(out.data().begin(), out.data().end() - 1);
  CQvPropReader shortIn(cut);
  PLImageList10 refused;
  EXPECT_NE(refused.GetCtrl()->DoPropExchange(shortIn), S_OK);
  DestroyWindow(hwnd);
  parent.DestroyWindow();
  record.Unregister();
}

}  // namespace

namespace {

// Pixels inside `r` (less its two-pixel frame) that are not `c`.
int OtherPixels(HDC dc, RECT r, COLORREF c) {
  int n = 0;
  for (int y = r.top + 2; y < r.bottom - 2; ++y)
    for (int x = r.left + 2; x < r.right - 2; ++x) n += GetPixel(dc, x, y) != c;
  return n;
}

// A dialog-like parent: its font is the one its lists take.
struct FontParent : CWnd {
  HFONT font = CreateFontA(-14, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
  ~FontParent() override { DeleteObject(font); }
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == WM_GETFONT) return reinterpret_cast<LRESULT>(font);
    return CWnd::WindowProc(msg, w, l);
  }
};

// A host drawing a list before its window exists gets the background and the frame only; once
// the window exists the same call draws the items.
TEST(ListDrawing, WithoutAWindowOnlyTheBackgroundAndTheFrameAreDrawn) {
  FontParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 340, 240, nullptr, nullptr));
  PLListBox10 list;
  PLImageList10 images;
  const struct {
    CQvCtrlWnd* control;
    const char* name;
    std::function<void()> fill;
    std::function<void(HDC, const RECT&)> draw;
  } cases[] = {
      {&list, "list box", [&] { for (int i = 0; i < 4; ++i) list.AddItem(u"WWWWWWWW"); },
       [&](HDC dc, const RECT& r) { list.Draw(dc, r, r); }},
      {&images, "image list",
       [&] { for (int i = 0; i < 4; ++i) images.View().Append(new CQvImageListItem(Pic("pic.bmp").c_str(), "W")); },
       [&](HDC dc, const RECT& r) { images.Draw(dc, r, r); }},
  };
  const RECT r{10, 10, 170, 130};
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  for (const auto& c : cases) {
    c.fill();
    pel::testing::Canvas canvas(180, 140);
    c.draw(canvas.dc, r);
    EXPECT_EQ(GetPixel(canvas.dc, 5, 5), RGB(255, 255, 255)) << c.name << ": nothing outside";
    EXPECT_EQ(GetPixel(canvas.dc, r.left, r.top), GetSysColor(COLOR_BTNSHADOW)) << c.name;
    EXPECT_EQ(GetPixel(canvas.dc, r.right - 1, r.bottom - 1), GetSysColor(COLOR_BTNHIGHLIGHT)) << c.name;
    EXPECT_EQ(OtherPixels(canvas.dc, r, window), 0) << c.name << ": no items";
    ASSERT_TRUE(c.control->CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, parent.m_hWnd, 0))
        << c.name;
    pel::testing::Canvas drawn(180, 140), at0(180, 140);
    c.draw(drawn.dc, r);
    EXPECT_GT(OtherPixels(drawn.dc, r, window), 50) << c.name << ": the items once the window exists";
    // Drawn at an offset, the same picture as at the corner.
    const RECT r0{0, 0, r.right - r.left, r.bottom - r.top};
    c.draw(at0.dc, r0);
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        differing += GetPixel(drawn.dc, x, y) != GetPixel(at0.dc, x - r.left, y - r.top);
    EXPECT_EQ(differing, 0) << c.name;
    c.control->DestroyWindow();
  }
  parent.DestroyWindow();
}

}  // namespace
