// The line-style view and editor.
#include "qvkit/qvlinestyle.h"

#include <algorithm>
#include <cmath>

#include "qvcolorpaint.h"
#include "qvkit/qvpersist.h"

namespace {

// Written first by CtrlStorePropExchange and compared by CtrlDoPropExchange.
constexpr uint32_t kVersion = 0x00010000;

// Cells run from the lowest byte to the highest, and within a byte from the high bit to the low
// one. Cell 0 is 0x80, cell 7 is 0x01, cell 8 is 0x8000 and cell 31 is 0x01000000. With the
// editor's starting pattern 0xFFFF0000, cells 0 to 15 are therefore off.
uint32_t Mask(int cell) { return 0x80000000u >> ((cell % 8) + 8 * (3 - cell / 8)); }

// A rectangle as the paint library fills a figure without outline: x1..x2 - 2, y1..y2 - 2.
void Figure(PKCTX ctx, int x1, int y1, int x2, int y2, COLORREF color) {
  qvcolor::Fill(ctx, RECT{x1, y1, x2 - 1, y2 - 1}, color);
}

// Puts the previous line colour back, so callers can mix segments with other drawing on the same
// context.
void Segment(PKCTX ctx, COLORREF color, int x1, int y1, int x2, int y2) {
  COLORREF old = PK_SetLineColor(ctx, color);
  PK_Segment(ctx, x1, y1, x2, y2);
  PK_SetLineColor(ctx, old);
}

// The view never keeps the focus: a Tab moves the dialog on.
void PostTab(HWND hwnd) {
  ::PostMessageA(hwnd, WM_KEYDOWN, VK_TAB, 1);
  ::PostMessageA(hwnd, WM_KEYUP, VK_TAB, 1);
}

}  // namespace

int QvLineCell(uint32_t pattern, int cell) {
  // The -1 is a third answer besides on and off; Change uses it to refuse a cell outside the
  // pattern.
  if (cell < 0 || cell > 31) return -1;
  return (pattern & Mask(cell)) ? 1 : 0;
}

uint32_t QvLineCellSet(uint32_t pattern, int cell, int on) {
  if (cell < 0 || cell > 31) return pattern;
  return on ? pattern | Mask(cell) : pattern & ~Mask(cell);
}

// Returns the lengths of alternating runs, beginning with an on run, so even positions are on and
// odd ones off. On, on, off, on gives 2, 1, 1. A pattern that begins with an off cell gets a
// leading run of 0: off, off, on gives 0, 2, 1. A count of 0 gives an empty list.
std::vector<int> QvLineRuns(uint32_t pattern, int count) {
  std::vector<int> runs;
  count = std::clamp(count, 0, 32);
  if (count == 0) return runs;
  int state = 1, length = 0;
  for (int i = 0; i < count; ++i) {
    int cell = QvLineCell(pattern, i);
    if (cell != state) {
      runs.push_back(length);
      state = cell;
      length = 0;
    }
    ++length;
  }
  // The last run is not closed by a change of state, so it is added here.
  runs.push_back(length);
  return runs;
}

// --------------------------------------------------------------------------- what both share

HRESULT CQvLineStyleCtrlBase::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id == QV_LINESTYLE_COUNT) out->value = count_;
  else if (id == QV_LINESTYLE_PATTERN) out->value = static_cast<int32_t>(pattern_);
  else return CQvColorCtrlBase::CtrlGetProperty(id, vt, out);
  return S_OK;
}

HRESULT CQvLineStyleCtrlBase::CtrlDoPropExchange(CQvPropReader& in) {
  uint32_t version = 0;
  if (!in.U32(&version)) return E_FAIL;
  HRESULT hr = Core().BaseExchange(in);
  // The base state is read whatever the version, since it follows in the stream, but the colours
  // are taken over only for the known version.
  if (SUCCEEDED(hr) && version == kVersion) TakeColors(Core().foreColor, Core().backColor);
  return hr;
}

HRESULT CQvLineStyleCtrlBase::CtrlStorePropExchange(CQvPropWriter& out) {
  // The version has to come first, because the reader takes it before the base state.
  out.U32(kVersion);
  return Core().BaseStore(out);
}

// ----------------------------------------------------------------------------------- the view

PLLineStyleView10::PLLineStyleView10() : CQvLineStyleCtrlBase(0, 0) {}

void PLLineStyleView10::Layout() {
  RECT r = qvcolor::Client(m_hWnd);
  rect_ = RECT{0, 0, r.right - r.left, r.bottom - r.top};
  // The line is centred and a fifth of the height thick, at least 1: a height of 21 gives middle
  // 10 and width 4.
  middle_ = (rect_.bottom - 1) / 2;
  lineWidth_ = std::max(1, static_cast<int>(rect_.bottom / 5));
}

HRESULT PLLineStyleView10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == QV_LINESTYLE_COUNT) {
    // A count out of range is ignored but still reported as success. Unlike the editor, the view
    // accepts 0 and then shows just the frame and background.
    if (in.value < 0 || in.value > 32) return S_OK;
    count_ = in.value;
  } else if (id == QV_LINESTYLE_PATTERN) {
    pattern_ = static_cast<uint32_t>(in.value);
  } else {
    return CQvColorCtrlBase::CtrlSetProperty(id, vt, in);
  }
  Repaint();
  return S_OK;
}


void PLLineStyleView10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  const int w = rect_.right, h = rect_.bottom;
  // Each setter returns the former value, and these are restored in reverse order after the frame
  // is drawn, so the context keeps its settings for later drawing.
  int outline = PK_SetOutline(ctx, 1);
  int style = PK_SetFillStyle(ctx, PK_FILL_NONE);
  COLORREF line = PK_SetLineColor(ctx, 0);
  PK_Rectangle(ctx, 0, 0, w, h);
  PK_SetLineColor(ctx, line);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  Figure(ctx, 1, 1, w, h, backColor_);
  if (count_ > 0) {
    std::vector<int> runs = QvLineRuns(pattern_, count_);
    PKPenRecord record{};
    record.color = lineColor_;
    record.width = lineWidth_;
    record.dash.minusOne = -1;
    // The dash record holds 16 runs; a longer list is drawn run by run with a solid pen.
    const bool fits = runs.size() <= 16;
    if (fits) {
      record.dash.count = static_cast<int>(runs.size());
      std::copy(runs.begin(), runs.end(), record.dash.runs);
    }
    if (PKOBJ pen = PK_CreatePen(&record)) {
      PKOBJ old = PK_SelectObject(ctx, pen);
      if (fits) {
        PK_Segment(ctx, 1, middle_, w - 1, middle_);
      } else {
        // The runs add up to count_, so the period is above 0 here; testing it in the loop makes
        // sure that x can advance.
        int period = 0;
        for (int r : runs) period += r;
        for (int x = 1; period > 0 && x < w - 1;)
          for (size_t k = 0; k < runs.size() && x < w - 1; ++k) {
            int end = std::min(x + runs[k], w - 1);
            // Even runs are the on cells. A leading run of 0 gives end equal to x and draws
            // nothing, which keeps the off run after it at an odd position.
            if (k % 2 == 0 && end > x) PK_Segment(ctx, x, middle_, end, middle_);
            x = end;
          }
      }
      // The pen is deselected before it is deleted, so the context is not left holding a dead
      // object.
      PK_SelectObject(ctx, old);
      PK_DeleteObject(pen);
    }
  }
  PK_Detach(ctx);
}

LRESULT PLLineStyleView10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: Layout(); break;
    // A click neither activates the window nor reaches the view as a mouse message.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATEANDEAT;
    case WM_SETFOCUS: PostTab(m_hWnd); break;
    // Paint covers the frame and the interior itself, so erasing first would just add flicker.
    case WM_ERASEBKGND: return 0;
    default: break;
  }
  return CQvColorCtrlBase::WindowProc(msg, wParam, lParam);
}

// --------------------------------------------------------------------------------- the editor

PLLineStyleEdit10::PLLineStyleEdit10()
    : CQvLineStyleCtrlBase(16, 0xFFFF0000u),
      on_(::GetSysColor(COLOR_WINDOWTEXT)), off_(::GetSysColor(COLOR_WINDOW)), face_(::GetSysColor(COLOR_BTNFACE)) {}

void PLLineStyleEdit10::Layout() {
  RECT r = qvcolor::Client(m_hWnd);
  const int w = r.right - r.left, h = r.bottom - r.top;
  // Margins shrink from 10 to 5 pixels when the control is narrower than 20.
  margin_ = w >= 20 ? 10 : 5;
  strip_ = RECT{margin_, 0, w - margin_, h - 1};
  // Half a cell width: the strip has 32 cells, hence 64 halves. A control 276 wide has margins of
  // 10 and a strip of 256, so cells are 8 wide and this is 255 / 64 = 3.
  caretHalf_ = (w - 2 * margin_ - 1) / 64;
  middle_ = (h - 1) / 2;
}

// The strip is divided by 32 whatever count_ is, so cells keep their size when the count changes.
// Each edge is computed from i, so rounding does not add up: in a strip 100 wide, cells 1, 2 and 3
// start at 3, 6 and 9 from its left. CellLeft(32) is the right edge.
int PLLineStyleEdit10::CellLeft(int i) const {
  const int width = strip_.right - strip_.left;
  return strip_.left + static_cast<int>(std::floor(double(i) * width / 32.0));
}

// The reverse of CellLeft, for mouse positions. In a strip from 10 to 266, x = 50 gives 40 * 32 /
// 256 = cell 5. Cells past count_ give -1, and so does a strip with no width, which would
// otherwise divide by zero.
int PLLineStyleEdit10::CellAt(int x) const {
  const int width = strip_.right - strip_.left;
  if (width <= 0) return -1;
  int cell = static_cast<int>(std::floor(double(x - strip_.left) * 32.0 / width));
  return cell < 0 || cell >= count_ ? -1 : cell;
}

HRESULT PLLineStyleEdit10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == QV_LINESTYLE_COUNT) SetCount(in.value);
  else if (id == QV_LINESTYLE_PATTERN) SetPattern(static_cast<uint32_t>(in.value));
  else return CQvColorCtrlBase::CtrlSetProperty(id, vt, in);
  return S_OK;
}

HRESULT PLLineStyleEdit10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                      const BYTE* argTypes, const QvPropValue* args) {
  if (!(flags & DISPATCH_METHOD) || (id != QV_LINESTYLE_CLEAR && id != QV_LINESTYLE_INVERT))
    return CQvColorCtrlBase::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  // Both commands act on the full 32 bits, so cells hidden past count_ change too and show when
  // the count grows.
  pattern_ = id == QV_LINESTYLE_CLEAR ? 0 : ~pattern_;
  // Zero makes UpdateStrip treat every cell in use as not yet drawn. That redraw covers the caret,
  // which is why it is shown again afterwards.
  drawn_ = 0;
  UpdateStripNow();
  ShowCaret(true);
  Changed();
  if (ret) ret->value = 1;
  return S_OK;
}

void PLLineStyleEdit10::TakeColors(COLORREF fore, COLORREF back) {
  on_ = fore;
  off_ = back;
  face_ = ::GetSysColor(COLOR_BTNFACE);
}

int PLLineStyleEdit10::SetCount(int count) {
  // Returns 1 only for a real change, so setting the same count neither redraws nor calls Changed.
  if (count < 1 || count > 32 || count == count_) return 0;
  count_ = count;
  UpdateStripNow();
  // A caret beyond the new end goes back to cell 0. Its old mark needs no erasing, because
  // UpdateStripNow has just painted over that cell.
  if (caret_ >= count_) {
    caret_ = 0;
    ShowCaret(true);
  }
  Changed();
  return 1;
}

int PLLineStyleEdit10::SetPattern(uint32_t pattern) {
  if (pattern == pattern_) return 0;
  pattern_ = pattern;
  drawn_ = 0;
  UpdateStripNow();
  ShowCaret(true);
  Changed();
  return 1;
}

// Does nothing when the cell is already in the wanted state; kToggle flips a valid cell whatever
// its state. Redrawing the cell wipes a caret on it, so callers show or move the caret afterwards.
int PLLineStyleEdit10::Change(int cell, Mode mode) {
  int state = QvLineCell(pattern_, cell);
  if (state < 0 || (mode == kSet && state == 1) || (mode == kClear && state == 0)) return 0;
  pattern_ = QvLineCellSet(pattern_, cell, state ? 0 : 1);
  if (m_hWnd && cell < count_) DrawNow([&](PKCTX ctx) { DrawCell(ctx, cell); });
  Changed();
  return 1;
}

void PLLineStyleEdit10::DrawCell(PKCTX ctx, int i) {
  const int x0 = CellLeft(i), x1 = CellLeft(i + 1);
  Segment(ctx, 0, x1, 1, x1, strip_.bottom);
  // Figure stops two short of its right argument: with edges at 10 and 18 the off colour covers 11
  // to 17, and the on colour below covers 12 to 16, which leaves a one-pixel border of the off
  // colour.
  Figure(ctx, x0 + 1, strip_.top + 1, x1 + 1, strip_.bottom + 1, off_);
  if (QvLineCell(pattern_, i) == 1) Figure(ctx, x0 + 2, strip_.top + 2, x1, strip_.bottom, on_);
}

// The caret is a cross in the opposite colour of its cell, and hiding it redraws the cross in the
// cell's own colour, so no saved pixels are needed. It works only while focus_ is set and caret_
// lies within count_.
void PLLineStyleEdit10::DrawCaret(PKCTX ctx, bool show) {
  if (!focus_ || caret_ >= count_) return;
  const int c = caret_, state = QvLineCell(pattern_, c);
  COLORREF own = state ? on_ : off_, other = state ? off_ : on_;
  COLORREF color = show ? other : own;
  const int x0 = CellLeft(c), x1 = CellLeft(c + 1);
  Segment(ctx, color, x0 + caretHalf_, 2, x0 + caretHalf_, strip_.bottom - 1);
  Segment(ctx, color, x0 + 2, middle_, x1 - 2, middle_);
}

void PLLineStyleEdit10::ShowCaret(bool show) {
  if (m_hWnd) DrawNow([&](PKCTX ctx) { DrawCaret(ctx, show); });
}

void PLLineStyleEdit10::MoveCaret(int cell) {
  // Hidden before caret_ changes, because DrawCaret finds the cell through that field.
  ShowCaret(false);
  caret_ = cell;
  ShowCaret(true);
}

// Brings the screen from drawn_ cells to count_ cells and touches only the difference: going from
// 16 to 20 draws cells 16 to 19. Going from 16 to 8 fills with the face colour from just after the
// divider of cell 7 up to and including the divider of cell 15; the minimum keeps the fill off the
// frame's right line.
void PLLineStyleEdit10::UpdateStrip(PKCTX ctx) {
  if (drawn_ < count_)
    for (int i = drawn_; i < count_; ++i) DrawCell(ctx, i);
  else if (count_ < drawn_)
    Figure(ctx, CellLeft(count_) + 1, strip_.top + 1, std::min<int>(strip_.right + 1, CellLeft(drawn_) + 2),
           strip_.bottom + 1, face_);
  drawn_ = count_;
}

void PLLineStyleEdit10::UpdateStripNow() {
  // Without a window there is nothing to draw, but drawn_ is still brought into step.
  if (m_hWnd) DrawNow([&](PKCTX ctx) { UpdateStrip(ctx); });
  else drawn_ = count_;
}

void PLLineStyleEdit10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  RECT r = qvcolor::Client(m_hWnd);
  Figure(ctx, 0, 0, r.right + 1, r.bottom + 1, face_);
  int outline = PK_SetOutline(ctx, 1);
  int style = PK_SetFillStyle(ctx, PK_FILL_NONE);
  COLORREF line = PK_SetLineColor(ctx, 0);
  PK_Rectangle(ctx, strip_.left, strip_.top, strip_.right + 1, strip_.bottom + 1);
  PK_SetLineColor(ctx, line);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  for (int i = 0; i < count_; ++i) DrawCell(ctx, i);
  DrawCaret(ctx, true);
  // A full paint has just drawn count_ cells, so later partial updates must start from that
  // number.
  drawn_ = count_;
  PK_Detach(ctx);
}

LRESULT PLLineStyleEdit10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // Computed for every message, but it has a meaning only for the mouse messages, whose lParam
  // holds a position.
  const bool inStrip = p.x >= strip_.left && p.x < strip_.right && p.y >= strip_.top && p.y < strip_.bottom;
  switch (msg) {
    case WM_SIZE: Layout(); break;
    case WM_ERASEBKGND: return 0;
    // Asking for the arrow keys stops the dialog from using them to move between controls; Tab is
    // not claimed.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      // DrawCaret tests focus_, so the flag is set before the caret is shown here and cleared
      // after it is hidden in WM_KILLFOCUS.
      focus_ = true;
      ShowCaret(true);
      break;
    case WM_KILLFOCUS:
      ShowCaret(false);
      focus_ = false;
      break;
    case WM_SYSCOLORCHANGE: face_ = ::GetSysColor(COLOR_BTNFACE); break;
    case WM_LBUTTONDOWN:
      if (inStrip) {
        int cell = CellAt(p.x);
        if (cell >= 0) {
          Change(cell, kSet);
          MoveCaret(cell);
        }
      }
      break;
    case WM_RBUTTONDOWN:
      if (inStrip) {
        ::SetFocus(m_hWnd);
        int cell = CellAt(p.x);
        if (cell >= 0) {
          Change(cell, kClear);
          MoveCaret(cell);
        }
      }
      break;
    case WM_MOUSEMOVE:
      if (focus_ && inStrip) {
        int cell = CellAt(p.x);
        if (cell >= 0) {
          if (wParam & MK_LBUTTON) Change(cell, kSet);
          else if (wParam & MK_RBUTTON) Change(cell, kClear);
          // With the focus, the caret follows the pointer even when no button is down.
          MoveCaret(cell);
        }
      }
      break;
    case WM_KEYDOWN: {
      // Bit 30 says the key was already down, so holding Space or Shift toggles the cell once and
      // not with each repeat.
      const bool repeat = (lParam & (1 << 30)) != 0;
      if ((wParam == VK_SHIFT || wParam == VK_SPACE) && !repeat) {
        Change(caret_, kToggle);
        ShowCaret(true);
      } else if ((wParam == VK_LEFT || wParam == VK_RIGHT) && count_ > 0) {
        const int previous = QvLineCell(pattern_, caret_);
        ShowCaret(false);
        // The caret wraps within count_: of 16 cells, Left from 0 goes to 15 and Right from 15
        // goes to 0.
        caret_ = wParam == VK_LEFT ? (caret_ == 0 ? count_ - 1 : caret_ - 1) : (caret_ + 1 >= count_ ? 0 : caret_ + 1);
        // With Shift held, the new cell takes the state of the one just left, so moving on extends
        // a run of on or off cells.
        if (::GetKeyState(VK_SHIFT) < 0 && QvLineCell(pattern_, caret_) != previous) Change(caret_, kToggle);
        ShowCaret(true);
      } else if (wParam == VK_DELETE) {
        Change(caret_, kClear);
        ShowCaret(true);
      }
      break;
    }
    default: break;
  }
  return CQvColorCtrlBase::WindowProc(msg, wParam, lParam);
}
