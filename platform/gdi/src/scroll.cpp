// ScrollDC over the surface's own copy: BitBlt within one DC reads the pixels as they were.
#include "gdi/gdi.h"

// Moves the visible part of a rectangle by (dx, dy) within one DC, clipped at both ends, and
// reports the visible source area the copy left uncovered.
BOOL ScrollDC(HDC dc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update, LPRECT updateRect) {
  RECT box{};
  if (GetClipBox(dc, &box) == RGN_ERROR) return FALSE;
  RECT src = scroll ? *scroll : box;
  RECT limit{};
  if (!IntersectRect(&limit, clip ? clip : &box, &box)) SetRectEmpty(&limit);
  RECT visible{};
  IntersectRect(&visible, &src, &limit);
  RECT moved = src;
  OffsetRect(&moved, dx, dy);
  RECT dest{};
  if (IntersectRect(&dest, &moved, &limit) &&
      !BitBlt(dc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, dc, dest.left - dx,
              dest.top - dy, SRCCOPY))
    return FALSE;
  HRGN left = CreateRectRgnIndirect(&visible);
  HRGN covered = CreateRectRgnIndirect(&dest);
  // With source and limit both spanning x 0 to 100 and dx 10, the copy covers 10 to 100, leaving 0
  // to 10 to repaint.
  CombineRgn(left, left, covered, RGN_DIFF);
  if (update) CombineRgn(update, left, nullptr, RGN_COPY);
  if (updateRect && GetRgnBox(left, updateRect) == NULLREGION) SetRectEmpty(updateRect);
  DeleteObject(covered);
  DeleteObject(left);
  return TRUE;
}
