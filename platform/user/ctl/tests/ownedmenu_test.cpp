// The menu owner: the bar and its pop-ups go once, when the owner goes or is reset; a released
// menu stays.
#include <gtest/gtest.h>

#include <utility>

#include "user/ownedmenu.h"

namespace {

using pel::user::UniqueMenu;

HMENU BarWithPopup(HMENU* popup) {
  HMENU bar = CreateMenu();
  *popup = CreatePopupMenu();
  AppendMenuA(*popup, MF_STRING, 1, "One");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(*popup), "File");
  return bar;
}

TEST(UniqueMenu, DestroysTheBarWithItsPopupsOnce) {
  HMENU popup = nullptr, bar = BarWithPopup(&popup);
  {
    UniqueMenu owner(bar);
    ASSERT_TRUE(owner);
    UniqueMenu moved(std::move(owner));
    EXPECT_FALSE(owner);
    EXPECT_TRUE(IsMenu(bar));
  }
  EXPECT_FALSE(IsMenu(bar));
  EXPECT_FALSE(IsMenu(popup));
}

TEST(UniqueMenu, ResetDestroysTheOldReleaseKeepsIt) {
  HMENU first = CreatePopupMenu(), second = CreatePopupMenu();
  UniqueMenu owner(first);
  owner.reset(second);
  EXPECT_FALSE(IsMenu(first));
  EXPECT_TRUE(IsMenu(second));
  HMENU kept = owner.release();
  owner.reset();
  EXPECT_EQ(kept, second);
  EXPECT_TRUE(IsMenu(second));
  EXPECT_TRUE(DestroyMenu(second));
}

}  // namespace
