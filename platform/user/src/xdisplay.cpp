// The display backend: visible top-level windows shown on an X display, and X input turned into
// the layer's messages. One thread owns the connection; the layer only leaves requests for it.
//
// A window with a caption is the window manager's: the X window holds its client area and the
// manager draws the frame. A window without one (menus, drop lists, popups, tool windows) is
// override-redirect and shows its whole self where the layer put it. Points of X input are
// taken from where the layer put the window, never from where a manager moved it.
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "display.h"
#include "state.h"
#include "user/keylayout.h"
#include "win32/codepage.h"
#include "win32/time.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

namespace pel::user {
bool WaitServing(int fd, UINT timeoutMs);  // queue.cpp
}

namespace {

using pel::user::G;
using pel::user::HandleValue;

std::atomic<pel::user::SurfaceReader> g_reader{nullptr};
std::atomic<pel::user::SurfaceForgetter> g_forget{nullptr};
std::atomic<pel::user::ImeReportHandler> g_imeReport{nullptr};
constexpr WPARAM kPacketKey = 0xE7;  // VK_PACKET: the key message carries a character
constexpr DWORD kCommitGraceMs = 200;  // how long a commit may follow the emptied preedit
constexpr DWORD kConfirmMs = 5000;  // how long a manager may take to give the keys to the window asked

// How a top-level window should look on the display, read from the layer.
struct Wanted {
  bool exists = false, visible = false, managed = false;
  RECT area{};  // screen rectangle the X window covers, in the layer's coordinates
  RECT window{};
  std::string title;  // UTF-8
  HWND owner = nullptr;
  DWORD style = 0, exStyle = 0;
};

struct Shown {
  ::Window xw = 0;
  bool mapped = false, managed = false;
  RECT area{}, window{};
  std::string title;
};

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// The display went away: the program ends at once, as X clients do, without running exit
// handlers on this thread while the others still work.
int DisplayLost(Display*) {
  static const char message[] = "the X display connection was lost\n";
  ssize_t ignored = write(2, message, sizeof message - 1);
  (void)ignored;
  _exit(1);
}

std::string Utf8OfAnsi(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string w(static_cast<size_t>(std::max(n, 0)), u'\0');
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), w.data(), n);
  int m = WideCharToMultiByte(CP_UTF8, 0, w.data(), n, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(m, 0)), '\0');
  if (m > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), n, out.data(), m, nullptr, nullptr);
  return out;
}

std::u16string Utf16OfUtf8(const char* s, size_t n) {
  if (!s || !n) return {};
  int m = MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(n), nullptr, 0);
  std::u16string out(static_cast<size_t>(std::max(m, 0)), u'\0');
  if (m > 0) MultiByteToWideChar(CP_UTF8, 0, s, static_cast<int>(n), out.data(), m);
  return out;
}

std::u16string Utf16OfUtf32(const wchar_t* s, size_t n) {
  std::u16string out;
  for (size_t i = 0; s && i < n; ++i) {
    auto c = static_cast<uint32_t>(s[i]);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else if (c < 0x10000) {
      out += static_cast<char16_t>(c);
    } else {
      out += u'\uFFFD';
    }
  }
  return out;
}

Wanted Read(HWND hwnd) {
  Wanted w;
  auto win = pel::user::FindLocal(hwnd);
  if (!win || win->dead || win->destroying) return w;
  DWORD style;
  std::string text;
  {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    if (win->parent) return w;
    style = win->style;
    text = win->text;
    w.owner = win->owner;
    w.exStyle = win->exStyle;
  }
  w.style = style;
  w.exists = true;
  w.visible = IsWindowVisible(hwnd) && !IsIconic(hwnd);
  w.managed = (style & WS_CAPTION) == WS_CAPTION;
  GetWindowRect(hwnd, &w.window);
  if (!w.managed || !pel::user::ManagedArea(hwnd, &w.area)) w.area = w.window;
  // A window wholly off the screen (moved out of sight rather than hidden) is not mapped: a
  // window manager would pull it into view.
  RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}, on;
  if (!IntersectRect(&on, &w.window, &screen)) w.visible = false;
  w.title = Utf8OfAnsi(text);
  return w;
}

int StandardShape(int id) {
  switch (id) {
    case 32513: return XC_xterm;
    case 32514: case 32650: return XC_watch;
    case 32515: return XC_crosshair;
    case 32516: return XC_sb_up_arrow;
    case 32642: return XC_bottom_right_corner;
    case 32643: return XC_bottom_left_corner;
    case 32644: return XC_sb_h_double_arrow;
    case 32645: return XC_sb_v_double_arrow;
    case 32646: return XC_fleur;
    case 32648: return XC_X_cursor;
    case 32649: return XC_hand2;
  }
  return XC_left_ptr;
}

// The virtual key of a key that gives no character.
WPARAM KeyOf(KeySym k) {
  if (k >= XK_F1 && k <= XK_F24) return static_cast<WPARAM>(0x70 + (k - XK_F1));
  if (k >= XK_KP_0 && k <= XK_KP_9) return static_cast<WPARAM>(0x60 + (k - XK_KP_0));
  switch (k) {
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_Escape: return 0x1B;
    case XK_BackSpace: return 0x08;
    case XK_Tab: case XK_ISO_Left_Tab: return 0x09;
    case XK_space: return 0x20;
    case XK_Delete: case XK_KP_Delete: return 0x2E;
    case XK_Insert: case XK_KP_Insert: return 0x2D;
    case XK_Home: case XK_KP_Home: return 0x24;
    case XK_End: case XK_KP_End: return 0x23;
    case XK_Prior: case XK_KP_Prior: return 0x21;
    case XK_Next: case XK_KP_Next: return 0x22;
    case XK_Left: case XK_KP_Left: return 0x25;
    case XK_Up: case XK_KP_Up: return 0x26;
    case XK_Right: case XK_KP_Right: return 0x27;
    case XK_Down: case XK_KP_Down: return 0x28;
    case XK_Shift_L: case XK_Shift_R: return 0x10;
    case XK_Control_L: case XK_Control_R: return 0x11;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 0x12;
    case XK_Caps_Lock: return 0x14;
    case XK_Pause: return 0x13;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_Muhenkan: return 0x1D;
    case XK_Henkan: return 0x1C;
    case XK_Zenkaku_Hankaku: return 0xF4;
    case XK_Hiragana_Katakana: return 0xF2;
  }
  return 0;
}

// The UTF-16 unit a key symbol stands for (Latin-1, the kana of JIS X 0201, or Unicode).
char16_t UnitOf(KeySym k) {
  if (k >= 0x20 && k <= 0xFF) return static_cast<char16_t>(k);
  if (k >= 0x4A1 && k <= 0x4DF) return static_cast<char16_t>(0xFF61 + (k - 0x4A1));
  if (k >= 0x1000100 && k <= 0x100FFFF) return static_cast<char16_t>(k - 0x1000000);
  return 0;
}

// The 106-key virtual key that gives `ch` with the Shift state held; 0 when none does.
WPARAM KeyGiving(char16_t ch, bool shift) {
  if (ch >= 0x80) return 0;
  for (WPARAM vk = 0x08; vk <= 0xE2; ++vk) {
    if (vk >= 0x60 && vk <= 0x6F) continue;  // the number pad is picked by its own symbols
    if (pel::user::Char106(vk, shift) == ch) return vk;
  }
  return 0;
}

WPARAM MouseKeys(unsigned state) {
  WPARAM k = 0;
  if (state & Button1Mask) k |= MK_LBUTTON;
  if (state & Button3Mask) k |= MK_RBUTTON;
  if (state & Button2Mask) k |= MK_MBUTTON;
  if (state & ShiftMask) k |= MK_SHIFT;
  if (state & ControlMask) k |= MK_CONTROL;
  return k;
}

class Backend {
 public:
  Backend() {
    d_ = XOpenDisplay(nullptr);
    if (!d_) return;
    XSetErrorHandler(&IgnoreErrors);
    XSetIOErrorHandler(&DisplayLost);
    screenW_ = DisplayWidth(d_, DefaultScreen(d_));
    screenH_ = DisplayHeight(d_, DefaultScreen(d_));
    protocols_ = XInternAtom(d_, "WM_PROTOCOLS", False);
    deleteWindow_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
    netName_ = XInternAtom(d_, "_NET_WM_NAME", False);
    utf8_ = XInternAtom(d_, "UTF8_STRING", False);
    windowType_ = XInternAtom(d_, "_NET_WM_WINDOW_TYPE", False);
    typeDialog_ = XInternAtom(d_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    typeNormal_ = XInternAtom(d_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    motifHints_ = XInternAtom(d_, "_MOTIF_WM_HINTS", False);
    userTime_ = XInternAtom(d_, "_NET_WM_USER_TIME", False);
    activeWindow_ = XInternAtom(d_, "_NET_ACTIVE_WINDOW", False);
    wmCheck_ = XInternAtom(d_, "_NET_SUPPORTING_WM_CHECK", False);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    OpenInputMethod();
    std::thread([this] { Run(); }).detach();
  }
  bool ok() const { return d_ != nullptr; }
  int width() const { return screenW_; }
  int height() const { return screenH_; }

  void Notice(HWND h) { Ask([&] { notices_.insert(h); }); }
  void Painted(HWND h) { Ask([&] { paints_.insert(h); }); }
  void Gone(HWND h) { Ask([&] { gone_.insert(h); }); }
  void Shape(int id) { Ask([&] { shape_ = id; }); }
  void Clip(const RECT* r) {
    Ask([&] {
      clipAsked_ = true;
      clipOn_ = r != nullptr;
      if (r) clip_ = *r;
    });
  }
  void Warp(POINT p) {
    Ask([&] {
      warp_ = p;
      warpAsked_ = true;
    });
  }
  void Overlay(const uint32_t* pixels, int w, int h) {
    std::vector<RECT> runs;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w;) {
        if (!(pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFF)) { ++x; continue; }
        int start = x;
        uint32_t v = pixels[static_cast<size_t>(y) * w + x];
        while (x < w && pixels[static_cast<size_t>(y) * w + x] == v) ++x;
        runs.push_back({start, y, x, static_cast<LONG>(v)});  // bottom holds the colour
      }
    if (!runs.empty()) Ask([&] { overlay_.push_back(std::move(runs)); });
  }
  unsigned long WindowOf(HWND h) {
    std::lock_guard<std::mutex> guard(m_);
    auto it = shown_.find(h);
    return it != shown_.end() && it->second.mapped ? it->second.xw : 0;
  }
  // Waits until every request so far is done and the server has it.
  void Sync() {
    if (std::this_thread::get_id() == thread_) return;
    int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    Ask([&] { syncs_.push_back(fd); });
    pel::user::WaitServing(fd, 5000);
    close(fd);
  }

 private:
  template <class F>
  void Ask(F f) {
    {
      std::lock_guard<std::mutex> guard(m_);
      f();
    }
    uint64_t one = 1;
    ssize_t ignored = write(wake_, &one, sizeof one);
    (void)ignored;
  }

  void Run() {
    thread_ = std::this_thread::get_id();
    for (;;) {
      pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {wake_, POLLIN, 0}};
      if (!XPending(d_)) poll(p, 2, cancelDue_ ? static_cast<int>(kCommitGraceMs) : 1000);
      uint64_t drained;
      ssize_t ignored = read(wake_, &drained, sizeof drained);
      (void)ignored;
      Drain();
      Work();
    }
  }

  // Every event read passes the input method's filter first: its protocol (commits, preedits,
  // the keys it sends back) travels as events, and a key it takes must not reach the window.
  void Drain() {
    for (;;) {
      while (XPending(d_)) {
        XEvent e;
        XNextEvent(d_, &e);
        if (im_ && XFilterEvent(&e, None)) continue;
        Handle(e);
      }
      if (!cancelDue_ || cancelFetched_) break;
      // An emptied preedit may be the first half of a commit: what the server sent with it is
      // fetched before it is taken for a cancel.
      XSync(d_, False);
      cancelFetched_ = true;
    }
    SettleComposition(false);
  }

  void Work() {
    std::set<HWND> notices, paints, gone;
    std::vector<int> syncs;
    std::vector<std::vector<RECT>> overlay;
    int shape;
    bool clipAsked, clipOn, warpAsked;
    RECT clip;
    POINT warp;
    {
      std::lock_guard<std::mutex> guard(m_);
      notices.swap(notices_);
      paints.swap(paints_);
      gone.swap(gone_);
      syncs.swap(syncs_);
      overlay.swap(overlay_);
      shape = shape_;
      clipAsked = clipAsked_, clipOn = clipOn_, clip = clip_, warpAsked = warpAsked_, warp = warp_;
      clipAsked_ = warpAsked_ = false;
    }
    for (HWND h : gone) Destroy(h);
    bool restack = !notices.empty();
    for (HWND h : notices) {
      Wanted w = Read(h);
      if (!w.exists) {
        Destroy(h);
        continue;
      }
      if (Apply(h, w)) paints.insert(h);
    }
    for (HWND h : paints) Paint(h);
    if (restack) Restack();
    if (shape != shapeShown_) {
      shapeShown_ = shape;
      if (cursor_) XFreeCursor(d_, cursor_);
      cursor_ = XCreateFontCursor(d_, static_cast<unsigned>(StandardShape(shape)));
      std::lock_guard<std::mutex> guard(m_);
      for (auto& [h, s] : shown_) XDefineCursor(d_, s.xw, cursor_);
    }
    for (auto& runs : overlay) Xor(runs);
    if (clipAsked) ClipTo(clipOn ? &clip : nullptr);
    if (warpAsked) XWarpPointer(d_, 0, DefaultRootWindow(d_), 0, 0, 0, 0, warp.x, warp.y);
    XFlush(d_);
    if (!syncs.empty()) {
      XSync(d_, False);
      Drain();
      uint64_t one = 1;
      for (int fd : syncs) {
        ssize_t ignored = write(fd, &one, sizeof one);
        (void)ignored;
      }
    }
  }

  // Makes the X window match; true when its pixels must be put again.
  bool Apply(HWND h, const Wanted& w) {
    Shown s;
    {
      std::lock_guard<std::mutex> guard(m_);
      auto it = shown_.find(h);
      if (it != shown_.end()) s = it->second;
    }
    if (!s.xw && !w.visible) return false;  // never shown: never made
    bool repaint = false;
    int width = std::max<int>(1, w.area.right - w.area.left), height = std::max<int>(1, w.area.bottom - w.area.top);
    if (s.xw && s.managed != w.managed) {
      XDestroyWindow(d_, s.xw);
      s = Shown{};
    }
    if (!s.xw) {
      XSetWindowAttributes a{};
      a.override_redirect = w.managed ? False : True;
      a.background_pixel = 0xC0C0C0;
      a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
      a.cursor = cursor_;
      s.xw = XCreateWindow(d_, DefaultRootWindow(d_), w.area.left, w.area.top, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWEventMask | (cursor_ ? CWCursor : 0), &a);
      s.managed = w.managed;
      AttachInputMethod(s.xw, a.event_mask);
      if (w.managed) {
        XSetWMProtocols(d_, s.xw, &deleteWindow_, 1);
        Decorate(s.xw, w);
        if (w.owner) {
          std::lock_guard<std::mutex> guard(m_);
          auto o = shown_.find(w.owner);
          if (o != shown_.end()) XSetTransientForHint(d_, s.xw, o->second.xw);
        }
      }
      repaint = true;
    } else if (!EqualRect(&s.area, &w.area)) {
      // The size hints go first: a window of fixed size is held to it by the manager.
      if (s.managed) SizeHints(s.xw, w);
      XMoveResizeWindow(d_, s.xw, w.area.left, w.area.top, static_cast<unsigned>(width), static_cast<unsigned>(height));
      repaint = true;
    }
    if (!EqualRect(&s.window, &w.window)) repaint = true;
    if (w.title != s.title || repaint) {
      // WM_NAME in the text encoding a manager reads (Latin-1 where it can, else compound text).
      // An empty caption stays empty, as the system shows it, not a manager's stand-in name.
      const std::string shownTitle = w.title.empty() ? " " : w.title;
      char* list[] = {const_cast<char*>(shownTitle.c_str())};
      XTextProperty name{};
      if (Xutf8TextListToTextProperty(d_, list, 1, XStdICCTextStyle, &name) >= Success) {
        XSetWMName(d_, s.xw, &name);
        XFree(name.value);
      }
      XChangeProperty(d_, s.xw, netName_, utf8_, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(shownTitle.data()), static_cast<int>(shownTitle.size()));
    }
    if (w.visible && !s.mapped) {
      XMapWindow(d_, s.xw);
      repaint = true;
    } else if (!w.visible && s.mapped) {
      XUnmapWindow(d_, s.xw);
    }
    s.mapped = w.visible;
    s.area = w.area;
    s.window = w.window;
    s.title = w.title;
    std::lock_guard<std::mutex> guard(m_);
    shown_[h] = s;
    return repaint && s.mapped;
  }

  // The manager is told what the frame offers, from the window's styles: a dialog is typed as
  // one; without a sizing frame the size is fixed; only the caption buttons the window has.
  void Decorate(::Window xw, const Wanted& w) {
    SizeHints(xw, w);
    const bool dialog = (w.exStyle & WS_EX_DLGMODALFRAME) ||
                        ((w.style & WS_POPUP) && !(w.style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME)));
    Atom type = dialog ? typeDialog_ : typeNormal_;
    XChangeProperty(d_, xw, windowType_, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    enum : long { kFunctions = 1, kDecorations = 2 };
    enum : long { kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32 };
    enum : long { kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16, kMinimizeButton = 32, kMaximizeButton = 64 };
    long functions = kMove, decorations = kBorder | kTitle;
    if (w.style & WS_THICKFRAME) functions |= kResize, decorations |= kResizeHandle;
    if (w.style & WS_SYSMENU) functions |= kClose, decorations |= kMenu;
    if (w.style & WS_MINIMIZEBOX) functions |= kMinimize, decorations |= kMinimizeButton;
    if (w.style & WS_MAXIMIZEBOX) functions |= kMaximize, decorations |= kMaximizeButton;
    long hints[5] = {kFunctions | kDecorations, functions, decorations, 0, 0};
    XChangeProperty(d_, xw, motifHints_, motifHints_, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
    // The layer says which window is active and gives it the keys itself: a manager that
    // focused each new window as it is mapped would race it (and win with the older one).
    long never = 0;
    XChangeProperty(d_, xw, userTime_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&never), 1);
  }

  // The position asked for is the X window's own, not the manager's frame's (static gravity):
  // a move the layer makes puts the window where the layer has it, with no drift by the
  // decoration at every change.
  void SizeHints(::Window xw, const Wanted& w) {
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | PWinGravity;
    hints.x = w.area.left;
    hints.y = w.area.top;
    hints.win_gravity = StaticGravity;
    if (!(w.style & WS_THICKFRAME)) {
      hints.flags |= PMinSize | PMaxSize;
      hints.min_width = hints.max_width = std::max<int>(1, w.area.right - w.area.left);
      hints.min_height = hints.max_height = std::max<int>(1, w.area.bottom - w.area.top);
    }
    XSetWMNormalHints(d_, xw, &hints);
  }

  void Destroy(HWND h) {
    std::lock_guard<std::mutex> guard(m_);
    auto it = shown_.find(h);
    if (it == shown_.end()) return;
    DetachInputMethod(it->second.xw);
    if (it->second.xw == pending_) pending_ = 0;
    if (it->second.xw == xfocus_) xfocus_ = 0;
    XDestroyWindow(d_, it->second.xw);
    shown_.erase(it);
  }

  // The layer's order: override-redirect windows stacked as it keeps them, the active window
  // raised and given the keys.
  void Restack() {
    std::vector<HWND> order;
    HWND active;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      order = G().topLevel;
      active = G().foreground;
    }
    std::lock_guard<std::mutex> guard(m_);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      auto s = shown_.find(*it);
      if (s != shown_.end() && s->second.mapped) XRaiseWindow(d_, s->second.xw);
    }
    auto a = shown_.find(active);
    if (a == shown_.end() || !a->second.mapped) return;
    // The manager stacks its windows itself: the active one is asked on top again whenever the
    // layer restacks (another window shown or gone may have been put over it).
    Claim(a->second.xw, a->second.managed);
  }

  // The active window is given the keys. A framed window gets them from the manager alone: a
  // focus set here as well would race the manager's own changes, and the manager's giving them
  // is what tells that it has done what was asked (see FocusIn).
  void Claim(::Window xw, bool managed) {
    if (managed && ManagerRuns()) {
      if (xw == xfocus_) {
        pending_ = 0;
      } else if (xw != pending_) {
        pending_ = xw;
        pendingAt_ = GetTickCount();
      }
      AskActivation(xw);
    } else {
      pending_ = 0;
      if (xw != focused_ || xw != xfocus_) XSetInputFocus(d_, xw, RevertToParent, CurrentTime);
    }
    focused_ = xw;
  }

  // The layer has made another shown window active since the keys were last claimed: the claim
  // for it follows in this turn of the thread, and what the manager did before is older news.
  bool Unclaimed() {
    HWND fg;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      fg = G().foreground;
    }
    if (!fg || !pel::user::FindLocal(fg) || !IsWindowVisible(fg)) return false;
    std::lock_guard<std::mutex> guard(m_);
    auto it = shown_.find(fg);
    return it == shown_.end() || it->second.xw != focused_;
  }

  bool ManagerRuns() {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, left = 0;
    unsigned char* data = nullptr;
    bool runs = false;
    if (XGetWindowProperty(d_, DefaultRootWindow(d_), wmCheck_, 0, 1, False, XA_WINDOW, &type, &format, &n, &left,
                           &data) == Success && data && n == 1 && format == 32) {
      XWindowAttributes a{};
      runs = XGetWindowAttributes(d_, static_cast<::Window>(*reinterpret_cast<unsigned long*>(data)), &a) != 0;
    }
    if (data) XFree(data);
    return runs;
  }

  // A manager is asked to activate the window (raised and given the keys once it has framed
  // it: a focus set or a raise asked before then is lost); asked again when it is mapped.
  void AskActivation(::Window xw) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = xw;
    e.xclient.message_type = activeWindow_;
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2;  // from a pager: no focus-stealing rule holds it back
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d_, DefaultRootWindow(d_), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  }

  void Paint(HWND h) {
    Shown s;
    {
      std::lock_guard<std::mutex> guard(m_);
      auto it = shown_.find(h);
      if (it == shown_.end() || !it->second.mapped) return;
      s = it->second;
    }
    pel::user::SurfaceReader reader = g_reader;
    if (!reader) return;
    int ww = s.window.right - s.window.left, wh = s.window.bottom - s.window.top;
    if (ww <= 0 || wh <= 0) return;
    std::vector<uint32_t> whole(static_cast<size_t>(ww) * wh);
    if (!reader(h, whole.data(), ww, wh)) return;
    int ox = s.area.left - s.window.left, oy = s.area.top - s.window.top;
    int aw = std::min<int>(s.area.right - s.area.left, ww - ox), ah = std::min<int>(s.area.bottom - s.area.top, wh - oy);
    if (aw <= 0 || ah <= 0 || ox < 0 || oy < 0) return;
    Visual* visual = DefaultVisual(d_, DefaultScreen(d_));
    int depth = DefaultDepth(d_, DefaultScreen(d_));
    XImage* image = XCreateImage(d_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, static_cast<unsigned>(aw),
                                 static_cast<unsigned>(ah), 32, 0);
    if (!image) return;
    image->data = static_cast<char*>(malloc(static_cast<size_t>(image->bytes_per_line) * ah));
    bool direct = image->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                  visual->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < ah; ++y) {
      const uint32_t* row = whole.data() + static_cast<size_t>(y + oy) * ww + ox;
      if (direct) {
        memcpy(image->data + static_cast<size_t>(y) * image->bytes_per_line, row, static_cast<size_t>(aw) * 4);
      } else {
        for (int x = 0; x < aw; ++x) {
          uint32_t v = row[x];
          unsigned long px = 0;
          auto put = [&](unsigned long mask, uint32_t c) {
            if (!mask) return;
            int shift = 0;
            while (!((mask >> shift) & 1)) ++shift;
            int bits = 0;
            while ((mask >> (shift + bits)) & 1) ++bits;
            px |= (static_cast<unsigned long>(c >> (8 - std::min(bits, 8))) << shift) & mask;
          };
          put(visual->red_mask, (v >> 16) & 0xFF);
          put(visual->green_mask, (v >> 8) & 0xFF);
          put(visual->blue_mask, v & 0xFF);
          XPutPixel(image, x, y, px);
        }
      }
    }
    GC gc = XCreateGC(d_, s.xw, 0, nullptr);
    XPutImage(d_, s.xw, gc, image, 0, 0, 0, 0, static_cast<unsigned>(aw), static_cast<unsigned>(ah));
    XFreeGC(d_, gc);
    XDestroyImage(image);  // frees the data too
  }

  void Xor(const std::vector<RECT>& runs) {
    XGCValues v{};
    v.function = GXxor;
    v.subwindow_mode = IncludeInferiors;
    GC gc = XCreateGC(d_, DefaultRootWindow(d_), GCFunction | GCSubwindowMode, &v);
    for (const RECT& r : runs) {
      XSetForeground(d_, gc, static_cast<unsigned long>(r.bottom) & 0xFFFFFF);
      XFillRectangle(d_, DefaultRootWindow(d_), gc, r.left, r.top, static_cast<unsigned>(r.right - r.left), 1);
    }
    XFreeGC(d_, gc);
  }

  // A pointer grab confined to an input-only window of the rectangle, kept below every other.
  void ClipTo(const RECT* r) {
    if (confine_) {
      XUngrabPointer(d_, CurrentTime);
      XDestroyWindow(d_, confine_);
      confine_ = 0;
    }
    if (!r || r->right <= r->left || r->bottom <= r->top) return;
    XSetWindowAttributes a{};
    a.override_redirect = True;
    confine_ = XCreateWindow(d_, DefaultRootWindow(d_), r->left, r->top, static_cast<unsigned>(r->right - r->left),
                             static_cast<unsigned>(r->bottom - r->top), 0, 0, InputOnly, CopyFromParent,
                             CWOverrideRedirect, &a);
    XMapWindow(d_, confine_);
    XLowerWindow(d_, confine_);
    XSync(d_, False);
    XGrabPointer(d_, confine_, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, confine_, None, CurrentTime);
  }

  HWND WindowOfX(::Window xw, Shown* out) {
    std::lock_guard<std::mutex> guard(m_);
    for (auto& [h, s] : shown_)
      if (s.xw == xw) {
        *out = s;
        return h;
      }
    return nullptr;
  }

  void Handle(XEvent& e) {
    Shown s;
    HWND h = WindowOfX(e.xany.window, &s);
    switch (e.type) {
      case Expose:
        if (h && e.xexpose.count == 0) Paint(h);
        break;
      case MotionNotify: {
        while (XCheckTypedWindowEvent(d_, e.xany.window, MotionNotify, &e)) {
        }
        if (h) pel::user::MouseInput(WM_MOUSEMOVE, {s.area.left + e.xmotion.x, s.area.top + e.xmotion.y}, MouseKeys(e.xmotion.state));
        break;
      }
      case ButtonPress:
      case ButtonRelease: {
        if (!h) break;
        POINT p{s.area.left + e.xbutton.x, s.area.top + e.xbutton.y};
        unsigned b = e.xbutton.button;
        WPARAM keys = MouseKeys(e.xbutton.state);
        if (b == 4 || b == 5) {
          if (e.type == ButtonPress) {
            short turn = b == 4 ? 120 : -120;
            pel::user::MouseInput(WM_MOUSEWHEEL, p, MAKEWPARAM(keys, static_cast<WORD>(turn)));
          }
          break;
        }
        if (b < 1 || b > 3) break;
        // A click on a window of the manager's that is not active makes it so, as on the system.
        if (e.type == ButtonPress && s.managed) Activate(h);
        static const UINT down[] = {WM_LBUTTONDOWN, WM_MBUTTONDOWN, WM_RBUTTONDOWN};
        static const WPARAM mask[] = {MK_LBUTTON, MK_MBUTTON, MK_RBUTTON};
        UINT msg = down[b - 1];
        if (e.type == ButtonRelease) {
          msg += 1;
          keys &= ~mask[b - 1];
        } else {
          keys |= mask[b - 1];
          bool twice = b == lastButton_ && e.xbutton.time - lastTime_ <= 500 && std::abs(p.x - lastPoint_.x) <= 4 &&
                       std::abs(p.y - lastPoint_.y) <= 4;
          if (twice) msg += 2;
          lastButton_ = twice ? 0 : b;
          lastTime_ = e.xbutton.time;
          lastPoint_ = p;
        }
        pel::user::MouseInput(msg, p, keys);
        break;
      }
      case KeyPress:
      case KeyRelease:
        Key(e.xkey);
        break;
      case FocusIn:
        if (h && e.xfocus.detail != NotifyPointer) {
          xfocus_ = e.xfocus.window;
          if (xfocus_ == pending_) pending_ = 0;
        }
        if (pending_ && GetTickCount() - pendingAt_ >= kConfirmMs) pending_ = 0;  // a manager that refused
        // The manager gave another window the keys: the user's doing (its title bar clicked,
        // Alt+Tab), unless the manager has yet to give them to the window the layer asked for.
        // Until then it works through older events (a window gone, its focus passed on to the
        // one below, read by a loaded manager after the layer's ask was sent): the window asked
        // keeps the keys, however late the manager is.
        if (h && s.managed && e.xfocus.mode == NotifyNormal && e.xfocus.window != focused_) {
          if (pending_) AskActivation(pending_);
          else if (!Unclaimed()) Activate(h);
        }
        FocusInputMethod(e.xfocus.window, e.xfocus.detail, true);
        break;
      case FocusOut:
        if (e.xfocus.window == xfocus_ && e.xfocus.detail != NotifyPointer) xfocus_ = 0;
        FocusInputMethod(e.xfocus.window, e.xfocus.detail, false);
        break;
      case ConfigureNotify: {
        // Moved or resized by the manager or another client: the layer follows. The server is
        // asked where the window is now, since an event may be older than the layer's own last
        // move; what the layer asked for itself comes back equal and is no news.
        if (!h || e.xconfigure.window != s.xw || !s.mapped) break;
        ::Window root, child;
        int gx, gy, x, y;
        unsigned width, height, border, depth;
        if (!XGetGeometry(d_, s.xw, &root, &gx, &gy, &width, &height, &border, &depth) ||
            !XTranslateCoordinates(d_, s.xw, root, 0, 0, &x, &y, &child))
          break;
        RECT now{x, y, x + static_cast<int>(width), y + static_cast<int>(height)};
        if (EqualRect(&now, &s.area)) break;
        {
          std::lock_guard<std::mutex> guard(m_);
          auto it = shown_.find(h);
          if (it != shown_.end()) it->second.area = now;
        }
        PostMessageA(h, pel::user::kDisplayPlaceMessage, MAKEWPARAM(width, height),
                     MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
        break;
      }
      case MapNotify: {
        // Framed and shown by the manager: the active window is raised and focused now.
        if (!h || !s.managed || e.xmap.window != s.xw) break;
        bool active;
        {
          std::lock_guard<std::recursive_mutex> guard(G().lock);
          active = G().foreground == h;
        }
        if (active) Claim(s.xw, true);
        break;
      }
      case MappingNotify:
        // The keyboard was remapped (a layout or an input method's keys): the symbols are read
        // from the new map from now on.
        if (e.xmapping.request == MappingKeyboard || e.xmapping.request == MappingModifier)
          XRefreshKeyboardMapping(&e.xmapping);
        break;
      case DestroyNotify:
        // Another client destroyed it: it is made again when the window is next shown.
        if (h && e.xdestroywindow.window == s.xw) {
          std::lock_guard<std::mutex> guard(m_);
          shown_.erase(h);
        }
        break;
      case ClientMessage:
        // The window manager's close is the system menu's Close.
        if (h && e.xclient.message_type == protocols_ && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow_)
          PostMessageA(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    }
  }

  void Key(XKeyEvent& k) {
    bool down = k.type == KeyPress;
    // An auto-repeat arrives as a release and a press at the same time: the release is dropped.
    if (!down && XEventsQueued(d_, QueuedAfterReading)) {
      XEvent next;
      XPeekEvent(d_, &next);
      if (next.type == KeyPress && next.xkey.time == k.time && next.xkey.keycode == k.keycode) return;
    }
    HWND target = KeyTarget();
    if (down && im_) {
      auto ic = ics_.find(k.window);
      if (ic != ics_.end()) {
        char text[512];
        KeySym sym = 0;
        Status status = 0;
        int n = Xutf8LookupString(ic->second, &k, text, sizeof text - 1, &sym, &status);
        // A commit of the input method comes as a key press without a key.
        if (k.keycode == 0) {
          if ((status == XLookupChars || status == XLookupBoth) && n > 0 && target)
            Commit(target, Utf16OfUtf8(text, static_cast<size_t>(n)));
          return;
        }
      }
    }
    // A dropped composition ends before the key the window gets (a release may still be older
    // than the commit that follows an emptied preedit).
    if (down) SettleComposition(true);
    bool repeat = down && held_.count(k.keycode);
    if (down) held_.insert(k.keycode); else held_.erase(k.keycode);
    KeySym plain = XLookupKeysym(&k, 0);
    char buf[16];
    KeySym typed = 0;
    XLookupString(&k, buf, sizeof buf, &typed, nullptr);
    bool shift = (k.state & ShiftMask) != 0, ctrl = (k.state & ControlMask) != 0, alt = (k.state & Mod1Mask) != 0;
    WPARAM vk = KeyOf(plain);
    char16_t unit = 0;
    if (!vk) {
      unit = UnitOf(typed);
      if (unit >= 'a' && unit <= 'z') vk = unit - 32;
      else if (unit >= 'A' && unit <= 'Z') vk = unit;
      else if (unit) {
        // The 106-key layout decides which key gives a character; one it gives only with the
        // other Shift state (or not at all) comes as the character itself.
        vk = KeyGiving(unit, shift);
        if (!vk) vk = kPacketKey;
      } else if (plain >= XK_a && plain <= XK_z) {
        vk = plain - XK_a + 'A';
      }
      if (ctrl && plain >= XK_a && plain <= XK_z) vk = plain - XK_a + 'A';
    }
    if (!vk) return;
    LPARAM lp = 1 | (static_cast<LPARAM>((k.keycode - 8) & 0xFF) << 16) | pel::user::kDisplayKeyBit;
    if (alt) lp |= 1 << 29;
    if (shift) lp |= pel::user::kDisplayShiftBit;
    if (ctrl) lp |= pel::user::kDisplayControlBit;
    if (repeat || !down) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(1u << 31);
    UINT msg = (alt || vk == 0x79 || vk == 0x12) ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    if (ctrl && alt) msg = down ? WM_KEYDOWN : WM_KEYUP;
    WPARAM wp = vk == kPacketKey ? MAKEWPARAM(kPacketKey, unit) : vk;
    if (target) PostMessageA(target, msg, wp, lp);
  }

  void Activate(HWND h) {
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      if (G().foreground == h) return;
    }
    PostMessageA(h, pel::user::kDisplayActivateMessage, 0, static_cast<LPARAM>(GetTickCount()));
  }

  // What has the keys: the focus window of the foreground window's thread.
  HWND KeyTarget() {
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    HWND fg = G().foreground;
    auto it = fg ? G().windows.find(HandleValue(fg)) : G().windows.end();
    if (it == G().windows.end()) return nullptr;
    auto q = it->second->queue;
    return q->focus ? q->focus : q->active ? q->active : fg;
  }

  // ---- the input method (XIM), when XMODIFIERS names one.
  void OpenInputMethod() {
    const char* modifiers = getenv("XMODIFIERS");
    if (!modifiers || !strstr(modifiers, "@im=")) return;
    // The server is found for a UTF-8 locale; the process's own is put back once it is open.
    std::string saved = setlocale(LC_CTYPE, nullptr) ? setlocale(LC_CTYPE, nullptr) : "C";
    bool utf8 = setlocale(LC_CTYPE, "") && strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!utf8) utf8 = setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    if (utf8 && XSupportsLocale() && XSetLocaleModifiers("")) im_ = XOpenIM(d_, nullptr, nullptr, nullptr);
    setlocale(LC_CTYPE, saved.c_str());
    if (!im_) return;
    XIMStyles* styles = nullptr;
    if (!XGetIMValues(im_, XNQueryInputStyle, &styles, nullptr) && styles) {
      for (unsigned short i = 0; i < styles->count_styles; ++i) {
        XIMStyle s = styles->supported_styles[i];
        if (s == (XIMPreeditCallbacks | XIMStatusNothing)) style_ = s;
        if (!style_ && s == (XIMPreeditNothing | XIMStatusNothing)) fallback_ = s;
      }
      XFree(styles);
    }
    if (!style_) style_ = fallback_;
    if (!style_) {
      XCloseIM(im_);
      im_ = nullptr;
    }
  }

  // Xlib keeps every callback as one type and calls each with its own arguments.
  template <class F>
  static XIMProc AsProc(F f) {
    return reinterpret_cast<XIMProc>(reinterpret_cast<void (*)()>(f));
  }

  void AttachInputMethod(::Window xw, long baseMask) {
    if (!im_) return;
    XIC ic = nullptr;
    if (style_ & XIMPreeditCallbacks) {
      startCb_ = {reinterpret_cast<XPointer>(this), AsProc(&Backend::PreeditStart)};
      drawCb_ = {reinterpret_cast<XPointer>(this), AsProc(&Backend::PreeditDraw)};
      doneCb_ = {reinterpret_cast<XPointer>(this), AsProc(&Backend::PreeditDone)};
      caretCb_ = {reinterpret_cast<XPointer>(this), AsProc(&Backend::PreeditCaret)};
      XVaNestedList preedit = XVaCreateNestedList(0, XNPreeditStartCallback, &startCb_, XNPreeditDrawCallback, &drawCb_,
                                                  XNPreeditDoneCallback, &doneCb_, XNPreeditCaretCallback, &caretCb_,
                                                  nullptr);
      ic = XCreateIC(im_, XNInputStyle, style_, XNClientWindow, xw, XNFocusWindow, xw, XNPreeditAttributes, preedit,
                     nullptr);
      XFree(preedit);
    } else {
      ic = XCreateIC(im_, XNInputStyle, style_, XNClientWindow, xw, XNFocusWindow, xw, nullptr);
    }
    if (!ic) return;
    long mask = 0;
    if (!XGetICValues(ic, XNFilterEvents, &mask, nullptr)) XSelectInput(d_, xw, baseMask | mask);
    ics_[xw] = ic;
  }

  // A server composes for the one context it was told has the focus (and Xlib hands it only the
  // keys of a focused one): the context follows the X focus, never the order windows were made.
  void FocusInputMethod(::Window xw, int detail, bool in) {
    if (detail == NotifyPointer || detail == NotifyVirtual || detail == NotifyNonlinearVirtual) return;
    auto it = ics_.find(xw);
    if (it == ics_.end()) return;
    if (in) XSetICFocus(it->second); else XUnsetICFocus(it->second);
  }

  void DetachInputMethod(::Window xw) {
    auto it = ics_.find(xw);
    if (it == ics_.end()) return;
    XDestroyIC(it->second);
    ics_.erase(it);
  }

  static int PreeditStart(XIC, XPointer self, XPointer) {
    auto* b = reinterpret_cast<Backend*>(self);
    b->preedit_.clear();
    return -1;  // no limit on its length
  }
  static void PreeditDraw(XIC, XPointer self, XIMPreeditDrawCallbackStruct* d) {
    auto* b = reinterpret_cast<Backend*>(self);
    if (!d) return;
    std::u16string& p = b->preedit_;
    // The change counts characters; UTF-16 units stand for them outside the BMP too seldom to
    // matter for kana and kanji.
    size_t first = std::min<size_t>(static_cast<size_t>(std::max(d->chg_first, 0)), p.size());
    size_t length = std::min<size_t>(static_cast<size_t>(std::max(d->chg_length, 0)), p.size() - first);
    std::u16string inserted;
    if (d->text) {
      if (d->text->encoding_is_wchar)
        inserted = Utf16OfUtf32(d->text->string.wide_char, d->text->length);
      else if (d->text->string.multi_byte)
        inserted = Utf16OfUtf8(d->text->string.multi_byte, strlen(d->text->string.multi_byte));
    }
    p.replace(first, length, inserted);
    b->PreeditChanged();
  }
  static void PreeditDone(XIC, XPointer self, XPointer) {
    auto* b = reinterpret_cast<Backend*>(self);
    b->preedit_.clear();
    b->PreeditChanged();
  }
  static void PreeditCaret(XIC, XPointer, XIMPreeditCaretCallbackStruct*) {}

  // An emptied preedit is a cancel only when no commit follows soon: servers clear the preedit
  // just before they commit (in messages of their own, which may come in a later read), and
  // the commit must still find the composition and its reading.
  void PreeditChanged() {
    HWND target = KeyTarget();
    if (!target) return;
    if (preedit_.empty()) {
      if (composing_ && !cancelDue_) {
        cancelDue_ = true;
        cancelFetched_ = false;
        cancelAt_ = GetTickCount();
      }
      return;
    }
    SettleComposition(true);  // text after an emptied preedit, with no commit between, is a new one
    composing_ = true;
    imeTarget_ = target;
    Report(target, pel::user::ImeReport::Preedit, preedit_);
  }

  void Commit(HWND target, const std::u16string& text) {
    composing_ = cancelDue_ = false;
    if (Report(target, pel::user::ImeReport::Commit, text)) return;
    // A window without an open context gets the text as typed characters.
    for (char16_t unit : text)
      PostMessageA(target, WM_KEYDOWN, MAKEWPARAM(kPacketKey, unit), 1 | pel::user::kDisplayKeyBit);
  }

  // An emptied preedit that no commit followed within the grace time (or before a key the
  // window handles itself, or before new text) was a cancel.
  void SettleComposition(bool now) {
    if (!cancelDue_) return;
    if (!now && GetTickCount() - cancelAt_ < kCommitGraceMs) return;
    cancelDue_ = composing_ = false;
    if (imeTarget_) Report(imeTarget_, pel::user::ImeReport::Cancel, {});
  }

  static bool Report(HWND target, pel::user::ImeReport kind, const std::u16string& text) {
    pel::user::ImeReportHandler h = g_imeReport;
    return h && h(target, kind, text.data(), text.size());
  }

  Display* d_ = nullptr;
  int screenW_ = 0, screenH_ = 0;
  Atom protocols_ = 0, deleteWindow_ = 0, netName_ = 0, utf8_ = 0;
  Atom windowType_ = 0, typeDialog_ = 0, typeNormal_ = 0, motifHints_ = 0, userTime_ = 0, activeWindow_ = 0, wmCheck_ = 0;
  int wake_ = -1;
  std::thread::id thread_;
  std::mutex m_;
  std::map<HWND, Shown> shown_;
  ::Window focused_ = 0;  // the window the layer gave the keys, or asked the manager to
  ::Window xfocus_ = 0;   // the window of ours that has them, by the server's last word
  ::Window pending_ = 0;  // asked of the manager, not yet given by it
  DWORD pendingAt_ = 0;
  std::set<HWND> notices_, paints_, gone_;
  std::vector<int> syncs_;
  std::vector<std::vector<RECT>> overlay_;
  int shape_ = 32512, shapeShown_ = -1;
  bool clipAsked_ = false, clipOn_ = false, warpAsked_ = false;
  RECT clip_{};
  POINT warp_{};
  Cursor cursor_ = 0;
  ::Window confine_ = 0;
  std::set<unsigned> held_;
  XIM im_ = nullptr;
  XIMStyle style_ = 0, fallback_ = 0;
  XIMCallback startCb_{}, drawCb_{}, doneCb_{}, caretCb_{};
  std::map<::Window, XIC> ics_;
  std::u16string preedit_;
  bool composing_ = false, cancelDue_ = false, cancelFetched_ = false;
  DWORD cancelAt_ = 0;
  HWND imeTarget_ = nullptr;
  unsigned lastButton_ = 0;
  Time lastTime_ = 0;
  POINT lastPoint_{};
};

Backend* B() {
  static Backend* b = [] {
    const char* display = getenv("DISPLAY");
    const char* headless = getenv("PELLUCRANE_HEADLESS");
    if (!display || !*display || (headless && strcmp(headless, "1") == 0)) return static_cast<Backend*>(nullptr);
    auto* made = new Backend;
    if (made->ok()) return made;
    delete made;
    return static_cast<Backend*>(nullptr);
  }();
  return b;
}

}  // namespace

namespace pel::user {

bool DisplayConnected() { return B() != nullptr; }
unsigned long DisplayWindowOf(HWND top) { return B() ? B()->WindowOf(top) : 0; }
void DisplaySync() {
  if (B()) B()->Sync();
}
void SetSurfaceReader(SurfaceReader reader) { g_reader = reader; }
void SetSurfaceForgetter(SurfaceForgetter forget) { g_forget = forget; }
void SetImeReportHandler(ImeReportHandler handler) { g_imeReport = handler; }
void SurfacePainted(HWND top) {
  if (B() && top) B()->Painted(top);
}
void DesktopDrawn(const uint32_t* pixels, int width, int height) {
  if (B() && pixels && width > 0 && height > 0) B()->Overlay(pixels, width, height);
}
void DisplayCursorShape(int standardId) {
  if (B()) B()->Shape(standardId);
}
void DisplayNotice(HWND hwnd) {
  if (B() && hwnd) B()->Notice(hwnd);
}
void DisplayGone(HWND hwnd) {
  if (B() && hwnd) B()->Gone(hwnd);
  if (SurfaceForgetter forget = g_forget; forget && hwnd) forget(hwnd);
}
bool DisplayScreenSize(int* width, int* height) {
  if (!B()) return false;
  *width = B()->width();
  *height = B()->height();
  return true;
}
void DisplayClipPointer(const RECT* rect) {
  if (B()) B()->Clip(rect);
}
void DisplayWarpPointer(POINT screen) {
  if (B()) B()->Warp(screen);
}

}  // namespace pel::user
