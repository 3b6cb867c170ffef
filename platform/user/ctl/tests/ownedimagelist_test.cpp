// The image list owner, through the layer's count of live lists.
#include "user/ownedimagelist.h"

#include "pel/owned_cases.h"

namespace {

struct ImageListCase {
  using Owner = pel::user::UniqueImageList;
  static Owner Open() { return Owner(ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 2, 2)); }
  static bool Close(HIMAGELIST l) { return ImageList_Destroy(l) != FALSE; }
  static size_t Live() { return pel::user::ImageListCount(); }
  static bool Alive(HIMAGELIST l) {
    int cx = 0, cy = 0;
    return ImageList_GetIconSize(l, &cx, &cy) != FALSE;
  }
};

}  // namespace

namespace pel::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Controls, OwnedCases, ::testing::Types<ImageListCase>);
}  // namespace pel::testing
