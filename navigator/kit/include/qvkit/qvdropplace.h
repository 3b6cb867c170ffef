// Where the combos' drop list opens and how wide it is. Kept apart from the windows so that the
// rules can be checked against any screen.
#pragma once

#include "gdi/gdi.h"

// Client width W, widest item M (text width + 2), n items and a limit of L visible lines: the
// list is never narrower than the control, and gains a scroll bar's width when it scrolls and
// the widest item would otherwise run under the bar.
int QvDropListWidth(int clientWidth, int widest, int count, int lineLimit, int scrollBarWidth);

// Below the control unless the list would reach the screen's bottom and there is at least as
// much room above; then above, its bottom one pixel into the control. The width is cut to the
// screen's and the list kept on the screen horizontally.
RECT QvPlaceDropList(const RECT& screen, const RECT& control, int width, int height);
