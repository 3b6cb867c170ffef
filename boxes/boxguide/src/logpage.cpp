#include "logpage.h"

#include <cstring>

#include "boxwidgets/text.h"
#include "logstore.h"
#include "boxmodel/settings.h"
#include "user/commctrl.h"

namespace boxguide {
namespace {

// State images of the check boxes: 1 unchecked, 2 checked.
constexpr UINT kUnchecked = 1u << 12, kChecked = 2u << 12;
constexpr UINT kHelpContext = 0x0001;

int TextWidth(HWND window, UINT stringId) {
  CString text;
  text.LoadString(stringId);
  return GetPixelSize(text, window).cx;
}

// The width the list's columns share: the client less two borders and the scroll bar.
int SharedWidth(CListCtrl& list) {
  CRect client;
  list.GetClientRect(&client);
  return client.Width() - 2 * ::GetSystemMetrics(SM_CXBORDER) - ::GetSystemMetrics(SM_CXVSCROLL);
}

void InsertColumn(CListCtrl& list, int column, UINT stringId, int width) {
  CString text;
  text.LoadString(stringId);
  list.InsertColumn(column, text, LVCFMT_LEFT, width);
}

}  // namespace

// ---- page

BEGIN_MESSAGE_MAP(CHFWizLogPage, CHFWizBoxPage)
  ON_EN_CHANGE(1084, OnFieldChange)
  ON_EN_CHANGE(1085, OnFieldChange)
  ON_EN_SETFOCUS(1084, OnTitleFocus)
  ON_EN_KILLFOCUS(1084, OnTitleLeave)
  ON_BN_CLICKED(1095, OnChangeFolder)
  ON_BN_CLICKED(1092, OnAdd)
  ON_BN_CLICKED(1094, OnDelete)
  ON_BN_CLICKED(1093, OnAddFromList)
  ON_NOTIFY(NM_CLICK, 1087, OnListClick)
  ON_NOTIFY(LVN_KEYDOWN, 1087, OnListKey)
  ON_NOTIFY(NM_SETFOCUS, 1087, OnListFocus)
  ON_BN_CLICKED(1001, OnNext)
  ON_BN_CLICKED(1002, OnBack)
  ON_BN_CLICKED(1000, OnHelp)
END_MESSAGE_MAP()

BOOL CHFWizLogPage::OnInitDialog() {
  CHFWizBoxPage::OnInitDialog();
  WizState& s = sheet->state;
  list_.SubclassDlgItem(1087, this);
  const int extension = TextWidth(list_.m_hWnd, 28) * 4 / 3;
  const int half = (SharedWidth(list_) - extension) / 2;
  InsertColumn(list_, 0, 26, half);
  InsertColumn(list_, 1, 27, half);
  InsertColumn(list_, 2, 28, extension);
  const auto& items = s.items[kKindLog - 1];
  for (size_t i = 0; i < items.size(); ++i)
    AddRow(items[i]->name, i < s.logFolders.size() ? s.logFolders[i] : "",
           i < s.logExtensions.size() ? s.logExtensions[i] : "", LogIdOfUrl(items[i]->url), false);
  SendDlgItemMessage(1084, EM_LIMITTEXT, 40, 0);
  SendDlgItemMessage(1085, EM_LIMITTEXT, 5, 0);
  if (HWND cutters = ::GetDlgItem(m_hWnd, 1086)) {
    CString automatic;
    automatic.LoadString(25);
    ::SendMessageA(cutters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(automatic)));
    for (const std::string& name : CutterSections("LOG", 4))
      ::SendMessageA(cutters, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessageA(cutters, CB_SETCURSEL, 0, 0);
  }
  SetDlgItemText(1084, "");
  SetDlgItemText(1085, "log");
  SetPicture(149, 1083);
  ShowItemIcon(1090);
  if (CWnd* add = GetDlgItem(1092)) add->EnableWindow(FALSE);
  UpdateButtons();
  std::string folder = s.lastLogFolder;
  if (folder.empty()) boxmodel::ReadLogFolderPath(&folder);
  if (folder.empty()) folder = s.defaultDataFolder;
  folder_.SubclassDlgItem(1088, this);
  folder_.SetWindowTextA(folder.c_str());
  sheet->MoveOutOfSight();
  return TRUE;
}

int CHFWizLogPage::Selected() const { return list_.GetNextItem(-1, LVNI_SELECTED); }

void CHFWizLogPage::UpdateButtons() {
  if (CWnd* del = GetDlgItem(1094)) del->EnableWindow(Selected() >= 0);
  if (CWnd* next = GetDlgItem(1001)) next->EnableWindow(list_.GetItemCount() > 0);
}

void CHFWizLogPage::OnFieldChange() {
  const bool ready = GetDlgItem(1084)->GetWindowTextLength() > 0 && folder_.GetWindowTextLengthA() > 0;
  if (CWnd* add = GetDlgItem(1092)) add->EnableWindow(ready);
}

void CHFWizLogPage::OnTitleFocus() { SetImeOpen(GetDlgItem(1084), TRUE); }
void CHFWizLogPage::OnTitleLeave() { SetImeOpen(GetDlgItem(1084), FALSE); }

void CHFWizLogPage::OnChangeFolder() {
  std::string chosen;
  if (ChooseFolder(this, folder_.Path(), &chosen)) folder_.SetWindowTextA(chosen.c_str());
  OnFieldChange();
  if (CWnd* change = GetDlgItem(1095)) change->SetFocus();
}

void CHFWizLogPage::AddRow(const std::string& title, const std::string& folder, const std::string& extension,
                           int id, bool select) {
  const int row = list_.InsertItem(list_.GetItemCount(), title.c_str());
  if (row < 0) return;
  list_.SetItemText(row, 1, folder.c_str());
  list_.SetItemText(row, 2, extension.c_str());
  list_.SetItemData(row, static_cast<DWORD_PTR>(id));
  if (select) list_.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

void CHFWizLogPage::AddItem(const std::string& title, const std::string& folder, const std::string& extension,
                            int id) {
  WizState& s = sheet->state;
  AddRow(title, folder, extension, id, true);
  auto source = std::make_unique<CBoxSource>();
  source->name = title;
  source->url = LogUrl(id);
  s.items[kKindLog - 1].push_back(std::move(source));
  s.logFolders.push_back(folder);
  s.logExtensions.push_back(extension);
}

void CHFWizLogPage::OnAdd() {
  WizState& s = sheet->state;
  CString title, extension;
  GetDlgItem(1084)->GetWindowText(title);
  GetDlgItem(1085)->GetWindowText(extension);
  TrimEx(title);
  SetDlgItemText(1084, title);
  if (title.IsEmpty()) {
    WizMessageBox(3208, MB_ICONEXCLAMATION | MB_OK);
    if (CWnd* edit = GetDlgItem(1084)) edit->SetFocus();
    return;
  }
  if (LogTitleTaken(s, static_cast<LPCSTR>(title))) {
    WizMessageBox(3205, MB_ICONEXCLAMATION | MB_OK);
    return;
  }
  char cutter[261] = {};
  if (HWND cutters = ::GetDlgItem(m_hWnd, 1086)) {
    const LRESULT at = ::SendMessageA(cutters, CB_GETCURSEL, 0, 0);
    if (at >= 0 && ::SendMessageA(cutters, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < 260)
      ::SendMessageA(cutters, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(cutter));
  }
  boxmodel::CLogDefinition d;
  d.name = static_cast<LPCSTR>(title);
  d.folder = folder_.Path();
  d.extension = static_cast<LPCSTR>(extension);
  d.cutter = std::string("LOG ") + cutter;
  d.subfolders = 0;
  const int id = AddPendingLog(s, d);
  AddItem(d.name, d.folder, d.extension, id);
  s.logFolderToRemember = d.folder;
  UpdateButtons();
}

void CHFWizLogPage::OnDelete() {
  const int row = Selected();
  if (row < 0) return;
  const int answer = WizMessageBox(3209, MB_YESNOCANCEL);
  if (answer == IDCANCEL) return;
  WizState& s = sheet->state;
  const int id = static_cast<int>(list_.GetItemData(row));
  list_.DeleteItem(row);
  const int count = list_.GetItemCount();
  if (count > 0) {
    const int at = row < count ? row : count - 1;
    list_.SetItemState(at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
  auto& items = s.items[kKindLog - 1];
  if (static_cast<size_t>(row) < items.size()) items.erase(items.begin() + row);
  if (static_cast<size_t>(row) < s.logFolders.size()) s.logFolders.erase(s.logFolders.begin() + row);
  if (static_cast<size_t>(row) < s.logExtensions.size()) s.logExtensions.erase(s.logExtensions.begin() + row);
  if (answer == IDYES) MarkLogDeleted(s, id);
  UpdateButtons();
}

void CHFWizLogPage::OnAddFromList() {
  WizState& s = sheet->state;
  CHFWizAddFromListDlg dialog(s, this);
  if (dialog.DoModal() != IDOK) return;
  const std::vector<boxmodel::CLogDefinition> logs = VisibleLogs(s);
  for (int id : dialog.chosen) {
    bool there = false;
    for (const auto& item : s.items[kKindLog - 1]) there = there || item->url == LogUrl(id);
    if (there) continue;
    const boxmodel::CLogDefinition* found = nullptr;
    for (const auto& d : logs)
      if (d.number == id) found = &d;
    if (!found) break;  // gone meanwhile: the rest is not taken either
    AddItem(found->name, found->folder, found->extension, id);
  }
  UpdateButtons();
}

void CHFWizLogPage::OnListClick(NMHDR*, LRESULT* result) {
  UpdateButtons();
  *result = 0;
}

void CHFWizLogPage::OnListKey(NMHDR* header, LRESULT* result) {
  auto* key = reinterpret_cast<NMLVKEYDOWN*>(header);
  if (key->wVKey == VK_DELETE && GetDlgItem(1094)->IsWindowEnabled()) OnDelete();
  *result = 0;
}

void CHFWizLogPage::OnListFocus(NMHDR*, LRESULT* result) {
  if (list_.GetItemCount() > 0 && Selected() < 0)
    list_.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  UpdateButtons();
  *result = 0;
}

void CHFWizLogPage::StoreFolder() { sheet->state.lastLogFolder = folder_.Path(); }

void CHFWizLogPage::OnNext() {
  StoreFolder();
  if (CHFWizPage* page = MakeCreationPage(LogNext(sheet->state))) GoTo(page);
}

void CHFWizLogPage::OnBack() {
  StoreFolder();
  if (CHFWizPage* page = MakeCreationPage(LogBack(sheet->state))) GoTo(page);
}

void CHFWizLogPage::OnHelp() { ShowHelp(3045); }

// ---- add from the registered list

BEGIN_MESSAGE_MAP(CHFWizAddFromListDlg, CDialog)
  ON_NOTIFY(NM_CLICK, 1087, OnListClick)
  ON_NOTIFY(LVN_KEYDOWN, 1087, OnListKey)
  ON_BN_CLICKED(9, OnHelp)
END_MESSAGE_MAP()

BOOL CHFWizAddFromListDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  list_.SubclassDlgItem(1087, this);
  list_.SetExtendedStyle(list_.GetExtendedStyle() | LVS_EX_CHECKBOXES);
  const int first = TextWidth(list_.m_hWnd, 29) * 3 / 2;
  const int last = TextWidth(list_.m_hWnd, 28) * 4 / 3;
  const int half = (SharedWidth(list_) - first - last) / 2;
  InsertColumn(list_, 0, 29, first);
  InsertColumn(list_, 1, 26, half);
  InsertColumn(list_, 2, 27, half);
  InsertColumn(list_, 3, 28, last);
  for (const auto& d : VisibleLogs(state_)) {
    const int row = list_.InsertItem(list_.GetItemCount(), "");
    if (row < 0) break;
    list_.SetItemText(row, 1, d.name.c_str());
    list_.SetItemText(row, 2, d.folder.c_str());
    list_.SetItemText(row, 3, d.extension.c_str());
    list_.SetItemState(row, kUnchecked, LVIS_STATEIMAGEMASK);
    list_.SetItemData(row, static_cast<DWORD_PTR>(d.number));
  }
  return TRUE;
}

void CHFWizAddFromListDlg::Toggle(int row) {
  if (row < 0) return;
  const bool on = (list_.GetItemState(row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kChecked;
  list_.SetItemState(row, on ? kUnchecked : kChecked, LVIS_STATEIMAGEMASK);
}

void CHFWizAddFromListDlg::OnListClick(NMHDR* header, LRESULT* result) {
  Toggle(reinterpret_cast<NMLISTVIEW*>(header)->iItem);
  *result = 0;
}

void CHFWizAddFromListDlg::OnListKey(NMHDR* header, LRESULT* result) {
  if (reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey == VK_SPACE) Toggle(list_.GetNextItem(-1, LVNI_SELECTED));
  *result = 0;
}

void CHFWizAddFromListDlg::OnOK() {
  chosen.clear();
  for (int row = 0; row < list_.GetItemCount(); ++row)
    if ((list_.GetItemState(row, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) == kChecked)
      chosen.push_back(static_cast<int>(list_.GetItemData(row)));
  CDialog::OnOK();
}

void CHFWizAddFromListDlg::OnHelp() { ::WinHelpA(m_hWnd, "boxkeeper.hlp>Proc1", kHelpContext, 3053); }

}  // namespace boxguide
