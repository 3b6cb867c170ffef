// lookwell: top-level windows of class "Lookwell32Class", each hosting one HTML control. The
// first window shows the address of the command line; a script window ("/plpl/...") joins its
// opener's chain before its first page. The channel's service "Lookwell" opens addresses,
// brings a window forward, lists the windows and tells a window's address.
//
// Beside the browsers' topics, "Lookwell_PageText" with a window id answers the plain text that
// window shows (at most the channel's answer size).
//
// A word of the command line that is no URL is a file's path. A page that cannot be shown is
// said on standard error (and in a message box on a display); the caption shows the page's
// title. A window may be larger than the screen when "-w/" or "-h/" ask for it.
//
// When LOOKWELL_TRACE names a file, the program appends what it was asked there (its
// arguments, the control's page requests, the channel's requests) and the captions it showed,
// one line each, and each window's picture after its page finished ("<file>-<window id>.png").
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com/dispatch.h"
#include "com/oleauto.h"
#include "dde/ddeml.h"
#include "gdi/gdi.h"
#include "lookwell/requests.h"
#include "pagepane/drawdatacall.h"
#include "pagepane/htmctrlauto.h"
#include "pagepane/htmview.h"
#include "win32/globalmem.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/filesystem.h"
#include "win32/process.h"
#include "win32/stateroot.h"
#include "win32/system.h"
#include "win32/owned.h"

namespace {

const char kClassName[] = "Lookwell32Class";
const char kService[] = "Lookwell";
constexpr UINT kDrawMessage = WM_APP + 1;
constexpr UINT kFinishedMessage = WM_APP + 2;
constexpr UINT kCaptionMessage = WM_APP + 3;

void Trace(const std::string& line) {
  const char* path = std::getenv("LOOKWELL_TRACE");
  if (!path || !*path) return;
  if (std::FILE* f = pel::win32::fs::OpenStream(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    pel::win32::fs::CloseStream(f);
  }
}

struct Viewer;

// The control's events: page requests come back as DrawData; container commands are not
// served by this viewer.
class Sink : public IDispatch {
 public:
  explicit Sink(Viewer* v) : viewer_(v) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == DIID__DRURUrizareEvents) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override;

 private:
  Viewer* viewer_;
  ULONG refs_ = 1;
};

struct Viewer {
  HWND top = nullptr;
  CHtmControlAuto* control = nullptr;
  std::unique_ptr<Sink> sink;
  DWORD cookie = 0;
  SIZE asked{};              // the size the command line asked for, which may exceed the screen
  std::string drawing;       // the address last asked for
  bool shown = false;        // its page came to the view
  int32_t WindowId() const { return control ? control->Control().m_windowList.m_windowId : 0; }
};

std::vector<std::unique_ptr<Viewer>> g_viewers;
HWND g_lastActive = nullptr;
DWORD g_channel = 0;

struct DrawOrder {
  std::string url, target;
  LONG frameId = 0;
};

HRESULT Sink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) {
  auto arg = [&](UINT i) -> VARIANT& { return p->rgvarg[p->cArgs - 1 - i]; };
  switch (id) {
    case kHtmEvDrawRequest: {
      if (!p || p->cArgs < 5) break;
      auto* order = new DrawOrder{pel::com::Cp932FromBstr(arg(0).bstrVal), pel::com::Cp932FromBstr(arg(3).bstrVal),
                                  arg(4).lVal};
      Trace("request " + order->url + " " + order->target);
      // Not from inside the control's own call: the page is drawn once the event has returned.
      if (!PostMessageA(viewer_->top, kDrawMessage, 0, reinterpret_cast<LPARAM>(order))) delete order;
      break;
    }
    case kHtmEvDrawFinish:
      if (p && p->cArgs >= 1) Trace("finish " + std::to_string(arg(0).lVal));
      PostMessageA(viewer_->top, kFinishedMessage, 0, 0);
      break;
    case kHtmEvViewChanged:
      viewer_->shown = true;
      PostMessageA(viewer_->top, kCaptionMessage, 0, 0);
      break;
    case kHtmEvExecContainerCmd:
      if (p && p->cArgs >= 4 && arg(3).vt == (VT_I4 | VT_BYREF)) *arg(3).plVal = 0;
      break;
    case kHtmEvCanExecContainerCmd:
      if (p && p->cArgs >= 4 && arg(3).vt == (VT_BOOL | VT_BYREF)) *arg(3).pboolVal = VARIANT_FALSE;
      break;
    default:
      break;
  }
  return S_OK;
}

void Draw(Viewer* v, const std::string& url, const std::string& target, LONG frameId) {
  if (frameId == 0 && (target.empty() || target == "_top")) {
    v->drawing = url;
    v->shown = false;
  }
  DISPID drawData = 0;
  if (pel::com::DispatchIdOf(v->control, u"DrawData", &drawData) != S_OK) return;
  pel::com::Variant result;
  CallDrawData(v->control, drawData, url, target, frameId, &result);
}

Viewer* FindViewer(HWND top) {
  for (auto& v : g_viewers)
    if (v->top == top) return v.get();
  return nullptr;
}

Viewer* ViewerById(int32_t id) {
  for (auto& v : g_viewers)
    if (v->WindowId() == id) return v.get();
  return nullptr;
}

// The root frame window: other viewers find it through the top-level window's property,
// since a window's children are not listed to other processes.
BOOL CALLBACK FindRootFrame(HWND child, LPARAM found) {
  char title[32] = {};
  GetWindowTextA(child, title, sizeof title);
  if (std::strcmp(title, "viewFrame") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// The size a window is being made with, for WM_GETMINMAXINFO before its viewer exists.
SIZE g_creating{};

Viewer* OpenWindow(const lookwell::CommandLine& line) {
  const int width = line.width > 0 ? line.width : 800, height = line.height > 0 ? line.height : 600;
  g_creating = SIZE{width, height};
  HWND top = CreateWindowExA(0, kClassName, "Lookwell", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, width,
                             height, nullptr, nullptr, nullptr, nullptr);
  g_creating = SIZE{};
  if (!top) return nullptr;
  auto v = std::make_unique<Viewer>();
  v->top = top;
  v->asked = SIZE{width, height};
  v->control = new CHtmControlAuto;
  RECT client{};
  GetClientRect(top, &client);
  if (!v->control->Create(top, client)) {
    v->control->Release();
    DestroyWindow(top);
    return nullptr;
  }
  v->sink = std::make_unique<Sink>(v.get());
  v->cookie = v->control->Advise(v->sink.get());
  // Joins the opener's chain, or starts one, before the first page.
  v->control->JavaScriptInit(line.scripted ? line.scriptInit : std::string());
  HWND frame = nullptr;
  EnumChildWindows(top, FindRootFrame, reinterpret_cast<LPARAM>(&frame));
  if (frame) SetPropA(top, "PelViewFrame", reinterpret_cast<HANDLE>(frame));
  ShowWindow(top, SW_SHOW);
  Viewer* raw = v.get();
  g_viewers.push_back(std::move(v));
  g_lastActive = top;
  if (!line.url.empty()) Draw(raw, line.url, line.target, 0);
  return raw;
}

void CloseViewer(Viewer* v) {
  HWND top = v->top;
  // A page still loading would report its end to the control's sinks while it is destroyed.
  v->control->AbortDrawData();
  v->control->Unadvise(v->cookie);
  v->control->Release();
  v->control = nullptr;
  std::erase_if(g_viewers, [&](const std::unique_ptr<Viewer>& p) { return p.get() == v; });
  if (g_lastActive == top) g_lastActive = g_viewers.empty() ? nullptr : g_viewers.back()->top;
  DestroyWindow(top);
  if (g_viewers.empty()) PostQuitMessage(0);
}

void SetCaption(Viewer* v, const std::string& caption) {
  SetWindowTextA(v->top, caption.c_str());
  Trace("caption " + caption);
}

// The page's title, once the page shows; its address until it has one.
void ShowCaption(Viewer* v) {
  if (!v->shown) return;
  std::string title = v->control->GetTitle();
  if (title.empty()) title = v->control->GetURL();
  SetCaption(v, (title.empty() ? std::string() : title + " - ").append("Lookwell"));
}

// A page that never came to the view (nothing could be read there): said on the display by a
// message box, and on standard error, which is all a process without a display has.
void TellUnshown(Viewer* v) {
  const std::string text = v->drawing + " を表示できませんでした。";
  std::fprintf(stderr, "lookwell: %s\n", pel::cp932::ToUtf8Lossy(text).c_str());
  SetCaption(v, v->drawing + " - Lookwell");
  if (pel::user::DisplayConnected()) MessageBoxA(v->top, text.c_str(), "Lookwell", MB_OK | MB_ICONEXCLAMATION);
}

LRESULT CALLBACK ViewerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kDrawMessage: {
      std::unique_ptr<DrawOrder> order(reinterpret_cast<DrawOrder*>(lParam));
      if (Viewer* v = FindViewer(hwnd)) Draw(v, order->url, order->target, order->frameId);
      return 0;
    }
    case kCaptionMessage:
      if (Viewer* v = FindViewer(hwnd)) ShowCaption(v);
      return 0;
    case kFinishedMessage:
      if (Viewer* v = FindViewer(hwnd)) {
        ShowCaption(v);
        if (!v->shown && !v->drawing.empty()) TellUnshown(v);
        const char* trace = std::getenv("LOOKWELL_TRACE");
        if (trace && *trace) pel::gdi::SaveWindowPng(hwnd, std::string(trace) + "-" + std::to_string(v->WindowId()) + ".png");
      }
      return 0;
    case WM_GETMINMAXINFO: {
      // A window may be made larger than the screen when the command line asks for it.
      Viewer* v = FindViewer(hwnd);
      const SIZE asked = v ? v->asked : g_creating;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (info->ptMaxTrackSize.x < asked.cx) info->ptMaxTrackSize.x = asked.cx;
      if (info->ptMaxTrackSize.y < asked.cy) info->ptMaxTrackSize.y = asked.cy;
      return 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) g_lastActive = hwnd;
      break;
    case WM_SIZE:
      if (Viewer* v = FindViewer(hwnd)) {
        if (HWND w = v->control->Control().GetSafeHwnd()) MoveWindow(w, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      }
      return 0;
    case WM_CLOSE:
      if (Viewer* v = FindViewer(hwnd)) {
        CloseViewer(v);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

std::string ChannelText(HSZ hsz) {
  char text[kDdeMaxItem + 1] = {};
  DdeQueryStringA(g_channel, hsz, text, sizeof text, CP_WINANSI);
  return text;
}

HDDEDATA Answer(const std::string& bytes) {
  return DdeCreateDataHandle(g_channel, reinterpret_cast<LPBYTE>(const_cast<char*>(bytes.data())),
                             static_cast<DWORD>(bytes.size()), 0, nullptr, CF_TEXT, 0);
}

std::string PageText(Viewer* v) {
  CHtmFrameWnd* top = v->control->Control().GetTopFrame();
  pel::win32::UniqueGlobal block(top && top->HasView() ? top->View().CopyAllText() : nullptr);
  std::string text;
  if (pel::win32::GlobalLockGuard lock(block.get()); lock)
    text.assign(lock.as<const char>(), strnlen(lock.as<const char>(), lock.size()));
  if (text.size() > kDdeMaxData) text.resize(kDdeMaxData);
  return text;
}

// The window a request names: -1 or 0 the last active one.
Viewer* NamedViewer(int32_t id) {
  if (id == -1 || id == 0) return FindViewer(g_lastActive);
  return ViewerById(id);
}

HDDEDATA ChannelCall(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  const std::string topic = ChannelText(hsz1);
  static const char* const kTopics[] = {"WWW_OpenURL", "WWW_Activate", "WWW_ListWindows", "WWW_GetWindowinfo",
                                        "Lookwell_PageText"};
  auto known = [&] {
    for (const char* t : kTopics)
      if (lstrcmpiA(topic.c_str(), t) == 0) return true;
    return false;
  };
  if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(known() ? 1 : 0);
  if (type != XTYP_REQUEST || !known()) return nullptr;
  const std::string item = ChannelText(hsz2);
  Trace("channel " + topic + " " + item);
  if (lstrcmpiA(topic.c_str(), "WWW_OpenURL") == 0) {
    lookwell::OpenUrl open;
    if (!lookwell::ParseOpenUrl(item, &open)) return Answer(lookwell::IdAnswer(-1));
    // -1: a new window; another id: that window, when it exists.
    Viewer* v = open.windowId == -1 ? nullptr : NamedViewer(open.windowId);
    if (!v) {
      if (open.windowId != -1) return Answer(lookwell::IdAnswer(-1));
      v = OpenWindow({});
      if (!v) return Answer(lookwell::IdAnswer(-1));
    }
    Draw(v, open.url, "", 0);
    return Answer(lookwell::IdAnswer(v->WindowId()));
  }
  int32_t id = 0;
  if (lstrcmpiA(topic.c_str(), "WWW_Activate") == 0) {
    Viewer* v = lookwell::ParseWindowId(item, &id) ? NamedViewer(id) : nullptr;
    if (!v) return Answer(lookwell::IdAnswer(-1));
    ShowWindow(v->top, SW_SHOW);
    SetForegroundWindow(v->top);
    g_lastActive = v->top;
    return Answer(lookwell::IdAnswer(v->WindowId()));
  }
  if (lstrcmpiA(topic.c_str(), "WWW_ListWindows") == 0) {
    std::vector<int32_t> ids;
    for (auto& v : g_viewers) ids.push_back(v->WindowId());
    return Answer(lookwell::WindowListAnswer(ids));
  }
  Viewer* v = lookwell::ParseWindowId(item, &id) ? ViewerById(id) : nullptr;
  if (!v) return nullptr;
  if (lstrcmpiA(topic.c_str(), "Lookwell_PageText") == 0) return Answer(PageText(v));
  return Answer(lookwell::WindowInfoAnswer(v->control->GetURL(), v->control->GetTitle()));
}

}  // namespace

int main() {
  const std::vector<std::string>& args = pel::win32::ProgramArguments();
  const std::vector<std::string> words(args.begin() + (args.empty() ? 0 : 1), args.end());
  for (const std::string& w : words)
    if (w == "--help") {
      std::fputs("usage: lookwell [ADDRESS | -a ADDRESS | -n] [-w/WIDTH] [-h/HEIGHT] [-t/TARGET] [-nf -nt -nj -nm -nu -ni -ns]\n"
                 "The viewer: a window that shows the page of ADDRESS (http, https, ftp, file or a local file)\n"
                 "in the HTML control; -n opens a window without a page. A running viewer is asked over the\n"
                 "suite's channel first. -w/ and -h/ size the window, -t/ names it as a link's target, and\n"
                 "-nf (no frame), -nt (no tool bar), -nj, -nm, -nu, -ni, -ns leave out parts of it.\n",
                 stdout);
      return 0;
    }
  pel::RequireStateRoot("lookwell");
  for (const std::string& w : words) Trace("argv " + w);
  lookwell::CommandLine line;
  std::string error;
  char folder[MAX_PATH + 1] = {};
  if (GetCurrentDirectoryA(sizeof folder, folder) == 0) folder[0] = 0;
  if (!lookwell::ParseCommandLine(words, &line, &error, folder)) {
    std::fprintf(stderr, "lookwell: %s\n", error.c_str());
    return 2;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = ViewerProc;
  wc.lpszClassName = kClassName;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!RegisterClassA(&wc)) return 1;
  if (DdeInitializeA(&g_channel, ChannelCall, APPCLASS_STANDARD, 0) == DMLERR_NO_ERROR) {
    HSZ service = DdeCreateStringHandleA(g_channel, kService, CP_WINANSI);
    DdeNameService(g_channel, service, nullptr, DNS_REGISTER);
    DdeFreeStringHandle(g_channel, service);
  }
  if (!OpenWindow(line)) {
    std::fprintf(stderr, "lookwell: the window cannot be made\n");
    DdeUninitialize(g_channel);
    return 1;
  }
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  DdeUninitialize(g_channel);
  while (!g_viewers.empty()) CloseViewer(g_viewers.back().get());
  return 0;
}
