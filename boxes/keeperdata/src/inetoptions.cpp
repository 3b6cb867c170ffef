// The Internet options' data side.
#include "keeperdata/inetoptions.h"

#include <cstdlib>
#include <cstring>

#include "credcipher/credcipher.h"
#include "phoneline.h"
#include "regutil.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace keeperdata {
namespace {

const char kSheetKey[] = "SOFTWARE\\Pellucrane\\boxkeeper\\Dialogs\\INetOption";
const char kCollectorKey[] = "SOFTWARE\\Pellucrane\\Deepskiff";

// The leading number of at most five characters; false when there is none.
bool LeadingNumber(const std::string& text, long* out) {
  std::string head = text.substr(0, 5);
  size_t i = 0;
  bool negative = false;
  if (i < head.size() && head[i] == '-') {
    negative = true;
    ++i;
  }
  size_t b = i;
  long v = 0;
  while (i < head.size() && head[i] >= '0' && head[i] <= '9') v = v * 10 + (head[i++] - '0');
  if (i == b) return false;
  *out = negative ? -v : v;
  return true;
}

std::string Text(long v) { return std::to_string(v); }

// A text asked for its length first, then fetched into a buffer of length + 1.
template <typename F>
std::string TwoStep(F fetch) {
  DWORD n = fetch(nullptr, 0);
  if (n == 0 || n > 65536) return {};
  std::string buf(n + 1, '\0');
  fetch(buf.data(), n + 1);
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}


bool ReadBinary(HKEY key, const char* name, std::vector<uint8_t>* out, size_t minimum) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY ||
      size < minimum || size > 4096) {
    return false;
  }
  out->assign(size, 0);
  return RegQueryValueExA(key, name, nullptr, &type, out->data(), &size) == ERROR_SUCCESS && size >= minimum;
}

}  // namespace

int ReadActivePage() {
  auto v = detail::ReadDword(HKEY_LOCAL_MACHINE, kSheetKey, "ActivePage");
  return v && *v >= 1 && *v <= 4 ? static_cast<int>(*v) : 1;
}

bool WriteActivePage(int page) {
  return detail::WriteDword(HKEY_LOCAL_MACHINE, kSheetKey, "ActivePage", static_cast<DWORD>(page)) == ERROR_SUCCESS;
}

std::string ClampWhileTyping(const std::string& text, SpinRange r) {
  long v;
  if (!LeadingNumber(text, &v)) return text;
  if (v > r.max) return Text(r.max);
  if (v < 0) return Text(r.min);
  return text;
}

std::string ClampOnLeave(const std::string& text, SpinRange r) {
  long v = 0;
  if (!text.empty() && !LeadingNumber(text, &v)) v = 0;
  if (v < r.min) v = r.min;
  if (v > r.max) v = r.max;
  return Text(v);
}

std::string CutUserName(const std::string& text) { return detail::CutBytes(text, credcipher::kMaxUserName); }
std::string CutPassword(const std::string& text) { return detail::CutBytes(text, credcipher::kMaxPassword); }

// ---- the access manager

AccessDesk::~AccessDesk() { Release(); }

void AccessDesk::Release() { module_.reset(); }

FARPROC AccessDesk::Entry(const char* name) {
  if (!module_) module_.reset(LoadLibraryA("accessdesk.DLL"));
  FARPROC p = module_ ? GetProcAddress(module_.get(), name) : nullptr;
  if (!p) failed_ = true;
  return p;
}

#define PEL_ACCESS_CALL(Type, name, ...)                                         \
  auto fn = reinterpret_cast<Type>(reinterpret_cast<void*>(Entry(#name)));       \
  if (!fn) return 0;                                                             \
  return fn(__VA_ARGS__)

BOOL AccessDesk::InitCacheData() { PEL_ACCESS_CALL(BOOL (*)(), InitCacheData); }
int AccessDesk::TerminateCacheData() { PEL_ACCESS_CALL(int (*)(), TerminateCacheData); }
DWORD AccessDesk::RegLoadUseProxyEx() { PEL_ACCESS_CALL(DWORD (*)(BOOL), RegLoadUseProxyEx, 0); }
LONG AccessDesk::RegSaveUseProxyEx(DWORD mode) { PEL_ACCESS_CALL(LONG (*)(DWORD), RegSaveUseProxyEx, mode); }
LONG AccessDesk::RegSaveAutoProxyURL(const std::string& url) {
  PEL_ACCESS_CALL(LONG (*)(const char*), RegSaveAutoProxyURL, url.c_str());
}
BOOL AccessDesk::EntryAutoProxy(const std::string& url) {
  PEL_ACCESS_CALL(BOOL (*)(const char*, int, int), EntryAutoProxy, url.c_str(), 1, 0);
}
LONG AccessDesk::RegSaveProtocolData(const std::string& protocol, const std::string& server, DWORD port) {
  PEL_ACCESS_CALL(LONG (*)(const char*, const char*, DWORD), RegSaveProtocolData, protocol.c_str(), server.c_str(),
                  port);
}
LONG AccessDesk::RegSaveNoProxy(const std::string& list) {
  PEL_ACCESS_CALL(LONG (*)(const char*), RegSaveNoProxy, list.c_str());
}
DWORD AccessDesk::RegLoadCacheMode() { PEL_ACCESS_CALL(DWORD (*)(), RegLoadCacheMode); }
LONG AccessDesk::RegSaveCacheMode(DWORD v) { PEL_ACCESS_CALL(LONG (*)(DWORD), RegSaveCacheMode, v); }
DWORD AccessDesk::RegLoadCacheDays() { PEL_ACCESS_CALL(DWORD (*)(), RegLoadCacheDays); }
LONG AccessDesk::RegSaveCacheDays(DWORD v) { PEL_ACCESS_CALL(LONG (*)(DWORD), RegSaveCacheDays, v); }
BOOL AccessDesk::ChangeCacheDir(const std::string& folder) {
  PEL_ACCESS_CALL(BOOL (*)(const char*), ChangeCacheDir, folder.c_str());
}
DWORD AccessDesk::RegLoadMaxCacheSize() { PEL_ACCESS_CALL(DWORD (*)(), RegLoadMaxCacheSize); }
LONG AccessDesk::RegSaveMaxCacheSize(DWORD v) { PEL_ACCESS_CALL(LONG (*)(DWORD), RegSaveMaxCacheSize, v); }
DWORD AccessDesk::RegLoadMinCacheFreeSpace() { PEL_ACCESS_CALL(DWORD (*)(), RegLoadMinCacheFreeSpace); }
LONG AccessDesk::RegSaveMinCacheFreeSpace(DWORD v) { PEL_ACCESS_CALL(LONG (*)(DWORD), RegSaveMinCacheFreeSpace, v); }
BOOL AccessDesk::DeleteAllCacheData() { PEL_ACCESS_CALL(BOOL (*)(), DeleteAllCacheData); }
BOOL AccessDesk::RestoreCacheData() { PEL_ACCESS_CALL(BOOL (*)(), RestoreCacheData); }
BOOL AccessDesk::RegSaveMailAddress(const std::string& text) {
  PEL_ACCESS_CALL(BOOL (*)(const char*), RegSaveMailAddress, text.c_str());
}
DWORD AccessDesk::RegLoadDialupConnect() { PEL_ACCESS_CALL(DWORD (*)(), RegLoadDialupConnect); }
BOOL AccessDesk::RegSaveDialupConnect(DWORD mode) { PEL_ACCESS_CALL(BOOL (*)(DWORD), RegSaveDialupConnect, mode); }
BOOL AccessDesk::LoadDialup() { PEL_ACCESS_CALL(BOOL (*)(), LoadDialup); }

#undef PEL_ACCESS_CALL

std::string AccessDesk::RegLoadAutoProxyURL() {
  auto fn = reinterpret_cast<DWORD (*)(char*, DWORD, BOOL)>(reinterpret_cast<void*>(Entry("RegLoadAutoProxyURLPtr")));
  if (!fn) return {};
  return TwoStep([&](char* b, DWORD n) { return fn(b, n, 0); });
}

std::string AccessDesk::RegLoadProtocolData(const std::string& protocol, DWORD* port) {
  auto fn = reinterpret_cast<DWORD (*)(const char*, char*, DWORD, DWORD*, BOOL)>(
      reinterpret_cast<void*>(Entry("RegLoadProtocolDataPtr")));
  *port = 80;
  if (!fn) return {};
  return TwoStep([&](char* b, DWORD n) { return fn(protocol.c_str(), b, n, port, 0); });
}

std::string AccessDesk::RegLoadNoProxy() {
  auto fn = reinterpret_cast<DWORD (*)(char*, DWORD, BOOL)>(reinterpret_cast<void*>(Entry("RegLoadNoProxyPtr")));
  if (!fn) return {};
  return TwoStep([&](char* b, DWORD n) { return fn(b, n, 0); });
}

std::string AccessDesk::RegLoadCacheDir() {
  auto fn = reinterpret_cast<DWORD (*)(char*, DWORD)>(reinterpret_cast<void*>(Entry("RegLoadCacheDirPtr")));
  if (!fn) return {};
  char buf[261] = {};
  fn(buf, 260);
  return buf;
}

std::string AccessDesk::RegLoadMailAddress() {
  auto fn = reinterpret_cast<BOOL (*)(char*, DWORD, DWORD*)>(reinterpret_cast<void*>(Entry("RegLoadMailAddressPtr")));
  if (!fn) return {};
  DWORD length = 0;
  fn(nullptr, 0, &length);
  if (length == 0 || length > 65536) return {};
  std::string buf(length + 1, '\0');
  if (!fn(buf.data(), length + 1, &length)) return {};
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

// ---- the dial-up library

std::vector<std::string> DialupEntries() {
  std::vector<std::string> names;
  pel::win32::UniqueLibrary lib(LoadLibraryA("phoneline.dll"));
  if (!lib) return names;
  auto get = reinterpret_cast<int (*)(EntryList*)>(reinterpret_cast<void*>(GetProcAddress(lib.get(), "DGetEntryAll")));
  EntryList list = {0, nullptr};
  if (get && get(&list) == 0 && list.items) {
    for (int32_t i = 0; i < list.count && i < 100000; ++i) {
      const char* name = list.items[i].name;
      names.emplace_back(name, strnlen(name, sizeof list.items[i].name));
    }
  }
  std::free(list.items);  // allocated by the library with the shared run-time's malloc
  return names;
}

// ---- the connection page

ConnectionSettings LoadConnectionSettings(AccessDesk* desk) {
  ConnectionSettings s;
  auto dial = detail::ReadDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDialup");
  auto hang = detail::ReadDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDisconnect");
  s.timerDialup = dial && *dial != 0;
  s.timerDisconnect = hang && *hang != 0;
  s.entry = detail::ReadString(HKEY_CURRENT_USER, kCollectorKey, "DialEntry").value_or("");
  s.dial = desk->RegLoadDialupConnect() != 2;
  return s;
}

static bool EntryKeyName(const std::string& entry) {
  // A name with a backslash would address another key.
  return !entry.empty() && entry.find('\\') == std::string::npos && entry.size() < 256;
}

bool LoadEntryCredentials(const std::string& entry, std::string* user, std::string* password) {
  user->clear();
  password->clear();
  if (!EntryKeyName(entry)) return false;
  std::string path = std::string(kCollectorKey) + "\\" + entry;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return false;
  std::vector<uint8_t> id, pw;
  bool ok = ReadBinary(key.get(), "ID", &id, credcipher::kUserBlobSize) &&
            ReadBinary(key.get(), "PW", &pw, credcipher::kPasswordBlobSize);
  char name[32], pass[17];
  uint32_t number;
  ok = ok && credcipher::OpenCredentialPair(id.data(), pw.data(), name, pass, &number);
  if (ok) {
    *user = name;
    *password = pass;
  }
  explicit_bzero(pass, sizeof pass);
  return ok;
}

bool SaveConnectionSettings(AccessDesk* desk, const ConnectionSave& save, uint32_t number) {
  desk->RegSaveDialupConnect(save.settings.dial ? 0 : 2);
  bool ok = true;
  if (save.timerDialupEnabled) {
    ok &= detail::WriteDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDialup", save.settings.timerDialup) ==
          ERROR_SUCCESS;
  }
  if (save.entryControlsEnabled) {
    ok &= detail::WriteDword(HKEY_CURRENT_USER, kCollectorKey, "TimerDisconnect", save.settings.timerDisconnect) ==
          ERROR_SUCCESS;
  }
  if (!save.entryControlsEnabled || !save.hasSelection) return ok;
  if (!EntryKeyName(save.settings.entry)) return false;
  ok &= detail::WriteString(HKEY_CURRENT_USER, kCollectorKey, "DialEntry", save.settings.entry) == ERROR_SUCCESS;
  uint8_t id[credcipher::kUserBlobSize], pw[credcipher::kPasswordBlobSize];
  if (!credcipher::SealCredentialPair(CutUserName(save.user).c_str(), CutPassword(save.password).c_str(), number, id,
                                      pw)) {
    return false;
  }
  std::string path = std::string(kCollectorKey) + "\\" + save.settings.entry;
  UniqueKey key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS) {
    return false;
  }
  ok &= RegSetValueExA(key.get(), "ID", 0, REG_BINARY, id, sizeof id) == ERROR_SUCCESS;
  ok &= RegSetValueExA(key.get(), "PW", 0, REG_BINARY, pw, sizeof pw) == ERROR_SUCCESS;
  return ok;
}

}  // namespace keeperdata
