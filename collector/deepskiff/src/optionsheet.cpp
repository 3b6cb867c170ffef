/*
 * Runs the modal property sheet that edits the settings under kSettingsKey, along with the proxy,
 * excluded-URL and folder dialogs opened from it. Pages share one dialog procedure,
 * CKeelPage::Proc, which finds the page object through DWLP_USER and calls Init to load the
 * controls, Command on control notifications, and Write when the sheet sends PSN_APPLY. Pending
 * edits live in the controls themselves, except the proxy rows, the bypass text and the dial
 * entry, which wait in page members until Write. The global g_sheet names the running sheet and
 * must be set before the pages are created. RunOptionsSheet is the entry point and reports whether
 * the local proxy port changed.
 */
#include "gdi/owned.h"
#include "optionsheet.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "prompts.h"
#include "settings.h"
#include "spoolwalk.h"
#include "urltools.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "user/user.h"
#include "win32/filesystem.h"
#include "win32/library.h"
#include "win32/path.h"

namespace deepskiff {
namespace {

constexpr char kHelpFile[] = "deepskiff.HLP>proc1";
constexpr char kNoDialup[] = "ダイヤルアップ機能が使用できません。";
constexpr char kNoSpool[] = "ファイルの保存先が設定されていません。";
constexpr char kNoCacheFolder[] = "キャッシュの保存先が設定されていません。";

// ---- settings

DWORD Value(const char* name, DWORD fallback, bool* present = nullptr) {
  // A load that does not report ERROR_SUCCESS yields the fallback, so a value that was never
  // stored reads as the default given at the call. Init methods rely on this instead of testing
  // for a first run.
  DWORD v = fallback;
  const bool found = RegLoadDWord(HKEY_CURRENT_USER, kSettingsKey, name, &v) == ERROR_SUCCESS;
  if (present) *present = found;
  return found ? v : fallback;
}
void Save(const char* name, DWORD v) { RegSaveDWord(HKEY_CURRENT_USER, kSettingsKey, name, v); }
// The load's result is not passed on, so a caller cannot tell a value that is absent from one that
// is blank.
std::string Str(const char* name) {
  CAccString s;
  RegLoadSZ(HKEY_CURRENT_USER, kSettingsKey, name, s);
  return static_cast<const char*>(s);
}
void SaveStr(const char* name, const std::string& text) { RegSaveSZ(HKEY_CURRENT_USER, kSettingsKey, name, text.c_str()); }

// ---- controls

void Check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// One button of a group checked: the groups' ids do not run in order.
void Radio(HWND page, std::initializer_list<int> ids, int chosen) {
  // Ids left out of the list keep their old state, so a call has to name the whole group. Setting
  // the check this way sends no BN_CLICKED; controls that depend on the choice must be enabled
  // separately.
  for (int id : ids) Check(page, id, id == chosen);
}
void Enable(HWND page, std::initializer_list<int> ids, bool on) {
  for (int id : ids) EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}
// The buffer gets one extra byte for the terminator and is then cut at the first NUL: "abc" gives
// n = 3, four bytes, and a string of 3. A control that does not exist gives an empty string.
std::string ItemText(HWND page, int id) {
  HWND h = GetDlgItem(page, id);
  const int n = h ? GetWindowTextLengthA(h) : 0;
  std::string s(static_cast<size_t>(n) + 1, '\0');
  if (h) GetWindowTextA(h, s.data(), n + 1);
  s.resize(std::strlen(s.c_str()));
  return s;
}
void Limit(HWND page, int id, int chars) { SendDlgItemMessageA(page, id, EM_LIMITTEXT, static_cast<WPARAM>(chars), 0); }
// The range goes in before the position because the spin pulls a position into its current range.
// A stored 20000 with the range 0 to 9999 therefore shows as 9999.
void SetSpin(HWND page, int spin, int lo, int hi, int pos) {
  SendDlgItemMessageA(page, spin, UDM_SETRANGE32, static_cast<WPARAM>(lo), hi);
  SendDlgItemMessageA(page, spin, UDM_SETPOS32, 0, pos);
}
// The spin takes its position from the text of its edit box and sets the BOOL when that text is no
// valid number in range. Without the bad argument the caller simply gets the position returned.
int SpinPos(HWND page, int spin, BOOL* bad = nullptr) {
  BOOL error = FALSE;
  int pos = static_cast<int>(SendDlgItemMessageA(page, spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)));
  if (bad) *bad = error;
  return pos;
}
// LB_GETTEXTLEN does not count the terminator, hence the extra byte. An error result (negative)
// leaves a one-byte buffer and so an empty row.
std::string ListRow(HWND page, int id, int i) {
  const LRESULT len = SendDlgItemMessageA(page, id, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  std::string row(len > 0 ? static_cast<size_t>(len) + 1 : 1, '\0');
  SendDlgItemMessageA(page, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(row.data()));
  row.resize(std::strlen(row.c_str()));
  return row;
}
// CB_RESETCONTENT clears the edit part of a combo box together with its rows, so callers put the
// text back after this call, not before.
void ComboRows(HWND page, int id, const std::vector<std::string>& rows) {
  SendDlgItemMessageA(page, id, CB_RESETCONTENT, 0, 0);
  for (const std::string& r : rows) SendDlgItemMessageA(page, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(r.c_str()));
}
std::vector<std::string> ComboList(HWND page, int id) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const LRESULT len = SendDlgItemMessageA(page, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    std::string s(len > 0 ? static_cast<size_t>(len) + 1 : 1, '\0');
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
    s.resize(std::strlen(s.c_str()));
    out.push_back(s);
  }
  return out;
}

// A history of five values "Name", "Name2" ... "Name5" (the first named `first`).
std::vector<std::string> History(const char* first, const char* stem) {
  // Five rows come back even when some values are blank, so a combo box filled from this can hold
  // blank rows.
  std::vector<std::string> rows{Str(first)};
  for (int i = 2; i <= 5; ++i) rows.push_back(Str((std::string(stem) + std::to_string(i)).c_str()));
  return rows;
}
// All five values are written on each call. Two rows fill the first two names and blank the other
// three, so no old entry survives behind a shorter list; rows past the fifth are dropped.
void SaveHistory(const char* first, const char* stem, const std::vector<std::string>& rows) {
  for (size_t i = 0; i < 5; ++i) {
    const std::string value = i < rows.size() ? rows[i] : std::string();
    // The second row has i = 1 and goes to the name ending in 2, hence i + 1. The temporary name
    // string lives until the whole call is done, so its c_str() stays valid.
    SaveStr(i == 0 ? first : (std::string(stem) + std::to_string(i + 1)).c_str(), value);
  }
}
// The text to the top of the list, a row equal to it apart from letter case removed first.
std::vector<std::string> ToTop(std::vector<std::string> rows, const std::string& text) {
  // Example: rows A, b, C with the text "B" become B, A, C. The spelling just entered replaces the
  // older one.
  rows.erase(std::remove_if(rows.begin(), rows.end(),
                            [&](const std::string& r) { return strcasecmp(r.c_str(), text.c_str()) == 0; }),
             rows.end());
  rows.insert(rows.begin(), text);
  return rows;
}

// An empty result stands for a cancelled dialog as well as an empty path; callers then leave their
// edit box alone.
std::string ChooseFolder(HWND owner, const std::string& start) {
  COpenDirDlg dlg(start, owner);
  return dlg.DoModal() == IDOK ? dlg.Path() : std::string();
}

// A folder a maintenance button works on: empty and missing folders are told.
bool UsableFolder(HWND owner, const std::string& folder) {
  // False means the user has already been told why, and the caller must stop: what follows in the
  // callers deletes or copies files. The tests run from empty to missing to refused, so the prompt
  // names the first reason that applies.
  if (folder.empty()) {
    Prompt(owner, kNoSpool, MB_OK | MB_ICONWARNING);
    return false;
  }
  if (!FolderExists(folder)) {
    Prompt(owner, folder + " フォルダは存在しません", MB_OK | MB_ICONWARNING);
    return false;
  }
  // The root and the home folder are never walked, whatever the setting says.
  if (IsRefusedSpoolTop(folder)) {
    Prompt(owner, folder + " フォルダは保存先にできません。", MB_OK | MB_ICONWARNING);
    return false;
  }
  return true;
}

// CKeelPage::Proc also reads this to decide what the lParam of WM_INITDIALOG is, so it has to be
// right before any page window is created.
CKeelSheet* g_sheet = nullptr;  // the sheet being run (one at a time: it is modal)

}  // namespace

// ---- the page protocol

CKeelPage::~CKeelPage() {
  // A window that outlives its page (a standalone page) no longer reaches it.
  if (hwnd_ && IsWindow(hwnd_)) {
    // The pointer is cleared before DestroyWindow because that call sends WM_DESTROY back into
    // Proc. Proc then finds null and returns without touching an object whose derived part is
    // already gone.
    SetWindowLongPtrA(hwnd_, DWLP_USER, 0);
    DestroyWindow(hwnd_);
  }
}

// Here lParam is the page itself, not a sheet record. Proc reads it that way only while g_sheet is
// null, so no sheet may be running when this is called.
HWND CKeelPage::CreateStandalone(HWND parent) {
  UseResources();
  return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(dialogId_), parent, Proc, reinterpret_cast<LPARAM>(this));
}

void CKeelPage::Modified() {
  // Filling the controls in Init raises change notifications of its own. Until ready_ is set they
  // are ignored, so a freshly opened page does not count as edited.
  if (!ready_) return;
  modified_ = true;
  // PSM_CHANGED makes the sheet enable its Apply button.
  if (HWND sheet = GetParent(hwnd_)) SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(hwnd_), 0);
}

INT_PTR CALLBACK CKeelPage::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // In a sheet the page record comes; standalone, the page itself.
    CKeelPage* self = reinterpret_cast<CKeelPage*>(lParam);
    // The sheet hands over a PROPSHEETPAGEA whose lParam DoModal set to the page pointer. It is
    // compared with the pages of the running sheet to find the matching object.
    if (g_sheet && lParam) {
      auto* psp = reinterpret_cast<PROPSHEETPAGEA*>(lParam);
      for (size_t i = 0; i < g_sheet->PageCount(); ++i)
        if (reinterpret_cast<LPARAM>(g_sheet->Page(i)) == psp->lParam) self = g_sheet->Page(i);
    }
    // The pointer and hwnd_ are stored before Init, since Init works through hwnd_ and the
    // controls it fills send WM_COMMAND back here while it is still running.
    SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->hwnd_ = hwnd;
    self->Init();
    self->ready_ = true;
    return TRUE;
  }
  auto* self = reinterpret_cast<CKeelPage*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG or after WM_DESTROY find no page and get the default
  // handling.
  if (!self) return FALSE;
  switch (msg) {
    case WM_DESTROY:
      // With hwnd_ null the destructor knows that the window is already gone.
      self->hwnd_ = nullptr;
      SetWindowLongPtrA(hwnd, DWLP_USER, 0);
      return FALSE;
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      // Command is not held back by ready_, so it also runs for notifications raised during Init.
      // Handlers must cope with a page that is only partly filled.
      self->Command(id, code);
      // Codes are shared between control kinds: CBN_SELCHANGE and LBN_SELCHANGE are both 1, so
      // picking a row in a list box marks the page as changed too. Any button click does the same,
      // which covers text that a button's handler puts into a box.
      if (code == BN_CLICKED || code == EN_CHANGE || code == CBN_SELCHANGE || code == CBN_EDITCHANGE) self->Modified();
      return TRUE;
    }
    case WM_NOTIFY: {
      auto* h = reinterpret_cast<NMHDR*>(lParam);
      // Returning FALSE lets the spin go ahead with the step; a nonzero result would block it.
      if (h->code == UDN_DELTAPOS) {
        self->Modified();
        return FALSE;
      }
      // The sheet remembers the page shown last so that the next run can open on it.
      if (h->code == PSN_SETACTIVE && g_sheet) g_sheet->NoteActive(self);
      // The sheet sends this only to pages whose window was created, so settings on a page the
      // user never opened stay as stored. The answer goes through DWLP_MSGRESULT, and it is
      // PSNRET_NOERROR even if Write has prompted about a value, so a prompt does not keep the
      // sheet open.
      if (h->code == PSN_APPLY) {
        self->Write();
        SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, PSNRET_NOERROR);
        return TRUE;
      }
      if (h->code == PSN_HELP && self->help_) WinHelpA(hwnd, kHelpFile, HELP_CONTEXT, self->help_);
      return FALSE;
    }
  }
  return FALSE;
}

// ---- method

void CPropPageHouhou::Init() {
  HWND p = hwnd_;
  DWORD layer = Value("Layer", 1);
  // The spin covers 1 to 99; a stored 0, or 100 and above, becomes 1 instead of the nearest limit.
  if (layer == 0 || layer >= 100) layer = 1;
  Limit(p, 1012, 2);
  SetSpin(p, 1013, 1, 99, static_cast<int>(layer));
  const DWORD domain = Value("DomainCheck", 1);
  Radio(p, {1014, 1015, 1019}, domain == 1 ? 1014 : domain == 2 ? 1015 : 1019);
  // Box 1004 applies to the first two choices only. Command repeats this rule when the user
  // switches.
  Enable(p, {1004}, domain == 1 || domain == 2);
  Check(p, 1001, Value("Password", 0) == 1);
  Check(p, 1004, Value("UnderLink", 0) == 1);
  Check(p, 1062, Value("Cookie", 0) == 1);
  // Boxes 1002 and 1009 exclude each other: the ticked one disables the other. If both values are
  // stored as 1, NoCache wins, and the next Write stores LastModify as 0.
  if (Value("NoCache", 0) == 1) {
    Check(p, 1002, true);
    Check(p, 1009, false);
    Enable(p, {1009}, false);
  } else if (Value("LastModify", 0) == 1) {
    Check(p, 1009, true);
    Check(p, 1002, false);
    Enable(p, {1002}, false);
  }
  // Bit i belongs to bits[i]. The default 3 is binary 00011 and ticks 1003 and 1005.
  const DWORD tags = Value("TagType", 3);
  const int bits[] = {1003, 1005, 1006, 1007, 1008};
  for (int i = 0; i < 5; ++i) Check(p, bits[i], (tags >> i) & 1);
  Limit(p, 1025, 4);
  SetSpin(p, 1040, 0, 9999, static_cast<int>(Value("LimitSize", 0)));
}

void CPropPageHouhou::Command(int id, int code) {
  if (code != BN_CLICKED) return;
  if (id == 1014 || id == 1015) Enable(hwnd_, {1004}, true);
  if (id == 1019) Enable(hwnd_, {1004}, false);
  // A ticked box disables its counterpart and clearing it enables the other again, so at most one
  // of the two can be ticked by the user.
  if (id == 1002) Enable(hwnd_, {1009}, !Checked(hwnd_, 1002));
  if (id == 1009) Enable(hwnd_, {1002}, !Checked(hwnd_, 1009));
}

void CPropPageHouhou::Write() {
  HWND p = hwnd_;
  Save("Layer", static_cast<DWORD>(SpinPos(p, 1013)));
  // Inverse of the mapping in Init: 1014 gives 1, 1015 gives 2, and 1019 gives 3.
  Save("DomainCheck", Checked(p, 1014) ? 1 : Checked(p, 1015) ? 2 : 3);
  Save("Password", Checked(p, 1001));
  Save("UnderLink", Checked(p, 1004));
  Save("NoCache", Checked(p, 1002));
  Save("Cookie", Checked(p, 1062));
  // The order must match the table in Init, or stored bits would come back on other boxes. Ticking
  // 1003 and 1006 gives 1 + 4 = 5.
  const int bits[] = {1003, 1005, 1006, 1007, 1008};
  DWORD tags = 0;
  for (int i = 0; i < 5; ++i) tags |= Checked(p, bits[i]) ? 1u << i : 0;
  Save("TagType", tags);
  Save("LimitSize", static_cast<DWORD>(SpinPos(p, 1040)));
  Save("LastModify", Checked(p, 1009));
}

// ---- file saving

void CPropPageSpool::Init() {
  HWND p = hwnd_;
  ComboRows(p, 1020, History("SpoolDir", "SpoolDir"));
  // Set after ComboRows, whose reset empties the edit part.
  SetDlgItemTextA(p, 1020, Str("SpoolDir").c_str());
  const DWORD mode = Value("WriteMode", 1);
  // The ids do not follow the values: 2 selects 1019, while 3 and anything unknown select 1015.
  // Write maps them back the same way.
  Radio(p, {1014, 1015, 1019}, mode == 1 ? 1014 : mode == 2 ? 1019 : 1015);
  Check(p, 1002, Value("MakeDir", 0) == 1);
  Check(p, 1003, Value("SyncDate", 0) == 1);
  if (Value("ConvCache", 0) == 1) {
    Check(p, 1001, true);
    // Ticking the box from code sends no click, so the handler is called by hand. It must come
    // after the radio group is set, because it may move the choice.
    Command(1001, BN_CLICKED);
  }
}

void CPropPageSpool::Command(int id, int code) {
  HWND p = hwnd_;
  if (code != BN_CLICKED) return;
  if (id == 1001) {
    const bool on = Checked(p, 1001);
    // Choice 1015 is not offered together with box 1001, so it moves to 1014 before the button is
    // disabled. A stored WriteMode of 3 with ConvCache 1 thus opens on 1014 and is saved as 1.
    if (on && Checked(p, 1015)) Radio(p, {1014, 1015, 1019}, 1014);
    Enable(p, {1015}, !on);
  } else if (id == 1016) {
    const std::string chosen = ChooseFolder(p, ItemText(p, 1020));
    if (!chosen.empty()) SetDlgItemTextA(p, 1020, chosen.c_str());
  } else if (id == 1017) {
    // The folder comes from the text on the page, applied or not. Deleting starts only after
    // UsableFolder has accepted it and the user has answered yes to a question that names it.
    const std::string folder = Trim(ItemText(p, 1020));
    if (!UsableFolder(p, folder)) return;
    if (!AskYesNo(p, folder + " フォルダのファイルを全て削除してもいいですか？")) return;
    Prompt(p, DeleteAllFiles(folder) ? "削除しました。" : "すべてのファイルを削除できませんでした。", MB_OK | MB_ICONINFORMATION);
  }
}

void CPropPageSpool::Write() {
  HWND p = hwnd_;
  const std::string text = Trim(ItemText(p, 1020));
  bool store = true;
  // MakeFolderLevels must succeed before a folder enters the history. When it fails the stored
  // history stays as it was, but the other settings of the page are still saved below; an empty
  // text skips the attempt.
  if (!text.empty() && !MakeFolderLevels(text)) {
    Prompt(p, "フォルダ名が不適切です。", MB_OK | MB_ICONWARNING);
    store = false;
  }
  if (store) {
    std::vector<std::string> rows = ComboList(p, 1020);
    if (!text.empty()) rows = ToTop(rows, text);
    SaveHistory("SpoolDir", "SpoolDir", rows);
    // Five loaded rows plus a new one make six after ToTop. Cutting the list to five keeps the
    // combo box in line with what SaveHistory has just stored.
    ComboRows(p, 1020, std::vector<std::string>(rows.begin(), rows.begin() + std::min<size_t>(rows.size(), 5)));
    SetDlgItemTextA(p, 1020, text.c_str());
  }
  Save("WriteMode", Checked(p, 1014) ? 1 : Checked(p, 1019) ? 2 : 3);
  Save("ConvCache", Checked(p, 1001));
  Save("MakeDir", Checked(p, 1002));
  Save("SyncDate", Checked(p, 1003));
}

// ---- cache

void CPropPageCache::Init() {
  HWND p = hwnd_;
  ComboRows(p, 1020, History("CacheDir", "CacheDir"));
  CAccString dir;
  // The text shown comes from RegLoadCacheDir, not from the first history row.
  RegLoadCacheDir(dir);
  SetDlgItemTextA(p, 1020, static_cast<const char*>(dir));
  SetSpin(p, 1013, 1, 1000, static_cast<int>(RegLoadMaxCacheSize()));
  SetSpin(p, 1040, 1, 1000, static_cast<int>(RegLoadMinCacheFreeSpace()));
}

void CPropPageCache::Command(int id, int code) {
  HWND p = hwnd_;
  if (code != BN_CLICKED) return;
  if (id == 1016) {
    const std::string chosen = ChooseFolder(p, ItemText(p, 1020));
    if (!chosen.empty()) SetDlgItemTextA(p, 1020, chosen.c_str());
    return;
  }
  // Past this point only the two maintenance buttons remain: 1017 deletes the cache data, 1018
  // calls RestoreCacheData. Both need a folder text and a yes.
  if (id != 1017 && id != 1018) return;
  const std::string folder = Trim(ItemText(p, 1020));
  if (folder.empty()) {
    Prompt(p, kNoCacheFolder, MB_OK | MB_ICONWARNING);
    return;
  }
  const std::string question = id == 1017 ? folder + "のキャッシュを全て削除してもいいですか？"
                                          : std::string("キャッシュの整理を開始します。よろしいですか？");
  if (!AskYesNo(p, question)) return;
  // SetCursor returns the former cursor, which is put back once the work is done and before the
  // prompt appears.
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  if (id == 1017) DeleteAllCacheData();
  else RestoreCacheData();
  SetCursor(old);
  Prompt(p, id == 1017 ? "削除しました。" : "整理が終わりました。", MB_OK | MB_ICONINFORMATION);
}

void CPropPageCache::Write() {
  HWND p = hwnd_;
  const std::string text = Trim(ItemText(p, 1020));
  // An empty text is stored as it is, without trying to make a folder. Any other text reaches
  // RegSaveCacheDir only after MakeFolderLevels has succeeded.
  if (text.empty()) {
    RegSaveCacheDir("");
  } else if (!MakeFolderLevels(text)) {
    Prompt(p, kNoCacheFolder, MB_OK | MB_ICONWARNING);
  } else {
    RegSaveCacheDir(text.c_str());
  }
  std::vector<std::string> rows = ComboList(p, 1020);
  if (!text.empty()) rows = ToTop(rows, text);
  SaveHistory("CacheDir", "CacheDir", rows);
  RegSaveMaxCacheSize(static_cast<DWORD>(SpinPos(p, 1013)));
  RegSaveMinCacheFreeSpace(static_cast<DWORD>(SpinPos(p, 1040)));
}

// ---- proxy

namespace {
// The index ties four arrays together: these names, the two id tables below and the page's rows.
// Index 2 is gopher in all of them, so a change of order has to be made everywhere at once.
const char* const kProtocols[4] = {"http", "https", "gopher", "ftp"};

// Mode 1 enables the button that opens the manual dialog, mode 2 the controls around the automatic
// setup URL, and mode 0 neither.
void ProxyModeControls(HWND p, int mode) {
  Enable(p, {1016}, mode == 1);
  Enable(p, {1067, 1068, 1012, 1017}, mode == 2);
}

// Borrowed pointers to the caller's data. The struct sits on the stack of EditManualProxy, which
// is enough because the dialog is modal.
struct ProxyEdit {
  ProxyRow* rows;
  std::string* bypass;
};
// Dialog rows in the order of kProtocols: host and port controls.
const int kHostIds[4] = {1012, 1061, 1026, 1028};
const int kPortIds[4] = {1025, 1060, 1027, 1029};

INT_PTR CALLBACK ManualProxyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* e = reinterpret_cast<ProxyEdit*>(lParam);
    for (int i = 0; i < 4; ++i) {
      SetDlgItemTextA(hwnd, kHostIds[i], e->rows[i].host.c_str());
      SetDlgItemTextA(hwnd, kPortIds[i], std::to_string(e->rows[i].port).c_str());
    }
    SetDlgItemTextA(hwnd, 1030, e->bypass->c_str());
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    auto* e = reinterpret_cast<ProxyEdit*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    // The caller's rows and bypass text are written on OK alone, so Cancel leaves them as they
    // were.
    if (LOWORD(wParam) == IDOK && e) {
      for (int i = 0; i < 4; ++i) {
        e->rows[i].host = Trim(ItemText(hwnd, kHostIds[i]));
        // strtoul stops at the first character that is no digit: "8080x" gives 8080, and an empty
        // box gives 0.
        e->rows[i].port = static_cast<DWORD>(std::strtoul(ItemText(hwnd, kPortIds[i]).c_str(), nullptr, 10));
      }
      *e->bypass = ItemText(hwnd, 1030);
    }
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// The array must hold four rows. Nothing is stored in the registry here; true means that the
// caller's data now holds the dialog's values.
bool EditManualProxy(HWND owner, ProxyRow rows[4], std::string* bypass) {
  UseResources();
  ProxyEdit e{rows, bypass};
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(252), owner, ManualProxyProc, reinterpret_cast<LPARAM>(&e)) == IDOK;
}

void CPropPageProxy::Init() {
  HWND p = hwnd_;
  const DWORD mode = RegLoadUseProxyEx(FALSE);
  // Values other than 1 and 2 are treated as 0.
  const int m = mode == 1 ? 1 : mode == 2 ? 2 : 0;
  Radio(p, {1014, 1015, 1019}, m == 0 ? 1014 : m == 1 ? 1015 : 1019);
  ProxyModeControls(p, m);
  // The rows and the bypass text have no controls on this page. They are kept in members, changed
  // by the manual dialog and stored by Write.
  for (int i = 0; i < 4; ++i) {
    CAccString host;
    DWORD port = 0;
    RegLoadProtocolData(kProtocols[i], host, &port, FALSE);
    rows[i].host = static_cast<const char*>(host);
    rows[i].port = port;
  }
  CAccString text;
  RegLoadNoProxy(text, FALSE);
  bypass = static_cast<const char*>(text);
  CAccString url;
  RegLoadAutoProxyURL(url, FALSE);
  SetDlgItemTextA(p, 1012, static_cast<const char*>(url));
}

void CPropPageProxy::Command(int id, int code) {
  HWND p = hwnd_;
  if (code != BN_CLICKED) return;
  if (id == 1014 || id == 1015 || id == 1019) ProxyModeControls(p, id == 1014 ? 0 : id == 1015 ? 1 : 2);
  if (id == 1016 && EditManualProxy(p, rows, &bypass)) Modified();
  if (id == 1017) {
    std::string url = ItemText(p, 1012);
    if (url.size() > 1023) url.resize(1023);
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // The setup file is tried with the URL now in the box, before it is stored. Any result but 1
    // brings the prompt, and the text stays for the user to correct.
    const int r = EntryAutoProxy(url.c_str(), TRUE, FALSE);
    SetCursor(old);
    if (r != 1) Prompt(p, "自動設定ファイルを読み込めませんでした。", MB_OK | MB_ICONWARNING);
  }
}

void CPropPageProxy::Write() {
  HWND p = hwnd_;
  RegSaveUseProxyEx(Checked(p, 1014) ? 0 : Checked(p, 1015) ? 1 : 2);
  // The rows are saved whatever mode is chosen, so switching away from manual mode does not lose
  // them.
  for (int i = 0; i < 4; ++i) RegSaveProtocolData(kProtocols[i], rows[i].host.c_str(), rows[i].port);
  RegSaveNoProxy(bypass.c_str());
  RegSaveAutoProxyURL(ItemText(p, 1012).c_str());
}

// ---- connect

namespace {
#pragma pack(push, 1)
// The library fills an array of these, so the stride must be exact: 4 bytes of flag and 256 of
// name make 260, which the static_assert pins.
struct EntryItem {
  int32_t connected;
  char name[256];
};
#pragma pack(pop)
static_assert(sizeof(EntryItem) == 260, "a phonebook record");
// The library sets both fields; the array it allocates is released by PhonebookEntries.
struct EntryArray {
  int32_t count;
  EntryItem* items;
};

// The dial-up library's entry names (empty when it cannot be had).
std::vector<std::string> PhonebookEntries() {
  std::vector<std::string> names;
  HMODULE lib = LoadLibraryA("phoneline.dll");
  using GetAll = int (*)(EntryArray*);
  auto fn = lib ? reinterpret_cast<GetAll>(GetProcAddress(lib, "DGetEntryAll")) : nullptr;
  EntryArray list{0, nullptr};
  // The list counts only if the function was found, returned 0 and supplied an array. In the other
  // cases the result is an empty list, not an error.
  if (fn && fn(&list) == 0 && list.items) {
    // The count is capped at 4096, and strnlen stops at 256 bytes, so a name that fills its field
    // without a terminator is still read within the record.
    for (int i = 0; i < list.count && i < 4096; ++i) names.emplace_back(list.items[i].name, strnlen(list.items[i].name, 256));
    // The names are copied out before the array is freed.
    std::free(list.items);
  }
  return names;
}
}  // namespace

void CPropPageServer::EnableDial(bool on) {
  HWND p = hwnd_;
  Enable(p, {1001}, on);
  // Two levels: box 1001 follows the dial-up choice, while the entry list, the credentials and box
  // 1002 also need 1001 ticked. The tick must therefore be in place before this is called.
  const bool more = on && Checked(p, 1001);
  Enable(p, {1002, 1020, 1012, 1025}, more);
}

bool CPropPageServer::FillEntries() {
  SendDlgItemMessageA(hwnd_, 1020, CB_RESETCONTENT, 0, 0);
  for (const std::string& n : PhonebookEntries())
    SendDlgItemMessageA(hwnd_, 1020, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  // A start of -1 searches the list from its first row, ignoring letter case. An entry that is not
  // found gives CB_ERR, also -1, and passing that to CB_SETCURSEL clears the selection; the entry
  // member keeps its name.
  const LRESULT at = SendDlgItemMessageA(hwnd_, 1020, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(entry.c_str()));
  SendDlgItemMessageA(hwnd_, 1020, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
  return true;
}

// The credentials shown belong to the current entry, so callers set that member first.
void CPropPageServer::ShowCredentials() {
  std::string user, password;
  LoadDialCredentials(entry, &user, &password);
  SetDlgItemTextA(hwnd_, 1012, user.c_str());
  SetDlgItemTextA(hwnd_, 1025, password.c_str());
  std::fill(password.begin(), password.end(), '\0');
}

void CPropPageServer::Init() {
  HWND p = hwnd_;
  entry = Str("DialEntry");
  // Both boxes are set before EnableDial, which reads 1001.
  Check(p, 1001, Value("TimerDialup", 0) != 0);
  Check(p, 1002, Value("TimerDisconnect", 0) != 0);
  // A stored 0 means dial-up. If the dial-up functions cannot be loaded the page opens on 1015
  // instead, while the stored value stays until Write.
  const bool dial = RegLoadDialupConnect() == 0 && LoadDialup();
  Radio(p, {1014, 1015}, dial ? 1014 : 1015);
  EnableDial(dial);
  if (dial) FillEntries();
  ShowCredentials();
}

void CPropPageServer::Command(int id, int code) {
  HWND p = hwnd_;
  if (id == 1020 && code == CBN_SELCHANGE) {
    const LRESULT at = SendDlgItemMessageA(p, 1020, CB_GETCURSEL, 0, 0);
    if (at >= 0) {
      // A name is fetched only if it has fewer than 256 characters, which leaves room for its
      // terminator; a longer one leaves the entry empty.
      char name[260] = {};
      if (SendDlgItemMessageA(p, 1020, CB_GETLBTEXTLEN, static_cast<WPARAM>(at), 0) < 256)
        SendDlgItemMessageA(p, 1020, CB_GETLBTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(name));
      entry = name;
      ShowCredentials();
    }
    return;
  }
  if (code != BN_CLICKED) return;
  // The state of 1014 is passed rather than true, so ticking 1001 enables the lower controls only
  // while dial-up is chosen.
  if (id == 1001) EnableDial(Checked(p, 1014));
  if (id == 1015) EnableDial(false);
  if (id == 1014) {
    if (LoadDialup()) {
      FillEntries();
      EnableDial(true);
    } else {
      Prompt(p, kNoDialup, MB_OK | MB_ICONWARNING);
      // The click has already checked 1014. When loading fails the choice goes back to 1015, and
      // the focus follows it to the button that is now checked.
      Radio(p, {1014, 1015}, 1015);
      SetFocus(GetDlgItem(p, 1015));
      EnableDial(false);
    }
  }
}

void CPropPageServer::Write() {
  HWND p = hwnd_;
  // Loading is tried again here. If it fails, the user is told and the choice is saved as if
  // dial-up were off.
  if (Checked(p, 1014) && LoadDialup()) {
    RegSaveDialupConnect(0);
  } else {
    if (Checked(p, 1014)) Prompt(p, kNoDialup, MB_OK | MB_ICONWARNING);
    // Only a stored 0 is replaced, by 2. Any other value already means no dial-up on this page and
    // is kept as it is.
    if (RegLoadDialupConnect() == 0) RegSaveDialupConnect(2);
  }
  Save("TimerDialup", Checked(p, 1001));
  Save("TimerDisconnect", Checked(p, 1002));
  SaveStr("DialEntry", entry);
  // The password lives in this buffer only as long as the sealing takes.
  char password[64] = {};
  // Read straight into the array instead of through ItemText, which would leave a further copy in
  // a string. At most 63 characters fit beside the terminator.
  GetDlgItemTextA(p, 1025, password, sizeof password);
  SaveDialCredentials(entry, ItemText(p, 1012), password, GetTickCount());
  // Writing through a volatile pointer keeps the compiler from dropping the clearing as stores
  // that nobody reads.
  volatile char* wipe = password;
  for (size_t i = 0; i < sizeof password; ++i) wipe[i] = 0;
}

// ---- timer

namespace {
const int kDays[7] = {1006, 1007, 1008, 1009, 1062, 1063, 1064};  // Monday to Sunday: bits 2 to 128

// The first two and the last two characters are taken, whatever stands between them. ClockText
// pads with blanks, and atoi skips those: " 7: 5" gives 7 and 5. Text shorter than two characters
// gives 0 and 0.
void ClockSpins(HWND p, const std::string& text, int hourSpin, int minuteSpin) {
  int h = 0, m = 0;
  if (text.size() >= 2) {
    h = std::atoi(text.substr(0, 2).c_str());
    m = std::atoi(text.substr(text.size() - 2).c_str());
  }
  // An hour or minute out of range becomes 0 by itself, not the nearest limit: "25:10" shows 0 and
  // 10.
  SetSpin(p, hourSpin, 0, 23, h >= 0 && h <= 23 ? h : 0);
  SetSpin(p, minuteSpin, 0, 59, m >= 0 && m <= 59 ? m : 0);
}
std::string ClockText(HWND p, int hourSpin, int minuteSpin) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%2d", SpinPos(p, hourSpin), SpinPos(p, minuteSpin));
  return text;
}
}  // namespace

void CPropPageTimer::Init() {
  HWND p = hwnd_;
  for (int id : {1012, 1025, 1026, 1027}) Limit(p, id, 2);
  Check(p, 1003, Value("SetConnect", 0) != 0);
  Check(p, 1004, Value("SetDisconnect", 0) != 0);
  ClockSpins(p, Str("ConnectTime"), 1013, 1040);
  ClockSpins(p, Str("DisconnectTime"), 1051, 1052);
  // The time controls follow their tick boxes, so this has to come after the boxes are set.
  Enable(p, {1012, 1013, 1025, 1040}, Checked(p, 1003));
  Enable(p, {1026, 1051, 1027, 1052}, Checked(p, 1004));
  // Bit 0 selects 1019, the choice with single days, and day i uses bit i + 1. A value of 11 is 1
  // + 2 + 8: 1019 chosen, with 1006 (Monday) and 1008 (Wednesday) ticked.
  const DWORD week = Value("Week", 0);
  Radio(p, {1043, 1019}, week & 1 ? 1019 : 1043);
  for (int i = 0; i < 7; ++i) {
    Check(p, kDays[i], (week >> (i + 1)) & 1);
    Enable(p, {kDays[i]}, week & 1);
  }
}

void CPropPageTimer::Command(int id, int code) {
  HWND p = hwnd_;
  if (code == EN_CHANGE) {
    // Pairs the edit box that changed with its spin; other edit boxes give 0 and are ignored.
    const int spin = id == 1012 ? 1013 : id == 1025 ? 1040 : id == 1026 ? 1051 : id == 1027 ? 1052 : 0;
    if (!spin) return;
    const int limit = id == 1012 || id == 1026 ? 24 : 60;
    BOOL bad = FALSE;
    const int pos = SpinPos(p, spin, &bad);
    // Text the spin rejects, or a position past the limit, resets the field to 0. Typing 24 into
    // the hour box gives 0, not 23.
    if (bad || pos >= limit) SendDlgItemMessageA(p, spin, UDM_SETPOS32, 0, 0);
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == 1003) Enable(p, {1012, 1013, 1025, 1040}, Checked(p, 1003));
  if (id == 1004) Enable(p, {1026, 1051, 1027, 1052}, Checked(p, 1004));
  if (id == 1019 || id == 1043)
    for (int d : kDays) Enable(p, {d}, id == 1019);
}

void CPropPageTimer::Write() {
  HWND p = hwnd_;
  Save("SetConnect", Checked(p, 1003));
  SaveStr("ConnectTime", ClockText(p, 1013, 1040));
  Save("SetDisconnect", Checked(p, 1004));
  SaveStr("DisconnectTime", ClockText(p, 1051, 1052));
  DWORD week = Checked(p, 1019) ? 1 : 0;
  // 2u << i mirrors the shift by i + 1 in Init. Disabled boxes keep their ticks, so the days are
  // stored even while 1043 is chosen: Monday alone then gives 2, and the days return when 1019 is
  // picked again.
  for (int i = 0; i < 7; ++i) week |= Checked(p, kDays[i]) ? 2u << i : 0;
  Save("Week", week);
}

// ---- other

namespace {
void IndicatorControls(HWND p) { Enable(p, {1018, 1012, 1025, 1026, 1013, 1040}, Checked(p, 1003)); }

// The caller passes a std::string as lParam and must keep it alive while the dialog runs. It is
// written on OK only, with blanks trimmed off.
INT_PTR CALLBACK ExcludedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    if (LOWORD(wParam) == IDOK)
      *reinterpret_cast<std::string*>(GetWindowLongPtrA(hwnd, DWLP_USER)) = Trim(ItemText(hwnd, 1012));
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// Returns true only if a row was added. The comparison is exact, so two URLs that differ in letter
// case are both kept.
bool CPropPageEtc::AddExcluded(const std::string& url) {
  if (url.empty()) return false;
  const int n = static_cast<int>(SendDlgItemMessageA(hwnd_, 1024, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i)
    if (ListRow(hwnd_, 1024, i) == url) return false;
  SendDlgItemMessageA(hwnd_, 1024, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(url.c_str()));
  return true;
}

void CPropPageEtc::Init() {
  HWND p = hwnd_;
  const DWORD icon = Value("IconSize", 1);
  Radio(p, {1014, 1015}, icon == 1 ? 1014 : 1015);
  Check(p, 1001, Value("NoScroll", 0) == 1);
  Check(p, 1002, Value("TreeOpen", 0) == 1);
  // The remove button starts disabled and is enabled when a row gets selected.
  Enable(p, {1017}, false);
  // Every piece between commas, the one after the last comma too.
  const std::string unload = Str("UnLoad");
  size_t start = 0;
  // With "a,b," the loop adds a and b, then start reaches the length 4 and it ends. Empty pieces
  // between commas add no row.
  while (start < unload.size()) {
    size_t comma = unload.find(',', start);
    const std::string piece = unload.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!piece.empty()) SendDlgItemMessageA(p, 1024, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(piece.c_str()));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  Check(p, 1003, Value("UserIndicator", 0) != 0);
  SetDlgItemTextA(p, 1012, Str("UserBmpPath").c_str());
  // Three, four and five characters match the upper limits 999, 9999 and 99999 of the fields on
  // this page.
  Limit(p, 1025, 3);
  Limit(p, 1026, 4);
  Limit(p, 1027, 5);
  SetSpin(p, 1013, 1, 999, static_cast<int>(Value("FrameNumber", 20)));
  SetSpin(p, 1040, 1, 9999, static_cast<int>(Value("IntervalTimer", 400)));
  DWORD port = Value("LocalProxyPort", 8000);
  // The port has no spin to bring it into range, so it is done here: 0 shows as 1, and larger
  // numbers stop at what five characters can hold.
  if (port == 0) port = 1;
  if (port > 99999) port = 99999;
  SetDlgItemTextA(p, 1027, std::to_string(port).c_str());
  IndicatorControls(p);
}

void CPropPageEtc::Command(int id, int code) {
  HWND p = hwnd_;
  if (id == 1024 && code == LBN_SELCHANGE) {
    // LB_GETSELCOUNT gives a negative result on error; testing for more than 0 counts that as no
    // selection.
    Enable(p, {1017}, SendDlgItemMessageA(p, 1024, LB_GETSELCOUNT, 0, 0) > 0);
    return;
  }
  if (code != BN_CLICKED) return;
  if (id == 1003) IndicatorControls(p);
  if (id == 1018) {
    char file[MAX_PATH] = "*.bmp";
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = p;
    // Pairs of description and pattern, each ended by a NUL. The literal's own terminator supplies
    // the second NUL that closes the list.
    ofn.lpstrFilter = "BMPﾌｧｲﾙ(*.bmp)\0*.bmp\0全ﾌｧｲﾙ(*.*)\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder;
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
    // The call returns FALSE on cancel, and the path box then keeps its text.
    if (GetOpenFileNameA(&ofn)) SetDlgItemTextA(p, 1012, file);
  }
  if (id == 1016) {
    UseResources();
    std::string url;
    if (DialogBoxParamA(nullptr, MAKEINTRESOURCEA(147), p, ExcludedProc, reinterpret_cast<LPARAM>(&url)) == IDOK)
      AddExcluded(url);
  }
  if (id == 1017) {
    // Runs from the last row to the first, because deleting a row moves the later ones up. Going
    // forward with rows 1 and 2 selected, row 2 would become 1 after the first deletion and be
    // skipped.
    for (int i = static_cast<int>(SendDlgItemMessageA(p, 1024, LB_GETCOUNT, 0, 0)) - 1; i >= 0; --i)
      if (SendDlgItemMessageA(p, 1024, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0)
        SendDlgItemMessageA(p, 1024, LB_DELETESTRING, static_cast<WPARAM>(i), 0);
    // The selected rows are gone, so there is nothing left to remove until a new selection is
    // made.
    Enable(p, {1017}, false);
  }
}

void CPropPageEtc::Write() {
  HWND p = hwnd_;
  Save("IconSize", Checked(p, 1014) ? 1 : 0);
  Save("NoScroll", Checked(p, 1001));
  Save("TreeOpen", Checked(p, 1002));
  std::string unload;
  const int n = static_cast<int>(SendDlgItemMessageA(p, 1024, LB_GETCOUNT, 0, 0));
  // A comma follows each row, the last one included; the loop in Init reads this form back.
  for (int i = 0; i < n; ++i) unload.append(ListRow(p, 1024, i)).append(",");
  SaveStr("UnLoad", unload);
  Save("UserIndicator", Checked(p, 1003));
  const std::string bmp = ItemText(p, 1012);
  // An empty box leaves the stored path unchanged.
  if (!bmp.empty()) SaveStr("UserBmpPath", bmp);
  Save("FrameNumber", static_cast<DWORD>(SpinPos(p, 1013)));
  Save("IntervalTimer", static_cast<DWORD>(SpinPos(p, 1040)));
  Save("LocalProxyPort", static_cast<DWORD>(std::strtoul(ItemText(p, 1027).c_str(), nullptr, 10)));
}

// ---- debug

void CPropPageDebug::Init() {
  HWND p = hwnd_;
  Limit(p, 1012, 2);
  DWORD connect = Value("Connect", 5);
  // A stored 0 is replaced by 5 before the spin would turn it into 1, its lower limit.
  if (connect == 0) connect = 5;
  SetSpin(p, 1013, 1, 99, static_cast<int>(connect));
  Check(p, 1002, Value("NoParam", 1) == 1);
  Check(p, 1001, Value("NoExtImage", 0) == 1);
  Limit(p, 1025, 17);
}

void CPropPageDebug::Command(int id, int code) {
  HWND p = hwnd_;
  if (code != BN_CLICKED || (id != 1016 && id != 1017 && id != 1018)) return;
  // The folder is the stored one, not the text on the file saving page, so a change there takes
  // effect here only after it has been applied.
  const std::string folder = Trim(Str("SpoolDir"));
  if (!UsableFolder(p, folder)) return;
  if (id == 1016) {
    std::string size = ItemText(p, 1025);
    // Seventeen digits stay far below the limit of long long, about 9.2 times 10 to the 18th, so
    // the conversion cannot overflow.
    if (size.size() > 17) size.resize(17);
    if (size.empty()) {
      Prompt(p, "サイズが設定されていません。", MB_OK | MB_ICONWARNING);
      return;
    }
    const long long kb = std::strtoll(size.c_str(), nullptr, 10);
    // Text without a leading number converts to 0 and is refused here along with negative sizes,
    // before any question is asked.
    if (kb <= 0) {
      Prompt(p, "設定が適当ではありません。", MB_OK | MB_ICONWARNING);
      return;
    }
    if (!AskYesNo(p, folder + " フォルダの " + std::to_string(kb) + "KB 以下のファイルを全て削除してもいいですか？")) return;
    DeleteSmallFiles(folder, static_cast<uint64_t>(kb));
    Prompt(p, "削除しました。", MB_OK | MB_ICONINFORMATION);
  } else if (id == 1017) {
    const std::string ext = ItemText(p, 1026);
    if (!AskYesNo(p, folder + " フォルダ内の拡張子 [" + ext + "] ファイルを全て削除してもいいですか？")) return;
    DeleteFilesByExtension(folder, ext);
    Prompt(p, "削除しました。", MB_OK | MB_ICONINFORMATION);
  } else {
    // An empty target ends the command before the question, so the user is not asked to confirm a
    // copy to nowhere.
    const std::string target = Trim(ItemText(p, 1027));
    if (target.empty()) {
      Prompt(p, "コピー先が設定されていません。", MB_OK | MB_ICONWARNING);
      return;
    }
    if (!AskYesNo(p, folder + " フォルダのファイルを " + target + "に全てコピーしてもいいですか？")) return;
    CopyAllFiles(folder, target);
    Prompt(p, "コピーしました。", MB_OK | MB_ICONINFORMATION);
  }
}

void CPropPageDebug::Write() {
  HWND p = hwnd_;
  Save("Connect", static_cast<DWORD>(SpinPos(p, 1013)));
  Save("NoParam", Checked(p, 1002));
  Save("NoExtImage", Checked(p, 1001));
}

// ---- the sheet

CKeelSheet::CKeelSheet() {
  // The order here is the order of the tabs and also the index stored as PropatyPage. Moving a
  // page would make a remembered index open a different one.
  pages_.push_back(std::make_unique<CPropPageHouhou>());
  pages_.push_back(std::make_unique<CPropPageSpool>());
  pages_.push_back(std::make_unique<CPropPageCache>());
  pages_.push_back(std::make_unique<CPropPageProxy>());
  pages_.push_back(std::make_unique<CPropPageServer>());
  pages_.push_back(std::make_unique<CPropPageTimer>());
  pages_.push_back(std::make_unique<CPropPageEtc>());
  // This page exists only when the unlock value is stored. It comes last, so the indexes of the
  // other pages are the same with and without it.
  if (Value(kUnlockName, 0) == kUnlockValue) pages_.push_back(std::make_unique<CPropPageDebug>());
}

int CKeelSheet::StartPage() const {
  const DWORD page = Value("PropatyPage", 0);
  // The page count can shrink between runs: index 7 is valid with the unlocked page, but with
  // seven pages it fails the test and the sheet opens on page 0.
  return page < pages_.size() ? static_cast<int>(page) : 0;
}

void CKeelSheet::NoteActive(CKeelPage* page) {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == page) active_ = static_cast<int>(i);
}

namespace {
int CALLBACK SheetCallback(HWND sheet, UINT msg, LPARAM) {
  // PSCB_INITIALIZED comes once the sheet's window exists, so its Help button can be given a new
  // caption here.
  if (msg == PSCB_INITIALIZED) SetDlgItemTextA(sheet, IDHELP, "ﾍﾙﾌﾟ(&H)");
  return 0;
}
}  // namespace

INT_PTR CKeelSheet::DoModal(HWND owner) {
  UseResources();
  std::vector<PROPSHEETPAGEA> records(pages_.size());
  for (size_t i = 0; i < pages_.size(); ++i) {
    PROPSHEETPAGEA& r = records[i];
    r.dwSize = sizeof r;
    r.dwFlags = pages_[i]->HelpContext() ? PSP_HASHELP : PSP_DEFAULT;
    r.pszTemplate = MAKEINTRESOURCEA(pages_[i]->DialogId());
    r.pfnDlgProc = CKeelPage::Proc;
    // This pointer is what Proc compares with the sheet's pages to find the object. The pages
    // belong to the sheet and outlive the modal loop.
    r.lParam = reinterpret_cast<LPARAM>(pages_[i].get());
  }
  char caption[64] = "設定";
  LoadStringA(nullptr, 102, caption, sizeof caption);
  PROPSHEETHEADERA h{};
  h.dwSize = sizeof h;
  h.dwFlags = PSH_PROPSHEETPAGE | PSH_HASHELP | PSH_USECALLBACK;
  h.hwndParent = owner;
  h.pszCaption = caption;
  h.nPages = static_cast<UINT>(records.size());
  // Set before the sheet runs, so the index saved at the end is valid even if no page reports
  // itself active.
  active_ = StartPage();
  h.nStartPage = static_cast<UINT>(active_);
  h.ppsp = records.data();
  h.pfnCallback = SheetCallback;
  // The former pointer is put back afterwards, so a sheet run from inside another would not leave
  // the outer one without its pointer. It must be set before PropertySheetA, within which the
  // pages get WM_INITDIALOG.
  CKeelSheet* outer = g_sheet;
  g_sheet = this;
  if (shown) {
    // The test's steps once the sheet's loop runs.
    struct Hook {
      static void CALLBACK Fire(HWND, UINT, UINT_PTR id, DWORD) {
        // Timers repeat, so this one is stopped at its first tick.
        KillTimer(nullptr, id);
        if (g_sheet && g_sheet->shown) {
          HWND sheet = GetActiveWindow();
          auto steps = g_sheet->shown;
          steps(sheet);
        }
      }
    };
    // With no window given, SetTimer chooses the id itself and the callback receives it. The tick
    // is delivered by the sheet's own message loop, hence after the sheet is up.
    SetTimer(nullptr, 0, 1, Hook::Fire);
  }
  const INT_PTR r = PropertySheetA(&h);
  g_sheet = outer;
  // The last page is remembered on Cancel as well as on OK.
  Save("PropatyPage", static_cast<DWORD>(active_));
  // Only a result of 1 counts as OK; a cancelled sheet (0) and a failure (-1) both become
  // IDCANCEL.
  return r == 1 ? IDOK : IDCANCEL;
}

// ---- the folder chooser

std::string COpenDirDlg::StartFolder(const std::string& start) {
  // Finds the nearest folder that exists: the start is made absolute, then cut level by level. If
  // only /data exists, /data/a/b goes to /data/a and then to /data. An empty start means the
  // current directory.
  std::string path = Trim(start);
  if (path.rfind("\\\\", 0) == 0) path.clear();  // no server shares here
  char buffer[MAX_PATH * 2] = {};
  if (path.empty()) {
    GetCurrentDirectoryA(sizeof buffer, buffer);
    path = buffer;
  }
  if (GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr) > 0 && buffer[0]) path = buffer;
  // A root that does not exist would be cut to itself again and again; the counter ends that after
  // 256 rounds.
  for (int guard = 0; guard < 256 && !path.empty() && !FolderExists(path); ++guard) {
    size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos) return std::string();
    // The separator of a root is kept: "/x" becomes "/" and "C:\x" becomes "C:\", since "C:" alone
    // would not name the root folder.
    path = cut == 0 || (cut == 2 && path[1] == ':') ? path.substr(0, cut + 1) : path.substr(0, cut);
  }
  return path;
}

// Gives the levels down to the folder, then its subfolders. "C:\a\b" yields "C:\", "a", "b" with
// current = 2, and subfolders follow from row 3. The dialog calls this again to turn a row number
// into a path, so the order must be the same for the same folder.
std::vector<std::string> COpenDirDlg::FolderRows(const std::string& folder, int* current) {
  std::vector<std::string> rows;
  std::string f = folder;
  const char sep = f.find('\\') != std::string::npos || (f.size() > 1 && f[1] == ':') ? '\\' : '/';
  while (f.size() > 1 && (f.back() == '\\' || f.back() == '/') && !(f.size() == 3 && f[1] == ':')) f.pop_back();
  size_t start = 0;
  if (sep == '/' && !f.empty() && f[0] == '/') {
    rows.push_back("/");
    start = 1;
  } else if (f.size() >= 2 && f[1] == ':') {
    rows.push_back(f.substr(0, 2) + "\\");
    // The drive row already covers the first three characters, so the next level starts at index
    // 3.
    start = 3;
  }
  while (start < f.size()) {
    size_t end = f.find(sep, start);
    const std::string part = f.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) rows.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  *current = static_cast<int>(rows.size()) - 1;
  // Subfolders are sorted on their own so that the levels above keep their order. If the folder
  // cannot be listed, the rows end with the levels.
  std::vector<std::string> subs;
  if (auto entries = pel::win32::fs::ListFolder(folder))
    for (const auto& e : *entries)
      if (e.kind == pel::win32::fs::Kind::Folder) subs.push_back(e.name);
  std::sort(subs.begin(), subs.end(), [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
  rows.insert(rows.end(), subs.begin(), subs.end());
  return rows;
}

namespace {
// The path of row `row` of the list for `folder` (a level, or a subfolder below the folder).
std::string PathOfRow(const std::string& folder, const std::vector<std::string>& rows, int current, int row) {
  // A list with no selection gives -1, which leads back to the folder itself.
  if (row < 0 || row >= static_cast<int>(rows.size())) return folder;
  const char sep = rows.empty() || rows[0] == "/" ? '/' : '\\';
  if (row > current) {
    std::string path = folder;
    // A root such as "/" already ends in the separator, so none is added there.
    if (path.back() != sep) path += sep;
    return path + rows[static_cast<size_t>(row)];
  }
  std::string path;
  // A level is rebuilt from the rows above it: "/", "data", "a" with row 1 gives "/data".
  for (int i = 0; i <= row; ++i) {
    if (i > 0 && path.back() != sep) path += sep;
    path += rows[static_cast<size_t>(i)];
  }
  return path;
}
}  // namespace

void COpenDirDlg::Fill(HWND dlg, const std::string& folder) {
  // folder_, current_ and the rows in the list box must change together, because Proc turns a row
  // number into a path from folder_ alone.
  folder_ = folder;
  SetDlgItemTextA(dlg, 1038, folder.c_str());
  SendDlgItemMessageA(dlg, 1037, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : FolderRows(folder, &current_)) {
    if (SendDlgItemMessageA(dlg, 1037, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str())) < 0) {
      Prompt(dlg, "空きメモリ不足のため、実行できません。", MB_OK | MB_ICONWARNING);
      break;
    }
  }
  SendDlgItemMessageA(dlg, 1037, LB_SETCURSEL, static_cast<WPARAM>(current_), 0);
}

INT_PTR CALLBACK COpenDirDlg::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    auto* self = reinterpret_cast<COpenDirDlg*>(lParam);
    HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    self->Fill(hwnd, StartFolder(self->start_));
    // One drive: the file system the folders live on; network drives have no meaning here.
    SendDlgItemMessageA(hwnd, 1039, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("/"));
    SendDlgItemMessageA(hwnd, 1039, CB_SETCURSEL, 0, 0);
    SetCursor(old);
    // Posted rather than called, so the steps run after the dialog has finished its
    // initialization.
    if (self->shown) PostMessageA(hwnd, WM_APP, 0, 0);
    return TRUE;
  }
  auto* self = reinterpret_cast<COpenDirDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self) return FALSE;
  switch (msg) {
    case WM_APP:
      self->shown(hwnd);
      return TRUE;
    case WM_MEASUREITEM:
      reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 16;
      return TRUE;
    case WM_DRAWITEM: {
      auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      // An item of -1 means that the list has no item to draw.
      if (d->itemID == static_cast<UINT>(-1)) return TRUE;
      char text[MAX_PATH * 2] = {};
      const bool list = d->CtlID == 1037;
      // The length is checked first because the message for fetching the text takes no buffer
      // size; a text too long for the buffer is drawn as empty.
      if (SendMessageA(d->hwndItem, list ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, d->itemID, 0) < static_cast<LRESULT>(sizeof text))
        SendMessageA(d->hwndItem, list ? LB_GETTEXT : CB_GETLBTEXT, d->itemID, reinterpret_cast<LPARAM>(text));
      const bool selected = d->itemState & ODS_SELECTED;
      const bool focused = GetFocus() == d->hwndItem;
      SetBkColor(d->hDC, GetSysColor(selected ? (focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE) : COLOR_WINDOW));
      SetTextColor(d->hDC, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      // ETO_OPAQUE without text fills the row with the background colour just set.
      ExtTextOutA(d->hDC, 0, 0, ETO_OPAQUE, &d->rcItem, nullptr, 0, nullptr);
      const int row = static_cast<int>(d->itemID);
      // Eight pixels per level, with all subfolders one step below the current folder. With
      // current_ = 2, rows 0, 1 and 2 start at 0, 8 and 16, and the rows after them at 24.
      const int indent = list ? 8 * (row > self->current_ ? self->current_ + 1 : row) : 0;
      // The folder picture: an open folder for the levels, a closed one for the subfolders.
      RECT icon = {d->rcItem.left + indent + 2, d->rcItem.top + 3, d->rcItem.left + indent + 16, d->rcItem.top + 13};
      FillRect(d->hDC, &icon, pel::gdi::UniqueBrush(CreateSolidBrush(RGB(255, 220, 96))).get());
      FrameRect(d->hDC, &icon, GetSysColorBrush(COLOR_WINDOWTEXT));
      if (list && row <= self->current_) {
        RECT flap = {icon.left + 2, icon.top - 2, icon.left + 7, icon.top};
        FillRect(d->hDC, &flap, GetSysColorBrush(COLOR_WINDOWTEXT));
      }
      SetBkMode(d->hDC, TRANSPARENT);
      TextOutA(d->hDC, d->rcItem.left + indent + 22, d->rcItem.top + 1, text, static_cast<int>(std::strlen(text)));
      return TRUE;
    }
    case WM_VKEYTOITEM: {
      const int key = LOWORD(wParam), sel = static_cast<int>(SendDlgItemMessageA(hwnd, 1037, LB_GETCURSEL, 0, 0));
      int current = 0;
      const auto rows = FolderRows(self->folder_, &current);
      // Right opens the selected row. Left opens the row above it, which is the parent folder when
      // a level is selected.
      if (key == VK_RIGHT && sel >= 0) self->Fill(hwnd, PathOfRow(self->folder_, rows, current, sel));
      else if (key == VK_LEFT && sel > 0) self->Fill(hwnd, PathOfRow(self->folder_, rows, current, sel - 1));
      else return -1;
      // -2 tells the list box that the key has been dealt with, while -1 above leaves it to the
      // default action.
      return -2;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == 1037 && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        const int sel = static_cast<int>(SendDlgItemMessageA(hwnd, 1037, LB_GETCURSEL, 0, 0));
        int current = 0;
        const auto rows = FolderRows(self->folder_, &current);
        const std::string path = PathOfRow(self->folder_, rows, current, sel);
        // A double click moves into the folder and refills the list. A single click only writes
        // its path into 1038, the box that OK reads.
        if (code == LBN_DBLCLK) self->Fill(hwnd, path);
        else SetDlgItemTextA(hwnd, 1038, path.c_str());
        return TRUE;
      }
      if (id == IDOK || id == IDCANCEL) {
        // The text is taken as it stands, typed paths included, without testing that the folder
        // exists; that is left to the pages that use it.
        if (id == IDOK) self->path_ = ItemText(hwnd, 1038);
        EndDialog(hwnd, id);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

INT_PTR COpenDirDlg::DoModal() {
  UseResources();
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(148), owner_, Proc, reinterpret_cast<LPARAM>(this));
}

// ---- the options command

bool RunOptionsSheet(HWND owner, DWORD proxyPort, DWORD* newPort) {
  CKeelSheet sheet;
  // The result is not used: settings applied before a Cancel are stored already, so the port is
  // read back from the registry in either case and compared with the one passed in.
  sheet.DoModal(owner);
  *newPort = Value("LocalProxyPort", 8000);
  return *newPort != proxyPort;
}

}  // namespace deepskiff
