// The bitmap list view in a small host window: the tile grid, keys and Enter, the current
// tile's outline and pictures drawn whole or through the mask in their left half.
#include <gtest/gtest.h>

#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvbitmaplist.h"
#include "qvkit/qvctrl.h"
#include "qvtestcheck.h"
#include "user/dialogs.h"

namespace {

struct Owner : CQvBitmapListOwner {
  std::vector<std::pair<int, int>> events;
  void FireEvent(int event, int arg) override { events.emplace_back(event, arg); }
};

struct Host : CWnd {
  CQvBitmapListView* view = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (view && msg == WM_PAINT) {
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& r, const RECT& area) { view->Paint(dc, r, area); });
      return 0;
    }
    if (view && msg == WM_ERASEBKGND) return 1;
    if (view && msg == WM_TIMER) {
      view->OnTimer(w);
      return 0;
    }
    return CWnd::WindowProc(msg, w, l);
  }
};

// A packed 24-bit DIB: header and bottom-up rows, each pixel from `color(x, y)`.
template <class F>
std::vector<BYTE> Picture(int w, int h, F color) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + stride * h);
  auto* head = reinterpret_cast<BITMAPINFOHEADER*>(out.data());
  *head = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF c = color(x, y);
      BYTE* p = out.data() + sizeof(BITMAPINFOHEADER) + (h - 1 - y) * stride + x * 3;
      p[0] = GetBValue(c), p[1] = GetGValue(c), p[2] = GetRValue(c);
    }
  return out;
}

struct BitmapList : ::testing::Test, qvtest::HostedView<Host, CQvBitmapListView> {
  // A 100 x 70 item area inside the 2-pixel margins.
  static constexpr int kW = 104, kH = 74;
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open("tiles", 0, kW, kH, &owner));
    view->wantVScroll = 0;
    view->OnSize();
  }
  void TearDown() override { Close(); }
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(host.m_hWnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(host.m_hWnd, dc);
    return c;
  }
  int Current() { return view->GetCurIndex(); }
  Owner owner;
};

TEST_F(BitmapList, TilesKeysAndEnter) {
  EXPECT_EQ(view->Layout()->GetColumns(), 3);
  EXPECT_EQ(view->Layout()->GetRows(), 2);
  EXPECT_EQ(view->Layout()->GetCell(4)->rect.left, 2 + 32);
  EXPECT_EQ(view->Layout()->GetCell(4)->rect.top, 2 + 32);
  for (int i = 0; i < 8; ++i) view->Append(new CqvBitmapListItem);
  view->SetCurIndex(2);
  view->OnKeyDown(VK_RETURN);
  EXPECT_EQ(owner.events, (std::vector<std::pair<int, int>>{{1, 3}}));
  // Down from a row above the partial last row, with nothing straight below: the last item.
  view->SetCurIndex(5);
  view->OnKeyDown(VK_DOWN);
  EXPECT_EQ(Current(), 7);
  EXPECT_EQ(view->Position(view->Layout()->FirstVisible()), 3);
  view->OnKeyDown(VK_DOWN);  // the last row: nothing
  EXPECT_EQ(Current(), 7);
  view->OnKeyDown(VK_HOME);
  EXPECT_EQ(Current(), 0);
  EXPECT_EQ(view->Position(view->Layout()->FirstVisible()), 0);
  view->OnKeyDown(VK_END);
  EXPECT_EQ(Current(), 7);
  EXPECT_EQ(view->SetCurIndex(8), -2);
  EXPECT_EQ(view->SetCurIndex(-1), 7);
  EXPECT_EQ(Current(), -1);
}

TEST_F(BitmapList, PicturesOutlinesAndMasks) {
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
  auto plain = Picture(24, 24, [&](int, int) { return blue; });
  // Left half the mask (black: the ground shows), right half the picture.
  auto masked = Picture(64, 32, [&](int x, int y) {
    if (x >= 32) return red;
    return (x < 16 && y < 16) ? RGB(0, 0, 0) : RGB(255, 255, 255);
  });
  view->Append(new CqvBitmapListItem(reinterpret_cast<const BITMAPINFO*>(plain.data())));
  view->Append(new CqvBitmapListItem(reinterpret_cast<const BITMAPINFO*>(plain.data())));
  view->SetCurIndex(0);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvbitmaplist_tiles.png"));
  // A 24-pixel picture centred in the tile's 30-pixel inside.
  const RECT t = view->Layout()->GetCell(1)->rect;
  EXPECT_EQ(Pixel(t.left + 16, t.top + 16), blue);
  EXPECT_EQ(Pixel(t.left + 2, t.top + 16), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(t.left, t.top + 5), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(Pixel(t.right - 1, t.top + 5), GetSysColor(COLOR_BTNSHADOW));
  // The current tile's 2-pixel outline, solid with the focus and broken without.
  const RECT c = view->Layout()->GetCell(0)->rect;
  auto outline = [&] {
    int n = 0;
    for (int x = c.left + 1; x < c.right - 1; ++x) n += Pixel(x, c.top + 1) == GetSysColor(COLOR_HIGHLIGHT);
    return n;
  };
  const int unfocused = outline();
  EXPECT_GT(unfocused, 5);
  ::SetFocus(host.m_hWnd);
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  ASSERT_TRUE(view->HasFocus());
  EXPECT_GT(outline(), unfocused);

  view->ResetContent();
  view->drawFlags = QVBL_MASKED;
  view->Append(new CqvBitmapListItem(reinterpret_cast<const BITMAPINFO*>(masked.data())));
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvbitmaplist_masked.png"));
  // Drawn at 32 x 32 over the tile's 30 x 30 inside: the mask's black quarter lets the face show.
  const RECT m = view->Layout()->GetCell(0)->rect;
  EXPECT_EQ(Pixel(m.left + 24, m.top + 24), red);
  EXPECT_EQ(Pixel(m.left + 5, m.top + 5), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(m.left + 5, m.top + 24), red);

  // A header claiming a colour table it cannot have, or a depth no DIB has, is not drawn.
  view->ResetContent();
  view->drawFlags = 0;
  auto bad = Picture(24, 24, [&](int, int) { return blue; });
  reinterpret_cast<BITMAPINFOHEADER*>(bad.data())->biClrUsed = 0x40000000;
  auto odd = Picture(24, 24, [&](int, int) { return blue; });
  reinterpret_cast<BITMAPINFOHEADER*>(odd.data())->biBitCount = 7;
  view->Append(new CqvBitmapListItem(reinterpret_cast<const BITMAPINFO*>(bad.data())));
  view->Append(new CqvBitmapListItem(reinterpret_cast<const BITMAPINFO*>(odd.data())));
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  for (int i : {0, 1}) {
    const RECT r = view->Layout()->GetCell(i)->rect;
    EXPECT_EQ(Pixel(r.left + 16, r.top + 16), GetSysColor(COLOR_BTNFACE)) << i;
  }
}

}  // namespace
