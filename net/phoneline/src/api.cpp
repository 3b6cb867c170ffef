// The dial-up library's exports.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "binding.h"
#include "dialogs.h"
#include "credcipher/credcipher.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/exports.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace pel::phoneline {
namespace {

const char kCaption[] = "PLﾀﾞｲﾔﾙｱｯﾌﾟ";
const char kToolTitle[] = "ﾀﾞｲﾔﾙｱｯﾌﾟ接続";
const char kNotFound[] = "ダイヤルアップネットワークまたはリモートアクセスサービスが見つかりません。";
const char kNoVersion[] = "OSバージョンの取得に失敗しました。";
const char kNoMemory[] = "メモリ不足のため、実行できません。";

int g_mode = 0;
char g_entry[256];
char g_dialUser[64], g_dialPassword[64];
char g_inUser[64], g_inPassword[64];
char g_lastUser[64], g_lastPassword[64];
HWND g_otherWindow = nullptr;

void Copy(char* to, size_t size, const char* from) {
  memset(to, 0, size);
  if (from) memcpy(to, from, strnlen(from, size - 1));
}

void Clear(char* s, size_t size) { Wipe(s, size); }

bool IsOverlapped(HWND w) {
  LONG_PTR style = GetWindowLongA(w, GWL_STYLE);
  return (style & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW;
}

HWND FindOwnerWindow() {
  DWORD pid = 0;
  HWND fg = GetForegroundWindow();
  if (fg && GetWindowThreadProcessId(fg, &pid) && pid == static_cast<DWORD>(getpid())) return fg;
  struct Search {
    HWND found = nullptr;
  } search;
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != static_cast<DWORD>(getpid()) || !IsOverlapped(w)) return TRUE;
        reinterpret_cast<Search*>(p)->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// True when another process is inside DLoginMng3.
bool CheckOtherInstance(HANDLE* mutex) {
  pel::win32::UniqueHandle other(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "PHONELINE"));
  if (!other) {
    *mutex = CreateMutexA(nullptr, FALSE, "PHONELINE");
    return false;
  }
  g_otherWindow = nullptr;
  if (g_mode != 0) {
    HWND tool = FindWindowA(nullptr, kToolTitle);
    HWND top = tool;
    for (HWND w = tool ? GetWindow(tool, GW_HWNDPREV) : nullptr; w; w = GetWindow(w, GW_HWNDPREV)) {
      char cls[16] = {};
      GetClassNameA(w, cls, sizeof cls);
      if (strcmp(cls, "#32770") != 0) break;
      top = w;
    }
    g_otherWindow = top;
  }
  return true;
}

int ReadWaitOutcome(char* entry, char* user, char* password) {
  char name[257] = {};
  if (ReadLoginValue(nullptr, "FORCONNECT", name) != ERROR_SUCCESS) return 2;
  Copy(entry, 256, name);
  char status[257] = {};
  if (ReadLoginValue(name, "STATUS", status) != ERROR_SUCCESS) return 2;
  int value = atoi(status);
  if (value != 0) return value;
  if (FindConnection(name, nullptr, false) != 0) return 2;
  int keep = 0;
  memset(user, 0, 64);
  memset(password, 0, 64);
  if (DGetDefaultUser(name, user, password, &keep) != 0 && !user[0]) return 2;
  if (!password[0] && OpenLoginPassBlock()) {
    uint8_t* block = LoginPassBlock();
    bool any = false;
    for (int i = 0; i < 88; ++i) any = any || block[i];
    if (any) {
      char opened[17] = {};
      uint32_t number = 0;
      if (credcipher::OpenCredentialSecond(block, opened, &number)) Copy(password, 64, opened);
      Wipe(opened, sizeof opened);
    }
  }
  return 0;
}

}  // namespace

// The password of the last login dialog's connection, sealed in the shared block.
void KeepBlockPassword(const char* password) {
  uint8_t* block = LoginPassBlock();
  if (!block) return;
  uint8_t userBlob[96], passwordBlob[88];
  if (credcipher::SealCredentialPair("", password, GetTickCount(), userBlob, passwordBlob))
    memcpy(block, passwordBlob, 88);
  else
    memset(block, 0, 88);
  Wipe(passwordBlob, sizeof passwordBlob);
}

void SetCurrentEntry(const char* entry) { Copy(g_entry, sizeof g_entry, entry); }
const char* CurrentEntry() { return g_entry; }
void SetDialCredentials(const char* user, const char* password) {
  Copy(g_dialUser, sizeof g_dialUser, user);
  Copy(g_dialPassword, sizeof g_dialPassword, password);
}
int CurrentDialMode() { return g_mode; }
const char* LastUser() { return g_lastUser; }
const char* LastPassword() { return g_lastPassword; }
void KeepLastLogin(const char* user, const char* password) {
  Copy(g_lastUser, sizeof g_lastUser, user);
  Copy(g_lastPassword, sizeof g_lastPassword, password);
}
const char* HandedUser() { return g_inUser; }
const char* HandedPassword() { return g_inPassword; }

}  // namespace pel::phoneline

using namespace pel::phoneline;

extern "C" {

int DLoginMng3(char* user, char* password, char* entry, int flags, HWND owner) {
  if (!owner || !IsWindow(owner)) owner = FindOwnerWindow();
  g_mode = static_cast<int16_t>(flags & 0xFFFF);
  if (OsKind() == 0) {
    ShowStop(owner, kNoVersion, kCaption);
    return -6;
  }
  if (!OpenLoginPassBlock()) return -6;
  if (!Bound() || !LocatePhonebook()) {
    ShowStop(owner, kNotFound, kCaption);
    return -6;
  }
  int listed = RebuildModuleEntries();
  if (listed != 0) {
    ShowStop(owner, listed == 8 ? kNoMemory : kNotFound, kCaption);
    return -6;
  }
  pel::win32::UniqueHandle mutex;  // held while this process is inside
  int result;
  if (CheckOtherInstance(mutex.put())) {
    if (g_mode == 0) {
      ShowStop(owner, "すでにダイヤルアップツールが起動しています。", kCaption);
      result = -5;
    } else {
      int waited = RunWaitDialog(g_otherWindow);
      result = waited == 0 ? ReadWaitOutcome(entry, user, password) : waited;
    }
    FreeEntryList(&ModuleEntries());
    return result;
  }
  if (OsKind() >= 2 && !PhonebookPath().empty() && GetFileAttributesA(PhonebookPath().c_str()) == INVALID_FILE_ATTRIBUTES) {
    pel::win32::UniqueHandle file(
        CreateFileA(PhonebookPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD wrote = 0;
    if (file) WriteFile(file.get(), "[.]\n\n", 5, &wrote, nullptr);
  }
  if (g_mode < 0 || g_mode >= 3) {
    result = -1;
  } else if (g_mode == 2) {
    SetCurrentEntry(entry);
    result = DialEntry(user, password, g_entry, owner, nullptr);
    if (result == -1) result = -4;
  } else {
    if (g_mode == 0) {
      Copy(g_inUser, sizeof g_inUser, user);
      Copy(g_inPassword, sizeof g_inPassword, password);
      result = RunSetupDialog(true, nullptr);
      Clear(g_inPassword, sizeof g_inPassword);
    } else {
      if (entry && *entry) SetCurrentEntry(entry);
      result = RunLoginDialog(owner);
    }
    if (result == 0) {
      Copy(entry, 256, g_entry);
      Copy(user, 64, g_dialUser);
      Copy(password, 64, g_dialPassword);
      KeepBlockPassword(g_dialPassword);
    } else if (result == 1) {
      Copy(entry, 256, g_entry);
    }
  }
  mutex.reset();
  FreeEntryList(&ModuleEntries());
  return result;
}

int DLoginMng(char* user, char* password, char* entry, int flags) {
  return DLoginMng3(user, password, entry, flags, nullptr);
}

int DLoginMng2(char* user, char* password, char* entry, int flags, HWND owner) {
  return DLoginMng3(user, password, entry, flags, owner);
}

int DDisConnect() {
  if (!CheckDialupReady()) return -2;
  std::vector<std::string> names;
  int r = ActiveConnectionNames(&names);
  if (r == 0 && names.empty()) r = -1;
  for (const auto& name : names) {
    char question[512];
    snprintf(question, sizeof question, "%s を切断しますか？", name.c_str());
    if (Message(nullptr, question, MB_YESNO | MB_ICONQUESTION) != IDYES) {
      r = IDNO;
      continue;
    }
    HRASCONN handle = nullptr;
    if (FindConnection(name.c_str(), &handle, true) != 0) {
      r = -1;
      continue;
    }
    // A failed hang-up gives its RAS error, so the caller can tell it from a line that went.
    r = HangUpEntry(name.c_str());
    if (r == 0) {
      r = -1;
      char wav[257] = {};
      if (ReadLoginValue(nullptr, "LOGOUTWAV", wav) == ERROR_SUCCESS) PlayDialupSound(wav);
    }
  }
  FreeEntryList(&ModuleEntries());
  return r;
}

int DMustDisConnect(const char* entry) {
  if (!CheckDialupReady()) return -2;
  int r = FindConnection(entry ? entry : "", nullptr, false);
  if (r == 0) {
    r = HangUpEntry(entry);
    char wav[257] = {};
    if (r == 0 && ReadLoginValue(nullptr, "LOGOUTWAV", wav) == ERROR_SUCCESS) PlayDialupSound(wav);
  }
  FreeEntryList(&ModuleEntries());
  return r;
}

static bool Ready() {
  if (OsKind() == 0) {
    ShowStop(nullptr, kNoVersion, nullptr);
    return false;
  }
  if (!Bound()) {
    ShowStop(nullptr, kNotFound, nullptr);
    return false;
  }
  return true;
}

int DGetConnectStatus(const char* entry) {
  if (!Ready()) return -2;
  return FindConnection(entry ? entry : "", nullptr, false);
}

int DConnectEntry(char* entry) {
  if (!Ready()) return -2;
  std::vector<std::string> names;
  int r = ActiveConnectionNames(&names);
  if (r != 0) return r;
  if (names.empty()) return -1;
  Copy(entry, 256, names[0].c_str());
  return 0;
}

int DGetEntryAll(EntryList* list) {
  if (!Ready()) return -2;
  list->count = 0;
  list->items = nullptr;
  int r;
  if (OsKind() == 2) {
    if (!LocatePhonebook()) {
      ShowStop(nullptr, kNotFound, nullptr);
      return -2;
    }
    r = EnumPhonebookSections(PhonebookPath(), list);
  } else {
    r = EnumRasEntries(list);
  }
  if (r != 0) return r;
  for (int i = 0; i < list->count; ++i) list->items[i].connected = FindConnection(list->items[i].name, nullptr, false) == 0;
  return 0;
}

int DGetRASError(int error, char* text, int size, int* retry) {
  if (OsKind() == 0 || !Bound()) return -2;
  if (!text || size <= 0) return 0;
  memset(text, 0, static_cast<size_t>(size));
  if (error == 635 || (OsKind() >= 2 && error == 5)) {
    char base[256] = {};
    if (Ras().errorString(691, base, sizeof base) != 0) return 0;
    snprintf(text, static_cast<size_t>(size), "%s(%ld)", base, static_cast<long>(error));
    if (retry) *retry = 0;
    return 1;
  }
  if (Ras().errorString(static_cast<UINT>(error), text, static_cast<DWORD>(size)) != 0) {
    memset(text, 0, static_cast<size_t>(size));
    return 0;
  }
  if (retry) *retry = error == 676 ? 1 : 0;
  return 1;
}

int DGetDefaultUser(const char* entry, char* user, char* password, int* keep) {
  if (!entry || !user || !password || !keep) return -1;
  char value[257] = {};
  if (ReadLoginValue(entry, "USERNAME", value) != ERROR_SUCCESS) return -1;
  Copy(user, 64, value);
  char blob[257] = {};
  if (ReadLoginValue(entry, "PASSWORD", blob) == ERROR_SUCCESS) {
    char opened[17] = {};
    uint32_t number = 0;
    if (credcipher::OpenCredentialSecond(reinterpret_cast<const uint8_t*>(blob), opened, &number))
      Copy(password, 64, opened);
    Wipe(opened, sizeof opened);
  } else if (*password) {
    Wipe(password, strlen(password));
  }
  Wipe(blob, sizeof blob);
  char kept[257] = {};
  if (ReadLoginValue(entry, "KEEP", kept) != ERROR_SUCCESS) return -1;
  *keep = kept[0] == '1' ? 1 : 0;
  return 0;
}

int DSetDefaultUser(const char* entry, const char* user, const char* password, int keep) {
  if (!entry || !user || Bound() == false) return -1;
  LocatePhonebook();
  // Its own list: a dialog that stores a login keeps the library's list it works on.
  EntryList list{0, nullptr};
  int r = OsKind() == 2 ? EnumPhonebookSections(PhonebookPath(), &list) : EnumRasEntries(&list);
  bool listed = false;
  for (int i = 0; r == 0 && i < list.count && !listed; ++i) listed = strcmp(list.items[i].name, entry) == 0;
  FreeEntryList(&list);
  if (!listed) return -1;
  if (keep == 1) {
    if (!password) return -1;
    uint8_t userBlob[96], passwordBlob[88];
    if (!credcipher::SealCredentialPair(user, password, GetTickCount(), userBlob, passwordBlob)) return -2;
    bool ok = WriteLoginValue(entry, "USERNAME", user, static_cast<DWORD>(strlen(user))) == ERROR_SUCCESS &&
              WriteLoginValue(entry, "PASSWORD", passwordBlob, sizeof passwordBlob) == ERROR_SUCCESS;
    Wipe(passwordBlob, sizeof passwordBlob);
    if (!ok) return -2;
    return WriteLoginValue(entry, "KEEP", "1", 1) == ERROR_SUCCESS ? 0 : -2;
  }
  if (keep == 0) {
    if (WriteLoginValue(entry, "USERNAME", user, static_cast<DWORD>(strlen(user))) != ERROR_SUCCESS) return -2;
    DeleteLoginValue(entry, "PASSWORD");
    return WriteLoginValue(entry, "KEEP", "0", 1) == ERROR_SUCCESS ? 0 : -2;
  }
  return -1;
}

// The settings dialog and its editor work on the phonebook: it is located here too, so that
// a program that opens the settings first does not edit a phonebook of no folder.
static void LocateForSettings() {
  if (OsKind() != 0 && Bound()) LocatePhonebook();
}

int DConfig(HWND owner) {
  g_mode = 1;
  LocateForSettings();
  return RunSetupDialog(false, owner);
}

int DConfig2(HWND owner, char* entry) {
  g_mode = 1;
  LocateForSettings();
  SetCurrentEntry(entry ? entry : "");
  int r = RunSetupDialog(false, owner);
  if (r == 1 && entry) Copy(entry, 256, g_entry);
  return r;
}

}  // extern "C"

PEL_EXPORT_TABLE({"DLoginMng", 1, PEL_EXPORT_FN(DLoginMng)}, {"DDisConnect", 2, PEL_EXPORT_FN(DDisConnect)},
                 {"DGetConnectStatus", 3, PEL_EXPORT_FN(DGetConnectStatus)},
                 {"DMustDisConnect", 4, PEL_EXPORT_FN(DMustDisConnect)},
                 {"DConnectEntry", 5, PEL_EXPORT_FN(DConnectEntry)}, {"DGetEntryAll", 6, PEL_EXPORT_FN(DGetEntryAll)},
                 {"DGetRASError", 7, PEL_EXPORT_FN(DGetRASError)}, {"DLoginMng2", 8, PEL_EXPORT_FN(DLoginMng2)},
                 {"DGetDefaultUser", 9, PEL_EXPORT_FN(DGetDefaultUser)},
                 {"DSetDefaultUser", 10, PEL_EXPORT_FN(DSetDefaultUser)},
                 {"DLoginMng3", 1000, PEL_EXPORT_FN(DLoginMng3)}, {"DConfig", 1001, PEL_EXPORT_FN(DConfig)},
                 {"DConfig2", 1002, PEL_EXPORT_FN(DConfig2)})
