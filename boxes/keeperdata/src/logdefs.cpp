// Communication-log definitions in the registry.
#include "keeperdata/logdefs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "regutil.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace keeperdata {
namespace {

const char kRoot[] = "SOFTWARE\\Pellucrane\\Common\\logsnip";

std::string KeyPath(int number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "\\%d", number);
  return kRoot + std::string(buf);
}

bool ParseNumber(const char* name, int* out) {
  if (!*name) return false;
  char* end;
  long v = std::strtol(name, &end, 10);
  if (*end || v < 0 || v > 0x7FFFFFFF || name[0] == '-' || name[0] == '+') return false;
  *out = static_cast<int>(v);
  return true;
}

std::vector<std::string> KeyNames() {
  std::vector<std::string> names;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[262];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, len);
  }
  return names;
}

}  // namespace

int ReadLogDefinition(int number, LogDefinition* out) {
  UniqueKey key;
  if (number < 0 ||
      RegOpenKeyExA(HKEY_LOCAL_MACHINE, KeyPath(number).c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS) {
    return -1;
  }
  LogDefinition d;
  d.number = number;
  d.name = detail::KeyString(key.get(), "Name").value_or("");
  d.extension = detail::KeyString(key.get(), "Extension").value_or("");
  d.folder = detail::KeyString(key.get(), "Folder").value_or("");
  d.cutter = detail::KeyString(key.get(), "Cutter").value_or("");
  DWORD type = 0, value = 0, size = sizeof value;
  if (RegQueryValueExA(key.get(), "SubFolder", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) ==
          ERROR_SUCCESS &&
      type == REG_DWORD) {
    d.subFolder = static_cast<int>(value);
  }
  *out = d;
  return 0;
}

int ReadLogDefinitions(std::vector<LogDefinition>* out) {
  out->clear();
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return -1;
  for (const std::string& name : KeyNames()) {
    int number;
    LogDefinition d;
    if (ParseNumber(name.c_str(), &number) && ReadLogDefinition(number, &d) == 0) out->push_back(d);
  }
  return 0;
}

int StoreLogDefinition(int number, const LogDefinition& d) {
  if (number < 0) return -1;
  std::string path = KeyPath(number);
  const char* p = path.c_str();
  bool ok = detail::WriteString(HKEY_LOCAL_MACHINE, p, "Name", d.name) == ERROR_SUCCESS &&
            detail::WriteString(HKEY_LOCAL_MACHINE, p, "Extension", d.extension) == ERROR_SUCCESS &&
            detail::WriteString(HKEY_LOCAL_MACHINE, p, "Folder", d.folder) == ERROR_SUCCESS &&
            detail::WriteString(HKEY_LOCAL_MACHINE, p, "Cutter", d.cutter) == ERROR_SUCCESS &&
            detail::WriteDword(HKEY_LOCAL_MACHINE, p, "SubFolder", static_cast<DWORD>(d.subFolder)) == ERROR_SUCCESS;
  return ok ? 0 : -1;
}

int AddLogDefinition(const LogDefinition& d) {
  UniqueKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRoot, 0, nullptr, 0, KEY_READ, nullptr, key.put(), nullptr) !=
      ERROR_SUCCESS) {
    return -1;
  }
  std::vector<int> numbers;
  for (const std::string& name : KeyNames()) {
    int n;
    if (ParseNumber(name.c_str(), &n)) numbers.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  int n = 0;
  while (n < static_cast<int>(numbers.size()) && numbers[static_cast<size_t>(n)] == n) ++n;
  return StoreLogDefinition(n, d) == 0 ? n : -1;
}

int DeleteLogDefinition(int number) {
  if (number < 0) return -1;
  return RegDeleteTreeA(HKEY_LOCAL_MACHINE, KeyPath(number).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

}  // namespace keeperdata
