// The Remote Access calls. A dial has no modem behind it: it walks the entry's script on a
// thread of its own and leaves a connection in the root.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "ras/ras.h"
#include "ras_internal.h"

using namespace pel::ras;

namespace {

// Answers the dial-up calls from the phonebook and the connection list shared under the state
// root. RasDialA checks its arguments, finds the entry, stores a new connection under a fresh
// handle and lets Walk play the entry's script, which updates the stored state step by step. The
// status, enumeration and hang-up calls work on that same list, so they also see lines dialled by
// other processes. RecordCall, SetState and Connections each take the state lock themselves, so
// none of them may be called while a StateLock is held.
std::atomic<EntryFormProc> g_form{nullptr};

// The limit keeps the read inside fixed-size fields that carry no terminator; null becomes an
// empty string.
std::string Text(LPCSTR s, size_t limit) { return s ? std::string(s, strnlen(s, limit)) : std::string(); }

// Tells the call record only whether a field was filled, so the user name and password themselves
// never reach the file.
std::string Given(const char* s, size_t limit) { return s && strnlen(s, limit) ? "given" : "empty"; }

// A handle is a small number from NextHandle dressed as a pointer, never an address, so cutting it
// to 32 bits loses nothing.
DWORD HandleValue(HRASCONN h) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(h)); }
HRASCONN MakeHandle(DWORD v) { return reinterpret_cast<HRASCONN>(static_cast<uintptr_t>(v)); }

// Does nothing when the handle is no longer listed, so a line hung up in the middle of a dial is
// not brought back by the next step.
void SetState(DWORD handle, DWORD state, bool remove) {
  StateLock lock;
  auto list = LoadConnections();
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->handle != handle) continue;
    if (remove)
      list.erase(it);
    else
      it->state = state;
    SaveConnections(list);
    return;
  }
}

// Walks the script; the notifier is told each state (and the error that ends a failed dial).
DWORD Walk(DWORD handle, const DialScript& script, RASDIALFUNC notify) {
  for (const auto& step : script.steps) {
    // The state is stored, and the lock released again, before the notifier runs. The notifier can
    // therefore ask for the status and see this very state, or hang up, without waiting on a lock
    // its own thread holds.
    SetState(handle, step.state, step.drop);
    if (notify) notify(WM_RASDIALEVENT, step.state, step.error);
    // For the script "0 2 5:691" the notifier gets (0, 0), (2, 0) and (5, 691), and 691 is
    // returned. Unless the step also drops the line, the failed connection stays listed until it
    // is hung up.
    if (step.error) return step.error;
  }
  return 0;
}

// RasGetErrorStringA searches this table from the top; a code without a row is answered with
// ERROR_INVALID_PARAMETER.
struct ErrorText {
  UINT error;
  const char* text;
};
const ErrorText kErrorTexts[] = {
    {600, "操作が保留中です。"},
    {603, "バッファが小さすぎます。"},
    {608, "デバイスが存在しません。"},
    {621, "電話帳ファイルを開けません。"},
    {623, "電話帳エントリが見つかりません。"},
    {629, "リモートコンピュータによって接続が切断されました。"},
    {632, "構造体のサイズが正しくありません。"},
    {633, "モデムは既に使用中か、構成されていません。"},
    {635, "不明なエラーが発生しました。"},
    {668, "接続が切断されました。"},
    {676, "回線が話し中です。"},
    {678, "応答がありません。"},
    {680, "ダイヤルトーンがありません。"},
    {691, "ユーザー名またはパスワードが無効なため、アクセスが拒否されました。"},
    {718, "リモートコンピュータからの応答がタイムアウトしました。"},
};

}  // namespace

namespace pel::ras {
// A null form brings back the built-in behaviour of the edit and create calls.
void SetEntryForm(EntryFormProc form) { g_form.store(form); }
}  // namespace pel::ras

extern "C" {

DWORD RasDialA(LPRASDIALEXTENSIONS extensions, LPCSTR phonebook, LPRASDIALPARAMSA params, DWORD notifierType,
               LPVOID notifier, LPHRASCONN connection) {
  if (!params || !connection) return ERROR_INVALID_PARAMETER;
  if (params->dwSize != sizeof(RASDIALPARAMSA) || (extensions && extensions->dwSize != sizeof(RASDIALEXTENSIONS)))
    return ERROR_INVALID_SIZE;
  std::string entry = Text(params->szEntryName, sizeof params->szEntryName);
  std::string book = Text(phonebook, MAX_PATH);
  RecordCall("RasDialA entry=" + entry + " phonebook=" + book + " user=" +
             Given(params->szUserName, sizeof params->szUserName) + " password=" +
             Given(params->szPassword, sizeof params->szPassword) + " domain=" +
             Text(params->szDomain, sizeof params->szDomain) + " options=" +
             std::to_string(extensions ? extensions->dwfOptions : 0) + " notifier=" + std::to_string(notifierType));
  *connection = nullptr;
  // Only the plain callback of type 0 can be called here; the type is ignored when no notifier is
  // given.
  if (notifier && notifierType != 0) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> entries;
  if (!ListEntries(book, &entries)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  if (std::find(entries.begin(), entries.end(), entry) == entries.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  DWORD handle;
  {
    // Loading the list, drawing the handle and saving happen under one lock, so two processes
    // dialling at once cannot overwrite each other's connection. The block ends before the walk
    // because SetState takes the lock again.
    StateLock lock;
    auto list = LoadConnections();
    handle = NextHandle();
    list.push_back(Connection{handle, entry, RASCS_OpenPort});
    if (!SaveConnections(list)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  }
  *connection = MakeHandle(handle);
  DialScript script = ScriptFor(entry);
  auto notify = reinterpret_cast<RASDIALFUNC>(notifier);
  // Without a notifier the dial runs to its end inside this call and its error is the return
  // value. The handle has been handed out by then, so the caller can still hang up a failed line.
  if (!notify) return Walk(handle, script, nullptr);
  // The thread outlives this call, so it takes copies and touches neither params nor the caller's
  // handle variable. A later error reaches the caller through the notifier alone, since 0 is
  // returned at once.
  std::thread([handle, script, notify] { Walk(handle, script, notify); }).detach();
  return 0;
}

DWORD RasHangUpA(HRASCONN connection) {
  DWORD handle = HandleValue(connection);
  // Recorded before the lock below is taken: RecordCall locks too, and would wait forever on a
  // lock held by this same call.
  RecordCall("RasHangUpA handle=" + std::to_string(handle));
  StateLock lock;
  auto list = LoadConnections();
  auto it = std::find_if(list.begin(), list.end(), [&](const Connection& c) { return c.handle == handle; });
  if (it == list.end()) return ERROR_INVALID_HANDLE;
  list.erase(it);
  return SaveConnections(list) ? 0 : ERROR_INVALID_HANDLE;
}

DWORD RasEnumEntriesA(LPCSTR reserved, LPCSTR phonebook, LPRASENTRYNAMEA entries, LPDWORD bytes, LPDWORD count) {
  RecordCall("RasEnumEntriesA phonebook=" + Text(phonebook, MAX_PATH));
  if (reserved || !entries || !bytes || !count) return ERROR_INVALID_PARAMETER;
  if (entries->dwSize != sizeof(RASENTRYNAMEA)) return ERROR_INVALID_SIZE;
  std::vector<std::string> names;
  if (!ListEntries(Text(phonebook, MAX_PATH), &names)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  // Count and size are reported even when the buffer is too small, so the caller can allocate and
  // ask again: three entries need 3 * 264 = 792 bytes, and a buffer of 264 gets error 603 with 792
  // and 3 filled in.
  DWORD needed = static_cast<DWORD>(names.size() * sizeof(RASENTRYNAMEA));
  *count = static_cast<DWORD>(names.size());
  if (*bytes < needed) {
    *bytes = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  *bytes = needed;
  for (size_t i = 0; i < names.size(); ++i) {
    RASENTRYNAMEA& e = entries[i];
    memset(&e, 0, sizeof e);
    e.dwSize = sizeof e;
    // At most 256 of the 257 bytes are copied, so the cleared last byte ends the name.
    memcpy(e.szEntryName, names[i].data(), std::min(names[i].size(), size_t{RAS_MaxEntryName}));
  }
  return 0;
}

DWORD RasEnumConnectionsA(LPRASCONNA connections, LPDWORD bytes, LPDWORD count) {
  RecordCall("RasEnumConnectionsA");
  if (!connections || !bytes || !count) return ERROR_INVALID_PARAMETER;
  if (connections->dwSize != sizeof(RASCONNA)) return ERROR_INVALID_SIZE;
  // A snapshot taken under the lock; the buffer is filled after the lock is released.
  auto list = Connections();
  DWORD needed = static_cast<DWORD>(list.size() * sizeof(RASCONNA));
  *count = static_cast<DWORD>(list.size());
  if (*bytes < needed) {
    *bytes = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  *bytes = needed;
  for (size_t i = 0; i < list.size(); ++i) {
    RASCONNA& c = connections[i];
    memset(&c, 0, sizeof c);
    c.dwSize = sizeof c;
    c.hrasconn = MakeHandle(list[i].handle);
    memcpy(c.szEntryName, list[i].entry.data(), std::min(list[i].entry.size(), size_t{RAS_MaxEntryName}));
    strcpy(c.szDeviceType, "modem");
    strcpy(c.szDeviceName, "Pellucrane line");
  }
  return 0;
}

DWORD RasGetErrorStringA(UINT error, LPSTR text, DWORD size) {
  if (!text || size == 0) return ERROR_INVALID_PARAMETER;
  for (const auto& e : kErrorTexts) {
    if (e.error != error) continue;
    size_t length = strlen(e.text);
    // The size counts bytes, not characters, and must include the terminator. Nothing is written
    // when the text does not fit.
    if (length + 1 > size) return ERROR_INSUFFICIENT_BUFFER;
    memcpy(text, e.text, length + 1);
    return 0;
  }
  return ERROR_INVALID_PARAMETER;
}

DWORD RasGetEntryDialParamsA(LPCSTR phonebook, LPRASDIALPARAMSA params, LPBOOL passwordKept) {
  if (!params || !passwordKept) return ERROR_INVALID_PARAMETER;
  if (params->dwSize != sizeof(RASDIALPARAMSA)) return ERROR_INVALID_SIZE;
  std::string entry = Text(params->szEntryName, sizeof params->szEntryName);
  RecordCall("RasGetEntryDialParamsA entry=" + entry);
  std::vector<std::string> names;
  if (!ListEntries(Text(phonebook, MAX_PATH), &names)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  if (std::find(names.begin(), names.end(), entry) == names.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  // The stand-in keeps no credentials of its own.
  memset(params->szUserName, 0, sizeof params->szUserName);
  memset(params->szPassword, 0, sizeof params->szPassword);
  *passwordKept = FALSE;
  return 0;
}

DWORD RasGetConnectStatusA(HRASCONN connection, LPRASCONNSTATUSA status) {
  if (!status) return ERROR_INVALID_PARAMETER;
  if (status->dwSize != sizeof(RASCONNSTATUSA)) return ERROR_INVALID_SIZE;
  DWORD handle = HandleValue(connection);
  // A line that was hung up or dropped is no longer listed and ends in ERROR_INVALID_HANDLE.
  for (const auto& c : Connections()) {
    if (c.handle != handle) continue;
    status->rasconnstate = c.state;
    status->dwError = 0;
    strcpy(status->szDeviceType, "modem");
    strcpy(status->szDeviceName, "Pellucrane line");
    return 0;
  }
  return ERROR_INVALID_HANDLE;
}

DWORD RasEditPhonebookEntryA(HWND owner, LPCSTR phonebook, LPCSTR entry) {
  // One character more than a name may have is kept, so an overlong name matches no entry instead
  // of being cut to 256 characters that might match one.
  std::string name = Text(entry, RAS_MaxEntryName + 1);
  RecordCall("RasEditPhonebookEntryA entry=" + name);
  std::vector<std::string> names;
  if (!ListEntries(Text(phonebook, MAX_PATH), &names)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  if (std::find(names.begin(), names.end(), name) == names.end()) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  // The pointer is loaded once, so a form replaced on another thread cannot turn null between the
  // test and the call.
  if (auto form = g_form.load()) return form(owner, phonebook, entry, false);
  return 0;
}

DWORD RasCreatePhonebookEntryA(HWND owner, LPCSTR phonebook) {
  RecordCall("RasCreatePhonebookEntryA phonebook=" + Text(phonebook, MAX_PATH));
  if (auto form = g_form.load()) return form(owner, phonebook, nullptr, true);
  return ERROR_CANCELLED;  // no entry form is installed: as if the user closed it
}

DWORD RasDeleteEntryA(LPCSTR phonebook, LPCSTR entry) {
  std::string name = Text(entry, RAS_MaxEntryName + 1);
  RecordCall("RasDeleteEntryA entry=" + name);
  // A null entry arrives here as an empty name too.
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  return DeleteEntry(Text(phonebook, MAX_PATH), name);
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags) {
  RecordCall("sndPlaySoundA sound=" + Text(sound, MAX_PATH) + " flags=" + std::to_string(flags));
  return TRUE;
}

}  // extern "C"
