#include "settings.h"

#include <vector>

#include "win32/errors.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace nwr {
namespace {

constexpr const char* kViewerKey = "Software\\Pellucrane\\ZadezaVoriviz\\2.0";
constexpr const char* kTypesKey = "Software\\Pellucrane\\ZadezaVoriviz\\2.0\\Types";

struct Key {
  pel::win32::UniqueKey key;
  explicit Key(const std::string& path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &opened) == ERROR_SUCCESS) key.reset(opened);
  }

  bool Dword(const char* name, DWORD* value) const {
    DWORD type = 0, size = sizeof *value;
    return key &&
           RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof *value;
  }
  std::string String(const char* name) const {
    DWORD type = 0, size = 0;
    if (!key || RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
      return {};
    std::vector<char> buf(size + 1);
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) != ERROR_SUCCESS)
      return {};
    buf[std::min<size_t>(size, buf.size() - 1)] = '\0';
    return buf.data();
  }
};

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

int ReadDwordSetting(const char* subkey, const char* name, int def) {
  Key key(subkey ? std::string(kViewerKey) + "\\" + subkey : std::string(kViewerKey));
  DWORD value = 0;
  return key.Dword(name, &value) ? static_cast<int>(value) : def;
}

std::string ReadStringSetting(const char* name) { return Key(kViewerKey).String(name); }

std::string TypeForSuffix(const std::string& suffix) {
  Key types(kTypesKey);
  if (!types.key) return {};
  char name[257];
  for (DWORD i = 0;; ++i) {
    DWORD length = sizeof name;
    if (RegEnumKeyExA(types.key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      return {};
    Key type(std::string(kTypesKey) + "\\" + name);
    for (const std::string& entry : Split(type.String("Extensions")))
      if (!entry.empty() && EqualNoCase(entry, suffix)) return name;
  }
}

std::string SuffixForType(const std::string& type) {
  if (type.empty() || type.find('\\') != std::string::npos) return {};
  Key key(std::string(kTypesKey) + "\\" + type);
  std::string list = key.String("Extensions");
  return list.empty() ? std::string() : Split(list).front();
}

bool ActionIsInline(const std::string& type) {
  if (type.empty() || type.find('\\') != std::string::npos) return false;
  Key key(std::string(kTypesKey) + "\\" + type);
  DWORD value = 1;
  return key.Dword("Action", &value) && value == 0;
}

}  // namespace nwr
