// The script engine holder and its lock.
#include <mutex>
#include <set>

#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"

namespace {

constexpr LONG kOwnerWaitMs = 15000;
constexpr DWORD kSliceMs = 5;
constexpr UINT kRelayMessage = WM_USER + 80;
constexpr const char* kRelayClass = "PlkHTMLScriptRelay";

std::mutex g_liveLock;
std::set<const void*> g_live;

struct EntryRequest {
  LONG code;  // 8: register a window
  LONG windowId;
  LONG parentId;
  CHtmDocument* document;
};

}  // namespace

std::function<CJavaScript*(void*, HtmScriptCallbackProc)>& HtmScriptEngineStandIn() {
  static std::function<CJavaScript*(void*, HtmScriptCallbackProc)> factory;
  return factory;
}

std::function<LONG(void*, LONG, LONG, LONG, void*, void*, void*)>& HtmScriptDispatchStandIn() {
  static std::function<LONG(void*, LONG, LONG, LONG, void*, void*, void*)> dispatch;
  return dispatch;
}

bool CHtmScriptHost::IsLive(const void* host) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  return g_live.count(host) != 0;
}

LONG HtmScriptCallback(void* context, LONG a, LONG b, LONG kind, void* object, void* args, void* results) {
  // The engine hands back whatever context it was given: only a host that exists is used.
  if (!CHtmScriptHost::IsLive(context)) return 0;
  auto& dispatch = HtmScriptDispatchStandIn();
  return dispatch ? dispatch(context, a, b, kind, object, args, results) : 0;
}

// ---- the lock

int CHtmScriptLock::Lock(DWORD ownerThread, LONG timeout) {
  if (m_bLocked) return 1;
  if (!m_pHost || !m_pHost->m_mutex) return 0;
  if (GetCurrentThreadId() != ownerThread) {
    const DWORD r = WaitForSingleObject(m_pHost->m_mutex, INFINITE);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return 0;
    m_bLocked = true;
    return 1;
  }
  // Short slices against the tick count, so that the limit follows the test clock too.
  const DWORD limit = static_cast<DWORD>(timeout < 0 ? kOwnerWaitMs : timeout);
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD r = WaitForSingleObject(m_pHost->m_mutex, kSliceMs);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) break;
    if (r != WAIT_TIMEOUT || GetTickCount() - start >= limit) return 0;
  }
  m_bLocked = true;
  return 1;
}

void CHtmScriptLock::Unlock() {
  if (!m_bLocked) return;
  ReleaseMutex(m_pHost->m_mutex);
  m_bLocked = false;
}

// ---- the host

CHtmScriptHost::CHtmScriptHost(CHtmWindowList* windows)
    : m_pWindows(windows), m_ownerThread(GetCurrentThreadId()), m_mutex(CreateMutexA(nullptr, FALSE, nullptr)) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CHtmScriptHost::WndProc;
    wc.lpszClassName = kRelayClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (registered) {
    m_hRelay = CreateWindowExA(0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (m_hRelay) SetWindowLongPtrA(m_hRelay, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  std::lock_guard<std::mutex> hold(g_liveLock);
  g_live.insert(this);
}

CHtmScriptHost::~CHtmScriptHost() {
  {
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.erase(this);
  }
  if (m_hRelay) DestroyWindow(m_hRelay);
  CHtmScriptLock lock(this);
  lock.Lock(m_ownerThread, -1);
  m_pPendingScripts = nullptr;
  if (m_pEngine) {
    m_pEngine->Close();
    delete m_pEngine;
    m_pEngine = nullptr;
  }
  lock.Unlock();
  if (m_mutex) CloseHandle(m_mutex);
}

int CHtmScriptHost::CreateEngine() {
  auto& factory = HtmScriptEngineStandIn();
  CJavaScript* engine = factory ? factory(this, &HtmScriptCallback) : nullptr;
  if (!engine) return 0;
  if (!engine->Open()) {
    delete engine;
    m_pEngine = nullptr;
    return 0;
  }
  m_pEngine = engine;
  return 1;
}

int CHtmScriptHost::RunEntryWindow(LONG windowId, LONG parentId, CHtmDocument* document) {
  CHtmScriptLock lock(this);
  if (!lock.Lock(m_ownerThread, -1)) return 0;
  if (!m_pEngine && !CreateEngine()) return 0;
  CHtmDocument* savedDocument = m_pCurrentDocument;
  LONG saved[3] = {m_context[0], m_context[1], m_context[2]};
  m_pCurrentDocument = document;
  m_pEngine->EntryWindow(windowId, parentId, document);
  m_pCurrentDocument = savedDocument;
  for (int i = 0; i < 3; ++i) m_context[i] = saved[i];
  return 1;
}

int CHtmScriptHost::EntryWindow(LONG windowId, LONG parentId, CHtmDocument* document) {
  if (GetCurrentThreadId() == m_ownerThread) return RunEntryWindow(windowId, parentId, document);
  // The window thread runs it; the send waits until it has.
  if (!m_hRelay) return 0;
  EntryRequest request{8, windowId, parentId, document};
  return static_cast<int>(SendMessageA(m_hRelay, kRelayMessage, 0, reinterpret_cast<LPARAM>(&request)));
}

LRESULT CALLBACK CHtmScriptHost::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == kRelayMessage) {
    auto* host = reinterpret_cast<CHtmScriptHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    auto* request = reinterpret_cast<EntryRequest*>(lParam);
    if (!host || !request || request->code != 8) return 0;
    return host->RunEntryWindow(request->windowId, request->parentId, request->document);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
