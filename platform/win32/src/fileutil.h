// Helpers shared by the file, find and run-time library parts of the layer.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

namespace pel::win32::detail {

// A path in the system's form, split: drive form ("C:\a\b") or Linux form ("/a/b").
struct SystemPath {
  bool drive = false;
  char letter = 0;  // 'A'-'Z' for the drive form
  std::vector<std::string> names;
  bool trailingSeparator = false;
};

// Splits and resolves a path against the current directory. On failure returns nullopt and
// stores the Win32 error in *error.
std::optional<SystemPath> ParseSystemPath(std::string_view path, DWORD* error);
std::string FormatSystemPath(const SystemPath& p);
// The length of FormatSystemPath(p), without making the text.
size_t SystemPathLength(const SystemPath& p);

// The Win32 error for a path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists,
// else ERROR_PATH_NOT_FOUND.
DWORD MissingPathError(const std::string& linuxPath);

// DeleteFileA and RemoveDirectoryA on a Linux path: share modes and read-only files as Windows
// has them. ERROR_SUCCESS or the Win32 error.
DWORD DeleteLinuxFile(const std::string& linuxPath);
DWORD RemoveLinuxFolder(const std::string& linuxPath);

// The file of the layer's own library as the loader named it ("" when it cannot tell).
const std::string& LayerLibraryFile();

// ToLinuxPath for a null-checked argument: nullopt with the last error set.
std::optional<std::string> MapArgument(LPCSTR path);
// The same, and the lstat the mapping made of the path when it named an entry as written
// (*looked true): a caller that would look at the entry next takes this one instead.
std::optional<std::string> MapArgument(LPCSTR path, struct stat* seen, bool* looked);
// ToLinuxPath; `seen` (may be null) as for MapArgument, st_nlink left alone when not seen.
std::optional<std::string> ToLinuxPathSeen(std::string_view path, struct stat* seen);
// The Linux path that names the entry when it exists as written (every name in its case), found
// without a look: an open of an existing file tries it first and maps the path with
// ToLinuxPath only when it names nothing. Errors as ToLinuxPath's, with the last error set.
std::optional<std::string> ToLinuxPathAsNamed(std::string_view path);
std::optional<std::string> MapPath(std::string_view path, struct stat* seen, bool look);

// Read-only in the Windows sense: no write bit at all.
inline bool IsReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

FILETIME ToFileTime(const struct timespec& ts);
struct timespec FromFileTime(const FILETIME& ft);
// Creation time where the file system keeps one, else the last write time.
FILETIME CreationTime(int dirfd, const char* path, const struct stat& st);

DWORD AttributesOf(const std::string& name, const struct stat& st);

// A name in upper case (the folding of NamesEqualNoCase), for sorting as Windows lists names.
std::string FoldedName(std::string_view cp932Name);

// The folder part of a Linux path ("/" for a file in the root, "." for a bare name).
std::string ParentFolder(const std::string& linuxPath);
// The last name of a Linux path.
std::string BaseName(const std::string& linuxPath);

}  // namespace pel::win32::detail
