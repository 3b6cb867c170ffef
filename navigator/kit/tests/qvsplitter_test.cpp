// The splitter bar under a parent that answers its notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/gdi.h"
#include "pel/pngread.h"
#include "pel/testing.h"
#include "pump.h"
#include "qvkit/qvsplitter.h"
#include "user/user.h"

namespace {

// What the notification handler answers with and what it has seen. Each notification adds one
// entry to both vectors, so rects[i] belongs to codes[i] until one of them is cleared alone.
struct Parent {
  // Screen coordinates, like the bar's window rectangle. Left empty, it refuses the drag.
  RECT range{0, 0, 0, 0};
  std::vector<UINT> codes;
  std::vector<RECT> rects;
  HBRUSH brush = nullptr;
};
// The window procedure is a free function and gets no fixture pointer, so it finds the running
// test's Parent here. Null outside SetUp to TearDown.
Parent* g_parent = nullptr;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && g_parent) {
    auto* n = reinterpret_cast<QvSplitterNotify*>(lParam);
    g_parent->codes.push_back(n->hdr.code);
    EXPECT_EQ(n->hdr.idFrom, wParam);
    // The rectangle must arrive empty and is filled in place, which is how the range gets back to
    // the bar. The push below comes after this, so for a begin notification rects holds the
    // answered range, not the empty input.
    if (n->hdr.code == QVSPN_BEGINDRAG) {
      EXPECT_TRUE(IsRectEmpty(&n->rect));
      n->rect = g_parent->range;
    }
    g_parent->rects.push_back(n->rect);
    return 0;
  }
  // Without a brush the message takes the default path, so only tests that set one control the
  // bar's colour.
  if (msg == WM_CTLCOLORSTATIC && g_parent && g_parent->brush) return reinterpret_cast<LRESULT>(g_parent->brush);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class QvSplitter : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "QvSplitterTestParent";
    // The result is not checked: the classes are never unregistered, so a later test in the same
    // process finds the name taken and uses the existing class.
    RegisterClassA(&wc);
    WNDCLASSA barClass{};
    barClass.lpfnWndProc = DefWindowProcA;
    barClass.lpszClassName = "QvSplitterTestBar";
    RegisterClassA(&barClass);
    // Set before the windows exist, so that messages sent during their creation already find it.
    g_parent = &parent;
    frame = CreateWindowExA(0, "QvSplitterTestParent", "Panes", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                            nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(splitter.CreateEx(0, "QvSplitterTestBar", "", WS_CHILD | WS_VISIBLE, 100, 0, 4, 200, frame,
                                  reinterpret_cast<HMENU>(42)));
    GetWindowRect(splitter.m_hWnd, &bar);
  }
  void TearDown() override {
    // The bar goes before its parent, and g_parent is cleared last, so a notification sent during
    // destruction would still reach a live Parent.
    splitter.DestroyWindow();
    DestroyWindow(frame);
    g_parent = nullptr;
  }
  // Sent, not posted, so the bar has handled it on return. x is relative to the bar, which stays
  // in place during a drag: pressing at 2 and moving to 12 shifts the tracker by 10.
  void Mouse(UINT msg, int x) { SendMessageA(splitter.m_hWnd, msg, 0, MAKELPARAM(x, 5)); }

  Parent parent;
  HWND frame = nullptr;
  CQvSplitterBar splitter;
  RECT bar{};
};

TEST_F(QvSplitter, ADragReportsItsRangeRequestAndTheFinalRectangleKeptInsideTheRange) {
  // With the bar at 200 to 204 on the screen, the tracker may lie between 150 and 234.
  parent.range = RECT{bar.left - 50, bar.top, bar.right + 30, bar.bottom};
  Mouse(WM_LBUTTONDOWN, 2);
  ASSERT_TRUE(splitter.IsDragging());
  EXPECT_TRUE(EqualRect(&splitter.Tracker(), &bar));
  EXPECT_EQ(GetCapture(), splitter.m_hWnd);
  Mouse(WM_MOUSEMOVE, 12);
  EXPECT_EQ(splitter.Tracker().left, bar.left + 10);
  // Unlimited, the tracker would start at 200 + 198 = 398; it is held at 230 to 234, keeping its
  // width of 4.
  Mouse(WM_MOUSEMOVE, 200);  // past the right limit: ends at it
  EXPECT_EQ(splitter.Tracker().right, parent.range.right);
  Mouse(WM_MOUSEMOVE, -300);  // past the left limit: starts at it
  EXPECT_EQ(splitter.Tracker().left, parent.range.left);
  Mouse(WM_LBUTTONUP, -300);
  EXPECT_FALSE(splitter.IsDragging());
  EXPECT_TRUE(IsRectEmpty(&splitter.Tracker()));
  EXPECT_NE(GetCapture(), splitter.m_hWnd);
  ASSERT_EQ(parent.codes, (std::vector<UINT>{QVSPN_BEGINDRAG, QVSPN_ENDDRAG}));
  RECT expected{parent.range.left, bar.top, parent.range.left + 4, bar.bottom};
  // Index 1 is the end notification: 150 to 154 across, with the bar's own top and bottom.
  EXPECT_TRUE(EqualRect(&parent.rects[1], &expected));
}

TEST_F(QvSplitter, AReleaseWithoutMovementEscapeAndFocusLossCancel) {
  parent.range = RECT{bar.left - 50, bar.top, bar.right + 50, bar.bottom};
  Mouse(WM_LBUTTONDOWN, 2);
  // The same x as the press, so the tracker still equals the bar and the release reports a cancel
  // instead of an end.
  Mouse(WM_MOUSEMOVE, 2);
  Mouse(WM_LBUTTONUP, 2);
  // Escape: swallowed and cancelling; Enter swallowed too.
  Mouse(WM_LBUTTONDOWN, 2);
  Mouse(WM_MOUSEMOVE, 20);
  // Handed over directly, because no message loop runs here to call PreTranslateMessage.
  MSG enter{splitter.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
  EXPECT_TRUE(splitter.PreTranslateMessage(&enter));
  EXPECT_TRUE(splitter.IsDragging());
  MSG esc{splitter.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
  EXPECT_TRUE(splitter.PreTranslateMessage(&esc));
  EXPECT_FALSE(splitter.IsDragging());
  EXPECT_FALSE(splitter.PreTranslateMessage(&esc));  // not dragging: passed on
  // The right button cancels as well.
  Mouse(WM_LBUTTONDOWN, 2);
  Mouse(WM_MOUSEMOVE, 20);
  Mouse(WM_RBUTTONDOWN, 20);
  EXPECT_FALSE(splitter.IsDragging());
  // One begin and cancel pair for each of the three drags; the second Escape added nothing.
  EXPECT_EQ(parent.codes, (std::vector<UINT>{QVSPN_BEGINDRAG, QVSPN_CANCELDRAG, QVSPN_BEGINDRAG, QVSPN_CANCELDRAG,
                                             QVSPN_BEGINDRAG, QVSPN_CANCELDRAG}));
  // 7 is DLGC_WANTARROWS, DLGC_WANTTAB and DLGC_WANTALLKEYS together (1 + 2 + 4).
  EXPECT_EQ(SendMessageA(splitter.m_hWnd, WM_GETDLGCODE, 0, 0), 7);
}

TEST_F(QvSplitter, AnEmptyRangeOrOneThatMissesTheBarPreventsTheDrag) {
  // The second range starts at 205, one pixel past the bar's right edge at 204, so it is not empty
  // but has no overlap with the bar.
  for (RECT range : {RECT{0, 0, 0, 0}, RECT{bar.right + 1, bar.top, bar.right + 80, bar.bottom}}) {
    parent.range = range;
    parent.codes.clear();
    Mouse(WM_LBUTTONDOWN, 2);
    EXPECT_FALSE(splitter.IsDragging());
    Mouse(WM_MOUSEMOVE, 30);
    Mouse(WM_LBUTTONUP, 30);
    // The move and the release after a refused press must send nothing, not even a cancel.
    EXPECT_EQ(parent.codes, (std::vector<UINT>{QVSPN_BEGINDRAG}));
  }
}

TEST_F(QvSplitter, PaintsWithTheParentsBrushAndNeedsAParent) {
  parent.brush = CreateSolidBrush(RGB(10, 200, 30));
  InvalidateRect(splitter.m_hWnd, nullptr, TRUE);
  UpdateWindow(splitter.m_hWnd);
  const std::string path = std::string(PEL_BIN_DIR) + "/../qvkit_splitter.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(frame, path));
  pel::testing::Picture p;
  ASSERT_TRUE(pel::testing::ReadPng(path, &p));
  // Picture coordinates are the frame's: the bar covers columns 100 to 103, so 101 is on it and 90
  // beside it.
  EXPECT_EQ(p.At(101, 50), RGB(10, 200, 30));
  EXPECT_NE(p.At(90, 50), RGB(10, 200, 30));
  DeleteObject(parent.brush);
  // Cleared with the deletion, so that a later paint does not get a deleted brush from ParentProc.
  parent.brush = nullptr;

  CQvSplitterBar orphan;
  EXPECT_FALSE(orphan.CreateEx(0, "QvSplitterTestBar", "", WS_POPUP, 0, 0, 4, 50, nullptr, nullptr));
}

TEST(QvDragRect, DrawnTwiceItLeavesNothing) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, 40, 40);
  HGDIOBJ old = SelectObject(dc, bm);
  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT a{5, 5, 30, 30}, b{10, 5, 35, 30};
  QvDrawDragRect(dc, &a, SIZE{2, 2}, nullptr, SIZE{0, 0});
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 15, 15), RGB(0, 0, 0));  // a frame, not a fill
  // Takes the old frame away and draws the new one in one call. Column 5 is on a's left edge only
  // and turns black again; column 34 is on b's right edge (33 and 34) and turns white.
  QvDrawDragRect(dc, &b, SIZE{2, 2}, &a, SIZE{2, 2});
  EXPECT_EQ(GetPixel(dc, 5, 15), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 34, 15), RGB(255, 255, 255));
  // No new rectangle: only the previous frame is inverted back.
  QvDrawDragRect(dc, nullptr, SIZE{0, 0}, &b, SIZE{2, 2});
  for (int y = 0; y < 40; y += 3)
    for (int x = 0; x < 40; x += 3) ASSERT_EQ(GetPixel(dc, x, y), RGB(0, 0, 0)) << x << "," << y;
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bm);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

// On the display: the tracker is inverted over the screen while dragging and gone after.
TEST_F(QvSplitter, OnTheDisplayTheTrackerInvertsTheScreenUntilTheRelease) {
  if (!pel::user::DisplayConnected()) FAIL() << "no X display: the display tests run under xvfb-run";
  if (system("command -v import >/dev/null") != 0) FAIL() << "ImageMagick's import is not installed";
  pel::testing::ScratchDir scratch("splitshots");
  parent.brush = CreateSolidBrush(RGB(0, 0, 200));
  ASSERT_TRUE(PumpUntil([&] { return pel::user::DisplayWindowOf(frame) != 0; }));
  // Reads one pixel of the real screen. Each failure gives CLR_INVALID, which matches no expected
  // colour, so PumpUntil simply tries again.
  auto screenAt = [&](int x, int y) {
    pel::user::DisplaySync();
    const std::string path = scratch / "root.png";
    if (system(("import -window root " + path + " >/dev/null 2>&1").c_str()) != 0) return CLR_INVALID;
    pel::testing::Picture p;
    if (!pel::testing::ReadPng(path, &p)) return CLR_INVALID;
    return p.width > x && p.height > y ? p.At(x, y) : CLR_INVALID;
  };
  // The drag shifts the bar by 40, from 200 to 240, so movedX = 241 lies inside the moved tracker
  // and barX = 201 inside the bar itself.
  const int barX = bar.left + 1, y = bar.top + 50, movedX = bar.left + 41;
  COLORREF ground = CLR_INVALID;
  // ground is assigned on each try and must be read before the drag, as both later comparisons
  // depend on it. Waiting for the blue bar as well makes sure that the window has reached the
  // screen.
  ASSERT_TRUE(PumpUntil([&] { return (ground = screenAt(movedX, y)) != CLR_INVALID && screenAt(barX, y) == RGB(0, 0, 200); }));
  const COLORREF inverted = RGB(255 - GetRValue(ground), 255 - GetGValue(ground), 255 - GetBValue(ground));
  parent.range = RECT{bar.left - 50, bar.top, bar.right + 80, bar.bottom};
  Mouse(WM_LBUTTONDOWN, 2);
  Mouse(WM_MOUSEMOVE, 42);
  EXPECT_TRUE(PumpUntil([&] { return screenAt(movedX, y) == inverted; }));
  // A tracker left at the start would show the inverse here, RGB(255, 255, 55).
  EXPECT_EQ(screenAt(barX, y), RGB(0, 0, 200));  // the first tracker went with the move
  Mouse(WM_LBUTTONUP, 42);
  EXPECT_TRUE(PumpUntil([&] { return screenAt(movedX, y) == ground; }));
  DeleteObject(parent.brush);
  parent.brush = nullptr;
}

}  // namespace
