// An owner for an image list, with the rules of win32/owned.h. A list handed to a control that
// frees it itself (a list view without LVS_SHAREIMAGELISTS) passes on with it: release().
#pragma once

#include <cstddef>

#include "user/commctrl.h"
#include "win32/owned.h"

namespace pel::user {

struct ImageListTraits {
  using Value = HIMAGELIST;
  static bool Valid(HIMAGELIST l) noexcept { return l != nullptr; }
  static void Close(HIMAGELIST l) noexcept { ::ImageList_Destroy(l); }
};

using UniqueImageList = pel::win32::Owned<ImageListTraits>;

// Live image lists of this process (for tests).
size_t ImageListCount();

}  // namespace pel::user
