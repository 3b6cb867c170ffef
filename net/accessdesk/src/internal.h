// Helpers shared by the access manager's sources (not exported).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "accessdesk/accessdesk.h"
#include "win32/codepage.h"

namespace accessdesk::detail {

inline bool Lead(unsigned char c) { return pel::cp932::IsLeadByte(c); }
inline char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of bytes before the first NUL, at most n; 0 for n < 1.
int BoundedLength(const char* s, int n);
// Reallocates a caller's holder to n + 1 bytes (allocates it when null); null on failure.
char* ResizeHolder(char** pp, int n);
bool EqualNoCase(const char* a, const char* b);
// search on lower-cased copies of both texts; -1 when a copy cannot be made.
int OnLowerCopies(const char* text, const char* arg, int (*search)(const char*, const char*));
// The length shape of a text that fill puts into a string buffer.
template <typename F>
DWORD LengthShapeOf(F fill, char* buffer, DWORD size);
bool StartsNoCase(const char* s, const char* prefix);

// Copies text into a caller's buffer of the length shape (size bytes of text, one more for the
// zero): returns the length; copies when it fits, else an empty text, when a buffer is given.
DWORD CopyLengthShape(const char* text, char* buffer, DWORD size);
// The flag shape: false (empty text, length 0) when !loaded; else the length, copied when it fits.
BOOL CopyFlagShape(BOOL loaded, const char* text, char* buffer, DWORD size, DWORD* length);

template <typename F>
DWORD LengthShapeOf(F fill, char* buffer, DWORD size) {
  CAccString s;
  fill(s);
  return CopyLengthShape(s, buffer, size);
}

// The module the library's code lies in: its resources and its folder.
HMODULE OwnModule();

// Starts a thread of the library's own: counted, and joined before the library's code goes
// away. False when it cannot be started.
bool StartLibraryThread(std::function<void()> run);
// Threads of the library still running.
int RunningLibraryThreads();
// A process-wide object made on first use is freed at the library's unloading (last made
// first); until then it lives, also while the process ends with loaders still running.
void FreeAtUnload(void* object, void (*release)(void*));
template <typename T>
T* KeptUntilUnload(T* object) {
  FreeAtUnload(object, [](void* p) { delete static_cast<T*>(p); });
  return object;
}
// The library's unloading: accesses ended without reports, the library's threads joined, its
// stores closed, the libraries it loaded released, the remembered dial-up login forgotten and
// its process-wide objects freed.
void UnloadLibrary();
// Whether the library's destructor is to unload it: it was used, and the process is not
// ending (at the end the layer's objects and the program's are already gone).
bool UnloadingDue();
// Registered with atexit: from here on the process is ending.
void NoteProcessEnding();
// The remembered dial-up user, password and entry are emptied.
void ForgetDialupLogin();

}  // namespace accessdesk::detail
