#include "boxmodel/settings.h"

#include <algorithm>
#include <strings.h>

#include <cctype>
#include <cstring>

#include "keeperdata/logdefs.h"
#include "sundries32/sundries32.h"
#include "user/imm.h"
#include "user/resources.h"
#include "user/shell.h"
#include "win32/eventlog.h"
#include "win32/owned.h"

using pel::win32::UniqueKey;

namespace boxmodel {
namespace {

constexpr char kSourceWidths[] = "SOFTWARE\\Pellucrane\\boxkeeper\\View\\Source";
constexpr char kLogWidths[] = "SOFTWARE\\Pellucrane\\boxkeeper\\View\\InfoView\\PCLog";
constexpr char kLogFolder[] = "SOFTWARE\\pellucrane\\boxkeeper\\Dialogs\\PCLog";
constexpr char kBuildPrefs[] = "SOFTWARE\\pellucrane\\boxclock\\OVPREFS";
constexpr char kMailers[] = "SOFTWARE\\Pellucrane\\boxkeeper\\Mailer";
constexpr char kBrowsers[] = "SOFTWARE\\Pellucrane\\boxkeeper\\Browser";

int ReadWidths(const char* path, const char* const* names, int* widths, int n) {
  UniqueKey key(OpenOrCreateKey(path, KEY_READ, false));
  if (!key) return -1;
  for (int i = 0; i < n; ++i) {
    DWORD v = 0, size = sizeof v, type = 0;
    if (RegQueryValueExA(key.get(), names[i], nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) == ERROR_SUCCESS &&
        type == REG_DWORD)
      widths[i] = static_cast<int>(v);
  }
  return 0;
}

int WriteWidths(const char* path, const char* const* names, const int* widths, int n) {
  UniqueKey key(OpenOrCreateKey(path, KEY_WRITE, true));
  if (!key) return -1;
  for (int i = 0; i < n; ++i) {
    DWORD v = static_cast<DWORD>(widths[i]);
    if (RegSetValueExA(key.get(), names[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v) != ERROR_SUCCESS)
      return -1;
  }
  return 0;
}

int ReadFlags(HKEY root, const char* path, NamedFlags* out) {
  out->clear();
  UniqueKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.put()) != ERROR_SUCCESS) return -1;
  for (DWORD i = 0;; ++i) {
    char name[262] = {};
    DWORD nameSize = 261, type = 0, v = 0, size = sizeof v;
    LONG r = RegEnumValueA(key.get(), i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS) continue;
    out->emplace_back(name, v);
  }
  return 0;
}

int WriteFlags(HKEY root, const char* path, const NamedFlags& list) {
  UniqueKey key;
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_WRITE, nullptr, key.put(), nullptr) != ERROR_SUCCESS) return -1;
  for (const auto& [name, flag] : list)
    if (RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flag), sizeof flag) !=
        ERROR_SUCCESS)
      return -1;
  return 0;
}

bool SplitPath(const std::string& path, std::string* drive, std::string* folder, std::string* file) {
  if (path.size() > 256) return false;
  char d[SUN_PATH_PART] = {}, f[SUN_PATH_PART] = {}, n[SUN_PATH_PART] = {};
  if (!SunSplitPath(path.c_str(), d, f, n)) return false;
  *drive = d;
  *folder = f;
  *file = n;
  return true;
}

}  // namespace

UniqueKey OpenOrCreateKey(const std::string& path, REGSAM access, bool create) {
  UniqueKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, key.put()) == ERROR_SUCCESS) return key;
  if (create && RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, access, nullptr, key.put(), nullptr) ==
                    ERROR_SUCCESS)
    return key;
  return {};
}

bool ReadDword(const std::string& path, const char* name, DWORD* out) {
  UniqueKey key(OpenOrCreateKey(path, KEY_READ, false));
  DWORD type = 0, size = sizeof *out;
  return key &&
         RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

bool WriteDword(const std::string& path, const char* name, DWORD value) {
  UniqueKey key(OpenOrCreateKey(path, KEY_WRITE, true));
  return key && RegSetValueExA(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value) ==
                    ERROR_SUCCESS;
}

bool ReadValue(const std::string& path, const char* name, std::string* out, DWORD size) {
  UniqueKey key(OpenOrCreateKey(path, KEY_READ, false));
  if (!key || size == 0) return false;
  std::string buf(size + 1, '\0');
  DWORD got = size, type = 0;
  if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &got) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return false;
  buf[size - 1] = '\0';
  *out = buf.c_str();
  return true;
}

bool WriteValue(const std::string& path, const char* name, const std::string& text) {
  UniqueKey key(OpenOrCreateKey(path, KEY_WRITE, true));
  return key && RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                               static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

static const char* const kSourceNames[] = {"Type", "Content", "SubFolder"};
static const char* const kLogNames[] = {"Name", "Folder"};
int ReadSourceColumnWidths(int widths[3]) { return ReadWidths(kSourceWidths, kSourceNames, widths, 3); }
int WriteSourceColumnWidths(const int widths[3]) { return WriteWidths(kSourceWidths, kSourceNames, widths, 3); }
int ReadLogColumnWidths(int widths[2]) { return ReadWidths(kLogWidths, kLogNames, widths, 2); }
int WriteLogColumnWidths(const int widths[2]) { return WriteWidths(kLogWidths, kLogNames, widths, 2); }
int ReadLogFolderPath(std::string* out) { return ReadValue(kLogFolder, "FolderPath", out) ? 0 : -1; }
int WriteLogFolderPath(const std::string& path) { return WriteValue(kLogFolder, "FolderPath", path) ? 0 : -1; }
int ReadTempDir(std::string* out) { return ReadValue(kBuildPrefs, "TempDir", out) ? 0 : -1; }
int WriteTempDir(const std::string& path) { return WriteValue(kBuildPrefs, "TempDir", path) ? 0 : -1; }
bool ReadSetupFolder(const char* name, std::string* out) { return ReadValue(kSetupFolderKey, name, out); }

int ReadMailerList(NamedFlags* out) { return ReadFlags(HKEY_CURRENT_USER, kMailers, out); }
int WriteMailerList(const NamedFlags& list) { return WriteFlags(HKEY_CURRENT_USER, kMailers, list); }
int ReadBrowserList(NamedFlags* out) { return ReadFlags(HKEY_CURRENT_USER, kBrowsers, out); }
int WriteBrowserList(const NamedFlags& list) { return WriteFlags(HKEY_CURRENT_USER, kBrowsers, list); }

// The machine's one store of communication-log definitions is keeperdata's; these keep the
// manager's own record form.
namespace {

CLogDefinition FromStore(const keeperdata::LogDefinition& d) {
  CLogDefinition out;
  out.number = d.number;
  out.name = d.name;
  out.extension = d.extension;
  out.folder = d.folder;
  out.cutter = d.cutter;
  out.subfolders = static_cast<DWORD>(d.subFolder);
  return out;
}

keeperdata::LogDefinition ToStore(const CLogDefinition& d) {
  keeperdata::LogDefinition out;
  out.number = d.number;
  out.name = d.name;
  out.extension = d.extension;
  out.folder = d.folder;
  out.cutter = d.cutter;
  out.subFolder = static_cast<int>(d.subfolders);
  return out;
}

}  // namespace

int ReadLogDefinition(int number, CLogDefinition* out) {
  keeperdata::LogDefinition d;
  if (keeperdata::ReadLogDefinition(number, &d) != 0) return -1;
  *out = FromStore(d);
  return 0;
}

int ReadLogDefinitions(std::vector<CLogDefinition>* out) {
  out->clear();
  std::vector<keeperdata::LogDefinition> all;
  if (keeperdata::ReadLogDefinitions(&all) != 0) return -1;
  for (const keeperdata::LogDefinition& d : all) out->push_back(FromStore(d));
  return 0;
}

int StoreLogDefinition(int number, const CLogDefinition& d) { return keeperdata::StoreLogDefinition(number, ToStore(d)); }

int AddLogDefinition(const CLogDefinition& definition) { return keeperdata::AddLogDefinition(ToStore(definition)); }

int DeleteLogDefinition(int number) { return keeperdata::DeleteLogDefinition(number); }

namespace {

// The storage key of the first "x-Mail" provider of that mailer ("" when none).
std::string MailerStorageKey(const std::string& mailerName) {
  UniqueKey storage(OpenOrCreateKey(kStorageKey, KEY_READ, false));
  if (!storage) return "";
  for (DWORD i = 0;; ++i) {
    char name[262] = {};
    DWORD size = 261;
    LONG r = RegEnumKeyExA(storage.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (r == ERROR_NO_MORE_ITEMS) break;
    if (r != ERROR_SUCCESS || strncasecmp(name, "x-Mail", 6) != 0) continue;
    const std::string path = std::string(kStorageKey) + "\\" + name;
    std::string mailer;
    if (ReadValue(path, "MailerName", &mailer) && mailer == mailerName) return path;
  }
  return "";
}

}  // namespace

std::string MailerClassId(const std::string& mailerName) {
  const std::string path = MailerStorageKey(mailerName);
  std::string clsid;
  if (!path.empty()) ReadValue(path + "\\CLSID", "", &clsid);
  return clsid;
}

DWORD MailerHasOptions(const std::string& mailerName) {
  const std::string path = MailerStorageKey(mailerName);
  DWORD v = 0;
  return !path.empty() && ReadDword(path, "ExistOptionSet", &v) ? v : 0;
}

UINT CheckFolderField(const std::string& folder) {
  if (folder.empty()) return 3251;
  if (folder.size() >= 178) return 3252;
  return 0;
}

bool BoxNameHasBadCharacter(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    // Control characters break the lines of the source list and the job file: refused also
    // where a trail byte should be.
    if (c < 0x20 || (IsLeadByte(c) && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) < 0x20))
      return true;
    if (IsLeadByte(c) && i + 1 < name.size()) {
      ++i;
      continue;
    }
    if (std::strchr("\\/.*?:;\"<>|", c) && c) return true;
  }
  return false;
}

UINT CheckUrl(const std::string& url) {
  if (url.empty()) return 3253;
  for (size_t i = 0; i < url.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(url[i]);
    if (IsLeadByte(c) && i + 1 < url.size()) {
      ++i;
      continue;
    }
    if (c == ' ' || (c && std::strchr("<>\"{}|\\^[]`?", c))) return 3254;
  }
  return 0;
}

bool FolderWithoutSemicolon(const std::string& folder) { return folder.find(';') == std::string::npos; }

UINT CheckSiteName(const std::string& name) { return name.empty() ? 3255 : 0; }

namespace {

int CALLBACK SelectInitialFolder(HWND hwnd, UINT msg, LPARAM, LPARAM data) {
  if (msg == BFFM_INITIALIZED && data) SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

bool IsRootPath(const std::string& path) {
  if (path.size() == 1) return true;  // "/" or "\"
  return path.size() == 3 && path[1] == ':';  // a drive root
}

}  // namespace

bool BrowseForFolder(std::string* result, const std::string& title, bool onlyFileSystem, HWND owner,
                     const std::string& initial) {
  std::string start = initial;
  if (!start.empty() && (start.back() == '\\' || start.back() == '/') && !IsRootPath(start)) start.pop_back();
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = owner;
  bi.pszDisplayName = name;
  bi.lpszTitle = title.c_str();
  bi.ulFlags = onlyFileSystem ? BIF_RETURNONLYFSDIRS : 0;
  bi.lpfn = SelectInitialFolder;
  bi.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
  LPITEMIDLIST list = SHBrowseForFolderA(&bi);
  if (!list) return false;
  char path[MAX_PATH] = {};
  const bool ok = SHGetPathFromIDListA(list, path) && path[0];
  ILFree(list);
  if (!ok) return false;
  *result = path;
  return true;
}

DWORD SetImeMode(HWND hwnd, bool open, bool toggle) {
  HIMC context = ImmGetContext(hwnd);
  if (!context) {
    DWORD e = GetLastError();
    return e ? e : ERROR_INVALID_HANDLE;
  }
  ImmSetOpenStatus(context, open);
  if (toggle) {
    DWORD conversion = 0, sentence = 0;
    ImmGetConversionStatus(context, &conversion, &sentence);
    ImmSetConversionStatus(context, conversion ^ (IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE), sentence);
  }
  ImmReleaseContext(hwnd, context);
  return 0;
}

int CheckNetworkFolder(const std::string& path, const std::string& user, const std::string& domain,
                       const std::string& password) {
  if (!user.empty() && !domain.empty() && !password.empty())
  {
    // Never the password: only who was not used.
    std::string text = "the folder " + path + " was checked as the current user; the account " + domain + "\\" + user +
                       " was not used";
    if (HANDLE log = RegisterEventSourceA(nullptr, "boxkeeper")) {
      LPCSTR strings[] = {text.c_str()};
      ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
      DeregisterEventSource(log);
    }
  }
  DWORD attrs = GetFileAttributesA(path.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return -1;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

void ShowContextHelp(DWORD contextId) { WinHelpA(nullptr, "boxkeeper.hlp>Proc1", 0x0001 /* HELP_CONTEXT */, contextId); }

std::string ToDriveLetterForm(const std::string& path) {
  if (path.size() > 256 || path.compare(0, 2, "\\\\") != 0) return "";
  char out[SUN_JOINED_PATH] = {};
  int type = 0;
  if (!SunMapShareDrive(1, path.c_str(), out, &type) || !out[0] || out[1] != ':') return "";
  return out;
}

std::string ToCanonicalForm(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || !std::isalpha(static_cast<unsigned char>(path[0]))) return "";
  std::string drive = path.substr(0, 2);
  if (SunDriveType(drive.c_str()) == DRIVE_REMOTE) {
    char unc[SUN_JOINED_PATH] = {};
    int type = 0;
    if (SunMapShareDrive(2, drive.c_str(), unc, &type) && unc[0]) return std::string(unc) + path.substr(2);
    return "";
  }
  std::string out = path;
  out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
  return out;
}

bool IsNotRoot(const std::string& path) {
  std::string drive, folder, file;
  if (!SplitPath(path, &drive, &folder, &file)) return true;
  return !(file.empty() && (folder.empty() || folder == "\\" || folder == "/"));
}

std::string CutBytes(const std::string& text, size_t n) {
  if (n >= text.size()) return text;
  size_t i = 0;
  while (i < n) {
    size_t step = IsLeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    if (i + step > n) break;
    i += step;
  }
  return text.substr(0, i);
}

std::string UpperForCompare(const std::string& text) {
  std::string out = text;
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(c)) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
  }
  return out;
}

}  // namespace boxmodel
