#include "dialogs.h"

#include "mfc/afxwin.h"
#include "rules.h"
#include "user/commctrl.h"
#include "user/imm.h"

namespace {

CString ItemText(HWND dialog, UINT id) {
  char buf[1024] = {};
  GetDlgItemTextA(dialog, static_cast<int>(id), buf, sizeof buf);
  return buf;
}

void EnableOk(HWND dialog, bool on) { EnableWindow(GetDlgItem(dialog, IDOK), on ? TRUE : FALSE); }

}  // namespace

void SetNameInputMethod(HWND, UINT notification, HWND edit) {
  if (notification != EN_SETFOCUS && notification != EN_KILLFOCUS) return;
  if (HIMC context = ImmGetContext(edit)) {
    ImmSetOpenStatus(context, notification == EN_SETFOCUS);
    ImmReleaseContext(edit, context);
  }
}

CSiteDlg::CSiteDlg(int mode, CWnd* parent) : CDialog(IDD, parent), mode_(mode) {}

BOOL CSiteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kTitle), title);
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kUrl), url);
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kSummary), summary);
  ::SendDlgItemMessageA(m_hWnd, static_cast<int>(kSpin), UDM_SETRANGE, 0, MAKELPARAM(99, 1));
  ::SendDlgItemMessageA(m_hWnd, static_cast<int>(kLevel), EM_LIMITTEXT, 2, 0);
  ::SetDlgItemInt(m_hWnd, static_cast<int>(kLevel), static_cast<UINT>(level), FALSE);
  ::CheckDlgButton(m_hWnd, static_cast<int>(kSameSite), sameSite ? BST_CHECKED : BST_UNCHECKED);
  SetWindowText(mode_ == 1 ? "ｻｲﾄの追加" : "ｻｲﾄの変更");
  EnableOk(m_hWnd, mode_ != 1);
  return TRUE;
}

void CSiteDlg::TakeValues() {
  title = ItemText(m_hWnd, kTitle);
  url = ItemText(m_hWnd, kUrl);
  summary = ItemText(m_hWnd, kSummary);
}

BOOL CSiteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kTitle) SetNameInputMethod(m_hWnd, code, reinterpret_cast<HWND>(lParam));
  if (code == EN_CHANGE && (id == kTitle || id == kUrl || id == kSummary)) {
    TakeValues();
    EnableOk(m_hWnd, SiteOkEnabled(title, url));
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CSiteDlg::OnOK() {
  TakeValues();
  int value = 0;
  if (!ParseLevel(ItemText(m_hWnd, kLevel), &value) || !LevelInRange(value)) {
    AfxMessageBox("1 から 99 までの整数を入力してください。", MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(kLevel)));
    return;
  }
  level = value;
  sameSite = ::IsDlgButtonChecked(m_hWnd, static_cast<int>(kSameSite)) == BST_CHECKED;
  CDialog::OnOK();
}

CFolderDlg::CFolderDlg(int mode, CWnd* parent) : CDialog(IDD, parent), mode_(mode) {}

BOOL CFolderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kName), name);
  SetWindowText(mode_ == 1 ? "ﾌｫﾙﾀﾞの作成" : "ﾌｫﾙﾀﾞの変更");
  EnableOk(m_hWnd, mode_ != 1);
  return TRUE;
}

BOOL CFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kName) SetNameInputMethod(m_hWnd, code, reinterpret_cast<HWND>(lParam));
  if (id == kName && code == EN_CHANGE) {
    name = ItemText(m_hWnd, kName);
    EnableOk(m_hWnd, !name.IsEmpty());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CFolderDlg::OnOK() {
  name = ItemText(m_hWnd, kName);
  CDialog::OnOK();
}
