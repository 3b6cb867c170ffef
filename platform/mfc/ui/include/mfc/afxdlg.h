// Dialogs, modal and modeless.
#pragma once

#include "mfc/afxdd.h"

// ---- dialogs

class PEL_EXPORT CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modal over its parent (or the main window): IDOK, IDCANCEL, EndDialog's
  // value, or -1 when the template is missing or the dialog cannot be made.
  virtual INT_PTR DoModal();
  // The next DoModal runs this template (a dialog template in memory, such as a library's
  // own resource) instead of looking its name up in the resource module.
  BOOL InitModalIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
  // Modeless.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
  void MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

  LPCSTR m_lpszTemplateName = nullptr;
  const void* m_lpDialogTemplate = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

  static INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  const void* FindTemplate() const;
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};
