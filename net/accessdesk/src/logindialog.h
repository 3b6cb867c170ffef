// The login dialog: what it shows and what the user gave.
#pragma once

#include "accessdesk/accessdesk.h"

namespace accessdesk::login {

struct CLoginDialog {
  CAccString message, target, user, password;
  BOOL save = FALSE;
};

// Modeless, for looking at; OK and Cancel end it as in the modal run (the result in *result).
HWND CreateLoginDialog(CLoginDialog* d, HWND owner, INT_PTR* result);
// Runs in place of the modal dialog when set (the tests answer it as a user would).
using DialogRunner = INT_PTR (*)(CLoginDialog* d);
void SetDialogRunner(DialogRunner runner);

// Kind 0 web, 1 FTP: fills from and back into the access's login fields; IDOK or IDCANCEL.
int ShowLoginDialog(int kind, CAccessObject* a);

}  // namespace accessdesk::login
