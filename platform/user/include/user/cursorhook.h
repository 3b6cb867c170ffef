// The default procedure's WM_SETCURSOR shows a window's class cursor through the painting
// layer, which keeps the cursors: the handler gets the cursor, null for the arrow.
#pragma once

#include "user/types.h"

namespace pel::user {
typedef void (*ClassCursorHandler)(HCURSOR cursor);
void SetClassCursorHandler(ClassCursorHandler handler);
}  // namespace pel::user
