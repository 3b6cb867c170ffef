// Files and folders below a folder that must not be left: each name below the top is one name
// (CP932), taken one step at a time through the folder reached before, and no symbolic link is
// followed below the top. Names that could climb or split ("", ".", "..", or holding '/', a '\'
// that is no trail byte, or NUL) are refused with ERROR_INVALID_NAME; a link met on the way
// fails with ERROR_CANT_RESOLVE_FILENAME. The top itself is the caller's and is taken as it is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "win32/filesystem.h"
#include "win32/types.h"

#ifndef ERROR_CANT_RESOLVE_FILENAME
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#endif

namespace pel::win32::fs {

// Whether one name may stand below a confined top.
bool IsPlainName(std::string_view name);
// The folders `names` made one inside the other below `top` (those that exist are entered);
// false with the last error set, a file in the way left untouched (ERROR_DIRECTORY).
bool MakeFoldersBelow(std::string_view top, const std::vector<std::string>& names);
// What `top`/names.../`name` is, a link at any step reported as Link and not entered.
Kind KindBelow(std::string_view top, const std::vector<std::string>& folders, std::string_view name);
// A file at `top`/folders.../`name` opened for writing (created, or truncated when it is a file
// there): a handle as CreateFileA gives one, INVALID_HANDLE_VALUE with the last error set.
// `share` holds the FILE_SHARE_* bits other handles keep.
HANDLE CreateFileBelow(std::string_view top, const std::vector<std::string>& folders, std::string_view name,
                       unsigned share);

}  // namespace pel::win32::fs
