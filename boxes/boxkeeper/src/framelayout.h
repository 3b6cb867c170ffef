// The main frame's geometry, apart from its windows: the splitter's drag limits, the source
// view's layout, the default placement, and the left column's width when the source column
// is shown or hidden.
#pragma once

#include "user/user.h"

namespace boxkeeper {

constexpr int kMinColumnWidth = 200;

// The left edge of the splitter bar's tracking rectangle while it is dragged to `left`.
int TrackSplitterBar(int clientWidth, int barWidth, int minLeft, int minRight, int border, int left);

struct SourceViewRects {
  RECT tab, content, add, remove;
};
// `display`: the tab control's display area computed for the whole view.
SourceViewRects LayOutSourceView(const RECT& view, const RECT& display, int border, int dialogFrame);

// The stored frame rectangle when its values count, else 768 x 576 centred in the work area,
// or the work area when that does not fit.
struct StoredFrame {
  bool hasX = false, hasY = false, hasMaximized = false;
  int x = 0, y = 0, width = 0, height = 0, maximized = 0;
};
RECT FramePlacement(const StoredFrame& stored, const RECT& workArea, bool* maximized);

// The left column's width after hiding or showing the source column; `remembered` keeps the
// width to restore (-1 while none is known).
int HideSourceColumn(int leftWidth, int clientWidth, int* remembered);
int ShowSourceColumn(int clientWidth, int remembered);

}  // namespace boxkeeper
