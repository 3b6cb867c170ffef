// Shared libraries loaded by name at run time.
//
// Names: a library named "accessdesk.DLL" is the file of that name, or, when there is none,
// "accessdesk.so" or "libaccessdesk.so" (the names the build gives); each is matched without
// case when it does not exist exactly. A name with a folder is looked for in that folder only.
// A plain name that names a library already in the process (loaded by name or linked) gives
// that library; otherwise it is looked for beside the program, then in the folders of
// LD_LIBRARY_PATH (the library search path), then by the system's loader.
//
// A module handle is the library's load address, as on Windows, so GetModuleFileNameA (and
// dladdr) name its file.
#pragma once

#include "win32/types.h"

// The generic function pointer: a cast to the real type is warning-free.
typedef void(WINAPI* FARPROC)();
typedef FARPROC PROC;

#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// ERROR_MOD_NOT_FOUND when no file is found (or a library it needs is missing),
// ERROR_BAD_EXE_FORMAT when the file is not a library of this system, ERROR_PROC_NOT_FOUND
// when a symbol it imports is missing. Each load counts; FreeLibrary undoes one.
HMODULE LoadLibraryA(LPCSTR name);
// The flags are accepted; a library loaded as a data file is loaded as any other (the
// project's resources are tables inside the library). file must be null.
HMODULE LoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags);
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
BOOL FreeLibrary(HMODULE module);
// null: the program itself. Otherwise a library (or the program, by its file name) already in
// the process, matched as above by its file name; the count is not raised.
// ERROR_MOD_NOT_FOUND when there is none.
HMODULE GetModuleHandleA(LPCSTR name);
#define GetModuleHandle GetModuleHandleA

// name: an export name, or MAKEINTRESOURCEA(ordinal). Names and ordinals resolve through the
// library's export table (win32/exports.h); a name that the table lacks resolves to the
// library's own symbol of that name. ERROR_PROC_NOT_FOUND when neither has it.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

namespace pel::win32 {
// The export `name` of `module` as a function of type F in *out; false, *out null, when the
// library lacks it.
template <class F>
bool GetProc(HMODULE module, LPCSTR name, F* out) {
  *out = reinterpret_cast<F>(GetProcAddress(module, name));
  return *out != nullptr;
}
}  // namespace pel::win32
