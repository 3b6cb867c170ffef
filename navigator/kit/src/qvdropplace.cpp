/*
 * Computes the width and screen position of a drop-down list from plain numbers, without touching
 * a window.
 */
#include "qvkit/qvdropplace.h"

// With clientWidth 130, widest 120, a 17-pixel bar and too many lines, the result is 137, so the
// bar covers no text.
int QvDropListWidth(int clientWidth, int widest, int count, int lineLimit, int scrollBarWidth) {
  const bool scrolls = count > lineLimit;
  if (clientWidth < widest) return scrolls ? widest + scrollBarWidth : widest;
  if (!scrolls || clientWidth >= widest + scrollBarWidth) return clientWidth;
  return widest + scrollBarWidth;
}

// The list opens upward only if it would reach the screen's bottom edge and the space above is at
// least the space below.
RECT QvPlaceDropList(const RECT& screen, const RECT& control, int width, int height) {
  int top = control.bottom;
  if (control.bottom + height >= screen.bottom && control.top - screen.top >= screen.bottom - control.bottom)
    top = control.top - height + 1;
  const int screenWidth = screen.right - screen.left;
  if (width > screenWidth) width = screenWidth;
  int left = control.left;
  if (control.left < screen.left)
    left = screen.left;
  else if (control.left + width > screen.right)
    left = screen.right - width;
  return {left, top, left + width, top + height};
}
