#include "dlg_options.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "keeperdata/builderstore.h"
#include "messages.h"
#include "boxmodel/scheduler.h"
#include "boxmodel/settings.h"
#include "user/commctrl.h"
#include "user/resources.h"
#include "user/shell.h"
#include "win32/process.h"

namespace boxkeeper {
namespace {

constexpr int kHelpButton = 9;
constexpr char kHelpFile[] = "boxkeeper.hlp";

std::string TextOf(HWND dlg, int id) {
  HWND h = ::GetDlgItem(dlg, id);
  if (!h) return {};
  int n = ::GetWindowTextLengthA(h);
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::GetWindowTextA(h, s.data(), n + 1);
  s.resize(static_cast<size_t>(n));
  return s;
}

// The chosen item of a drop-down list ("" without a selection).
std::string SelectedItem(HWND dlg, int id) {
  LRESULT i = ::SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
  if (i < 0) return {};
  LRESULT n = ::SendDlgItemMessageA(dlg, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::SendDlgItemMessageA(dlg, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(strnlen(s.c_str(), s.size()));
  return s;
}

void SetText(HWND dlg, int id, const std::string& text) { ::SetDlgItemTextA(dlg, id, text.c_str()); }

void FocusControl(HWND dlg, int id) {
  if (HWND h = ::GetDlgItem(dlg, id)) {
    ::SetFocus(h);
    ::SendMessageA(h, EM_SETSEL, 0, -1);
  }
}

HWND MainWindowHandle() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->m_hWnd : nullptr;
}

}  // namespace

// ---- options (141)

BEGIN_MESSAGE_MAP(COptionsDlg, CDialog)
  ON_EN_CHANGE(1028, OnFolderChange)
  ON_BN_CLICKED(1002, OnBrowse)
  ON_BN_CLICKED(kHelpButton, OnHelp)
  ON_NOTIFY(UDN_DELTAPOS, 1020, OnSpin)
END_MESSAGE_MAP()

BOOL COptionsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDOK, "OK");
  SetDlgItemText(IDCANCEL, "ｷｬﾝｾﾙ");
  SetDlgItemText(kHelpButton, "ﾍﾙﾌﾟ(&H)");
  // The spin only steps the value; it never writes its own position into the field.
  SendDlgItemMessage(1020, UDM_SETRANGE32, 500, 32767);
  SendDlgItemMessage(1004, EM_LIMITTEXT, 6, 0);
  ready_ = true;
  OnFolderChange();
  return TRUE;
}

void COptionsDlg::DoDataExchange(CDataExchange* pDX) {
  DDX_Text(pDX, 1028, m_folder);
  DDX_Text(pDX, 1029, m_extensions);
  // The cache field as text, so that a value out of range reaches OK's own check.
  CString cache;
  if (!pDX->m_bSaveAndValidate) cache.Format("%u", m_cacheKB);
  DDX_Text(pDX, 1004, cache);
  if (pDX->m_bSaveAndValidate) m_cacheKB = static_cast<UINT>(std::strtoul(cache, nullptr, 10));
}

void COptionsDlg::OnFolderChange() {
  if (!m_hWnd || !ready_) return;
  UpdateData(TRUE);
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::EnableWindow(ok, !m_folder.IsEmpty());
}

void COptionsDlg::OnSpin(NMHDR* note, LRESULT* result) {
  auto* ud = reinterpret_cast<NMUPDOWN*>(note);
  m_cacheKB = keeperdata::SpinCacheValue(m_cacheKB, ud->iDelta);
  SetDlgItemInt(1004, m_cacheKB, FALSE);
  *result = 1;  // the control keeps its own position
}

void COptionsDlg::OnBrowse() {
  std::string folder;
  if (!BrowseForFolder(&folder, "作業ﾌｫﾙﾀﾞの参照(&L)", true, m_hWnd, TextOf(m_hWnd, 1028))) return;
  if (UINT id = static_cast<UINT>(keeperdata::CheckPickedWorkFolder(folder))) {
    ShowResourceMessage(id);
    FocusControl(m_hWnd, 1028);
    return;
  }
  SetDlgItemText(1028, folder.c_str());
}

void COptionsDlg::OnHelp() { ShowContextHelp(3031); }

void COptionsDlg::OnOK() {
  keeperdata::OptionsValues v;
  v.workFolder = TextOf(m_hWnd, 1028);
  v.extensions = TextOf(m_hWnd, 1029);
  int control = 0;
  if (UINT id = static_cast<UINT>(keeperdata::CheckOptions(&v, TextOf(m_hWnd, 1004), &control))) {
    SetDlgItemText(1028, v.workFolder.c_str());
    ShowResourceMessage(id);
    FocusControl(m_hWnd, control);
    return;
  }
  m_folder = v.workFolder.c_str();
  m_extensions = v.extensions.c_str();
  m_cacheKB = v.cacheKB;
  EndDialog(IDOK);
}

void RunOptionsCommand(CKVTLDBDoc&) {
  const keeperdata::OptionsValues stored = keeperdata::ReadOptions();
  COptionsDlg dlg;
  dlg.m_folder = stored.workFolder.c_str();
  dlg.m_extensions = stored.extensions.c_str();
  dlg.m_cacheKB = stored.cacheKB;
  if (dlg.DoModal() != IDOK) return;
  keeperdata::OptionsValues v;
  v.workFolder = static_cast<LPCSTR>(dlg.m_folder);
  v.extensions = static_cast<LPCSTR>(dlg.m_extensions);
  v.cacheKB = dlg.m_cacheKB;
  keeperdata::WriteOptions(v);
  // The running scheduler read the old settings when it started.
  if (SchedulerRuns()) ShowResourceMessage(3214);
}

// ---- manual proxy (31025)

BEGIN_MESSAGE_MAP(CProxyManualDlg, CDialog)
  ON_BN_CLICKED(kHelpButton, OnHelp)
END_MESSAGE_MAP()

BOOL CProxyManualDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  DWORD port = 80;
  SetText(m_hWnd, 1102, desk_->RegLoadProtocolData("HTTP", &port));
  SetDlgItemInt(1002, port, FALSE);
  port = 80;
  SetText(m_hWnd, 1104, desk_->RegLoadProtocolData("FTP", &port));
  SetDlgItemInt(1003, port, FALSE);
  SetText(m_hWnd, 1106, desk_->RegLoadNoProxy());
  return TRUE;
}

void CProxyManualDlg::OnOK() {
  auto port = [this](int id) { return static_cast<DWORD>(std::strtoul(TextOf(m_hWnd, id).c_str(), nullptr, 10)); };
  desk_->RegSaveProtocolData("HTTP", TextOf(m_hWnd, 1102), port(1002));
  desk_->RegSaveProtocolData("FTP", TextOf(m_hWnd, 1104), port(1003));
  desk_->RegSaveNoProxy(TextOf(m_hWnd, 1106));
  EndDialog(IDOK);
}

void CProxyManualDlg::OnHelp() { ShowContextHelp(3023); }

// ---- the Internet options pages

std::string CINOptionPageCommon::Text(int id) const { return TextOf(m_hWnd, id); }

keeperdata::AccessDesk& CINOptionPageCommon::desk() { return sheet_->desk; }

BOOL CINOptionPageCommon::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  sheet_->SheetCreated();
  return TRUE;
}

BOOL CINOptionPageCommon::OnSetActive() {
  sheet_->current = number_;
  if (!sheet_->shown[number_ - 1]) {
    sheet_->shown[number_ - 1] = true;
    Fill();
  }
  UpdateEnabling();
  return TRUE;
}

BOOL CINOptionPageCommon::OnApply() {
  if (number_ != sheet_->current) return TRUE;
  return sheet_->Save() ? TRUE : FALSE;
}

BOOL CINOptionPageCommon::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* n = reinterpret_cast<NMHDR*>(lParam);
  if (n && m_hWnd && n->hwndFrom == ::GetParent(m_hWnd) && n->code == PSN_HELP) {
    static const DWORD topics[] = {3022, 3024, 3025, 3026};
    ShowContextHelp(topics[number_ - 1]);
    *result = 0;
    return TRUE;
  }
  return CPropertyPage::OnNotify(wParam, lParam, result);
}

// Proxy: 0 none, 1 manual, 2 automatic.
BEGIN_MESSAGE_MAP(CINOptionPage1, CINOptionPageCommon)
  ON_BN_CLICKED(1126, OnMode)
  ON_BN_CLICKED(1127, OnMode)
  ON_BN_CLICKED(1128, OnMode)
  ON_BN_CLICKED(1062, OnManual)
  ON_BN_CLICKED(1133, OnReload)
END_MESSAGE_MAP()

int CINOptionPage1::Mode() const {
  if (IsDlgButtonChecked(1128) == BST_CHECKED) return 2;
  return IsDlgButtonChecked(1127) == BST_CHECKED ? 1 : 0;
}

void CINOptionPage1::Fill() {
  DWORD mode = desk().RegLoadUseProxyEx();
  if (mode > 2) mode = 0;
  ::CheckRadioButton(m_hWnd, 1126, 1128, static_cast<int>(1126 + mode));
  SetText(m_hWnd, 1132, desk().RegLoadAutoProxyURL());
}

void CINOptionPage1::UpdateEnabling() {
  const int mode = Mode();
  Enable(1062, mode == 1);
  for (int id : {1063, 1064, 1132, 1133}) Enable(id, mode == 2);
}

void CINOptionPage1::OnMode() { UpdateEnabling(); }

void CINOptionPage1::OnManual() {
  CProxyManualDlg dlg(&desk(), this);
  dlg.DoModal();
}

void CINOptionPage1::OnReload() {
  if (!desk().EntryAutoProxy(Text(1132))) {
    ShowResourceMessage(3289);
    FocusControl(m_hWnd, 1132);
  }
}

void CINOptionPage1::Save() {
  desk().RegSaveUseProxyEx(static_cast<DWORD>(Mode()));
  desk().RegSaveAutoProxyURL(Text(1132));
}

// Cache: 0 never, 1 always, 2 for a number of days.
BEGIN_MESSAGE_MAP(CINOptionPage2, CINOptionPageCommon)
  ON_BN_CLICKED(1108, OnMode)
  ON_BN_CLICKED(1109, OnMode)
  ON_BN_CLICKED(1110, OnMode)
  ON_BN_CLICKED(1069, OnBrowse)
  ON_BN_CLICKED(1116, OnDeleteAll)
  ON_BN_CLICKED(1117, OnRestore)
  ON_CONTROL_RANGE(EN_CHANGE, 1004, 1004, OnNumberChange)
  ON_CONTROL_RANGE(EN_CHANGE, 1060, 1060, OnNumberChange)
  ON_CONTROL_RANGE(EN_CHANGE, 1065, 1065, OnNumberChange)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1004, 1004, OnNumberLeave)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1060, 1060, OnNumberLeave)
  ON_CONTROL_RANGE(EN_KILLFOCUS, 1065, 1065, OnNumberLeave)
END_MESSAGE_MAP()

namespace {

struct NumberField {
  int edit, spin;
  keeperdata::SpinRange range;
};
constexpr NumberField kNumbers[] = {{1065, 1066, keeperdata::kCacheDaysRange},
                                    {1060, 1016, keeperdata::kMaxCacheSizeRange},
                                    {1004, 1017, keeperdata::kMinFreeSpaceRange}};

const NumberField* FieldOf(UINT edit) {
  for (const NumberField& f : kNumbers)
    if (static_cast<UINT>(f.edit) == edit) return &f;
  return nullptr;
}

}  // namespace

int CINOptionPage2::Mode() const {
  if (IsDlgButtonChecked(1110) == BST_CHECKED) return 2;
  return IsDlgButtonChecked(1109) == BST_CHECKED ? 1 : 0;
}

void CINOptionPage2::Fill() {
  for (const NumberField& f : kNumbers)
    SendDlgItemMessage(f.spin, UDM_SETRANGE32, static_cast<WPARAM>(f.range.min), f.range.max);
  DWORD mode = desk().RegLoadCacheMode();
  if (mode > 2) mode = 0;
  ::CheckRadioButton(m_hWnd, 1108, 1110, static_cast<int>(1108 + mode));
  clamping_ = true;  // the stored values are shown as they are
  SetDlgItemInt(1065, desk().RegLoadCacheDays(), FALSE);
  SetDlgItemInt(1060, desk().RegLoadMaxCacheSize(), FALSE);
  SetDlgItemInt(1004, desk().RegLoadMinCacheFreeSpace(), FALSE);
  clamping_ = false;
  loadedFolder = desk().RegLoadCacheDir();
  SetText(m_hWnd, 1112, loadedFolder);
}

void CINOptionPage2::UpdateEnabling() {
  for (int id : {1065, 1066, 1067, 1068}) Enable(id, Mode() == 2);
}

void CINOptionPage2::OnMode() { UpdateEnabling(); }

void CINOptionPage2::Reclamp(UINT id, std::string (*rule)(const std::string&, keeperdata::SpinRange)) {
  const NumberField* f = FieldOf(id);
  if (!f || clamping_) return;
  const std::string text = Text(f->edit);
  const std::string next = rule(text, f->range);
  if (next == text) return;
  clamping_ = true;
  SetText(m_hWnd, f->edit, next);
  clamping_ = false;
}

void CINOptionPage2::OnNumberChange(UINT id) { Reclamp(id, &keeperdata::ClampWhileTyping); }
void CINOptionPage2::OnNumberLeave(UINT id) { Reclamp(id, &keeperdata::ClampOnLeave); }

void CINOptionPage2::OnBrowse() {
  std::string folder;
  if (BrowseForFolder(&folder, "ﾌｫﾙﾀﾞの参照(&L)", true, m_hWnd, Text(1112))) SetText(m_hWnd, 1112, folder);
}

void CINOptionPage2::OnDeleteAll() {
  if (ShowResourceMessage(3245) == IDYES) desk().DeleteAllCacheData();
}

void CINOptionPage2::OnRestore() {
  if (ShowResourceMessage(3246) == IDYES) desk().RestoreCacheData();
}

bool CINOptionPage2::CheckFolder() {
  const std::string folder = Text(1112);
  if (strcasecmp(folder.c_str(), loadedFolder.c_str()) == 0) return true;
  bool ok = false;
  if (folder.empty()) {
    ShowResourceMessage(3275);
  } else if (ShowResourceMessage(3247) == IDYES) {
    ok = desk().ChangeCacheDir(folder) != FALSE;
    if (!ok) ShowResourceMessage(3248);
    // The folder is moved now; a second OK must not move it again.
    if (ok) loadedFolder = folder;
  }
  return ok;
}

void CINOptionPage2::Save() {
  auto number = [this](int id) {
    std::string t = Text(id).substr(0, 16);
    return static_cast<DWORD>(std::strtoul(t.c_str(), nullptr, 10));
  };
  desk().RegSaveCacheMode(static_cast<DWORD>(Mode()));
  desk().RegSaveCacheDays(number(1065));
  desk().RegSaveMaxCacheSize(number(1060));
  desk().RegSaveMinCacheFreeSpace(number(1004));
}

void CINOptionPage3::Fill() { SetText(m_hWnd, 1118, desk().RegLoadMailAddress()); }

void CINOptionPage3::Save() { desk().RegSaveMailAddress(Text(1118)); }

// Connection: 1120 no dialling (stored 2), 1121 dialling (stored 0).
BEGIN_MESSAGE_MAP(CINOptionPage4, CINOptionPageCommon)
  ON_BN_CLICKED(1120, OnNoDial)
  ON_BN_CLICKED(1121, OnDial)
  ON_BN_CLICKED(1025, OnTimerDialup)
  ON_CBN_SELCHANGE(1072, OnEntry)
  ON_EN_CHANGE(1002, OnUserChange)
  ON_EN_CHANGE(1003, OnPasswordChange)
END_MESSAGE_MAP()

void CINOptionPage4::Fill() {
  const keeperdata::ConnectionSettings cs = keeperdata::LoadConnectionSettings(&desk());
  CheckDlgButton(1025, cs.timerDialup ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(1026, cs.timerDisconnect ? BST_CHECKED : BST_UNCHECKED);
  ::CheckRadioButton(m_hWnd, 1120, 1121, cs.dial ? 1121 : 1120);
}

void CINOptionPage4::UpdateEnabling() {
  const bool dial = IsDlgButtonChecked(1121) == BST_CHECKED;
  const bool entries = dial && IsDlgButtonChecked(1025) == BST_CHECKED;
  Enable(1025, dial);
  for (int id : {1026, 1072, 1002, 1003, 1073, 1074, 1075}) Enable(id, entries);
  if (entries && !entriesLoaded_ && SendDlgItemMessage(1072, CB_GETCOUNT) == 0) LoadEntries();
}

void CINOptionPage4::LoadEntries() {
  entriesLoaded_ = true;
  if (!entries_.m_hWnd) entries_.SubclassDlgItem(1072, this);
  for (const std::string& name : keeperdata::DialupEntries()) entries_.AddString(name.c_str());
  if (SendDlgItemMessage(1072, CB_GETCOUNT) == 0) return;
  SendDlgItemMessage(1072, CB_SETCURSEL, 0);
  const std::string stored = keeperdata::LoadConnectionSettings(&desk()).entry;
  if (!stored.empty()) {
    LRESULT i = SendDlgItemMessage(1072, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(stored.c_str()));
    if (i >= 0) SendDlgItemMessage(1072, CB_SETCURSEL, static_cast<WPARAM>(i));
  }
  ShowCredentials();
}

void CINOptionPage4::ShowCredentials() {
  std::string entry = SelectedItem(m_hWnd, 1072), user, password;
  // A pair that does not open shows empty fields.
  keeperdata::LoadEntryCredentials(entry, &user, &password);
  cutting_ = true;
  SetText(m_hWnd, 1002, user);
  SetText(m_hWnd, 1003, password);
  cutting_ = false;
}

void CINOptionPage4::OnNoDial() { UpdateEnabling(); }

void CINOptionPage4::OnDial() {
  if (!desk().LoadDialup()) {
    ShowResourceMessage(3290);
    ::CheckRadioButton(m_hWnd, 1120, 1121, 1120);
  }
  UpdateEnabling();
}

void CINOptionPage4::OnTimerDialup() { UpdateEnabling(); }

void CINOptionPage4::OnEntry() { ShowCredentials(); }

void CINOptionPage4::Cut(int id, std::string (*cut)(const std::string&)) {
  if (cutting_) return;
  const std::string text = Text(id);
  const std::string next = cut(text);
  if (next == text) return;
  cutting_ = true;
  SetText(m_hWnd, id, next);
  cutting_ = false;
}

void CINOptionPage4::OnUserChange() { Cut(1002, &keeperdata::CutUserName); }
void CINOptionPage4::OnPasswordChange() { Cut(1003, &keeperdata::CutPassword); }

void CINOptionPage4::Save() {
  keeperdata::ConnectionSave s;
  s.settings.dial = IsDlgButtonChecked(1121) == BST_CHECKED;
  s.settings.timerDialup = IsDlgButtonChecked(1025) == BST_CHECKED;
  s.settings.timerDisconnect = IsDlgButtonChecked(1026) == BST_CHECKED;
  s.timerDialupEnabled = ::IsWindowEnabled(::GetDlgItem(m_hWnd, 1025)) != FALSE;
  s.entryControlsEnabled = ::IsWindowEnabled(::GetDlgItem(m_hWnd, 1072)) != FALSE;
  s.hasSelection = SendDlgItemMessage(1072, CB_GETCURSEL) >= 0;
  s.settings.entry = SelectedItem(m_hWnd, 1072);
  s.user = keeperdata::CutUserName(Text(1002));
  s.password = keeperdata::CutPassword(Text(1003));
  keeperdata::SaveConnectionSettings(&desk(), s, GetTickCount());
  // The password is no longer needed in this copy.
  std::fill(s.password.begin(), s.password.end(), '\0');
}

// ---- the sheet

CINOptionSheet::CINOptionSheet(CWnd* parent) : CPropertySheet("ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ", parent) {
  m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
  AddPage(&page1);
  AddPage(&page2);
  AddPage(&page3);
  AddPage(&page4);
  const int page = keeperdata::ReadActivePage();
  SetActivePage(page - 1);
}

CINOptionSheet::~CINOptionSheet() {
  if (created_) desk.TerminateCacheData();
  desk.Release();
}

void CINOptionSheet::SheetCreated() {
  if (created_ || !m_hWnd) return;
  created_ = true;
  ::SetDlgItemTextA(m_hWnd, IDOK, "OK");
  ::SetDlgItemTextA(m_hWnd, IDCANCEL, "ｷｬﾝｾﾙ");
  ::SetDlgItemTextA(m_hWnd, IDHELP, "ﾍﾙﾌﾟ(&H)");
  desk.InitCacheData();
}

bool CINOptionSheet::Save() {
  // The edit that had the focus applies its leaving rule first.
  if (HWND ok = ::GetDlgItem(m_hWnd, IDOK)) ::SetFocus(ok);
  if (shown[1] && !page2.CheckFolder()) {
    SetActivePage(&page2);
    FocusControl(page2.m_hWnd, 1112);
    mayClose = false;
    return false;
  }
  mayClose = true;
  if (shown[0]) page1.Save();
  if (shown[1]) page2.Save();
  if (shown[2]) page3.Save();
  if (shown[3]) page4.Save();
  keeperdata::WriteActivePage(current);
  return true;
}

void RunInternetOptionsCommand() {
  CINOptionSheet sheet;
  sheet.DoModal();
}

// ---- help, home page, tutorial

void RunHelpCommand() {
  HWND main = MainWindowHandle();
  WinHelpA(main, kHelpFile, 0x0102 /* HELP_COMMAND */, reinterpret_cast<ULONG_PTR>("NS()"));
  WinHelpA(main, kHelpFile, 0x0001 /* HELP_CONTEXT */, 3051);
}

void RunScreenHelpCommand() { ShowContextHelp(3052); }

void RunHomePageCommand() {
  const std::string address = keeperdata::HomePageAddress();
  ShellExecuteA(MainWindowHandle(), "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  Sleep(1000);
}

void RunTutorialCommand() {
  const std::string program = keeperdata::TutorialProgram();
  if (program.empty()) return;
  // A program is started with its own path as the whole argument vector, never through the
  // shell's document opener (which refuses programs).
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (CreateProcessA(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    pel::win32::UniqueHandle thread(pi.hThread), process(pi.hProcess);  // not waited for
  }
}

void CKVTLDBDoc::OnOptions() { RunOptionsCommand(*this); }
void CKVTLDBDoc::OnInternetOptions() { RunInternetOptionsCommand(); }
void CKVTLDBDoc::OnHelpIndex() { RunHelpCommand(); }
void CKVTLDBDoc::OnScreenHelp() { RunScreenHelpCommand(); }
void CKVTLDBDoc::OnHomePage() { RunHomePageCommand(); }
void CKVTLDBDoc::OnTutorial() { RunTutorialCommand(); }

}  // namespace boxkeeper
