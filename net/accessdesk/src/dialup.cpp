#include "accessdesk/dialup.h"

#include <string.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "user/dialogs.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

typedef int (*LoginMngFn)(char*, char*, char*, int);
typedef int (*LoginMng2Fn)(char*, char*, char*, int, HWND);
typedef int (*EntryFn)(const char*);
typedef int (*ConnectEntryFn)(char*);
typedef int (*RasErrorFn)(int, char*, int, int*);

struct Dialup {
  std::atomic<int> state{0};  // 0 not tried, 1 bound, -1 failed for good
  pel::win32::UniqueLibrary module;
  LoginMngFn loginMng = nullptr;
  LoginMng2Fn loginMng2 = nullptr;
  EntryFn connectStatus = nullptr;
  ConnectEntryFn connectEntry = nullptr;
  EntryFn mustDisConnect = nullptr;
  RasErrorFn rasError = nullptr;
  std::mutex loadLock, connectLock, valuesLock, promptLock;
  std::string user, password, entry;
  bool dialFailed = false;
  bool loadFailureShown = false;
};

Dialup& D() {
  static Dialup* d = accessdesk::detail::KeptUntilUnload(new Dialup);
  return *d;
}

using pel::win32::GetProc;

bool Bind(Dialup& d) {
  pel::win32::UniqueLibrary library(LoadLibraryA("phoneline.dll"));
  HMODULE m = library.get();
  if (!m) return false;
  if (!GetProc(m, "DLoginMng", &d.loginMng) || !GetProc(m, "DLoginMng2", &d.loginMng2) ||
      !GetProc(m, "DGetConnectStatus", &d.connectStatus) || !GetProc(m, "DConnectEntry", &d.connectEntry) ||
      !GetProc(m, "DMustDisConnect", &d.mustDisConnect) || !GetProc(m, "DGetRASError", &d.rasError))
    return false;
  d.module = std::move(library);  // kept while the library is loaded
  return true;
}

void Remember(std::string* slot, const char* value) {
  std::lock_guard<std::mutex> hold(D().valuesLock);
  if (!slot->empty()) explicit_bzero(slot->data(), slot->size());
  *slot = value ? value : "";
}

std::string Remembered(const std::string& slot) {
  std::lock_guard<std::mutex> hold(D().valuesLock);
  return slot;
}

// A remembered value into a buffer of `size` bytes when it is 1 to size-1 bytes long, else empty.
void FillFrom(const std::string& slot, char* out, size_t size) {
  std::string value = Remembered(slot);
  memset(out, 0, size);
  if (!value.empty() && value.size() < size) memcpy(out, value.data(), value.size());
  explicit_bzero(value.data(), value.size());
}

}  // namespace

void accessdesk::detail::ForgetDialupLogin() {
  Dialup& d = D();
  Remember(&d.user, nullptr);
  Remember(&d.password, nullptr);
  Remember(&d.entry, nullptr);
}

BOOL LoadDialup() {
  Dialup& d = D();
  int state = d.state.load();
  if (state != 0) return state == 1;
  std::lock_guard<std::mutex> hold(d.loadLock);
  state = d.state.load();
  if (state != 0) return state == 1;
  if (!Bind(d)) {
    d.state = -1;
    return FALSE;
  }
  char buffer[272] = {};
  if (d.connectEntry(buffer) == -2) {  // the dial-up service is not installed
    d.module.reset();
    d.state = -1;
    return FALSE;
  }
  d.state = 1;
  return TRUE;
}

int Login(char* user, char* password, char* entry, int mode) {
  if (!user || !password || !entry) return -1;
  if (!LoadDialup()) return 3;
  Dialup& d = D();
  int m = static_cast<int16_t>(mode & 0xFFFF);
  if (m == 11) {
    FillFrom(d.user, user, 64);
    FillFrom(d.password, password, 64);
    FillFrom(d.entry, entry, 256);
    m = 1;
  } else if (m < 0 || m > 2) {
    m = 1;
  }
  LPARAM value = 0;
  DialupProc proc = GetDialupProc(&value);
  int result;
  if (proc) {
    result = static_cast<int>(proc(user, password, entry, static_cast<DWORD>(m), value));
  } else {
    std::lock_guard<std::mutex> modal(d.promptLock);
    HWND frame = GetMainFrameWnd();
    result = frame ? d.loginMng2(user, password, entry, m, frame) : d.loginMng(user, password, entry, m);
  }
  if (result == 0) {
    Remember(&d.user, user);
    Remember(&d.password, password);
  }
  if (result == 0 || result == 1) Remember(&d.entry, entry);
  return result;
}

int SetLogin() {
  char user[64] = {}, password[64] = {}, entry[256] = {};
  int r = Login(user, password, entry, 11);
  explicit_bzero(password, sizeof password);
  return r;
}

BOOL IsDialupConnecting() {
  if (!LoadDialup()) return FALSE;
  Dialup& d = D();
  std::string entry = Remembered(d.entry);
  if (!entry.empty() && d.connectStatus(entry.c_str()) == 0) return TRUE;
  char buffer[272] = {};
  if (d.connectEntry(buffer) != 0) return FALSE;
  Remember(&d.entry, buffer);
  return TRUE;
}

int DialupDisConnect() {
  if (!LoadDialup()) return 3;
  if (!IsDialupConnecting()) return -1;
  return D().mustDisConnect(Remembered(D().entry).c_str());
}

void GetDialupUserName(CAccString& out) { out = Remembered(D().user).c_str(); }
void GetDialupPassWord(CAccString& out) { out = Remembered(D().password).c_str(); }
void GetDialupEntryName(CAccString& out) { out = Remembered(D().entry).c_str(); }
void SetDialupEntryName(const char* entry) { Remember(&D().entry, entry); }

// Nothing to ask before the library is bound: no text, as for an error RAS has no text for.
int GetRASError(int error, char* text, int size, int* retry) {
  if (!LoadDialup()) return 0;
  return D().rasError(error, text, size, retry);
}

// The values come from the dial-up library's buffers (64, 64, 256 bytes); an entry name set
// by SetDialupEntryName may be longer and is cut to fit.
void GetDialupUserNamePtr(char* out) {
  if (!out) return;
  std::string v = Remembered(D().user);
  strncpy(out, v.c_str(), 63);
  out[std::min<size_t>(v.size(), 63)] = '\0';
}
void GetDialupPassWordPtr(char* out) {
  if (!out) return;
  std::string v = Remembered(D().password);
  strncpy(out, v.c_str(), 63);
  out[std::min<size_t>(v.size(), 63)] = '\0';
  explicit_bzero(v.data(), v.size());
}
void GetDialupEntryNamePtr(char* out) {
  if (!out) return;
  std::string v = Remembered(D().entry);
  strncpy(out, v.c_str(), 255);
  out[std::min<size_t>(v.size(), 255)] = '\0';
}

int ConnectDialupIfNeeded(DWORD flag) {
  if (!GetAutoDialup()) return 0;
  Dialup& d = D();
  if (!LoadDialup()) {
    if (IsSilentMode() || d.loadFailureShown) return 3;
    d.loadFailureShown = true;
    AccsMessageBox("ダイヤルアップモジュール（PHONELINE.DLL）を読み込めませんでした。", MB_OK, 0);
    return 3;
  }
  std::lock_guard<std::mutex> hold(d.connectLock);
  if (IsDialupConnecting()) return 0;
  if (flag == 0) {
    d.dialFailed = false;
  } else if (d.dialFailed) {
    return 1;
  }
  int r = SetLogin();
  if (r == 0 || r == -2) return 0;
  d.dialFailed = true;
  return 1;
}
