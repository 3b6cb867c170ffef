// The window system: classes, windows, message queues, timers, focus, and messages within and
// between the processes of one state root.
//
// Headless: windows exist as records of the layer; nothing is shown. Each thread that creates
// a window or asks for messages has its own queue. A window procedure runs only on the thread
// that created its window: a message sent from elsewhere waits in the owner's queue until the
// owner asks for messages (GetMessage, PeekMessage, WaitMessage) or itself waits in a send.
//
// Between processes: each process with windows listens on a Unix-domain socket in the folder
// "user" of the state root (mode 0700), and lists its top-level windows there, so FindWindowA,
// SendMessageA and PostMessageA reach the windows of other processes of the same root and no
// others. A send to another process carries integers only: messages from WM_USER up and the
// system messages that carry no pointer; others fail with ERROR_INVALID_PARAMETER. A send to a
// dead process fails at once; one to a process that does not answer gives up after
// kSendTimeoutMs (SendMessageTimeoutA picks its own limit).
//
// SetWindowLongA and GetWindowLongA take and give pointer-sized values on this 64-bit layer,
// so a window procedure or a pointer stored with GWL_WNDPROC or GWL_USERDATA survives.
#pragma once

#include "user/messages.h"
#include "win32/process.h"
#include "user/types.h"

// ---- window styles
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_ACCEPTFILES 0x00000010L
#define WS_EX_TRANSPARENT 0x00000020L
#define WS_EX_MDICHILD 0x00000040L
#define WS_EX_TOOLWINDOW 0x00000080L
#define WS_EX_WINDOWEDGE 0x00000100L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_CONTEXTHELP 0x00000400L
#define WS_EX_RIGHT 0x00001000L
#define WS_EX_LEFTSCROLLBAR 0x00004000L
#define WS_EX_CONTROLPARENT 0x00010000L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L
#define WS_EX_NOACTIVATE 0x08000000L

// ---- class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_GLOBALCLASS 0x4000

#define CW_USEDEFAULT ((int)0x80000000)

// ---- window and class values
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_HWNDPARENT (-8)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GWL_ID (-12)
#define GWLP_WNDPROC GWL_WNDPROC
#define GWLP_HINSTANCE GWL_HINSTANCE
#define GWLP_HWNDPARENT GWL_HWNDPARENT
#define GWLP_USERDATA GWL_USERDATA
#define GWLP_ID GWL_ID

#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)
#define GCLP_HBRBACKGROUND GCL_HBRBACKGROUND
#define GCLP_HCURSOR GCL_HCURSOR
#define GCLP_HICON GCL_HICON
#define GCLP_WNDPROC GCL_WNDPROC

// GetWindow
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5

// GetAncestor
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// ShowWindow: the SW_ values of win32/process.h

// SetWindowPos
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOCOPYBITS 0x0100
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define HWND_MESSAGE ((HWND)-3)
#define HWND_BROADCAST ((HWND)0xffff)

// PeekMessage
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// SendMessageTimeout
#define SMTO_NORMAL 0x0000
#define SMTO_BLOCK 0x0001
#define SMTO_ABORTIFHUNG 0x0002

// GetSystemMetrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_DBCSENABLED 42
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CMONITORS 80

#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413L
#endif
#ifndef ERROR_INVALID_THREAD_ID
#define ERROR_INVALID_THREAD_ID 1444L
#endif
#ifndef ERROR_CLASS_HAS_WINDOWS
#define ERROR_CLASS_HAS_WINDOWS 1412L
#endif
#ifndef ERROR_TLW_WITH_WSCHILD
#define ERROR_TLW_WITH_WSCHILD 1406L
#endif
#ifndef ERROR_CONTROL_ID_NOT_FOUND
#define ERROR_CONTROL_ID_NOT_FOUND 1421L
#endif
#ifndef ERROR_WINDOW_OF_OTHER_THREAD
#define ERROR_WINDOW_OF_OTHER_THREAD 1408L
#endif

namespace pel::user {

// The painting layer fills a window's background for the default procedure's WM_ERASEBKGND.
typedef LRESULT (*EraseHandler)(HWND hwnd, HDC dc);
void SetEraseHandler(EraseHandler handler);
// Whether the pending paint asked for the background to be erased (and clears the request).
bool TakeEraseFlag(HWND hwnd);
// The default procedure's WM_PAINT: the painting layer's BeginPaint and EndPaint, so that the
// frame is drawn and WM_ERASEBKGND sent as for any window that paints.
typedef void (*DefaultPaintHandler)(HWND hwnd);
void SetDefaultPaintHandler(DefaultPaintHandler handler);

// TranslateMessage asks the control library, which keeps the key state and the keyboard layout.
typedef BOOL (*TranslateHandler)(const MSG* msg);
void SetTranslateHandler(TranslateHandler handler);

// Alt+key (WM_SYSCHAR) reaching DefWindowProc opens the menu bar's matching pop-up; the control
// library, which draws menus, installs it. True when the key was a menu's. Key 0: F10, or Alt
// pressed and released alone, which select the bar itself for the keyboard.
typedef bool (*MenuKeyHandler)(HWND hwnd, WPARAM key);
void SetMenuKeyHandler(MenuKeyHandler handler);

// Where the default frame puts its parts around the client area, in window coordinates (those
// of GetWindowDC): the caption, the menu bar of a top-level window with a menu, the scroll bars
// of WS_VSCROLL and WS_HSCROLL and the corner between them. A part the window lacks is empty.
struct NonClientRects {
  RECT caption, menu, vscroll, hscroll, corner;
};
bool GetNonClientRects(HWND hwnd, NonClientRects* out);

// The default procedure hands WM_NCPAINT and the WM_NC* mouse messages to the control library,
// which draws and drives menu bars and scroll bars. True when the handler took the message.
typedef bool (*NonClientHandler)(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
void SetNonClientHandler(NonClientHandler handler);

// A pointer event at a screen point (WM_MOUSEMOVE .. WM_MBUTTONDBLCLK), as the display reports
// one: posted to the window holding the capture in its client coordinates, else to the window
// under the point after WM_NCHITTEST, as the client message or, outside the client area, as the
// WM_NC* message carrying the hit-test code and the screen point. Returns the code (HTCLIENT
// under capture), HTNOWHERE when no window of this process is there.
// WM_MOUSEWHEEL (wParam: the keys in the low word, the turn in the high word, 120 a notch) goes
// to the focus window of the foreground window's thread, else to the window under the point,
// with the screen point. A double click reaches a window whose class lacks CS_DBLCLKS as a
// second button-down. The point is kept inside ClipCursor's rectangle and is GetCursorPos's.
LRESULT MouseInput(UINT msg, POINT screen, WPARAM keys);

// ---- the display backend (the only code that knows X): with DISPLAY set and the setting
// PELLUCRANE_HEADLESS not "1", visible top-level windows are shown on the X display; else
// nothing connects and every call below does nothing.
bool DisplayConnected();
// The X window showing a top-level window, 0 while it is not mapped (for tests and tools).
unsigned long DisplayWindowOf(HWND top);
// Waits until the backend has done what was asked of it so far (tests, screenshots).
void DisplaySync();
// The painting layer hands out a top-level window's pixels (0x00RRGGBB, rows top down, the
// whole window as GetWindowRect gives it): copies into `pixels`, false when it has none.
typedef bool (*SurfaceReader)(HWND top, uint32_t* pixels, int width, int height);
void SetSurfaceReader(SurfaceReader reader);
// A top-level window was destroyed: the painting layer lets its surface go (with or without a
// display).
typedef void (*SurfaceForgetter)(HWND top);
void SetSurfaceForgetter(SurfaceForgetter forget);
// Drawing into a window's surface was finished (a DC released): the display shows it.
void SurfacePainted(HWND top);
// Drawing on the desktop DC, which has no surface of its own: the drawn pixels (non-zero) are
// put over the screen by exclusive or, so that a tracker drawn twice leaves nothing.
void DesktopDrawn(const uint32_t* pixels, int width, int height);
// The pointer's shape over the windows: a standard cursor's number (IDC_ARROW's 32512 ..), 0
// for a cursor of the program's own (shown as the arrow).
void DisplayCursorShape(int standardId);
// Keys from the display change the key state the control library keeps as their messages are
// taken from the queue (GetKeyState follows the messages, not the keyboard).
typedef void (*KeyStateHandler)(int vk, bool down);
void SetKeyStateHandler(KeyStateHandler handler);
// Bit 25 of a key message's lParam (reserved on the system): the key came from the display.
constexpr LPARAM kDisplayKeyBit = 1 << 25;
// The default procedure's WM_IME_COMPOSITION: the input-method library turns a result into
// WM_IME_CHAR messages. True when it took the message.
typedef bool (*ImeCompositionHandler)(HWND hwnd, WPARAM wParam, LPARAM lParam);
void SetImeCompositionHandler(ImeCompositionHandler handler);
// What the display's input method (XIM) reports reaches the windows' input contexts through the
// input-method library: preedit text, a commit, a cancel, or the question whether the window's
// context is open (Active). True when the context took it.
enum class ImeReport { Preedit, Commit, Cancel, Active };
typedef bool (*ImeReportHandler)(HWND hwnd, ImeReport kind, const char16_t* text, size_t length);
void SetImeReportHandler(ImeReportHandler handler);

// Sends WM_NCPAINT when the window's frame waits to be drawn (BeginPaint calls it first).
void PaintFrameIfDue(HWND hwnd);

// How many messages the calling thread has taken from its queue: one for each GetMessage and
// each PeekMessage with PM_REMOVE that returned a message (WM_QUIT too); looking with
// PM_NOREMOVE and serving sent messages count nothing. A change across a call shows that a
// message loop ran inside it, where comparing the message record cannot tell a second,
// identical message from the first.
uint64_t RetrievedMessageCount();

// How long a send to another process waits for its answer.
constexpr unsigned kSendTimeoutMs = 60000;

}  // namespace pel::user

// ---- classes
ATOM RegisterClassA(const WNDCLASSA* wc);
ATOM RegisterClassExA(const WNDCLASSEXA* wc);
BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wc);
BOOL GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA wc);
int GetClassNameA(HWND hwnd, LPSTR buffer, int size);
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index);
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
#define GetClassLongA GetClassLongPtrA
#define SetClassLongA SetClassLongPtrA

// ---- windows
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
BOOL DestroyWindow(HWND hwnd);
// True for a live window of any process of the state root.
BOOL IsWindow(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
HWND GetParent(HWND hwnd);
HWND SetParent(HWND child, HWND newParent);
HWND GetAncestor(HWND hwnd, UINT flags);
HWND GetWindow(HWND hwnd, UINT cmd);
HWND GetTopWindow(HWND hwnd);
HWND GetDesktopWindow();
// Top-level windows of every process of the state root (this process's first).
BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam);
BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam);
BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam);
// By class and title (either may be null; both compare without case), among the top-level
// windows of every process of the state root.
HWND FindWindowA(LPCSTR className, LPCSTR windowName);
HWND FindWindowExA(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName);
DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId);
// Until the started process shows a top-level window (the layer's sign that it reads its input):
// 0 then, WAIT_TIMEOUT after the limit, WAIT_FAILED when the process ended or the handle is bad.
DWORD WaitForInputIdle(HANDLE process, DWORD timeoutMs);

// Negative indexes give the window's values at full width; extra bytes from 0 up are read
// and written 4 bytes at a time (sign-extended), or pointer-sized with the Ptr forms.
LONG_PTR GetWindowLongA(HWND hwnd, int index);
LONG_PTR SetWindowLongA(HWND hwnd, int index, LONG_PTR value);
LONG_PTR GetWindowLongPtrA(HWND hwnd, int index);
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value);
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LRESULT CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
int GetWindowTextLengthA(HWND hwnd);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetDlgCtrlID(HWND hwnd);
HWND GetDlgItem(HWND dialog, int id);

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data);
HANDLE GetPropA(HWND hwnd, LPCSTR name);
HANDLE RemovePropA(HWND hwnd, LPCSTR name);

BOOL ShowWindow(HWND hwnd, int cmd);
// Visible when it and every ancestor have WS_VISIBLE.
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL GetWindowRect(HWND hwnd, LPRECT rect);
BOOL GetClientRect(HWND hwnd, LPRECT rect);
BOOL ClientToScreen(HWND hwnd, LPPOINT point);
BOOL ScreenToClient(HWND hwnd, LPPOINT point);
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count);
HWND WindowFromPoint(POINT point);
HWND ChildWindowFromPoint(HWND parent, POINT point);

// The update region is kept as a bounding rectangle; WM_PAINT is generated while it is not
// empty.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);
// One window of the process at a time: while it is locked, it and its children get no WM_PAINT
// or WM_NCPAINT (their update areas gather); a second window is refused. Null unlocks (FALSE
// when nothing was locked) and invalidates the window, its frame and its children whole. A
// locked window that is destroyed frees the lock.
BOOL LockWindowUpdate(HWND hwnd);
// RDW_FRAME marks the frame (menu bar, scroll bars) for a WM_NCPAINT; the update region is a
// rectangle here, so a region argument counts as the whole client area.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);

// ---- messages
LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// 0 with ERROR_TIMEOUT when the receiver does not answer in time; *result gets the answer.
LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs,
                            PDWORD_PTR result);
BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Sent messages for the thread's windows are served whatever the filter. Order: posted
// messages, then WM_QUIT, then WM_PAINT, then the due timers, earliest first.
BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// 0 for WM_QUIT, -1 for a bad window, else nonzero.
BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
LRESULT DispatchMessageA(const MSG* msg);
BOOL TranslateMessage(const MSG* msg);
// Waits until a message arrives for the thread (posted, sent or a timer coming due).
BOOL WaitMessage();
// Waits, up to `milliseconds` of real time (or INFINITE), until a message is there for the
// thread: WAIT_OBJECT_0 + count when one is, WAIT_TIMEOUT when none came. Only the message
// queue can be waited on here: a count above 0 fails with ERROR_INVALID_PARAMETER.
DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask);
#define QS_ALLINPUT 0x04FF
BOOL InSendMessage();
LONG GetMessageTime();
// A number from 0xC000 to 0xFFFF, the same in every process of the state root for names
// equal without case; 0 for a bad name.
UINT RegisterWindowMessageA(LPCSTR name);

// ---- timers (on GetTickCount's clock, so the test clock drives them)
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

// ---- focus, activation, capture (per thread)
HWND SetFocus(HWND hwnd);
HWND GetFocus();
HWND SetActiveWindow(HWND hwnd);
HWND GetActiveWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetForegroundWindow();
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

int GetSystemMetrics(int index);

// ---- system settings: the lines a wheel notch scrolls (3 until set) and the font of icon
// titles (a LOGFONTA of gdi/gdi.h: 9-point "ＭＳ Ｐゴシック" at 96 dpi). FALSE with
// ERROR_INVALID_PARAMETER for another action or a null parameter; SET takes uiParam.
#define SPI_GETICONTITLELOGFONT 0x001F
#define SPI_GETWHEELSCROLLLINES 0x0068
// The work area: the screen less what the desktop keeps for itself (RECT*, screen coordinates).
// The layer's desktop keeps nothing, so it is the whole screen until a program sets one;
// setting it with a null pointer returns to the whole screen.
#define SPI_SETWORKAREA 0x002F
#define SPI_GETWORKAREA 0x0030
#define SPI_SETWHEELSCROLLLINES 0x0069
BOOL SystemParametersInfoA(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);
#define SystemParametersInfo SystemParametersInfoA

// ---- the pointer: where it is (the last point the display or MouseInput reported) and the
// rectangle it is held in (on the display a pointer grab confined to it); null frees it.
BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);

// ---- rectangles
BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL SetRectEmpty(LPRECT rect);
BOOL CopyRect(LPRECT dest, const RECT* source);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL OffsetRect(LPRECT rect, int dx, int dy);
BOOL InflateRect(LPRECT rect, int dx, int dy);
BOOL IntersectRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL UnionRect(LPRECT dest, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);

#define RegisterClass RegisterClassA
#define RegisterClassEx RegisterClassExA
#define UnregisterClass UnregisterClassA
#define GetClassInfo GetClassInfoA
#define GetClassInfoEx GetClassInfoExA
#define GetClassName GetClassNameA
#define CreateWindowEx CreateWindowExA
#define CreateWindow CreateWindowA
#define FindWindow FindWindowA
#define FindWindowEx FindWindowExA
#define GetWindowLong GetWindowLongA
#define SetWindowLong SetWindowLongA
#define GetWindowLongPtr GetWindowLongPtrA
#define SetWindowLongPtr SetWindowLongPtrA
#define CallWindowProc CallWindowProcA
#define DefWindowProc DefWindowProcA
#define GetWindowText GetWindowTextA
#define GetWindowTextLength GetWindowTextLengthA
#define SetWindowText SetWindowTextA
#define SetProp SetPropA
#define GetProp GetPropA
#define RemoveProp RemovePropA
#define SendMessage SendMessageA
#define SendMessageTimeout SendMessageTimeoutA
#define PostMessage PostMessageA
#define PostThreadMessage PostThreadMessageA
#define PeekMessage PeekMessageA
#define GetMessage GetMessageA
#define DispatchMessage DispatchMessageA
#define RegisterWindowMessage RegisterWindowMessageA
#define WNDCLASS WNDCLASSA
#define WNDCLASSEX WNDCLASSEXA
#define CREATESTRUCT CREATESTRUCTA
#define LPCREATESTRUCT LPCREATESTRUCTA

// The clipboard is part of the window system.
#include "user/clipboard.h"
