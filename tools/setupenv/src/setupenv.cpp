// The setup environment: the program caption list and the profile user name, read and set in
// the registry for the maker's setup program.
#include <cstring>
#include <string>
#include <vector>

#include "setupenv.h"
#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/exports.h"
#include "win32/lasterror.h"
#include "win32/owned.h"
#include "win32/registry.h"
#include "win32/strings.h"
#include "win32/system.h"

namespace {

// The leading backslash marks a path relative to "Software\Pellucrane"; Resolve picks the root for
// it.
const char kCaptionList[] = "\\Common\\SETUP\\ExeFileCaption";
const char kProfile[] = "\\Common\\Wayleaf\\Profile";

// The per-user switch is read once and kept while the library stays loaded; a later change in the
// registry goes unnoticed.
bool g_switchRead = false;
DWORD g_perUser = 0;

// Holds the error mode the exports run under.
struct ErrorModeScope {
  // Set on construction and restored on destruction. The exports declare a scope first, so every
  // return path puts the previous mode back.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  ~ErrorModeScope() { SetErrorMode(old); }
};

// A missing key or value means the switch is off, and that answer is kept too. Other errors are
// returned without being kept, so the next call tries again.
LONG ReadSwitch() {
  if (g_switchRead) return ERROR_SUCCESS;
  pel::win32::UniqueKey key;
  LONG r = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\UserCstFlag", 0, KEY_READ, key.put());
  if (r == ERROR_SUCCESS) {
    DWORD value = 0, size = sizeof value, type = 0;
    r = RegQueryValueExA(key.get(), "Flag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (r == ERROR_SUCCESS && type == REG_DWORD && value == 1) g_perUser = 1;
  }
  if (r != ERROR_SUCCESS && r != ERROR_FILE_NOT_FOUND) return r;
  g_switchRead = true;
  return ERROR_SUCCESS;
}

// Counts separators by character: in the bytes 0x95 0x5C the second is a trail byte and is skipped
// with its lead byte.
size_t Backslashes(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (text[i] == '\\') ++n;
  }
  return n;
}

struct Resolved {
  HKEY root = nullptr;
  std::string subkey;
};

// Takes two forms of path: a leading backslash means relative to the maker's key, under the root
// the switch selects; otherwise the first part must name a root. A null path becomes empty,
// matches no root name and is refused.
LONG Resolve(const char* path, Resolved* out) {
  if (LONG r = ReadSwitch()) return r;
  std::string p = path ? path : "";
  if (p.size() > 560) return ERROR_NO_UNICODE_TRANSLATION;
  if (!p.empty() && p[0] == '\\') {
    size_t n = Backslashes(p);
    out->root = g_perUser == 1 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
    out->subkey = "Software\\Pellucrane" + p;
    // 19 is the length of "Software\Pellucrane", so the path itself may have 80 bytes for each
    // backslash. "\Common\SETUP\ExeFileCaption" has 3 backslashes and 28 bytes, well under 240.
    // Seven backslashes give 560, the limit checked above.
    if (n > 7 || out->subkey.size() > 19 + 80 * n) return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
  }
  size_t cut = p.find('\\');
  std::string rootName = p.substr(0, cut);
  static const struct {
    const char* name;
    HKEY key;
  } kRoots[] = {{"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                {"HKEY_USERS", HKEY_USERS},
                {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
  out->root = nullptr;
  for (const auto& r : kRoots)
    if (rootName == r.name) out->root = r.key;
  if (!out->root) return ERROR_INVALID_PARAMETER;
  out->subkey = cut == std::string::npos ? std::string() : p.substr(cut + 1);
  size_t n = Backslashes(out->subkey);
  // A root name alone, or one key below it, has no backslash left in the subkey and skips the
  // length rule.
  if (n > 7 || (n >= 1 && out->subkey.size() > 80 * n)) return ERROR_INVALID_PARAMETER;
  return ERROR_SUCCESS;
}

LONG Query(HKEY root, const std::string& subkey, const char* name, std::vector<char>* data) {
  pel::win32::UniqueKey key;
  LONG r = RegOpenKeyExA(root, subkey.c_str(), 0, KEY_READ, key.put());
  if (r != ERROR_SUCCESS) return r;
  data->assign(2048, '\0');
  DWORD size = static_cast<DWORD>(data->size()), type = 0;
  r = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data->data()), &size);
  if (r == ERROR_MORE_DATA) {
    // On ERROR_MORE_DATA, size holds the number of bytes needed, so the second query has room for
    // them.
    data->assign(size + 1, '\0');
    r = RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(data->data()), &size);
  }
  // A value of another type is reported as missing, which also lets ReadText fall back to the
  // machine root.
  if (r == ERROR_SUCCESS && type != REG_SZ) r = ERROR_FILE_NOT_FOUND;
  if (r == ERROR_SUCCESS) data->resize(size);
  return r;
}

// A text value into a buffer of `size` bytes; false when missing, failing or too long.
bool ReadText(const char* path, const char* name, char* buffer, size_t size) {
  if (!buffer || size == 0 || strlen(name) > 80) return false;
  Resolved where;
  if (Resolve(path, &where) != ERROR_SUCCESS) return false;
  std::vector<char> data;
  LONG r = Query(where.root, where.subkey, name, &data);
  // In per-user mode a value missing under the user's root is looked up under the machine's. Other
  // errors do not fall back.
  if (r == ERROR_FILE_NOT_FOUND && g_perUser == 1) r = Query(HKEY_LOCAL_MACHINE, where.subkey, name, &data);
  if (r != ERROR_SUCCESS) return false;
  // Registry text may lack its terminating null, so the length is bounded by the bytes read.
  std::string text(data.data(), strnlen(data.data(), data.size()));
  // Too long a text is refused whole, not cut, and the buffer stays untouched.
  if (text.size() > size - 1) return false;
  memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

LONG WriteText(const char* path, const char* name, const std::string& text) {
  if (strlen(name) > 80 || text.size() > 32768) return ERROR_INVALID_PARAMETER;
  Resolved where;
  if (LONG r = Resolve(path, &where)) return r;
  pel::win32::UniqueKey key;
  // Creates missing keys on the way. Unlike reading, writing uses the resolved root alone.
  LONG r = RegCreateKeyExA(where.root, where.subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                           key.put(), nullptr);
  if (r != ERROR_SUCCESS) return r;
  return RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        static_cast<DWORD>(text.size() + 1));
}

}  // namespace


extern "C" {

PEL_EXPORT int SetupenvcoreGetExeCaption(int number, char* first, char* second) {
  ErrorModeScope mode;
  // Room for the 83 bytes that SetupenvSetExeCaption allows, and the null.
  char entry[84];
  if (!ReadText(kCaptionList, std::to_string(number).c_str(), entry, sizeof entry)) return 0;
  std::vector<std::string> fields = setupenv::ScanFields(entry);
  if (fields.empty() || !first) return 0;
  // No buffer size is passed in: a field has at most 80 bytes, so the caller must provide 81 for
  // each text. With a single field, first is filled although the result is 0.
  memcpy(first, fields[0].c_str(), fields[0].size() + 1);
  if (fields.size() < 2 || !second) return 0;
  memcpy(second, fields[1].c_str(), fields[1].size() + 1);
  return fields.size() > 2 && _stricmp(fields[2].c_str(), "2") == 0 ? 2 : 1;
}

PEL_EXPORT int SetupenvcoreGetTavrelUserName(char* buffer) {
  ErrorModeScope mode;
  // Profile names of up to 7 bytes fit; a longer one makes the call return 0.
  char profile[8];
  if (!buffer || !ReadText(kProfile, "CurrentProfile", profile, sizeof profile)) return 0;
  std::string path = kProfile;
  // A trail byte 0x5C of the last character is no separator.
  bool endsInSeparator = false;
  for (size_t i = 0; i < path.size(); ++i) {
    bool lead = pel::cp932::IsLeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size();
    endsInSeparator = !lead && (path[i] == '\\' || path[i] == '/');
    if (lead) ++i;
  }
  if (!endsInSeparator) path += '\\';
  path += profile;
  // The caller's buffer must likewise hold 64 bytes. It is written only after both reads have
  // succeeded.
  char name[64];
  if (!ReadText(path.c_str(), "UserName", name, sizeof name)) return 0;
  memcpy(buffer, name, strlen(name) + 1);
  return 1;
}

PEL_EXPORT int SetupenvSetExeCaption(const char* first, const char* second, int mark) {
  ErrorModeScope mode;
  if (!first || !second) return 0;
  // ("a", "b", 1) gives "a,b,2", which the reader reports as 2; any other mark leaves the third
  // field out.
  std::string entry = std::string(first) + "," + second + (mark == 1 ? ",2" : "");
  // A caption entry holds at most 83 bytes: a longer one is refused, as the reader could not
  // take it back.
  if (entry.size() > 83) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int n = 0;
  // Looks for an equal entry, ignoring case, and stops at the first number that cannot be read.
  // ReadText's fallback counts machine entries too: with "0" there, a user's first entry becomes
  // "1".
  for (;; ++n) {
    char stored[256];
    if (!ReadText(kCaptionList, std::to_string(n).c_str(), stored, sizeof stored)) break;
    if (_stricmp(stored, entry.c_str()) == 0) return 1;
  }
  return WriteText(kCaptionList, std::to_string(n).c_str(), entry) == ERROR_SUCCESS ? 1 : 0;
}

}  // extern "C"

// Each export has a name and a fixed ordinal, and callers may use either.
PEL_EXPORT_TABLE({"SetupenvcoreGetExeCaption", 1, PEL_EXPORT_FN(SetupenvcoreGetExeCaption)},
                 {"SetupenvcoreGetTavrelUserName", 2, PEL_EXPORT_FN(SetupenvcoreGetTavrelUserName)},
                 {"SetupenvSetExeCaption", 3, PEL_EXPORT_FN(SetupenvSetExeCaption)})
