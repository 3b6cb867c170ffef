// The cell grid: its index arithmetic apart from the window, then the popup itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "qvkit/qvcellgrid.h"
#include "user/controls.h"

namespace {

// Checks the grid's cell numbering without a window first, then the shown popup through messages
// sent to it. Owner plays the grid's client: it supplies the cell count, margin and anchor window
// on request, and logs the close results and the cells it is asked to paint. The Grid fixture
// joins the two for the arithmetic tests. Popup adds a real anchor window, which has to exist
// before Show because the popup is placed against it. Messages are sent rather than posted, so
// their effects can be checked on the next line.
struct Owner : CQvCellGridOwner {
  int count = 0, margin = 3;
  HWND anchor = nullptr;
  std::vector<int> closed;
  std::vector<int> drawn;
  int rest = 0;
  // The code decides the direction of data: COUNT and MARGIN fill in an int for the grid, CLOSED
  // reads one from it, and the DRAW codes receive a QvCellPaint.
  LRESULT OnCellGrid(CQvCellGrid*, int code, void* data, int) override {
    switch (code) {
      case QV_CELLGRID_COUNT: *static_cast<int*>(data) = count; break;
      case QV_CELLGRID_MARGIN: *static_cast<int*>(data) = margin; break;
      case QV_CELLGRID_CLOSED: closed.push_back(*static_cast<int*>(data)); break;
      case QV_CELLGRID_DRAWCELL: {
        auto* p = static_cast<QvCellPaint*>(data);
        drawn.push_back(p->index);
        // A cell shade from its index, inside a one-pixel gap.
        HBRUSH b = ::CreateSolidBrush(RGB((p->index * 37) & 0xFF, (p->index * 11) & 0xFF, 160));
        RECT r{p->rect.left + 1, p->rect.top + 1, p->rect.right - 1, p->rect.bottom - 1};
        ::FillRect(p->dc, &r, b);
        ::DeleteObject(b);
        break;
      }
      case QV_CELLGRID_DRAWREST: {
        ++rest;
        auto* p = static_cast<QvCellPaint*>(data);
        ::FillRect(p->dc, &p->rect, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        break;
      }
      default: break;
    }
    return 0;
  }
  HWND CellGridAnchor() override { return anchor; }
};

struct Grid : ::testing::Test {
  // Declared before grid, so it is destroyed after it and the pointer given to SetOwner stays
  // valid for the grid's whole life.
  Owner owner;
  CQvCellGrid grid;
  Grid() { grid.SetOwner(&owner); }
};

TEST_F(Grid, PlainArithmetic) {
  // A page step is rows - 1, here 3 rows or 24 cells: PageUp(37) gives 13 and PageDown(0) gives
  // 24. CellDown(30) would land on 38, which does not exist, so it goes to the last cell, 37;
  // CellDown(33) is already in the last row and gives -1.
  owner.count = 38;  // 8 columns: rows 0..4, the last one partial (32..37)
  struct Case {
    const char* op;
    int a, want;
  } cases[] = {
      {"up", -1, 0},     {"up", 0, -1},    {"up", 5, -1},     {"up", 13, 5},    {"down", 30, 37}, {"down", 33, -1},
      {"down", 29, 37},  {"down", 3, 11},  {"down", 37, -1},  {"left", 0, -1},  {"left", 9, 8},   {"right", 37, -1},
      {"right", 7, 8},   {"pgup", 0, -1},  {"pgup", 100, -1}, {"pgup", 37, 13}, {"pgdn", 0, 24},  {"pgdn", 37, -1},
      {"row", 37, 4},    {"start", 4, 32}, {"startof", 35, 32}, {"col", 35, 3},
  };
  grid.SetRows(4);
  for (const Case& c : cases) {
    std::string op = c.op;
    // An op that matches no name falls through to ColumnOf, so a misspelt one is tested as "col".
    int got = op == "up" ? grid.CellUp(c.a) : op == "down" ? grid.CellDown(c.a) : op == "left" ? grid.CellLeft(c.a)
            : op == "right" ? grid.CellRight(c.a) : op == "pgup" ? grid.PageUp(c.a) : op == "pgdn" ? grid.PageDown(c.a)
            : op == "row" ? grid.RowOf(c.a) : op == "start" ? grid.RowStart(c.a) : op == "startof" ? grid.RowStartOf(c.a)
            : grid.ColumnOf(c.a);
    EXPECT_EQ(got, c.want) << c.op << "(" << c.a << ")";
  }
  EXPECT_EQ(grid.LastRow(), 4);
  EXPECT_EQ(grid.VisibleCount(), 32);
  // A full last row: down from the row before has a cell straight below; no shortcut to the end.
  owner.count = 40;
  EXPECT_EQ(grid.CellDown(30), 38);
  EXPECT_EQ(grid.CellDown(33), -1);
  owner.count = 0;
  // With cells present, CellUp(-1) enters the grid at cell 0; an empty grid has no cell to enter.
  EXPECT_EQ(grid.CellUp(-1), -1);
  EXPECT_EQ(grid.LastRow(), -1);
  EXPECT_EQ(grid.VisibleCount(), 0);
}

TEST_F(Grid, LeadCellArithmetic) {
  // Past the lead cell a column is (index - 1) % 8, so cell 8 is in column 7 and cell 9 in column
  // 0. PageDown(3) goes two rows down from row 1, column 2, to 17 + 2 = 19.
  owner.count = 20;  // cell 0 alone, 1..8, 9..16, 17..19
  grid.SetLeadCell(true);
  grid.SetRows(3);
  struct Case {
    const char* op;
    int a, want;
  } cases[] = {
      {"up", 5, 0},      {"up", 8, 0},      {"up", 9, 1},     {"up", 0, -1},    {"down", 0, 1},    {"down", 5, 13},
      {"down", 12, 19},  {"down", 17, -1},  {"pgdn", 0, 9},   {"pgdn", 3, 19},  {"row", 0, 0},     {"row", 8, 1},
      {"row", 9, 2},     {"start", 0, 0},   {"start", 1, 1},  {"start", 2, 9},  {"startof", 12, 9}, {"startof", 8, 1},
      {"col", 0, 0},     {"col", 1, 0},     {"col", 8, 7},    {"col", 9, 0},
  };
  for (const Case& c : cases) {
    std::string op = c.op;
    // This chain has no "left", "right" or "pgup"; add a branch before using them in the table, or
    // they run as ColumnOf.
    int got = op == "up" ? grid.CellUp(c.a) : op == "down" ? grid.CellDown(c.a) : op == "pgdn" ? grid.PageDown(c.a)
            : op == "row" ? grid.RowOf(c.a) : op == "start" ? grid.RowStart(c.a) : op == "startof" ? grid.RowStartOf(c.a)
            : grid.ColumnOf(c.a);
    EXPECT_EQ(got, c.want) << c.op << "(" << c.a << ")";
  }
  EXPECT_EQ(grid.LastRow(), 3);
  // Rows 0 to 2 hold 1 + 8 + 8 cells.
  EXPECT_EQ(grid.VisibleCount(), 17);  // the lead row holds one cell
  // Scrolled down a row, the rows are whole.
  grid.ScrollTo(5);
  // Top is a cell index, not a row number: row 1 starts at cell 1. Rows 1 to 3 then show 8 + 8 + 3
  // cells.
  EXPECT_EQ(grid.GetTop(), 1);
  EXPECT_EQ(grid.VisibleCount(), 19);
}

TEST_F(Grid, SettingsAreIgnoredWhenNotPositiveAndTopFollowsTheRows) {
  owner.count = 200;
  grid.ScrollTo(199);  // hidden: only top moves, to the start of row 24
  EXPECT_EQ(grid.GetTop(), 192);
  grid.SetRows(0);
  grid.SetColumns(-3);
  grid.SetRows(570425349);  // damage: its products would overflow
  // Eight columns of this width would need 2^33 pixels, more than a 32-bit int holds.
  grid.SetCellWidth(1 << 30);
  EXPECT_EQ(grid.GetCellWidth(), 14);
  EXPECT_EQ(grid.GetRows(), 18);
  EXPECT_EQ(grid.GetColumns(), 8);
  // 200 cells make 25 rows, so 25 - 20 = 5 is the highest top row and top is pulled back from 192
  // to 5 * 8 = 40.
  grid.SetRows(20);  // the highest top row is now 5
  EXPECT_EQ(grid.GetTop(), 40);
  grid.ScrollTo(-1);
  grid.ScrollTo(200);
  EXPECT_EQ(grid.GetTop(), 40);
}

struct Popup : Grid {
  CWnd anchorWnd;
  // A failed ASSERT leaves this helper but not the test that called it.
  void Anchor(int x, int y) {
    ASSERT_TRUE(anchorWnd.CreateEx(0, nullptr, "anchor", WS_POPUP | WS_VISIBLE, x, y, 80, 20, nullptr, nullptr));
    owner.anchor = anchorWnd.m_hWnd;
  }
  // Runs before the base fixture's members are destroyed, so the grid is hidden while its owner
  // and anchor still exist.
  ~Popup() override {
    grid.Hide();
    if (anchorWnd.m_hWnd) anchorWnd.DestroyWindow();
  }
  SIZE Client() {
    RECT r;
    ::GetClientRect(grid.m_hWnd, &r);
    return SIZE{r.right, r.bottom};
  }
  // A point two pixels inside the cell's top left corner, in client coordinates as mouse messages
  // carry them.
  LPARAM At(int cell) {
    RECT r;
    grid.CellRect(cell, &r, nullptr);
    return MAKELPARAM(r.left + 2, r.top + 2);
  }
};

TEST_F(Popup, FortyCellsFitWithoutAScrollBarUnderTheOwner) {
  Anchor(30, 40);
  owner.count = 40;
  grid.Show();
  ASSERT_TRUE(grid.IsVisible());
  SIZE c = Client();
  EXPECT_EQ(c.cx, 8 * 14 + 2 * 3);
  EXPECT_EQ(c.cy, 5 * 14 + 2 * 3);
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  // A missing scroll bar may show as a failed call or as an empty range; both pass.
  EXPECT_FALSE(::GetScrollInfo(grid.m_hWnd, SB_VERT, &info) && info.nMax > 0 && info.nPage > 0);
  RECT w;
  ::GetWindowRect(grid.m_hWnd, &w);
  EXPECT_EQ(w.left, 30);
  // The anchor's top of 40 plus its height of 20.
  EXPECT_EQ(w.top, 60);
  // While shown the layout is fixed.
  EXPECT_NE(grid.SetRows(3), 0);
  EXPECT_NE(grid.SetLeadCell(true), 0);
  EXPECT_EQ(grid.GetRows(), 18);
}

TEST_F(Popup, TwoHundredCellsScrollAPageToTheHighestTopRow) {
  Anchor(10, 10);
  owner.count = 200;
  grid.Show();
  SCROLLINFO info{sizeof info, SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(::GetScrollInfo(grid.m_hWnd, SB_VERT, &info));
  EXPECT_EQ(info.nMin, 0);
  // The range counts rows, 0 to 24. With a page of 18 the highest top row is 24 - 18 + 1 = 7,
  // which is where a page down from row 0 stops.
  EXPECT_EQ(info.nMax, 24);
  EXPECT_EQ(info.nPage, 18u);
  EXPECT_EQ(info.nPos, 0);
  ::SendMessageA(grid.m_hWnd, WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(grid.GetTop(), 7 * 8);
  EXPECT_EQ(::GetScrollPos(grid.m_hWnd, SB_VERT), 7);
  ::SendMessageA(grid.m_hWnd, WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(grid.GetTop(), 6 * 8);
  // A current cell out of view is scrolled into the last visible row.
  grid.SetCurCell(199);
  // Cell 199 is in row 24, one below the visible rows 6 to 23, so top moves by one row to 7 * 8.
  EXPECT_EQ(grid.GetTop(), 56);
  grid.SetCurCell(3);
  EXPECT_EQ(grid.GetTop(), 0);
  // A grid painted with the rows in place: the cells drawn are the visible ones, in order.
  owner.drawn.clear();
  ::InvalidateRect(grid.m_hWnd, nullptr, FALSE);
  ::UpdateWindow(grid.m_hWnd);
  // 18 rows of 8 cells; the log was cleared first, so paints from the scrolling above are not
  // counted.
  ASSERT_EQ(owner.drawn.size(), 144u);
  EXPECT_EQ(owner.drawn.front(), 0);
  EXPECT_EQ(owner.drawn.back(), 143);
  EXPECT_GE(owner.rest, 1);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(grid.m_hWnd, "qvcellgrid_200.png"));
}

TEST_F(Popup, NearTheScreenBottomItOpensAboveTheOwner) {
  int screen = ::GetSystemMetrics(SM_CYSCREEN);
  // The anchor ends 10 pixels above the screen's bottom edge, too little room for five rows of
  // cells.
  Anchor(10, screen - 30);
  owner.count = 40;
  grid.Show();
  RECT w, a;
  ::GetWindowRect(grid.m_hWnd, &w);
  ::GetWindowRect(anchorWnd.m_hWnd, &a);
  EXPECT_EQ(w.bottom, a.top);
  EXPECT_EQ(w.left, a.left);
}

TEST_F(Popup, ReleasingOverACellChoosesItAndOutsideCancels) {
  Anchor(10, 10);
  owner.count = 40;
  grid.Show();
  ::SendMessageA(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(9));
  EXPECT_EQ(grid.GetCurCell(), 9);
  ::SendMessageA(grid.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, At(12));
  EXPECT_EQ(grid.GetCurCell(), 12);
  EXPECT_TRUE(grid.IsDragging());
  ::SendMessageA(grid.m_hWnd, WM_LBUTTONUP, 0, At(12));
  EXPECT_FALSE(grid.IsVisible());
  EXPECT_FALSE(grid.IsDragging());
  // The close result is 1 for a chosen cell and 0 for a cancel.
  EXPECT_EQ(owner.closed, std::vector<int>{1});
  // The margin lies in the client area but outside every cell.
  grid.Show();
  ::SendMessageA(grid.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_EQ(owner.closed, (std::vector<int>{1, 0}));
  // A cancel keeps the current cell of the earlier choice.
  EXPECT_EQ(grid.GetCurCell(), 12);
  grid.Show();
  ::SendMessageA(grid.m_hWnd, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(owner.closed, (std::vector<int>{1, 0, 0}));
  // Hide tells nobody.
  grid.Show();
  grid.Hide();
  EXPECT_EQ(owner.closed.size(), 3u);
}

TEST_F(Popup, DraggingBelowTheGridMovesARowAndTheTimerKeepsGoing) {
  Anchor(10, 10);
  owner.count = 200;
  grid.Show();
  ::SendMessageA(grid.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, At(138));
  SIZE c = Client();
  ::SendMessageA(grid.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, c.cy + 5));
  // Cell 138 is in row 17, the last visible one, at column 2. The move adds 8 and keeps that
  // column, although x = 20 lies over column 1.
  EXPECT_EQ(grid.GetCurCell(), 146);
  EXPECT_TRUE(grid.IsDragging());
  EXPECT_EQ(grid.GetTop(), 8);  // scrolled one row to keep it in view
  // The timer reads the pointer: put it below the popup.
  RECT w;
  ::GetWindowRect(grid.m_hWnd, &w);
  ::SetCursorPos(w.left + 20, w.bottom + 10);
  ::SendMessageA(grid.m_hWnd, WM_TIMER, QV_CELLGRID_TIMER, 0);
  EXPECT_EQ(grid.GetCurCell(), 154);
  ::SendMessageA(grid.m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(20, c.cy + 5));
  // Letting go below the grid is a cancel, even though the drag has moved the current cell.
  EXPECT_EQ(owner.closed, std::vector<int>{0});
}

}  // namespace
