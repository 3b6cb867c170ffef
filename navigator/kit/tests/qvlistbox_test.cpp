// The list box view in a small host window that forwards its messages: content and sorting,
// the line layout and scroll bars, selection by keys and mouse, drag scrolling and type-ahead
// on the test clock, and what it paints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "pel/pngread.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvlistbox.h"
#include "qvtestcheck.h"
#include "user/dialogs.h"
#include "win32/testclock.h"

namespace {

struct Owner : CQvListBoxOwner {
  std::vector<std::pair<int, int>> current;  // (old id, new id)
  std::vector<std::u16string> typed;
  std::vector<std::string> checks;
  void CurrentChanged(int o, int n) override { current.emplace_back(o, n); }
  void TypeAheadChanged(const WCHAR* t) override { typed.emplace_back(t); }
  void CheckChanging(CQvListBoxItem* item, int state) override {
    checks.push_back("before " + std::to_string(item->index) + "=" + std::to_string(state));
  }
  void CheckChanged(CQvListBoxItem* item) override { checks.push_back("after " + std::to_string(item->index)); }
  std::vector<int> tops;
  void TopItemChanged(CQvListBoxItem* item) override { tops.push_back(item ? item->index : -1); }
};

struct Host : CWnd {
  CQvListBoxView* view = nullptr;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    if (!view) return CWnd::WindowProc(msg, w, l);
    const int x = static_cast<short>(LOWORD(l)), y = static_cast<short>(HIWORD(l));
    switch (msg) {
      case WM_PAINT: {
        QvPaintClient(m_hWnd, [this](HDC dc, const RECT& r, const RECT& area) { view->Paint(dc, r, area); });
        return 0;
      }
      case WM_ERASEBKGND: return 1;
      case WM_SIZE: view->OnSize(); return 0;
      case WM_KEYDOWN: view->OnKeyDown(static_cast<UINT>(w)); return 0;
      case WM_CHAR: view->OnChar(static_cast<WCHAR>(w)); return 0;
      case WM_LBUTTONDOWN: view->OnLButtonDown(static_cast<UINT>(w), x, y); return 0;
      case WM_MOUSEMOVE: view->OnMouseMove(static_cast<UINT>(w), x, y); return 0;
      case WM_LBUTTONUP: view->OnLButtonUp(); return 0;
      case WM_LBUTTONDBLCLK: dblclks += view->OnLButtonDblClk(static_cast<UINT>(w), x, y); return 0;
      case WM_TIMER: view->OnTimer(w); return 0;
      case WM_CANCELMODE: view->OnCancel(); return 0;
      case WM_VSCROLL: view->ScrollBars()->OnScroll(true, LOWORD(w), static_cast<short>(HIWORD(w))); return 0;
      case WM_HSCROLL: view->ScrollBars()->OnScroll(false, LOWORD(w), static_cast<short>(HIWORD(w))); return 0;
      default: return CWnd::WindowProc(msg, w, l);
    }
  }
  int dblclks = 0;
};

struct ListBox : ::testing::Test, qvtest::HostedView<Host, CQvListBoxView> {
  // The item area is the client area less the 2-pixel margins.
  static constexpr int kW = 124, kH = 104;
  void SetUp() override {
    ASSERT_TRUE(pel::win32::StartTestClock(1000));
    // A font 16 pixels high.
    for (int h = 12; h < 20 && !font; ++h) {
      font = CreateFontA(h, 0, 0, 0, 400, 0, 0, 0, 128, 0, 0, 0, 0, "ＭＳ ゴシック");
      if (qvtest::FontHeight(font) != 16) DeleteObject(font), font = nullptr;
    }
    ASSERT_NE(font, nullptr);
    owner.SetFont(font);
    ASSERT_NO_FATAL_FAILURE(Open("list", CS_DBLCLKS, kW, kH, &owner));
    view->OnSize();
  }
  void TearDown() override {
    Close();
    DeleteObject(font);
    pel::user::SetKeyDown(VK_SHIFT, false);
    pel::user::SetKeyDown(VK_CONTROL, false);
  }
  void Fill(int n) {
    for (int i = 0; i < n; ++i) {
      std::u16string t = u"item " + std::u16string(1, char16_t(u'A' + i % 26)) + std::u16string(1, char16_t(u'0' + i / 26));
      view->Append(new CQvListBoxItem(t.c_str()));
    }
  }
  void Add(std::initializer_list<const char16_t*> texts) {
    for (const char16_t* t : texts) view->Append(new CQvListBoxItem(t));
  }
  void Key(UINT vk, bool shift = false, bool ctrl = false) {
    pel::user::SetKeyDown(VK_SHIFT, shift);
    pel::user::SetKeyDown(VK_CONTROL, ctrl);
    view->OnKeyDown(vk);
    pel::user::SetKeyDown(VK_SHIFT, false);
    pel::user::SetKeyDown(VK_CONTROL, false);
  }
  std::vector<int> SelectedPositions() {
    std::vector<int> out;
    for (int i = 0; i < view->Count(); ++i)
      if (view->Selected(i)) out.push_back(i);
    return out;
  }
  int First() { return view->Position(view->Layout()->FirstVisible()); }
  // Moves the test clock and serves the timers that fall due.
  void Tick(int ms) {
    pel::win32::AdvanceTestClock(ms);
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageA(&m);
  }
  int Count(COLORREF color, RECT r) { return qvtest::CountClientPixels(host.m_hWnd, r, color); }
  POINT CellMiddle(int position) {
    const RECT& r = view->Layout()->GetCell(view->Layout()->FindCellOfItem(view->ItemAt(position)))->rect;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  Owner owner;
  HFONT font = nullptr;
};

TEST_F(ListBox, LineLayoutFollowsTheFontOrFixedRows) {
  ASSERT_EQ(view->FontHeight(), 16);
  auto* layout = static_cast<CQvListBoxLayout*>(view->Layout());
  EXPECT_EQ(layout->GetRows(), 6);
  EXPECT_EQ(layout->rowHeight, 16);
  EXPECT_EQ(layout->GetCell(1)->rect.top, 2 + 16);
  layout->fixedRows = 1;
  layout->SetRows(4);
  view->RefreshLayout();
  EXPECT_EQ(layout->GetRows(), 4);
  EXPECT_EQ(layout->rowHeight, 25);
  // Rows that would be lower than the font give way to as many as fit.
  layout->SetRows(9);
  view->RefreshLayout();
  EXPECT_EQ(layout->GetRows(), 6);
  layout->fixedRows = 0;
  view->RefreshLayout();
  // The vertical bar only once there are more items than cells.
  Fill(6);
  EXPECT_FALSE(view->ScrollBars()->IsShown(1));
  Fill(1);
  EXPECT_TRUE(view->ScrollBars()->IsShown(1));
  EXPECT_EQ(view->GetItemArea().right, kW - 2 - GetSystemMetrics(SM_CXVSCROLL));
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(view->ScrollBars()->GetScrollBar(1), SB_CTL, &si);
  EXPECT_EQ(si.nMax, 6);
  EXPECT_EQ(si.nPage, 6u);
  // Showing again reuses the control.
  view->ResetContent();
  EXPECT_FALSE(view->ScrollBars()->IsShown(1));
  Fill(8);
  EXPECT_TRUE(view->ScrollBars()->IsShown(1));
  EXPECT_EQ(view->ScrollBars()->created, 1);
}

TEST_F(ListBox, SortingInsertionAndRemoval) {
  view->SetSortMode(1);
  for (const char16_t* t : {u"pear", u"fig", u"plum", u"kiwi", u"apple", u"lime", u"date", u"yuzu"})
    view->AddSorted(new CQvListBoxItem(t));
  auto texts = [&] {
    std::vector<std::u16string> out;
    for (int i = 0; i < view->Count(); ++i) out.emplace_back(view->ItemAt(i)->GetText(0));
    return out;
  };
  using T = std::vector<std::u16string>;
  EXPECT_EQ(texts(), (T{u"apple", u"date", u"fig", u"kiwi", u"lime", u"pear", u"plum", u"yuzu"}));
  // Ids keep the order of insertion.
  EXPECT_EQ(view->GetItemIdAt(0), 4);
  EXPECT_EQ(view->GetPositionOfId(0), 5);
  // An item sorting first goes to position 0; a page further down does not move.
  view->Layout()->EnsureVisible(view->ItemAt(2));
  CqvListItem* top = view->Layout()->FirstVisible();
  view->AddSorted(new CQvListBoxItem(u"aaa"));
  EXPECT_EQ(view->GetItemIdAt(0), 8);
  EXPECT_EQ(view->Layout()->FirstVisible(), top);
  // Descending reverses the present order; unsorted restores insertion order.
  view->SetSortMode(2);
  view->Sort();
  EXPECT_EQ(texts().front(), u"yuzu");
  EXPECT_EQ(texts().back(), u"aaa");
  view->SetSortMode(0);
  view->Sort();
  EXPECT_EQ(texts(), (T{u"pear", u"fig", u"plum", u"kiwi", u"apple", u"lime", u"date", u"yuzu", u"aaa"}));
  for (int i = 0; i < view->Count(); ++i) EXPECT_EQ(view->GetItemIdAt(i), i);
  // Removing in a sorted list closes the gap in the ids.
  view->SetSortMode(1);
  view->Sort();
  view->RemoveItem(view->ItemOfId(2));  // plum
  EXPECT_EQ(view->Count(), 8);
  EXPECT_EQ(view->GetPositionOfId(2), 4);  // kiwi, formerly id 3
  EXPECT_EQ(view->GetPositionOfId(8), -1);
  // Removing the current last item makes the previous one current.
  view->SetCurIndex(view->GetItemIdAt(7));
  view->RemoveItem(view->ItemAt(7));
  EXPECT_EQ(view->Current(), view->ItemAt(6));
  // A refused insertion leaves the item with the caller.
  auto* stray = new CQvListBoxItem(u"x");
  EXPECT_EQ(view->InsertAt(stray, 99), 0);
  EXPECT_EQ(view->InsertAt(stray, -1), 0);
  delete stray;
}

TEST_F(ListBox, ShiftArrowsExtendAndShrinkTheRangeInMultipleSelection) {
  view->SetCheckMode(2);
  Fill(10);
  view->SetCurIndex(2);
  for (int i = 0; i < 3; ++i) Key(VK_DOWN, true);
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{2, 3, 4, 5}));
  Key(VK_UP, true);
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{2, 3, 4}));
  // Across the anchor the old side goes.
  for (int i = 0; i < 4; ++i) Key(VK_UP, true);
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{0, 1, 2}));
  // A plain move leaves one; Ctrl+click toggles one without touching the others.
  Key(VK_DOWN);
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{1}));
  POINT p = CellMiddle(4);
  view->OnLButtonDown(MK_LBUTTON | MK_CONTROL, p.x, p.y);
  view->OnLButtonUp();
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{1, 4}));
  view->OnLButtonDown(MK_LBUTTON | MK_CONTROL, p.x, p.y);
  view->OnLButtonUp();
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{1}));
  p = CellMiddle(3);
  view->OnLButtonDown(MK_LBUTTON, p.x, p.y);
  view->OnLButtonUp();
  EXPECT_EQ(SelectedPositions(), (std::vector<int>{3}));
  EXPECT_EQ(view->GetCurIndex(), 3);
}

TEST_F(ListBox, MovementSkipsItemsThatCannotBeSelectedAndScrolls) {
  Fill(12);
  view->ItemAt(10)->SetSelectable(0);
  view->ItemAt(11)->SetSelectable(0);
  view->SetCurIndex(9);
  Key(VK_DOWN);
  EXPECT_EQ(view->Position(view->Current()), 9);  // only unselectable items follow
  view->SetCurIndex(0);
  for (int i = 0; i < 6; ++i) Key(VK_DOWN);
  EXPECT_EQ(view->Position(view->Current()), 6);
  EXPECT_EQ(First(), 1);
  Key(VK_END);
  EXPECT_EQ(view->Position(view->Current()), 11);
  EXPECT_EQ(First(), 6);
  Key(VK_HOME);
  EXPECT_EQ(First(), 0);
  Key(VK_NEXT);
  EXPECT_EQ(view->Position(view->Current()), 5);
  EXPECT_EQ(owner.current.back(), (std::pair<int, int>{0, 5}));
  // With the notify flag the control hears of every new first item, and of none after a reset.
  view->notifyTopItem = 1;
  Key(VK_NEXT);
  Key(VK_END);
  view->ResetContent();
  EXPECT_EQ(owner.tops, (std::vector<int>{4, 6, -1}));  // 9 (10 cannot be selected) ends the page at 4
}

TEST_F(ListBox, TypeAheadMovesThroughMatchesAndForgetsAfterASecond) {
  view->flags |= QVLB_TYPEAHEAD;
  Add({u"banana", u"apple", u"Avocado", u"abacus", u"cherry", u"ｃｏｃｏａ", u"apricot"});
  view->SetCurIndex(0);
  view->OnChar(u'a');
  EXPECT_EQ(view->Position(view->Current()), 1);
  Tick(100);
  view->OnChar(u'a');  // the same letter again: the next match
  EXPECT_EQ(view->Position(view->Current()), 2);
  Tick(100);
  view->OnChar(u'b');  // "ab" from the current item on
  EXPECT_EQ(view->TypeAhead(), u"AB");
  EXPECT_EQ(view->Position(view->Current()), 3);
  // After a second the buffer is gone and the search starts after the current item.
  Tick(1000);
  EXPECT_TRUE(view->TypeAhead().empty());
  EXPECT_FALSE(view->TimerRunning(QVLB_TIMER_TYPEAHEAD));
  view->OnChar(u'a');
  EXPECT_EQ(view->Position(view->Current()), 6);
  Tick(1000);
  // Full-width letters match the typed half-width ones.
  view->OnChar(u'C');
  view->OnChar(u'o');
  EXPECT_EQ(view->Position(view->Current()), 5);
  // No match clears the buffer; the control heard each text.
  view->OnChar(u'z');
  EXPECT_TRUE(view->TypeAhead().empty());
  EXPECT_EQ(owner.typed.back(), u"");
  EXPECT_EQ(view->FindPrefix(u"APPLE", view->ItemAt(0), true, true), nullptr);
  EXPECT_EQ(view->FindPrefix(u"APPLE", view->ItemAt(0), true, false), view->ItemAt(1));
}

TEST_F(ListBox, HoldingTheButtonBelowScrollsOneItemEvery30Ms) {
  Fill(10);
  POINT p = CellMiddle(5);
  view->OnLButtonDown(MK_LBUTTON, p.x, p.y);
  UpdateWindow(host.m_hWnd);
  view->OnMouseMove(MK_LBUTTON, p.x, kH + 5);
  EXPECT_TRUE(view->TimerRunning(QVLB_TIMER_DOWN));
  EXPECT_EQ(First(), 0);
  Tick(29);
  EXPECT_EQ(First(), 0);
  Tick(1);
  EXPECT_EQ(First(), 1);
  Tick(30);
  EXPECT_EQ(First(), 2);
  EXPECT_EQ(view->Position(view->Current()), 7);
  // Back inside: the timer stops.
  view->OnMouseMove(MK_LBUTTON, p.x, p.y);
  EXPECT_FALSE(view->TimerRunning(QVLB_TIMER_DOWN));
  Tick(90);
  EXPECT_EQ(First(), 2);
  // Below again until the last item shows; then it stops by itself.
  view->OnMouseMove(MK_LBUTTON, p.x, kH + 5);
  for (int i = 0; i < 10; ++i) Tick(30);
  EXPECT_EQ(First(), 4);
  EXPECT_EQ(view->Position(view->Current()), 9);
  EXPECT_FALSE(view->TimerRunning(QVLB_TIMER_DOWN));
  view->OnLButtonUp();
}

TEST_F(ListBox, ScrollingMovesPixelsUnlessPartOfTheListIsInvalid) {
  Fill(20);
  CQvListPainter* painter = view->Painter();
  view->Append(new CQvListBoxItem(u"late"));  // leaves the window invalid
  view->ScrollBars()->OnScroll(true, SB_LINEDOWN, 0);
  EXPECT_EQ(painter->fullRepaints, 1);
  EXPECT_EQ(painter->scrolls, 0);
  const RECT area = view->GetItemArea();
  auto grab = [&] { return qvtest::ClientPixels(host.m_hWnd, area); };
  for (UINT code : {SB_LINEDOWN, SB_LINEDOWN, SB_LINEUP}) {
    view->ScrollBars()->OnScroll(true, code, 0);
    auto moved = grab();
    RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(moved == grab()) << "after scroll code " << code;
  }
  EXPECT_EQ(painter->scrolls, 3);
  EXPECT_EQ(First(), 2);
  // Dragging the thumb two rows scrolls pixels; a jump of a page or more repaints.
  view->ScrollBars()->OnScroll(true, SB_THUMBTRACK, 4);
  EXPECT_EQ(painter->scrolls, 4);
  view->ScrollBars()->OnScroll(true, SB_THUMBTRACK, 12);
  EXPECT_EQ(painter->scrolls, 4);
  EXPECT_EQ(First(), 12);
  // Page down on the last page does not move.
  view->ScrollBars()->OnScroll(true, SB_PAGEDOWN, 0);
  const int last = First();
  view->ScrollBars()->OnScroll(true, SB_PAGEDOWN, 0);
  EXPECT_EQ(First(), last);
}

TEST_F(ListBox, TickFormsByBoxWidth) {
  // The tick's extent: the small form in a 9-pixel box, the 7 x 7 form from 10 pixels.
  for (auto [width, side] : {std::pair{9, 5}, std::pair{10, 7}, std::pair{13, 7}}) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bm = CreateCompatibleBitmap(screen, 20, 20);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bm);
    QvListFillSolid(dc, {0, 0, 20, 20}, RGB(255, 255, 255));
    CQvListBoxPainter::DrawTick(dc, {2, 2, 2 + width - 1, 2 + width - 1}, true);
    int left = 20, right = -1, top = 20, bottom = -1;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        if (GetPixel(dc, x, y) == GetSysColor(COLOR_WINDOWTEXT))
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    EXPECT_EQ(right - left + 1, side) << width;
    EXPECT_EQ(bottom - top + 1, side) << width;
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
}

TEST_F(ListBox, CheckBoxListMatchesItsReference) {
  view->SetCheckMode(1);
  view->SetColumnPos(24, 1);
  Add({u"alpha", u"beta", u"日本語", u"delta"});
  view->ItemAt(0)->SetText(u"one", 1);
  view->ItemAt(1)->SetText(u"two", 1);
  view->SetCheck(view->ItemAt(1), 1);
  view->SetCheck(view->ItemAt(2), 1);
  view->ItemAt(2)->SetSelectable(0);
  view->SetCurIndex(0);
  // Column 0 starts after the check-box area (font height - 2).
  EXPECT_EQ(view->ColumnPixels(0), 14);
  EXPECT_EQ(view->ColumnPixels(1), 14 + (24 * LOWORD(GetDialogBaseUnits()) + 2) / 4);
  EXPECT_EQ(view->ColumnCount(), 2);
  EXPECT_TRUE(qvtest::MatchesReference(host.m_hWnd, "qvlistbox_checks.png",
                                       std::string(PEL_TEST_DATA_DIR) + "/listbox_checks.png"));
  // A click in the box of mode 1 toggles; a double click on the box ends as it was and is not
  // reported.
  view->SetCheckMode(3);
  const RECT box = static_cast<CQvListBoxLayout*>(view->Layout())->CheckBoxRectOfItem(view->ItemAt(3));
  const int x = (box.left + box.right) / 2, y = (box.top + box.bottom) / 2;
  view->OnLButtonDown(MK_LBUTTON, x, y);
  view->OnLButtonUp();
  EXPECT_TRUE(view->ItemAt(3)->state & QVLI_CHECKED);
  view->OnLButtonDown(MK_LBUTTON, x, y);
  view->OnLButtonUp();
  EXPECT_EQ(view->OnLButtonDblClk(MK_LBUTTON, x, y), 0);
  EXPECT_TRUE(view->ItemAt(3)->state & QVLI_CHECKED);
  EXPECT_EQ(owner.checks.back(), "after 3");
}

TEST_F(ListBox, DisabledListDrawsEveryItemGreyOnWindow) {
  Add({u"WWWW", u"MMMM", u"XXXX"});
  view->SetCurIndex(1);
  RedrawWindow(host.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  const RECT area = view->GetItemArea();
  EXPECT_GT(Count(GetSysColor(COLOR_HIGHLIGHT), area), 0);
  EnableWindow(host.m_hWnd, FALSE);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvlistbox_disabled.png"));
  EXPECT_EQ(Count(GetSysColor(COLOR_HIGHLIGHT), area), 0);
  EXPECT_EQ(Count(GetSysColor(COLOR_WINDOWTEXT), area), 0);
  EXPECT_GT(Count(GetSysColor(COLOR_GRAYTEXT), area), 0);
  RECT row = view->Layout()->GetCell(1)->rect;
  EXPECT_GT(Count(GetSysColor(COLOR_WINDOW), row), (row.right - row.left) * (row.bottom - row.top) / 2);
  // The empty list shows its text.
  EnableWindow(host.m_hWnd, TRUE);
  view->ResetContent();
  view->SetEmptyText(u"(none)");
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvlistbox_empty.png"));
  EXPECT_GT(Count(GetSysColor(COLOR_WINDOWTEXT), view->Layout()->GetCell(0)->rect), 0);
}

TEST_F(ListBox, HorizontalBarFollowsTheWidestTextAndScrollsThePicture) {
  view->flags |= QVLB_HSCROLL | QVLB_AUTOEXTENT;
  Fill(3);
  EXPECT_FALSE(view->ScrollBars()->IsShown(2));  // every text fits
  view->Append(new CQvListBoxItem(u"a text far wider than the list box itself"));
  EXPECT_TRUE(view->ScrollBars()->IsShown(2));
  EXPECT_GT(view->contentWidth, kW);
  Fill(8);
  ASSERT_TRUE(view->ScrollBars()->IsShown(1));
  // The bars overlap by one pixel at the corner, which the view fills.
  RECT v, h;
  GetWindowRect(view->ScrollBars()->GetScrollBar(1), &v);
  GetWindowRect(view->ScrollBars()->GetScrollBar(2), &h);
  EXPECT_EQ(v.bottom, h.top + 1);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(host.m_hWnd, "qvlistbox_bars.png"));
  const RECT area = view->GetItemArea();
  EXPECT_EQ(Count(GetSysColor(COLOR_BTNFACE), {area.right + 2, area.bottom + 2, area.right + 3, area.bottom + 3}), 1);
  // Page right shows the end, page left goes back; the keys scroll by a fifth of the area.
  view->ScrollBars()->OnScroll(false, SB_PAGERIGHT, 0);
  EXPECT_LT(view->hOffset, 0);
  view->ScrollBars()->OnScroll(false, SB_PAGELEFT, 0);
  EXPECT_EQ(view->hOffset, 0);
  view->SetCurIndex(0);
  Key(VK_RIGHT);
  EXPECT_EQ(view->hOffset, -((area.right - area.left) / 5));
  Key(VK_LEFT);
  EXPECT_EQ(view->hOffset, 0);
  // Content narrower than the area: page right does nothing.
  view->flags &= ~QVLB_AUTOEXTENT;
  view->SetContentWidth(40);
  view->ScrollBars()->OnScroll(false, SB_PAGERIGHT, 0);
  EXPECT_EQ(view->hOffset, 0);
}

}  // namespace
