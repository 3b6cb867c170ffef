// DrawFrameControl: the 3-D faces of buttons, scroll arrows and caption buttons, round radio
// buttons and ticked check boxes.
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

// A round button: two rings shaded as a sunken edge, the well, and the dot when checked.
void Radio(HDC dc, const RECT& box, int side, int well, int mark, bool checked) {
  const double c = (side - 1) / 2.0, outer = side / 2.0;
  const double dot = std::max(1.5, side / 6.0);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const double dx = x - c, dy = y - c, d2 = dx * dx + dy * dy;
      const bool upperLeft = dx + dy < 0;
      int colour;
      if (d2 > outer * outer) continue;  // outside the circle: the control's ground stays
      if (d2 > (outer - 1) * (outer - 1)) colour = upperLeft ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT;
      else if (d2 > (outer - 2) * (outer - 2)) colour = upperLeft ? COLOR_3DDKSHADOW : COLOR_3DLIGHT;
      else colour = checked && d2 <= dot * dot ? mark : well;
      Fill(dc, box.left + x, box.top + y, box.left + x + 1, box.top + y + 1, colour);
    }
}

// The tick of a check box and of a menu item: a short stroke down and a long one up, three
// pixels thick, 7 x 7, centred in the box.
void Tick(HDC dc, const RECT& box, HBRUSH brush) {
  static const int kTop[7] = {2, 3, 4, 3, 2, 1, 0};
  const int x0 = box.left + (box.right - box.left - 7) / 2, y0 = box.top + (box.bottom - box.top - 7) / 2;
  for (int i = 0; i < 7; ++i) {
    RECT col{x0 + i, y0 + kTop[i], x0 + i + 1, y0 + kTop[i] + 3};
    FillRect(dc, &col, brush);
  }
}

// A menu item's mark in the DC's text colour.
void MenuMark(HDC dc, const RECT& r, UINT which) {
  HBRUSH ink = CreateSolidBrush(GetTextColor(dc));
  if (which == DFCS_MENUBULLET) {
    // A round dot of 6 pixels across.
    static const int kRows[6][2] = {{2, 4}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {2, 4}};
    const int x0 = r.left + (r.right - r.left - 6) / 2, y0 = r.top + (r.bottom - r.top - 6) / 2;
    for (int y = 0; y < 6; ++y) {
      RECT row{x0 + kRows[y][0] - 1, y0 + y, x0 + kRows[y][1] + 1, y0 + y + 1};
      FillRect(dc, &row, ink);
    }
  } else {
    Tick(dc, r, ink);
  }
  DeleteObject(ink);
}

// The glyph of a caption button, in `colour`, inside r.
void CaptionGlyph(HDC dc, const RECT& r, UINT which, int colour) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int cx = r.left + w / 2, cy = r.top + h / 2;
  switch (which) {
    case DFCS_CAPTIONMIN:
      Fill(dc, cx - 3, r.bottom - 5, cx + 3, r.bottom - 3, colour);
      break;
    case DFCS_CAPTIONMAX:
      Fill(dc, cx - 4, cy - 4, cx + 5, cy - 2, colour);
      Fill(dc, cx - 4, cy - 2, cx - 3, cy + 4, colour);
      Fill(dc, cx + 4, cy - 2, cx + 5, cy + 4, colour);
      Fill(dc, cx - 4, cy + 3, cx + 5, cy + 4, colour);
      break;
    case DFCS_CAPTIONRESTORE:
      Fill(dc, cx - 2, cy - 5, cx + 5, cy - 3, colour);
      Fill(dc, cx + 4, cy - 3, cx + 5, cy + 1, colour);
      Fill(dc, cx - 5, cy - 2, cx + 2, cy, colour);
      Fill(dc, cx - 5, cy, cx - 4, cy + 4, colour);
      Fill(dc, cx + 1, cy, cx + 2, cy + 4, colour);
      Fill(dc, cx - 5, cy + 3, cx + 2, cy + 4, colour);
      break;
    case DFCS_CAPTIONHELP:
      Fill(dc, cx - 2, cy - 4, cx + 2, cy - 3, colour);
      Fill(dc, cx - 3, cy - 3, cx - 1, cy - 1, colour);
      Fill(dc, cx + 1, cy - 3, cx + 3, cy, colour);
      Fill(dc, cx - 1, cy, cx + 1, cy + 1, colour);
      Fill(dc, cx - 1, cy + 2, cx + 1, cy + 4, colour);
      break;
    default: {  // the close cross, two pixels thick
      const int n = std::max(3, std::min(w, h) - 7);
      for (int i = -n / 2; i <= n / 2; ++i) {
        Fill(dc, cx + i, cy + i, cx + i + 2, cy + i + 1, colour);
        Fill(dc, cx + i, cy - i, cx + i + 2, cy - i + 1, colour);
      }
    }
  }
}

}  // namespace

BOOL DrawFrameControl(HDC dc, LPRECT rect, UINT type, UINT state) {
  if (!rect || !pel::gdi::FindDC(dc)) return FALSE;
  RECT r = *rect;
  if (type == DFC_MENU) {
    MenuMark(dc, r, state & 0xF);
    return TRUE;
  }
  bool pushed = state & (DFCS_PUSHED | (type == DFC_BUTTON && (state & 0x1F) == DFCS_BUTTONPUSH ? DFCS_CHECKED : 0));
  const bool inactive = state & DFCS_INACTIVE;
  int face = inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT;
  if (type == DFC_BUTTON && (state & 0x1F) != DFCS_BUTTONPUSH) {
    int side = std::min(r.right - r.left, r.bottom - r.top);
    RECT box{r.left, r.top, r.left + side, r.top + side};
    const bool third = state & DFCS_BUTTON3STATE;  // the third state: greyed tick on the face colour
    const int well = (state & DFCS_PUSHED) || inactive || third ? COLOR_BTNFACE : COLOR_WINDOW;
    if (third) face = COLOR_BTNSHADOW;
    if ((state & 0x7) == DFCS_BUTTONRADIO) {
      Radio(dc, box, side, well, face, state & DFCS_CHECKED);
      return TRUE;
    }
    Fill(dc, box.left, box.top, box.right, box.bottom, well);
    if (state & DFCS_FLAT) FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
    else DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT);
    if (state & (DFCS_CHECKED | DFCS_BUTTON3STATE)) Tick(dc, box, GetSysColorBrush(face));
    return TRUE;
  }
  Fill(dc, r.left, r.top, r.right, r.bottom, COLOR_BTNFACE);
  RECT edge = r;
  if (state & DFCS_FLAT) FrameRect(dc, &edge, GetSysColorBrush(COLOR_BTNSHADOW));
  else DrawEdge(dc, &edge, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT inner = r;
  if (pushed) OffsetRect(&inner, 1, 1);
  if (type == DFC_SCROLL) {
    Arrow(dc, inner, static_cast<int>(state & 3), face);
  } else if (type == DFC_CAPTION) {
    if (inactive) {
      // Greyed as the era drew it: a white copy one pixel down-right under the grey glyph.
      RECT lit = inner;
      OffsetRect(&lit, 1, 1);
      CaptionGlyph(dc, lit, state & 0xF, COLOR_BTNHIGHLIGHT);
    }
    CaptionGlyph(dc, inner, state & 0xF, inactive ? COLOR_BTNSHADOW : COLOR_BTNTEXT);
  }
  return TRUE;
}
