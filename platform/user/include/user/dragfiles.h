// Files dropped on a window: a window that accepts them (DragAcceptFiles, WS_EX_ACCEPTFILES)
// gets WM_DROPFILES with a drop handle, a global block in the DROPFILES layout (the point, then
// the names, each ended by a NUL, the list by a second NUL), read with DragQueryFileA and freed
// with DragFinish. The layer's drop target, or a test, makes one with PelDropFiles.
#pragma once

#include "user/user.h"
#include "win32/globalmem.h"

#define WM_DROPFILES 0x0233

typedef HANDLE HDROP;

typedef struct _DROPFILES {
  DWORD pFiles;  // offset of the first name from the block's start
  POINT pt;      // client coordinates of the drop (of the non-client area when fNC)
  BOOL fNC;
  BOOL fWide;    // wide names are not made by this layer and read as none
} DROPFILES, *LPDROPFILES;

void DragAcceptFiles(HWND hwnd, BOOL accept);
// The number of names for iFile 0xFFFFFFFF; the length of name iFile without its NUL when `file`
// is null; else the bytes copied (at most cch - 1, NUL-ended). 0 for a bad handle or index.
UINT DragQueryFileA(HDROP drop, UINT iFile, LPSTR file, UINT cch);
// The same in UTF-16 (lengths and counts in code units), converted from the system's code page.
UINT DragQueryFileW(HDROP drop, UINT iFile, LPWSTR file, UINT cch);
// TRUE when the drop was in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT pt);
void DragFinish(HDROP drop);
#define DragQueryFile DragQueryFileA

// A drop handle holding `count` names and the point; null when out of memory.
HDROP PelMakeDrop(const char* const* names, UINT count, POINT pt, BOOL nonClient);
// Posts WM_DROPFILES with a new drop handle to `hwnd` or its nearest ancestor that accepts files;
// FALSE (and nothing posted) when none does.
BOOL PelDropFiles(HWND hwnd, const char* const* names, UINT count, POINT pt);
