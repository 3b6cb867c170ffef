// ShellExecuteA with the verb "open": a document, a folder or a web address goes to the
// desktop's opener (xdg-open), started with an argument vector and never through a shell.
// Anything that opening could run is refused: programs, scripts, launchers and executable
// files, whatever their name, and addresses of other schemes than http, https, ftp and mailto.
#pragma once

#include <string>

#include "win32/types.h"

#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_NOASSOC 31

// Greater than 32 when the opener was started; otherwise one of the SE_ERR_ codes. Other verbs
// than "open" (null counts as "open") answer SE_ERR_NOASSOC; `parameters` and `directory`
// mean nothing for a document and are not passed on.
HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
#define ShellExecute ShellExecuteA

namespace pel::win32 {
// Whether a Linux path names something that opening may run (or that cannot be checked).
bool OpeningMayRun(const std::string& linuxPath);
}  // namespace pel::win32
