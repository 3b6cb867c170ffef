// The hatching-pattern view and editor: the grid, painting by drag, sides, methods, keys and
// the caret cross.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "qvcolorhost.h"
#include "qvkit/qvhatchedit.h"
#include "qvkit/qvlinestyle.h"
#include "user/dialogs.h"

namespace {

using qvtest::Fired;
const WCHAR kViewClsid[] = u"{DA8AE987-4EE1-11D1-BE74-0020AF9CADDB}";
const WCHAR kEditClsid[] = u"{DA8AE983-4EE1-11D1-BE74-0020AF9CADDB}";
// One bit: (1, 1) of an 8 x 8 pattern.
const char kDot[] = "00,40,00,00,00,00,00,00";

// Fixture that gives each test a fresh host with a 165 x 165 editor and a 70 x 70 view. The host
// collects fired events in host.fired, which the tests read directly or through Count.
struct Hatch : qvtest::EditAndView<PLHatchingPatternEdit10, PLHatchingPatternView10> {
  void SetUp() override {
    // A fatal failure inside Open has to end SetUp too, because the helpers below use edit and
    // view without checking them.
    ASSERT_NO_FATAL_FAILURE(Open("hatch", 260, 180, {kEditClsid, "PLHatchingPatternEdit10", 5, 5, 165, 165},
                                 {kViewClsid, "PLHatchingPatternView10", 180, 5, 70, 70}));
  }
  // S_OK only says that the call was dispatched; the method's own result, 1 or 0, comes back
  // through out. One VT_I4 argument is passed even for methods called here without one, such as
  // Clear.
  int Invoke(CQvCtrlWnd* c, DISPID id, int arg = 0) {
    QvPropValue in, out;
    in.value = arg;
    // The list of argument types ends with a zero byte.
    const BYTE types[] = {VT_I4, 0};
    EXPECT_EQ(c->GetCtrl()->InvokeHelper(id, DISPATCH_METHOD, VT_I4, &out, types, &in), S_OK);
    return out.value;
  }
  // The property call is expected to succeed even for a side the editor ignores, so a refusal
  // shows only in the unchanged pattern.
  void Side(int side) {
    QvPropValue v;
    v.value = side;
    EXPECT_EQ(edit->GetCtrl()->SetPropertyV(QV_HATCH_SIDE, VT_I4, v), S_OK);
  }
  // Returns the result unchecked, since some tests expect a malformed pattern to be refused.
  HRESULT SetText(CQvCtrlWnd* c, const char* text) {
    QvPropValue v;
    v.text = text;
    return c->CtrlSetProperty(QV_HATCH_PATTERN, VT_BSTR, v);
  }
  std::string Text(CQvCtrlWnd* c) {
    QvPropValue v;
    EXPECT_EQ(c->GetCtrl()->GetProperty(QV_HATCH_PATTERN, VT_BSTR, &v), S_OK);
    return static_cast<LPCSTR>(v.text);
  }
  // Aims at the middle of the cell, well away from its borders: cell (0, 0) spans x 3 to 23, so x
  // is 13.
  LPARAM AtCell(int x, int y) const {
    RECT c = edit->Cell(x, y);
    return MAKELPARAM((c.left + c.right) / 2, (c.top + c.bottom) / 2);
  }
  // Reads what is on the window now and forces no repaint, so a test that needs pending painting
  // done calls UpdateWindow first. The mask also turns CLR_INVALID into white, so a failed read
  // looks like a white pixel.
  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(edit->m_hWnd);
    COLORREF c = GetPixel(dc, x, y) & 0xFFFFFF;
    ReleaseDC(edit->m_hWnd, dc);
    return c;
  }
  size_t Count(DISPID id) const {
    size_t n = 0;
    for (const Fired& f : host.fired) n += f.id == id;
    return n;
  }
};

TEST_F(Hatch, GridCentresAMultipleOfTheSide) {
  // The grid is 8 x 20 + 1 = 161 pixels wide, which leaves 2 pixels on either side of 165. The
  // first cell starts one pixel inside the grid, at 3, and the last ends at 3 + 160 = 163.
  RECT g = edit->Grid();  // 165 = 20 x 8 + 5: dx 5
  EXPECT_EQ(g.left, 2);
  EXPECT_EQ(g.right, 163);
  EXPECT_EQ(edit->Cell(0, 0).left, 3);
  EXPECT_EQ(edit->Cell(7, 7).right, 163);
  for (int i = 0; i < 8; ++i) {
    RECT c = edit->Cell(i, i);
    // The left and top edges belong to the cell, while right and bottom are exclusive, hence the -
    // 1 below.
    EXPECT_EQ(edit->CellAt(POINT{c.left, c.top}).x, i);
    EXPECT_EQ(edit->CellAt(POINT{c.right - 1, c.bottom - 1}).y, i);
  }
  EXPECT_EQ(edit->CellAt(POINT{0, 0}).x, -1);
  // g.right is itself exclusive, so it already lies outside, and CellAt answers -1.
  EXPECT_EQ(edit->CellAt(POINT{g.right, 50}).x, -1);
}

TEST_F(Hatch, ADiagonalDragSetsEveryCellItPassesOneEventPerMove) {
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(0, 0));
  EXPECT_EQ(edit->Mode(), 17);
  EXPECT_EQ(GetCapture(), edit->m_hWnd);
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtCell(3, 3));  // skips (1, 1) and (2, 2)
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, AtCell(7, 7));
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, AtCell(7, 7));
  EXPECT_EQ(edit->Mode(), 0);
  EXPECT_NE(GetCapture(), edit->m_hWnd);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(edit->Bits().GetPixel(x, y), x == y ? 1 : 0) << x << "," << y;
  EXPECT_EQ(Count(QV_HATCH_CHANGED), 3u);  // the press and each move
  EXPECT_EQ(Count(QV_HATCH_OVER), 2u);
  // Events carry column and row counted from 1: cell (7, 7) is reported as 8, 8.
  EXPECT_EQ(host.fired.back(), (Fired{QV_HATCH_CHANGED, {8, 8}}));
  // Two pixels in from the corner, away from the middle of the cell where a caret cross would run.
  EXPECT_EQ(Pixel(edit->Cell(2, 2).left + 2, edit->Cell(2, 2).top + 2), edit->Fore());
  // The right button erases; pressing an already clear cell fires nothing.
  host.fired.clear();
  SendMessageA(edit->m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, AtCell(1, 0));
  EXPECT_EQ(Count(QV_HATCH_CHANGED), 0u);
  // The drag goes on erasing although its first cell was already clear: the button decides what is
  // painted, not the cell pressed.
  SendMessageA(edit->m_hWnd, WM_MOUSEMOVE, MK_RBUTTON, AtCell(1, 1));
  EXPECT_EQ(edit->Bits().GetPixel(1, 1), 0);
  // A cancelled drag must end without any button-up message.
  SendMessageA(edit->m_hWnd, WM_CANCELMODE, 0, 0);
  EXPECT_EQ(edit->Mode(), 0);
  qvtest::Dump(host.m_hWnd, "qvhatchedit_diagonal.png");
}

TEST_F(Hatch, OnlyTheFourSidesResizeKeepingTheShape) {
  ASSERT_EQ(SetText(edit, kDot), S_OK);
  // Adds a second bit at (5, 5) and moves the caret there, so that a reset of the caret can be
  // noticed.
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, AtCell(5, 5));
  SendMessageA(edit->m_hWnd, WM_LBUTTONUP, 0, AtCell(5, 5));
  ASSERT_EQ(edit->Caret().x, 5);
  const std::string before = Text(edit);
  // 12, 40 and 0 are not accepted sides, and 8 is the current one; none may touch the pattern or
  // the caret.
  for (int side : {12, 40, 8, 0}) Side(side);
  EXPECT_EQ(Text(edit), before);
  EXPECT_EQ(edit->Caret().x, 5);
  Side(16);
  EXPECT_EQ(edit->Bits().GetSize(), 16);
  // A real change of side sends the caret back to the origin.
  EXPECT_EQ(edit->Caret().x, 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Doubling the side turns each bit into a 2 x 2 block: (1, 1) covers 2 to 3 and (5, 5)
      // covers 10 to 11 in both directions.
      const bool dot = (x / 2 == 1 && y / 2 == 1) || (x / 2 == 5 && y / 2 == 5);
      EXPECT_EQ(edit->Bits().GetPixel(x, y), dot ? 1 : 0) << x << "," << y;
    }
  UpdateWindow(edit->m_hWnd);
  qvtest::Dump(host.m_hWnd, "qvhatchedit_16.png");
}

TEST_F(Hatch, MethodsClearInvertRotateAndGenerate) {
  EXPECT_EQ(Invoke(edit, QV_HATCH_CLEAR), 1);  // no bits: at once
  EXPECT_EQ(Invoke(edit, QV_HATCH_ROTATE), 1);
  // Numbers 0 and 91 are both refused with 0, and the pattern stays empty.
  EXPECT_EQ(Invoke(edit, QV_HATCH_GENERATE, 91), 0);
  EXPECT_EQ(Invoke(edit, QV_HATCH_GENERATE, 0), 0);
  EXPECT_EQ(Text(edit), "");
  ASSERT_EQ(SetText(edit, kDot), S_OK);
  EXPECT_EQ(Invoke(edit, QV_HATCH_ROTATE), 1);
  // On a side of 8, a clockwise turn takes (x, y) to (7 - y, x), so (1, 1) lands on (6, 1).
  EXPECT_EQ(edit->Bits().GetPixel(6, 1), 1);  // (1, 1) turned clockwise
  EXPECT_EQ(Invoke(edit, QV_HATCH_INVERT), 1);
  EXPECT_EQ(edit->Bits().GetPixel(6, 1), 0);
  EXPECT_EQ(edit->Bits().GetPixel(0, 0), 1);
  EXPECT_EQ(Pixel(edit->Cell(0, 0).left + 1, edit->Cell(0, 0).top + 1), edit->Fore());  // the grid redrawn
  EXPECT_EQ(Invoke(edit, QV_HATCH_GENERATE, 1), 1);
  EXPECT_NE(Text(edit), "");
  EXPECT_EQ(Invoke(edit, QV_HATCH_CLEAR), 1);
  EXPECT_EQ(Text(edit), "");
  EXPECT_TRUE(host.fired.empty());  // methods fire nothing
}

TEST_F(Hatch, KeysToggleWrapAndCarryWithShift) {
  ::SetFocus(edit->m_hWnd);
  // Bit 30 of lParam says the key was already down, which marks an auto-repeat.
  auto key = [&](UINT vk, bool repeat = false) {
    SendMessageA(edit->m_hWnd, WM_KEYDOWN, vk, repeat ? (1 << 30) | 1 : 1);
  };
  // The caret starts at (0, 0), so Left and Up wrap to column 7 and row 7.
  key(VK_LEFT);
  key(VK_UP);
  EXPECT_EQ(edit->Caret().x, 7);
  EXPECT_EQ(edit->Caret().y, 7);
  EXPECT_EQ(edit->Mode(), 2);
  key(VK_SPACE);
  // The repeat must not toggle again, or holding Space would clear the bit it had just set.
  key(VK_SPACE, true);
  EXPECT_EQ(edit->Bits().GetPixel(7, 7), 1);
  // Comparing the whole list also shows that the plain arrow moves fired nothing.
  EXPECT_EQ(host.fired, (std::vector<Fired>{{QV_HATCH_CHANGED, {8, 8}}}));
  pel::user::SetKeyDown(VK_SHIFT, true);
  key(VK_RIGHT);  // wraps to column 0 and carries the set bit
  EXPECT_EQ(edit->Bits().GetPixel(0, 7), 1);
  EXPECT_EQ(host.fired.back(), (Fired{QV_HATCH_CHANGED, {1, 8}}));
  // The simulated Shift state is set outside the window, so it has to be released or later keys
  // would carry the bit too.
  pel::user::SetKeyDown(VK_SHIFT, false);
  SendMessageA(edit->m_hWnd, WM_KEYUP, VK_RIGHT, 1);
  EXPECT_EQ(edit->Mode(), 0);
  // Arrow keys are the editor's before the dialog sees them.
  MSG m{edit->m_hWnd, WM_KEYDOWN, VK_DOWN, 1, 0, {0, 0}};
  EXPECT_TRUE(edit->PreTranslateMessage(&m));
  // Down from row 7 wraps to row 0, which proves that the key was acted on and not just swallowed.
  EXPECT_EQ(edit->Caret().y, 0);
  EXPECT_EQ(SendMessageA(edit->m_hWnd, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(Hatch, TheCaretCrossIsDrawnInTheInvertedColour) {
  ASSERT_EQ(SetText(edit, "80,00,00,00,00,00,00,00"), S_OK);  // (0, 0) set, (1, 0) clear
  UpdateWindow(edit->m_hWnd);
  ::SetFocus(edit->m_hWnd);
  RECT c = edit->Cell(0, 0);
  // The last pixel of the cell is left out of the centring: (23 - 3 - 1) / 2 = 9, so midX is 12.
  const int midX = c.left + (c.right - c.left - 1) / 2, midY = c.top + (c.bottom - c.top - 1) / 2;
  EXPECT_EQ(Pixel(midX, c.top + 2), 0xFFFFFFu);  // black cell, white cross
  EXPECT_EQ(Pixel(c.left + 2, midY), 0xFFFFFFu);
  // This point is off both arms of the cross and keeps the cell's own colour.
  EXPECT_EQ(Pixel(c.left + 2, c.top + 2), 0u);
  SendMessageA(edit->m_hWnd, WM_KEYDOWN, VK_RIGHT, 1);
  EXPECT_EQ(Pixel(midX, c.top + 2), 0u);  // the old cross removed
  RECT d = edit->Cell(1, 0);
  EXPECT_EQ(Pixel(d.left + (d.right - d.left - 1) / 2, d.top + 2), 0u);  // white cell, black cross
  EXPECT_EQ(Pixel(d.left + 2, d.top + 2), 0xFFFFFFu);
  ::SetFocus(host.m_hWnd);
  EXPECT_EQ(Pixel(d.left + (d.right - d.left - 1) / 2, d.top + 2), 0xFFFFFFu);  // no focus, no cross
  qvtest::Dump(host.m_hWnd, "qvhatchedit_caret.png");
}

TEST_F(Hatch, ASmallClientShowsOnlyAFramedFace) {
  ::MoveWindow(edit->m_hWnd, 5, 5, 16, 40, TRUE);
  UpdateWindow(edit->m_hWnd);
  RECT g = edit->Grid();
  // A client 16 pixels wide gets an empty grid, so the press below hits no cell and starts no
  // drag.
  EXPECT_EQ(g.right - g.left, 0);
  SendMessageA(edit->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 8));
  EXPECT_EQ(edit->Mode(), 0);
  EXPECT_TRUE(host.fired.empty());
  EXPECT_EQ(Pixel(8, 8), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
  EXPECT_EQ(Pixel(0, 0), GetSysColor(COLOR_WINDOWFRAME) & 0xFFFFFF);
}

TEST_F(Hatch, TheTextPropertyAndTheView) {
  EXPECT_EQ(SetText(edit, "zz"), E_INVALIDARG);
  EXPECT_EQ(SetText(edit, "00,40,00,00,00,00,00"), E_INVALIDARG);  // a row short
  // A refused text leaves the pattern as it was.
  EXPECT_EQ(Text(edit), "");
  EXPECT_EQ(SetText(edit, "aa,55,aa,55,aa,55,aa,55"), S_OK);  // letters of either case
  EXPECT_EQ(Text(edit), "AA,55,AA,55,AA,55,AA,55");
  EXPECT_EQ(SetText(edit, ""), S_OK);
  EXPECT_EQ(Text(edit), "");
  EXPECT_EQ(Invoke(view, QV_HATCH_VIEW_GENERATE, 91), 0);
  EXPECT_EQ(Invoke(view, QV_HATCH_VIEW_GENERATE, 4), 1);
  EXPECT_NE(Text(view), "");
  ASSERT_EQ(SetText(view, "F0,F0,F0,F0,0F,0F,0F,0F"), S_OK);
  UpdateWindow(view->m_hWnd);
  HDC dc = GetDC(view->m_hWnd);
  // One bit is one pixel, and the tile starts at x = 1: F0 gives black at 1 to 4 and white at 5 to
  // 8, and the repeat begins at 9.
  EXPECT_EQ(GetPixel(dc, 1, 1) & 0xFFFFFF, 0u);  // the tile starts inside the frame
  EXPECT_EQ(GetPixel(dc, 5, 1) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(GetPixel(dc, 9, 1) & 0xFFFFFF, 0u);
  ReleaseDC(view->m_hWnd, dc);
  qvtest::Dump(host.m_hWnd, "qvhatchedit_view.png");
  ::SetFocus(view->m_hWnd);
  MSG m;
  // Given the focus, the view posts itself a Tab key. The loop takes the messages from the queue
  // without dispatching them, so the Tab is seen but moves nothing.
  bool tab = false;
  while (PeekMessageA(&m, view->m_hWnd, 0, 0, PM_REMOVE)) tab = tab || (m.message == WM_KEYDOWN && m.wParam == VK_TAB);
  EXPECT_TRUE(tab);
}

}  // namespace

namespace {

// The editors of both kinds take their colours from a stored control of the known version only:
// another version leaves the hatching editor black on white and the line-style editor as made;
// a stream without its version word is refused.
template <class Edit, class Colours>
void CheckColourExchange(Colours colours, std::pair<COLORREF, COLORREF> otherVersion) {
  Edit writer;
  writer.Core().foreColor = RGB(1, 2, 3);
  writer.Core().backColor = RGB(4, 5, 6);
  // Marks both colours as set in the stock properties before they are stored.
  writer.Core().stockMask = QV_STOCK_FORECOLOR | QV_STOCK_BACKCOLOR;
  CQvPropWriter out;
  ASSERT_EQ(writer.CtrlStorePropExchange(out), S_OK);
  std::vector<uint8_t> data = out.data();
  Edit loaded;
  CQvPropReader in(data);
  ASSERT_EQ(loaded.CtrlDoPropExchange(in), S_OK);
  EXPECT_EQ(colours(loaded), std::make_pair(RGB(1, 2, 3), RGB(4, 5, 6)));
  // Flipping one bit of the first byte changes the stored version; the load still succeeds, but
  // the colours are not taken.
  data[0] ^= 1;
  Edit other;
  CQvPropReader changed(data);
  ASSERT_EQ(other.CtrlDoPropExchange(changed), S_OK);
  EXPECT_EQ(colours(other), otherVersion);
  // Three bytes end inside the version word.
  data.resize(3);
  Edit cut;
  CQvPropReader shortened(data);
  EXPECT_EQ(cut.CtrlDoPropExchange(shortened), E_FAIL);
}

TEST(ColourExchange, ColoursComeFromTheKnownVersionOnly) {
  CheckColourExchange<PLHatchingPatternEdit10>([](const PLHatchingPatternEdit10& e) { return std::make_pair(e.Fore(), e.Back()); },
                                               {RGB(0, 0, 0), RGB(255, 255, 255)});
  // An untouched control supplies the expected colours, so this check follows whatever the
  // constructor sets.
  const PLLineStyleEdit10 made;
  CheckColourExchange<PLLineStyleEdit10>([](const PLLineStyleEdit10& e) { return std::make_pair(e.OnColor(), e.OffColor()); },
                                         {made.OnColor(), made.OffColor()});
}

}  // namespace
