#include "win32/version.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "win32/errors.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/handles.h"
#include "win32/lasterror.h"
#include "win32/system.h"

namespace {

constexpr DWORD kMagic = 0x52455650;  // "PVER"
constexpr DWORD kMaxFile = 65536;
constexpr size_t kMaxEntries = 256;
constexpr size_t kFixedAt = 8, kTranslationAt = kFixedAt + sizeof(VS_FIXEDFILEINFO), kCountAt = kTranslationAt + 4,
                 kEntriesAt = kCountAt + 4;

struct Parsed {
  VS_FIXEDFILEINFO fixed = {};
  WORD language = 0x0411, codePage = 0x04B0;
  std::vector<std::pair<std::string, std::string>> strings;
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Up to four dotted decimal numbers, each below 65536.
bool ParseVersion(const std::string& text, DWORD* ms, DWORD* ls) {
  DWORD parts[4] = {};
  size_t at = 0;
  for (int i = 0; i < 4 && at <= text.size(); ++i) {
    size_t end = text.find('.', at);
    std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long v = std::stoul(part);
    if (v > 0xFFFF) return false;
    parts[i] = static_cast<DWORD>(v);
    if (end == std::string::npos) {
      at = std::string::npos;
      break;
    }
    at = end + 1;
  }
  if (at != std::string::npos) return false;  // a fifth part
  *ms = parts[0] << 16 | parts[1];
  *ls = parts[2] << 16 | parts[3];
  return true;
}

bool Parse(const std::string& text, Parsed* out) {
  out->fixed.dwSignature = VS_FFI_SIGNATURE;
  out->fixed.dwStrucVersion = VS_FFI_STRUCVERSION;
  out->fixed.dwFileFlagsMask = 0x3F;
  out->fixed.dwFileOS = VOS__WINDOWS32;
  out->fixed.dwFileType = VFT_APP;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (Trim(line).empty() || Trim(line)[0] == '#') continue;
    if (line.find('\0') != std::string::npos) return false;
    size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    std::string name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (name.empty() || name.size() > 255 || value.size() > 4095) return false;
    if (strcasecmp(name.c_str(), "Translation") == 0) {
      if (value.size() != 8 || value.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
      unsigned long v = std::stoul(value, nullptr, 16);
      out->language = static_cast<WORD>(v >> 16);
      out->codePage = static_cast<WORD>(v & 0xFFFF);
      continue;
    }
    if (strcasecmp(name.c_str(), "FileVersion") == 0 &&
        !ParseVersion(value, &out->fixed.dwFileVersionMS, &out->fixed.dwFileVersionLS))
      return false;
    if (strcasecmp(name.c_str(), "ProductVersion") == 0 &&
        !ParseVersion(value, &out->fixed.dwProductVersionMS, &out->fixed.dwProductVersionLS))
      return false;
    if (out->strings.size() >= kMaxEntries) return false;
    out->strings.emplace_back(name, value);
  }
  return true;
}

void Put32(std::string& b, size_t at, DWORD v) { std::memcpy(&b[at], &v, 4); }

// The block: size, magic, the fixed part, the translation, then counted name/value pairs.
std::string Block(const Parsed& p) {
  std::string b(kEntriesAt, '\0');
  Put32(b, 4, kMagic);
  std::memcpy(&b[kFixedAt], &p.fixed, sizeof p.fixed);
  std::memcpy(&b[kTranslationAt], &p.language, 2);
  std::memcpy(&b[kTranslationAt + 2], &p.codePage, 2);
  Put32(b, kCountAt, static_cast<DWORD>(p.strings.size()));
  for (const auto& [name, value] : p.strings) {
    WORD n = static_cast<WORD>(name.size() + 1), v = static_cast<WORD>(value.size() + 1);
    b.append(reinterpret_cast<const char*>(&n), 2);
    b.append(reinterpret_cast<const char*>(&v), 2);
    b.append(name.c_str(), n);
    b.append(value.c_str(), v);
  }
  b.append((4 - b.size() % 4) % 4, '\0');
  Put32(b, 0, static_cast<DWORD>(b.size()));
  return b;
}

bool ReadSmallFile(const std::string& path, std::string* out) {
  auto data = pel::win32::fs::ReadWholeFile(path, kMaxFile);
  if (!data) return false;
  *out = std::move(*data);
  return true;
}

// The common controls are the layer's own: the system folder holds "COMCTL32.DLL" with the
// version the layer's controls behave as, so that programs that read it find it there.
void PlaceCommonControls(const std::string& folder) {
  const std::string dll = folder + "\\COMCTL32.DLL";
  if (GetFileAttributesA(dll.c_str()) == INVALID_FILE_ATTRIBUTES)
    pel::win32::fs::WriteWholeFile(dll, "MZ", pel::win32::fs::Keep::Durable);
  if (GetFileAttributesA((dll + ".version").c_str()) == INVALID_FILE_ATTRIBUTES)
    pel::win32::fs::WriteWholeFile(dll + ".version", "FileVersion=4.71.1712.3\nProductVersion=4.71.1712.3\n",
                                   pel::win32::fs::Keep::Durable);
}

// A bare name not found as it is: the one in the system folder, as the loader finds libraries.
std::string Located(LPCSTR file) {
  if (std::strpbrk(file, "\\/:") || GetFileAttributesA(file) != INVALID_FILE_ATTRIBUTES) return file;
  char folder[MAX_PATH] = {};
  UINT n = GetSystemDirectoryA(folder, sizeof folder);
  if (n == 0 || n >= sizeof folder) return file;
  if (!strcasecmp(file, "COMCTL32.DLL")) PlaceCommonControls(folder);
  return std::string(folder) + "\\" + file;
}

// The block of a file, or an empty string with the last error set.
std::string BlockOf(LPCSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return "";
  }
  const std::string located = Located(name);
  LPCSTR file = located.c_str();
  DWORD attributes = GetFileAttributesA(file);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return "";
  }
  std::string text;
  if (!ReadSmallFile(std::string(file) + ".version", &text)) {
    SetLastError(GetFileAttributesA((std::string(file) + ".version").c_str()) == INVALID_FILE_ATTRIBUTES
                     ? ERROR_RESOURCE_TYPE_NOT_FOUND
                     : ERROR_INVALID_DATA);
    return "";
  }
  Parsed parsed;
  if (!Parse(text, &parsed)) {
    SetLastError(ERROR_INVALID_DATA);
    return "";
  }
  SetLastError(ERROR_SUCCESS);
  return Block(parsed);
}

DWORD Get32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

DWORD GetFileVersionInfoSizeA(LPCSTR file, LPDWORD handle) {
  if (handle) *handle = 0;
  return static_cast<DWORD>(BlockOf(file).size());
}

BOOL GetFileVersionInfoA(LPCSTR file, DWORD, DWORD size, LPVOID data) {
  if (!data) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string block = BlockOf(file);
  if (block.empty()) return FALSE;
  if (size < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, PUINT length) {
  const BYTE* b = static_cast<const BYTE*>(block);
  if (!b || !subBlock || !buffer || Get32(b + 4) != kMagic) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD total = Get32(b);
  std::string path = subBlock;
  for (char& c : path)
    if (c == '/') c = '\\';
  while (path.size() > 1 && path.back() == '\\') path.pop_back();
  if (path.empty() || path == "\\") {
    *buffer = const_cast<BYTE*>(b + kFixedAt);
    if (length) *length = sizeof(VS_FIXEDFILEINFO);
    return TRUE;
  }
  if (strcasecmp(path.c_str(), "\\VarFileInfo\\Translation") == 0) {
    *buffer = const_cast<BYTE*>(b + kTranslationAt);
    if (length) *length = 4;
    return TRUE;
  }
  static const char kStrings[] = "\\StringFileInfo\\";
  constexpr size_t kPrefix = sizeof kStrings - 1;
  if (path.size() > kPrefix + 9 && strncasecmp(path.c_str(), kStrings, kPrefix) == 0 && path[kPrefix + 8] == '\\') {
    WORD language, codePage;
    std::memcpy(&language, b + kTranslationAt, 2);
    std::memcpy(&codePage, b + kTranslationAt + 2, 2);
    char table[9];
    std::snprintf(table, sizeof table, "%04X%04X", language, codePage);
    if (strncasecmp(path.c_str() + kPrefix, table, 8) == 0) {
      const char* name = path.c_str() + kPrefix + 9;
      DWORD count = Get32(b + kCountAt);
      size_t at = kEntriesAt;
      for (DWORD i = 0; i < count && at + 4 <= total; ++i) {
        WORD n, v;
        std::memcpy(&n, b + at, 2);
        std::memcpy(&v, b + at + 2, 2);
        if (at + 4 + n + v > total) break;
        const char* entry = reinterpret_cast<const char*>(b + at + 4);
        if (strcasecmp(entry, name) == 0) {
          *buffer = const_cast<char*>(entry + n);
          if (length) *length = v;
          return TRUE;
        }
        at += 4 + n + v;
      }
    }
  }
  *buffer = nullptr;
  if (length) *length = 0;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
