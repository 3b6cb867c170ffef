#include "login.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "credcipher/credcipher.h"
#include "internal.h"
#include "passkit/passkit.h"
#include "sharedtable.h"
#include "user/dialogs.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/sync.h"

namespace accessdesk::login {

namespace {

enum { kHost, kRealm, kUser, kPassword };
constexpr uint32_t kStoreSize = 102400;
constexpr char kKey[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\AuthData";
constexpr size_t kBlock = credcipher::kUserBlobSize + credcipher::kPasswordBlobSize;

void Wipe(void* p, size_t n) {
  volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
  while (n--) *b++ = 0;
}

void WipeString(std::string& s) {
  Wipe(s.data(), s.size());
  s.clear();
}

struct Store {
  std::mutex making;  // the mutex's handle is made once, never replaced under a holder
  pel::win32::UniqueHandle mutex;
  shared::Table* table = nullptr;
  std::string name;
};
Store& S() {
  static auto* s = detail::KeptUntilUnload(new Store);
  return *s;
}

// Under the mutex. The name is fixed by the first use, as the names set later do not move a
// store that other processes already share.
bool Open() {
  Store& s = S();
  if (s.table && s.table->Mapped()) return true;
  if (!s.table) {
    CAccString suffix;
    GetAuthNameToVidOze(suffix);
    std::string base = "QhYgdVkpRhyOiqsMbcp218";
    if (suffix.IsEmpty() || base.size() + suffix.GetLength() >= 128) GetAppNameToVidOze(suffix);
    if (suffix.IsEmpty() || base.size() + suffix.GetLength() >= 128) {
      char pid[16];
      std::snprintf(pid, sizeof pid, "%X", static_cast<unsigned>(GetCurrentProcessId()));
      suffix = pid;
    }
    s.name = base + static_cast<const char*>(suffix);
    s.table = new shared::Table(s.name.c_str(), "PLAM", kStoreSize, 4, 1, true);
  }
  bool created = false;
  return s.table->Map(&created);
}

class Hold : public shared::MutexHold {
 public:
  Hold() : shared::MutexHold(Mutex()) {}
  static HANDLE Mutex() {
    std::lock_guard<std::mutex> made(S().making);
    if (!S().mutex) S().mutex.reset(CreateMutexA(nullptr, FALSE, "CgXkiGdhFdzMalvOzoi"));
    return S().mutex.get();
  }
};

bool Empty(const char* s) { return !s || !*s; }

// Decodes Base64 credentials: blanks and TABs first are skipped, the first byte outside the
// alphabet ends them; more than max bytes fail.
bool DecodeBase64(const char* text, size_t max, std::string& out) {
  out.clear();
  while (*text == ' ' || *text == '\t') ++text;
  uint32_t acc = 0;
  int bits = 0;
  for (; *text; ++text) {
    char c = *text;
    int v = c >= 'A' && c <= 'Z' ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+' ? 62
            : c == '/' ? 63
                       : -1;
    if (v < 0) break;
    acc = acc << 6 | static_cast<uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      if (out.size() >= max) {
        WipeString(out);
        return false;
      }
      out += static_cast<char>(acc >> bits & 0xFF);
    }
  }
  acc = 0;
  return true;
}

void Base64(const unsigned char* bytes, size_t n, CAccString& out) {
  std::string text(static_cast<size_t>(CalcSizeForBase64(static_cast<int>(n))) + 1, '\0');
  EncodeByBase64(bytes, static_cast<int>(n), text.data());
  out = text.c_str();
  WipeString(text);
}

bool TypeOf(HKEY key, int* type) {
  DWORD t = 0;
  LONG rc = RegQueryDWord(key, "Type", &t);
  *type = rc == ERROR_SUCCESS ? static_cast<int>(t) : 0;
  return true;
}

// The subkey (opened with access) of the first registry login of type, host and realm.
// Whether an entry's key is of this type, host and realm.
bool Matches(HKEY key, const char* host, const char* realm, int type) {
  int t = 0;
  TypeOf(key, &t);
  CAccString h, r;
  return t == type && RegQuerySZ(key, "Host", h) == ERROR_SUCCESS && RegQuerySZ(key, "Realm", r) == ERROR_SUCCESS &&
         detail::EqualNoCase(h, host) && detail::EqualNoCase(r, realm ? realm : "");
}

pel::win32::UniqueKey FindKey(HKEY root, const char* host, const char* realm, int type, REGSAM access,
                              std::string* name) {
  for (DWORD i = 0;; ++i) {
    char sub[100];
    DWORD len = sizeof sub;
    if (RegEnumKeyExA(root, i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) return {};
    pel::win32::UniqueKey key;
    if (RegOpenKeyExA(root, sub, 0, access, key.put()) != ERROR_SUCCESS) continue;
    if (Matches(key.get(), host, realm, type)) {
      if (name) *name = sub;
      return key;
    }
  }
}

LONG SetText(HKEY key, const char* name, const char* text) {
  return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                        static_cast<DWORD>(std::strlen(text) + 1));
}

}  // namespace

void Scrub(CAccString& s) {
  int n = s.GetLength();
  if (n > 0) Wipe(s.GetBuffer(n), static_cast<size_t>(n));
  s.Empty();
}

void CloseStore() {
  Store& s = S();
  if (s.table) {
    s.table->Unmap();
    delete s.table;
    s.table = nullptr;
  }
  {
    std::lock_guard<std::mutex> made(s.making);
    s.mutex.reset();
  }
  WipeString(s.name);
}

BOOL Find(const char* host, const char* realm, CAccString& user, CAccString& password, int type, bool exact) {
  Scrub(user);
  Scrub(password);
  if (Empty(host)) return FALSE;
  if (!realm) realm = "";
  Hold hold;
  if (!hold.ok() || !Open()) return FALSE;
  shared::Table& t = *S().table;
  for (int pass = 0; pass < (exact ? 1 : 2); ++pass) {
    shared::Table::Rec r;
    bool bad = false;
    for (size_t off = 8; t.At(off, &r, &bad); off += r.len) {
      if (t.Field(r, 0) != static_cast<uint32_t>(type)) continue;
      if (!detail::EqualNoCase(std::string(r.s[kHost]).c_str(), host)) continue;
      if (pass == 0 && !detail::EqualNoCase(std::string(r.s[kRealm]).c_str(), realm)) continue;
      user = std::string(r.s[kUser]).c_str();
      std::string p(r.s[kPassword]);
      password = p.c_str();
      WipeString(p);
      return TRUE;
    }
  }
  return FALSE;
}

BOOL ParseAuthenticate(const char* value, CAccString& scheme, CAccString& realm) {
  scheme = "Basic";
  realm.Empty();
  if (!value) return TRUE;
  const char* p = value;
  while (*p == ' ') ++p;
  if (!*p || IsSpace(static_cast<unsigned char>(*p))) return TRUE;
  const char* e = p;
  while (*e && !IsSpace(static_cast<unsigned char>(*e))) ++e;
  scheme = std::string(p, e).c_str();
  if (*e != ' ') return TRUE;
  p = e;
  while (*p == ' ') ++p;
  if (!detail::StartsNoCase(p, "realm")) return TRUE;
  p += 5;
  while (*p == ' ') ++p;
  if (*p != '=') return TRUE;
  ++p;
  while (*p == ' ') ++p;
  if (*p != '"') return TRUE;
  ++p;
  e = std::strchr(p, '"');
  realm = e ? std::string(p, e).c_str() : p;
  return TRUE;
}

BOOL GetEncipheredBodySize(const char* body, uint32_t* size) {
  if (!size) return FALSE;
  return credcipher::CryptKeyStringSealedSize(static_cast<uint32_t>(body ? std::strlen(body) : 0), size) != 0;
}

BOOL EncipherFormBody(const char* password, const char* body, uint32_t length, BYTE* out, uint32_t* outLength) {
  if (!out || !outLength) return FALSE;
  char derived[128];
  DWORD size = sizeof derived;
  if (!PasskitDerive(password ? password : "", derived, &size) || size < 8) {
    Wipe(derived, sizeof derived);
    return FALSE;
  }
  derived[8] = 0;
  int ok = credcipher::CryptProcessWithKeyString(0, derived, reinterpret_cast<const uint8_t*>(body ? body : ""),
                                                 body ? length : 0, out, outLength);
  Wipe(derived, sizeof derived);
  return ok != 0;
}

}  // namespace accessdesk::login

using accessdesk::login::Scrub;

BOOL GetAuthData(const char* host, const char* realm, CAccString& user, CAccString& password, int type) {
  return accessdesk::login::Find(host, realm, user, password, type, false);
}

BOOL SetAuthData(const char* host, const char* realm, const char* user, const char* password, BOOL save, int type) {
  using namespace accessdesk::login;
  if (Empty(host)) return FALSE;
  if (!realm) realm = "";
  bool put;
  {
    Hold hold;
    if (!hold.ok() || !Open()) return FALSE;
    accessdesk::shared::Table& t = *S().table;
    accessdesk::shared::Table::Rec r;
    bool bad = false;
    for (size_t off = 8; t.At(off, &r, &bad); off += r.len) {
      if (t.Field(r, 0) == static_cast<uint32_t>(type) && r.s[kHost] == host && r.s[kRealm] == realm) {
        t.Remove(r);
        break;
      }
    }
    put = t.Append(t.End(), {host, realm, user ? user : "", password ? password : ""},
                        {static_cast<uint32_t>(type)});
    t.ClearChanged();  // the word after the tag stays 0 in this store
  }
  if (!put) {
    if (!IsSilentMode()) AccsMessageBox("ユーザー名、パスワードを記憶できません。", MB_OK, 0);
    return FALSE;
  }
  if (save)
    RegSaveAuthData(host, realm, user, password, type);
  else
    RegDeleteAuthData(host, realm, type);
  return TRUE;
}

BOOL EncodeAuthData(const char* user, const char* password, CAccString& out) {
  out.Empty();
  if (!user) user = "";
  if (!password) password = "";
  if (std::strlen(user) > credcipher::kMaxUserName || std::strlen(password) > credcipher::kMaxPassword) return FALSE;
  char u[32] = {}, p[20] = {};
  std::memcpy(u, user, std::strlen(user));
  std::memcpy(p, password, std::strlen(password));
  uint8_t block[accessdesk::login::kBlock];
  int ok = credcipher::SealCredentialPair(u, p, static_cast<uint32_t>(std::time(nullptr)), block,
                                          block + credcipher::kUserBlobSize);
  accessdesk::login::Wipe(u, sizeof u);
  accessdesk::login::Wipe(p, sizeof p);
  if (ok) accessdesk::login::Base64(block, sizeof block, out);
  return ok != 0;
}

BOOL MakeBasicAuthString(const char* user, const char* password, CAccString& out) {
  std::string pair = std::string(user ? user : "") + ":" + (password ? password : "");
  accessdesk::login::Base64(reinterpret_cast<const unsigned char*>(pair.data()), pair.size(), out);
  accessdesk::login::WipeString(pair);
  return TRUE;
}

BOOL DecodeAuthorization(const char* value, CAccString& user, CAccString& password) {
  using namespace accessdesk::login;
  Scrub(user);
  Scrub(password);
  if (!value) return FALSE;
  const char* p = value;
  while (*p == ' ') ++p;
  const char* e = p;
  while (*e && *e != ' ') {
    if (*e == '\r' || *e == '\n') return FALSE;
    ++e;
  }
  if (!*e) return FALSE;
  std::string scheme(p, e);
  p = e;
  while (*p == ' ') ++p;
  e = p;
  while (*e && !IsSpace(static_cast<unsigned char>(*e))) ++e;
  std::string credentials(p, e), bytes;
  bool decoded = DecodeBase64(credentials.c_str(), kBlock + 1, bytes);
  WipeString(credentials);
  if (!decoded) return FALSE;
  BOOL ok = FALSE;
  if (accessdesk::detail::EqualNoCase(scheme.c_str(), "VornAuth")) {
    bytes.resize(kBlock + 1, '\0');  // short blobs read as zero-filled; the checks inside refuse them
    char u[32] = {}, pw[17] = {};
    uint32_t number = 0;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    if (credcipher::OpenCredentialPair(b, b + credcipher::kUserBlobSize, u, pw, &number)) {
      u[31] = pw[16] = 0;
      user = u;
      password = pw;
      ok = TRUE;
    }
    Wipe(u, sizeof u);
    Wipe(pw, sizeof pw);
  } else if (accessdesk::detail::EqualNoCase(scheme.c_str(), "Basic")) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (accessdesk::detail::Lead(static_cast<unsigned char>(bytes[i]))) {
        ++i;
        continue;
      }
      if (bytes[i] == ':') {
        user = bytes.substr(0, i).c_str();
        std::string rest = bytes.substr(i + 1);
        password = rest.c_str();
        WipeString(rest);
        ok = TRUE;
        break;
      }
    }
  }
  WipeString(bytes);
  return ok;
}

BOOL RegLoadAuthData(const char* host, const char* realm, CAccString& user, CAccString& password, int type) {
  using namespace accessdesk::login;
  Scrub(user);
  Scrub(password);
  if (Empty(host)) return FALSE;
  pel::win32::UniqueKey root;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, root.put()) != ERROR_SUCCESS) return FALSE;
  BOOL ok = FALSE;
  // The first match whose Data reads ends the search.
  for (DWORD i = 0;; ++i) {
    char sub[100];
    DWORD len = sizeof sub;
    if (RegEnumKeyExA(root.get(), i, sub, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    pel::win32::UniqueKey key;
    if (RegOpenKeyExA(root.get(), sub, 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
    CAccString data;
    if (!Matches(key.get(), host, realm, type) || RegQuerySZ(key.get(), "Data", data) != ERROR_SUCCESS) continue;
    std::string value = std::string("VornAuth ") + static_cast<const char*>(data);
    ok = DecodeAuthorization(value.c_str(), user, password);
    WipeString(value);
    Scrub(data);
    break;
  }
  return ok;
}

BOOL RegSaveAuthData(const char* host, const char* realm, const char* user, const char* password, int type) {
  using namespace accessdesk::login;
  if (Empty(host)) return FALSE;
  if (!realm) realm = "";
  CAccString data;
  if (!EncodeAuthData(user, password, data)) return FALSE;
  pel::win32::UniqueKey root;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, root.put()) == ERROR_SUCCESS) {
    if (pel::win32::UniqueKey key = FindKey(root.get(), host, realm, type, KEY_ALL_ACCESS, nullptr))
      return SetText(key.get(), "Data", data) == ERROR_SUCCESS;
  }
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root.put(), nullptr) !=
      ERROR_SUCCESS)
    return FALSE;
  char sub[16];
  for (int n = 1;; ++n) {
    std::snprintf(sub, sizeof sub, "%d", n);
    pel::win32::UniqueKey probe;
    if (RegOpenKeyExA(root.get(), sub, 0, KEY_READ, probe.put()) != ERROR_SUCCESS) break;
  }
  pel::win32::UniqueKey key;
  bool ok =
      RegCreateKeyExA(root.get(), sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr) == ERROR_SUCCESS;
  if (ok) {
    DWORD ftp = 1;
    ok = (type != 1 || RegSetValueExA(key.get(), "Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&ftp),
                                      sizeof ftp) == ERROR_SUCCESS) &&
         SetText(key.get(), "Host", host) == ERROR_SUCCESS && SetText(key.get(), "Realm", realm) == ERROR_SUCCESS &&
         SetText(key.get(), "Data", data) == ERROR_SUCCESS;
    key.reset();
    if (!ok) RegDeleteKeyA(root.get(), sub);
  }
  return ok;
}

BOOL RegDeleteAuthData(const char* host, const char* realm, int type) {
  using namespace accessdesk::login;
  if (Empty(host)) return FALSE;
  pel::win32::UniqueKey root;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, root.put()) != ERROR_SUCCESS) return FALSE;
  std::string name;
  if (!FindKey(root.get(), host, realm, type, KEY_READ, &name)) return FALSE;
  return RegDeleteKeyA(root.get(), name.c_str()) == ERROR_SUCCESS;
}
