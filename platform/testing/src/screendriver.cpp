#include "pel/screendriver.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>

#include "gdi/surface.h"
#include "user/commctrl.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/queuequery.h"
#include "win32/codepage.h"
#include "win32/system.h"
#include "win32/thread.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace pel::testing {

namespace {

Display* D(void* d) { return static_cast<Display*>(d); }

// How long a key or click is given to take effect before it counts as lost: an answer comes in
// tens of milliseconds, and a window that lost them all must still be put through soon.
constexpr int kAnswerMs = 1000;

// Waits on a condition, a little at a time: the window's thread answers at its own pace.
bool Await(const std::function<bool()>& done, int ms = 3000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    Sleep(10);
  }
  return done();
}

std::string TextOf(HWND h) {
  // WM_GETTEXT, sent: it is served by the window's own thread.
  int n = static_cast<int>(SendMessageA(h, WM_GETTEXTLENGTH, 0, 0));
  std::string text(static_cast<size_t>(std::max(n, 0)) + 1, '\0');
  int got = static_cast<int>(SendMessageA(h, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

std::string ClassOf(HWND h) {
  char cls[64] = {};
  GetClassNameA(h, cls, sizeof cls);
  return cls;
}

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongA(h, GWL_STYLE)); }

bool Usable(HWND h) { return IsWindowVisible(h) && IsWindowEnabled(h); }

// At most `bytes` of CP932 text, never half a character (a cut one spoils the whole line).
std::string Cut(const std::string& text, size_t bytes) {
  size_t end = 0;
  while (end < text.size()) {
    size_t step = pel::cp932::IsLeadByte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
    if (end + step > bytes) break;
    end += step;
  }
  return text.substr(0, end);
}

std::string Name(HWND h) {
  std::string text = TextOf(h);
  std::string out = ClassOf(h) + " " + std::to_string(GetDlgCtrlID(h));
  if (!text.empty()) out += " \"" + Cut(text, 40) + "\"";
  return out;
}

POINT Centre(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The descendants of `top` in z-order, parents before their children.
void Walk(HWND parent, std::vector<HWND>* out) {
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    out->push_back(c);
    Walk(c, out);
  }
}

// ---- controls a dialog draws in its own window (the navigator's kit): no window of their own,
// they hold the focus through the dialog's. The dialog describes them when asked by the
// registered message "PelDialogItem": wParam n the n-th item in its own order, (WPARAM)-1 the
// item holding the focus; lParam a RECT for its screen rectangle; the answer its id in the low
// word and these flags, 0 for none.
constexpr LRESULT kItemExists = 0x10000, kItemWindowless = 0x20000, kItemTabStop = 0x40000, kItemUsable = 0x100000;

UINT ItemMessage() {
  static const UINT message = RegisterWindowMessageA("PelDialogItem");
  return message;
}

bool DescribesItems(HWND dialog) { return SendMessageA(dialog, ItemMessage(), 0, 0) & kItemExists; }

// A tab stop: a control, or a windowless item of `h`, its dialog.
struct Stop {
  HWND h = nullptr;
  int item = -1;  // the windowless item's id
  RECT rect{};
  bool Windowless() const { return item >= 0; }
  bool operator==(const Stop& o) const { return h == o.h && item == o.item; }
};

std::string Name(const Stop& s) {
  return s.Windowless() ? "the windowless item " + std::to_string(s.item) + " of " + Name(s.h) : Name(s.h);
}

void TabStops(HWND parent, std::vector<Stop>* order);

// The tab stops of a dialog that describes its items, in its own order (that of its Tab).
void ItemStops(HWND dialog, std::vector<Stop>* order) {
  for (WPARAM n = 0; n < 4096; ++n) {
    RECT r{};
    const LRESULT answer = SendMessageA(dialog, ItemMessage(), n, reinterpret_cast<LPARAM>(&r));
    if (!(answer & kItemExists)) return;
    const int id = LOWORD(answer);
    if (answer & kItemWindowless) {
      if (answer & kItemTabStop) order->push_back({dialog, id, r});
      continue;
    }
    HWND h = nullptr;
    for (HWND c = GetWindow(dialog, GW_CHILD); c && !h; c = GetWindow(c, GW_HWNDNEXT)) {
      RECT cr{};
      GetWindowRect(c, &cr);
      if (GetDlgCtrlID(c) == id && EqualRect(&cr, &r)) h = c;
    }
    if (!h) continue;
    if ((GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(h)) {
      TabStops(h, order);
      continue;
    }
    if (answer & kItemTabStop) order->push_back({h, -1, r});
  }
}

// The tab stops as the dialog manager defines them: controls in z-order, descending into
// controls that hold controls (WS_EX_CONTROLPARENT) that are usable.
void TabStops(HWND parent, std::vector<Stop>* order) {
  if (DescribesItems(parent)) return ItemStops(parent, order);
  for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if ((GetWindowLongA(c, GWL_EXSTYLE) & WS_EX_CONTROLPARENT) && Usable(c)) {
      TabStops(c, order);
      continue;
    }
    if ((StyleOf(c) & WS_TABSTOP) && Usable(c)) order->push_back({c});
  }
}

// The windowed tab stops alone.
void TabStops(HWND parent, std::vector<HWND>* order) {
  std::vector<Stop> all;
  TabStops(parent, &all);
  for (const Stop& s : all)
    if (!s.Windowless()) order->push_back(s.h);
}

}  // namespace

bool HasWindowlessItem(HWND dialog, int id) {
  for (WPARAM n = 0; n < 4096; ++n) {
    const LRESULT answer = SendMessageA(dialog, ItemMessage(), n, 0);
    if (!(answer & kItemExists)) return false;
    if ((answer & kItemWindowless) && (answer & kItemUsable) && LOWORD(answer) == static_cast<WORD>(id)) return true;
  }
  return false;
}

namespace {

// ---- the hold on the windows under test: commands of push buttons are noted and held back,
// and the focus of the window's thread is asked from that thread.

std::mutex g_lock;
std::map<HWND, WNDPROC> g_procs;
std::vector<std::pair<HWND, WORD>> g_commands;  // (parent, id) of held commands
UINT g_focusQuery = 0;

bool IsPushButton(HWND h) {
  if (ClassOf(h) != WC_BUTTONA) return false;
  DWORD type = StyleOf(h) & BS_TYPEMASK;
  return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

LRESULT CALLBACK HoldProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC old;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_procs.find(h);
    if (it == g_procs.end()) return DefWindowProcA(h, msg, wParam, lParam);
    old = it->second;
  }
  if (msg == g_focusQuery) return reinterpret_cast<LRESULT>(GetFocus());
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    HWND from = reinterpret_cast<HWND>(lParam);
    {
      std::lock_guard<std::mutex> guard(g_lock);
      g_commands.push_back({h, LOWORD(wParam)});
    }
    if (!from || IsPushButton(from)) return 0;
  }
  return CallWindowProcA(old, h, msg, wParam, lParam);
}

class Hold {
 public:
  Hold() {
    if (!g_focusQuery) g_focusQuery = RegisterWindowMessageA("PelScreenDriverFocus");
    std::lock_guard<std::mutex> guard(g_lock);
    g_commands.clear();
  }
  ~Hold() {
    for (HWND h : held_) {
      WNDPROC old;
      {
        std::lock_guard<std::mutex> guard(g_lock);
        old = g_procs[h];
      }
      if (IsWindow(h)) SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
      std::lock_guard<std::mutex> guard(g_lock);
      g_procs.erase(h);
    }
  }
  void Add(HWND h) {
    if (!h || std::find(held_.begin(), held_.end(), h) != held_.end()) return;
    std::lock_guard<std::mutex> guard(g_lock);
    g_procs[h] = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(h, GWLP_WNDPROC));
    held_.push_back(h);
    SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HoldProc));
  }
  HWND Focus(HWND anyHeld) const { return reinterpret_cast<HWND>(SendMessageA(anyHeld, g_focusQuery, 0, 0)); }
  bool Commanded(HWND parent, WORD id) const {
    std::lock_guard<std::mutex> guard(g_lock);
    return std::find(g_commands.begin(), g_commands.end(), std::make_pair(parent, id)) != g_commands.end();
  }
  void Forget() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_commands.clear();
  }

 private:
  std::vector<HWND> held_;
};

}  // namespace

// ---- X input

ScreenDriver::ScreenDriver() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  int event, error, major, minor;
  if (!XTestQueryExtension(d, &event, &error, &major, &minor)) {
    XCloseDisplay(d);
    return;
  }
  display_ = d;
  int low, high, per;
  XDisplayKeycodes(d, &low, &high);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &per);
  for (int k = high; k >= low && map; --k) {
    bool empty = true;
    for (int i = 0; i < per; ++i) empty = empty && map[(k - low) * per + i] == NoSymbol;
    if (empty) {
      spare_ = static_cast<unsigned>(k);
      break;
    }
  }
  if (map) XFree(map);
}

ScreenDriver::~ScreenDriver() {
  if (display_) XCloseDisplay(D(display_));
}

void ScreenDriver::Move(POINT p) {
  if (!display_) return;
  XTestFakeMotionEvent(D(display_), -1, p.x, p.y, CurrentTime);
  XSync(D(display_), False);
}

void ScreenDriver::Click(POINT p, int button) {
  if (!display_) return;
  Move(p);
  Sleep(30);  // the pointer's arrival is its own event: a click never comes with it
  XTestFakeButtonEvent(D(display_), static_cast<unsigned>(button), True, CurrentTime);
  XSync(D(display_), False);
  Sleep(20);
  XTestFakeButtonEvent(D(display_), static_cast<unsigned>(button), False, CurrentTime);
  XSync(D(display_), False);
}

unsigned ScreenDriver::KeycodeOf(unsigned long keysym, bool* shifted) {
  Display* d = D(display_);
  *shifted = false;
  KeyCode code = XKeysymToKeycode(d, keysym);
  if (code) {
    *shifted = XkbKeycodeToKeysym(d, code, 0, 0) != keysym && XkbKeycodeToKeysym(d, code, 0, 1) == keysym;
    return code;
  }
  if (!spare_) return 0;
  // Put on the spare key; the window's side reads the new map when told of the change.
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(d, static_cast<int>(spare_), 2, both, 1);
  XSync(d, False);
  Sleep(50);
  return spare_;
}

void ScreenDriver::Key(const std::string& name, unsigned mods) {
  if (!display_) return;
  if (getenv("PEL_DRIVE_TRACE")) {
    Window focus;
    int revert;
    XGetInputFocus(D(display_), &focus, &revert);
    fprintf(stderr, "key %s mods %u (X focus 0x%lx)\n", name.c_str(), mods, focus);
  }
  Display* d = D(display_);
  KeySym sym = XStringToKeysym(name.c_str());
  if (sym == NoSymbol && name.size() == 1) sym = static_cast<unsigned char>(name[0]);
  bool shifted = false;
  unsigned code = KeycodeOf(sym, &shifted);
  if (!code) return;
  std::vector<KeyCode> held;
  auto hold = [&](KeySym modifier) {
    KeyCode m = XKeysymToKeycode(d, modifier);
    if (!m) return;
    XTestFakeKeyEvent(d, m, True, CurrentTime);
    held.push_back(m);
  };
  if (mods & kControl) hold(XK_Control_L);
  if (mods & kAlt) hold(XK_Alt_L);
  if ((mods & kShift) || shifted) hold(XK_Shift_L);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  for (auto it = held.rbegin(); it != held.rend(); ++it) XTestFakeKeyEvent(d, *it, False, CurrentTime);
  XSync(d, False);
  Sleep(15);
}

void ScreenDriver::Type(const std::string& ascii) {
  for (char c : ascii) Key(std::string(1, c));
}

RECT ScreenDriver::Placed(HWND top) {
  RECT r{};
  unsigned long xw = pel::user::DisplayWindowOf(top);
  if (!display_ || !xw) return r;
  Display* d = D(display_);
  ::Window root, child;
  int gx, gy, x, y;
  unsigned w, h, border, depth;
  if (!XGetGeometry(d, xw, &root, &gx, &gy, &w, &h, &border, &depth) ||
      !XTranslateCoordinates(d, xw, root, 0, 0, &x, &y, &child))
    return r;
  return RECT{x, y, x + static_cast<int>(w), y + static_cast<int>(h)};
}

std::vector<uint32_t> ScreenDriver::Grab(const RECT& s) {
  std::vector<uint32_t> out;
  if (!display_ || s.right <= s.left || s.bottom <= s.top) return out;
  Display* d = D(display_);
  XImage* image = XGetImage(d, DefaultRootWindow(d), s.left, s.top, static_cast<unsigned>(s.right - s.left),
                            static_cast<unsigned>(s.bottom - s.top), AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < s.bottom - s.top; ++y)
    for (int x = 0; x < s.right - s.left; ++x) out.push_back(static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

namespace {

// The name of an X window, or of the first named one inside it (a manager's frame holds the
// client's window).
std::string NameWithin(Display* d, ::Window w, int depth) {
  // In any encoding (a Japanese title is no Latin-1 string).
  XTextProperty property{};
  if (XGetWMName(d, w, &property) && property.value) {
    char** list = nullptr;
    int n = 0;
    std::string s;
    if (Xutf8TextPropertyToTextList(d, &property, &list, &n) >= Success && n > 0 && list) s = list[0];
    if (list) XFreeStringList(list);
    XFree(property.value);
    if (!s.empty()) return s;
  }
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::string found;
  if (depth > 0 && XQueryTree(d, w, &root, &parent, &children, &n))
    for (unsigned i = 0; i < n && found.empty(); ++i) found = NameWithin(d, children[i], depth - 1);
  if (children) XFree(children);
  return found;
}

// The layer's top-level window an X window shows, if it is one.
HWND LayerWindowOf(unsigned long xw) {
  struct Find {
    unsigned long xw;
    HWND found;
  } f{xw, nullptr};
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        if (pel::user::DisplayWindowOf(h) != f->xw) return TRUE;
        f->found = h;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&f));
  return f.found;
}

}  // namespace

bool ScreenDriver::Covered(HWND top, std::string* by) {
  unsigned long xw = pel::user::DisplayWindowOf(top);
  if (!display_ || !xw) return false;
  Display* d = D(display_);
  const ::Window rootWindow = DefaultRootWindow(d);
  // The root's child holding the window: the manager's frame, or the window itself.
  ::Window frame = xw;
  for (;;) {
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, frame, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == rootWindow || !parent) break;
    frame = parent;
  }
  const RECT placed = Placed(top);
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, rootWindow, &root, &parent, &children, &n)) return false;
  bool covered = false, above = false;  // bottom first: what follows the frame lies over it
  for (unsigned i = 0; i < n && !covered; ++i) {
    if (children[i] == frame) {
      above = true;
      continue;
    }
    XWindowAttributes a{};
    if (!above || !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.c_class != InputOutput)
      continue;
    RECT r{a.x, a.y, a.x + a.width + 2 * a.border_width, a.y + a.height + 2 * a.border_width}, both;
    if (!IntersectRect(&both, &r, &placed)) continue;
    // A window of the layer's own that stays above all (a tip) is above by right.
    HWND layer = a.override_redirect ? LayerWindowOf(children[i]) : nullptr;
    if (layer && (GetWindowLongA(layer, GWL_EXSTYLE) & WS_EX_TOPMOST)) continue;
    covered = true;
    if (by) {
      char hex[32];
      snprintf(hex, sizeof hex, "0x%lx", children[i]);
      *by = std::string("X window ") + hex;
      const std::string name = NameWithin(d, children[i], 3);
      if (!name.empty()) *by += " \"" + name + "\"";
      if (layer) *by += " (the layer's " + ClassOf(layer) + " \"" + TextOf(layer) + "\")";
    }
  }
  if (children) XFree(children);
  return covered;
}

bool ScreenDriver::ShowsSurface(HWND top, std::string* why, int waitMs) {
  std::string last;
  bool same = Await(
      [&] {
        pel::user::DisplaySync();
        RECT placed = Placed(top), window{};
        GetWindowRect(top, &window);
        std::vector<uint32_t> surface;
        int sw = 0, sh = 0;
        if (IsRectEmpty(&placed)) return last = "not on the display", false;
        if (!pel::gdi::CopySurface(top, &surface, &sw, &sh)) return last = "no surface", false;
        // The X window lies where the layer has that part of the window.
        const int ox = placed.left - window.left, oy = placed.top - window.top;
        if (ox < 0 || oy < 0 || placed.right - window.left > sw || placed.bottom - window.top > sh)
          return last = "the X window is not over the window's place", false;
        // Only what is on the screen can be read back.
        Display* d = D(display_);
        RECT screen{0, 0, DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d))}, seen;
        IntersectRect(&seen, &placed, &screen);
        std::vector<uint32_t> shown = Grab(seen);
        const int w = seen.right - seen.left;
        if (shown.empty()) return last = "no screenshot", false;
        int differ = 0;
        POINT first{-1, -1};
        for (int y = seen.top; y < seen.bottom; ++y)
          for (int x = seen.left; x < seen.right; ++x) {
            uint32_t a = shown[static_cast<size_t>(y - seen.top) * w + (x - seen.left)];
            uint32_t b = surface[static_cast<size_t>(y - window.top) * sw + (x - window.left)] & 0xFFFFFF;
            if (a != b && differ++ == 0) first = {x - placed.left, y - placed.top};
          }
        if (!differ) return true;
        last = std::to_string(differ) + " pixels differ, the first at " + std::to_string(first.x) + "," +
               std::to_string(first.y) + " of the X window";
        return false;
      },
      waitMs);
  if (!same && why) *why = last;
  return same;
}

// ---- the checks

namespace {

struct Run {
  ScreenDriver& x;
  HWND top;
  const DriveOptions& options;
  std::string title;
  std::vector<DriveRow> rows;
  Hold* hold = nullptr;

  DriveRow& Row(const std::string& check) {
    for (DriveRow& r : rows)
      if (r.check == check) return r;
    rows.push_back({title, check, 0, {}});
    return rows.back();
  }

  HWND Focus() { return hold ? hold->Focus(top) : nullptr; }
  // The focus as a stop: a windowless item when the focused dialog holds it for one.
  Stop FocusStop() {
    Stop s{Focus()};
    if (s.h) {
      const LRESULT answer = SendMessageA(s.h, ItemMessage(), static_cast<WPARAM>(-1), 0);
      if ((answer & kItemExists) && (answer & kItemWindowless)) s.item = LOWORD(answer);
    }
    return s;
  }
  bool Holds(const Stop& want) {
    if (!want.Windowless()) return Holds(want.h) && !FocusStop().Windowless();
    return FocusStop() == want;
  }
  bool FocusOn(const Stop& want, int ms) {
    return Await([&] { return Holds(want); }, ms);
  }

  // The focus on `want`, or inside it (a drop-down combo box gives it to its edit).
  bool Holds(HWND want) {
    HWND f = Focus();
    return f && (f == want || IsChild(want, f));
  }
  bool FocusOn(HWND want, int ms = 2000) {
    return Await([&] { return Holds(want); }, ms);
  }

  // The X focus on the window, as a click on its caption would give it, once its program has
  // settled, as a person would wait for it: a window it brings forward itself meanwhile (a
  // dialog that takes the focus when its first query is done) comes up over this one by right.
  bool Activate() {
    const DWORD thread = GetWindowThreadProcessId(top, nullptr);
    Await([&] { return pel::user::ThreadIdleFor(thread) >= 50; }, 3000);
    SetForegroundWindow(top);
    return Await([&] { return GetForegroundWindow() == top; }, 2000);
  }

  void Screen() {
    DriveRow& row = Row("screen");
    row.tried++;
    std::string why;
    if (!x.ShowsSurface(top, &why)) row.faults.push_back("the display does not show the window as drawn: " + why);
  }

  bool IsSheet() { return SendMessageA(top, PSM_GETCURRENTPAGEHWND, 0, 0) != 0 && PageCount() > 0; }
  HWND Page() { return reinterpret_cast<HWND>(SendMessageA(top, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  int PageCount() {
    int n = 0;
    while (n < 64 && SendMessageA(top, PSM_INDEXTOHWND, static_cast<WPARAM>(n), 0)) ++n;
    return n;
  }
  HWND Tab() {
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == WC_TABCONTROLA && IsWindowVisible(c)) return c;
    return nullptr;
  }

  // A page change by pointer leaves the window and its X window where they were.
  bool TurnPage(const std::function<void()>& press, const std::string& what) {
    DriveRow& row = Row("creep");
    HWND before = Page();
    RECT placed = x.Placed(top), window{};
    GetWindowRect(top, &window);
    press();
    if (!Await([&] { return Page() != before; }, 2000)) return false;  // the page kept it: not tried
    row.tried++;
    // The manager has had its say when the display has answered.
    Sleep(100);
    pel::user::DisplaySync();
    RECT placedAfter = x.Placed(top), windowAfter{};
    GetWindowRect(top, &windowAfter);
    auto text = [](const RECT& r) {
      return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
             std::to_string(r.bottom - r.top);
    };
    if (!EqualRect(&placed, &placedAfter))
      row.faults.push_back(what + ": the X window moved from " + text(placed) + " to " + text(placedAfter));
    if (!EqualRect(&window, &windowAfter))
      row.faults.push_back(what + ": the window moved from " + text(window) + " to " + text(windowAfter));
    return true;
  }

  void Creep() {
    if (!IsSheet()) return;
    HWND next = GetDlgItem(top, ID_PSNEXT), back = GetDlgItem(top, ID_PSBACK);
    if (next && Usable(next)) {
      if (TurnPage([&] { x.Click(Centre(next)); }, "Next")) {
        HWND b = GetDlgItem(top, ID_PSBACK);
        if (b && Usable(b)) TurnPage([&] { x.Click(Centre(b)); }, "Back");
      }
      return;
    }
    (void)back;
    HWND tab = Tab();
    int n = tab ? static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0)) : 0;
    int from = tab ? static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)) : 0;
    for (int i = 0; i < n; ++i) {
      int to = (from + 1 + i) % n;
      RECT r{};
      SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&r));
      POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      ClientToScreen(tab, &p);
      TurnPage([&] { x.Click(p); }, "tab " + std::to_string(to));
    }
  }

  // The controls of the window now: those of the page shown, the sheet's own.
  std::vector<HWND> Controls() {
    std::vector<HWND> all, out;
    Walk(top, &all);
    for (HWND h : all) {
      bool shown = true;
      for (HWND p = h; p && p != top; p = GetParent(p)) shown = shown && IsWindowVisible(p);
      if (shown) out.push_back(h);
    }
    return out;
  }

  void HoldParents(const std::vector<HWND>& controls) {
    hold->Add(top);
    for (HWND h : controls)
      if (HWND p = GetParent(h)) hold->Add(p);
  }

  void Typing(const std::vector<HWND>& controls) {
    for (HWND e : controls) {
      if (ClassOf(e) != WC_EDITA || !Usable(e) || (StyleOf(e) & ES_READONLY)) continue;
      const std::string before = TextOf(e);
      const DWORD style = StyleOf(e);
      const bool digits = style & ES_NUMBER;
      RECT er{};
      GetWindowRect(e, &er);
      {
        DriveRow& row = Row("type");
        row.tried++;
        x.Click(Centre(e));
        if (!FocusOn(e)) {
          row.faults.push_back(Name(e) + ": a click at its centre did not give it the focus");
          continue;
        }
        std::vector<uint32_t> shownBefore = x.Grab(er);
        x.Key("Home");
        x.Key("End", ScreenDriver::kShift);
        // Capitals and digits: the test input method composes lower-case letters only. Never the
        // text it holds (a field of the current hour holds 7 from seven to eight o'clock), whose
        // typing would show nothing new.
        std::string typed = digits ? (before == "7" ? "8" : "7") : (before == "PEL7Q" ? "PEL8Q" : "PEL7Q");
        x.Type(typed);
        size_t limit = static_cast<size_t>(SendMessageA(e, EM_GETLIMITTEXT, 0, 0));
        std::string want = typed.substr(0, std::min(limit, typed.size()));
        if (style & ES_LOWERCASE) for (char& c : want) c = static_cast<char>(tolower(c));
        if (!Await([&] { return TextOf(e) == want; }, 2000))
          row.faults.push_back(Name(e) + ": typed \"" + typed + "\", holds \"" + TextOf(e) + "\"");
        else if (!x.ShowsSurface(top, nullptr, 2000) || x.Grab(er) == shownBefore)
          row.faults.push_back(Name(e) + ": the typed text is not shown on the display");
      }
      if (!digits && !(style & ES_PASSWORD)) {
        DriveRow& row = Row("japanese");
        row.tried++;
        const char* modifiers = getenv("XMODIFIERS");
        if (!options.japanese) {
          row.tried--;
        } else if (!modifiers || !strstr(modifiers, "@im=")) {
          row.faults.push_back(Name(e) + ": no input method on the display (XMODIFIERS)");
        } else {
          x.Key("Home");
          x.Key("End", ScreenDriver::kShift);
          x.Type("kana");
          x.Key("Return");
          const std::string want = "\u304b\u306a";  // CP932, as every narrow literal here
          if (!Await([&] { return TextOf(e) == want; }, 3000))
            row.faults.push_back(Name(e) + ": \"kana\" through the input method holds \"" + TextOf(e) + "\"");
        }
      }
      SendMessageA(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(before.c_str()));
      Interrupted("typing into " + Name(e));
    }
  }

  // The check states of a button's siblings (a click on a radio button unchecks the others).
  static std::vector<std::pair<HWND, LRESULT>> States(HWND b) {
    std::vector<std::pair<HWND, LRESULT>> out;
    for (HWND c = GetWindow(GetParent(b), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (ClassOf(c) == WC_BUTTONA) out.push_back({c, SendMessageA(c, BM_GETCHECK, 0, 0)});
    return out;
  }

  // The buttons put back as they were, the parent told as clicks would tell it (so that what the
  // window enabled or checked by them follows them back, and its data stays valid).
  static void Restore(const std::vector<std::pair<HWND, LRESULT>>& states) {
    for (const auto& [c, state] : states) {
      if (SendMessageA(c, BM_GETCHECK, 0, 0) == state) continue;
      SendMessageA(c, BM_SETCHECK, static_cast<WPARAM>(state), 0);
      if (state == BST_UNCHECKED && (StyleOf(c) & BS_TYPEMASK) == BS_AUTORADIOBUTTON) continue;
      SendMessageA(GetParent(c), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), reinterpret_cast<LPARAM>(c));
    }
  }

  // A window the program brought up over the one driven (a message box about the data): noted,
  // and closed so that the drive goes on.
  void Interrupted(const std::string& after) {
    if (IsWindowEnabled(top)) return;
    struct Found {
      HWND top, h = nullptr;
    } found{top};
    EnumThreadWindows(
        GetWindowThreadProcessId(top, nullptr),
        [](HWND h, LPARAM p) -> BOOL {
          auto* f = reinterpret_cast<Found*>(p);
          if (h != f->top && IsWindowVisible(h) && IsWindowEnabled(h) && !(StyleOf(h) & WS_CHILD)) {
            f->h = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    Row("screen").faults.push_back("after " + after + " the program brought up \"" + (found.h ? TextOf(found.h) : "?") +
                                   "\"");
    for (int id : {IDCANCEL, IDNO, IDOK})
      if (found.h && IsWindow(found.h) && GetDlgItem(found.h, id))
        SendMessageA(found.h, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(found.h, id)));
    Await([&] { return IsWindowEnabled(top) != FALSE; }, 2000);
  }

  void Clicks(const std::vector<HWND>& controls) {
    for (HWND b : controls) {
      if (ClassOf(b) != WC_BUTTONA || !Usable(b)) continue;
      DWORD type = StyleOf(b) & BS_TYPEMASK;
      if (type == BS_GROUPBOX) continue;
      DriveRow& row = Row("click");
      row.tried++;
      hold->Forget();
      const LRESULT state = SendMessageA(b, BM_GETCHECK, 0, 0);
      const auto states = States(b);
      x.Click(Centre(b));
      HWND parent = GetParent(b);
      WORD id = static_cast<WORD>(GetDlgCtrlID(b));
      bool answered = Await(
          [&] { return hold->Commanded(parent, id) || SendMessageA(b, BM_GETCHECK, 0, 0) != state; }, kAnswerMs);
      if (!answered) row.faults.push_back(Name(b) + ": a click at its centre neither changed it nor sent its command");
      Restore(states);
      Interrupted("a click on " + Name(b));
    }
  }

  void TabOrder() {
    if (ClassOf(top) != "#32770") return;
    std::vector<Stop> all, stops;
    TabStops(top, &all);
    // A control that passes the focus on when given it (a list only to be read) is no stop. A
    // windowless item cannot be given the focus from outside: it is met by Tab alone.
    for (const Stop& c : all) {
      if (c.Windowless()) {
        stops.push_back(c);
        continue;
      }
      SendMessageA(top, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c.h), TRUE);
      if (FocusOn(c, 300)) stops.push_back(c);
    }
    // From the first stop with a window of its own.
    auto first = std::find_if(stops.begin(), stops.end(), [](const Stop& s) { return !s.Windowless(); });
    if (stops.size() < 2 || first == stops.end()) return;
    std::rotate(stops.begin(), first, stops.end());
    DriveRow& row = Row("tab");
    row.tried++;
    // Every Tab goes on to the next, until one that takes the Tab itself.
    SendMessageA(top, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(stops[0].h), TRUE);
    if (!FocusOn(stops[0], kAnswerMs)) {
      row.faults.push_back("the first tab stop " + Name(stops[0]) + " took no focus");
      return;
    }
    for (size_t i = 0; i < stops.size(); ++i) {
      const Stop& at = stops[i];
      const Stop& want = stops[(i + 1) % stops.size()];
      if (!at.Windowless()) {
        LRESULT code = SendMessageA(at.h, WM_GETDLGCODE, VK_TAB, 0);
        if (code & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) break;
      }
      x.Key("Tab");
      if (!FocusOn(want, kAnswerMs)) {
        Stop got = FocusStop();
        row.faults.push_back("Tab from " + Name(at) + " went to " + (got.h ? Name(got) : std::string("nothing")) +
                             ", not " + Name(want));
        return;
      }
    }
  }

  // The letter after the single '&' of a control's text, 0 for none.
  static char MnemonicOf(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (pel::cp932::IsLeadByte(static_cast<unsigned char>(text[i]))) { ++i; continue; }
      if (text[i] != '&') continue;
      if (text[i + 1] == '&') { ++i; continue; }
      unsigned char c = static_cast<unsigned char>(text[i + 1]);
      return c < 0x80 && isalnum(c) ? static_cast<char>(tolower(c)) : 0;
    }
    return 0;
  }

  void Mnemonics(const std::vector<HWND>& controls) {
    if (ClassOf(top) != "#32770") return;
    std::map<char, std::vector<HWND>> by;
    for (HWND c : controls) {
      std::string cls = ClassOf(c);
      if (cls != WC_BUTTONA && cls != WC_STATICA) continue;
      if (!Usable(c) || (cls == WC_STATICA && (StyleOf(c) & SS_NOPREFIX))) continue;
      if (cls == WC_BUTTONA && (StyleOf(c) & BS_TYPEMASK) == BS_GROUPBOX) continue;
      if (char m = MnemonicOf(TextOf(c))) by[m].push_back(c);
    }
    std::vector<HWND> stops;
    TabStops(top, &stops);
    // Three letters lost in a row stop the check on this window: one whose keys all go astray
    // must not hold the run for a second each.
    int lost = 0;
    for (auto& [letter, owners] : by) {
      if (owners.size() != 1) continue;  // a letter two controls share goes round them
      HWND c = owners[0];
      // What the program enabled and disabled as the buttons were tried may have changed.
      if (!Usable(c)) continue;
      DriveRow& row = Row("mnemonic");
      row.tried++;
      hold->Forget();
      // From a control that takes no characters, so that the letter is no text.
      HWND start = nullptr;
      for (HWND s : stops)
        if (s != c && ClassOf(s) == WC_BUTTONA) start = s;
      if (start) SendMessageA(top, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(start), TRUE);
      const bool isStatic = ClassOf(c) == WC_STATICA;
      const LRESULT state = isStatic ? 0 : SendMessageA(c, BM_GETCHECK, 0, 0);
      const auto states = isStatic ? std::vector<std::pair<HWND, LRESULT>>{} : States(c);
      HWND want = c;
      if (isStatic) {
        // The control after the label in the tab order.
        std::vector<HWND> all;
        Walk(top, &all);
        auto it = std::find(all.begin(), all.end(), c);
        want = nullptr;
        for (++it; it != all.end() && !want; ++it)
          if (std::find(stops.begin(), stops.end(), *it) != stops.end()) want = *it;
        if (!want) {
          row.tried--;
          continue;
        }
      }
      x.Key(std::string(1, letter), ScreenDriver::kAlt);
      HWND parent = GetParent(c);
      WORD id = static_cast<WORD>(GetDlgCtrlID(c));
      bool reached = Await(
          [&] {
            if (isStatic) return Holds(want);
            return hold->Commanded(parent, id) || SendMessageA(c, BM_GETCHECK, 0, 0) != state || Focus() == c;
          },
          kAnswerMs);
      if (!reached) {
        row.faults.push_back("Alt+" + std::string(1, letter) + " did not reach " + Name(c));
        if (++lost == 3) {
          row.faults.push_back("stopped after three faults in a row");
          break;
        }
      } else {
        lost = 0;
      }
      Restore(states);
      Interrupted("Alt+" + std::string(1, letter));
    }
  }

  HWND OpenPopup() {
    struct Found {
      HWND h = nullptr;
    } found;
    DWORD thread = GetWindowThreadProcessId(top, nullptr);
    EnumThreadWindows(
        thread,
        [](HWND h, LPARAM p) -> BOOL {
          if (ClassOf(h) == POPUPMENU_CLASS && IsWindowVisible(h)) {
            reinterpret_cast<Found*>(p)->h = h;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.h;
  }

  void MenuBar() {
    HMENU menu = GetMenu(top);
    if (!menu || (StyleOf(top) & WS_CHILD)) return;
    std::vector<RECT> items = pel::ctl::MenuBarItemRects(top);
    RECT window{};
    GetWindowRect(top, &window);
    for (size_t i = 0; i < items.size(); ++i) {
      if (!GetSubMenu(menu, static_cast<int>(i))) continue;
      UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
      if (state & (MF_GRAYED | MF_DISABLED)) continue;
      DriveRow& row = Row("menu");
      row.tried++;
      char text[128] = {};
      GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      POINT p{window.left + (items[i].left + items[i].right) / 2, window.top + (items[i].top + items[i].bottom) / 2};
      x.Click(p);
      if (!Await([&] { return OpenPopup() != nullptr; }, 2000)) {
        row.faults.push_back(std::string("a click on \"") + text + "\" opened no menu");
        continue;
      }
      x.Key("Escape");
      x.Key("Escape");
      if (!Await([&] { return OpenPopup() == nullptr; }, 2000)) row.faults.push_back(std::string("\"") + text + "\" stayed open");
    }
  }

  void Controls(bool all) {
    std::vector<HWND> controls = Controls();
    Hold h;
    hold = &h;
    HoldParents(controls);
    Typing(controls);
    Clicks(controls);
    if (all) {
      TabOrder();
      Mnemonics(controls);
    }
    hold = nullptr;
  }
};

}  // namespace

std::vector<DriveRow> DriveWindow(HWND top, const DriveOptions& options) {
  ScreenDriver x;
  Run run{x, top, options, TextOf(top), {}, nullptr};
  if (!x.ok()) {
    run.Row("screen").faults.push_back("no X display with the XTest extension");
    return run.rows;
  }
  if (!Await([&] { return pel::user::DisplayWindowOf(top) != 0; }, 3000)) {
    run.Row("screen").faults.push_back("the window is not on the display");
    return run.rows;
  }
  // The windows shown before this one was driven: one the program shows later, and makes active,
  // is above it by right.
  std::set<HWND> shownBefore;
  EnumWindows(
      [](HWND h, LPARAM p) -> BOOL {
        if (IsWindowVisible(h)) reinterpret_cast<std::set<HWND>*>(p)->insert(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&shownBefore));
  run.Activate();
  // A window shown active comes up on top of every other one ("raised"), read from the X
  // server's stacking (not its pixels, which a loaded machine may draw late); one left under
  // another is raised so that the other checks can see it.
  // A window of its own it shows meanwhile (a message at start), or a newer window of the program
  // made active since, is above it by right.
  std::string by;
  auto ownPopupActive = [&] {
    HWND fg = GetForegroundWindow();
    return fg && fg != top && (GetWindow(fg, GW_OWNER) == top || !shownBefore.count(fg));
  };
  if (!Await([&] {
        pel::user::DisplaySync();
        return !x.Covered(top, &by) || ownPopupActive();
      }, 5000)) {
    run.Row("raised").faults.push_back("the window came up under another one (" + by + ")");
    SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  run.Row("raised").tried++;
  run.Screen();
  run.MenuBar();
  if (run.IsSheet() && !GetDlgItem(top, ID_PSNEXT)) {
    // Every page of a tabbed sheet, each shown by a click on its tab.
    run.Creep();
    HWND tab = run.Tab();
    int n = tab ? static_cast<int>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0)) : 1;
    for (int i = 0; i < n; ++i) {
      if (tab) {
        RECT r{};
        SendMessageA(tab, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(tab, &p);
        x.Click(p);
        Await([&] { return SendMessageA(tab, TCM_GETCURSEL, 0, 0) == i; }, 2000);
      }
      run.Controls(true);
    }
  } else {
    run.Creep();
    run.Controls(true);
  }
  run.Screen();
  return run.rows;
}

std::string FormatRows(const std::vector<DriveRow>& rows) {
  std::string out;
  auto utf8 = [](const std::string& s) {
    std::string u = pel::cp932::ToUtf8(s).value_or(s);
    for (char& c : u) c = c == '\t' || c == '\n' || c == '\r' ? ' ' : c;
    return u;
  };
  for (const DriveRow& r : rows) {
    std::string faults;
    for (const std::string& f : r.faults) faults += (faults.empty() ? "" : "; ") + utf8(f);
    out += utf8(r.window) + "\t" + r.check + "\t" + std::to_string(r.tried) + "\t" + (faults.empty() ? "-" : faults) + "\n";
  }
  return out;
}

}  // namespace pel::testing
