#include "logindialog.h"

#include <atomic>
#include <mutex>
#include <string>

#include "internal.h"
#include "login.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/messages.h"
#include "user/resources.h"
#include "user/user.h"

const PelResourceTable* AccessDeskResources();

namespace accessdesk::login {

namespace {

constexpr int kUser = 1000, kPassword = 1001, kTarget = 1004, kSave = 1005, kMessage = 1006;

struct Run {
  CLoginDialog* d;
  INT_PTR* result;
  bool modal;
};

std::mutex& PromptLock() {
  static std::mutex m;
  return m;
}

void ReadEdit(HWND dlg, int id, CAccString& out) {
  char text[256];
  GetDlgItemTextA(dlg, id, text, sizeof text);
  out = text;
  for (char& c : text) c = 0;
}

INT_PTR CALLBACK Proc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(dlg, DWLP_USER, lp);
    Run* run = reinterpret_cast<Run*>(lp);
    CLoginDialog* d = run->d;
    SetDlgItemTextA(dlg, kMessage, d->message);
    SetDlgItemTextA(dlg, kTarget, d->target);
    SetDlgItemTextA(dlg, kUser, d->user);
    SetDlgItemTextA(dlg, kPassword, d->password);
    CheckDlgButton(dlg, kSave, d->save ? BST_CHECKED : BST_UNCHECKED);
    if (d->user.IsEmpty()) {
      SetForegroundWindow(dlg);
      SetFocus(GetDlgItem(dlg, kUser));
    } else {
      SetFocus(GetDlgItem(dlg, kPassword));
    }
    return FALSE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    Run* run = reinterpret_cast<Run*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (!run) return FALSE;
    if (LOWORD(wp) == IDOK) {
      ReadEdit(dlg, kUser, run->d->user);
      ReadEdit(dlg, kPassword, run->d->password);
      run->d->save = IsDlgButtonChecked(dlg, kSave) == BST_CHECKED;
    }
    SetDlgItemTextA(dlg, kPassword, "");
    if (run->result) *run->result = LOWORD(wp);
    if (run->modal)
      EndDialog(dlg, LOWORD(wp));
    else
      DestroyWindow(dlg);
    return TRUE;
  }
  if (msg == WM_NCDESTROY) {
    Run* run = reinterpret_cast<Run*>(GetWindowLongPtrA(dlg, DWLP_USER));
    if (run && !run->modal) delete run;
  }
  (void)lp;
  return FALSE;
}

std::atomic<DialogRunner>& Runner() {
  static std::atomic<DialogRunner> r{nullptr};
  return r;
}

}  // namespace

void SetDialogRunner(DialogRunner runner) { Runner() = runner; }

HWND CreateLoginDialog(CLoginDialog* d, HWND owner, INT_PTR* result) {
  if (!AccessDeskResources()) return nullptr;
  auto* run = new Run{d, result, false};
  HWND h = CreateDialogParamA(detail::OwnModule(), MAKEINTRESOURCEA(129), owner, Proc, reinterpret_cast<LPARAM>(run));
  if (!h) delete run;
  return h;
}

int ShowLoginDialog(int kind, CAccessObject* a) {
  if (!a || !AccessDeskResources()) return IDCANCEL;
  CLoginDialog d;
  d.message = kind == 0 ? "認証を行います。" : "ﾛｸﾞｲﾝを行います。";
  d.target = (std::string("対象 : ") + (a->loginSite ? a->loginSite : "")).c_str();
  d.user = a->loginUser ? a->loginUser : "";
  d.password = a->loginPassword ? a->loginPassword : "";
  d.save = RegLoadAuthSave() == 1;
  INT_PTR result = IDCANCEL;
  {
    std::lock_guard<std::mutex> modal(PromptLock());
    NotifyPanel(TRUE);
    Run run{&d, &result, true};
    DialogRunner runner = Runner();
    INT_PTR r = runner ? (result = runner(&d))
                       : DialogBoxParamA(detail::OwnModule(), MAKEINTRESOURCEA(129), GetMainFrameWnd(), Proc,
                                         reinterpret_cast<LPARAM>(&run));
    NotifyPanel(FALSE);
    if (r != IDOK) result = IDCANCEL;
  }
  if (result == IDOK) {
    accflat::Copy(&a->loginUser, d.user);
    accflat::Copy(&a->loginPassword, d.password);
    RegSaveAuthSave(d.save ? 1 : 0);
  }
  Scrub(d.password);
  return static_cast<int>(result);
}

}  // namespace accessdesk::login
