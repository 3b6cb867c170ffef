// Drives the manager's modal dialogs from inside their loops: each step runs on one turn of
// whichever modal loop is showing, one after another; whatever dialog is still open after the last step is
// cancelled, so a test never waits on a window.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/thread.h"

namespace boxkeeper::testing {

class DialogSteps {
 public:
  explicit DialogSteps(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    Current() = this;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.lpszClassName = "boxkeeper-test-steps";
    RegisterClassA(&wc);
    hwnd_ = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    PostMessageA(hwnd_, WM_APP, 0, 0);
  }
  ~DialogSteps() {
    DestroyWindow(hwnd_);
    Current() = nullptr;
  }
  size_t done() const { return next_; }

  // The visible dialog of this thread whose caption starts with `caption` ("" any), newest
  // first as the layer lists them.
  static HWND FindDialog(const std::string& caption = "") {
    struct Find {
      const std::string* caption;
      HWND found;
    } f{&caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
          auto* f = reinterpret_cast<Find*>(p);
          char cls[16] = {}, text[128] = {};
          GetClassNameA(h, cls, sizeof cls);
          GetWindowTextA(h, text, sizeof text);
          if (std::string(cls) == "#32770" && IsWindowVisible(h) &&
              !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) &&
              std::string(text).compare(0, f->caption->size(), *f->caption) == 0)
            f->found = h;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.found;
  }
  static void Click(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  }
  // A radio button or check box as a click leaves it.
  static void Check(HWND dlg, int id, bool on = true) {
    CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
    Click(dlg, id);
  }
  static void Type(HWND dlg, int id, const std::string& text) { SetDlgItemTextA(dlg, id, text.c_str()); }
  static std::string TextOf(HWND dlg, int id) {
    char buf[1024] = {};
    GetDlgItemTextA(dlg, id, buf, sizeof buf);
    return buf;
  }

 private:
  static DialogSteps*& Current() {
    static DialogSteps* current = nullptr;
    return current;
  }
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    DialogSteps* self = Current();
    if (msg != WM_APP || !self) return DefWindowProcA(h, msg, w, l);
    if (self->next_ < self->steps_.size()) {
      // Posted first: a step that opens a nested modal dialog has its successor run there.
      PostMessageA(h, WM_APP, 0, 0);
      self->steps_[self->next_++]();
    } else if (HWND left = FindDialog(); left && ++self->cancels_ < 20) {
      Click(left, IDCANCEL);
      PostMessageA(h, WM_APP, 0, 0);
    }
    return 0;
  }

  std::vector<std::function<void()>> steps_;
  size_t next_ = 0;
  int cancels_ = 0;
  HWND hwnd_ = nullptr;
};

}  // namespace boxkeeper::testing
