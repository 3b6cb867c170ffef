// What the file-system door's sources share: an entry made from a look, and a look's error.
#pragma once

#include <sys/stat.h>

#include <string>

#include "win32/filesystem.h"
#include "win32/types.h"

namespace pel::win32::detail {

fs::Entry EntryOf(std::string name, const struct stat& st);
// The Win32 error of a failed look or open of `linux` (errno `err`).
DWORD ReadError(int err, const std::string& linux);
// Without trailing slashes (the root stays "/").
std::string TrimmedLinux(std::string p);

}  // namespace pel::win32::detail
