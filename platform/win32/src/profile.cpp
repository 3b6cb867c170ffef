// Initialisation files read and written whole.
#include "win32/profile.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "win32/filesystem.h"
#include "win32/windows.h"

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::optional<std::string> ReadWhole(LPCSTR name) {
  // An initialisation file is small.
  return pel::win32::fs::ReadWholeFile(name ? name : "", 16u << 20, FILE_SHARE_READ | FILE_SHARE_WRITE);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    std::string line = text.substr(p, e - p);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    p = e + 1;
  }
  return lines;
}

std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
  return Trim(line.substr(1, line.size() - 2));
}

// The value of a key in a section, or nothing.
std::optional<std::string> Find(const std::string& text, std::string_view section, std::string_view key) {
  bool in = false;
  for (const std::string& line : Lines(text)) {
    if (auto name = SectionName(line)) {
      in = SameName(*name, section);
      continue;
    }
    size_t eq = line.find('=');
    if (in && eq != std::string::npos && SameName(Trim(std::string_view(line).substr(0, eq)), key))
      return std::string(Trim(std::string_view(line).substr(eq + 1)));
  }
  return std::nullopt;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName) {
  if (!buffer || size == 0) return 0;
  std::optional<std::string> value;
  if (section && key && fileName)
    if (auto text = ReadWhole(fileName)) value = Find(*text, section, key);
  std::string v = value ? *value : (defaultValue ? defaultValue : "");
  DWORD n = DWORD(std::min<size_t>(v.size(), size - 1));
  std::memcpy(buffer, v.data(), n);
  buffer[n] = 0;
  return n;
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName) {
  char text[64];
  if (GetPrivateProfileStringA(section, key, "", text, sizeof text, fileName) == 0) return UINT(defaultValue);
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  return end == text ? UINT(defaultValue) : UINT(v);
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> lines = Lines(ReadWhole(fileName).value_or(""));
  std::vector<std::string> out;
  bool in = false, seen = false, done = false;
  auto addKey = [&] {
    if (!done && key && value) out.push_back(std::string(key) + "=" + value);
    done = true;
  };
  for (const std::string& line : lines) {
    if (auto name = SectionName(line)) {
      if (in) addKey();
      in = SameName(*name, section);
      seen = seen || in;
      if (in && !key) continue;  // the section goes
      out.push_back(line);
      continue;
    }
    if (in && !key) continue;
    size_t eq = line.find('=');
    if (in && eq != std::string::npos && SameName(Trim(std::string_view(line).substr(0, eq)), key ? key : "")) {
      addKey();
      continue;
    }
    out.push_back(line);
  }
  if (in) addKey();
  if (!seen && key && value) {
    out.push_back(std::string("[").append(section).append("]"));
    addKey();
  }
  std::string text;
  for (const std::string& line : out) text += line + "\r\n";
  // Under a temporary name beside the file, then moved into place.
  std::string temp = std::string(fileName) + ".new";
  HANDLE f = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  BOOL ok = WriteFile(f, text.data(), DWORD(text.size()), &written, nullptr) && written == text.size();
  CloseHandle(f);
  if (!ok || !MoveFileExA(temp.c_str(), fileName, MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(temp.c_str());
    return FALSE;
  }
  return TRUE;
}
