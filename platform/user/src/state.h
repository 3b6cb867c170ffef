// The window system's process-wide state. One recursive lock guards classes, windows and the
// tree; a queue's own lock guards its messages and timers. No lock is held while a window
// procedure runs.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "user/user.h"

namespace pel::user {

constexpr uint32_t kFirstWindowHandle = 0x40000001;  // above every kernel handle
constexpr uint32_t kLastWindowHandle = 0x7FFFFFFF;   // reads back the same sign-extended
constexpr uint32_t kDesktopHandle = 0x40000000;
// Posted by the display backend when a person clicks or focuses a window that is not active, and
// by SetForegroundWindow called for a window of another thread
// (lParam: GetTickCount then; a request older than the thread's last change of its active window
// is dropped, as the manager passing the keys on from a window that went would undo it):
// the owner thread activates it as it next looks at its queue (activation is per thread).
constexpr UINT kDisplayActivateMessage = 0x03FE;
// Posted by the display backend when the window manager (or another client) moved or resized a
// window: the new screen origin (lParam) and size (wParam) of the X window (ManagedArea), applied by the owner
// thread as a SetWindowPos, so that the window hears WM_MOVE and WM_SIZE as it would on the system.
constexpr UINT kDisplayPlaceMessage = 0x03FD;
// Bits 26 and 27 of a display key message's lParam (reserved on the system): Shift and Ctrl were
// held when the key went, as the X event says. The key state follows them as the message is
// taken, before the key itself: with an input method a key's press can come back from the server
// after the release of a modifier that came straight, and the state must not keep the modifier.
constexpr LPARAM kDisplayShiftBit = 1 << 26;
constexpr LPARAM kDisplayControlBit = 1 << 27;

inline uint32_t HandleValue(HWND h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HWND HandleOf(uint32_t v) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(v)); }

struct WindowClass {
  ATOM atom = 0;
  std::string name;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0, wndExtra = 0;
  HINSTANCE instance = nullptr;
  HICON icon = nullptr, iconSmall = nullptr;
  HCURSOR cursor = nullptr;
  HBRUSH background = nullptr;
  std::string menuName;
  LPCSTR menuNameRaw = nullptr;
  std::vector<uint8_t> extra;
  int windows = 0;  // live windows of the class
};

struct ThreadQueue;

struct Window {
  HWND hwnd = nullptr;
  DWORD threadId = 0;
  std::shared_ptr<ThreadQueue> queue;
  std::shared_ptr<WindowClass> cls;
  DWORD style = 0, exStyle = 0;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  UINT_PTR id = 0;  // the menu of a top-level window, the identifier of a child
  LONG_PTR userData = 0;
  std::vector<uint8_t> extra;
  std::string text;
  RECT rect{};    // in the parent's client coordinates (the screen for top-level windows)
  RECT client{};  // in the window's own coordinates (0,0 is the window's corner)
  HWND parent = nullptr, owner = nullptr;
  std::vector<HWND> children;  // top of the order first
  std::vector<std::pair<std::string, HANDLE>> props;
  RECT update{};  // pending paint, client coordinates
  bool needsPaint = false, eraseBackground = false;
  bool needsFramePaint = false;  // WM_NCPAINT due
  bool created = false;     // past WM_NCCREATE
  bool destroying = false;  // WM_DESTROY sent
  bool dead = false;        // WM_NCDESTROY done
  bool minimized = false, maximized = false;
  // The placement kept while the window is minimized or maximized (placement.cpp).
  RECT normalRect{};
  bool haveNormal = false, restoreToMaximized = false;
  POINT minPosition{-1, -1}, maxPosition{-1, -1};
};

struct Completion {
  int fd = -1;  // eventfd the waiting sender polls
  std::atomic<bool> finished{false};
  LRESULT result = 0;
  bool delivered = false;
  Completion();
  ~Completion();
  void Finish(LRESULT r, bool ok);
};

// A message sent to a window of this thread from another thread or process.
struct SentItem {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  int replyFd = -1;                   // another process waits on this socket
  std::shared_ptr<Completion> local;  // a thread of this process waits here
};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  uint64_t due;
  uint64_t order;
};

struct ThreadQueue {
  DWORD threadId = 0;
  int wakeFd = -1;  // eventfd written whenever something arrives
  std::mutex m;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentItem>> sent;
  std::vector<Timer> timers;
  uint64_t timerOrder = 0;
  bool quit = false;
  int quitCode = 0;
  bool closed = false;
  // Guarded by the global lock.
  HWND focus = nullptr, active = nullptr, capture = nullptr;
  DWORD activeSince = 0;  // GetTickCount when `active` last changed
  // NowMs when the thread last blocked for want of a message, 0 while it runs.
  std::atomic<uint64_t> idleSince{0};
  // Only the owner thread touches these.
  int inSend = 0;
  LONG lastMessageTime = 0;
  uint64_t retrieved = 0;

  ThreadQueue();
  ~ThreadQueue();
  void Wake();
  void Drain();
};

struct Globals {
  std::recursive_mutex lock;
  std::map<uint32_t, std::shared_ptr<Window>> windows;
  std::vector<HWND> topLevel;  // this process's, top of the order first
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = 0xC000;
  std::map<DWORD, std::weak_ptr<ThreadQueue>> queues;
  HWND foreground = nullptr;
  HWND updateLocked = nullptr;  // LockWindowUpdate's window
};

Globals& G();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);

// A window of this process (the global lock need not be held), or null.
std::shared_ptr<Window> FindLocal(HWND hwnd);
// As FindLocal, setting ERROR_INVALID_WINDOW_HANDLE on a miss.
std::shared_ptr<Window> Lookup(HWND hwnd);

// Calls the window's procedure on this thread.
LRESULT Deliver(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam);
// Serves every message sent to this thread's windows from elsewhere.
void ServeSent(ThreadQueue& q);

uint64_t NowMs();
// The thread's active window becomes the foreground window again, on top, when another
// thread's window was brought forward since (activation is per thread, the foreground is one).
void BringForward(HWND root);

// Sends WM_NCPAINT when the window's frame is due for one.
void PaintFrameIfDue(const std::shared_ptr<Window>& w);
// The frame needs drawing again (shown, sized, a new frame, RDW_FRAME).
void MarkFrame(const std::shared_ptr<Window>& w);
// The window that becomes active when `w` stops being so: its visible owner, else the thread's
// top-most visible, enabled top-level window; none when there is no such window.
HWND NextActiveWindow(const Window& w);

// Windows destroyed: drops their timers and posted messages.
void ForgetWindowInQueue(ThreadQueue& q, HWND hwnd);

// ShowWindow's part of the placement: a window leaving its normal state keeps its rectangle,
// a maximized one covers the work area from its maximized position, a restored one takes its
// normal rectangle back (placement.cpp).
void PlaceForShowState(const std::shared_ptr<Window>& w, bool wasMinimized, bool wasMaximized);

// Window tree helpers (global lock held).
bool InSubtreeLocked(HWND root, HWND h);  // h is root or below it
bool UpdatesLockedLocked(HWND h);          // h is the update-locked window or below it
void UnlinkLocked(Window& w);
void LinkLocked(Window& w, HWND insertAfter);
POINT ClientOriginLocked(const Window& w);  // screen position of the client area's corner

// ---- between processes (remote.cpp)
HWND NewWindowHandle();
// Starts listening for other processes (once).
void EnsureListening();
// The top-level list of this process changed: rewrites the record others read.
void PublishWindows();
// Whether the window belongs to another live process of the state root.
bool IsRemoteWindow(HWND hwnd, DWORD* pid = nullptr, DWORD* tid = nullptr);
// A send or post to another process's window. For a send, *handled says it was served.
bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, LRESULT* result);
bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
struct RemoteWindow {
  HWND hwnd;
  DWORD pid, tid;
  std::string cls, title;
  std::vector<std::pair<std::string, uintptr_t>> props;  // as its process last published them
};
// Top-level windows of the other live processes.
std::vector<RemoteWindow> RemoteTopLevel();
bool RemoteInfo(HWND hwnd, RemoteWindow* info);
// A property of another process's top-level window, by name without case; false when the
// window or the property is not there.
bool RemoteProp(HWND hwnd, const std::string& name, HANDLE* value);
// A record as other processes read it (for tests): its windows and the number of blocks.
size_t ParseRecordForTest(const std::string& text, std::vector<RemoteWindow>* windows);
// Messages that may cross a process boundary (they carry no pointer).
bool CrossesProcesses(UINT msg);

// Name comparison without case for ASCII letters of single-byte characters.
bool EqualNoCase(const std::string& a, const std::string& b);

}  // namespace pel::user
