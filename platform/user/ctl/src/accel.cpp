// Accelerator tables turned into commands: the item's pop-ups are brought up to date first, as if
// the menu were about to be shown, and a greyed item's key is taken but sends nothing.
#include <vector>

#include "user/dialogs.h"
#include "user/menus.h"

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !hwnd) return 0;
  bool sys = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  bool key = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool chr = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!key && !chr) return 0;
  int n = CopyAcceleratorTableA(table, nullptr, 0);
  if (n <= 0) return 0;
  std::vector<ACCEL> entries(static_cast<size_t>(n));
  CopyAcceleratorTableA(table, entries.data(), n);
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool alt = sys || GetKeyState(VK_MENU) < 0;
  for (const ACCEL& a : entries) {
    bool match = false;
    if (a.fVirt & FVIRTKEY) {
      match = key && a.key == (msg->wParam & 0xFFFF) && shift == !!(a.fVirt & FSHIFT) &&
              ctrl == !!(a.fVirt & FCONTROL) && alt == !!(a.fVirt & FALT);
    } else {
      // A character entry: the typed character, with Alt only where the entry asks for it.
      match = chr && a.key == (msg->wParam & 0xFF) && alt == !!(a.fVirt & FALT);
    }
    if (!match) continue;
    HMENU menu = GetMenu(hwnd);
    if (menu && IsWindowEnabled(hwnd) && !GetCapture()) {
      // As if the menu were about to be shown: the window may bring the item's state up to date
      // before it is read.
      SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
      // Each pop-up on the way to the item, outermost first.
      HMENU at = menu;
      for (int depth = 0; at && depth < 16; ++depth) {
        HMENU next = nullptr;
        const int count = GetMenuItemCount(at);
        for (int i = 0; i < count && !next; ++i) {
          HMENU sub = GetSubMenu(at, i);
          if (sub && GetMenuState(sub, a.cmd, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
            SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(i, FALSE));
            next = sub;
          }
        }
        at = next;
      }
    }
    UINT state = menu ? GetMenuState(menu, a.cmd, MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED))) return 1;  // taken, not sent
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return 1;
  }
  return 0;
}
