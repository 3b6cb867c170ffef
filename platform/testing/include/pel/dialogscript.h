// Drives modal dialogs headless from a timer of the thread that runs them: each step waits for
// a visible top-level window of this thread whose caption matches, then acts on it, as a user
// clicking through would. A step whose action answers false runs again at the next tick (it
// waits for a state); a script that stalls aborts the run instead of hanging it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "user/dialogs.h"
#include "user/user.h"
#include "win32/thread.h"

namespace pel::testing {

struct DialogStep {
  std::string caption;  // exact; ending in "*": the caption begins with the rest
  std::function<bool(HWND)> act;
};

class DialogScript {
 public:
  // Runs `call` (which opens the dialogs) with the steps driving them; true when every step ran.
  static bool Run(std::vector<DialogStep> steps, const std::function<void()>& call, int stallTicks = 1500) {
    DialogScript& s = Current();
    s.steps_ = std::move(steps);
    s.next_ = 0;
    s.idle_ = 0;
    s.stall_ = stallTicks;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, &Tick);
    call();
    KillTimer(nullptr, timer);
    return s.next_ == s.steps_.size();
  }
  static size_t Done() { return Current().next_; }

  // The newest visible top-level window of this thread whose caption matches.
  static HWND Find(const std::string& caption) {
    struct Seek {
      const std::string* caption;
      HWND found;
    } seek{&caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Seek*>(p);
          char text[512] = {};
          GetWindowTextA(h, text, sizeof text);
          if (IsWindowVisible(h) && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && Matches(text, *s->caption))
            s->found = h;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&seek));
    return seek.found;
  }
  static bool Matches(const std::string& title, const std::string& caption) {
    if (!caption.empty() && caption.back() == '*') return title.compare(0, caption.size() - 1, caption, 0, caption.size() - 1) == 0;
    return title == caption;
  }

  // A click as the user gives it: posted, so that a dialog it opens runs its own loop and the
  // next steps drive that one.
  static void Click(HWND dlg, int id) {
    PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  }
  // A click handled before the call returns (for buttons that open nothing).
  static void ClickNow(HWND dlg, int id) {
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  }
  // A check box or radio button as a click leaves it.
  static void Check(HWND dlg, int id, bool on) {
    CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED);
    ClickNow(dlg, id);
  }
  // Typing: the text and the change notice that typing gives.
  static void Type(HWND dlg, int id, const std::string& text) {
    SetDlgItemTextA(dlg, id, text.c_str());
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
  }
  // Picks a combo box item by its text, with the notice a user's choice gives.
  static bool Choose(HWND dlg, int id, const std::string& text) {
    LRESULT at = SendDlgItemMessageA(dlg, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.c_str()));
    if (at < 0) return false;
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
    return true;
  }
  static std::string Text(HWND dlg, int id) {
    char text[1024] = {};
    GetDlgItemTextA(dlg, id, text, sizeof text);
    return text;
  }

 private:
  static DialogScript& Current() {
    static DialogScript s;
    return s;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    DialogScript& s = Current();
    if (s.busy_) return;  // a step's action may itself run a modal loop
    if (s.next_ < s.steps_.size()) {
      HWND w = Find(s.steps_[s.next_].caption);
      if (w) {
        s.busy_ = true;
        size_t at = s.next_;
        bool done = s.steps_[at].act(w);
        s.busy_ = false;
        if (done) {
          s.idle_ = 0;
          if (s.next_ == at) ++s.next_;
          return;
        }
      }
    }
    // A dialog that never comes, or one that stays open after the last step, would hang the run.
    if (++s.idle_ > s.stall_) {
      if (s.next_ < s.steps_.size())
        fprintf(stderr, "dialog script stuck at step %zu (%s)\n", s.next_, s.steps_[s.next_].caption.c_str());
      else
        fprintf(stderr, "a dialog is still open after the script's last step\n");
      std::abort();
    }
  }
  std::vector<DialogStep> steps_;
  size_t next_ = 0;
  int idle_ = 0, stall_ = 1500;
  bool busy_ = false;
};

}  // namespace pel::testing
