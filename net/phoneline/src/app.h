// The dial-up library's application object and its login dialog class.
#pragma once

#include "mfc/afxwin.h"

// The one application object of the library. Its start sets the kind of system and binds
// Remote Access; its end releases Remote Access and the library's entry list.
class CDialupApp : public CWinThread {
 public:
  CDialupApp();
  BOOL InitInstance() override;
  int ExitInstance() override;
};

CDialupApp& TheDialupApp();

// The login dialog (167): ends with 0 after a connection, IDCANCEL otherwise.
class CMainDlg : public CDialog {
  DECLARE_DYNCREATE(CMainDlg)
 public:
  explicit CMainDlg(CWnd* owner = nullptr);
  INT_PTR DoModal() override;
};
