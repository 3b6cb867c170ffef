// Drawing helpers of the colour and gradation controls.
#include "qvcolorpaint.h"

#include <algorithm>

namespace qvcolor {

namespace {
// Draws on paint contexts, putting back any line or fill setting it changes on the way, and gives
// the controls a base class that owns one context. MakeContext and MakeImage apply the same
// options and coordinate mode, so controls and offscreen images are drawn under the same rules.
// The base makes its context at the first call of Context, destroys it with the object, and lets
// WindowProc hand painting to Paint.
const int kOptions[8] = {1, 1, 1, 1, 1, 0, 0, 0};
}

PKCTX MakeContext() {
  PKCTX ctx = PK_CreateContext(nullptr);
  if (!ctx) return nullptr;
  PK_SetCoordMode(ctx, 1);
  PK_SetOptions(ctx, kOptions);
  return ctx;
}

PKCTX MakeImage(int width, int height, COLORREF initial, PKIMAGE* image) {
  *image = nullptr;
  if (width <= 0 || height <= 0) return nullptr;
  PKImageRecord record{};
  for (int i = 0; i < 8; ++i) record.options[i] = kOptions[i];
  record.width = width;
  record.height = height;
  record.bitsPerPixel = 24;
  record.initial = initial;
  PKCTX ctx = PK_CreateImageContext(&record);
  if (!ctx) return nullptr;
  PK_SetCoordMode(ctx, 1);
  *image = record.image;
  return ctx;
}

void Lines(PKCTX ctx, COLORREF color, std::initializer_list<POINT> points) {
  COLORREF old = PK_SetLineColor(ctx, color);
  bool first = true;
  for (POINT p : points) {
    if (first)
      PK_MoveTo(ctx, p.x, p.y);
    else
      PK_LineTo(ctx, p.x, p.y);
    first = false;
  }
  PK_SetLineColor(ctx, old);
}

void Fill(PKCTX ctx, const RECT& r, COLORREF color) {
  int outline = PK_SetOutline(ctx, 0);
  int style = PK_SetFillStyle(ctx, PK_FILL_SOLID);
  COLORREF old = PK_SetFillColor(ctx, color);
  // With the outline off, the right and bottom edges need one more: for a right side of 10 the
  // call gets 11, and the fill ends at pixel 9.
  PK_Rectangle(ctx, r.left, r.top, r.right + 1, r.bottom + 1);
  PK_SetFillColor(ctx, old);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
}

void Cross(PKCTX ctx, int x, int y, int outer, int inner) {
  PK_Segment(ctx, x - outer, y, x - inner, y);
  PK_Segment(ctx, x + outer, y, x + inner, y);
  PK_Segment(ctx, x, y - outer, x, y - inner);
  PK_Segment(ctx, x, y + outer, x, y + inner);
}

void Triangle(PKCTX ctx, POINT a, POINT b, POINT c, COLORREF fill, COLORREF edge) {
  const POINT points[3] = {a, b, c};
  int outline = PK_SetOutline(ctx, 0);
  int style = PK_SetFillStyle(ctx, PK_FILL_SOLID);
  COLORREF old = PK_SetFillColor(ctx, fill);
  PK_Polygon(ctx, 3, points, 1);
  PK_SetFillColor(ctx, old);
  PK_SetFillStyle(ctx, style);
  PK_SetOutline(ctx, outline);
  if (edge != static_cast<COLORREF>(-1)) Lines(ctx, edge, {a, b, c, a});
}

RECT Client(HWND hwnd) {
  RECT r{0, 0, 0, 0};
  if (hwnd) ::GetClientRect(hwnd, &r);
  return r;
}

// The position passed on is 0, 0, so the window stays where it is only if flags include
// SWP_NOMOVE.
bool EnsureClientSize(HWND hwnd, int w, int h, UINT flags) {
  RECT r = Client(hwnd);
  // Only a shortfall counts, so nothing shrinks: a client area of 80 x 50 asked for 100 x 40 grows
  // by 20 and 0.
  int growX = std::max<int>(0, w - (r.right - r.left)), growY = std::max<int>(0, h - (r.bottom - r.top));
  if (!growX && !growY) return false;
  RECT wr{0, 0, 0, 0};
  ::GetWindowRect(hwnd, &wr);
  ::SetWindowPos(hwnd, nullptr, 0, 0, wr.right - wr.left + growX, wr.bottom - wr.top + growY, flags);
  return true;
}

// ClipCursor works in screen coordinates, hence the mapping. The caller has to free the cursor
// again with ClipCursor(nullptr).
void Confine(HWND hwnd, const RECT& r) {
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ::MapWindowPoints(hwnd, nullptr, corners, 2);
  RECT screen{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  ::ClipCursor(&screen);
}

}  // namespace qvcolor

// ---- the controls' common base

#include "qvkit/qvcolorctrl.h"
#include "user/imm.h"

CQvColorCtrlBase::~CQvColorCtrlBase() {
  if (ctx_) PK_DestroyContext(ctx_);
}

PKCTX CQvColorCtrlBase::Context() {
  // A failed creation leaves ctx_ null, so the next call tries again and callers must expect null.
  if (!ctx_) ctx_ = qvcolor::MakeContext();
  return ctx_;
}

void CQvColorCtrlBase::PreSubclassWindow() {
  OnAttached();
  // A null input context turns the input method off for this window.
  ImmAssociateContext(m_hWnd, nullptr);
  CQvCtrlWnd::PreSubclassWindow();
}

LRESULT CQvColorCtrlBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  if (QvCreateOrPaint(m_hWnd, msg, [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); },
                      [this] { OnAttached(); },
                      [this](HDC dc, const RECT&, const RECT& area) { Paint(dc, area); }, answer))
    return answer;
  switch (msg) {
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette; skipping its own change keeps one
      // repaint from setting off the next.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) Repaint();
      break;
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}
