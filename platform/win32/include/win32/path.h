// Paths in the system's form and their Linux counterparts.
//
// The system's paths are CP932 text with `\` (or `/`) separators and an optional drive letter.
// They map to Linux paths (UTF-8) at the system-call boundary:
// - Drive letters come from the drive table, the text file "drives" in the state root: one line
//   per drive, "<letter>=<absolute Linux folder>" (blank lines and lines starting with '#' are
//   ignored). C: defaults to the folder "drive_c" of the state root (created when first used)
//   unless the table maps it elsewhere. An unmapped letter gives ERROR_PATH_NOT_FOUND.
// - A path that starts with '/' is a plain Linux path: no drive, its names are still CP932 text
//   converted to UTF-8. A path that starts with a single `\` is relative to the root of the
//   current directory's drive (the Linux root when the current directory is outside every
//   drive). Network paths (`\\server\share`) give ERROR_BAD_NETPATH.
// - "." and ".." are resolved in the text, as Windows does; on drive paths trailing dots and
//   blanks of a name are dropped ("a.txt." names "a.txt").
// - Each name that does not exist exactly is looked up without case (ASCII and the full-width,
//   Greek and Cyrillic letters of CP932); the first match in byte order wins.
// - Names are CP932 on the system side and UTF-8 on disk. A name that is not valid CP932 gives
//   ERROR_INVALID_NAME. A Linux name that has no CP932 form (invalid UTF-8, characters outside
//   CP932, a `\` in the name) is shown lossless: each byte of the part without a CP932 form
//   becomes the private-use character U+E000 + byte, which CP932 holds in its user-defined
//   area (F040...), and maps back to the same byte.
// - A path of MAX_PATH or more bytes gives ERROR_FILENAME_EXCED_RANGE; a relative path whose
//   full form reaches MAX_PATH gives ERROR_PATH_NOT_FOUND.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "win32/types.h"

namespace pel::win32 {

// Maps a path in the system's form to the Linux path for the kernel (case resolved). Sets the
// last error and returns nullopt when the path cannot name a file.
std::optional<std::string> ToLinuxPath(std::string_view path);

// The system's form of a Linux path: drive form ("C:\dir\name") when it lies in a mapped drive,
// else the Linux path with its names in CP932. Never fails.
std::string FromLinuxPath(std::string_view linuxPath);

// One name (no separators) between the two forms; see the lossless rule above.
std::optional<std::string> NameToLinux(std::string_view cp932Name);
std::string NameFromLinux(std::string_view utf8Name);

// The full path of a system-form path, in the system's form, resolved in the text only (the
// disk is not consulted; relative paths start at the current directory). nullopt with the last
// error set when the path is empty or malformed.
std::optional<std::string> FullPathName(std::string_view path);

// Windows name matching for FindFirstFileA: `*` and `?` over CP932 characters, without case;
// "*.*" matches every name and a pattern ending in "." matches names without an extension.
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Names compare equal without case (the folding of the lookup rule above).
bool NamesEqualNoCase(std::string_view a, std::string_view b);

// The one written form of a folder that the suite stores and compares as text (a box's folder
// in the registry): separators of one kind, `/` throughout a plain Linux path (one that starts
// with `/`), `\` throughout every other path; runs of separators made one (but a network
// path's leading `\\`), and no trailing separator but a root's ("/", "C:\"). Text only: the
// disk is not consulted, letter case is kept, double-byte characters are never split.
std::string FolderForm(std::string_view path);
// Whether two folder texts name the same folder by that form: "/a/b\c" and "/a/b/c/" do.
bool SameFolder(std::string_view a, std::string_view b);

// A path as the user knows it on this machine, for the screen: the drive form where the user
// mapped the drive (a line of the drive table), the Linux path (names in CP932) elsewhere, the
// default C: included; what cannot be placed is shown as it is. Stored values keep the system's
// form: convert only at the display.
std::string ShownPath(std::string_view path);

// The drive table.
std::string DriveTablePath();
// The Linux folder of a drive letter (A-Z, any case), or nullopt when it is not mapped.
std::optional<std::string> DriveFolder(char letter);
// Maps (or with an empty folder unmaps) a drive letter; the table is rewritten atomically.
bool SetDriveFolder(char letter, std::string_view linuxFolder);

// Where `linuxPath` leads, every link resolved (realpath's answer), or nullopt when it leads
// nowhere.
std::optional<std::string> ResolvedLinuxPath(const std::string& linuxPath);

}  // namespace pel::win32

#define DRIVE_UNKNOWN 0
#define DRIVE_NO_ROOT_DIR 1
#define DRIVE_REMOVABLE 2
#define DRIVE_FIXED 3
#define DRIVE_REMOTE 4
#define DRIVE_CDROM 5
#define DRIVE_RAMDISK 6

// The functions of this header use the system's form throughout; the unsuffixed names
// (GetFullPathName...) are not defined as macros, callers name the A functions.
DWORD GetFullPathNameA(LPCSTR lpFileName, DWORD nBufferLength, LPSTR lpBuffer, LPSTR* lpFilePart);
DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer);
BOOL SetCurrentDirectoryA(LPCSTR lpPathName);
// TMP, TEMP, TMPDIR, else "/tmp/"; always ends with a separator.
DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer);
// Bit n set for each mapped drive letter 'A' + n.
DWORD GetLogicalDrives();
// DRIVE_FIXED for a mapped drive or a Linux folder, DRIVE_NO_ROOT_DIR otherwise; null asks
// about the current directory's drive.
UINT GetDriveTypeA(LPCSTR lpRootPathName);
