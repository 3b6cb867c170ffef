// The login dialog: what it shows and what the user gave.
#pragma once

#include "accessdesk/accessdesk.h"
#include "mfc/afxwin.h"

namespace accessdesk::login {

// Dialog 129 of the library's own resources. The check box is exchanged with `save`; the
// edits are read on OK (at most 255 characters each).
class CLoginDialog : public CDialog {
 public:
  explicit CLoginDialog(CWnd* parent = nullptr);

  CAccString message, target, user, password;
  BOOL save = FALSE;

  // Modal over `parent` (or the application's main window): IDOK, IDCANCEL, or -1 without the
  // template.
  INT_PTR DoModal() override;
  // Modeless, for looking at; OK and Cancel end it as in the modal run (the result in *result).
  BOOL CreateModeless(CWnd* parent, INT_PTR* result);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void End(int result);
  INT_PTR* modelessResult_ = nullptr;
};

// Modeless, for looking at (the dialog object is the caller's).
HWND CreateLoginDialog(CLoginDialog* d, HWND owner, INT_PTR* result);
// Runs in place of the modal dialog when set (the tests answer it as a user would).
using DialogRunner = INT_PTR (*)(CLoginDialog* d);
void SetDialogRunner(DialogRunner runner);

// Kind 0 web, 1 FTP: fills from and back into the access's login fields; IDOK or IDCANCEL.
int ShowLoginDialog(int kind, CAccessObject* a);

}  // namespace accessdesk::login
