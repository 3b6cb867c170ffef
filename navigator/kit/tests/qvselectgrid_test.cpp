// The colour select grid: key arithmetic in both directions apart from the window, then the
// control's cells, events and scrolling.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "qvcolorhost.h"
#include "qvkit/qvselectgrid.h"
#include "user/controls.h"

namespace {

CQvColorPalette Colors(int n) {
  CQvColorPalette p;
  p.SetName("grid");
  for (int i = 0; i < n; ++i) p.AddColor(RGB(i * 3, 200 - i, 40 + i));
  return p;
}

struct WindowlessColorGrid : ::testing::Test {
  pel::testing::FreshStateRoot root;
  PLColorSelect10 grid;
};

TEST_F(WindowlessColorGrid, KeysInBothDirections) {
  CQvColorPalette p = Colors(70);
  grid.SetPalette(&p);
  struct Case {
    int direction;
    UINT vk;
    int from, to;
  } cases[] = {
      {1, VK_RIGHT, 60, 68}, {1, VK_RIGHT, 62, 69}, {1, VK_RIGHT, 64, -1}, {1, VK_DOWN, 69, -1},
      {1, VK_DOWN, 5, 6},    {1, VK_UP, 0, -1},     {1, VK_LEFT, 7, -1},   {1, VK_LEFT, 15, 7},
      {1, VK_NEXT, 0, 56},   {1, VK_NEXT, 60, 69},  {1, VK_NEXT, 69, -1},  {1, VK_PRIOR, 0, -1},
      {1, VK_PRIOR, 60, 4},  {1, VK_END, 3, 69},    {1, VK_HOME, 40, 0},   {1, VK_RETURN, 9, 9},
      {2, VK_DOWN, 60, 68},  {2, VK_DOWN, 62, 69},  {2, VK_DOWN, 64, -1},  {2, VK_RIGHT, 69, -1},
      {2, VK_RIGHT, 5, 6},   {2, VK_LEFT, 0, -1},   {2, VK_UP, 7, -1},     {2, VK_UP, 15, 7},
      {2, VK_NEXT, 0, 56},   {2, VK_PRIOR, 60, 4},
  };
  for (const Case& c : cases) {
    grid.SetDirection(c.direction);
    grid.SetCurCell(c.from + 1);
    ASSERT_EQ(grid.Current(), c.from);
    EXPECT_EQ(grid.KeyTarget(c.vk), c.to) << c.direction << "/" << c.vk << " from " << c.from;
  }
}

TEST_F(WindowlessColorGrid, WithoutAWindowTheCurrentCellOnlyScrollsIntoView) {
  CQvColorPalette p = Colors(70);
  grid.SetPalette(&p);
  grid.SetCurCell(70);  // cell 69, in the ninth column
  EXPECT_EQ(grid.Current(), 69);
  EXPECT_EQ(grid.Top(), 8);  // the largest top: one column on
  grid.SetCurCell(1);
  EXPECT_EQ(grid.Top(), 0);
  grid.SetLines(1 << 28);  // damage: ignored
  EXPECT_EQ(grid.Lines(), 8);
  grid.SetCurCell(71);  // beyond the cells
  grid.SetCurCell(-1);
  EXPECT_EQ(grid.Current(), 0);
  grid.SetDirection(2);
  grid.SetCurCell(66);
  EXPECT_EQ(grid.Top(), 8);
  EXPECT_EQ(grid.MaxTop(), 8);
}

struct ColorGrid : ::testing::Test {
  pel::testing::FreshStateRoot root;
  qvtest::Host host;
  PLColorSelect10* grid = nullptr;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "grid", WS_POPUP | WS_VISIBLE, 0, 0, 200, 140, nullptr, nullptr));
    grid = qvtest::MakeControl<PLColorSelect10>(host, u"{9C55C983-AEB0-11D1-BE74-0020AF9CADDB}", "PLColorSelect10",
                                                4, 4, 164, 124);
    ASSERT_NE(grid, nullptr);
  }
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
  }
  int Invoke(DISPID id, std::vector<int32_t> values) {
    std::vector<QvPropValue> args(values.size());
    std::vector<BYTE> types(values.size(), VT_I4);
    types.push_back(0);
    for (size_t i = 0; i < values.size(); ++i) args[i].value = values[i];
    QvPropValue ret;
    grid->GetCtrl()->InvokeHelperV(id, DISPATCH_METHOD, VT_I4, &ret, types.data(), args.empty() ? nullptr : args.data());
    return ret.value;
  }
  int32_t Get(DISPID id) {
    QvPropValue v;
    grid->GetCtrl()->GetProperty(id, VT_I4, &v);
    return v.value;
  }
  void Put(DISPID id, int32_t value) {
    QvPropValue v;
    v.value = value;
    grid->GetCtrl()->SetPropertyV(id, VT_I4, v);
  }
};

TEST_F(ColorGrid, AMethodWithoutItsArgumentsOrNotCalledAsAMethodChangesNothing) {
  QvPropValue ret;
  ret.value = 77;
  EXPECT_EQ(grid->GetCtrl()->InvokeHelperV(8, DISPATCH_METHOD, VT_I4, &ret, nullptr, nullptr), E_INVALIDARG);
  EXPECT_EQ(ret.value, 77);
  EXPECT_EQ(Invoke(9, {}), 0xFFFFFF);
  // The select-color method as a property put is not the method: the colour stays.
  QvPropValue red;
  red.value = 0x0000FF;
  grid->GetCtrl()->InvokeHelperV(8, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, nullptr, &red);
  EXPECT_EQ(Invoke(9, {}), 0xFFFFFF);
  EXPECT_EQ(Invoke(8, {0x0000FF}), 1);
  EXPECT_EQ(Invoke(9, {}), 0x0000FF);
}

TEST_F(ColorGrid, StartsOnTheCurrentPaletteAndPaintsItsCells) {
  EXPECT_EQ(grid->GetCellCount(), 144);
  EXPECT_EQ(Get(4), 1);
  EXPECT_EQ(Invoke(9, {}), 0xFFFFFF);
  ::UpdateWindow(grid->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(grid->m_hWnd, "qvselectgrid_colors.png"));
  // Cell 2 (red in the standard palette) lies in column 0, row 2.
  HDC dc = ::GetDC(grid->m_hWnd);
  RECT r;
  ASSERT_EQ(grid->GetCellRect(2, &r, nullptr), 1);
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 2 + 2 * (r.bottom - r.top));
  EXPECT_EQ(::GetPixel(dc, r.left + 5, r.top + 5), RGB(255, 0, 0));
  ::ReleaseDC(grid->m_hWnd, dc);
  EXPECT_EQ(Invoke(10, {r.left + 5, r.top + 5, 0}), 3);
  EXPECT_EQ(Invoke(10, {1, 1, 0}), 0);
}

TEST_F(ColorGrid, TheNoChangeCellFiresUnchangedSelect) {
  CQvColorPalette p = Colors(3);
  grid->SetPalette(&p);
  host.fired.clear();
  Put(7, 1);
  EXPECT_EQ(grid->GetCellCount(), 4);
  EXPECT_EQ(Get(4), 2);  // the same colour, one cell on
  host.fired.clear();
  ::SendMessageA(grid->m_hWnd, WM_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(Get(4), 1);
  EXPECT_EQ(Invoke(9, {}), -1);
  ASSERT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(host.fired[0].id, QV_COLORGRID_UNCHANGED);
  ::SendMessageA(grid->m_hWnd, WM_KEYUP, VK_UP, 0);
  ::SendMessageA(grid->m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
  ASSERT_EQ(host.fired.size(), 2u);
  EXPECT_EQ(host.fired[1], (qvtest::Fired{QV_COLORGRID_SELCHANGE, {-1, RGB(0, 200, 40)}}));
}

TEST_F(ColorGrid, SelectColorOutsideThePaletteLeavesNoCell) {
  CQvColorPalette p = Colors(10);
  grid->SetPalette(&p);
  EXPECT_EQ(Invoke(8, {static_cast<int32_t>(RGB(9, 197, 43))}), 1);
  EXPECT_EQ(Get(4), 4);
  EXPECT_EQ(Invoke(8, {static_cast<int32_t>(RGB(1, 1, 1))}), 0);
  EXPECT_EQ(Get(4), 0);
  EXPECT_EQ(Invoke(9, {}), -1);
}

TEST_F(ColorGrid, EnterDecidesAndNeverReachesTheDialog) {
  CQvColorPalette p = Colors(10);
  grid->SetPalette(&p);
  Put(4, 3);
  host.fired.clear();
  MSG m{grid->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(grid->PreTranslateMessage(&m));
  ASSERT_EQ(host.fired.size(), 1u);
  EXPECT_EQ(host.fired[0].id, QV_COLORGRID_DECIDE);
  EXPECT_EQ(host.fired[0].args[0], RGB(6, 198, 42));
}

TEST_F(ColorGrid, ScrollingMovesWholeColumnsAndNothingWhenAllFit) {
  CQvColorPalette few = Colors(20);
  grid->SetPalette(&few);
  host.fired.clear();
  ::SendMessageA(grid->m_hWnd, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->Top(), 0);
  EXPECT_TRUE(host.fired.empty());
  CQvColorPalette many = Colors(100);  // 13 columns of 8, 8 visible
  grid->SetPalette(&many);
  ::SendMessageA(grid->m_hWnd, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->Top(), 8);
  ::SendMessageA(grid->m_hWnd, WM_HSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(grid->Top(), 40);  // clipped to the last unit, 5
  ::SendMessageA(grid->m_hWnd, WM_VSCROLL, SB_TOP, 0);  // not this grid's direction
  EXPECT_EQ(grid->Top(), 40);
  ::SendMessageA(grid->m_hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(grid->Top(), 16);  // three units back
  ::UpdateWindow(grid->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(grid->m_hWnd, "qvselectgrid_scrolled.png"));
  // A current cell out of view scrolls it in.
  Put(4, 100);
  EXPECT_EQ(grid->Top(), 40);
}

struct FillGrid : ::testing::Test {
  pel::testing::FreshStateRoot root;
  qvtest::Host host;
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "fill", WS_POPUP | WS_VISIBLE, 0, 0, 200, 160, nullptr, nullptr));
  }
  void TearDown() override {
    if (host.m_hWnd) host.DestroyWindow();
  }
  static void Put(CQvCtrlWnd* c, DISPID id, int32_t value) {
    QvPropValue v;
    v.value = value;
    c->GetCtrl()->SetPropertyV(id, VT_I4, v);
  }
  static int32_t Get(CQvCtrlWnd* c, DISPID id) {
    QvPropValue v;
    c->GetCtrl()->GetProperty(id, VT_I4, &v);
    return v.value;
  }
};

TEST_F(FillGrid, GradationsReportIndexPlusOne) {
  auto* g = qvtest::MakeControl<PLGradationSelect10>(host, u"{641CB623-AD05-11D1-BE74-0020AF9CADDB}",
                                                     "PLGradationSelect10", 4, 4, 150, 120);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetCellCount(), 24);
  EXPECT_EQ(Get(g, 1), 4);
  EXPECT_EQ(Get(g, 2), 3);
  EXPECT_EQ(Get(g, 9), 1);
  host.fired.clear();
  ::SendMessageA(g->m_hWnd, WM_KEYDOWN, VK_RIGHT, 0);  // direction 1: one column on
  EXPECT_EQ(Get(g, 3), 5);
  MSG m{g->m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(g->PreTranslateMessage(&m));
  EXPECT_EQ(host.fired, (std::vector<qvtest::Fired>{{QV_FILLGRID_SELCHANGE, {1, 5}}, {QV_FILLGRID_DECIDE, {5}}}));
  ::UpdateWindow(g->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(g->m_hWnd, "qvselectgrid_gradations.png"));
  // The list shrinks behind its back: a refresh moves the current cell to the last.
  while (g->GetList()->GetCount() > 3) g->GetList()->RemoveAt(3);
  host.fired.clear();
  QvPropValue none;
  g->GetCtrl()->InvokeHelperV(QV_DISPID_REFRESH, DISPATCH_METHOD, VT_EMPTY, &none, nullptr, nullptr);
  EXPECT_EQ(Get(g, 3), 3);
  EXPECT_EQ(host.fired, (std::vector<qvtest::Fired>{{QV_FILLGRID_SELCHANGE, {5, 3}}}));
}

TEST_F(FillGrid, HatchingIdsFollowTheView) {
  auto* h = qvtest::MakeControl<PLHatchingPatternSelect10>(host, u"{C4A314E3-707D-11D1-BE74-0020AF9CADDB}",
                                                           "PLHatchingPatternSelect10", 4, 4, 150, 150);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Get(h, 6), 90);
  EXPECT_EQ(Get(h, 7), 1);
  CxplHatchingPatternTable patterns;
  patterns.Add("FF00FF00FF00FF00", nullptr, nullptr, nullptr);
  patterns.Add(nullptr, nullptr, nullptr, nullptr);  // holds no form: drawn as the face colour
  patterns.Add("8142241818244281", nullptr, nullptr, nullptr);
  h->SetPatterns(&patterns);
  EXPECT_EQ(Get(h, 6), 90);
  Put(h, 5, 1);
  EXPECT_EQ(Get(h, 6), 3);
  EXPECT_EQ(Get(h, 7), 91);
  host.fired.clear();
  Put(h, 7, 93);
  EXPECT_EQ(h->Current(), 2);
  Put(h, 7, 95);  // no such cell
  EXPECT_EQ(h->Current(), 2);
  EXPECT_EQ(host.fired, (std::vector<qvtest::Fired>{{QV_FILLGRID_SELCHANGE, {91, 93}}}));
  Put(h, 5, 2);
  EXPECT_EQ(Get(h, 6), 93);
  Put(h, 7, 30);
  ::UpdateWindow(h->m_hWnd);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(h->m_hWnd, "qvselectgrid_hatching.png"));
}

}  // namespace

namespace {

// Every fill picker's persisted form reads back what it wrote; a cut stream is refused.
TEST_F(FillGrid, PersistedLayoutsReadBack) {
  struct Case {
    const WCHAR* clsid;
    const char* cls;
    std::vector<std::pair<DISPID, int32_t>> puts;
  } cases[] = {
      {u"{9C55C983-AEB0-11D1-BE74-0020AF9CADDB}", "PLColorSelect10", {{2, 9}, {3, 16}, {6, 2}, {7, -1}, {5, 0}}},
      {u"{641CB623-AD05-11D1-BE74-0020AF9CADDB}", "PLGradationSelect10", {{1, 3}, {2, 5}, {9, 2}}},
      {u"{C4A314E3-707D-11D1-BE74-0020AF9CADDB}", "PLHatchingPatternSelect10", {{1, 2}, {2, 6}, {5, 2}, {9, 2}}},
      {u"{9C55C987-AEB0-11D1-BE74-0020AF9CADDB}", "PLDropDownColorSelect10", {{2, 6}, {3, 5}, {4, 20}, {7, 1}}},
      {u"{001EAA83-98B4-11D1-BE74-0020AF9CADDB}", "PLDropDownGradationSelect10", {{1, 2}, {2, 2}, {4, 40}}},
      {u"{C4A314E7-707D-11D1-BE74-0020AF9CADDB}", "PLDropDownHatchingPatternSelect10", {{2, 3}, {5, 24}, {7, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    auto* a = qvtest::MakeControl<CQvCtrlWnd>(host, c.clsid, c.cls, 0, 0, 100, 80);
    auto* b = qvtest::MakeControl<CQvCtrlWnd>(host, c.clsid, c.cls, 0, 0, 100, 80);
    ASSERT_TRUE(a && b);
    for (auto [id, v] : c.puts) Put(a, id, v);
    CQvPropWriter out;
    ASSERT_EQ(a->GetCtrl()->StorePropExchange(out), S_OK);
    CQvPropReader in(out.data());
    ASSERT_EQ(b->GetCtrl()->DoPropExchange(in), S_OK);
    EXPECT_EQ(in.left(), 0u);
    for (auto [id, v] : c.puts) EXPECT_EQ(Get(b, id), Get(a, id)) << id;
    std::vector<uint8_t> cut(out.data().begin(), out.data().end() - 1);
    CQvPropReader shortIn(cut);
    EXPECT_TRUE(FAILED(b->GetCtrl()->DoPropExchange(shortIn)));
  }
}

}  // namespace
