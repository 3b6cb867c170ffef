// Environment variables on the real process environment, names compared without case.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/system.h"

extern char** environ;

namespace {

// Windows allows 32767 characters for a value.
constexpr size_t kMaxValue = 32767;

std::mutex& EnvLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// CP932 on the caller's side, UTF-8 in the Linux environment; bytes that do not convert pass.
std::string ToLinux(const std::string& s) {
  auto u = pel::cp932::ToUtf8(s);
  return u ? *u : s;
}
std::string FromLinux(const std::string& s) {
  auto c = pel::cp932::FromUtf8(s);
  return c ? *c : s;
}

bool SameNameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
    if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
    if (x != y) return false;
  }
  return true;
}

// Linux names of the variables whose name equals `name` without case, the exact one first.
std::vector<std::string> MatchingNames(const std::string& name) {
  std::vector<std::string> names;
  for (char** e = environ; e && *e; ++e) {
    const char* eq = strchr(*e, '=');
    if (!eq || eq == *e) continue;
    size_t len = static_cast<size_t>(eq - *e);
    if (len != name.size() || !SameNameNoCase(*e, name.data(), len)) continue;
    std::string found(*e, len);
    if (found == name)
      names.insert(names.begin(), found);
    else
      names.push_back(found);
  }
  return names;
}

bool ValidName(LPCSTR name) { return name && *name && strchr(name + 1, '=') == nullptr; }

// The value of a variable, or false when it is not set; caller holds the lock.
bool LookupLocked(const std::string& linuxName, std::string* value) {
  auto names = MatchingNames(linuxName);
  if (names.empty()) return false;
  const char* v = getenv(names.front().c_str());
  if (!v) return false;
  *value = FromLinux(v);
  return true;
}

}  // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  if (!ValidName(name)) {
    SetLastError(name && *name ? ERROR_ENVVAR_NOT_FOUND : ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string value;
  {
    std::lock_guard<std::mutex> guard(EnvLock());
    if (!LookupLocked(ToLinux(name), &value)) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return 0;
    }
  }
  if (value.size() + 1 > size || !buffer) {
    if (size > 0 && !buffer) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    return static_cast<DWORD>(value.size() + 1);
  }
  memcpy(buffer, value.c_str(), value.size() + 1);
  if (value.empty()) SetLastError(ERROR_SUCCESS);  // tells an empty value from a failure
  return static_cast<DWORD>(value.size());
}

BOOL SetEnvironmentVariableA(LPCSTR name, LPCSTR value) {
  if (!ValidName(name) || (value && strlen(value) > kMaxValue)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string linuxName = ToLinux(name);
  std::lock_guard<std::mutex> guard(EnvLock());
  auto names = MatchingNames(linuxName);
  if (!value) {
    if (names.empty()) {
      SetLastError(ERROR_ENVVAR_NOT_FOUND);
      return FALSE;
    }
    for (const auto& n : names) unsetenv(n.c_str());
    return TRUE;
  }
  // Every spelling of the name takes the value, so that whichever one a child reads agrees.
  std::string linuxValue = ToLinux(value);
  if (names.empty()) names.push_back(linuxName);
  for (const auto& n : names) {
    if (setenv(n.c_str(), linuxValue.c_str(), 1) != 0) {
      pel::win32::SetLastErrorFromErrno();
      return FALSE;
    }
  }
  return TRUE;
}

DWORD ExpandEnvironmentStringsA(LPCSTR source, LPSTR dest, DWORD size) {
  if (!source || (size > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string out;
  {
    std::lock_guard<std::mutex> guard(EnvLock());
    // '%' is never a trail byte of CP932, so a byte scan finds the references.
    const char* p = source;
    while (*p) {
      const char* close = *p == '%' ? strchr(p + 1, '%') : nullptr;
      if (!close) {
        out.push_back(*p++);
        continue;
      }
      std::string name(p + 1, close);
      std::string value;
      if (!name.empty() && name.find('=') == std::string::npos && LookupLocked(ToLinux(name), &value))
        out += value;
      else
        out.append(p, close + 1);
      p = close + 1;
    }
  }
  if (out.size() + 1 > 0xFFFFFFFFu) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD needed = static_cast<DWORD>(out.size() + 1);
  if (needed <= size) memcpy(dest, out.c_str(), needed);
  return needed;
}

LPSTR GetEnvironmentStringsA() {
  std::string block;
  {
    std::lock_guard<std::mutex> guard(EnvLock());
    for (char** e = environ; e && *e; ++e) {
      block += FromLinux(*e);
      block.push_back('\0');
    }
  }
  if (block.empty()) block.push_back('\0');
  block.push_back('\0');
  auto copy = static_cast<LPSTR>(malloc(block.size()));
  if (!copy) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  memcpy(copy, block.data(), block.size());
  return copy;
}

LPSTR GetEnvironmentStrings() { return GetEnvironmentStringsA(); }

BOOL FreeEnvironmentStringsA(LPSTR block) {
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  free(block);
  return TRUE;
}
