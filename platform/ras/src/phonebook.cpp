// Phonebook entries: sections of the phonebook file on Windows NT, registry values on 95/98.
#include <cstring>

#include "ras/ras.h"
#include "ras_internal.h"
#include "win32/file.h"
#include "win32/handles.h"
#include "win32/registry.h"
#include "win32/system.h"

namespace pel::ras {
namespace {

// Reads and changes dial-up entries in one of two stores: the values of a registry key when no
// phonebook is named and the system reports Windows 95/98, otherwise the sections of a text file,
// either the named one or the one DefaultPhonebook finds. ListEntries is the common reader, and
// AddEntry asks it first whether the entry is there already. On a file, AddEntry and DeleteEntry
// build the whole new text in memory, write it to a ".new" file beside the phonebook and move that
// over the original, so a failed write leaves the old phonebook in place.
constexpr DWORD kMaxPhonebookBytes = 4u << 20;
constexpr size_t kMaxLine = 1024;

bool ReadSystemFile(const std::string& path, std::string* out) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  // A file above the limit (4 << 20 = 4194304 bytes) fails as a whole instead of being cut:
  // DeleteEntry writes back what it read, and a cut text would lose the remaining entries.
  bool ok = size != INVALID_FILE_SIZE && high == 0 && size <= kMaxPhonebookBytes;
  if (ok) {
    out->assign(size, '\0');
    DWORD got = 0;
    ok = size == 0 || (ReadFile(file, out->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(file);
  return ok;
}

bool IsWindows9x() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  return GetVersionExA(&v) && v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

bool RegistryEntries(std::vector<std::string>* out) {
  out->clear();
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return true;  // no entry made yet
  for (DWORD i = 0;; ++i) {
    char name[RAS_MaxEntryName + 1];
    // The call overwrites length with the length of the name it found, so the full buffer size
    // must be set again for each value.
    DWORD length = sizeof name;
    LONG r = RegEnumValueA(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;  // a name too long for an entry is no entry
    out->emplace_back(name, length);
  }
  RegCloseKey(key);
  return true;
}

}  // namespace

std::vector<std::string> PhonebookSections(const std::string& text, size_t maxEntries) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size() && out.size() < maxEntries) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLine || line.size() < 2 || line[0] != '[' || line[1] == '.') continue;
    // The last bracket on the line ends the name, so a name may itself hold one: "[a]b]" gives
    // "a]b".
    size_t close = line.rfind(']');
    // In "[Office]" the closing bracket is at 7, which makes a name of 7 - 1 = 6 characters
    // starting at 1. A position below 2 is the empty "[]", and a name over 256 characters would
    // not fit the entry records.
    if (close == std::string_view::npos || close < 2 || close - 1 > RAS_MaxEntryName) continue;
    std::string_view name = line.substr(1, close - 1);
    if (name.find('\0') != std::string_view::npos) continue;
    out.emplace_back(name);
  }
  return out;
}

std::string DefaultPhonebook() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\microsoft\\RAS\\currentversion", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return "";
  char value[MAX_PATH] = {};
  // One byte is held back so that the zeroed buffer stays terminated even if the stored string
  // comes without its own terminator.
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG r = RegQueryValueExA(key, "PathName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return "";
  std::string folder(value, strnlen(value, size));
  const std::string prefix = "%SystemRoot%";
  // The variable is expanded by hand, and only at the start of the value: with a Windows folder of
  // C:\WINNT, "%SystemRoot%\system32\ras" becomes "C:\WINNT\system32\ras".
  if (folder.compare(0, prefix.size(), prefix) == 0) {
    char windows[MAX_PATH] = {};
    if (!GetWindowsDirectoryA(windows, sizeof windows)) return "";
    folder = windows + folder.substr(prefix.size());
  }
  if (folder.empty()) return "";
  return folder + "\\rasphone.pbk";
}

bool ListEntries(const std::string& phonebook, std::vector<std::string>* out) {
  out->clear();
  if (phonebook.empty() && IsWindows9x()) return RegistryEntries(out);
  std::string path = phonebook.empty() ? DefaultPhonebook() : phonebook;
  if (path.empty()) return false;
  std::string text;
  if (!ReadSystemFile(path, &text)) {
    // A phonebook not written yet holds no entry; one that exists and cannot be read fails.
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES && phonebook.empty();
  }
  *out = PhonebookSections(text);
  return true;
}

DWORD DeleteEntry(const std::string& phonebook, const std::string& entry) {
  if (phonebook.empty() && IsWindows9x()) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", 0, KEY_WRITE, &key) != ERROR_SUCCESS)
      return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    LONG r = RegDeleteValueA(key, entry.c_str());
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 0 : ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  }
  std::string path = phonebook.empty() ? DefaultPhonebook() : phonebook;
  std::string text;
  if (path.empty() || !ReadSystemFile(path, &text)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  std::string kept;
  bool skipping = false, found = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    // Each piece keeps its own line end, so the sections that stay are written back byte for byte,
    // whatever line ends they use.
    size_t next = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, next - pos);
    pos = next;
    if (!line.empty() && line[0] == '[') {
      auto names = PhonebookSections(line);
      // Every line that opens with a bracket decides anew whether to skip. A settings section such
      // as "[.]" yields no name and so ends the skipping. Deleting "A" from "[A]", "x=1", "[B]"
      // drops the first two lines and keeps "[B]"; a second section named "A" would go as well.
      skipping = names.size() == 1 && names[0] == entry;
      found = found || skipping;
    }
    if (!skipping) kept += line;
  }
  if (!found) return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
  std::string temp = path + ".new";
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ERROR_CANNOT_OPEN_PHONEBOOK;
  DWORD wrote = 0;
  bool ok = WriteFile(file, kept.data(), static_cast<DWORD>(kept.size()), &wrote, nullptr) && wrote == kept.size();
  CloseHandle(file);
  if (ok) {
    // The copy has to come before the move, while the path still holds the old text. Its result is
    // not looked at: a backup that fails does not stop the deletion.
    CopyFileA(path.c_str(), (path + ".bak").c_str(), FALSE);
    ok = MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  if (!ok) DeleteFileA(temp.c_str());
  return ok ? 0 : ERROR_CANNOT_OPEN_PHONEBOOK;
}

DWORD AddEntry(const std::string& phonebook, const std::string& entry, const std::string& body) {
  if (entry.empty() || entry.size() > RAS_MaxEntryName) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> names;
  if (!ListEntries(phonebook, &names)) return ERROR_CANNOT_OPEN_PHONEBOOK;
  for (const auto& n : names)
    if (n == entry) return 0;
  if (phonebook.empty() && IsWindows9x()) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "RemoteAccess\\Addresses", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return ERROR_CANNOT_OPEN_PHONEBOOK;
    // The value's name is the entry and its data the raw body; RegistryEntries looks at the names
    // alone.
    LONG r = RegSetValueExA(key, entry.c_str(), 0, REG_BINARY, reinterpret_cast<const BYTE*>(body.data()),
                            static_cast<DWORD>(body.size()));
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? 0 : ERROR_CANNOT_OPEN_PHONEBOOK;
  }
  std::string path = phonebook.empty() ? DefaultPhonebook() : phonebook;
  if (path.empty()) return ERROR_CANNOT_OPEN_PHONEBOOK;
  std::string text;
  ReadSystemFile(path, &text);
  // A file whose last line has no line end would otherwise swallow the new header into that line,
  // and PhonebookSections would not see the entry.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  text += "[" + entry + "]\r\n";
  // Each LF becomes CR LF, so "A=1\nB=2\n" is stored as two lines in the form of the header above.
  // The body must not bring CRs of its own, or they would be doubled.
  for (char c : body) text += c == '\n' ? std::string("\r\n") : std::string(1, c);
  std::string temp = path + ".new";
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ERROR_CANNOT_OPEN_PHONEBOOK;
  DWORD wrote = 0;
  bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size();
  CloseHandle(file);
  ok = ok && MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
  if (!ok) DeleteFileA(temp.c_str());
  return ok ? 0 : ERROR_CANNOT_OPEN_PHONEBOOK;
}

}  // namespace pel::ras
