// The dial-up settings dialog, its owner-drawn entry list and the prefix and suffix dialog.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs.h"
#include "editor.h"
#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "pbkfile.h"
#include "ras/tapi.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/owned.h"

namespace pel::phoneline {
namespace {

constexpr int kList = 1042, kMirror = 1005, kNew = 8, kAuto = 11, kEdit = 7, kLocation = 13, kDelete = 10,
              kSound = 5, kClose = 225, kHelp = 9, kKeep = 214, kCancel = 16, kHelp2 = 12, kAuto2 = 17,
              kLabel = 206, kGroup = 1048;
constexpr UINT_PTR kPoll = 1;
const char kLoginToolKey[] = "SoftWare\\Pellucrane\\Vellory Login\\PLLOGIN";
const char kNotListed[] = "が接続先に登録されていません。";
const char kRasRunning[] = "リモート アクセスが起動中です。実行するにはリモート アクセスを終了させてください。";
const char kNotFound[] = "ダイヤルアップネットワークまたはリモートアクセスサービスが見つかりません。";
const char kBookMissing[] = "電話帳ファイルが見つかりません。";
const char kBookUnwritable[] = "電話帳ファイルを作成できません。";

struct SetupRun {
  bool compact = false;
  HWND owner = nullptr;
  HICON connected = nullptr, idle = nullptr;
  char savedMode = 0;
  bool changed = false;
  bool polling = false;
  std::vector<int> flags;  // connected state per row
};

SetupRun* RunOf(HWND dlg) { return reinterpret_cast<SetupRun*>(GetWindowLongPtrA(dlg, DWLP_USER)); }
HWND Item(HWND dlg, int id) { return GetDlgItem(dlg, id); }

std::string RowText(HWND list, int row) {
  LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
  if (n < 0 || n > 256) return "";
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(s.data()));
  s.resize(strlen(s.c_str()));
  return s;
}

int RowCount(HWND dlg, int id) { return static_cast<int>(SendDlgItemMessageA(dlg, id, LB_GETCOUNT, 0, 0)); }

int FindRow(HWND dlg, int id, const std::string& name) {
  for (int i = 0, n = RowCount(dlg, id); i < n; ++i)
    if (RowText(Item(dlg, id), i) == name) return i;
  return -1;
}

std::string LoginValue(const char* entry, const char* name) {
  char value[257] = {};
  if (ReadLoginValue(entry, name, value) != ERROR_SUCCESS) return "";
  return value;
}

void ShowKeep(HWND dlg) {
  std::string keep = CurrentEntry()[0] ? LoginValue(CurrentEntry(), "KEEP") : "";
  CheckDlgButton(dlg, kKeep, keep == "1" ? BST_CHECKED : BST_UNCHECKED);
}

int ListEntriesNow() { return RebuildModuleEntries(); }

void SetRowIcon(HWND dlg, SetupRun* run, int row, bool connected) {
  SendDlgItemMessageA(dlg, kList, LB_SETITEMDATA, static_cast<WPARAM>(row),
                      reinterpret_cast<LPARAM>(connected ? run->connected : run->idle));
  if (row < static_cast<int>(run->flags.size())) run->flags[static_cast<size_t>(row)] = connected;
  if (row < ModuleEntries().count) ModuleEntries().items[row].connected = connected;
  RECT r;
  if (SendDlgItemMessageA(dlg, kList, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r)) != LB_ERR)
    InvalidateRect(Item(dlg, kList), &r, TRUE);
}

void FillList(HWND dlg, SetupRun* run) {
  HWND list = Item(dlg, kList);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  run->flags.clear();
  ListEntriesNow();
  const EntryList& entries = ModuleEntries();
  for (int i = 0; i < entries.count; ++i) {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entries.items[i].name));
    SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(run->idle));
    run->flags.push_back(0);
  }
  for (int i = 0; i < entries.count; ++i) SetRowIcon(dlg, run, i, FindConnection(entries.items[i].name, nullptr, false) == 0);
  if (entries.count == 0) {
    SetCurrentEntry("");
  } else {
    int row = FindRow(dlg, kList, CurrentEntry());
    if (row < 0) {
      row = 0;
      SetCurrentEntry(entries.items[0].name);
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  ShowKeep(dlg);
}

void FillMirror(HWND dlg) {
  HWND mirror = Item(dlg, kMirror);
  SendMessageA(mirror, LB_RESETCONTENT, 0, 0);
  for (int i = 0, n = RowCount(dlg, kList); i < n; ++i)
    SendMessageA(mirror, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(RowText(Item(dlg, kList), i).c_str()));
}

void SelectNewEntry(HWND dlg, SetupRun* run) {
  for (int i = 0, n = RowCount(dlg, kList); i < n; ++i) {
    std::string name = RowText(Item(dlg, kList), i);
    if (FindRow(dlg, kMirror, name) >= 0) continue;
    SetCurrentEntry(name.c_str());
    ShowKeep(dlg);
    if (FindConnection(name.c_str(), nullptr, false) == 0) SetRowIcon(dlg, run, i, true);
    SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    return;
  }
}

void Refill(HWND dlg, SetupRun* run) {
  FillList(dlg, run);
  SelectNewEntry(dlg, run);
  FillMirror(dlg);
}

void StartPolling(HWND dlg, SetupRun* run) {
  SetTimer(dlg, kPoll, 500, nullptr);
  run->polling = true;
}
void StopPolling(HWND dlg, SetupRun* run) {
  KillTimer(dlg, kPoll);
  run->polling = false;
}

int CountEntries() {
  if (OsKind() == 2) {
    EntryList list{0, nullptr};
    int r = EnumPhonebookSections(PhonebookPath(), &list);
    int n = r == 0 ? list.count : -1;
    FreeEntryList(&list);
    return n;
  }
  int n = 0;
  return CountRasEntries(&n) == 0 ? n : -1;
}

void Poll(HWND dlg, SetupRun* run) {
  if (OsKind() >= 2) {
    char now = PhonebookModeByte();
    if (now != run->savedMode) {
      run->changed = true;
      FillList(dlg, run);
      FillMirror(dlg);
      LocatePhonebook();
      run->savedMode = now;
    }
  }
  int count = CountEntries();
  if (count >= 0) {
    bool deleted = count < ModuleEntries().count;
    if (deleted) {
      int selected = static_cast<int>(SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0));
      bool wasLast = selected == RowCount(dlg, kList) - 1;
      FillList(dlg, run);
      int removed = -1;
      for (int i = 0, n = RowCount(dlg, kMirror); i < n && removed < 0; ++i) {
        std::string name = RowText(Item(dlg, kMirror), i);
        if (IsEntryRegistered(name.c_str()) == 0) continue;
        removed = i;
        std::string key = std::string(kLoginToolKey) + "\\" + name;
        RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
      }
      int rows = RowCount(dlg, kList);
      if (rows > 0 && selected >= 0) {
        int row = selected;
        if ((removed >= 0 && removed < selected) || wasLast) row = selected - 1;
        if (row < 0) row = 0;
        if (row >= rows) row = rows - 1;
        SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
      }
    } else if (count > ModuleEntries().count) {
      FillList(dlg, run);
    }
    FillMirror(dlg);
    if (deleted) {
      int row = static_cast<int>(SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0));
      SetCurrentEntry(row >= 0 ? RowText(Item(dlg, kList), row).c_str() : "");
      ShowKeep(dlg);
    }
  }
  bool any = false;
  for (int i = 0, n = RowCount(dlg, kList); i < n; ++i) {
    bool now = FindConnection(RowText(Item(dlg, kList), i).c_str(), nullptr, false) == 0;
    if (i < static_cast<int>(run->flags.size()) && now != static_cast<bool>(run->flags[static_cast<size_t>(i)])) {
      SetRowIcon(dlg, run, i, now);
      SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
      any = true;
    }
  }
  if (any) {
    int row = FindRow(dlg, kList, CurrentEntry());
    if (row >= 0) SendDlgItemMessageA(dlg, kList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
  }
  EnableWindow(Item(dlg, kKeep), RowCount(dlg, kList) > 0);
}

void PlaceCompact(HWND dlg) {
  RECT w;
  GetWindowRect(dlg, &w);
  int width = w.right - w.left - 59, height = w.bottom - w.top - 85;
  int x = 0, y = 0;
  HWND owner = GetWindow(dlg, GW_OWNER);
  if (owner) {
    RECT o;
    GetWindowRect(owner, &o);
    x = o.left + (o.right - o.left - width) / 2;
    y = o.top + (o.bottom - o.top - height) / 2;
  }
  MoveWindow(dlg, x, y, width, height, TRUE);
  for (int id : {kDelete, kEdit, kNew, kAuto, kSound, kHelp, kLocation, kKeep, kLabel, kGroup})
    ShowWindow(Item(dlg, id), SW_HIDE);
  for (int id : {kCancel, kAuto2, kHelp2}) ShowWindow(Item(dlg, id), SW_SHOW);
  const long W = width, H = height;
  MoveWindow(Item(dlg, kList), static_cast<int>(W * 286 / 10000), static_cast<int>(H * 625 / 10000),
             static_cast<int>(W * 286 * 220 / 100000), static_cast<int>(H * 625 * 115 / 100000), TRUE);
  auto place = [&](int id, long bx, long by) {
    RECT r;
    GetWindowRect(Item(dlg, id), &r);
    MoveWindow(Item(dlg, id), static_cast<int>(bx), static_cast<int>(by), r.right - r.left, r.bottom - r.top, TRUE);
  };
  long column = W * 286 * 240 / 100000;
  place(kClose, column, H * 625 / 10000);
  SetDlgItemTextA(dlg, kClose, "接続(&C)");
  place(kCancel, column, H * 625 * 42 / 100000 - 3);
  place(kHelp2, column, H * 625 * 72 / 100000 - 6);
  place(kAuto2, column, H * 625 * 102 / 100000);
  char chosen[257] = {};
  ReadLoginValue(nullptr, "FORCONNECT", chosen);
  SetCurrentEntry(chosen);
  EnableWindow(Item(dlg, kHelp), FALSE);
  EnableWindow(Item(dlg, kSound), FALSE);
  SetWindowTextA(dlg, "ﾀﾞｲﾔﾙｱｯﾌﾟ接続");
}

std::string PhoneListFile() {
  std::string folder;
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\Setup\\Folder", 0, KEY_READ, key.put()) ==
      ERROR_SUCCESS) {
    char value[MAX_PATH] = {};
    DWORD size = sizeof value - 1;
    if (RegQueryValueExA(key.get(), "Pllib32", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS)
      folder = value;
  }
  if (folder.empty()) return "Telephon.lst";
  return folder + (folder.back() == '\\' ? "" : "\\") + "Telephon.lst";
}

BOOL Init(HWND dlg, SetupRun* run) {
  SetWindowLongPtrA(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(run));
  bool listed = GetFileAttributesA(PhoneListFile().c_str()) != INVALID_FILE_ATTRIBUTES;
  for (int id : {kMirror, kCancel, kAuto2, kHelp2}) ShowWindow(Item(dlg, id), SW_HIDE);
  if (!listed) {
    EnableWindow(Item(dlg, kAuto), FALSE);
    EnableWindow(Item(dlg, kAuto2), FALSE);
  }
  if (run->compact) PlaceCompact(dlg);
  run->connected = LoadIconA(OwnModule(), MAKEINTRESOURCEA(153));
  run->idle = LoadIconA(OwnModule(), MAKEINTRESOURCEA(154));
  if (OsKind() >= 2) run->savedMode = PhonebookModeByte();
  StartPolling(dlg, run);
  FillList(dlg, run);
  FillMirror(dlg);
  EnableWindow(Item(dlg, kKeep), RowCount(dlg, kList) > 0);
  return TRUE;
}

void DrawRow(const DRAWITEMSTRUCT* d) {
  if (d->itemID == static_cast<UINT>(-1)) return;
  if (!(d->itemAction & (ODA_DRAWENTIRE | ODA_SELECT))) return;
  bool selected = d->itemState & ODS_SELECTED;
  FillRect(d->hDC, &d->rcItem,
           pel::gdi::UniqueBrush(CreateSolidBrush(GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW))).get());
  SetTextColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  SetBkMode(d->hDC, TRANSPARENT);
  int height = d->rcItem.bottom - d->rcItem.top;
  if (d->itemData) DrawIconEx(d->hDC, d->rcItem.left, d->rcItem.top + (height - 16) / 2,
                              reinterpret_cast<HICON>(d->itemData), 16, 16, 0, nullptr, DI_NORMAL);
  std::string text = RowText(d->hwndItem, static_cast<int>(d->itemID));
  TEXTMETRICA tm{};
  GetTextMetricsA(d->hDC, &tm);
  TextOutA(d->hDC, d->rcItem.left + 18, d->rcItem.top + (height - tm.tmHeight) / 2, text.c_str(),
           static_cast<int>(text.size()));
}

bool RasphoneRuns(HWND dlg) {
  if (!IsProcessRunning("rasphone")) return false;
  Message(dlg, kRasRunning, MB_OK);
  return true;
}

void NewEntry(HWND dlg, SetupRun* run) {
  if (OsKind() != 2) {
    if (!Ras().createEntry || Ras().createEntry(dlg, nullptr) != 0) {
      Message(dlg, "接続先を作成できませんでした。", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    Refill(dlg, run);
    return;
  }
  if (RasphoneRuns(dlg)) return;
  StopPolling(dlg, run);
  RunEntryEditor(dlg, false, run->savedMode);
  Refill(dlg, run);
  StartPolling(dlg, run);
}

void NoEntry(HWND dlg, SetupRun* run) {
  Message(dlg,
          run->compact ? "接続先が登録されていません。\n「自動登録」ﾎﾞﾀﾝで登録してください。"
                       : "接続先が登録されていません。\n「新規作成」ﾎﾞﾀﾝで登録してください。",
          MB_OK);
}

void NotListed(HWND dlg, SetupRun* run) {
  std::string text = std::string(CurrentEntry()) + " " + kNotListed;
  Message(dlg, text.c_str(), MB_OK);
  FillList(dlg, run);
}

void EditEntry(HWND dlg, SetupRun* run) {
  std::string entry = CurrentEntry();
  if (entry.empty()) return NoEntry(dlg, run);
  if (IsEntryRegistered(entry.c_str()) != 0) return NotListed(dlg, run);
  if (FindConnection(entry.c_str(), nullptr, false) == 0) {
    Message(dlg, "接続中です。", MB_OK);
    return;
  }
  if (OsKind() != 2) {
    DWORD r = Ras().editEntry ? Ras().editEntry(dlg, nullptr, entry.c_str()) : 621;
    if (r == 610 || r == 621)
      Message(dlg, "接続先を作成できませんでした。", MB_OK | MB_ICONEXCLAMATION);
    else if (r != 0 && r != ERROR_CANCELLED)
      NoEntry(dlg, run);
    return;
  }
  if (RasphoneRuns(dlg)) return;
  StopPolling(dlg, run);
  RunEntryEditor(dlg, true, run->savedMode);
  FillList(dlg, run);
  StartPolling(dlg, run);
}

void DeleteEntry(HWND dlg, SetupRun* run) {
  run->changed = false;
  std::string entry = CurrentEntry();
  if (!entry.empty() && FindConnection(entry.c_str(), nullptr, false) == 0) {
    Message(dlg, "接続中のエントリは削除できません。", MB_OK);
    return;
  }
  if (entry.empty()) {
    Message(dlg, "削除するエントリがありません。", MB_OK);
    return;
  }
  char question[400];
  snprintf(question, sizeof question, "接続先から %s を削除しますか？", entry.c_str());
  if (Message(dlg, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  if (OsKind() >= 2) Poll(dlg, run);  // a mode changed while the question was open
  if (run->changed) {
    Message(dlg, "電話帳ファイルが変更されました。削除を中止します。", kStop);
    return;
  }
  if (OsKind() == 2) {
    PhonebookSplit split;
    int r = SplitPhonebook("[" + entry + "]", &split);
    if (r == 1) Message(dlg, kBookMissing, MB_OK);
    if (r == 2) Message(dlg, kBookUnwritable, kStop);
    if (r != 0) return;
    RemoveFile(split.old);
    if (!ReplacePhonebook(split.rest)) {
      RemoveFile(split.rest);
      Message(dlg, kBookUnwritable, kStop);
    }
  } else if (OsKind() == 3) {
    if (Ras().deleteEntry) Ras().deleteEntry(nullptr, entry.c_str());
  } else {
    pel::win32::UniqueKey key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", 0, KEY_WRITE, key.put()) == ERROR_SUCCESS)
      RegDeleteValueA(key.get(), entry.c_str());
    RegDeleteTreeA(HKEY_CURRENT_USER, ("RemoteAccess\\Profile\\" + entry).c_str());
  }
}

void AutoRegister(HWND dlg, SetupRun* run) {
  pel::win32::UniqueLibrary kit(LoadLibraryA("entrykit.dll"));
  if (!kit) {
    Message(dlg, "entrykit.dll が見つかりません。", kStop);
    return;
  }
  auto entry = reinterpret_cast<int (*)()>(GetProcAddress(kit.get(), "PlAPEntry"));
  if (!entry) {
    Message(dlg, "entrykit.dll が開けません。", kStop);
    return;
  }
  StopPolling(dlg, run);
  entry();
  Refill(dlg, run);
  kit.reset();
  StartPolling(dlg, run);
}

void DiallingLocation(HWND dlg) {
  if (OsKind() == 2) {
    RunNumberDialog();
    return;
  }
  pel::win32::UniqueLibrary library(LoadLibraryA("tapi32.dll"));
  HMODULE tapi = library.get();
  auto init = tapi ? reinterpret_cast<decltype(&lineInitialize)>(GetProcAddress(tapi, "lineInitialize")) : nullptr;
  auto translate =
      tapi ? reinterpret_cast<decltype(&lineTranslateDialog)>(GetProcAddress(tapi, "lineTranslateDialog")) : nullptr;
  auto shutdown = tapi ? reinterpret_cast<decltype(&lineShutdown)>(GetProcAddress(tapi, "lineShutdown")) : nullptr;
  if (!init || !translate || !shutdown) {
    Message(dlg, kNotFound, kStop);
    return;
  }
  HLINEAPP app = 0;
  DWORD devices = 0;
  if (init(&app, OwnModule(), [](DWORD, DWORD, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) {}, nullptr, &devices) != 0) {
    Message(dlg, kNotFound, kStop);
  } else {
    LONG r = translate(app, 0, 0x00010004, dlg, nullptr);
    if (r != 0 && r != LINEERR_INUSE) Message(dlg, kNotFound, kStop);
    shutdown(app);
  }
}

// Keeps the passwords of kept entries only.
void KeepUpkeep() {
  const EntryList& entries = ModuleEntries();
  for (int i = 0; i < entries.count; ++i) {
    const char* name = entries.items[i].name;
    char keep[257] = {};
    if (ReadLoginValue(name, "KEEP", keep) != ERROR_SUCCESS) {
      WriteLoginValue(name, "KEEP", "0", 1);
      keep[0] = '0';
    }
    if (keep[0] == '0') DeleteLoginValue(name, "PASSWORD");
  }
}

void CloseOrConnect(HWND dlg, SetupRun* run) {
  if (!run->compact) {
    KeepUpkeep();
    StopPolling(dlg, run);
    EndDialog(dlg, 1);
    return;
  }
  std::string entry = CurrentEntry();
  if (entry.empty()) return NoEntry(dlg, run);
  if (IsEntryRegistered(entry.c_str()) != 0) return NotListed(dlg, run);
  if (FindConnection(entry.c_str(), nullptr, false) == 0) {
    Message(dlg, "すでに接続中です。", MB_OK);
    return;
  }
  char user[64] = {}, password[64] = {};
  snprintf(user, sizeof user, "%s", HandedUser());
  snprintf(password, sizeof password, "%s", HandedPassword());
  int r = DialWithSimpleDialog(user, password, entry.c_str());
  if (r == 0) {
    SetDialCredentials(user, password);
    StopPolling(dlg, run);
    EndDialog(dlg, 0);
  }
  Wipe(password, sizeof password);
}

INT_PTR CALLBACK SetupProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_INITDIALOG) return Init(dlg, reinterpret_cast<SetupRun*>(lp));
  if (msg == WM_MEASUREITEM) {
    reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 18;
    return TRUE;
  }
  SetupRun* run = RunOf(dlg);
  if (!run) return FALSE;
  switch (msg) {
    case WM_DRAWITEM:
      if (wp == kList) {
        DrawRow(reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        return TRUE;
      }
      return FALSE;
    case WM_TIMER:
      if (wp == kPoll && run->polling) Poll(dlg, run);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wp)) {
        case kList:
          if (HIWORD(wp) == LBN_SELCHANGE) {
            int row = static_cast<int>(SendDlgItemMessageA(dlg, kList, LB_GETCURSEL, 0, 0));
            if (row >= 0) SetCurrentEntry(RowText(Item(dlg, kList), row).c_str());
            ShowKeep(dlg);
          }
          return TRUE;
        case kKeep:
          if (CurrentEntry()[0])
            WriteLoginValue(CurrentEntry(), "KEEP", IsDlgButtonChecked(dlg, kKeep) == BST_CHECKED ? "1" : "0", 1);
          return TRUE;
        case kClose:
          CloseOrConnect(dlg, run);
          return TRUE;
        case kNew:
          NewEntry(dlg, run);
          return TRUE;
        case kEdit:
          EditEntry(dlg, run);
          return TRUE;
        case kDelete:
          DeleteEntry(dlg, run);
          return TRUE;
        case kAuto:
        case kAuto2:
          AutoRegister(dlg, run);
          return TRUE;
        case kLocation:
          DiallingLocation(dlg);
          return TRUE;
        case kSound:
          RunSoundDialog(dlg);
          return TRUE;
        case kHelp:
          Help(dlg, 101);
          return TRUE;
        case kHelp2:
          Help(dlg, 105);
          return TRUE;
        case kCancel:
        case IDCANCEL:
          StopPolling(dlg, run);
          EndDialog(dlg, 2);
          return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      StopPolling(dlg, run);
      return FALSE;
  }
  return FALSE;
}

// ---- prefix and suffix

struct NumberSection {
  const char* header;
  int combo;
};
const NumberSection kSections[] = {{"[.Prefix]", 201}, {"[.Suffix]", 202}};

void FillNumbers(HWND dlg) {
  std::string text;
  if (!ReadTextFile(PhonebookPath(), &text)) return;
  for (const auto& s : kSections) {
    HWND combo = Item(dlg, s.combo);
    std::vector<std::string> items;
    std::string chosen;
    ReadNumberSection(text, s.header, &items, &chosen);
    for (const auto& item : items) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    SetWindowTextA(combo, chosen.c_str());
  }
}

std::string ComboText(HWND combo) {
  char text[256] = {};
  GetWindowTextA(combo, text, sizeof text);
  return text;
}

bool WriteNumbers(HWND dlg) {
  for (const auto& s : kSections) {
    HWND combo = Item(dlg, s.combo);
    PhonebookSplit split;
    int r = SplitPhonebook(s.header, &split);
    if (r == 1) Message(dlg, kBookMissing, MB_OK);
    if (r == 2) Message(dlg, kBookUnwritable, kStop);
    if (r != 0) return false;
    RemoveFile(split.old);
    std::string chosen = ComboText(combo);
    int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    int selection = 0;
    std::string body = std::string(s.header) + "\n";
    std::string items;
    for (int i = 0; i < count; ++i) {
      char item[256] = {};
      if (SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 256)
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      if (!chosen.empty() && selection == 0 && chosen == item) selection = i + 1;
      items += std::string("Item=") + item + "\n";
    }
    body += "Selection=" + std::to_string(selection) + "\n" + items + "\n";
    if (!AppendText(split.rest, body)) {
      RemoveFile(split.rest);
      Message(dlg, kBookMissing, MB_OK);
      return false;
    }
    if (!ReplacePhonebook(split.rest)) {
      RemoveFile(split.rest);
      Message(dlg, kBookUnwritable, kStop);
      return false;
    }
  }
  return true;
}

INT_PTR CALLBACK NumberProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    FillNumbers(dlg);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wp);
  if ((id == 201 || id == 202) && HIWORD(wp) == CBN_EDITCHANGE) {
    SendDlgItemMessageA(dlg, id, CB_LIMITTEXT, 127, 0);
    return TRUE;
  }
  if (id == 4 || id == 5) {
    HWND combo = Item(dlg, id == 4 ? 201 : 202);
    std::string text = ComboText(combo);
    if (!text.empty()) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    return TRUE;
  }
  if (id == 6 || id == 7) {
    HWND combo = Item(dlg, id == 6 ? 201 : 202);
    LRESULT at = SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                              reinterpret_cast<LPARAM>(ComboText(combo).c_str()));
    if (at >= 0) SendMessageA(combo, CB_DELETESTRING, static_cast<WPARAM>(at), 0);
    return TRUE;
  }
  if (id == 9) {
    Help(dlg, 114);
    return TRUE;
  }
  if (id == IDOK) {
    if (WriteNumbers(dlg)) EndDialog(dlg, IDOK);
    return TRUE;
  }
  if (id == IDCANCEL) {
    EndDialog(dlg, IDCANCEL);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void ReadNumberSection(const std::string& text, const char* header, std::vector<std::string>* items,
                       std::string* chosenText) {
  items->clear();
  chosenText->clear();
  bool inside = false;
  int chosen = 0;
  for (const auto& p : SplitPieces(text, 127)) {
    if (!inside) {
      inside = p.text.compare(0, strlen(header), header) == 0;
      continue;
    }
    if (!p.text.empty() && p.text[0] == '[') break;
    if (p.text.compare(0, 9, "Selection") == 0) {
      size_t eq = p.text.find('=');
      chosen = eq == std::string::npos ? 0 : atoi(p.text.c_str() + eq + 1);
    } else if (p.text.compare(0, 4, "Item") == 0) {
      std::string item = p.text.compare(0, 5, "Item=") == 0 ? p.text.substr(5) : p.text.substr(4);
      if (item.size() > 64) item.resize(64);
      items->push_back(item);
      if (static_cast<int>(items->size()) == chosen) *chosenText = item;
    }
  }
}

int RunNumberDialog() {
  return static_cast<int>(DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(166), nullptr, NumberProc, 0));
}

int RunSetupDialog(bool compact, HWND owner) {
  if (!DialogsAnswerable()) return 2;
  SetupRun run;
  run.compact = compact;
  run.owner = owner;
  INT_PTR r = DialogBoxParamA(OwnModule(), MAKEINTRESOURCEA(223), owner, SetupProc, reinterpret_cast<LPARAM>(&run));
  FreeEntryList(&ModuleEntries());
  RebuildModuleEntries();
  return r == -1 ? 2 : static_cast<int>(r);
}

}  // namespace pel::phoneline
