#include "binding.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "editor.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace pel::phoneline {
namespace {

const char kLoginToolKey[] = "SoftWare\\Pellucrane\\Vellory Login\\PLLOGIN";
const char kNotFound[] = "ダイヤルアップネットワークまたはリモートアクセスサービスが見つかりません。";
const char kNoMemory[] = "メモリ不足のため、実行できません。";

std::atomic<int> g_osKind{0};

struct Binding {
  pel::win32::UniqueLibrary module;
  RasApi api;
  bool bound = false;
};

using pel::win32::GetProc;

Binding* Bind() {
  auto* b = new Binding;
  b->module.reset(LoadLibraryA("rasapi32.dll"));
  if (!b->module) return b;
  RasApi& a = b->api;
  HMODULE m = b->module.get();
  bool ok = GetProc(m, "RasDialA", &a.dial) && GetProc(m, "RasHangUpA", &a.hangUp) &&
            GetProc(m, "RasEnumEntriesA", &a.enumEntries) && GetProc(m, "RasEnumConnectionsA", &a.enumConnections) &&
            GetProc(m, "RasGetErrorStringA", &a.errorString) &&
            GetProc(m, "RasGetEntryDialParamsA", &a.entryDialParams) &&
            GetProc(m, "RasGetConnectStatusA", &a.connectStatus);
  int kind = g_osKind.load();
  if (ok && (kind == 1 || kind == 3))
    ok = GetProc(m, "RasEditPhonebookEntryA", &a.editEntry) && GetProc(m, "RasCreatePhonebookEntryA", &a.createEntry);
  if (ok && kind == 3) ok = GetProc(m, "RasDeleteEntryA", &a.deleteEntry);
  if (!ok) {
    b->module.reset();
    b->api = RasApi{};
  }
  b->bound = ok;
  // The stand-in's entry dialogs are this library's editor.
  if (ok) InstallEntryForm();
  return b;
}

std::mutex g_bindingLock;
Binding* g_binding = nullptr;

Binding& TheBinding() {
  EnsureApplication();
  std::lock_guard<std::mutex> hold(g_bindingLock);
  if (!g_binding) g_binding = Bind();
  return *g_binding;
}

std::string g_phonebook;
EntryList g_entries{0, nullptr};
HRASCONN g_lastConnection = nullptr;
std::atomic<HWND> g_notifyWindow{nullptr};
uint8_t* g_passBlock = nullptr;

// The dial's thread tells the dialing dialog, which follows the dial on its own thread.
void RasDialNotify(UINT, DWORD state, DWORD error) {
  if (HWND w = g_notifyWindow.load()) PostMessageA(w, WM_USER + 1, state, error);
}

// RAS's connection records, grown once when RAS asks for more.
int Connections(std::vector<RASCONNA>* out) {
  out->assign(1, RASCONNA{});
  (*out)[0].dwSize = sizeof(RASCONNA);
  DWORD bytes = sizeof(RASCONNA), count = 0;
  DWORD r = Ras().enumConnections(out->data(), &bytes, &count);
  if (r == ERROR_BUFFER_TOO_SMALL) {
    size_t n = bytes / sizeof(RASCONNA) + 1;
    if (n > 4096) return 8;
    out->assign(n, RASCONNA{});
    (*out)[0].dwSize = sizeof(RASCONNA);
    bytes = static_cast<DWORD>(n * sizeof(RASCONNA));
    r = Ras().enumConnections(out->data(), &bytes, &count);
  }
  if (r != 0) return static_cast<int>(r);
  out->resize(std::min<size_t>(count, out->size()));
  return 0;
}

bool ReadString(HKEY root, const char* path, const char* name, std::string* out) {
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  char value[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  LONG r = RegQueryValueExA(key.get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  if (r != ERROR_SUCCESS) return false;
  *out = std::string(value, strnlen(value, size));
  return true;
}

std::string KeyPath(const char* subKey) {
  std::string path = kLoginToolKey;
  if (subKey && *subKey) path += std::string("\\") + subKey;
  return path;
}

}  // namespace

int GetOsKind() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExA(&v)) return 0;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) return 1;
  if (v.dwPlatformId == VER_PLATFORM_WIN32_NT) return v.dwMajorVersion <= 3 ? 2 : 3;
  return 0;
}

void SetOsKind(int kind) { g_osKind = kind; }

int OsKind() {
  EnsureApplication();
  return g_osKind.load();
}

bool BindRasApi() {
  std::lock_guard<std::mutex> hold(g_bindingLock);
  if (!g_binding) g_binding = Bind();
  return g_binding->bound;
}

void ReleaseRasApi() {
  std::lock_guard<std::mutex> hold(g_bindingLock);
  if (!g_binding) return;
  delete g_binding;
  g_binding = nullptr;
}

bool Bound() { return TheBinding().bound; }
const RasApi& Ras() { return TheBinding().api; }

bool LocatePhonebook() {
  int kind = OsKind();
  if (kind <= 1) {
    g_phonebook.clear();
    return true;
  }
  std::string folder;
  if (!ReadString(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", "PathName", &folder)) return false;
  const std::string prefix = "%SystemRoot%";
  if (folder.compare(0, prefix.size(), prefix) == 0) {
    char windows[MAX_PATH] = {};
    if (!GetWindowsDirectoryA(windows, sizeof windows)) return false;
    folder = windows + folder.substr(prefix.size());
  }
  std::string file = "rasphone.pbk";
  if (kind == 2) {
    const char* key = "Software\\microsoft\\windows nt\\currentversion\\network\\remoteaccess";
    std::string personal;
    if (ReadString(HKEY_CURRENT_USER, key, "usepersonalphonebook", &personal) && !personal.empty() &&
        personal[0] == '1') {
      std::string path;
      if (!ReadString(HKEY_CURRENT_USER, key, "personalphonebookpath", &path)) return false;
      g_phonebook = path;
      return true;
    }
  } else {
    const char* key = "Software\\microsoft\\RAS Phonebook";
    std::string mode;
    if (ReadString(HKEY_CURRENT_USER, key, "PhonebookMode", &mode) && !mode.empty() && mode[0] != '0') {
      if (mode[0] == '1') {
        if (!ReadString(HKEY_CURRENT_USER, key, "PersonalPhonebookFile", &file)) return false;
      } else if (mode[0] == '2') {
        if (!ReadString(HKEY_CURRENT_USER, key, "AlternatePhonebookPath", &file)) return false;
        if (file.find('\\') != std::string::npos) {
          g_phonebook = file;
          return true;
        }
      } else {
        return true;  // a mode this library does not know keeps the previous path
      }
    }
  }
  g_phonebook = folder + "\\" + file;
  if (g_phonebook.size() >= MAX_PATH) g_phonebook.resize(MAX_PATH - 1);
  return true;
}

const std::string& PhonebookPath() { return g_phonebook; }

void FreeEntryList(EntryList* list) {
  free(list->items);
  list->items = nullptr;
  list->count = 0;
}

int EnumRasEntries(EntryList* list) {
  FreeEntryList(list);
  std::vector<RASENTRYNAMEA> names(1);
  names[0].dwSize = sizeof(RASENTRYNAMEA);
  DWORD bytes = sizeof(RASENTRYNAMEA), count = 0;
  DWORD r = Ras().enumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  if (r == ERROR_BUFFER_TOO_SMALL) {
    size_t n = bytes / sizeof(RASENTRYNAMEA) + 1;
    if (n > 65536) return 8;
    names.assign(n, RASENTRYNAMEA{});
    names[0].dwSize = sizeof(RASENTRYNAMEA);
    bytes = static_cast<DWORD>(n * sizeof(RASENTRYNAMEA));
    r = Ras().enumEntries(nullptr, nullptr, names.data(), &bytes, &count);
  }
  if (r != 0) return static_cast<int>(r);
  count = std::min<DWORD>(count, static_cast<DWORD>(names.size()));
  if (count == 0) return 0;
  auto* items = static_cast<EntryListItem*>(calloc(count, sizeof(EntryListItem)));
  if (!items) return 8;
  for (DWORD i = 0; i < count; ++i) memcpy(items[i].name, names[i].szEntryName, sizeof items[i].name - 1);
  list->items = items;
  list->count = static_cast<int32_t>(count);
  return 0;
}

int EnumPhonebookSections(const std::string& path, EntryList* list) {
  // A hand-edited phonebook is read up to a bound; an entry list needs no more.
  std::optional<std::string> text = pel::win32::fs::ReadFileHead(path, 4u << 20, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!text) return -1;
  auto names = pel::ras::PhonebookSections(*text);
  FreeEntryList(list);
  if (names.empty()) return 0;
  auto* items = static_cast<EntryListItem*>(calloc(names.size(), sizeof(EntryListItem)));
  if (!items) return 8;
  for (size_t i = 0; i < names.size(); ++i)
    memcpy(items[i].name, names[i].data(), std::min(names[i].size(), sizeof items[i].name - 1));
  list->items = items;
  list->count = static_cast<int32_t>(names.size());
  return 0;
}

int CountRasEntries(int* count) {
  EntryList list{0, nullptr};
  int r = EnumRasEntries(&list);
  *count = r == 0 ? list.count : 0;
  FreeEntryList(&list);
  return r;
}

EntryList& ModuleEntries() { return g_entries; }

int RebuildModuleEntries() {
  FreeEntryList(&g_entries);
  return OsKind() == 2 ? EnumPhonebookSections(g_phonebook, &g_entries) : EnumRasEntries(&g_entries);
}

int IsEntryRegistered(const char* name) {
  for (int i = 0; i < g_entries.count; ++i) {
    if (strcmp(g_entries.items[i].name, name) == 0) return 0;
  }
  return -1;
}

int FindConnection(const char* name, HRASCONN* handle, bool wantHandle) {
  std::vector<RASCONNA> list;
  int r = Connections(&list);
  if (r != 0) return r;
  for (const auto& c : list) {
    if (strcasecmp(c.szEntryName, name) == 0) {
      if (wantHandle && handle) *handle = c.hrasconn;
      return 0;
    }
  }
  return -1;
}

int ActiveConnectionNames(std::vector<std::string>* names) {
  std::vector<RASCONNA> list;
  int r = Connections(&list);
  if (r != 0) return r;
  for (const auto& c : list) names->emplace_back(c.szEntryName);
  return 0;
}

int HangUpEntry(const char* name) {
  HRASCONN found = nullptr;
  if (FindConnection(name, &found, true) == 0) g_lastConnection = found;
  DWORD r = Ras().hangUp(g_lastConnection);
  if (r != 0) return static_cast<int>(r);
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  // NT 3.x waited without a limit; a minute is far beyond any line's hang-up.
  int kind = OsKind();
  int passes = kind == 3 ? 6 : kind == 1 ? 150 : 600;
  int result = 0;
  for (int i = 0; i < passes; ++i) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP || msg.message == WM_RBUTTONDOWN ||
          msg.message == WM_RBUTTONUP)
        continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (kind == 3) {
      Sleep(500);
      continue;
    }
    result = FindConnection(name, nullptr, false);
    Sleep(100);
    if (result != 0) break;
  }
  SetCursor(old);
  return result == -1 ? 0 : result;
}

namespace {
// Dialling on Windows 95/98 puts the dial's user name into the entry's profile; the one that
// was there is kept to be written back after connecting.
struct ProfileUser {
  bool had = false;
  char name[64] = {};
} g_profileUser;

std::string ProfileKey(const char* entry) { return std::string("RemoteAccess\\Profile\\") + entry; }
}  // namespace

void KeepProfileUser(const char* entry) {
  g_profileUser = ProfileUser{};
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKey(entry).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
  DWORD size = sizeof g_profileUser.name - 1;
  g_profileUser.had =
      RegQueryValueExA(key.get(), "User", nullptr, nullptr, reinterpret_cast<BYTE*>(g_profileUser.name), &size) == ERROR_SUCCESS;
}

void RestoreProfileUser(const char* entry) {
  pel::win32::UniqueKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKey(entry).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS)
    return;
  if (g_profileUser.had)
    RegSetValueExA(key.get(), "User", 0, REG_SZ, reinterpret_cast<const BYTE*>(g_profileUser.name),
                   static_cast<DWORD>(strlen(g_profileUser.name) + 1));
  else
    RegDeleteValueA(key.get(), "User");
}

int StartRasDial(const char* user, const char* password, const char* entry) {
  if (!user || !*user || !password || !*password) return -1;
  if (OsKind() == 1) KeepProfileUser(entry);
  RASDIALPARAMSA params{};
  params.dwSize = sizeof params;
  strncpy(params.szEntryName, entry, RAS_MaxEntryName);
  strncpy(params.szUserName, user, UNLEN);
  strncpy(params.szPassword, password, PWLEN);
  strcpy(params.szDomain, "*");
  RASDIALEXTENSIONS ext{};
  ext.dwSize = sizeof ext;
  ext.dwfOptions = OsKind() == 2 ? RDEOPT_UsePrefixSuffix : 0;
  g_lastConnection = nullptr;
  HRASCONN handle = nullptr;
  DWORD r = Ras().dial(&ext, g_phonebook.empty() ? nullptr : g_phonebook.c_str(), &params, 0,
                       reinterpret_cast<LPVOID>(&RasDialNotify), &handle);
  Wipe(params.szPassword, sizeof params.szPassword);
  if (r == 0) g_lastConnection = handle;
  return static_cast<int>(r);
}

void SetNotifyWindow(HWND window) { g_notifyWindow.store(window); }

std::string GetConnStateText(DWORD state) {
  static const struct {
    DWORD state;
    const char* text;
  } table[] = {
      {0, "ポートオープン開始"},  {1, "ポートオープン終了"},   {2, "接続開始"},
      {3, "接続終了"},            {4, "全デバイス接続完了"},   {5, "認証中"},
      {6, "認証通知"},            {7, "再認証"},               {8, "コールバック要求"},
      {9, "パスワード変更要求"},  {10, "Projection Phase Started"}, {11, "リンク速度計算中"},
      {12, "認証しました"},       {13, "再認証開始"},          {14, "認証終了"},
      {15, "コールバック準備中"}, {16, "モデムリセット待ち"},  {17, "コールバック待ち"},
      {18, "Projected"},          {19, "認証開始"},            {20, "コールバック完了"},
      {21, "ネットワークにログオンしました"}, {4096, "Interactive"}, {4097, "再認証"},
      {4098, "Callback Set By Caller"}, {4099, "パスワードが無効です"}, {8192, "接続完了しました"},
      {8193, "切断しました"},
  };
  for (const auto& row : table) {
    if (row.state == state) return row.text;
  }
  char text[64];
  snprintf(text, sizeof text, "Undefine EnumCode (%d)..", static_cast<int>(state));
  return text;
}

int OpenLoginPassBlock() {
  static uint8_t* view = nullptr;
  if (view) return 1;
  // Kept in the user's own namespace: the block carries a sealed password.
  pel::win32::UniqueHandle section(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 2048, "ZtzawtiZrfaEyr"));
  if (!section) {
    ShowStop(nullptr, "ダイヤルアップに必要なファイルが作成できません。", nullptr);
    return 0;
  }
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  void* mapped = MapViewOfFile(section.get(), FILE_MAP_WRITE, 0, 0, 0);
  if (!mapped) {
    ShowStop(nullptr, kNoMemory, nullptr);
    return 0;
  }
  section.release();  // kept with the view for the process's life
  view = static_cast<uint8_t*>(mapped);
  if (!existed) memset(view, 0, 2048);
  g_passBlock = view;
  return 1;
}

uint8_t* LoginPassBlock() { return g_passBlock; }

int CheckDialupReady() {
  if (OsKind() == 0) {
    ShowStop(nullptr, "OSバージョンの取得に失敗しました。", nullptr);
    return 0;
  }
  if (!OpenLoginPassBlock()) return 0;
  if (!Bound() || !LocatePhonebook()) {
    ShowStop(nullptr, kNotFound, nullptr);
    return 0;
  }
  int r = RebuildModuleEntries();
  if (r == 8) {
    ShowStop(nullptr, kNoMemory, nullptr);
    return 0;
  }
  if (r != 0) {
    ShowStop(nullptr, kNotFound, nullptr);
    return 0;
  }
  return 1;
}

void PlayDialupSound(const char* path) {
  char flag[257] = {};
  if (ReadLoginValue(nullptr, "WAVFLAG", flag) == ERROR_SUCCESS && flag[0] == '0')
    sndPlaySoundA(path, SND_ASYNC | SND_NODEFAULT);
}

LONG WriteLoginValue(const char* subKey, const char* name, const void* data, DWORD size) {
  pel::win32::UniqueKey key;
  LONG r = RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (r != ERROR_SUCCESS) return r;
  bool binary = !strcmp(name, "FORCONNECT") || !strcmp(name, "PASSWORD") || !strcmp(name, "USERNAME");
  r = RegSetValueExA(key.get(), name, 0, binary ? REG_BINARY : REG_SZ, static_cast<const BYTE*>(data), size);
  return r;
}

LONG ReadLoginValue(const char* subKey, const char* name, char* out) {
  pel::win32::UniqueKey key;
  LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, KEY_READ, key.put());
  if (r != ERROR_SUCCESS) return r;
  BYTE buffer[256] = {};
  DWORD size = sizeof buffer, type = 0;
  r = RegQueryValueExA(key.get(), name, nullptr, &type, buffer, &size);
  if (r != ERROR_SUCCESS) return r;
  if (type == REG_DWORD && size == 4) {
    DWORD v;
    memcpy(&v, buffer, 4);
    snprintf(out, 257, "%lu", static_cast<unsigned long>(v));
  } else {
    memcpy(out, buffer, std::min<DWORD>(size, 256));
  }
  Wipe(buffer, sizeof buffer);
  return ERROR_SUCCESS;
}

LONG DeleteLoginValue(const char* subKey, const char* name) {
  pel::win32::UniqueKey key;
  LONG r = RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath(subKey).c_str(), 0, KEY_WRITE, key.put());
  if (r != ERROR_SUCCESS) return r;
  r = RegDeleteValueA(key.get(), name);
  return r;
}

}  // namespace pel::phoneline
