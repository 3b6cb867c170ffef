// The hatching-pattern view and editor.
#include "qvkit/qvhatchedit.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "qvcolorpaint.h"
#include "qvkit/qvpersist.h"

namespace {

// Shows a square two-colour bit pattern and lets the user edit it as a magnified grid of cells.
// Both controls work on bits_, drawn in fore_ and back_, and exchange it with the container as
// hexadecimal text. In the editor, Grid fixes the geometry that drawing and hit testing share, so
// both follow the pattern size and the window size. Mouse and keyboard input change bits_, redraw
// the cells touched and then fire QV_HATCH_CHANGED. mode_ keeps the two kinds of input apart: 17
// is a stroke that sets cells, 33 one that clears them, 2 a key held down and 0 idle.
constexpr uint32_t kVersion = 0x00010000;
const BYTE kCellEvent[] = {VT_I4, VT_I4, 0};

// The mask drops the top byte, which the complement would otherwise fill with ones: 0x0000FF
// becomes 0xFFFF00.
COLORREF Inverted(COLORREF c) { return (~c) & 0xFFFFFF; }

// The right and bottom of a RECT lie just outside it, so the line runs at right - 1 and bottom - 1
// to stay inside.
void Frame(PKCTX ctx, COLORREF color, const RECT& r) {
  qvcolor::Lines(ctx, color, {{r.left, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}, {r.right - 1, r.top},
                              {r.left, r.top}});
}

}  // namespace

// Writes the rows from the top as upper-case hexadecimal, two digits per byte, with a comma
// between rows. A pattern of side 8 gives 8 * 2 digits and 7 commas, 23 characters; side 16 gives
// 79. Without bits the text is empty, which QvSetPatternText in turn takes as a request to clear.
std::string QvPatternText(const CQvPatternBits& bits) {
  std::string text;
  const BYTE* b = bits.GetBitsBuffer();
  const int side = bits.GetSize();
  if (!b || side <= 0) return text;
  static const char kDigits[] = "0123456789ABCDEF";
  // Rows are packed without padding, one bit per cell, so side 24 has 3 bytes in a row.
  const int row = side / 8;
  for (int y = 0; y < side; ++y) {
    if (y) text.push_back(',');
    for (int k = 0; k < row; ++k) {
      BYTE v = b[y * row + k];
      text.push_back(kDigits[v >> 4]);
      text.push_back(kDigits[v & 15]);
    }
  }
  return text;
}

// Empty text clears the pattern and succeeds, while null text or text that CheckText refuses
// returns false before the bits are touched. Lower-case digits are accepted because a copy is
// raised to upper case first.
bool QvSetPatternText(CQvPatternBits& bits, const char* text) {
  if (!text) return false;
  if (!*text) {
    bits.Clear();
    return true;
  }
  std::string upper(text);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const int side = CQvPatternBits::CheckText(upper.c_str());
  if (!side) return false;
  return bits.SetFromText(upper.c_str(), side) != 0;
}

// --------------------------------------------------------------------------- what both share

CQvHatchCtrlBase::CQvHatchCtrlBase() { bits_.Create(8, 0); }

HRESULT CQvHatchCtrlBase::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id != QV_HATCH_PATTERN) return CQvHatchCtrlBase::CtrlGetProperty(id, vt, out);
  out->text = QvPatternText(bits_).c_str();
  return S_OK;
}

HRESULT CQvHatchCtrlBase::CtrlDoPropExchange(CQvPropReader& in) {
  // Black on white stands unless the data loads and carries the version known here. The base
  // properties are read for any version, but their colours are taken over only for kVersion.
  fore_ = 0;
  back_ = 0xFFFFFF;
  uint32_t version = 0;
  if (!in.U32(&version)) return E_FAIL;
  HRESULT hr = Core().BaseExchange(in);
  if (SUCCEEDED(hr) && version == kVersion) {
    fore_ = Core().foreColor;
    back_ = Core().backColor;
  }
  return hr;
}

// The version goes out ahead of the base data because CtrlDoPropExchange reads them in that order.
HRESULT CQvHatchCtrlBase::CtrlStorePropExchange(CQvPropWriter& out) {
  out.U32(kVersion);
  return Core().BaseStore(out);
}

// ----------------------------------------------------------------------------------- the view

HRESULT PLHatchingPatternView10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id != QV_HATCH_PATTERN) return CQvHatchCtrlBase::CtrlSetProperty(id, vt, in);
  if (!QvSetPatternText(bits_, in.text)) return E_INVALIDARG;
  Repaint();
  return S_OK;
}

HRESULT PLHatchingPatternView10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                            const BYTE* argTypes, const QvPropValue* args) {
  if (!(flags & DISPATCH_METHOD) || id != QV_HATCH_VIEW_GENERATE)
    return CQvHatchCtrlBase::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  if (!args) return E_INVALIDARG;
  // A pattern that cannot be generated is not an error to the caller: the call still returns S_OK,
  // with 0 as its result, and nothing is repainted.
  int done = bits_.Generate(args[0].value);
  if (done) Repaint();
  if (ret) ret->value = done;
  return S_OK;
}


void PLHatchingPatternView10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  if (!ctx || !PK_Attach(ctx, dc)) return;
  RECT r = qvcolor::Client(m_hWnd);
  PK_SetClipRect(ctx, &r);
  // The pattern is inset by one pixel on each side, leaving room for the frame drawn next.
  bits_.Draw(ctx, RECT{1, 1, r.right - 1, r.bottom - 1}, fore_, back_);
  Frame(ctx, ::GetSysColor(COLOR_WINDOWFRAME), r);
  PK_SetClipRect(ctx, nullptr);
  PK_Detach(ctx);
}

LRESULT PLHatchingPatternView10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ERASEBKGND: return 0;
    case WM_SETFOCUS:
      // The view never keeps the focus: a Tab moves the dialog on.
      ::PostMessageA(m_hWnd, WM_KEYDOWN, VK_TAB, 1);
      ::PostMessageA(m_hWnd, WM_KEYUP, VK_TAB, 1);
      break;
    default: break;
  }
  return CQvHatchCtrlBase::WindowProc(msg, wParam, lParam);
}

// --------------------------------------------------------------------------------- the editor

RECT PLHatchingPatternEdit10::Grid() const {
  RECT r = qvcolor::Client(m_hWnd);
  const int s = bits_.GetSize(), w = r.right - r.left, h = r.bottom - r.top;
  if (s <= 0 || 2 * s >= w || 2 * s >= h) return RECT{0, 0, 0, 0};
  int dx = w % s, dy = h % s;
  // An exact fit would leave no pixel for the closing line, so a whole s is given up. With w = 96
  // and s = 8 the cells shrink from 12 to 11 pixels and the grid runs from 4 to 93.
  if (!dx) dx = s;
  if (!dy) dy = s;
  return RECT{r.left + dx / 2, r.top + dy / 2, r.right + dx / 2 - dx + 1, r.bottom + dy / 2 - dy + 1};
}

RECT PLHatchingPatternEdit10::Cell(int x, int y) const {
  RECT g = Grid();
  const int s = bits_.GetSize();
  if (s <= 0) return RECT{0, 0, 0, 0};
  // The division drops the extra pixel of the closing line: 97 / 8 = 12. A cell starts one pixel
  // after its left line, and its last pixel column, right - 1, falls on the next line.
  const int cw = (g.right - g.left) / s, ch = (g.bottom - g.top) / s;
  const int left = g.left + 1 + x * cw, top = g.top + 1 + y * ch;
  return RECT{left, top, left + cw, top + ch};
}

// Gives {-1, -1} for a point outside the grid. This test also covers an empty grid and so comes
// before the divisions by s.
POINT PLHatchingPatternEdit10::CellAt(POINT p) const {
  RECT g = Grid();
  const int s = bits_.GetSize();
  if (g.right <= g.left || !::PtInRect(&g, p)) return POINT{-1, -1};
  const int cw = (g.right - g.left) / s, ch = (g.bottom - g.top) / s;
  // The last cell is the starting value, and the loops only look for an earlier one. With g.left =
  // 2 and cells of 12, x from 2 to 14 is cell 0 and 15 to 26 is cell 1, so a point on a line
  // belongs to the cell before it.
  POINT cell{s - 1, s - 1};
  for (int x = 0; x < s - 1; ++x)
    if (p.x < g.left + 1 + cw * (x + 1)) {
      cell.x = x;
      break;
    }
  for (int y = 0; y < s - 1; ++y)
    if (p.y < g.top + 1 + ch * (y + 1)) {
      cell.y = y;
      break;
    }
  return cell;
}

HRESULT PLHatchingPatternEdit10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id == QV_HATCH_SIDE) {
    out->value = bits_.GetSize();
    return S_OK;
  }
  return CQvHatchCtrlBase::CtrlGetProperty(id, vt, out);
}

HRESULT PLHatchingPatternEdit10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  if (id == QV_HATCH_SIDE) {
    const int side = in.value;
    // A side other than these four, or the current one, is passed over and still answers S_OK.
    if ((side == 8 || side == 16 || side == 24 || side == 32) && side != bits_.GetSize() && bits_.Resize(side)) {
      // The old caret may lie outside a smaller pattern, so it returns to the first cell.
      caret_ = POINT{0, 0};
      Repaint();
    }
    return S_OK;
  }
  if (id == QV_HATCH_PATTERN) {
    if (!QvSetPatternText(bits_, in.text)) return E_INVALIDARG;
    caret_ = POINT{0, 0};
    Repaint();
    return S_OK;
  }
  return CQvHatchCtrlBase::CtrlSetProperty(id, vt, in);
}

HRESULT PLHatchingPatternEdit10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret,
                                            const BYTE* argTypes, const QvPropValue* args) {
  if (!(flags & DISPATCH_METHOD) || id < QV_HATCH_CLEAR || id > QV_HATCH_GENERATE)
    return CQvHatchCtrlBase::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  int result = 0;
  switch (id) {
    case QV_HATCH_CLEAR:
      if (!bits_.GetBitsBuffer()) {
        result = 1;
      } else {
        result = bits_.Clear();
        RedrawGrid();
      }
      break;
    case QV_HATCH_INVERT:
      result = bits_.Invert();
      RedrawGrid();
      break;
    case QV_HATCH_ROTATE:
      // Turning a uniform or absent pattern would change nothing, so it is reported as done
      // without a redraw.
      if (!bits_.GetBitsBuffer() || bits_.IsAllSet() || bits_.IsAllClear()) {
        result = 1;
      } else {
        result = bits_.Rotate();
        RedrawGrid();
      }
      break;
    default: {
      if (!args) return E_INVALIDARG;
      const int side = bits_.GetSize();
      result = bits_.Generate(args[0].value);
      if (result) {
        // RedrawGrid leaves the lines and margins alone, which is enough while the cells keep
        // their places. A new size moves them, and the whole window must be painted.
        if (bits_.GetSize() == side) RedrawGrid();
        else Repaint();
      }
      break;
    }
  }
  if (ret) ret->value = result;
  return S_OK;
}


// Paints one cell in its pattern colour and, if asked, the caret cross over it in the inverse
// colour. Each context setting it changes is put back, so it can be called in the middle of other
// drawing.
void PLHatchingPatternEdit10::FillCell(PKCTX ctx, int x, int y, bool cross) {
  const COLORREF color = bits_.GetPixel(x, y) ? fore_ : back_;
  RECT c = Cell(x, y);
  int outline = PK_SetOutline(ctx, 0);
  int style = PK_SetFillStyle(ctx, 17);
  COLORREF second = PK_SetFillColor2(ctx, color);
  PK_Rectangle(ctx, c.left, c.top, c.right, c.bottom);
  PK_SetFillColor2(ctx, second);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  if (!cross) return;
  COLORREF line = PK_SetLineColor(ctx, Inverted(color));
  const int w = c.right - c.left, h = c.bottom - c.top;
  PK_Segment(ctx, c.left, c.top + (h - 1) / 2, c.right - 1, c.top + (h - 1) / 2);
  PK_Segment(ctx, c.left + (w - 1) / 2, c.top, c.left + (w - 1) / 2, c.bottom - 1);
  PK_SetLineColor(ctx, line);
}

// Callers must have checked that the grid is not empty, since the frame part divides by s. With
// frame false only the cells and the caret are drawn, not the border and the lines between cells.
void PLHatchingPatternEdit10::DrawGrid(PKCTX ctx, bool frame) {
  RECT g = Grid();
  const int s = bits_.GetSize();
  RECT saved{};
  const bool hadClip = PK_GetClipRect(ctx, &saved) != 0;
  PK_SetClipRect(ctx, &g);
  PK_SetPatternOrigin(ctx, g.left, g.top);
  int outline = PK_SetOutline(ctx, 0);
  int style = PK_SetFillStyle(ctx, 17);
  // One pass per colour, set cells first, so all cells of a colour go into a single figure and the
  // fill colour changes only twice.
  for (int pass = 1; pass >= 0; --pass) {
    COLORREF second = PK_SetFillColor2(ctx, pass ? fore_ : back_);
    PK_BeginFigure(ctx);
    for (int y = 0; y < s; ++y)
      for (int x = 0; x < s; ++x)
        if (bits_.GetPixel(x, y) == pass) {
          RECT c = Cell(x, y);
          PK_Rectangle(ctx, c.left, c.top, c.right, c.bottom);
        }
    PK_EndFigure(ctx);
    PK_SetFillColor2(ctx, second);
  }
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  if (Focused()) FillCell(ctx, caret_.x, caret_.y, true);
  if (frame) {
    Frame(ctx, ::GetSysColor(COLOR_WINDOWFRAME), g);
    const int cw = (g.right - g.left) / s, ch = (g.bottom - g.top) / s;
    COLORREF line = PK_SetLineColor(ctx, ::GetSysColor(COLOR_BTNSHADOW));
    for (int k = 1; k < s; ++k) {
      PK_Segment(ctx, g.left + k * cw, g.top + 1, g.left + k * cw, g.bottom - 1);
      PK_Segment(ctx, g.left + 1, g.top + k * ch, g.right - 1, g.top + k * ch);
    }
    PK_SetLineColor(ctx, line);
  }
  PK_SetClipRect(ctx, hadClip ? &saved : nullptr);
}

void PLHatchingPatternEdit10::Paint(HDC dc, const RECT&) {
  PKCTX ctx = Context();
  if (!ctx) return;
  // The context may already be on this window's DC (a redraw in progress); on another, skip.
  HDC attached = PK_GetAttached(ctx);
  if (attached && attached != dc) return;
  if (!attached && !PK_Attach(ctx, dc)) return;
  RECT r = qvcolor::Client(m_hWnd), g = Grid();
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  if (g.right <= g.left) {
    qvcolor::Fill(ctx, r, face);
    Frame(ctx, ::GetSysColor(COLOR_WINDOWFRAME), r);
  } else {
    // Only the margins around the grid are filled here. The cells are painted once by DrawGrid,
    // which avoids a flash of the background beneath them.
    qvcolor::Fill(ctx, RECT{r.left, r.top, r.right, g.top}, face);
    qvcolor::Fill(ctx, RECT{r.left, g.bottom, r.right, r.bottom}, face);
    qvcolor::Fill(ctx, RECT{r.left, g.top, g.left, g.bottom}, face);
    qvcolor::Fill(ctx, RECT{g.right, g.top, r.right, g.bottom}, face);
    DrawGrid(ctx, true);
  }
  // Detached only if attached above, because a redraw in progress still needs its own attachment.
  if (!attached) PK_Detach(ctx);
}

void PLHatchingPatternEdit10::RedrawGrid() {
  if (!m_hWnd || !::IsWindowVisible(m_hWnd)) return;
  RECT g = Grid();
  if (g.right <= g.left) return;
  DrawNow([&](PKCTX ctx) { DrawGrid(ctx, false); });
}

void PLHatchingPatternEdit10::DrawCaretCell(bool cross) {
  RECT g = Grid();
  if (!m_hWnd || g.right <= g.left) return;
  DrawNow([&](PKCTX ctx) {
    PK_SetClipRect(ctx, &g);
    FillCell(ctx, caret_.x, caret_.y, cross && Focused());
    PK_SetClipRect(ctx, nullptr);
  });
}

void PLHatchingPatternEdit10::MoveCaret(POINT to) {
  // The old cell has to be redrawn without its cross while caret_ still points to it, so the
  // assignment comes between the two calls.
  DrawCaretCell(false);
  caret_ = to;
  DrawCaretCell(true);
}

// Events number the cells from 1, while the code counts from 0.
void PLHatchingPatternEdit10::FireCell(DISPID id, POINT cell) {
  const QvEventArg args[] = {QvEventArg::Number(cell.x + 1), QvEventArg::Number(cell.y + 1)};
  FireEvent(id, kCellEvent, args);
}

// Starts a stroke with mode 17 or 33, unless a key is held down or the point is outside the grid.
// The mode is set before the focus moves. The pixel is written before MoveCaret, which paints it,
// and the event follows only if its value really changed.
void PLHatchingPatternEdit10::ButtonDown(int mode, POINT p) {
  RECT g = Grid();
  if (mode_ == 2 || g.right <= g.left || !::PtInRect(&g, p)) return;
  mode_ = mode;
  ::SetCapture(m_hWnd);
  ::SetFocus(m_hWnd);
  POINT cell = CellAt(p);
  if (cell.x < 0) return;
  const int value = mode == 17 ? 1 : 0;
  const bool changes = bits_.GetPixel(cell.x, cell.y) != value;
  bits_.SetPixel(cell.x, cell.y, value);
  MoveCaret(cell);
  if (changes) FireCell(QV_HATCH_CHANGED, cell);
}

void PLHatchingPatternEdit10::Key(UINT vk, LPARAM lParam) {
  const int s = bits_.GetSize();
  RECT g = Grid();
  if (mode_ == 17 || mode_ == 33 || g.right <= g.left || s <= 0) return;
  // Any key sets this mode, even one that edits nothing. It keeps the mouse from starting a stroke
  // until a key is released or the focus is lost.
  mode_ = 2;
  bool changed = false;
  // Bit 30 of lParam tells that the key was already down, so holding it toggles the cell once and
  // not with every repeat.
  if ((vk == VK_SHIFT || vk == VK_SPACE) && !(lParam & (1 << 30))) {
    bits_.SetPixel(caret_.x, caret_.y, !bits_.GetPixel(caret_.x, caret_.y));
    DrawCaretCell(true);
    changed = true;
  } else if (vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) {
    POINT to = caret_;
    // The caret wraps round: at side 8, left from column 0 goes to column 7, and right from column
    // 7 goes back to 0.
    if (vk == VK_LEFT) to.x = to.x == 0 ? s - 1 : to.x - 1;
    if (vk == VK_RIGHT) to.x = to.x + 1 >= s ? 0 : to.x + 1;
    if (vk == VK_UP) to.y = to.y == 0 ? s - 1 : to.y - 1;
    if (vk == VK_DOWN) to.y = to.y + 1 >= s ? 0 : to.y + 1;
    const int previous = bits_.GetPixel(caret_.x, caret_.y);
    // With Shift held, an arrow carries the value of the cell being left into the cell entered, so
    // the keyboard can draw lines.
    if (::GetKeyState(VK_SHIFT) < 0 && bits_.GetPixel(to.x, to.y) != previous) {
      bits_.SetPixel(to.x, to.y, previous);
      changed = true;
    }
    MoveCaret(to);
  }
  if (changed) FireCell(QV_HATCH_CHANGED, caret_);
}

BOOL PLHatchingPatternEdit10::PreTranslateMessage(MSG* msg) {
  if ((msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) && msg->hwnd == m_hWnd) {
    const WPARAM vk = msg->wParam;
    if (vk == VK_LEFT || vk == VK_UP || vk == VK_RIGHT || vk == VK_DOWN) {
      // Taken here, so the dialog never moves the focus with them.
      ::SendMessageA(m_hWnd, msg->message, msg->wParam, msg->lParam);
      return TRUE;
    }
  }
  return CQvHatchCtrlBase::PreTranslateMessage(msg);
}

LRESULT PLHatchingPatternEdit10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  switch (msg) {
    case WM_ERASEBKGND: return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SIZE: Repaint(); break;  // the grid is centred anew
    // The base sees the focus message first and the cell is drawn afterwards. Returning here keeps
    // the message from reaching the base a second time below.
    case WM_SETFOCUS: {
      LRESULT r = CQvColorCtrlBase::WindowProc(msg, wParam, lParam);
      DrawCaretCell(true);
      return r;
    }
    case WM_KILLFOCUS: {
      LRESULT r = CQvColorCtrlBase::WindowProc(msg, wParam, lParam);
      DrawCaretCell(false);
      mode_ = 0;
      return r;
    }
    case WM_LBUTTONDOWN: ButtonDown(17, p); break;
    case WM_RBUTTONDOWN: ButtonDown(33, p); break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Only the button whose mode is current ends the stroke. If the other button is pressed
      // meanwhile, its mode takes over and the first release does nothing here.
      if (::GetCapture() == m_hWnd && mode_ == (msg == WM_LBUTTONUP ? 17 : 33)) {
        mode_ = 0;
        ::ReleaseCapture();
      }
      break;
    case WM_CANCELMODE:
      if (::GetCapture() == m_hWnd) ::ReleaseCapture();
      mode_ = 0;
      break;
    case WM_MOUSEMOVE: {
      POINT cell = CellAt(p);
      if (cell.x < 0) break;
      FireCell(QV_HATCH_OVER, cell);
      // Work is done only when the pointer enters another cell, not for each pixel it moves.
      if ((mode_ == 17 || mode_ == 33) && (cell.x != caret_.x || cell.y != caret_.y)) {
        const int s = bits_.GetSize();
        std::vector<POINT> line(static_cast<size_t>(2 * s));
        // A quick movement can skip cells between two messages, so a line is drawn from the last
        // cell to this one. The cells it touched come back in the buffer and are the only ones
        // repainted.
        const int touched = bits_.DrawLine(caret_, cell, mode_ == 17 ? 1 : 0, line.data(), 2 * s);
        caret_ = cell;
        // The reported number is cut to the buffer size, so the loop below never reads past the
        // vector.
        const int kept = std::min(touched, 2 * s);
        DrawNow([&](PKCTX ctx) {
          RECT g = Grid();
          PK_SetClipRect(ctx, &g);
          for (int i = 0; i < kept; ++i) FillCell(ctx, line[i].x, line[i].y, false);
          FillCell(ctx, caret_.x, caret_.y, Focused());
          PK_SetClipRect(ctx, nullptr);
        });
        // Sent for each new cell of a stroke, even if its pixel already had that value.
        FireCell(QV_HATCH_CHANGED, cell);
      }
      break;
    }
    case WM_KEYDOWN: Key(static_cast<UINT>(wParam), lParam); break;
    case WM_KEYUP:
      if (mode_ == 2) mode_ = 0;
      break;
    default: break;
  }
  return CQvHatchCtrlBase::WindowProc(msg, wParam, lParam);
}
