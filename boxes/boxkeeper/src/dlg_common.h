// What the manager's dialogs share: a refusal shown with the focus on its field, titles from
// the string table, and the input method of name fields.
#pragma once

#include <string>

#include "dlg_checks.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// Shows the refusal's message, focuses its control and selects its whole text; false when
// there was nothing to refuse.
bool Refuse(CDialog& dlg, const Refusal& r);
void EnableItem(CDialog& dlg, int id, bool on);
// The text of the dialog's control.
std::string FieldText(const CWnd& dlg, int id);
// The owner of the manager's dialogs: the main window.
CWnd* DialogOwner();
// A string-table text.
std::string StringText(UINT id);

}  // namespace boxkeeper
