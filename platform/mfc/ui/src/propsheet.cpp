// Property sheets and pages over the control kit's PropertySheetA: each page is a record whose
// dialog procedure hands the page's window to its object at WM_INITDIALOG; the sheet's window
// is handed over from the sheet's callback.
#include <algorithm>

#include "mfc/afxwin.h"

namespace {
thread_local CPropertySheet* t_sheetCreating = nullptr;

HINSTANCE ModuleOf(LPCSTR templateName) {
  HINSTANCE module = AfxGetResourceHandle();
  return FindResourceA(module, templateName, RT_DIALOG) ? module : nullptr;
}
}  // namespace

// ---- CPropertyPage

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)

CPropertyPage::CPropertyPage(UINT templateId, UINT captionId) : CDialog(templateId) {
  Init(MAKEINTRESOURCEA(templateId), captionId);
}

CPropertyPage::CPropertyPage(LPCSTR templateName, UINT captionId) : CDialog(templateName) {
  Init(templateName, captionId);
}

CPropertyPage::~CPropertyPage() = default;

void CPropertyPage::Init(LPCSTR templateName, UINT captionId) {
  m_psp.dwSize = sizeof m_psp;
  m_psp.dwFlags = PSP_DEFAULT;
  m_psp.pszTemplate = templateName;
  m_psp.pfnDlgProc = &CPropertyPage::PageProc;
  m_psp.lParam = reinterpret_cast<LPARAM>(this);
  if (captionId && caption_.LoadString(captionId)) {
    m_psp.dwFlags |= PSP_USETITLE;
    m_psp.pszTitle = caption_;
  }
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hwnd, UINT msg, WPARAM, LPARAM lParam) {
  CWnd* wnd = FromHandlePermanent(hwnd);
  if (!wnd) {
    if (msg != WM_INITDIALOG || !lParam) return FALSE;
    auto* page = reinterpret_cast<CPropertyPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lParam)->lParam);
    if (!page) return FALSE;
    page->SubclassWindow(hwnd);
    wnd = page;
  }
  if (msg == WM_INITDIALOG) {
    auto* page = DYNAMIC_DOWNCAST(CPropertyPage, wnd);
    if (!page) return TRUE;
    try {
      return page->OnInitDialog();
    } catch (CException* e) {
      e->ReportError();
      e->Delete();
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CPropertyPage::OnSetActive() { return TRUE; }
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
BOOL CPropertyPage::OnApply() {
  OnOK();
  modified_ = FALSE;
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }

void CPropertyPage::SetModified(BOOL changed) {
  modified_ = changed;
  HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (sheet) ::SendMessageA(sheet, changed ? PSM_CHANGED : PSM_UNCHANGED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CPropertyPage::CancelToClose() {
  HWND sheet = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  if (sheet) ::SendMessageA(sheet, PSM_CANCELTOCLOSE, 0, 0);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* n = reinterpret_cast<NMHDR*>(lParam);
  // The sheet's own steps come from the sheet; anything else is a control's notification.
  if (!n || !m_hWnd || n->hwndFrom != ::GetParent(m_hWnd) || n->idFrom != 0)
    return CDialog::OnNotify(wParam, lParam, result);
  switch (n->code) {
    case PSN_SETACTIVE: *result = OnSetActive() ? 0 : -1; return TRUE;
    case PSN_KILLACTIVE: *result = OnKillActive() ? FALSE : TRUE; return TRUE;
    case PSN_APPLY: *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE; return TRUE;
    case PSN_RESET: OnReset(); *result = 0; return TRUE;
    case PSN_QUERYCANCEL: *result = OnQueryCancel() ? FALSE : TRUE; return TRUE;
    // The sheet steps a wizard without asking the page to let go, so the page's data is
    // saved here first; a page whose data does not pass stays.
    case PSN_WIZNEXT: *result = OnKillActive() ? OnWizardNext() : -1; return TRUE;
    case PSN_WIZBACK: *result = OnKillActive() ? OnWizardBack() : -1; return TRUE;
    case PSN_WIZFINISH: *result = OnKillActive() && OnWizardFinish() ? FALSE : TRUE; return TRUE;
    default: return CDialog::OnNotify(wParam, lParam, result);
  }
}

// ---- CPropertySheet

IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

CPropertySheet::CPropertySheet() { m_psh.dwSize = sizeof m_psh; }

CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage) : CPropertySheet() {
  caption_.LoadString(captionId);
  parent_ = parent;
  m_psh.nStartPage = selectPage;
}

CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage) : CPropertySheet() {
  caption_ = caption ? caption : "";
  parent_ = parent;
  m_psh.nStartPage = selectPage;
}

CPropertySheet::~CPropertySheet() {
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    ::DestroyWindow(m_hWnd);
    if (m_hWnd) Detach();
  }
}

void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  pages_.push_back(page);
  if (m_hWnd) {
    page->m_psp.hInstance = ModuleOf(page->m_psp.pszTemplate);
    HPROPSHEETPAGE h = CreatePropertySheetPageA(&page->m_psp);
    if (h && !::SendMessageA(m_hWnd, PSM_ADDPAGE, 0, reinterpret_cast<LPARAM>(h))) DestroyPropertySheetPage(h);
  }
}

void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= GetPageCount()) return;
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_REMOVEPAGE, static_cast<WPARAM>(index), 0);
  pages_.erase(pages_.begin() + index);
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < GetPageCount() ? pages_[static_cast<size_t>(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

int CPropertySheet::GetActiveIndex() const {
  if (!m_hWnd) return static_cast<int>(m_psh.nStartPage);
  HWND cur = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0));
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i]->m_hWnd && pages_[i]->m_hWnd == cur) return static_cast<int>(i);
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(GetActiveIndex()); }

BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return FALSE;
  if (!m_hWnd) {
    m_psh.nStartPage = static_cast<UINT>(index);
    return TRUE;
  }
  return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_SETCURSEL, static_cast<WPARAM>(index), 0));
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void CPropertySheet::SetTitle(LPCSTR title, UINT style) {
  caption_ = title ? title : "";
  m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (style & PSH_PROPTITLE);
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETTITLEA, style, reinterpret_cast<LPARAM>(title));
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETWIZBUTTONS, 0, static_cast<LPARAM>(flags));
}

void CPropertySheet::SetFinishText(LPCSTR text) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_SETFINISHTEXTA, 0, reinterpret_cast<LPARAM>(text));
}

void CPropertySheet::PressButton(int button) {
  if (m_hWnd) ::SendMessageA(m_hWnd, PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

void CPropertySheet::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

CTabCtrl* CPropertySheet::GetTabControl() const {
  if (!m_hWnd) return nullptr;
  HWND tab = reinterpret_cast<HWND>(::SendMessageA(m_hWnd, PSM_GETTABCONTROL, 0, 0));
  return tab ? reinterpret_cast<CTabCtrl*>(CWnd::FromHandle(tab)) : nullptr;
}

int CALLBACK CPropertySheet::SheetCallback(HWND hwnd, UINT msg, LPARAM) {
  if (msg == PSCB_INITIALIZED && t_sheetCreating && hwnd && !FromHandlePermanent(hwnd)) {
    CPropertySheet* sheet = t_sheetCreating;
    t_sheetCreating = nullptr;
    sheet->SubclassWindow(hwnd);
  }
  return 0;
}

INT_PTR CPropertySheet::Run(bool modeless) {
  if (pages_.empty()) return -1;
  records_.clear();
  for (CPropertyPage* p : pages_) {
    p->m_psp.hInstance = ModuleOf(p->m_psp.pszTemplate);
    records_.push_back(p->m_psp);
  }
  PROPSHEETHEADERA h = m_psh;
  h.dwSize = sizeof h;
  h.dwFlags = (h.dwFlags & ~PSH_MODELESS) | PSH_PROPSHEETPAGE | PSH_USECALLBACK | (modeless ? PSH_MODELESS : 0);
  CWnd* owner = parent_ ? parent_ : AfxGetMainWnd();
  h.hwndParent = owner ? owner->m_hWnd : nullptr;
  h.pszCaption = caption_;
  h.nPages = static_cast<UINT>(records_.size());
  h.ppsp = records_.data();
  h.pfnCallback = &CPropertySheet::SheetCallback;
  CPropertySheet* outer = t_sheetCreating;
  t_sheetCreating = this;
  INT_PTR r = PropertySheetA(&h);
  t_sheetCreating = outer;
  return r;
}

INT_PTR CPropertySheet::DoModal() {
  INT_PTR r = Run(false);
  if (m_hWnd) Detach();
  if (r < 0) return -1;
  if (r == 0) return IDCANCEL;
  return (m_psh.dwFlags & PSH_WIZARD) ? ID_WIZFINISH : IDOK;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  (void)style, (void)exStyle;
  if (parent) parent_ = parent;
  INT_PTR r = Run(true);
  return r != 0 && r != -1 && m_hWnd == reinterpret_cast<HWND>(r);
}

BOOL CPropertySheet::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || !msg->hwnd) return FALSE;
  if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
  return static_cast<BOOL>(::SendMessageA(m_hWnd, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(msg)));
}
