// The line-style view and editor: the cell numbering, the runs, the strip's geometry and the
// editor's mouse and keys.
#include <gtest/gtest.h>

#include "qvcolorhost.h"
#include "qvkit/qvlinestyle.h"
#include "user/dialogs.h"

namespace {

using qvtest::Fired;
const WCHAR kViewClsid[] = u"{8661A143-5F2C-11D1-9014-0060089D0D31}";
const WCHAR kEditClsid[] = u"{467DAC83-5AA5-11D1-B562-0060089D0D31}";

// Cell 0 is the top bit of the lowest byte, so cell c maps to (0x80 >> c % 8) << 8 * (c / 8). Cell
// 15 gives 0x01 << 8 = 0x0100, and cell 24 gives 0x80 << 24 = 0x80000000.
TEST(QvLineCells, NumberingFollowsTheBytesInMemoryOrder) {
  struct Case {
    int cell;
    uint32_t bit;
  } cases[] = {{0, 0x80}, {7, 0x01}, {8, 0x8000}, {15, 0x0100}, {16, 0x800000}, {24, 0x80000000u}, {31, 0x01000000}};
  for (const Case& c : cases) {
    EXPECT_EQ(QvLineCell(c.bit, c.cell), 1) << c.cell;
    // The complement has the other 31 bits set, so a read of a neighbouring bit would show up as 1
    // here.
    EXPECT_EQ(QvLineCell(~c.bit, c.cell), 0) << c.cell;
    EXPECT_EQ(QvLineCellSet(0, c.cell, 1), c.bit) << c.cell;
  }
  // Reading outside 0 to 31 answers -1, which differs from both on and off; writing there hands
  // the pattern back unchanged.
  EXPECT_EQ(QvLineCell(0xFFFFFFFF, -1), -1);
  EXPECT_EQ(QvLineCell(0xFFFFFFFF, 32), -1);
  EXPECT_EQ(QvLineCellSet(0x1234, 32, 1), 0x1234u);
}

// A list opens with an on run, so a pattern whose first cell is off gets a leading 0: 0x50 is
// 01010000, and its first four cells give {0, 1, 1, 1, 1}. The runs add up to the count, and a
// count of 0 gives an empty list.
TEST(QvLineCells, RunsAlternateFromAnOnRun) {
  struct Case {
    uint32_t pattern;
    int count;
    std::vector<int> runs;
  } cases[] = {
      {0x000000A0, 4, {1, 1, 1, 1}},
      {0x00000050, 4, {0, 1, 1, 1, 1}},
      {0x000000F0, 4, {4}},
      {0, 3, {0, 3}},
      {0xFFFFFFFF, 32, {32}},
      {0x55555555, 32, std::vector<int>(33, 1)},  // the longest list: a leading 0 and 32 runs
      {0x12345678, 0, {}},
  };
  // The fill constructor can only repeat one value. 0x55 is 01010101, so cell 0 is off and the
  // first run has to become 0.
  cases[5].runs[0] = 0;
  for (const Case& c : cases) EXPECT_EQ(QvLineRuns(c.pattern, c.count), c.runs) << std::hex << c.pattern;
}

struct LineStyle : qvtest::EditAndView<PLLineStyleEdit10, PLLineStyleView10> {
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open("lines", 360, 120, {kEditClsid, "PLLineStyleEdit10", 5, 5, 340, 40},
                                 {kViewClsid, "PLLineStyleView10", 5, 60, 200, 25}));
  }
  // SetPropertyV answers S_OK even for a value the control ignores, such as a count of 33, so a
  // test has to read the property back to learn whether it took.
  static void Write(CQvCtrlWnd* c, DISPID id, int32_t value) {
    QvPropValue v;
    v.value = value;
    EXPECT_EQ(c->GetCtrl()->SetPropertyV(id, VT_I4, v), S_OK);
  }
  static int32_t Read(CQvCtrlWnd* c, DISPID id) {
    QvPropValue v;
    EXPECT_EQ(c->GetCtrl()->GetProperty(id, VT_I4, &v), S_OK);
    return v.value;
  }
  int Invoke(DISPID id) {
    QvPropValue out;
    EXPECT_EQ(edit->GetCtrl()->InvokeHelper(id, DISPATCH_METHOD, VT_I4, &out, nullptr, nullptr), S_OK);
    return out.value;
  }
  // The middle of cell i, in client coordinates.
  LPARAM AtCell(int i) const { return MAKELPARAM((edit->CellLeft(i) + edit->CellLeft(i + 1)) / 2, 20); }
  // Bit 30 of lParam says that the key was already down, which is how WM_KEYDOWN marks an
  // auto-repeat; the low word is the repeat count of 1.
  void Key(UINT vk, bool repeat = false) {
    SendMessageA(edit->m_hWnd, WM_KEYDOWN, vk, repeat ? (1 << 30) | 1 : 1);
  }
  COLORREF Pixel(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(hwnd, dc);
    return c;
  }
  std::vector<Fired> Changes() const {
    std::vector<Fired> out;
    for (const Fired& f : host.fired)
      if (f.id == QV_LINESTYLE_CHANGED) out.push_back(f);
    return out;
  }
};

// The strip is 320 pixels wide, so a slot takes 320 / 32 = 10 pixels and cell i starts at 10 + 10
// * i. A fresh editor shows 16 cells but still divides the strip by 32, which is why a point in
// slot 16 hits no cell.
TEST_F(LineStyle, CellEdgesDivideTheStripInto32Slots) {
  RECT s = edit->Strip();
  EXPECT_EQ(s.left, 10);  // margin 10 from a width of 20
  EXPECT_EQ(s.right, 330);
  EXPECT_EQ(s.bottom, 39);
  const int w = s.right - s.left;
  for (int i = 0; i <= 32; ++i) EXPECT_EQ(edit->CellLeft(i), s.left + i * w / 32) << i;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(edit->CellAt(edit->CellLeft(i)), i);
    EXPECT_EQ(edit->CellAt(edit->CellLeft(i + 1) - 1), i);
  }
  EXPECT_EQ(edit->CellAt(edit->CellLeft(16)), -1);  // beyond the count
  EXPECT_EQ(edit->CellAt(s.left - 1), -1);
  qvtest::Dump(host.m_hWnd, "qvlinestyle_edit.png");
}

// 16 is the count of a fresh editor, so that write is the equal one; 0, 33 and -1 lie outside the
// range.
TEST_F(LineStyle, CountWritesOutsideTheRangeOrEqualChangeNothing) {
  for (int n : {0, 33, 16, -1}) Write(edit, QV_LINESTYLE_COUNT, n);
  EXPECT_EQ(Read(edit, QV_LINESTYLE_COUNT), 16);
  EXPECT_TRUE(Changes().empty());
  Write(edit, QV_LINESTYLE_COUNT, 32);
  EXPECT_EQ(Read(edit, QV_LINESTYLE_COUNT), 32);
  EXPECT_EQ(Changes().size(), 1u);
}

TEST_F(LineStyle, ShrinkingFillsTheDroppedCellsWithTheFaceAndMovesTheCaretHome) {
  ::SetFocus(edit->m_hWnd);
  EXPECT_EQ(Invoke(QV_LINESTYLE_INVERT), 1);  // the sixteen shown cells on
  EXPECT_EQ(edit->Pattern(), 0x0000FFFFu);
  // Cell 12 is already on, so the click moves the caret without touching the pattern. The caret
  // then stands beyond the coming count of 8 and has to move when the editor shrinks.
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(12));
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, AtCell(12));
  EXPECT_EQ(edit->Caret(), 12);
  const int inside = (edit->CellLeft(10) + edit->CellLeft(11)) / 2;
  EXPECT_EQ(Pixel(edit->m_hWnd, inside, 20), edit->OnColor());
  host.fired.clear();
  Write(edit, QV_LINESTYLE_COUNT, 8);
  EXPECT_EQ(edit->Caret(), 0);
  EXPECT_EQ(Changes().size(), 1u);
  for (int i = 8; i < 16; ++i) {
    const int x = (edit->CellLeft(i) + edit->CellLeft(i + 1)) / 2;
    EXPECT_EQ(Pixel(edit->m_hWnd, x, 20), edit->FaceColor()) << i;
    EXPECT_EQ(Pixel(edit->m_hWnd, edit->CellLeft(i + 1), 20), edit->FaceColor()) << i;  // separators too
  }
  EXPECT_EQ(Pixel(edit->m_hWnd, (edit->CellLeft(3) + edit->CellLeft(4)) / 2, 20), edit->OnColor());
  qvtest::Dump(host.m_hWnd, "qvlinestyle_shrunk.png");
}

TEST_F(LineStyle, MouseSetsAndClearsOnlyWhatChanges) {
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(3));
  EXPECT_EQ(QvLineCell(edit->Pattern(), 3), 1);
  EXPECT_EQ(Changes().size(), 1u);
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(3));  // already on: the caret only
  EXPECT_EQ(Changes().size(), 1u);
  EXPECT_EQ(edit->Caret(), 3);
  SendMessageA(edit->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, AtCell(3));
  EXPECT_EQ(QvLineCell(edit->Pattern(), 3), 0);
  EXPECT_EQ(GetFocus(), edit->m_hWnd);  // the right button takes the focus
  // A left drag with the focus paints the cells it passes.
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(5));
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtCell(6));
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtCell(7));
  // Cell 3 was cleared above, so the low byte holds just cells 5, 6 and 7: 0x04 + 0x02 + 0x01 =
  // 0x07.
  EXPECT_EQ(edit->Pattern() & 0xFF, 0x07u);
  EXPECT_EQ(edit->Caret(), 7);
}

TEST_F(LineStyle, KeysMoveWrapToggleAndCarryTheStateWithShift) {
  ::SetFocus(edit->m_hWnd);
  Key(VK_LEFT);
  EXPECT_EQ(edit->Caret(), 15);
  Key(VK_RIGHT);
  EXPECT_EQ(edit->Caret(), 0);
  Key(VK_SPACE);
  Key(VK_SPACE, true);  // held: the repeats do nothing
  Key(VK_SPACE, true);
  EXPECT_EQ(QvLineCell(edit->Pattern(), 0), 1);
  EXPECT_EQ(Changes().size(), 1u);
  // Sent key messages do not change the keyboard state, so Shift is put down by hand. It has to be
  // released below, or the later keys would count as shifted too.
  pel::user::SetKeyDown(VK_SHIFT, true);
  Key(VK_RIGHT);  // on -> off: turned on
  EXPECT_EQ(QvLineCell(edit->Pattern(), 1), 1);
  EXPECT_EQ(Changes().size(), 2u);
  Key(VK_LEFT);  // on -> on: nothing
  EXPECT_EQ(Changes().size(), 2u);
  pel::user::SetKeyDown(VK_SHIFT, false);
  Key(VK_DELETE);
  EXPECT_EQ(QvLineCell(edit->Pattern(), 0), 0);
  EXPECT_EQ(SendMessageA(edit->m_hWnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS | DLGC_WANTCHARS);
  EXPECT_EQ(Invoke(QV_LINESTYLE_CLEAR), 1);
  EXPECT_EQ(edit->Pattern(), 0u);
}

TEST_F(LineStyle, ThePatternPropertyReadsAndWritesTheBits) {
  Write(edit, QV_LINESTYLE_PATTERN, 0x000000A0);
  EXPECT_EQ(static_cast<uint32_t>(Read(edit, QV_LINESTYLE_PATTERN)), 0xA0u);
  EXPECT_EQ(Changes().size(), 1u);
  Write(edit, QV_LINESTYLE_PATTERN, 0x000000A0);  // the same: no event
  EXPECT_EQ(Changes().size(), 1u);
  // 0xA0 is 10100000, so cell 0 is drawn on and cell 1 off.
  EXPECT_EQ(Pixel(edit->m_hWnd, (edit->CellLeft(0) + edit->CellLeft(1)) / 2, 20), edit->OnColor());
  EXPECT_EQ(Pixel(edit->m_hWnd, (edit->CellLeft(1) + edit->CellLeft(2)) / 2, 20), edit->OffColor());
}

TEST_F(LineStyle, TheViewDrawsItsLineAndNeverKeepsTheFocus) {
  EXPECT_EQ(view->LineWidth(), 5);
  EXPECT_EQ(view->Middle(), 12);
  Write(view, QV_LINESTYLE_COUNT, 8);
  Write(view, QV_LINESTYLE_PATTERN, 0x000000F0);  // four on, four off
  UpdateWindow(view->m_hWnd);
  int line = 0, ground = 0;
  // The scan leaves out two pixels at either end to keep clear of the frame, which is black like
  // the line and would be counted with it.
  for (int x = 2; x < 198; ++x) {
    COLORREF c = Pixel(view->m_hWnd, x, view->Middle());
    line += c == 0;
    ground += c == 0xFFFFFF;
  }
  EXPECT_GT(line, 20);
  EXPECT_GT(ground, 20);
  EXPECT_EQ(Pixel(view->m_hWnd, 0, 0), 0u);  // the frame
  qvtest::Dump(host.m_hWnd, "qvlinestyle_view.png");
  EXPECT_EQ(SendMessageA(view->m_hWnd, WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATEANDEAT);
  ::SetFocus(view->m_hWnd);
  // The view passes the focus on through a Tab key press in its own message queue, so the test
  // drains that queue and looks for it.
  MSG m;
  bool tab = false;
  while (PeekMessageA(&m, view->m_hWnd, 0, 0, PM_REMOVE)) tab = tab || (m.message == WM_KEYDOWN && m.wParam == VK_TAB);
  EXPECT_TRUE(tab);
  EXPECT_TRUE(host.fired.empty());  // the view fires nothing
}

}  // namespace
