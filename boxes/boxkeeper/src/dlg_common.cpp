#include "dlg_common.h"

#include "messages.h"
#include "user/controls.h"

namespace boxkeeper {

bool Refuse(CDialog& dlg, const Refusal& r) {
  if (!r) return false;
  ShowResourceMessage(r.message);
  if (r.control) {
    if (CWnd* field = dlg.GetDlgItem(r.control)) {
      dlg.GotoDlgCtrl(field);
      field->SendMessage(EM_SETSEL, 0, -1);
    }
  }
  return true;
}

void EnableItem(CDialog& dlg, int id, bool on) {
  if (CWnd* w = dlg.GetDlgItem(id)) w->EnableWindow(on);
}

std::string FieldText(const CWnd& dlg, int id) {
  CString text;
  dlg.GetDlgItemText(id, text);
  return static_cast<LPCSTR>(text);
}

CWnd* DialogOwner() { return AfxGetMainWnd(); }

std::string StringText(UINT id) { return MessageText(id); }

}  // namespace boxkeeper
