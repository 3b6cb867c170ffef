// MIME types and file extensions through the type records, with a cache in front of each way.
#include <cstring>
#include <mutex>
#include <string>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "win32/owned.h"

using accessdesk::detail::EqualNoCase;

namespace {

const char kTypesKey[] = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types";

// Pairs of texts (key, value) in one array.
struct Cache {
  std::mutex lock;
  CAccStringArray pairs;

  bool Find(const char* key, CAccString& out) {
    std::lock_guard<std::mutex> g(lock);
    for (int i = 0; i + 1 < pairs.GetSize(); i += 2) {
      if (EqualNoCase(pairs.GetAt(i), key)) {
        out = pairs.GetAt(i + 1);
        return true;
      }
    }
    return false;
  }
  void Add(const char* key, const char* value) {
    std::lock_guard<std::mutex> g(lock);
    if (pairs.Add(key) >= 0 && pairs.Add(value) < 0) pairs.RemoveAt(pairs.GetSize() - 1);
  }
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    pairs.RemoveAll();
  }
};

Cache& ExtToType() {
  static Cache* c = accessdesk::detail::KeptUntilUnload(new Cache);
  return *c;
}
Cache& TypeToExt() {
  static Cache* c = accessdesk::detail::KeptUntilUnload(new Cache);
  return *c;
}

bool ExtensionsMatch(const std::string& list, const char* ext) {
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (comma == std::string::npos) return EqualNoCase(item.c_str(), ext);
    if (!item.empty() && _strnicmp(ext, item.c_str(), item.size()) == 0) return true;
    start = comma + 1;
  }
}

}  // namespace

BOOL GetTypeFromExt(const char* ext, CAccString& out) {
  out.Empty();
  out = "Unknown";
  if (!ext || !*ext) return FALSE;
  if (ExtToType().Find(ext, out)) return TRUE;
  pel::win32::UniqueKey types;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kTypesKey, 0, KEY_READ, types.put()) != ERROR_SUCCESS) return FALSE;
  bool found = false;
  for (DWORD i = 0; !found; ++i) {
    char name[100];
    DWORD n = sizeof name;
    if (RegEnumKeyExA(types.get(), i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    pel::win32::UniqueKey key;
    if (RegOpenKeyExA(types.get(), name, 0, KEY_READ, key.put()) != ERROR_SUCCESS) continue;
    CAccString list;
    if (RegQuerySZ(key.get(), "Extensions", list) == ERROR_SUCCESS && ExtensionsMatch(std::string(list), ext)) {
      out = name;
      found = true;
    }
  }
  if (found) ExtToType().Add(ext, out);
  return found;
}

BOOL GetTypeFromURL(const char* url, CAccString& out) {
  CAccString ext;
  GetExtFromURL(url, ext);
  if (ext.IsEmpty()) {
    out.Empty();
    out = "Unknown";
    return FALSE;
  }
  return GetTypeFromExt(ext, out);
}

BOOL GetExtFromType(const char* type, CAccString& out) {
  out.Empty();
  if (!type || !*type || std::strchr(type, '\\')) return FALSE;
  if (TypeToExt().Find(type, out)) return !out.IsEmpty();
  CAccString list;
  if (RegLoadSZ(HKEY_CURRENT_USER, (std::string(kTypesKey) + "\\" + type).c_str(), "Extensions", list) !=
      ERROR_SUCCESS)
    return FALSE;
  const std::string all = static_cast<const char*>(list);
  size_t start = 0;
  while (start <= all.size()) {
    size_t comma = all.find(',', start);
    std::string item = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? all.size() + 1 : comma + 1;
    if (item.find_first_of(".*?<>:\\/\"|") != std::string::npos) continue;
    size_t b = item.find_first_not_of(' '), e = item.find_last_not_of(' ');
    if (b == std::string::npos) continue;
    out = item.substr(b, e - b + 1).c_str();
    break;
  }
  TypeToExt().Add(type, out);
  return !out.IsEmpty();
}

int GetActionFromType(const char* type, CAccString& out) {
  out.Empty();
  if (!type || !*type) return -1;
  if (EqualNoCase(type, "Unknown") || std::strchr(type, '\\')) return 3;
  pel::win32::UniqueKey key;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, (std::string(kTypesKey) + "\\" + type).c_str(), 0, KEY_READ, key.put()) !=
      ERROR_SUCCESS)
    return 3;
  DWORD action = 3;
  int result = 3;
  if (RegQueryDWord(key.get(), "Action", &action) == ERROR_SUCCESS) {
    if (action == 0 && RegQuerySZ(key.get(), "ProgID", out) == ERROR_SUCCESS)
      result = 0;
    else if (action == 1 && RegQuerySZ(key.get(), "Application", out) == ERROR_SUCCESS)
      result = 1;
    else if (action == 2)
      result = 2;
  }
  if (result == 3 || result == 2) out.Empty();
  return result;
}

void UpdateMimeTypeData() {
  ExtToType().Clear();
  TypeToExt().Clear();
}

DWORD GetTypeFromURLPtr(const char* url, char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { GetTypeFromURL(url, s); }, buffer, size);
}

DWORD GetTypeFromExtPtr(const char* ext, char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { GetTypeFromExt(ext, s); }, buffer, size);
}

DWORD GetExtFromTypePtr(const char* type, char* buffer, DWORD size) {
  return accessdesk::detail::LengthShapeOf([&](CAccString& s) { GetExtFromType(type, s); }, buffer, size);
}
