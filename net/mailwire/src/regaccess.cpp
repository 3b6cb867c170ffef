// Registry values and key lists for the library's callers.
#include "mailwire/regaccess.h"

#include <string>
#include <string_view>

#include "win32/errors.h"
#include "win32/owned.h"

namespace {
constexpr DWORD kBinaryLimit = 1024;
constexpr int kDepthLimit = 256;  // keys nest no deeper than this here

}  // namespace

LONG CRegistryAccess::QueryString(HKEY key, const CString& name, CString& text) {
  text.Empty();
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (r != ERROR_SUCCESS) return r;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_DATA;
  std::string buffer(size, '\0');
  r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  if (r != ERROR_SUCCESS) return r;
  buffer.resize(std::min<size_t>(size, buffer.size()));
  size_t end = buffer.find('\0');
  text = CString(std::string_view(buffer).substr(0, end));
  return ERROR_SUCCESS;
}

LONG CRegistryAccess::QueryDWord(HKEY key, const CString& name, DWORD& value) {
  value = 0;
  DWORD type = 0, size = 0;
  LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (r != ERROR_SUCCESS) return r;
  if (type != REG_DWORD || size != sizeof(DWORD)) return ERROR_INVALID_DATA;
  DWORD v = 0;
  r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
  if (r == ERROR_SUCCESS) value = v;
  return r;
}

BOOL CRegistryAccess::GetString(HKEY root, const CString& key, const CString& name, CString& text) {
  text.Empty();
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, k.put()) != ERROR_SUCCESS) return FALSE;
  return QueryString(k.get(), name, text) == ERROR_SUCCESS;
}

BOOL CRegistryAccess::GetDWord(HKEY root, const CString& key, const CString& name, DWORD& value) {
  value = 0;
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, k.put()) != ERROR_SUCCESS) return FALSE;
  return QueryDWord(k.get(), name, value) == ERROR_SUCCESS;
}

BOOL CRegistryAccess::GetBinary(HKEY root, const CString& key, const CString& name, CString& buffer) {
  buffer.Empty();
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(root, key, 0, KEY_READ, k.put()) != ERROR_SUCCESS) return FALSE;
  DWORD type = 0, size = kBinaryLimit;
  std::string data(kBinaryLimit, '\0');
  if (RegQueryValueExA(k.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS ||
      type != REG_BINARY)
    return FALSE;
  buffer = CString(std::string_view(data.data(), std::min<DWORD>(size, kBinaryLimit)));
  return TRUE;
}

namespace {
BOOL SetValue(HKEY root, const CString& key, const CString& name, DWORD type, const BYTE* data, DWORD length) {
  pel::win32::UniqueKey k;
  DWORD disposition = 0;
  if (RegCreateKeyExA(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, k.put(), &disposition) !=
      ERROR_SUCCESS)
    return FALSE;
  return RegSetValueExA(k.get(), name, 0, type, data, length) == ERROR_SUCCESS;
}
}  // namespace

BOOL CRegistryAccess::SetString(HKEY root, const CString& key, const CString& name, const CString& text) {
  return SetValue(root, key, name, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(text)),
                  static_cast<DWORD>(text.GetLength() + 1));
}

BOOL CRegistryAccess::SetDWord(HKEY root, const CString& key, const CString& name, DWORD value) {
  return SetValue(root, key, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

BOOL CRegistryAccess::SetBinary(HKEY root, const CString& key, const CString& name, const BYTE* data, DWORD length) {
  return SetValue(root, key, name, REG_BINARY, data, length);
}

BOOL CRegistryAccess::ListSubKeys(HKEY root, CStringList& list, const CString& key, BOOL recursive) {
  list.RemoveAll();
  list.AddHead(key);
  CollectSubKeys(root, list, key, recursive);
  return TRUE;
}

BOOL CRegistryAccess::CollectSubKeys(HKEY root, CStringList& list, const CString& key, BOOL recursive) {
  return Collect(root, list, key, recursive, 0);
}

BOOL CRegistryAccess::Collect(HKEY root, CStringList& list, const CString& key, BOOL recursive, int depth) {
  pel::win32::UniqueKey k;
  if (depth > kDepthLimit || RegOpenKeyExA(root, key, 0, KEY_ALL_ACCESS, k.put()) != ERROR_SUCCESS) return FALSE;
  for (DWORD i = 0;; ++i) {
    char name[261];
    DWORD length = sizeof name;
    if (RegEnumKeyExA(k.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    CString path = key.IsEmpty() ? CString(name) : key + "\\" + name;
    list.AddHead(path);
    if (recursive) Collect(root, list, path, recursive, depth + 1);
  }
  return TRUE;
}

BOOL CRegistryAccess::DeleteKey(const CString& key) {
  if (key.IsEmpty()) return FALSE;
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, k.put()) != ERROR_SUCCESS) return FALSE;
  // An empty subkey name is the opened key itself.
  return RegDeleteKeyA(k.get(), "") == ERROR_SUCCESS;
}

BOOL CRegistryAccess::DeleteKeyTree(const CString& key) {
  if (key.IsEmpty()) return FALSE;  // never everything below the user's root
  CStringList below;
  if (!Collect(HKEY_CURRENT_USER, below, key, TRUE, 0)) return FALSE;
  pel::win32::UniqueKey k;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, key, 0, KEY_ALL_ACCESS, k.put()) != ERROR_SUCCESS) return FALSE;
  const int skip = key.GetLength() + 1;
  for (POSITION p = below.GetHeadPosition(); p;) {
    CString path = below.GetNext(p);
    if (RegDeleteKeyA(k.get(), path.Mid(skip)) != ERROR_SUCCESS) return FALSE;
  }
  return TRUE;
}
