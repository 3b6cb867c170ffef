// The settings store: registry helpers, one loader and saver per option, the MIME type records
// and the Navigator 4 fallbacks of the proxy and news settings.
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "win32/filesystem.h"
#include "win32/owned.h"
#include "win32/stateroot.h"

using accessdesk::detail::EqualNoCase;

namespace {

const char kKey20[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0";
const char kKey30[] = "Software\\Pellucrane\\ZadezaVoriviz\\3.0";
const char kCommonKey[] = "Software\\Pellucrane\\Common\\ZadezaVoriviz";
const char kTypesKey[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types";
const char kNavigatorKey[] = "Software\\Netscape\\Netscape Navigator";
const char kNavigatorProxyKey[] = "Software\\Netscape\\Netscape Navigator\\Proxy Information";
const char kNavigatorServicesKey[] = "Software\\Netscape\\Netscape Navigator\\Services";

// A prefs.js larger than this is no profile of ours to read.
constexpr DWORD kMaxPrefsSize = 8u << 20;

bool LoadNumber(HKEY root, const char* key, const char* name, DWORD* v) {
  return RegLoadDWord(root, key, name, v) == ERROR_SUCCESS;
}

bool LoadText(HKEY root, const char* key, const char* name, CAccString& out) {
  return RegLoadSZ(root, key, name, out) == ERROR_SUCCESS;
}

// A name that addresses one key of its own below its parent.
bool KeyName(const char* name) { return name && *name && !std::strchr(name, '\\'); }

std::string TypeKey(const char* type) { return std::string(kTypesKey) + "\\" + type; }

// The Navigator 4 profile's prefs.js, read afresh; false when there is none.
bool NavigatorPrefs(std::string* text) {
  CAccString version, user, root;
  if (!LoadText(HKEY_LOCAL_MACHINE, kNavigatorKey, "CurrentVersion", version) || version[0] != '4') return false;
  const std::string users = std::string(kNavigatorKey) + "\\Users";
  if (!LoadText(HKEY_LOCAL_MACHINE, users.c_str(), "CurrentUser", user) || user.IsEmpty() ||
      std::strchr(user, '\\'))
    return false;
  if (!LoadText(HKEY_LOCAL_MACHINE, (users + "\\" + static_cast<const char*>(user)).c_str(), "DirRoot", root))
    return false;
  const std::string path = std::string(root) + "\\prefs.js";
  std::optional<std::string> bytes =
      pel::win32::fs::ReadWholeFile(path, kMaxPrefsSize, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!bytes) return false;
  *text = std::move(*bytes);
  return true;
}

bool PrefText(const std::string& prefs, const char* name, CAccString& out) {
  CAccString v;
  if (!FindNavigatorPref(prefs.data(), prefs.size(), name, v) || v.GetLength() < 2) return false;
  v.Mid(1, v.GetLength() - 2, out);
  return true;
}

bool PrefNumber(const std::string& prefs, const char* name, DWORD* out) {
  CAccString v;
  if (!FindNavigatorPref(prefs.data(), prefs.size(), name, v)) return false;
  *out = static_cast<DWORD>(std::atoi(v));
  return true;
}

// The three steps after the own value for a text option: prefs.js, then the Navigator key.
void NavigatorText(const char* pref, const char* value, CAccString& out) {
  std::string prefs;
  if (NavigatorPrefs(&prefs) && PrefText(prefs, pref, out)) return;
  if (LoadText(HKEY_CURRENT_USER, kNavigatorProxyKey, value, out)) return;
  out.Empty();
}

}  // namespace

namespace accessdesk::detail {

bool EqualNoCase(const char* a, const char* b) { return a && b && _stricmp(a, b) == 0; }

bool StartsNoCase(const char* s, const char* prefix) {
  return s && prefix && _strnicmp(s, prefix, std::strlen(prefix)) == 0;
}

DWORD CopyLengthShape(const char* text, char* buffer, DWORD size) {
  const DWORD n = text ? static_cast<DWORD>(std::strlen(text)) : 0;
  if (buffer) {
    if (n <= size)
      std::memcpy(buffer, text ? text : "", n + 1);
    else
      buffer[0] = 0;
  }
  return n;
}

BOOL CopyFlagShape(BOOL loaded, const char* text, char* buffer, DWORD size, DWORD* length) {
  if (!loaded) {
    if (buffer) buffer[0] = 0;
    if (length) *length = 0;
    return FALSE;
  }
  const DWORD n = text ? static_cast<DWORD>(std::strlen(text)) : 0;
  if (length) *length = n;
  if (n > size) {
    if (buffer) buffer[0] = 0;
    return FALSE;
  }
  if (buffer) std::memcpy(buffer, text ? text : "", n + 1);
  return TRUE;
}

HMODULE OwnModule() {
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(&OwnModule), &info)) return nullptr;
  return static_cast<HMODULE>(info.dli_fbase);
}

}  // namespace accessdesk::detail

bool FindNavigatorPref(const char* text, size_t length, const char* name, CAccString& value) {
  value.Empty();
  if (!text || !name || !*name) return false;
  const std::string hay(text, length);
  const std::string needle = std::string(name) + "\"";
  for (size_t at = 0; at + needle.size() <= hay.size(); ++at) {
    if (_strnicmp(hay.c_str() + at, needle.c_str(), needle.size()) != 0) continue;
    // A name that only ends a longer one is not it.
    if (at > 0 && hay[at - 1] != '"') continue;
    const size_t start = at + needle.size() + 2;  // past the quote, the comma and the blank
    size_t end = hay.find_first_of("\r\n", start < hay.size() ? start : hay.size());
    if (end == std::string::npos) end = hay.size();
    if (start > end || end - start < 3) return false;
    value = CAccString(hay.c_str() + start, static_cast<int>(end - start - 2));
    return true;
  }
  return false;
}

// ---- generic helpers

LONG RegQuerySZ(HKEY key, const char* name, CAccString& out) {
  out.Empty();
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return rc;
  if (type != REG_SZ) return ERROR_INVALID_DATA;
  if (size > (64u << 20)) return ERROR_INVALID_DATA;
  char* buffer = out.GetBuffer(static_cast<int>(size));
  if (!buffer || out.GetBufferSize() < static_cast<int>(size) + 1) return ERROR_NOT_ENOUGH_MEMORY;
  rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    out.Empty();
    return rc != ERROR_SUCCESS ? rc : ERROR_INVALID_DATA;
  }
  out.ReleaseBuffer(static_cast<int>(size));
  out.ReleaseBuffer(-1);
  return ERROR_SUCCESS;
}

LONG RegLoadSZ(HKEY root, const char* subkey, const char* name, CAccString& out) {
  out.Empty();
  pel::win32::UniqueKey key;
  LONG rc = RegOpenKeyExA(root, subkey, 0, KEY_READ, key.put());
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegQuerySZ(key.get(), name, out);
  return rc;
}

LONG RegSaveSZ(HKEY root, const char* subkey, const char* name, const char* text) {
  pel::win32::UniqueKey key;
  LONG rc = RegCreateKeyExA(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  if (!text) text = "";
  rc = RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                      static_cast<DWORD>(std::strlen(text) + 1));
  return rc;
}

LONG RegQueryDWord(HKEY key, const char* name, DWORD* value) {
  DWORD type = 0, v = 0, size = sizeof v;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  if (rc == ERROR_MORE_DATA) return ERROR_INVALID_DATA;
  if (rc != ERROR_SUCCESS) return rc;
  // A text of four bytes is no number: the loaders fall back to their defaults.
  if (size != 4 || (type != REG_DWORD && type != REG_BINARY)) return ERROR_INVALID_DATA;
  if (value) *value = v;
  return ERROR_SUCCESS;
}

LONG RegLoadDWord(HKEY root, const char* subkey, const char* name, DWORD* value) {
  pel::win32::UniqueKey key;
  LONG rc = RegOpenKeyExA(root, subkey, 0, KEY_READ, key.put());
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegQueryDWord(key.get(), name, value);
  return rc;
}

LONG RegSaveDWord(HKEY root, const char* subkey, const char* name, DWORD value) {
  pel::win32::UniqueKey key;
  LONG rc = RegCreateKeyExA(root, subkey, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  return rc;
}

namespace {
LONG DeleteTree(HKEY root, const std::string& subkey, int depth) {
  if (depth > 512) return ERROR_INVALID_PARAMETER;
  pel::win32::UniqueKey key;
  LONG rc = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.put());
  if (rc != ERROR_SUCCESS) return rc;
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD n = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, n);
  }
  for (const std::string& name : names) {
    rc = DeleteTree(root, subkey + "\\" + name, depth + 1);
    if (rc != ERROR_SUCCESS) return rc;
  }
  return RegDeleteKeyA(root, subkey.c_str());
}
}  // namespace

// An empty subkey would name the root itself: refused.
LONG RegDeleteAllKeys(HKEY root, const char* subkey) {
  if (!subkey || !*subkey) return ERROR_INVALID_PARAMETER;
  return DeleteTree(root, subkey, 0);
}

// ---- number options

namespace {
DWORD LoadOr(HKEY root, const char* key, const char* name, DWORD fallback) {
  DWORD v;
  return LoadNumber(root, key, name, &v) ? v : fallback;
}
}  // namespace

#define ACCESSDESK_NUMBER(Name, Default)                                      \
  DWORD RegLoad##Name() { return LoadOr(HKEY_CURRENT_USER, kKey20, #Name, Default); } \
  LONG RegSave##Name(DWORD value) { return RegSaveDWord(HKEY_CURRENT_USER, kKey20, #Name, value); }
ACCESSDESK_NUMBER(CacheMode, 2)
ACCESSDESK_NUMBER(CacheDays, 3)
ACCESSDESK_NUMBER(MaxCacheSize, 8)
ACCESSDESK_NUMBER(MinCacheFreeSpace, 3)
ACCESSDESK_NUMBER(VisitDays, 30)
ACCESSDESK_NUMBER(KanjiConvMode, 0)
ACCESSDESK_NUMBER(WinsockTimeout, 600)
ACCESSDESK_NUMBER(AuthSave, 0)
ACCESSDESK_NUMBER(SendMailWarning, 1)
ACCESSDESK_NUMBER(PostWarning, 1)
ACCESSDESK_NUMBER(UseMyAdrsInFTP, 0)
#undef ACCESSDESK_NUMBER

DWORD RegLoadMaxHeaderSize() {
  DWORD v = LoadOr(HKEY_CURRENT_USER, kKey20, "MaxHeaderSize", 0);
  return v ? v : 1u << 20;
}
LONG RegSaveMaxHeaderSize(DWORD value) { return RegSaveDWord(HKEY_CURRENT_USER, kKey20, "MaxHeaderSize", value); }

DWORD RegLoadVisitDataMaxSize() { return LoadOr(HKEY_CURRENT_USER, kKey20, "VisitDataMaxSize", 0); }

DWORD RegLoadDialupConnect() { return LoadOr(HKEY_LOCAL_MACHINE, kCommonKey, "DialupConnect", 0); }
BOOL RegSaveDialupConnect(DWORD value) {
  return value <= 2 && RegSaveDWord(HKEY_LOCAL_MACHINE, kCommonKey, "DialupConnect", value) == ERROR_SUCCESS;
}
DWORD RegLoadNewsPort() { return LoadOr(HKEY_CURRENT_USER, kKey20, "NewsPort", 119); }
BOOL RegSaveNewsPort(DWORD value) { return RegSaveDWord(HKEY_CURRENT_USER, kKey20, "NewsPort", value) == ERROR_SUCCESS; }
DWORD RegLoadSmtpPort() { return LoadOr(HKEY_CURRENT_USER, kKey20, "SmtpPort", 25); }
BOOL RegSaveSmtpPort(DWORD value) { return RegSaveDWord(HKEY_CURRENT_USER, kKey20, "SmtpPort", value) == ERROR_SUCCESS; }
DWORD RegLoadCookieAccept() { return LoadOr(HKEY_CURRENT_USER, kKey20, "CookieAccept", 0); }
BOOL RegSaveCookieAccept(DWORD value) {
  return RegSaveDWord(HKEY_CURRENT_USER, kKey20, "CookieAccept", value) == ERROR_SUCCESS;
}

// ---- text options

void RegLoadCacheDir(CAccString& out) {
  if (LoadText(HKEY_CURRENT_USER, kKey20, "CacheDir", out) && !out.IsEmpty()) return;
  std::string folder;
  try {
    folder = pel::win32::FromLinuxPath(pel::StateRoot() + "/accessdesk/Cache");
  } catch (const pel::StateRootError&) {
    folder = "\\Cache";
  }
  RegSaveCacheDir(folder.c_str());
  if (!LoadText(HKEY_CURRENT_USER, kKey20, "CacheDir", out)) out = folder.c_str();
}

void RegSaveCacheDir(const char* folder) {
  if (!folder) return;
  char full[MAX_PATH + 1];
  DWORD n = GetFullPathNameA(folder, sizeof full, full, nullptr);
  RegSaveSZ(HKEY_CURRENT_USER, kKey20, "CacheDir", n > 0 && n < sizeof full ? full : folder);
}

BOOL RegLoadNewsServer(CAccString& out) {
  return LoadText(HKEY_CURRENT_USER, kKey20, "NewsServer", out) ||
         LoadText(HKEY_CURRENT_USER, kNavigatorServicesKey, "NNTP_Server", out);
}

#define ACCESSDESK_TEXT(Name)                                                                       \
  BOOL RegSave##Name(const char* text) {                                                           \
    return RegSaveSZ(HKEY_CURRENT_USER, kKey20, #Name, text) == ERROR_SUCCESS;                     \
  }
ACCESSDESK_TEXT(NewsServer)
ACCESSDESK_TEXT(SmtpServer)
ACCESSDESK_TEXT(MailAddress)
ACCESSDESK_TEXT(MailName)
ACCESSDESK_TEXT(TelnetApp)
#undef ACCESSDESK_TEXT

BOOL RegLoadSmtpServer(CAccString& out) { return LoadText(HKEY_CURRENT_USER, kKey20, "SmtpServer", out); }
BOOL RegLoadMailAddress(CAccString& out) { return LoadText(HKEY_CURRENT_USER, kKey20, "MailAddress", out); }
BOOL RegLoadMailName(CAccString& out) { return LoadText(HKEY_CURRENT_USER, kKey20, "MailName", out); }
BOOL RegLoadTelnetApp(CAccString& out) {
  if (!LoadText(HKEY_CURRENT_USER, kKey20, "TelnetApp", out)) out = "TELNET.EXE";
  return TRUE;
}

// ---- proxies

DWORD RegLoadUseProxyEx(BOOL fromNavigator) {
  DWORD v;
  if (!fromNavigator &&
      (LoadNumber(HKEY_CURRENT_USER, kKey30, "UseProxy", &v) || LoadNumber(HKEY_CURRENT_USER, kKey20, "UseProxy", &v)))
    return v > 2 ? 0 : v;
  std::string prefs;
  if (NavigatorPrefs(&prefs)) return PrefNumber(prefs, "network.proxy.type", &v) && v <= 2 ? v : 0;
  if (LoadNumber(HKEY_CURRENT_USER, kNavigatorProxyKey, "Proxy Type", &v)) return v > 2 ? 0 : v;
  return 0;
}

DWORD RegLoadUseProxy(BOOL fromNavigator) {
  DWORD mode = RegLoadUseProxyEx(fromNavigator);
  return mode == 2 ? 1 : mode;
}

LONG RegSaveUseProxyEx(DWORD mode) { return RegSaveDWord(HKEY_CURRENT_USER, kKey30, "UseProxy", mode); }

LONG RegSaveUseProxy(DWORD mode) {
  LONG rc = RegSaveDWord(HKEY_CURRENT_USER, kKey20, "UseProxy", mode);
  LONG rc3 = RegSaveDWord(HKEY_CURRENT_USER, kKey30, "UseProxy", mode);
  return rc != ERROR_SUCCESS ? rc : rc3;
}

void RegLoadProtocolData(const char* protocol, CAccString& proxy, DWORD* port, BOOL fromNavigator) {
  static const char* const kProtocols[] = {"http", "https", "ftp", "gopher"};
  bool known = false;
  for (const char* p : kProtocols) known |= EqualNoCase(protocol, p);
  if (!known) return;
  DWORD number = 80;
  if (!fromNavigator) {
    const std::string key = std::string(kKey20) + "\\Protocols\\" + protocol;
    CAccString host;
    if (LoadText(HKEY_CURRENT_USER, key.c_str(), "Proxy", host) &&
        LoadNumber(HKEY_CURRENT_USER, key.c_str(), "Port", &number)) {
      proxy = host;
      if (port) *port = number;
      return;
    }
  }
  std::string prefs;
  if (NavigatorPrefs(&prefs)) {
    const std::string name = std::string("network.proxy.") + (EqualNoCase(protocol, "https") ? "ssl" : protocol);
    CAccString host;
    if (PrefText(prefs, name.c_str(), host) && PrefNumber(prefs, (name + "_port").c_str(), &number)) {
      proxy = host;
      if (port) *port = number;
      return;
    }
  }
  proxy.Empty();
  number = 80;
  LoadText(HKEY_CURRENT_USER, kNavigatorProxyKey, (std::string(protocol) + "_Proxy").c_str(), proxy);
  if (!LoadNumber(HKEY_CURRENT_USER, kNavigatorProxyKey, (std::string(protocol) + "_ProxyPort").c_str(), &number))
    number = 80;
  if (port) *port = number;
}

LONG RegSaveProtocolData(const char* protocol, const char* proxy, DWORD port) {
  if (!KeyName(protocol)) return ERROR_INVALID_PARAMETER;
  const std::string key = std::string(kKey20) + "\\Protocols\\" + protocol;
  LONG rc = RegSaveSZ(HKEY_CURRENT_USER, key.c_str(), "Proxy", proxy);
  return rc != ERROR_SUCCESS ? rc : RegSaveDWord(HKEY_CURRENT_USER, key.c_str(), "Port", port);
}

void RegLoadNoProxy(CAccString& out, BOOL fromNavigator) {
  if (!fromNavigator && LoadText(HKEY_CURRENT_USER, kKey20, "NoProxy", out)) return;
  NavigatorText("network.proxy.no_proxies_on", "No_Proxy", out);
}

LONG RegSaveNoProxy(const char* text) { return RegSaveSZ(HKEY_CURRENT_USER, kKey20, "NoProxy", text); }

void RegLoadAutoProxyURL(CAccString& out, BOOL fromNavigator) {
  if (!fromNavigator && LoadText(HKEY_CURRENT_USER, kKey30, "AutoProxyURL", out)) return;
  NavigatorText("network.proxy.autoconfig_url", "Auto Config Url", out);
}

LONG RegSaveAutoProxyURL(const char* text) { return RegSaveSZ(HKEY_CURRENT_USER, kKey30, "AutoProxyURL", text); }

// ---- MIME type records

BOOL RegStartTypeData(HKEY* key, DWORD* index) {
  if (!key || !index) return FALSE;
  *index = 0;
  return RegOpenKeyExA(HKEY_CURRENT_USER, kTypesKey, 0, KEY_READ, key) == ERROR_SUCCESS;
}

BOOL RegNextTypeData(HKEY key, DWORD* index, CAccString& out) {
  out.Empty();
  if (!index) return FALSE;
  char name[100];
  DWORD n = sizeof name;
  if (RegEnumKeyExA(key, *index, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return FALSE;
  out = name;
  ++*index;
  return TRUE;
}

void RegEndTypeData(HKEY key) { RegCloseKey(key); }

void RegLoadTypeData(const char* type, DWORD selector, CAccString& extensions, DWORD* action, CAccString& progId,
                     CAccString& application) {
  if (!KeyName(type)) return;
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, TypeKey(type).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) return;
  if (selector & ACC_TYPE_EXTENSIONS) RegQuerySZ(key.get(), "Extensions", extensions);
  if ((selector & ACC_TYPE_ACTION) && action && RegQueryDWord(key.get(), "Action", action) != ERROR_SUCCESS)
    *action = 3;
  if (selector & ACC_TYPE_PROGID) RegQuerySZ(key.get(), "ProgID", progId);
  if (selector & ACC_TYPE_APPLICATION) RegQuerySZ(key.get(), "Application", application);
}

LONG RegSaveTypeData(const char* type, DWORD selector, const char* extensions, DWORD action, const char* progId,
                     const char* application) {
  if (!KeyName(type)) return ERROR_INVALID_PARAMETER;
  pel::win32::UniqueKey key;
  LONG rc =
      RegCreateKeyExA(HKEY_CURRENT_USER, TypeKey(type).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  auto text = [&](DWORD bit, const char* name, const char* value) {
    if (!(selector & bit) || rc != ERROR_SUCCESS) return;
    if (!value) {
      LONG d = RegDeleteValueA(key.get(), name);
      if (d != ERROR_SUCCESS && d != ERROR_FILE_NOT_FOUND) rc = d;
      return;
    }
    rc = RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(std::strlen(value) + 1));
  };
  text(ACC_TYPE_EXTENSIONS, "Extensions", extensions);
  if ((selector & ACC_TYPE_ACTION) && rc == ERROR_SUCCESS)
    rc = RegSetValueExA(key.get(), "Action", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&action), sizeof action);
  text(ACC_TYPE_PROGID, "ProgID", progId);
  text(ACC_TYPE_APPLICATION, "Application", application);
  return rc;
}

LONG RegDeleteTypeData(const char* type) {
  if (!KeyName(type)) return ERROR_INVALID_PARAMETER;
  return RegDeleteAllKeys(HKEY_CURRENT_USER, TypeKey(type).c_str());
}

// ---- caller-buffer twins

using accessdesk::detail::CopyFlagShape;

DWORD RegLoadCacheDirPtr(char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { RegLoadCacheDir(s); }, buffer, size);
}

DWORD RegLoadProtocolDataPtr(const char* protocol, char* buffer, DWORD size, DWORD* port, BOOL fromNavigator) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { RegLoadProtocolData(protocol, s, port, fromNavigator); }, buffer, size);
}

DWORD RegLoadNoProxyPtr(char* buffer, DWORD size, BOOL fromNavigator) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { RegLoadNoProxy(s, fromNavigator); }, buffer, size);
}

DWORD RegLoadAutoProxyURLPtr(char* buffer, DWORD size, BOOL fromNavigator) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { RegLoadAutoProxyURL(s, fromNavigator); }, buffer, size);
}

#define ACCESSDESK_FLAG_PTR(Name)                                    \
  BOOL RegLoad##Name##Ptr(char* buffer, DWORD size, DWORD* length) { \
    CAccString s;                                                    \
    BOOL ok = RegLoad##Name(s);                                      \
    return CopyFlagShape(ok, s, buffer, size, length);               \
  }
ACCESSDESK_FLAG_PTR(NewsServer)
ACCESSDESK_FLAG_PTR(SmtpServer)
ACCESSDESK_FLAG_PTR(MailAddress)
ACCESSDESK_FLAG_PTR(MailName)
ACCESSDESK_FLAG_PTR(TelnetApp)
#undef ACCESSDESK_FLAG_PTR

BOOL RegNextTypeDataPtr(HKEY key, DWORD* index, char* buffer, DWORD size, DWORD* length) {
  CAccString s;
  BOOL ok = RegNextTypeData(key, index, s);
  return CopyFlagShape(ok, s, buffer, size, length);
}

BOOL RegLoadTypeDataPtr(const char* type, DWORD selector, char* extensions, DWORD extensionsSize,
                        DWORD* extensionsLength, DWORD* action, char* progId, DWORD progIdSize, DWORD* progIdLength,
                        char* application, DWORD applicationSize, DWORD* applicationLength) {
  CAccString e, p, a;
  RegLoadTypeData(type, selector, e, action, p, a);
  BOOL ok = CopyFlagShape(TRUE, e, extensions, extensionsSize, extensionsLength);
  ok &= CopyFlagShape(TRUE, p, progId, progIdSize, progIdLength);
  ok &= CopyFlagShape(TRUE, a, application, applicationSize, applicationLength);
  return ok;
}
