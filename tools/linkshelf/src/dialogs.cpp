/*
 * Runs the site, folder and find dialogs with direct Win32 calls on control ids. OnInitDialog puts
 * the public members into the controls, OnCommand copies the text fields back on each change and
 * enables OK to match, and OnOK reads the controls again before closing. The members therefore
 * change while the user types, even if the dialog is cancelled afterwards, so they count only
 * after IDOK. The file dialog class at the end just relabels its OK button.
 */
#include "dialogs.h"

#include "linkshelf.h"
#include "mfc/afxwin.h"
#include "rules.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/imm.h"

#include <cstring>

namespace {

CString ItemText(HWND dialog, UINT id) {
  // Longer text is cut to 1023 bytes plus the terminator; the zeroed buffer gives an empty string
  // if nothing is read.
  char buf[1024] = {};
  GetDlgItemTextA(dialog, static_cast<int>(id), buf, sizeof buf);
  return buf;
}

void EnableOk(HWND dialog, bool on) { EnableWindow(GetDlgItem(dialog, IDOK), on ? TRUE : FALSE); }

// Enter, or an OK sent while the button is greyed, must not close the dialog with an empty field.
bool OkRefused(HWND dialog) {
  HWND ok = GetDlgItem(dialog, IDOK);
  // A dialog without an OK button refuses nothing.
  return ok && !IsWindowEnabled(ok);
}

// The help button (9) asks for the dialog's topic.
bool HelpAsked(UINT id, UINT code, UINT context) {
  if (id != 9 || code != BN_CLICKED) return false;
  LinkshelfHelp(context);
  return true;
}


// The folder and find dialogs' edit 1027: its input method, help and OK following its text.
bool NameCommand(HWND dialog, WPARAM wParam, LPARAM lParam, UINT helpContext, CString& name) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  // This does not consume the message: a focus change still returns false below and so reaches the
  // base class.
  if (id == 1027) SetNameInputMethod(dialog, code, reinterpret_cast<HWND>(lParam));
  if (HelpAsked(id, code, helpContext)) return true;
  if (id != 1027 || code != EN_CHANGE) return false;
  name = ItemText(dialog, 1027);
  EnableOk(dialog, !name.IsEmpty());
  return true;
}

}  // namespace

void SetNameInputMethod(HWND, UINT notification, HWND edit) {
  if (notification != EN_SETFOCUS && notification != EN_KILLFOCUS) return;
  // An edit without an input context is left alone. A context that was obtained must be released
  // for the same window.
  if (HIMC context = ImmGetContext(edit)) {
    ImmSetOpenStatus(context, notification == EN_SETFOCUS);
    ImmReleaseContext(edit, context);
  }
}

CSiteDlg::CSiteDlg(int mode, CWnd* parent) : CDialog(IDD, parent), mode_(mode) {}

BOOL CSiteDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Each text set reports a change that takes all three fields: set them from copies.
  const CString givenTitle = title, givenUrl = url, givenSummary = summary;
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kTitle), givenTitle);
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kUrl), givenUrl);
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kSummary), givenSummary);
  ::SendDlgItemMessageA(m_hWnd, static_cast<int>(kSpin), UDM_SETRANGE, 0, MAKELPARAM(99, 1));
  ::SendDlgItemMessageA(m_hWnd, static_cast<int>(kLevel), EM_LIMITTEXT, 2, 0);
  ::SetDlgItemInt(m_hWnd, static_cast<int>(kLevel), static_cast<UINT>(level), FALSE);
  ::CheckDlgButton(m_hWnd, static_cast<int>(kSameSite), sameSite ? BST_CHECKED : BST_UNCHECKED);
  SetWindowText(mode_ == 1 ? "ｻｲﾄの追加" : "ｻｲﾄの変更");
  // Comes after the texts are set, because their change reports enable OK by the field contents.
  // An added site starts greyed until the first edit.
  EnableOk(m_hWnd, mode_ != 1);
  return TRUE;
}

// Leaves out the level and the same-site box, which OnOK reads itself once the level has passed
// its check.
void CSiteDlg::TakeValues() {
  title = ItemText(m_hWnd, kTitle);
  url = ItemText(m_hWnd, kUrl);
  summary = ItemText(m_hWnd, kSummary);
}

BOOL CSiteDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kTitle) SetNameInputMethod(m_hWnd, code, reinterpret_cast<HWND>(lParam));
  if (HelpAsked(id, code, mode_ == 1 ? kHelpSiteAdd : kHelpSiteChange)) return TRUE;
  if (code == EN_CHANGE && (id == kTitle || id == kUrl || id == kSummary)) {
    TakeValues();
    EnableOk(m_hWnd, SiteOkEnabled(title, url));
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CSiteDlg::OnOK() {
  if (OkRefused(m_hWnd)) return;
  TakeValues();
  int value = 0;
  // ParseLevel must succeed before value is tested. An entry of 0 keeps the dialog open and leaves
  // level at its former value, although the three texts are already taken.
  if (!ParseLevel(ItemText(m_hWnd, kLevel), &value) || !LevelInRange(value)) {
    AfxMessageBox("1 から 99 までの整数を入力してください。", MB_ICONEXCLAMATION);
    ::SetFocus(::GetDlgItem(m_hWnd, static_cast<int>(kLevel)));
    return;
  }
  level = value;
  sameSite = ::IsDlgButtonChecked(m_hWnd, static_cast<int>(kSameSite)) == BST_CHECKED;
  CDialog::OnOK();
}

CSiteInfo CSiteDlg::Record() const {
  CSiteInfo info;
  info.url = url;
  info.summary = summary;
  // The level member is public and can be set without passing OnOK, so the range is applied again:
  // 120 gives 1.
  info.level = LevelInRange(level) ? level : 1;
  info.sameSite = sameSite ? 1 : 0;
  info.parent = sameSite ? 0 : 1;
  return info;
}

CFolderDlg::CFolderDlg(int mode, CWnd* parent) : CDialog(IDD, parent), mode_(mode) {}

BOOL CFolderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kName), name);
  SetWindowText(mode_ == 1 ? "ﾌｫﾙﾀﾞの作成" : "ﾌｫﾙﾀﾞの変更");
  // Follows the text set for the same reason as in the site dialog.
  EnableOk(m_hWnd, mode_ != 1);
  return TRUE;
}

BOOL CFolderDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  return NameCommand(m_hWnd, wParam, lParam, mode_ == 1 ? kHelpFolderAdd : kHelpFolderChange, name) ||
         CDialog::OnCommand(wParam, lParam);
}

void CFolderDlg::OnOK() {
  if (OkRefused(m_hWnd)) return;
  name = ItemText(m_hWnd, kName);
  CDialog::OnOK();
}

CFindItemDlg::CFindItemDlg(CWnd* parent) : CDialog(IDD, parent) {}

BOOL CFindItemDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  ::SetDlgItemTextA(m_hWnd, static_cast<int>(kText), text);
  // OK stays greyed even over a text handed in by the caller; an edit that leaves the field filled
  // enables it.
  EnableOk(m_hWnd, false);
  return TRUE;
}

BOOL CFindItemDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  return NameCommand(m_hWnd, wParam, lParam, kHelpFind, text) || CDialog::OnCommand(wParam, lParam);
}

void CFindItemDlg::OnOK() {
  if (OkRefused(m_hWnd)) return;
  text = ItemText(m_hWnd, kText);
  CDialog::OnOK();
}

void CCustomFileDialog::OnInitDone() {
  // The shown dialog: this thread's file dialog with this title.
  struct Seek {
    LPCSTR title;
    HWND found;
  } seek{m_ofn.lpstrTitle ? m_ofn.lpstrTitle : "", nullptr};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND h, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Seek*>(p);
        char cls[16] = {}, title[256] = {};
        GetClassNameA(h, cls, sizeof cls);
        ::GetWindowTextA(h, title, sizeof title);
        // The class alone matches other dialogs of this thread too, so the file name edit and the
        // title must agree as well. The enumeration runs on, and the last match wins.
        if (strcmp(cls, "#32770") == 0 && ::GetDlgItem(h, edt1) && strcmp(title, s->title) == 0) s->found = h;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&seek));
  if (seek.found) ::SetDlgItemTextA(seek.found, IDOK, "指定(&O)");
}
