#include "askdialog.h"

#include "sitetree.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/user.h"

namespace deepskiff {

namespace {

constexpr char kAskClass[] = "DeepskiffAskText";
struct Ask {
  int result = 0;  // IDOK or IDCANCEL once pressed
};

LRESULT CALLBACK AskProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* ask = reinterpret_cast<Ask*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (ask && msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    ask->result = LOWORD(wParam);
    return 0;
  }
  if (ask && msg == WM_CLOSE) {
    ask->result = IDCANCEL;
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND Control(HWND box, const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
  return CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, box,
                         reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

}  // namespace

bool AskText(HWND owner, const char* caption, std::string* text, const char* checkText, bool* check,
             const std::function<void(HWND)>& shown) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = AskProc;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  wc.lpszClassName = kAskClass;
  RegisterClassA(&wc);
  const int height = check ? 130 : 104;
  RECT o{0, 0, 640, 480};
  if (owner) GetWindowRect(owner, &o);
  HWND box = CreateWindowExA(0, kAskClass, caption, WS_POPUP | WS_CAPTION | WS_VISIBLE, o.left + (o.right - o.left - 360) / 2,
                             o.top + (o.bottom - o.top - height) / 2, 360, height, owner, nullptr, nullptr, nullptr);
  if (!box) return false;
  Ask ask;
  SetWindowLongPtrA(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&ask));
  HWND edit = Control(box, "EDIT", text->c_str(), WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, kAskNameId, 10, 12, 334, 22);
  SendMessageA(edit, EM_LIMITTEXT, kMaxItemText, 0);
  int y = 44;
  if (check) {
    HWND c = Control(box, "BUTTON", checkText, BS_AUTOCHECKBOX | WS_TABSTOP, kAskCheckId, 10, y, 240, 20);
    SendMessageA(c, BM_SETCHECK, *check ? BST_CHECKED : BST_UNCHECKED, 0);
    y += 26;
  }
  Control(box, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 174, y, 80, 24);
  Control(box, "BUTTON", "ｷｬﾝｾﾙ", BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, 264, y, 80, 24);
  if (owner) EnableWindow(owner, FALSE);
  SetFocus(edit);
  if (shown) shown(box);
  MSG msg;
  while (!ask.result) {
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      ask.result = IDCANCEL;
      break;
    }
    if (msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE) &&
        (msg.hwnd == box || GetParent(msg.hwnd) == box)) {
      ask.result = msg.wParam == VK_RETURN ? IDOK : IDCANCEL;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  if (ask.result == IDOK) {
    char buf[kMaxItemText + 2] = {};
    GetWindowTextA(edit, buf, sizeof buf);
    *text = buf;
    if (check) *check = SendMessageA(GetDlgItem(box, kAskCheckId), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }
  if (owner) EnableWindow(owner, TRUE);
  DestroyWindow(box);
  return ask.result == IDOK;
}

}  // namespace deepskiff
