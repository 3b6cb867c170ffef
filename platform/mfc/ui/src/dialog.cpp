/*
 * Runs dialogs and control wrappers over the Win32 dialog manager. A creating call parks the
 * object in a per-thread slot, and the dialog procedure binds it to the window when the first
 * message arrives. After that, initialisation and OK run a data exchange in which the DDX
 * functions move values between controls and variables, and the DDV functions check them. A DDV
 * call relies on the control remembered by the DDX call just before it, so the pair must stay
 * adjacent. A refused value shows a message and throws, which abandons the rest of the exchange.
 */
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "mfc/afxwin.h"

namespace {
// The dialog whose window is being created on this thread. AfxDlgProc consumes it at the first
// message; the creating calls save and restore the previous value so that nested creations do not
// disturb one another.
thread_local CDialog* t_dialogCreating = nullptr;

}  // namespace

// ---- CDialog

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
  ON_COMMAND(IDOK, OnOK)
  ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_lpszTemplateName(MAKEINTRESOURCEA(templateId)), m_nIDHelp(templateId), m_pParentWnd(parent) {}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {}

CDialog::~CDialog() {
  // The window is destroyed here only if the permanent map still names this object as its owner; a
  // handle mapped to another object is left alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    ::DestroyWindow(m_hWnd);
    if (m_hWnd) Detach();
  }
}

// Bound to the window through the thread slot rather than lParam, because messages such as
// WM_SETFONT can arrive before WM_INITDIALOG, the one message that carries the creation parameter.
INT_PTR CALLBACK CDialog::AfxDlgProc(HWND hwnd, UINT msg, WPARAM, LPARAM) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  if (!wnd) {
    // The dialog's first message: the object takes its window and its messages from here on.
    CDialog* dlg = t_dialogCreating;
    if (!dlg) return FALSE;
    // Cleared before subclassing, so a window created while this one is being set up cannot claim
    // the same object.
    t_dialogCreating = nullptr;
    dlg->SubclassWindow(hwnd);
    wnd = dlg;
  }
  if (msg == WM_INITDIALOG) {
    auto* dlg = DYNAMIC_DOWNCAST(CDialog, wnd);
    if (!dlg) return TRUE;
    // An MFC exception from OnInitDialog is reported and deleted here instead of unwinding through
    // the system code that called this procedure. The dialog then stays open, and TRUE lets the
    // system set the default focus.
    try {
      return dlg->OnInitDialog();
    } catch (CException* e) {
      e->ReportError();
      e->Delete();
      return TRUE;
    }
  }
  // FALSE tells the dialog manager that the message was not handled here, so its default
  // processing goes on.
  return FALSE;
}

// Without an explicit parent the application's main window becomes the owner; with neither, the
// dialog is unowned.
static HWND OwnerFor(CWnd* parent) {
  CWnd* owner = parent ? parent : AfxGetMainWnd();
  return owner ? owner->m_hWnd : nullptr;
}

// Blocks until the dialog ends and returns the value given to EndDialog, or -1 when there is no
// template. A template in memory takes precedence over a resource name.
INT_PTR CDialog::DoModal() {
  if (!m_lpszTemplateName && !m_lpDialogTemplate) return -1;
  HINSTANCE module = AfxGetResourceHandle();
  // A null module makes the system look in the executable itself, the fallback when the resource
  // module lacks this dialog.
  if (!m_lpDialogTemplate && !FindResourceA(module, m_lpszTemplateName, RT_DIALOG)) module = nullptr;
  CDialog* outer = t_dialogCreating;
  t_dialogCreating = this;
  INT_PTR r = m_lpDialogTemplate
                  ? DialogBoxIndirectParamA(module, static_cast<LPCDLGTEMPLATEA>(m_lpDialogTemplate),
                                            OwnerFor(m_pParentWnd), &CDialog::AfxDlgProc, reinterpret_cast<LPARAM>(this))
                  : DialogBoxParamA(module, m_lpszTemplateName, OwnerFor(m_pParentWnd), &CDialog::AfxDlgProc,
                                    reinterpret_cast<LPARAM>(this));
  // Restored even if creation failed before any message came; otherwise the slot would still point
  // at this object and the next dialog could bind to it.
  t_dialogCreating = outer;
  if (m_hWnd) Detach();
  return r;
}

BOOL CDialog::InitModalIndirect(const void* dialogTemplate, CWnd* parent) {
  // The pointer is kept until DoModal reads it, so the template memory must stay valid until then.
  m_lpDialogTemplate = dialogTemplate;
  if (parent) m_pParentWnd = parent;
  return dialogTemplate != nullptr;
}

// Creates a modeless dialog and returns at once. The same module fallback and slot handling apply
// as in DoModal.
BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  m_lpszTemplateName = templateName;
  if (parent) m_pParentWnd = parent;
  HINSTANCE module = AfxGetResourceHandle();
  if (!FindResourceA(module, templateName, RT_DIALOG)) module = nullptr;
  CDialog* outer = t_dialogCreating;
  t_dialogCreating = this;
  HWND h = CreateDialogParamA(module, templateName, OwnerFor(m_pParentWnd), &CDialog::AfxDlgProc,
                              reinterpret_cast<LPARAM>(this));
  t_dialogCreating = outer;
  // A window alone is not success: the handles must match, which proves that AfxDlgProc attached
  // this object to it.
  return h != nullptr && m_hWnd == h;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDHelp = templateId;
  return Create(MAKEINTRESOURCEA(templateId), parent);
}

BOOL CDialog::CreateIndirect(const void* dialogTemplate, CWnd* parent) {
  if (parent) m_pParentWnd = parent;
  CDialog* outer = t_dialogCreating;
  t_dialogCreating = this;
  HWND h = CreateDialogIndirectParamA(AfxGetResourceHandle(), dialogTemplate, OwnerFor(m_pParentWnd),
                                      &CDialog::AfxDlgProc, reinterpret_cast<LPARAM>(this));
  t_dialogCreating = outer;
  return h != nullptr && m_hWnd == h;
}

// Ends the modal loop started by DoModal. For a modeless dialog the system call does not destroy
// the window, so such a class needs its own OnOK and OnCancel.
void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog() {
  // FALSE means variables to controls, so members must hold their initial values before the dialog
  // is created.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange leaves the dialog open, so the user can correct the entry and press OK
  // again.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || !msg->hwnd) return FALSE;
  // Messages for windows outside this dialog are left for others; IsChild also accepts controls
  // nested more deeply.
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  // Handles the dialog keys such as Tab, Enter and Esc. TRUE means the message has already been
  // processed and must not be dispatched again.
  return IsDialogMessageA(m_hWnd, msg);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (CWnd::OnCmdMsg(nID, nCode, pExtra, handlerInfo)) return TRUE;
  // Commands the dialog does not handle go to the application.
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(nID, nCode, pExtra, handlerInfo);
}

void CDialog::NextDlgCtrl() const {
  // The search starts from the focused control and wraps round at the end of the tab order.
  HWND next = GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE);
  if (next) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const {
  HWND prev = GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE);
  if (prev) ::SetFocus(prev);
}

void CDialog::GotoDlgCtrl(CWnd* control) {
  if (!control) return;
  ::SetFocus(control->m_hWnd);
  // Selects the whole text of an edit control, as tabbing into it would, so typing replaces the
  // old contents.
  if (pel::mfc::ClassIs(control->m_hWnd, WC_EDITA)) control->SendMessage(EM_SETSEL, 0, -1);
}

const void* CDialog::FindTemplate() const {
  HINSTANCE module = AfxGetResourceHandle();
  HRSRC r = FindResourceA(module, m_lpszTemplateName, RT_DIALOG);
  // The module is reset inside the call because LoadResource below must be given the same module
  // in which the resource was found.
  if (!r) r = FindResourceA(module = nullptr, m_lpszTemplateName, RT_DIALOG);
  return r ? LockResource(LoadResource(module, r)) : nullptr;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return Default(); }

// ---- data exchange

HWND CDataExchange::PrepareCtrl(int id) {
  // Remembers the control for Fail and for the DDV checks that follow. The edit flag is reset here
  // and set again by PrepareEditCtrl, so it describes the latest control and not an earlier one.
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  // A missing control is a program fault, reported rather than written past.
  if (!h) AfxThrowNotSupportedException();
  m_hWndLastControl = h;
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  m_bEditLastControl = TRUE;
  return h;
}

void CDataExchange::Fail() {
  // Focus moves only while saving, since a failure during loading is not the user's entry. The
  // throw happens either way, so code after a call to Fail does not run.
  if (m_bSaveAndValidate && m_hWndLastControl) {
    ::SetFocus(m_hWndLastControl);
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  AfxThrowUserException();
}

namespace {

CString TextOf(HWND h) {
  CString s;
  int n = GetWindowTextLengthA(h);
  // One extra byte for the terminator. The reported length may exceed the real one, so
  // ReleaseBuffer sets the final length from the terminator actually written.
  char* p = s.GetBuffer(n + 1);
  GetWindowTextA(h, p, n + 1);
  s.ReleaseBuffer();
  return s;
}

[[noreturn]] void Refuse(CDataExchange* pDX, LPCSTR text) {
  // The message comes before Fail so that closing the box cannot take the focus away from the
  // offending control again.
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  pDX->Fail();
}

// A signed or unsigned whole number within [lo, hi], blanks around it allowed.
bool ParseInteger(const CString& text, long long lo, long long hi, long long* out) {
  CString t(text);
  t.Trim();
  if (t.IsEmpty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so a stale value would reject
  // good input.
  errno = 0;
  char* end = nullptr;
  long long v = strtoll(t, &end, 10);
  // The whole text must be consumed: "12a" stops at the a and is refused, and a lone "-" converts
  // nothing and leaves end at the sign.
  if (errno || !end || *end) return false;
  // Both bounds are inclusive: with 0 and 255, "255" passes and "256" is refused.
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

// Shared by the integer DDX_Text overloads. Working in long long holds both INT_MIN and UINT_MAX,
// so the range is checked before the cast narrows the value.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int id, T& value, long long lo, long long hi, LPCSTR message) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    long long v;
    // Refuse throws, so the variable keeps its old value when the text is rejected.
    if (!ParseInteger(TextOf(h), lo, hi, &v)) Refuse(pDX, message);
    value = static_cast<T>(v);
  } else {
    CString s;
    s.Format("%lld", static_cast<long long>(value));
    SetWindowTextA(h, s);
  }
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate)
    value = TextOf(h);
  else
    SetWindowTextA(h, value);
}

void DDX_Text(CDataExchange* pDX, int id, int& value) {
  ExchangeInteger(pDX, id, value, INT_MIN, INT_MAX, "整数を入力してください。");
}
void DDX_Text(CDataExchange* pDX, int id, UINT& value) {
  ExchangeInteger(pDX, id, value, 0, UINT_MAX, "正の整数を入力してください。");
}
void DDX_Text(CDataExchange* pDX, int id, short& value) {
  ExchangeInteger(pDX, id, value, SHRT_MIN, SHRT_MAX, "-32768 から 32767 までの整数を入力してください。");
}
void DDX_Text(CDataExchange* pDX, int id, BYTE& value) {
  ExchangeInteger(pDX, id, value, 0, 255, "0 から 255 までの整数を入力してください。");
}

void DDX_Text(CDataExchange* pDX, int id, double& value) {
  HWND h = pDX->PrepareEditCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    CString t = TextOf(h);
    t.Trim();
    char* end = nullptr;
    errno = 0;
    double v = t.IsEmpty() ? 0 : strtod(t, &end);
    // Empty text leaves end null and is refused rather than read as zero. A result out of range,
    // such as 1e999, is caught through errno.
    if (t.IsEmpty() || errno || !end || *end) Refuse(pDX, "数値を入力してください。");
    value = v;
  } else {
    CString s;
    // Fifteen significant digits show 0.1 as "0.1" and not as its long binary expansion; digits
    // beyond those are lost when the text is read back.
    s.Format("%.*g", DBL_DIG, value);
    SetWindowTextA(h, s);
  }
}

void DDX_Check(CDataExchange* pDX, int id, int& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    value = static_cast<int>(SendMessageA(h, BM_GETCHECK, 0, 0));
  else
    SendMessageA(h, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

namespace {
bool IsRadio(HWND h) {
  if (!pel::mfc::ClassIs(h, WC_BUTTONA)) return false;
  // Button types are values within the masked bits, not separate flags, so they are compared whole
  // after masking.
  DWORD type = static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)) & BS_TYPEMASK;
  return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}
}  // namespace

// Maps a radio group to a zero-based index, starting at the group's first control. With three
// buttons and the second checked, saving gives 1; with none checked it gives -1, and loading -1
// clears the group.
void DDX_Radio(CDataExchange* pDX, int id, int& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) value = -1;
  int index = 0;
  do {
    if (IsRadio(h)) {
      if (pDX->m_bSaveAndValidate) {
        if (SendMessageA(h, BM_GETCHECK, 0, 0) != BST_UNCHECKED) value = index;
      } else {
        SendMessageA(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      // Counts radio buttons only, so a label or edit box placed between them does not shift the
      // index.
      ++index;
    }
    // Siblings follow in z-order, which is the tab order. The WS_GROUP test comes after the step,
    // so the first button's own group flag does not end the loop.
    h = GetWindow(h, GW_HWNDNEXT);
  } while (h && !(GetWindowLongA(h, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* pDX, int id, int& index) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
  else
    SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareCtrl(id);
  // The two low style bits hold the combo type, and 3 is the drop-down list. It has no edit field,
  // so its text comes from the selected item.
  bool list = (GetWindowLongA(h, GWL_STYLE) & 3) == CBS_DROPDOWNLIST;
  if (pDX->m_bSaveAndValidate) {
    if (!list) {
      value = TextOf(h);
      return;
    }
    int sel = static_cast<int>(SendMessageA(h, CB_GETCURSEL, 0, 0));
    value.Empty();
    if (sel >= 0) {
      int n = static_cast<int>(SendMessageA(h, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0));
      char* p = value.GetBuffer(n + 1);
      SendMessageA(h, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(p));
      value.ReleaseBuffer();
    }
  } else if (SendMessageA(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value))) ==
                 CB_ERR &&
             !list) {
    SetWindowTextA(h, value);
  }
}

void DDX_LBIndex(CDataExchange* pDX, int id, int& index) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate)
    index = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
  else
    SendMessageA(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBString(CDataExchange* pDX, int id, CString& value) {
  HWND h = pDX->PrepareCtrl(id);
  if (pDX->m_bSaveAndValidate) {
    int sel = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
    value.Empty();
    // With nothing selected the value stays empty, having been cleared above.
    if (sel >= 0) {
      int n = static_cast<int>(SendMessageA(h, LB_GETTEXTLEN, static_cast<WPARAM>(sel), 0));
      char* p = value.GetBuffer(n + 1);
      SendMessageA(h, LB_GETTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(p));
      value.ReleaseBuffer();
    }
  } else {
    SendMessageA(h, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<LPCSTR>(value)));
  }
}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control) {
  // The exchange runs again with each UpdateData, but a control may be subclassed just once; an
  // attached wrapper is left as it is.
  if (control.m_hWnd) return;
  HWND h = pDX->PrepareCtrl(id);
  control.SubclassWindow(h);
}

// Call it right after the DDX for the same control. Saving refuses text that is too long; loading
// sets the limit in the control, so typing stops there.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars) {
  if (pDX->m_bSaveAndValidate) {
    if (value.GetLength() > maxChars) {
      CString text;
      text.Format("このフィールドには %d 文字以下しか入力できません。", maxChars);
      Refuse(pDX, text);
    }
  } else if (HWND h = pDX->m_hWndLastControl) {
    // Combos are recognised by class because DDX_CBString does not set the edit flag.
    if (pel::mfc::ClassIs(h, WC_COMBOBOXA))
      SendMessageA(h, CB_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
    else if (pDX->m_bEditLastControl)
      SendMessageA(h, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
  }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
  // Both ends are allowed. Loading is not checked, so a variable out of range is still displayed
  // and refused only on saving.
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    CString text;
    text.Format("%d から %d までの整数を入力してください。", minVal, maxVal);
    Refuse(pDX, text);
  }
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
  if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal)) {
    CString text;
    text.Format("%u から %u までの整数を入力してください。", minVal, maxVal);
    Refuse(pDX, text);
  }
}

// ---- control wrappers

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CHeaderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CStatic::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_STATICA, text, style, rect, parent, id);
}
BOOL CButton::Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_BUTTONA, text, style, rect, parent, id);
}
BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_EDITA, nullptr, style, rect, parent, id);
}
BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTBOXA, nullptr, style, rect, parent, id);
}
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_COMBOBOXA, nullptr, style, rect, parent, id);
}
BOOL CProgressCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(PROGRESS_CLASSA, nullptr, style, rect, parent, id);
}
BOOL CHeaderCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_HEADERA, nullptr, style, rect, parent, id);
}
BOOL CListCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_LISTVIEWA, nullptr, style, rect, parent, id);
}
CHeaderCtrl* CListCtrl::GetHeaderCtrl() const {
  // The header belongs to the list view; the wrapper refers to it and is null when the control has
  // none.
  HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
  // Wrapped by its class, so the cast holds.
  return header ? static_cast<CHeaderCtrl*>(CWnd::FromHandle(header)) : nullptr;
}
BOOL CTreeCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_TREEVIEWA, nullptr, style, rect, parent, id);
}
BOOL CTabCtrl::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create(WC_TABCONTROLA, nullptr, style, rect, parent, id);
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  // Positions come back through pointers because the message's return value packs them into 16
  // bits each.
  SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
  if (!noScroll) SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int line, LPSTR buffer, int max) const {
  // EM_GETLINE reads the buffer size from the buffer's first word, hence at least two bytes. It
  // adds no terminator, so the caller must use the returned count.
  if (!buffer || max < 2) return 0;
  *reinterpret_cast<WORD*>(buffer) = static_cast<WORD>(max);
  return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

void CListBox::GetText(int index, CString& text) const {
  int n = GetTextLen(index);
  text.Empty();
  // An invalid index gives a negative length and leaves the text empty.
  if (n < 0) return;
  char* p = text.GetBuffer(n + 1);
  SendMessage(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(p));
  text.ReleaseBuffer();
}

// These base versions just mark the operation as not overridden, which OnChildNotify reads. An
// override must not call them, or its work is treated as missing and the message is passed on.
void CListBox::DrawItem(LPDRAWITEMSTRUCT) { ownerOpMissing_ = true; }
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) { ownerOpMissing_ = true; }
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
  ownerOpMissing_ = true;
  return 0;
}
void CListBox::DeleteItem(LPDELETEITEMSTRUCT) { ownerOpMissing_ = true; }

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (!lParam) return CWnd::OnChildNotify(message, wParam, lParam, result);
  // Cleared before each dispatch so that a mark left by an earlier message does not count against
  // this one.
  ownerOpMissing_ = false;
  // TRUE is the answer for operations that return nothing; the comparison replaces it with its own
  // result.
  LRESULT r = TRUE;
  switch (message) {
    case WM_DRAWITEM: DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)); break;
    case WM_MEASUREITEM: MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)); break;
    case WM_COMPAREITEM: r = CompareItem(reinterpret_cast<LPCOMPAREITEMSTRUCT>(lParam)); break;
    case WM_DELETEITEM: DeleteItem(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)); break;
    default: return CWnd::OnChildNotify(message, wParam, lParam, result);
  }
  if (ownerOpMissing_) return CWnd::OnChildNotify(message, wParam, lParam, result);
  *result = r;
  return TRUE;
}

void CComboBox::GetLBText(int index, CString& text) const {
  int n = GetLBTextLen(index);
  text.Empty();
  if (n < 0) return;
  char* p = text.GetBuffer(n + 1);
  SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(p));
  text.ReleaseBuffer();
}

void CProgressCtrl::GetRange(int& lower, int& upper) const {
  PBRANGE r{0, 0};
  // FALSE selects which limit the message returns, which is ignored here; the structure receives
  // both.
  SendMessage(PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
  lower = r.iLow;
  upper = r.iHigh;
}

// Picks the wrapper type from the window's class name, so code such as GetHeaderCtrl can cast the
// result. An unknown or unreadable class gets a plain CWnd. The new object is not attached to the
// window here.
CWnd* pel::mfc::NewTempWrapper(HWND hwnd) {
  char cls[64];
  if (GetClassNameA(hwnd, cls, sizeof cls) <= 0) return new CWnd;
  struct Kind {
    const char* name;
    CWnd* (*make)();
  };
  static const Kind kinds[] = {
      {WC_BUTTONA, [] { return static_cast<CWnd*>(new CButton); }},
      {WC_EDITA, [] { return static_cast<CWnd*>(new CEdit); }},
      {WC_STATICA, [] { return static_cast<CWnd*>(new CStatic); }},
      {WC_LISTBOXA, [] { return static_cast<CWnd*>(new CListBox); }},
      {WC_COMBOBOXA, [] { return static_cast<CWnd*>(new CComboBox); }},
      {PROGRESS_CLASSA, [] { return static_cast<CWnd*>(new CProgressCtrl); }},
      {"ScrollBar", [] { return static_cast<CWnd*>(new CScrollBar); }},
      {WC_LISTVIEWA, [] { return static_cast<CWnd*>(new CListCtrl); }},
      {WC_HEADERA, [] { return static_cast<CWnd*>(new CHeaderCtrl); }},
      {WC_TREEVIEWA, [] { return static_cast<CWnd*>(new CTreeCtrl); }},
      {WC_TABCONTROLA, [] { return static_cast<CWnd*>(new CTabCtrl); }},
  };
  for (const Kind& k : kinds)
    if (strcasecmp(cls, k.name) == 0) return k.make();
  return new CWnd;
}
