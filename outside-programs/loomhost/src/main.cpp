// loomhost [--name NAME] [--grayout BITS] [--copy] [QUERY...]: a host program of the navigator.
// It loads thoughtloom, opens the query dialog with its host name through ThlmDoModal, hands
// it the query of its command line through SetQueryText, and hears the navigator's two
// registered messages in its own window: a quote's text (read from the clipboard) is shown
// there and printed on standard output in UTF-8. It ends when the dialog ends.
// With LOOMHOST_TRACE naming a path prefix it also writes down what it heard and what the
// navigator's windows show (trace.h).
//
// Exit codes: 0 a quote was taken, 1 the dialog was closed without one, 2 a wrong command
// line, 3 the navigator could not be loaded or its dialog not made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "com/runtime.h"
#include "mfc/string.h"
#include "thoughtloom/thoughtloom.h"
#include "trace.h"
#include "gdi/gdi.h"
#include "user/clipboard.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/codepage.h"
#include "win32/library.h"
#include "win32/process.h"
#include "win32/stateroot.h"

#if defined(__SANITIZE_ADDRESS__)
// The viewer's libraries keep thread-locals and are unloaded by the library's end during exit;
// the leak checker then walks their stale dynamic TLS slots. Without tracking dynamic TLS it
// can only report more leaks, never fewer.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {

constexpr char kClass[] = "LoomHostWindow";
constexpr UINT_PTR kConnectTimer = 1, kTraceTimer = 2;
constexpr int kQuoteId = 100, kStatusId = 101;

struct Navigator {
  HMODULE module = nullptr;
  ThlmDoModalProc doModal = nullptr;
  SetQueryTextProc setQueryText = nullptr;
  SetAutoProxyProc setAutoProxy = nullptr;
  SetIvraWindowHandleProc setWindow = nullptr;
  bool Load() {
    module = LoadLibraryA("thoughtloom.DLL");
    if (!module) return false;
    doModal = reinterpret_cast<ThlmDoModalProc>(GetProcAddress(module, "ThlmDoModal"));
    setQueryText = reinterpret_cast<SetQueryTextProc>(GetProcAddress(module, "SetQueryText"));
    setAutoProxy = reinterpret_cast<SetAutoProxyProc>(GetProcAddress(module, "SetAutoProxy"));
    setWindow = reinterpret_cast<SetIvraWindowHandleProc>(GetProcAddress(module, "SetIvraWindowHandle"));
    return doModal && setQueryText && setAutoProxy && setWindow;
  }
};

struct Host {
  Navigator navigator;
  CPLTHLIVDlgAutoProxy proxy;
  std::string name = "loomhost";
  std::string query;
  long grayOut = 0;
  int copyMode = 0;
  bool connected = false;
  bool quoted = false;
  std::string quote;
};
Host g_host;

UINT NotifyMessage() {
  static const UINT m = RegisterWindowMessageA(THLM_NOTIFY_MESSAGE);
  return m;
}
UINT QuitMessage() {
  static const UINT m = RegisterWindowMessageA(THLM_QUIT_MESSAGE);
  return m;
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) text.assign(p, strnlen(p, GlobalSize(data)));
    GlobalUnlock(data);
  }
  CloseClipboard();
  return text;
}

void SetStatus(HWND w, const char* text) { SetDlgItemTextA(w, kStatusId, text); }

// The dialog exists only once ThlmDoModal runs its loop: the host hands its proxy, its window
// and the query over from that loop, as soon as the exports answer.
void Connect(HWND w) {
  if (g_host.navigator.setAutoProxy(&g_host.proxy) != 1) return;
  KillTimer(w, kConnectTimer);
  g_host.connected = true;
  g_host.navigator.setWindow(w);
  if (!g_host.query.empty()) g_host.navigator.setQueryText(CString(g_host.query.c_str()));
  SetStatus(w, "問い合わせ中");
  loomhost::TraceLine("connected");
  if (!g_host.query.empty()) loomhost::TraceLine("query " + g_host.query);
}

LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == NotifyMessage()) {
    // The navigator copied the quote to the clipboard before it told the host.
    g_host.quoted = true;
    g_host.quote = ClipboardText();
    SetDlgItemTextA(w, kQuoteId, g_host.quote.c_str());
    SetStatus(w, "引用を受け取りました");
    std::printf("quote: %s\n", pel::cp932::ToUtf8Lossy(g_host.quote).c_str());
    std::fflush(stdout);
    loomhost::TraceLine("quote " + g_host.quote);
    return 0;
  }
  if (m == QuitMessage()) {
    SetStatus(w, "問い合わせは閉じられました");
    loomhost::TraceLine("quit");
    return 0;
  }
  switch (m) {
    case WM_CREATE: {
      CreateWindowExA(0, "STATIC", "引用:", WS_CHILD | WS_VISIBLE, 8, 8, 200, 16, w, nullptr, nullptr, nullptr);
      CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "",
                      WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 8, 28, 464,
                      220, w, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kQuoteId)), nullptr, nullptr);
      CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 8, 256, 464, 16, w,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusId)), nullptr, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp == kConnectTimer && !g_host.connected) Connect(w);
      if (wp == kTraceTimer) {
        static long tick = 0;
        loomhost::TraceState(++tick);
      }
      return 0;
    case WM_CLOSE:
      // The window goes with the dialog; while the dialog runs, closing it is the dialog's.
      return 0;
    default: break;
  }
  return DefWindowProcA(w, m, wp, lp);
}

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: loomhost [--name NAME] [--grayout BITS] [--copy] [QUERY...]\n"
               "Opens the navigator's query dialog as host NAME (default loomhost), runs QUERY in it\n"
               "and shows a quote in its own window (and on standard output).\n");
}

bool ParseArguments(const std::vector<std::string>& args) {
  std::vector<std::string> words;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if (a == "--name" && i + 1 < args.size()) {
      g_host.name = args[++i];
    } else if (a == "--grayout" && i + 1 < args.size()) {
      char* end = nullptr;
      g_host.grayOut = std::strtol(args[++i].c_str(), &end, 10);
      if (!end || *end) return false;
    } else if (a == "--copy") {
      g_host.copyMode = 1;
    } else if (a == "--") {
      words.insert(words.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      break;
    } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
      return false;
    } else {
      words.push_back(a);
    }
  }
  for (const std::string& w : words) g_host.query += (g_host.query.empty() ? "" : " ") + w;
  return true;
}

}  // namespace

int main() {
  if (!ParseArguments(pel::win32::ProgramArguments())) {
    Usage(stderr);
    return 2;
  }
  pel::RequireStateRoot("loomhost", 3);
  CoInitialize(nullptr);
  if (!g_host.navigator.Load()) {
    std::fprintf(stderr, "loomhost: the navigator (thoughtloom) cannot be loaded\n");
    return 3;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.lpszClassName = kClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, kClass, ("loomhost - " + g_host.name).c_str(),
                                WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 40, 40, 488, 312, nullptr,
                                nullptr, nullptr, nullptr);
  if (!window) {
    std::fprintf(stderr, "loomhost: its window cannot be made\n");
    return 3;
  }
  SetTimer(window, kConnectTimer, 50, nullptr);
  if (loomhost::Tracing()) {
    loomhost::TraceLine("start " + g_host.name);
    SetTimer(window, kTraceTimer, 100, nullptr);
  }
  long result = g_host.navigator.doModal(CString(g_host.name.c_str()), g_host.grayOut, g_host.copyMode);
  // The notice is posted just before the dialog ends: it is still in the queue.
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  loomhost::TraceLine("end " + std::to_string(result));
  DestroyWindow(window);
  CoUninitialize();
  if (result < 0) {
    std::fprintf(stderr, "loomhost: the query dialog could not be made\n");
    return 3;
  }
  return g_host.quoted ? 0 : 1;
}
