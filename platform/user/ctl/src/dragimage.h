// The tree view's drag image (TVM_CREATEDRAGIMAGE).
#pragma once

#include "user/commctrl.h"

namespace pel::ctl {

// The item's icon and label on one image of a new list; null for an unknown item.
HIMAGELIST TreeDragImage(HWND tree, HTREEITEM item);

}  // namespace pel::ctl
