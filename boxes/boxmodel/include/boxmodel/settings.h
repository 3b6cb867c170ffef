// The manager's own settings in the registry and the small routines its dialogs and views share:
// input checks with their messages, path forms and the communication-log definitions that the
// log cutter reads.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "win32/codepage.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace boxmodel {

inline constexpr char kManagerKey[] = "SOFTWARE\\Pellucrane\\boxkeeper";
inline constexpr char kSetupFolderKey[] = "Software\\Pellucrane\\Common\\SETUP\\Folder";
inline constexpr char kLogDefinitionsKey[] = "SOFTWARE\\Pellucrane\\Common\\logsnip";
inline constexpr char kStorageKey[] = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage";

// ---- registry primitives on HKLM
pel::win32::UniqueKey OpenOrCreateKey(const std::string& path, REGSAM access, bool create);
bool ReadDword(const std::string& path, const char* name, DWORD* out);
bool WriteDword(const std::string& path, const char* name, DWORD value);
// A string value read into a buffer of `size` bytes (terminated), false when missing.
bool ReadValue(const std::string& path, const char* name, std::string* out, DWORD size = MAX_PATH);
bool WriteValue(const std::string& path, const char* name, const std::string& text);

// ---- settings (readers give -1, or false, when the key is missing)
int ReadSourceColumnWidths(int widths[3]);
int WriteSourceColumnWidths(const int widths[3]);
int ReadLogColumnWidths(int widths[2]);
int WriteLogColumnWidths(const int widths[2]);
int ReadLogFolderPath(std::string* out);
int WriteLogFolderPath(const std::string& path);
int ReadTempDir(std::string* out);
int WriteTempDir(const std::string& path);
// The setup folder value (Lwdata, Lwhf, pllib32); false when missing.
bool ReadSetupFolder(const char* name, std::string* out);

using NamedFlags = std::vector<std::pair<std::string, DWORD>>;
int ReadMailerList(NamedFlags* out);
int WriteMailerList(const NamedFlags& list);
int ReadBrowserList(NamedFlags* out);
int WriteBrowserList(const NamedFlags& list);

// One communication-log definition, key "...\Common\logsnip\<number>".
struct CLogDefinition {
  int number = -1;
  std::string name, extension, folder, cutter;  // cutter: "LOG " + page-cutter section
  DWORD subfolders = 0;
};
int ReadLogDefinitions(std::vector<CLogDefinition>* out);
int ReadLogDefinition(int number, CLogDefinition* out);
int StoreLogDefinition(int number, const CLogDefinition& definition);
// The smallest free number, or -1 when the parent key cannot be opened.
int AddLogDefinition(const CLogDefinition& definition);
int DeleteLogDefinition(int number);

std::string MailerClassId(const std::string& mailerName);
DWORD MailerHasOptions(const std::string& mailerName);

// ---- checks: 0 when accepted, else the message id the caller shows
UINT CheckFolderField(const std::string& folder);
bool BoxNameHasBadCharacter(const std::string& name);  // caller shows 3203
UINT CheckUrl(const std::string& url);
bool FolderWithoutSemicolon(const std::string& folder);  // false: caller shows 3332
UINT CheckSiteName(const std::string& name);

// ---- other routines
// Opens or closes the window's input method; with `toggle` also flips its native and
// full-shape conversion bits. 0, or the system error when the window has no input context.
DWORD SetImeMode(HWND hwnd, bool open, bool toggle);
// 1 a folder, 0 exists but is no folder, -1 missing. The layer has no logon: the check always
// runs as the current user, and an account that was given is logged as not used.
int CheckNetworkFolder(const std::string& path, const std::string& user, const std::string& domain,
                       const std::string& password);
// The shell's folder browser started at `initial` (a trailing separator dropped unless it is a
// root), only file-system folders when `onlyFileSystem`. False on Cancel or an empty choice,
// `result` untouched then.
bool BrowseForFolder(std::string* result, const std::string& title, bool onlyFileSystem, HWND owner,
                     const std::string& initial);
void ShowContextHelp(DWORD contextId);
std::string ToDriveLetterForm(const std::string& path);
std::string ToCanonicalForm(const std::string& path);
bool IsNotRoot(const std::string& path);
std::string CutBytes(const std::string& text, size_t n);

using pel::cp932::IsLeadByte;
// ASCII upper case, trail bytes left alone: for comparisons only.
std::string UpperForCompare(const std::string& text);

}  // namespace boxmodel
