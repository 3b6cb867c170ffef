// TranslateMessage: characters from key-down messages on the Japanese (106-key) layout, with
// the Shift and Ctrl states the layer keeps. A key message of VK_PACKET carries a UTF-16 unit
// in the high word of wParam (the display backend's text input): a double-byte character
// comes out as two WM_CHAR messages, its lead byte, then its trail byte.
#include "common.h"
#include "user/commctrl.h"
#include "user/keylayout.h"
#include "user/placement.h"
#include "win32/codepage.h"

namespace {

// The character a key gives, 0 for none.
int CharOf(WPARAM vk, bool shift, bool ctrl) {
  if (!ctrl) return pel::user::Char106(vk, shift);
  if (vk >= 'A' && vk <= 'Z') return static_cast<int>(vk - 'A' + 1);
  if (vk == VK_RETURN) return '\n';
  if (vk == VK_BACK) return 0x7F;
  if (vk == VK_ESCAPE || vk == 0xDB) return 0x1B;
  return 0;
}

BOOL Translate(const MSG* m) {
  if (m->message != WM_KEYDOWN && m->message != WM_SYSKEYDOWN) return FALSE;
  UINT out = m->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  if (LOWORD(m->wParam) == VK_PACKET) {
    std::u16string unit(1, static_cast<char16_t>(HIWORD(m->wParam)));
    auto bytes = pel::cp932::FromUtf16(unit);
    if (!bytes || bytes->empty()) return FALSE;
    for (unsigned char b : *bytes) PostMessageA(m->hwnd, out, b, m->lParam);
    return TRUE;
  }
  if (m->wParam == VK_F1 && m->message == WM_KEYDOWN) {
    PostMessageA(m->hwnd, WM_KEYF1, 0, 0);
    return TRUE;
  }
  int ch = CharOf(m->wParam, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0);
  if (!ch) return FALSE;
  PostMessageA(m->hwnd, out, static_cast<WPARAM>(ch), m->lParam);
  return TRUE;
}

}  // namespace

SHORT VkKeyScanA(char ch) {
  // The layout's own table read backwards: plain keys first, then shifted, then Ctrl.
  static const WPARAM keys[] = {VK_SPACE, VK_RETURN, VK_BACK, VK_TAB, VK_ESCAPE, 0xBA, 0xBB, 0xBC, 0xBD,
                                0xBE, 0xBF, 0xC0, 0xDB, 0xDC, 0xDD, 0xDE, 0xE2};
  int want = static_cast<unsigned char>(ch);
  for (int state = 0; state < 3; ++state) {
    bool shift = state == 1, ctrl = state == 2;
    auto hit = [&](WPARAM vk) { return CharOf(vk, shift, ctrl) == want; };
    for (WPARAM vk = 'A'; vk <= 'Z'; ++vk)
      if (hit(vk)) return static_cast<SHORT>(vk | (state ? state << 8 : 0));
    for (WPARAM vk = '0'; vk <= '9'; ++vk)
      if (hit(vk)) return static_cast<SHORT>(vk | (state ? state << 8 : 0));
    for (WPARAM vk : keys)
      if (hit(vk)) return static_cast<SHORT>(vk | (state ? state << 8 : 0));
  }
  return -1;
}

namespace pel::ctl {
void RegisterTranslation() {
  pel::user::SetTranslateHandler(&Translate);
  pel::user::SetKeyStateHandler(&pel::user::SetKeyDown);
}
}  // namespace pel::ctl
