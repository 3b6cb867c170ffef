// Window placement, context help ids and WM_HELP, message filters and the key of a character:
// calls of the window system that dialog managers above the layer's own use.
#pragma once

#include "user/user.h"

// ---- placement, help and message filters
typedef struct tagWINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
} WINDOWPLACEMENT, *LPWINDOWPLACEMENT;
// The normal position is in the parent's client coordinates (the screen's for a top-level
// window); length must be sizeof(WINDOWPLACEMENT). A minimized or maximized window reports
// the rectangle it restores to; a maximized one covers the work area (its parent's client
// area for a child) grown by its sizing frame, from ptMaxPosition unless that is (-1, -1).
// A minimized window keeps its rectangle (there are no icons): ptMinPosition is only kept.
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);

#define WM_NEXTDLGCTL 0x0028
// Not documented, but what F1 becomes: TranslateMessage posts it for an F1 key-down, and
// DefWindowProc answers it with WM_HELP for the window.
#define WM_KEYF1 0x004D
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002
typedef struct tagHELPINFO {
  UINT cbSize;
  int iContextType;
  int iCtrlId;
  HANDLE hItemHandle;
  DWORD_PTR dwContextId;
  POINT MousePos;
} HELPINFO, *LPHELPINFO;
// The help id WM_HELP reports for a window (0 when none was set).
BOOL SetWindowContextHelpId(HWND hwnd, DWORD id);
DWORD GetWindowContextHelpId(HWND hwnd);

// The layer has no message hooks, so no filter ever takes the message.
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
BOOL CallMsgFilterA(LPMSG msg, int code);
#define CallMsgFilter CallMsgFilterA

// The key of a character on the 106-key layout: the virtual key in the low byte, the shift
// state in the high byte (1 Shift, 2 Ctrl); -1 for a character no key gives.
SHORT VkKeyScanA(char ch);
#define VkKeyScan VkKeyScanA

namespace pel::user {
// Whether EndDialog was called for the dialog, and with what.
bool DialogEnded(HWND dialog, INT_PTR* result);
}  // namespace pel::user
