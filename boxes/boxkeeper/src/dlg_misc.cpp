#include "dlg_misc.h"

#include <algorithm>

#include "boxwidgets/text.h"
#include "com/com.h"
#include "com/owned.h"
#include "gdi/gdi.h"
#include "dlg_box.h"
#include "dlg_change.h"
#include "dlg_common.h"
#include "messages.h"
#include "storageapi/storage.h"
#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace boxkeeper {
namespace {

constexpr int kHelp = 9;

}  // namespace

// ---- box switch (111)

BEGIN_MESSAGE_MAP(CBoxSwitchDlg, CDialog)
  ON_BN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CBoxSwitchDlg::CBoxSwitchDlg(std::vector<std::string> names, int current, CWnd* parent)
    : CDialog(111, parent), names_(std::move(names)), current_(current) {}

BOOL CBoxSwitchDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (const std::string& n : names_) SendDlgItemMessage(1000, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  SendDlgItemMessage(1000, LB_SETCURSEL, static_cast<WPARAM>(current_));
  return TRUE;
}

void CBoxSwitchDlg::OnOK() {
  const int index = static_cast<int>(SendDlgItemMessage(1000, LB_GETCURSEL));
  if (index < 0 || index >= static_cast<int>(names_.size())) {
    Refuse(*this, {3239, 1000});
    return;
  }
  chosen = names_[index];
  EndDialog(IDOK);
}

void CBoxSwitchDlg::OnHelp() { ShowContextHelp(3006); }

// ---- exit prompt (133)

std::string ExitPromptText(const std::string& boxName) {
  return "情報ﾎﾞｯｸｽ\"" + ShortTitle(boxName, 30) + "\"は更新されていません。いますぐ更新しますか？";
}

BEGIN_MESSAGE_MAP(CExitPromptDlg, CDialog)
  ON_BN_CLICKED(1008, OnSchedule)
  ON_BN_CLICKED(1034, OnYes)
  ON_BN_CLICKED(8, OnNo)
END_MESSAGE_MAP()

CExitPromptDlg::CExitPromptDlg(const std::string& boxName, CWnd* parent) : CDialog(133, parent), name_(boxName) {}

BOOL CExitPromptDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(1059, ExitPromptText(name_).c_str());
  SendDlgItemMessage(1047, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)));
  return TRUE;
}

void CExitPromptDlg::OnSchedule() { EndDialog(20); }
void CExitPromptDlg::OnYes() { EndDialog(IDYES); }
void CExitPromptDlg::OnNo() { EndDialog(IDNO); }

// ---- detail settings (143)

BEGIN_MESSAGE_MAP(CBoxDetailDlg, CDialog)
  ON_BN_CLICKED(1002, OnBrowse)
  ON_BN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

CBoxDetailDlg::CBoxDetailDlg(std::string n, std::string f, int lang, NameTaken nameTaken, CWnd* parent)
    : CDialog(143, parent), name(std::move(n)), folder(std::move(f)), language(lang), nameTaken_(std::move(nameTaken)) {}

BOOL CBoxDetailDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SendDlgItemMessage(1000, EM_LIMITTEXT, 64);
  SendDlgItemMessage(1001, EM_LIMITTEXT, 177);
  SetDlgItemText(1000, name.c_str());
  SetDlgItemText(1001, folder.c_str());
  CheckRadioButton(1003, 1004, language == 2 ? 1004 : 1003);
  return TRUE;
}

BOOL CBoxDetailDlg::PreTranslateMessage(MSG* msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_F1) return TRUE;  // no help here
  return CDialog::PreTranslateMessage(msg);
}

void CBoxDetailDlg::OnBrowse() {
  std::string picked;
  if (!BrowseForFolder(&picked, MessageText(1608) + "(&L)", true, m_hWnd, FieldText(*this, 1001))) return;
  if (UINT m = CheckPickedFolder(picked)) {
    ShowResourceMessage(m);
    return;
  }
  SetDlgItemText(1001, picked.c_str());
}

void CBoxDetailDlg::OnOK() {
  NewBoxFields in{FieldText(*this, 1000), FieldText(*this, 1001), false};
  const Refusal r = CheckNewBox(in, nameTaken_, nullptr, 0);
  SetDlgItemText(1000, in.name.c_str());
  if (Refuse(*this, r)) return;
  name = in.name;
  folder = in.folder;
  language = IsDlgButtonChecked(1004) == BST_CHECKED ? 2 : 1;
  EndDialog(IDOK);
}

void CBoxDetailDlg::OnHelp() { ShowContextHelp(3066); }

// ---- registration report (144)

CImportReportDlg::CImportReportDlg(std::string title, std::string report, CWnd* parent)
    : CDialog(144, parent), title_(std::move(title)), report_(std::move(report)) {}

BOOL CImportReportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!title_.empty()) SetWindowText(title_.c_str());
  SetDlgItemText(1001, report_.c_str());
  return TRUE;
}

// ---- mail programs (114) and browsers (115)

BEGIN_MESSAGE_MAP(COfferedListDlg, CDialog)
  ON_NOTIFY(NM_CLICK, 1000, OnClick)
  ON_NOTIFY(NM_DBLCLK, 1000, OnClick)
  ON_NOTIFY(NM_RCLICK, 1000, OnClick)
  ON_WM_DRAWITEM()
  ON_NOTIFY(LVN_ITEMCHANGED, 1000, OnItemChanged)
  ON_BN_CLICKED(1008, OnSettings)
  ON_BN_CLICKED(kHelp, OnHelp)
END_MESSAGE_MAP()

COfferedListDlg::COfferedListDlg(bool mailers, CWnd* parent) : CDialog(mailers ? 114 : 115, parent), mailers_(mailers) {}

void COfferedListDlg::OnDrawItem(int id, LPDRAWITEMSTRUCT draw) {
  if (!CLWExtCheckListCtrl::ReflectDrawItem(draw)) CDialog::OnDrawItem(id, draw);
}

BOOL COfferedListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(1000, this);
  list_.SetExtendedStyle(LVS_EX_FULLROWSELECT);
  list_.m_checkColumn = 0;
  RECT client{};
  list_.GetClientRect(&client);
  list_.InsertColumn(0, "", LVCFMT_LEFT, 30, 0);
  list_.InsertColumn(1, "", LVCFMT_LEFT, std::max<int>(0, client.right - client.left - 30), 1);
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    list_.InsertItem(i, "");
    list_.SetItemText(i, 1, rows[i].name.c_str());
    list_.SetCheck(i, rows[i].checked != 0);
  }
  if (mailers_) EnableItem(*this, 1008, false);
  if (current >= 0 && current < list_.GetItemCount()) {
    list_.SetItemState(current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list_.EnsureVisible(current, FALSE);
    if (mailers_) EnableItem(*this, 1008, rows[current].existOptionSet != 0);
  }
  return TRUE;
}

void COfferedListDlg::OnItemChanged(NMHDR* hdr, LRESULT* result) {
  auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
  if ((change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED) && change->iItem >= 0 &&
      change->iItem < static_cast<int>(rows.size())) {
    current = change->iItem;
    if (mailers_) EnableItem(*this, 1008, rows[current].existOptionSet != 0);
  }
  *result = 0;
}

void COfferedListDlg::OnClick(NMHDR* hdr, LRESULT* result) {
  // Any click keeps the current row chosen (the list ticks a row clicked in its box itself).
  (void)hdr;
  if (current >= 0 && current < list_.GetItemCount())
    list_.SetItemState(current, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  *result = 0;
}

void COfferedListDlg::OnSettings() {
  if (current < 0 || current >= static_cast<int>(rows.size())) return;
  const std::string text = MailerClassId(rows[current].name);
  std::u16string wide(text.begin(), text.end());
  CLSID clsid;
  if (text.empty() || FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(wide.c_str()), &clsid))) return;
  IStorageSystem* system = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IStorageSystem,
                              reinterpret_cast<void**>(&system))) ||
      !system)
    return;
  IStorageNode* node = nullptr;
  if (SUCCEEDED(system->QueryInterface(IID_IStorageNode, reinterpret_cast<void**>(&node))) && node) {
    pel::com::UniqueTaskMem<OLECHAR> user, password, data;  // what the dialog answers is not kept, whatever it answers
    LONG length = 0;
    CWnd* owner = AfxGetMainWnd();
    node->EditOptions(owner ? owner->m_hWnd : nullptr, system, user.put(), password.put(), &length, data.put(), 1);
    node->Release();
  }
  system->Release();
}

void COfferedListDlg::OnHelp() { ShowContextHelp(mailers_ ? 3027 : 3016); }

void COfferedListDlg::OnOK() {
  for (int i = 0; i < static_cast<int>(rows.size()) && i < list_.GetItemCount(); ++i) rows[i].checked = list_.GetCheck(i);
  EndDialog(IDOK);
}

// ---- the commands

void RunSwitchBox(CKVTLDBDoc& doc) {
  std::vector<std::string> names;
  for (const auto& [id, box] : doc.boxes) names.push_back(box->record.Name);
  std::sort(names.begin(), names.end());
  int current = -1;
  if (doc.currentBox)
    current = static_cast<int>(std::find(names.begin(), names.end(), doc.currentBox->record.Name) - names.begin());
  CBoxSwitchDlg dlg(names, current, DialogOwner());
  if (dlg.DoModal() == IDOK) doc.SelectBoxByName(dlg.chosen);
}

ExitAnswer RunExitPrompt(CInfoBox& box) {
  CExitPromptDlg dlg(box.record.Name, DialogOwner());
  switch (dlg.DoModal()) {
    case IDYES: return ExitAnswer::kYes;
    case IDNO: return ExitAnswer::kNo;
    case 20: return ExitAnswer::kSchedule;
    default: return ExitAnswer::kCancel;
  }
}

void RunMailerSettings(CKVTLDBDoc&) {
  NamedFlags list;
  ReadMailerList(&list);
  COfferedListDlg dlg(true, DialogOwner());
  {
    CWaitCursor wait;
    for (const auto& [name, flag] : list) {
      // A program whose provider is gone blocks the list: its settings could not be shown.
      if (!MailProviderInstalled(name)) return;
      dlg.rows.push_back({name, flag ? 1 : 0, MailerHasOptions(name)});
    }
  }
  if (dlg.DoModal() != IDOK) return;
  NamedFlags out;
  for (const OfferedRow& r : dlg.rows) out.emplace_back(r.name, r.checked ? 1 : 0);
  WriteMailerList(out);
}

void RunBrowserSelect(CKVTLDBDoc&) {
  NamedFlags list;
  ReadBrowserList(&list);
  COfferedListDlg dlg(false, DialogOwner());
  for (const auto& [name, flag] : list) dlg.rows.push_back({name, flag ? 1 : 0, 0});
  if (dlg.DoModal() != IDOK) return;
  NamedFlags out;
  for (const OfferedRow& r : dlg.rows) out.emplace_back(r.name, r.checked ? 1 : 0);
  WriteBrowserList(out);
}

}  // namespace boxkeeper
