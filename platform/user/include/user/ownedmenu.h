// An owner for a menu, with the rules of win32/owned.h. Destroying a menu destroys the pop-ups
// it holds, so own the bar a menu was loaded as, not a pop-up taken from it; a menu given to a
// window (SetMenu) goes with the window: release() it.
#pragma once

#include "user/menus.h"
#include "win32/owned.h"

namespace pel::user {

struct MenuTraits {
  using Value = HMENU;
  static bool Valid(HMENU m) noexcept { return m != nullptr; }
  static void Close(HMENU m) noexcept { ::DestroyMenu(m); }
};

using UniqueMenu = pel::win32::Owned<MenuTraits>;

}  // namespace pel::user
