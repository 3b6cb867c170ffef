// DrawFrameControl: the 3-D faces of buttons and scroll arrows.
#include <algorithm>

#include "objects.h"

namespace {

void Fill(HDC dc, int l, int t, int r, int b, int color) {
  RECT rc{l, t, r, b};
  FillRect(dc, &rc, GetSysColorBrush(color));
}

// A small triangle pointing in `dir` (0 up, 1 down, 2 left, 3 right), centred in r.
void Arrow(HDC dc, const RECT& r, int dir, int color) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int n = std::max(1, std::min(r.right - r.left, r.bottom - r.top) / 4);
  for (int i = 0; i < n; ++i) {
    switch (dir) {
      case 0: Fill(dc, cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1, color); break;
      case 1: Fill(dc, cx - i, cy + n / 2 - i, cx + i + 1, cy + n / 2 - i + 1, color); break;
      case 2: Fill(dc, cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1, color); break;
      default: Fill(dc, cx + n / 2 - i, cy - i, cx + n / 2 - i + 1, cy + i + 1, color); break;
    }
  }
}

}  // namespace

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!rect || !pel::gdi::FindDC(dc)) return FALSE;
  RECT r = *rect;
  bool pushed = state & (DFCS_PUSHED | (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH ? DFCS_CHECKED : 0));
  int face = (state & DFCS_INACTIVE) ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  if (type == DFC_BUTTON && (state & 0x1F) != DFCS_BUTTONPUSH) {
    // Check boxes and radio buttons: a sunken white square (a round one drawn square-cornered).
    int side = std::min(r.right - r.left, r.bottom - r.top);
    RECT box{r.left, r.top, r.left + side, r.top + side};
    Fill(dc, box.left, box.top, box.right, box.bottom, (state & DFCS_PUSHED) ? COLOR_BTNFACE : COLOR_WINDOW);
    if (!(state & DFCS_FLAT)) DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    if (state & DFCS_CHECKED) {
      RECT mark = box;
      InflateRect(&mark, -side / 3, -side / 3);
      Fill(dc, mark.left, mark.top, mark.right, mark.bottom, face);
    }
    return TRUE;
  }
  Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
  RECT edge = r;
  if (state & DFCS_FLAT) FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  else DrawEdge(dc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  if (type == DFC_SCROLL) {
    RECT inner = r;
    if (pushed) OffsetRect(&inner, 1, 1);
    Arrow(dc, inner, static_cast<int>(state & 3), face);
  } else if (type == DFC_CAPTION) {
    // The close cross.
    int n = std::min(r.right - r.left, r.bottom - r.top) / 2 - 2;
    int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    for (int i = -n / 2; i <= n / 2; ++i) {
      Fill(dc, cx + i, cy + i, cx + i + 1, cy + i + 1, face);
      Fill(dc, cx + i, cy - i, cx + i + 1, cy - i + 1, face);
    }
  }
  return TRUE;
}
