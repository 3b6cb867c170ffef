#include "regutil.h"

#include <vector>

#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace keeperdata::detail {

std::optional<std::string> KeyString(HKEY key, const char* value, DWORD limit) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExA(key, value, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
    return std::nullopt;
  }
  if (size > limit) size = limit;
  std::vector<char> buf(size + 1, 0);
  DWORD got = size;
  LONG rc = RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got);
  if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA) return std::nullopt;
  buf[got < size ? got : size] = 0;
  return std::string(buf.data());
}

std::optional<std::string> ReadString(HKEY root, const char* path, const char* value) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
  auto s = KeyString(key.get(), value, 4096);
  return s;
}

std::optional<DWORD> ReadDword(HKEY root, const char* path, const char* value) {
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, data = 0, size = sizeof data;
  LONG rc = RegQueryValueExA(key.get(), value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) return std::nullopt;
  return data;
}

static LONG WriteValue(HKEY root, const char* path, const char* value, DWORD type, const BYTE* data, DWORD size) {
  UniqueKey key;
  LONG rc = RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr);
  if (rc != ERROR_SUCCESS) return rc;
  rc = RegSetValueExA(key.get(), value, 0, type, data, size);
  return rc;
}

LONG WriteString(HKEY root, const char* path, const char* value, const std::string& text) {
  return WriteValue(root, path, value, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>(text.size() + 1));
}

LONG WriteDword(HKEY root, const char* path, const char* value, DWORD data) {
  return WriteValue(root, path, value, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
}

bool ReadWholeFile(const std::string& path, std::string* out, DWORD* error) {
  auto data = pel::win32::fs::ReadWholeFile(path);
  if (!data) {
    *error = GetLastError();
    return false;
  }
  *out = std::move(*data);
  return true;
}

bool WriteTempBeside(const std::string& path, const std::string& bytes, std::string* temp, DWORD* error) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%u.%u.tmp", static_cast<unsigned>(GetCurrentProcessId()), attempt);
    std::string name = path + suffix;
    UniqueHandle h(CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h) {
      DWORD e = GetLastError();
      if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
      *error = e;
      return false;
    }
    DWORD put = 0;
    bool ok = bytes.empty() || (WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                                put == bytes.size());
    DWORD e = ok ? 0 : GetLastError();
    if (!CloseHandle(h.release()) && ok) {  // a failed close is a failed write
      ok = false;
      e = GetLastError();
    }
    if (!ok) {
      DeleteFileA(name.c_str());
      *error = e ? e : ERROR_WRITE_FAULT;
      return false;
    }
    *temp = name;
    return true;
  }
  *error = ERROR_FILE_EXISTS;
  return false;
}

std::string CutBytes(const std::string& text, size_t n) {
  if (text.size() <= n) return text;
  size_t i = 0;
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t w = pel::cp932::IsLeadByte(c) ? 2 : 1;
    if (i + w > n) break;
    i += w;
  }
  return text.substr(0, i);
}

}  // namespace keeperdata::detail
