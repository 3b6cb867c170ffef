// The clipboard on the display: with DISPLAY set, the text of the layer's clipboard goes to the
// CLIPBOARD selection as UTF-8 and text another client owns there comes back. Selection data
// is another client's: its size is capped, its stated length is never trusted, and bytes that
// are not UTF-8 become U+FFFD.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "clipbridge.h"
#include "win32/codepage.h"

namespace {

constexpr long kMaxSelectionBytes = 4 << 20;
constexpr int kReplyWaitMs = 1000;

std::string Utf8Of(const std::u16string& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Connection for one thread's use, with a window to receive selection traffic.
struct Connection {
  Display* d = nullptr;
  Window w = 0;
  Atom clipboard = 0, utf8 = 0, targets = 0, text = 0, property = 0, incr = 0;
  Connection() {
    d = XOpenDisplay(nullptr);
    if (!d) return;
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(d, w, PropertyChangeMask);
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    targets = XInternAtom(d, "TARGETS", False);
    text = XInternAtom(d, "TEXT", False);
    property = XInternAtom(d, "PEL_SELECTION", False);
    incr = XInternAtom(d, "INCR", False);
  }
  ~Connection() {
    if (d) XCloseDisplay(d);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
};

// Waits for an event of `type` on the connection's window; false when none comes in time.
bool WaitFor(Connection& c, int type, XEvent* e) {
  for (int waited = 0; waited < kReplyWaitMs; waited += 10) {
    while (XPending(c.d)) {
      XNextEvent(c.d, e);
      if (e->type == type) return true;
    }
    pollfd p{ConnectionNumber(c.d), POLLIN, 0};
    poll(&p, 1, 10);
  }
  return false;
}

class XBridge : public pel::user::ClipboardBridge {
 public:
  bool ReadText(std::u16string* text) override {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (owning_) return false;  // ours: the store holds it already
    }
    Connection c;
    if (!c.d) return false;
    if (XGetSelectionOwner(c.d, c.clipboard) == None) return false;
    XConvertSelection(c.d, c.clipboard, c.utf8, c.property, c.w, CurrentTime);
    XFlush(c.d);
    XEvent e;
    if (!WaitFor(c, SelectionNotify, &e) || e.xselection.property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for one byte more than the cap, so that a larger selection is seen and refused.
    if (XGetWindowProperty(c.d, c.w, c.property, 0, kMaxSelectionBytes / 4 + 1, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
      return false;
    bool ok = data && type == c.utf8 && format == 8 && after == 0 && items <= static_cast<unsigned long>(kMaxSelectionBytes);
    if (ok) *text = pel::user::Utf16OfUntrustedUtf8(std::string_view(reinterpret_cast<char*>(data), items));
    if (data) XFree(data);
    return ok;
  }

  void PublishText(const std::u16string& text) override {
    std::unique_lock<std::mutex> guard(lock_);
    pending_ = Utf8Of(text);
    publish_ = true;
    if (!started_) {
      started_ = true;
      if (pipe(wake_) != 0) return;
      std::thread([this] { Serve(); }).detach();
    }
    char b = 1;
    ssize_t ignored = write(wake_[1], &b, 1);
    (void)ignored;
    // Another client that pastes right after the copy must find the selection taken.
    taken_.wait_for(guard, std::chrono::milliseconds(kReplyWaitMs), [this] { return !publish_; });
  }

 private:
  void Serve() {
    Connection c;
    if (!c.d) return;
    std::string offered;
    for (;;) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (publish_) {
          offered = pending_;
          publish_ = false;
          XSetSelectionOwner(c.d, c.clipboard, c.w, CurrentTime);
          owning_ = XGetSelectionOwner(c.d, c.clipboard) == c.w;
          XFlush(c.d);
          taken_.notify_all();
        }
      }
      while (XPending(c.d)) {
        XEvent e;
        XNextEvent(c.d, &e);
        if (e.type == SelectionClear) {
          std::lock_guard<std::mutex> guard(lock_);
          owning_ = false;
        } else if (e.type == SelectionRequest) {
          Answer(c, e.xselectionrequest, offered);
        }
      }
      pollfd p[2] = {{ConnectionNumber(c.d), POLLIN, 0}, {wake_[0], POLLIN, 0}};
      poll(p, 2, 1000);
      if (p[1].revents & POLLIN) {
        char buf[64];
        ssize_t ignored = read(wake_[0], buf, sizeof buf);
        (void)ignored;
      }
    }
  }

  void Answer(Connection& c, const XSelectionRequestEvent& r, const std::string& offered) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r.display;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = r.property == None ? r.target : r.property;
    if (r.target == c.targets) {
      Atom offer[] = {c.targets, c.utf8, c.text, XA_STRING};
      XChangeProperty(c.d, r.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(offer), 4);
    } else if (r.target == c.utf8 || r.target == c.text || r.target == XA_STRING) {
      XChangeProperty(c.d, r.requestor, reply.property, c.utf8, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(offered.data()), static_cast<int>(offered.size()));
    } else {
      reply.property = None;
    }
    XSendEvent(c.d, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    XFlush(c.d);
  }

  std::mutex lock_;
  std::condition_variable taken_;
  std::string pending_;
  bool publish_ = false, started_ = false, owning_ = false;
  int wake_[2] = {-1, -1};
};

}  // namespace

pel::user::ClipboardBridge* pel::user::DisplayClipboard() {
  static XBridge* bridge = [] {
    const char* headless = getenv("PELLUCRANE_HEADLESS");
    bool off = headless && strcmp(headless, "1") == 0;
    return getenv("DISPLAY") && *getenv("DISPLAY") && !off ? new XBridge : nullptr;
  }();
  return bridge;
}
