#include "framelayout.h"

#include <algorithm>

namespace boxkeeper {

int TrackSplitterBar(int clientWidth, int barWidth, int minLeft, int minRight, int border, int left) {
  if (clientWidth <= barWidth + minLeft + minRight) return left;
  left = std::max(left, minLeft);
  if (left + barWidth >= clientWidth - 5 * border) return clientWidth - barWidth;  // snaps shut
  return std::min(left, clientWidth - barWidth - minRight);
}

SourceViewRects LayOutSourceView(const RECT& view, const RECT& display, int border, int dialogFrame) {
  SourceViewRects r{};
  r.tab = {view.left + 56, view.top, view.right, view.bottom};
  r.content = {display.left + 56, display.top + 2, display.right - 1, display.bottom - 1};
  const int x = view.left + (8 - 2 * border - dialogFrame) / 2;
  const int middle = (view.top + view.bottom) / 2;
  r.add = {x, middle - 3 - 42, x + 48, middle - 3};
  r.remove = {x, middle + 3, x + 48, middle + 3 + 42};
  return r;
}

RECT FramePlacement(const StoredFrame& s, const RECT& work, bool* maximized) {
  if (s.hasX && s.hasY && s.hasMaximized && s.width > 0 && s.height > 0) {
    *maximized = s.maximized != 0;
    return {s.x, s.y, s.x + s.width, s.y + s.height};
  }
  *maximized = false;
  const int w = work.right - work.left, h = work.bottom - work.top;
  if (w < 768 || h < 576) return work;
  const int x = work.left + (w - 768) / 2, y = work.top + (h - 576) / 2;
  return {x, y, x + 768, y + 576};
}

int HideSourceColumn(int leftWidth, int clientWidth, int* remembered) {
  *remembered = leftWidth;
  return clientWidth;
}

int ShowSourceColumn(int clientWidth, int remembered) { return remembered >= 0 ? remembered : clientWidth / 2; }

}  // namespace boxkeeper
