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

std::mutex& PromptLock() {
  static std::mutex m;
  return m;
}

// The template of dialog 129 in the library's own table.
const void* Template() {
  if (!AccessDeskResources()) return nullptr;
  HMODULE module = detail::OwnModule();
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(129), RT_DIALOG);
  return r ? LockResource(LoadResource(module, r)) : nullptr;
}

void ReadEdit(HWND dlg, int id, CAccString& out) {
  char text[256];
  GetDlgItemTextA(dlg, id, text, sizeof text);
  out = text;
  for (char& c : text) c = 0;
}

std::atomic<DialogRunner>& Runner() {
  static std::atomic<DialogRunner> r{nullptr};
  return r;
}

}  // namespace

CLoginDialog::CLoginDialog(CWnd* parent) : CDialog(129, parent) {}

INT_PTR CLoginDialog::DoModal() {
  if (!InitModalIndirect(Template())) return -1;
  return CDialog::DoModal();
}

BOOL CLoginDialog::CreateModeless(CWnd* parent, INT_PTR* result) {
  const void* t = Template();
  if (!t) return FALSE;
  modelessResult_ = result;
  return CreateIndirect(t, parent);
}

void CLoginDialog::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  int checked = save ? 1 : 0;
  DDX_Check(dx, kSave, checked);
  save = checked == 1;
}

BOOL CLoginDialog::OnInitDialog() {
  ::SetDlgItemTextA(m_hWnd, kMessage, message);
  ::SetDlgItemTextA(m_hWnd, kTarget, target);
  ::SetDlgItemTextA(m_hWnd, kUser, user);
  ::SetDlgItemTextA(m_hWnd, kPassword, password);
  CDialog::OnInitDialog();
  if (user.IsEmpty()) {
    ::SetForegroundWindow(m_hWnd);
    ::SetFocus(::GetDlgItem(m_hWnd, kUser));
  } else {
    ::SetFocus(::GetDlgItem(m_hWnd, kPassword));
  }
  return FALSE;
}

void CLoginDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  ReadEdit(m_hWnd, kUser, user);
  ReadEdit(m_hWnd, kPassword, password);
  End(IDOK);
}

void CLoginDialog::OnCancel() { End(IDCANCEL); }

void CLoginDialog::End(int result) {
  ::SetDlgItemTextA(m_hWnd, kPassword, "");
  if (!modelessResult_) {
    EndDialog(result);
    return;
  }
  *modelessResult_ = result;
  modelessResult_ = nullptr;
  DestroyWindow();
}

void SetDialogRunner(DialogRunner runner) { Runner() = runner; }

HWND CreateLoginDialog(CLoginDialog* d, HWND owner, INT_PTR* result) {
  return d->CreateModeless(owner ? CWnd::FromHandle(owner) : nullptr, result) ? d->m_hWnd : nullptr;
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
    DialogRunner runner = Runner();
    HWND owner = GetMainFrameWnd();
    if (owner && !IsWindow(owner)) owner = nullptr;
    if (owner) d.m_pParentWnd = CWnd::FromHandle(owner);
    result = runner ? runner(&d) : d.DoModal();
    NotifyPanel(FALSE);
    if (result != IDOK) result = IDCANCEL;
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
