// Browser windows across viewer programs: starting the viewer for a page's script, the
// command exchange between frame windows of different processes, finding a viewer window by
// its target name, closing, and the machine-wide ban on new script windows.
#include "pagepane/htmviewers.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "pagekit/genshared.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "user/user.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/sync.h"
#include "win32/system.h"

namespace {

// Posted by CloseViewer with the window itself in wParam and its frame id in lParam.
constexpr UINT kCloseFrameMessage = WM_USER + 201;
// Posted by SendCommand with the command code in wParam and the command id in lParam. The receiver
// can form the names of the event and the shared text from that id alone.
constexpr UINT kCommandMessage = WM_USER + 202;
// Shares value 4 with the count of live script windows. Set on its own it makes the value
// 16777216, far above kHtmMaxScriptWindows, so one comparison in StartViewer covers both limits.
constexpr DWORD kBanBit = 0x01000000;
constexpr DWORD kStartWaitMs = 10000;
constexpr DWORD kReplyWaitMs = 10000;
const char kViewerClass[] = "Lookwell32Class";

// Sender and receiver must form the same name, in decimal: base "_plCmdEvent" and id 42 give
// "_plCmdEvent42".
std::string Numbered(const char* base, LONG id) {
  char name[48];
  std::snprintf(name, sizeof name, "%s%ld", base, static_cast<long>(id));
  return name;
}

// The id is padded to eight lowercase hex digits: 0x1A2B with "_pkStart" gives "_pkStart00001a2b".
// The name differs from list to list, so the viewers of two lists do not signal each other's
// events.
std::string ListNamed(const char* base, uint32_t listId) {
  char name[96];
  std::snprintf(name, sizeof name, "%s%08x", base, static_cast<unsigned>(listId));
  return name;
}

// Window entries keep handles as 32-bit words. The step through uintptr_t widens the word without
// extending a sign.
HWND WindowOf(uint32_t word) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(word)); }

// A frame is recognised by its title alone. A longer title is cut to 15 characters and still
// differs from the nine of "viewFrame"; a null or untitled window gives false.
bool IsFrameWindow(HWND hwnd) {
  char title[16] = {};
  return hwnd && GetWindowTextA(hwnd, title, sizeof title) > 0 && std::strcmp(title, "viewFrame") == 0;
}

bool HasClass(HWND hwnd, const char* name) {
  char cls[64] = {};
  return GetClassNameA(hwnd, cls, sizeof cls) > 0 && std::strcmp(cls, name) == 0;
}

// Waits for the event; a window of this thread keeps being served meanwhile, so a command to
// a frame of the same thread answers instead of timing out.
bool WaitServing(HANDLE event, DWORD ms, bool serve) {
  if (!serve) return WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it is
  // 32.
  const DWORD start = GetTickCount();
  for (;;) {
    if (WaitForSingleObject(event, 0) == WAIT_OBJECT_0) return true;
    const DWORD spent = GetTickCount() - start;
    if (spent >= ms) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // PeekMessageA has already removed WM_QUIT here, so it is posted again; otherwise the
      // thread's own message loop would never see it and would not end.
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(msg.wParam));
        return WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    MsgWaitForMultipleObjects(1, &event, FALSE, ms - spent < 20 ? ms - spent : 20, QS_ALLINPUT);
  }
}

bool IsAbsoluteUrl(const std::string& url) {
  if (url.empty() || url[0] == '-') return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(url[0])) return false;
  size_t i = 1;
  while (i < url.size() &&
         (alpha(url[i]) || (url[i] >= '0' && url[i] <= '9') || url[i] == '+' || url[i] == '-' || url[i] == '.'))
    ++i;
  // A scheme needs two characters or more, so a drive path such as "c:\page.htm" is refused.
  if (i < 2 || i >= url.size() || url[i] != ':') return false;
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  return true;
}

// The window lists of this process's controls: the hooks of the script host go to the list
// that knows the window.
CHtmWindowList* ListHolding(LONG frameId) {
  // Searches the entries of each control's list, while ListOfWindow compares the list's own window
  // id. Empty slots and lists without the shared array are passed over.
  for (int slot = 0; slot < kHtmMaxControls; ++slot) {
    CRURUrizareCtrl* c = HtmGetControlAt(slot);
    if (c && c->m_windowList.m_pArray && c->m_windowList.FindById(frameId, nullptr, nullptr)) return &c->m_windowList;
  }
  return nullptr;
}

CHtmWindowList* ListOfWindow(LONG windowId) {
  for (int slot = 0; slot < kHtmMaxControls; ++slot) {
    CRURUrizareCtrl* c = HtmGetControlAt(slot);
    if (c && c->m_windowList.m_pArray && c->m_windowList.m_windowId == windowId) return &c->m_windowList;
  }
  return nullptr;
}

// Serves requests that need some list to work through but not a particular one, such as the search
// by window name.
CHtmWindowList* AnyList() {
  for (int slot = 0; slot < kHtmMaxControls; ++slot) {
    CRURUrizareCtrl* c = HtmGetControlAt(slot);
    if (c && c->m_windowList.m_pArray) return &c->m_windowList;
  }
  return nullptr;
}

// What the script host asks of other browser windows, unless a host set its own answers.
const bool g_hooks = [] {
  // Runs during static initialisation. Each hook is set only while it is empty, so one installed
  // earlier stays in force.
  if (!HtmScriptOutside::Command())
    HtmScriptOutside::Command() = [](LONG, LONG frameId, DWORD code, const char* argument, std::string* reply) {
      CHtmWindowList* list = ListHolding(frameId);
      return list ? list->SendCommandById(frameId, code, argument, reply) : 0;
    };
  if (!HtmScriptOutside::OpenWindow())
    HtmScriptOutside::OpenWindow() = [](const HtmScriptOutside::NewWindow& r) -> LONG {
      // The opener's own list is preferred because its id goes into the new viewer's command line
      // and into the name of the start event.
      CHtmWindowList* list = ListOfWindow(r.openerId);
      if (!list) list = AnyList();
      return list ? list->StartViewer(r.openerId, r.url, r.name, r.height, r.width, r.flags) : 0;
    };
  if (!HtmScriptOutside::FindNamedWindow())
    HtmScriptOutside::FindNamedWindow() = [](const char* name) -> LONG {
      CHtmWindowList* list = AnyList();
      HWND frame = list ? list->FindViewerByName(name) : nullptr;
      std::string id;
      // The reply is read as a decimal number. A null frame ends the test before list is used, and
      // a reply that is no number gives 0, the same as no window found.
      if (!frame || !list->SendCommand(frame, 0x80000067, nullptr, &id)) return 0;
      return std::atol(id.c_str());
    };
  if (!HtmScriptOutside::WindowExists())
    HtmScriptOutside::WindowExists() = [](LONG windowId) { return ListHolding(windowId) != nullptr; };
  if (!HtmScriptOutside::CloseWindow())
    HtmScriptOutside::CloseWindow() = [](LONG windowId) {
      CHtmWindowList* list = ListHolding(windowId);
      return list ? list->CloseViewer(windowId) : 0;
    };
  return true;
}();

}  // namespace

// Fills words with separate arguments, which StartViewer quotes and joins. A refused target or
// address returns false with words empty. List 0x1A, opener 5 and target "main" start with
// "/plpl/0000001A:00000005:main"; an opener of -1 is written as FFFFFFFF.
bool HtmBuildViewerCommandLine(uint32_t listId, int32_t openerId, const std::string& url, const std::string& target,
                               LONG height, LONG width, DWORD flags, std::vector<std::string>* words) {
  words->clear();
  // The target is the last field of a colon-separated word, so a colon, blank or control character
  // in it is refused. Bytes from 0x80 up pass, as the loop reads them unsigned.
  for (unsigned char c : target)
    if (c <= 0x20 || c == 0x7F || c == ':') return false;
  if (!url.empty() && !IsAbsoluteUrl(url)) return false;
  char head[64];
  std::snprintf(head, sizeof head, "/plpl/%08X:%08X:", static_cast<unsigned>(listId), static_cast<unsigned>(openerId));
  words->push_back(std::string(head).append(target));
  words->push_back("/s");
  // A set bit leaves the words out and a clear bit adds them: flags 0 adds all seven "-n" words
  // from here to "-ns", flags 0x5E adds none.
  if (!(flags & 0x02)) words->push_back("-nf");
  if (!(flags & 0x04)) {
    words->push_back("-nt");
    words->push_back("-nj");
  }
  if (!(flags & 0x08)) words->push_back("-nm");
  if (!(flags & 0x10)) words->push_back("-nu");
  if (!(flags & 0x40)) {
    words->push_back("-ni");
    words->push_back("-ns");
  }
  // Sizes go along only when both are positive. Each is raised to at least 100, and the caption
  // comes on top of the height: width 50 and height 300 with a caption of 20 give "-w/100" and
  // "-h/320".
  if (width > 0 && height > 0) {
    const LONG w = width < 100 ? 100 : width;
    const LONG h = (height < 100 ? 100 : height) + GetSystemMetrics(SM_CYCAPTION);
    words->push_back("-w/" + std::to_string(w));
    words->push_back("-h/" + std::to_string(h));
  }
  if (!target.empty()) words->push_back("-t/" + target);
  words->push_back(url.empty() ? std::string("-n") : url);
  return true;
}

// Looks up the module file that holds this very function and swaps its file name:
// "/opt/x/libpane.so" gives "/opt/x/lookwell". Without a slash in the path the result is empty and
// StartViewer gives up.
std::string HtmViewerProgram() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&HtmViewerProgram), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return {};
  return path.substr(0, cut + 1) + "lookwell";
}

// The receiving end of SendCommand. The caller prepares the reply beforehand, so it cannot depend
// on the argument read here, and the sender is released before the caller acts on that argument.
bool HtmReceiveCommand(LONG commandId, std::string* argument, const std::string* reply) {
  argument->clear();
  pel::win32::UniqueHandle done(OpenEventA(EVENT_ALL_ACCESS, FALSE, Numbered("_plCmdEvent", commandId).c_str()));
  if (!done) return false;
  bool ok = false;
  try {
    CGenSharedString shared(Numbered("_plCmdParam", commandId).c_str(), kHtmCommandTextMax);
    std::vector<char> buffer(kHtmCommandTextMax + 1, 0);
    shared.Lock();
    shared.GetString(buffer.data(), static_cast<unsigned long>(buffer.size()));
    buffer.back() = 0;
    argument->assign(buffer.data());
    // Argument and reply use the same shared text, so the argument must be copied out first. One
    // lock covers both steps.
    ok = shared.SetString(reply ? reply->c_str() : "") != 0;
    shared.Unlock();
  } catch (...) {
    // No shared text: the sender times out, as with a window that does not answer.
  }
  // Signalled only once the reply is stored, because the sender reads the text as soon as it
  // wakes.
  if (ok) SetEvent(done.get());
  return ok;
}

void HtmToggleNewWindowBan() {
  CGenSharedValue value(4);
  // The exclusive or flips the ban bit and leaves the count alone: 3 becomes 0x01000003, and the
  // next call makes it 3 again.
  value.CalcValue([](unsigned long v) -> unsigned long { return v ^ kBanBit; });
}

bool HtmNewWindowsBanned() {
  CGenSharedValue value(4);
  unsigned long v = 0;
  // A value that cannot be read counts as no ban.
  return value.GetValue(v) && (v & kBanBit) != 0;
}

// Climbs from the given window, or from the list's own, through its parents to the first of the
// viewer class. The starting window itself can be the answer.
HWND HtmFindViewerWindow(CHtmWindowList* list, HWND window) {
  HWND w = window ? window : (list ? WindowOf(list->m_window) : nullptr);
  for (; w; w = GetParent(w))
    if (HasClass(w, kViewerClass)) return w;
  return nullptr;
}

// Returns the id that the new viewer hands over in shared value 2, or 0 when any step fails.
LONG CHtmWindowList::StartViewer(LONG openerId, const std::string& url, const std::string& target, LONG height,
                                 LONG width, DWORD flags) {
  if (!m_pArray) return 0;
  {
    CGenSharedValue counter(4);
    unsigned long v = 0;
    // Ten live script windows, or the ban bit: no more.
    if (counter.GetValue(v) && v >= kHtmMaxScriptWindows) return 0;
  }
  std::vector<std::string> words;
  if (!HtmBuildViewerCommandLine(m_listId, openerId, url, target, height, width, flags, &words)) return 0;
  const std::string program = HtmViewerProgram();
  if (program.empty()) return 0;
  pel::win32::UniqueHandle started(CreateEventA(nullptr, FALSE, FALSE, ListNamed("_pkStart", m_listId).c_str()));
  if (!started) return 0;
  // The event exists and is cleared before the process starts, so the viewer's signal cannot be
  // missed and one left from an earlier start is not taken for it.
  ResetEvent(started.get());
  CGenSharedValue handOver(2);
  // Zero means that nothing was handed over; this wipes the id of an earlier viewer.
  handOver.SetValue(0);
  std::string line = "lookwell";
  for (const std::string& w : words) line.append(" ").append(pel::win32::QuoteArgument(w));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  LONG id = 0;
  if (CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                     &si, &pi)) {
    pel::win32::UniqueHandle thread(pi.hThread), process(pi.hProcess);
    // Blocks for up to 10 seconds, and the wait for the start event can add 10 more.
    WaitForInputIdle(process.get(), kStartWaitMs);
    thread.reset();
    process.reset();
    unsigned long value = 0;
    if (WaitForSingleObject(started.get(), kStartWaitMs) == WAIT_OBJECT_0 && handOver.GetValue(value) && value != 0) {
      Sleep(500);
      id = static_cast<LONG>(value);
    }
  }
  return id;
}

// Returns 1 only when the frame answered in time. The guard admits one command per list at a time;
// a second one, even one sent from a message served during the wait, gets 0 after 1 ms and its
// reply is left as it was.
int CHtmWindowList::SendCommand(HWND frame, DWORD code, const char* argument, std::string* reply) {
  if (!m_guard || WaitForSingleObject(m_guard.get(), 1) != WAIT_OBJECT_0) return 0;
  int result = 0;
  try {
    if (reply) reply->clear();
    const LONG id = HtmMakeCommandId();
    CGenSharedString shared(Numbered("_plCmdParam", id).c_str(), kHtmCommandTextMax);
    shared.Lock();
    // The text is in place before the message is posted, so the receiver finds it. An argument of
    // kHtmCommandTextMax characters or more is not sent at all.
    const bool written =
        (!argument || std::strlen(argument) < kHtmCommandTextMax) && shared.SetString(argument ? argument : "") != 0;
    shared.Unlock();
    pel::win32::UniqueHandle event(written ? CreateEventA(nullptr, FALSE, FALSE, Numbered("_plCmdEvent", id).c_str())
                                           : nullptr);
    if (event) {
      ResetEvent(event.get());
      DWORD owner = 0;
      const DWORD thread = GetWindowThreadProcessId(frame, &owner);
      // The frame of this very thread can answer only if its messages are dispatched here, so the
      // wait must serve them.
      const bool sameThread = owner == GetCurrentProcessId() && thread == GetCurrentThreadId();
      if (IsFrameWindow(frame) && PostMessageA(frame, kCommandMessage, code, id) &&
          WaitServing(event.get(), kReplyWaitMs, sameThread)) {
        std::vector<char> buffer(kHtmCommandTextMax + 1, 0);
        shared.Lock();
        shared.GetString(buffer.data(), static_cast<unsigned long>(buffer.size()));
        shared.Unlock();
        buffer.back() = 0;
        if (reply) reply->assign(buffer.data());
        Sleep(10);
        result = 1;
      }
    }
  } catch (...) {
    result = 0;  // a shared object that cannot be made counts as no answer
  }
  // Reached after an exception too, so the guard is given back on every path that took it.
  ReleaseSemaphore(m_guard.get(), 1, nullptr);
  return result;
}

int CHtmWindowList::SendCommandById(int32_t frameId, DWORD code, const char* argument, std::string* reply) {
  HtmWindowEntry e{};
  if (!FindById(frameId, nullptr, &e)) return 0;
  return SendCommand(WindowOf(e.window), code, argument, reply);
}

namespace {

// Travels through the LPARAM of EnumWindows. The frame in own is skipped so that the search does
// not ask its own window.
struct NameSearch {
  CHtmWindowList* list;
  const char* name;
  HWND own;
  HWND found;
};

BOOL CALLBACK FirstFrame(HWND child, LPARAM out) {
  if (!IsFrameWindow(child)) return TRUE;
  *reinterpret_cast<HWND*>(out) = child;
  return FALSE;
}

BOOL CALLBACK ViewerNamed(HWND top, LPARAM param) {
  auto* s = reinterpret_cast<NameSearch*>(param);
  // TRUE continues the enumeration and FALSE ends it, here and in FirstFrame.
  if (!HasClass(top, kViewerClass)) return TRUE;
  HWND frame = nullptr;
  EnumChildWindows(top, FirstFrame, reinterpret_cast<LPARAM>(&frame));
  // Another process's windows are not listed: its viewer names its root frame.
  if (!frame) frame = reinterpret_cast<HWND>(GetPropA(top, "PelViewFrame"));
  if (!frame || frame == s->own || !IsFrameWindow(frame)) return TRUE;
  std::string name;
  // Names are compared with case. A viewer that does not answer can hold the search for the full
  // reply time.
  if (!s->list->SendCommand(frame, 0x80000065, nullptr, &name) || name != s->name) return TRUE;
  s->found = frame;
  return FALSE;
}

}  // namespace

HWND CHtmWindowList::FindViewerByName(const char* name) {
  if (!name) return nullptr;
  NameSearch search{this, name, m_pRoot ? m_pRoot->GetSafeHwnd() : WindowOf(m_window), nullptr};
  EnumWindows(ViewerNamed, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Returns 1 only when the "_pkTerm" event of this list is signalled within 10 seconds of the post.
int CHtmWindowList::CloseViewer(int32_t frameId) {
  HtmWindowEntry e{};
  if (!FindById(frameId, nullptr, &e)) return 0;
  HWND w = WindowOf(e.window);
  // The entry may outlive its window, so the title is checked before anything is posted to the
  // handle.
  if (!IsFrameWindow(w)) return 0;
  Sleep(500);
  pel::win32::UniqueHandle ended(CreateEventA(nullptr, FALSE, FALSE, ListNamed("_pkTerm", m_listId).c_str()));
  if (!ended) return 0;
  // As in StartViewer, the event is ready and cleared before the request goes out.
  ResetEvent(ended.get());
  return PostMessageA(w, kCloseFrameMessage, reinterpret_cast<WPARAM>(w), e.frameId) &&
                 WaitForSingleObject(ended.get(), kStartWaitMs) == WAIT_OBJECT_0
             ? 1
             : 0;
}

void CHtmWindowList::CloseChildViewers() {
  std::vector<HtmWindowEntry> entries(1000);  // the shared array's size
  // The loop works on a copy of the entries, so viewers that leave the shared list while it runs
  // do not shift it. CloseViewer looks each id up again and returns 0 for one already gone.
  const int n = ReadEntries(entries.data(), static_cast<int>(entries.size()));
  for (int i = 0; i < n; ++i)
    if (entries[i].openerId == m_windowId && entries[i].windowId != m_windowId && entries[i].parentId == -1)
      CloseViewer(entries[i].frameId);
}

void CHtmWindowList::CloseOwnViewer() {
  // Only posts the request; the viewer may still be open when this returns.
  if (HWND viewer = HtmFindViewerWindow(this, nullptr)) PostMessageA(viewer, WM_CLOSE, 0, 0);
}
