// The script engine holder's life, its lock and the engine's way back in.
#include <mutex>
#include <set>

#include "pagekit/genbuffer.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmscriptlock.h"

namespace {

// Only the owner thread's wait has a limit; a negative timeout selects this one.
constexpr LONG kOwnerWaitMs = 15000;
constexpr DWORD kSliceMs = 5;
constexpr UINT kHandOverMessage = WM_USER + 104;
constexpr const char* kRelayClass = "PlkHTMLScriptRelay";

// g_live holds the address of a host from the end of its constructor to the start of its
// destructor, and g_liveLock guards each access. Addresses are only compared, so a stale pointer
// can be looked up without being read.
std::mutex g_liveLock;
std::set<const void*> g_live;

}  // namespace

std::function<CJavaScript*(void*, HtmScriptCallbackProc)>& HtmScriptEngineStandIn() {
  static std::function<CJavaScript*(void*, HtmScriptCallbackProc)> factory;
  return factory;
}

bool CHtmScriptHost::IsLive(const void* host) {
  std::lock_guard<std::mutex> hold(g_liveLock);
  return g_live.count(host) != 0;
}

LONG HtmScriptCallback(void* context, LONG windowId, LONG frameId, LONG kind, LONG id, CArgList* input,
                       CArgList* output) {
  // The engine hands back whatever context it was given: only a host that exists is used.
  if (!CHtmScriptHost::IsLive(context) || !input || !output) return 0;
  return static_cast<CHtmScriptHost*>(context)->OnEngineCallback(windowId, frameId, kind, id, input, output);
}

// ---- the lock

int CHtmScriptLock::Lock(DWORD ownerThread, LONG timeout) {
  // The flag belongs to this lock object: a second Lock takes no second hold on the mutex, and one
  // Unlock balances both.
  if (m_bLocked) return 1;
  if (!m_pHost || !m_pHost->m_mutex) return 0;
  if (GetCurrentThreadId() != ownerThread) {
    const DWORD r = WaitForSingleObject(m_pHost->m_mutex.get(), INFINITE);
    // An abandoned mutex is owned by the waiter as well; its last holder ended without releasing
    // it.
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) return 0;
    m_bLocked = true;
    return 1;
  }
  // Short slices against the tick count, so that the limit follows the test clock too.
  const DWORD limit = static_cast<DWORD>(timeout < 0 ? kOwnerWaitMs : timeout);
  const DWORD start = GetTickCount();
  for (;;) {
    const DWORD r = WaitForSingleObject(m_pHost->m_mutex.get(), limit == 0 ? 0 : kSliceMs);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) break;
    // The unsigned difference survives a wrap of the tick count: from 0xFFFFFFFE to 3 is 5. With a
    // timeout of 0 the mutex is polled once.
    if (r != WAIT_TIMEOUT || GetTickCount() - start >= limit) return 0;
  }
  m_bLocked = true;
  return 1;
}

void CHtmScriptLock::Unlock() {
  if (!m_bLocked) return;
  ReleaseMutex(m_pHost->m_mutex.get());
  m_bLocked = false;
}

// ---- the host

CHtmScriptHost::CHtmScriptHost(CHtmWindowList* windows)
    : m_pWindows(windows),
      m_ownerThread(GetCurrentThreadId()),
      m_mutex(CreateMutexA(nullptr, FALSE, nullptr)),
      m_event(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  static const bool registered = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &CHtmScriptHost::WndProc;
    wc.lpszClassName = kRelayClass;
    return RegisterClassA(&wc) != 0;
  }();
  if (registered) {
    // A window's messages run on the thread that created it, so handed-over work reaches the
    // thread that built the host. Messages sent during creation find no host yet, hence the null
    // test in WndProc.
    m_hRelay = CreateWindowExA(0, kRelayClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (m_hRelay) SetWindowLongPtrA(m_hRelay, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  std::lock_guard<std::mutex> hold(g_liveLock);
  g_live.insert(this);
}

CHtmScriptHost::~CHtmScriptHost() {
  {
    // Leaving the set comes first, so an engine callback that arrives during the teardown, even
    // from Close, is answered with 0.
    std::lock_guard<std::mutex> hold(g_liveLock);
    g_live.erase(this);
  }
  ShutDownHandOver();
  {
    // A waiting thread leaves the sender section once released.
    std::lock_guard<std::mutex> sender(m_senderLock);
  }
  CHtmScriptLock lock(this);
  lock.Lock(m_ownerThread, -1);
  while (m_pTimers) {
    CHtmScriptTimer* t = m_pTimers;
    m_pTimers = t->pNext;
    FreeTimer(t);
  }
  while (m_pWritten) {
    HtmWrittenDocument* w = m_pWritten;
    m_pWritten = w->pNext;
    delete w;
  }
  delete m_pPendingWrite;
  m_pPendingWrite = nullptr;
  if (m_pEngine) {
    m_pEngine->Close();
    delete m_pEngine;
    m_pEngine = nullptr;
  }
  lock.Unlock();
  if (m_hRelay) DestroyWindow(m_hRelay);
}

int CHtmScriptHost::CreateEngine() {
  auto& factory = HtmScriptEngineStandIn();
  CJavaScript* engine = factory ? factory(this, &HtmScriptCallback) : new CJavaScript(this, &HtmScriptCallback);
  if (!engine) return 0;
  // m_pEngine is set only after Open succeeds, so a failed engine is deleted here and never
  // reaches the destructor.
  if (!engine->Open()) {
    delete engine;
    m_pEngine = nullptr;
    return 0;
  }
  m_pEngine = engine;
  return 1;
}

LRESULT CALLBACK CHtmScriptHost::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* host = reinterpret_cast<CHtmScriptHost*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (msg == kHandOverMessage) {
    if (host) host->RunHandedOver();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}
