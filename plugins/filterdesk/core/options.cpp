#include "filterdesk/options.h"

#include <cstring>

#include "filterdesk/wildcard.h"
#include "sundries32/sundries32.h"
#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

using pel::win32::UniqueHandle;
using pel::win32::UniqueKey;

namespace filterdesk {

std::optional<uint64_t> ParseFileMaxSize(std::string_view text) {
  if (text.empty() || text.size() >= 100) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    uint64_t d = uint64_t(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

Options ReadOptions() {
  Options o;
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kAsTextKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    // Names of up to 126 characters, data of up to 259 bytes; the walk ends at the first value
    // it cannot read.
    for (DWORD i = 0;; ++i) {
      char name[127];
      BYTE data[260];
      DWORD nameSize = sizeof name, dataSize = sizeof data - 1, type = 0;
      if (RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, data, &dataSize) != ERROR_SUCCESS) break;
      if (type != REG_SZ) continue;
      data[dataSize] = 0;
      o.asText.emplace_back(reinterpret_cast<char*>(data));
    }
  }
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kOptionKey, 0, KEY_READ, key.put()) == ERROR_SUCCESS) {
    char text[100];
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key.get(), "FileMaxSize", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) ==
            ERROR_SUCCESS &&
        type == REG_SZ) {
      text[size] = 0;
      o.fileMaxSize = ParseFileMaxSize(text).value_or(0);
    }
  }
  return o;
}

bool PassesAsText(const std::vector<std::string>& asText, std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = file.rfind('.');
  std::string name = dot == std::string_view::npos ? std::string(file) + "."
                                                   : std::string(file.substr(0, dot)) + "." + std::string(file.substr(dot));
  std::optional<std::u16string> wideName = pel::cp932::ToUtf16(name);
  if (!wideName) return false;
  for (const std::string& entry : asText) {
    std::optional<std::u16string> pattern = pel::cp932::ToUtf16("*." + entry);
    if (pattern && MatchWildcard(pattern->c_str(), wideName->c_str()) == kMatch) return true;
  }
  return false;
}

std::optional<uint64_t> ReadSourceSize(std::string_view folder) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '/';
  path += "source.siz";
  UniqueHandle file(
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return std::nullopt;
  BYTE block[8];
  DWORD read = 0;
  bool ok = SetFilePointer(file.get(), kSourceSizeOffset, nullptr, FILE_BEGIN) == kSourceSizeOffset &&
            ReadFile(file.get(), block, sizeof block, &read, nullptr) && read == sizeof block;
  file.reset();
  if (!ok) return std::nullopt;
  BYTE key[SUN_KEY_BYTES] = {};
  std::memcpy(key, kSourceSizeKey, sizeof kSourceSizeKey - 1);
  SunCipherKeySetup(key);
  SunDecipher(block, sizeof block, key);
  uint64_t total = 0;
  for (int i = 7; i >= 0; --i) total = total << 8 | block[i];
  return total;
}

}  // namespace filterdesk
