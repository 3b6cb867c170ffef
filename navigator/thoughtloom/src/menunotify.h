// What the query dialog takes from a popup menu button's notice.
#pragma once

#include "user/menus.h"
#include "win32/windows.h"

namespace thlm {

struct MenuNotice {
  bool opening = false;  // the menu drops down (else an item was chosen)
  HMENU menu = nullptr;
  UINT_PTR item = 0;
};

// False for the button's other notices.
bool ReadMenuNotice(LPARAM lParam, MenuNotice* out);

}  // namespace thlm
