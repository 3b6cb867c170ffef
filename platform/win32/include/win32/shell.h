// Opening documents for the user. Only the verb "open" (or none) on a document is carried out,
// by the desktop's opener (xdg-open) with the file's Linux path as one argument; programs,
// scripts, launchers and executable files are refused whatever their name, since indexed
// folders hold whatever their owners put there.
#pragma once

#include <string>

#include "win32/types.h"

// > 32 on success; SE_ERR_ACCESSDENIED for another verb or a file that would run something,
// SE_ERR_FNF for a missing file, SE_ERR_NOASSOC when no opener can be started.
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
#define ShellExecute ShellExecuteA
#define SE_ERR_FNF 2
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

namespace pel::win32 {
// Whether opening a Linux path may run something (not a plain document).
bool MayRun(const std::string& linuxPath);
}  // namespace pel::win32
