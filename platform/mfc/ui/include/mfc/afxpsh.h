// Property sheets and their pages.
#pragma once

#include <vector>

#include "mfc/afxdlg.h"

// ---- property sheets

#ifndef ID_WIZFINISH
#define ID_WIZFINISH ID_PSFINISH
#endif

// A page of a property sheet: a child dialog made from its template when the sheet first
// shows it. Loading exchange at its first showing, saving exchange when it lets go.
class PEL_EXPORT CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
  ~CPropertyPage() override;

  virtual BOOL OnSetActive();
  // FALSE keeps the page (its data did not pass the exchange).
  virtual BOOL OnKillActive();
  // FALSE refuses the OK or Apply; the base calls OnOK.
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0 goes to the neighbour page, -1 stays, a template id goes to that page.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();
  // Pages neither end nor cancel anything themselves.
  void OnOK() override {}
  void OnCancel() override {}
  // Enables the sheet's Apply button (or, FALSE, withdraws this page's change).
  void SetModified(BOOL changed = TRUE);
  void CancelToClose();
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  PROPSHEETPAGEA m_psp{};

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Init(LPCSTR templateName, UINT captionId);
  CString caption_;
  BOOL modified_ = FALSE;
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Pages shown under tabs (or, in wizard mode, one after another) with OK, Cancel and Apply.
class PEL_EXPORT CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  void SetTitle(LPCSTR title, UINT style = 0);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCSTR text);
  void PressButton(int button);
  void EndDialog(int result);
  CTabCtrl* GetTabControl() const;

  // IDOK (ID_WIZFINISH for a wizard), IDCANCEL, or -1 when the sheet cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  BOOL Create(CWnd* parent = nullptr, DWORD style = (DWORD)-1, DWORD exStyle = 0);
  BOOL PreTranslateMessage(MSG* msg) override;

  PROPSHEETHEADERA m_psh{};

 private:
  INT_PTR Run(bool modeless);
  static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam);
  CString caption_;
  CWnd* parent_ = nullptr;
  std::vector<CPropertyPage*> pages_;
  std::vector<PROPSHEETPAGEA> records_;
};
