// What the menu files share: an item as the table keeps it, and the state of one run of the
// menu loop, which the bar's pop-ups drive as well.
#pragma once

#include <string>
#include <vector>

#include "user/menus.h"

namespace pel::ctl::menus {

struct Item {
  UINT flags = 0;  // MF_ state and type bits
  UINT id = 0;
  HMENU popup = nullptr;
  std::string text;  // CP932
  ULONG_PTR data = 0;  // the program's value; an owner-drawn item's is given as its "text"
  HBITMAP bitmap = nullptr;
  HBITMAP checkedMark = nullptr, uncheckedMark = nullptr;
};

// One item, copied under the table's lock; a separator where `position` is out of range.
Item ItemCopy(HMENU menu, int position);
// An item's text as shown: "&&" is one "&", a single "&" marks the mnemonic and is dropped.
std::string Shown(const std::string& text);

// One open pop-up: the first is the menu asked for, each further one a pop-up item's sub-menu.
struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;
  int hot = -1;
  std::vector<int> tops;  // item i spans tops[i] .. tops[i + 1]
  int width = 0;
};

struct Track {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  UINT chosen = 0;
  bool done = false;
  // Opened from a menu bar: its position there, and where Left, Right or the mouse sends the
  // loop next (-1: nowhere).
  int barPos = -1;
  int nextBar = -1;  // picked by the mouse
  int barStep = 0;   // or -1 / +1 by Left and Right
};

inline bool Notifying(const Track* t) { return !(t->flags & TPM_NONOTIFY); }

inline bool Navigable(HMENU m, int i) {
  UINT s = GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION);
  return s != static_cast<UINT>(-1) && !(s & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

inline bool Selectable(HMENU m, int i) {
  return Navigable(m, i) && !(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_POPUP);
}

// Runs one first-level pop-up until a choice, a dismissal or a move along the bar. False when it
// could not be shown.
bool RunMenu(Track* t, HMENU menu, int x, int y, const RECT* exclude, bool firstHot, bool* quit, WPARAM* quitCode);
// The loop ended: the quit it swallowed is posted again, the owner told the menu closed.
void Finish(Track* t, bool quit, WPARAM quitCode);

}  // namespace pel::ctl::menus
