// The script host's operations: every engine call on the owner thread under the lock with the
// running call's context, other threads' calls handed over, the setTimeout timers, the end of a
// run and the release of a frame.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "accessdesk/accstring.h"
#include "pagekit/genbuffer.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmplugin.h"
#include "pagepane/htmscript.h"
#include "pagepane/htmscriptlock.h"

namespace {

// Brings script runs and object registrations to the engine on one thread. A call from another
// thread is packed as a closure, put into a single slot and announced by a posted message;
// RunHandedOver repeats it on the owner thread while the sender waits. There Perform takes the
// lock, creates the engine if needed, saves the running call's context and makes the engine call.
// After a run AfterRun parses written text and closes documents left open. Timeouts come in
// through OnTimer, which follows the same steps itself, and ReleaseFrame drops what belongs to a
// frame.
constexpr UINT kHandOverMessage = WM_USER + 104;
constexpr UINT_PTR kFirstTimerId = 4000;
constexpr UINT_PTR kLastTimerId = 8000;

std::atomic<LONG> g_runSerial{1};
std::mutex g_timerIdLock;
UINT_PTR g_nextTimerId = kFirstTimerId;
// Shared by the hosts of the process: while one timeout runs, another is turned away.
std::atomic<bool> g_timerRunning{false};

// Serials run from 1 to 0x7FFFFFFE and then start at 1 again, so 0 is never given out. A failed
// exchange reloads v, and the loop tries with the newer value.
LONG TakeRunSerial() {
  LONG v = g_runSerial.load();
  for (;;) {
    const LONG next = v + 1 >= 0x7FFFFFFF ? 1 : v + 1;
    if (g_runSerial.compare_exchange_weak(v, next)) return v;
  }
}

UINT_PTR TakeTimerId() {
  std::lock_guard<std::mutex> hold(g_timerIdLock);
  const UINT_PTR id = g_nextTimerId++;
  // Id 8000 is still given out, then 4000 comes again. An id can therefore repeat, which is why
  // OnTimer also compares the document.
  if (g_nextTimerId > kLastTimerId) g_nextTimerId = kFirstTimerId;
  return id;
}

UINT MinimumTimeout() { return static_cast<UINT>(HtmReadSettingInt("Image", "JavaScriptMinTimeout", 25)); }

// The top frame window of the document's control carries the hand-over; a host whose
// documents have no frame window has only its own.
HWND HandOverWindow(CHtmDocument* document, const CHtmScriptHost* host, HWND own) {
  CHtmFrameWnd* frame = document ? document->m_pFrame : nullptr;
  CRURUrizareCtrl* control = frame ? frame->m_pControl : nullptr;
  CHtmFrameWnd* top = control ? control->GetTopFrame() : nullptr;
  HWND window = top ? top->GetSafeHwnd() : nullptr;
  // The control must own this very host, otherwise the message would reach a window that serves
  // another host's slot. A window that was found implies a control, so the last test cannot
  // dereference null.
  return window && IsWindow(window) && &control->m_scriptHost == host ? window : own;
}

HWND FrameWindowOf(CHtmDocument* document) {
  return document && document->m_pFrame ? document->m_pFrame->GetSafeHwnd() : nullptr;
}

// A page registers its objects before its first script runs.
void PrepareFor(CHtmDocument* document) {
  if (document && HtmScriptingOn()) document->PrepareScripting();
}

void KillWindowTimer(const CHtmScriptTimer* timer) {
  // The window may have been destroyed before its timer record is dropped.
  if (timer->hwnd && IsWindow(timer->hwnd)) ::KillTimer(timer->hwnd, timer->id);
}

}  // namespace

// The id in the window record wins once it is non-zero; until then the host's own number is used.
LONG CHtmScriptHost::OwnWindowId() const {
  if (m_pWindows && m_pWindows->m_windowId) return m_pWindows->m_windowId;
  return m_nWindowId;
}

// The context of one engine call: saved at the start, restored at the end.
struct HtmScriptCall {
  CHtmScriptHost* host;
  CHtmDocument* document;
  CHtmParser* parser;
  CGenByteStream* pending;
  LONG serial;
  explicit HtmScriptCall(CHtmScriptHost* h)
      : host(h),
        document(h->m_pCurrentDocument),
        parser(h->m_pCurrentParser),
        pending(h->m_pPendingWrite),
        serial(h->m_nRunSerial) {}
  // Engine calls nest, for instance when a handler starts another run. The inner call has finished
  // with its own stream by now, and the outer call gets its document, parser, stream and serial
  // back, on early returns too.
  ~HtmScriptCall() {
    host->m_pCurrentDocument = document;
    host->m_pCurrentParser = parser;
    host->m_pPendingWrite = pending;
    host->m_nRunSerial = serial;
  }
  HtmScriptCall(const HtmScriptCall&) = delete;
  HtmScriptCall& operator=(const HtmScriptCall&) = delete;
};

// Returns 0 when the call was not made. Only codes 4 and 5 pass on the engine's own answer; the
// others return 1. With run false neither the script switches nor AfterRun apply.
LONG CHtmScriptHost::Perform(LONG code, CHtmDocument* document, CHtmParser* parser, bool run,
                             const std::function<LONG()>& engine) {
  // The host must allow scripts, and the user must not have switched them off.
  if (run && (!HtmScriptingOn() || !HtmModule().javaScript)) return 0;
  CHtmScriptLock lock(this);
  if (!lock.Lock(m_ownerThread, -1)) return 0;
  if (!m_pEngine && !CreateEngine()) return 0;
  // Declared after the lock, so the context is restored before the lock is released.
  HtmScriptCall saved(this);
  m_pCurrentDocument = document;
  // OnTimer refuses to start a timeout while this is above 0.
  ++m_nEngineDepth;
  LONG result;
  if (run) {
    // Only code 0 comes from a page being parsed, so only then is there a parser to take written
    // text.
    m_pCurrentParser = code == 0 ? parser : nullptr;
    // The run starts with no stream of its own, so AfterRun cannot consume one that belongs to an
    // outer run.
    m_pPendingWrite = nullptr;
    m_nRunSerial = TakeRunSerial();
    CRURUrizareCtrl* control = document && document->m_pFrame ? document->m_pFrame->m_pControl : nullptr;
    if (control && control->Host()) control->Host()->StatusText("JavaScript実行");
    result = engine();
    // This comes before the saved context returns, since AfterRun needs this run's parser and
    // stream. Nested runs have put the serial back, so it is still the one taken above.
    AfterRun(m_nRunSerial);
  } else {
    result = engine();
  }
  --m_nEngineDepth;
  return code == 4 || code == 5 ? result : 1;
}

// A frame id equal to the own window id goes to the engine as -1.
#define HTM_ENGINE_FRAME(w, f) ((f) == (w) || (f) < 0 ? -1 : (f))

// Returns from the enclosing method. The closure has to hold copies, because the sender may give
// up waiting while the owner thread is still running it.
#define HTM_HAND_OVER(code, document, ...) \
  if (GetCurrentThreadId() != m_ownerThread) return HandOver(code, document, __VA_ARGS__)

// Unlike the event methods below, this one does not test the suspend flags.
int CHtmScriptHost::RunScript(LONG w, LONG f, CHtmDocument* document, CHtmParser* parser, const char* text) {
  if (!text) return 0;
  PrepareFor(document);
  // The closure calls the same method again; on the owner thread the test fails and the call goes
  // on to Perform.
  HTM_HAND_OVER(0, document, [=, this, t = std::string(text)] { return RunScript(w, f, document, parser, t.c_str()); });
  return Perform(0, document, parser, true, [&] {
    m_pEngine->RunScript(w, HTM_ENGINE_FRAME(w, f), text);
    return 1L;
  });
}

int CHtmScriptHost::RunWindowEvent(LONG event, LONG w, LONG f, const char* text, CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(1, document, [=, this, t = std::string(text)] { return RunWindowEvent(event, w, f, t.c_str(), document); });
  return Perform(1, document, nullptr, true, [&] {
    m_pEngine->RunScriptOnWindowEvent(event, w, HTM_ENGINE_FRAME(w, f), text);
    return 1L;
  });
}

int CHtmScriptHost::RunFrameEvent(LONG event, LONG w, LONG f, const char* text, CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(2, document, [=, this, t = std::string(text)] { return RunFrameEvent(event, w, f, t.c_str(), document); });
  return Perform(2, document, nullptr, true, [&] {
    m_pEngine->RunScriptOnFrameEvent(event, w, HTM_ENGINE_FRAME(w, f), text);
    return 1L;
  });
}

int CHtmScriptHost::RunElementEvent(LONG event, LONG w, LONG f, LONG form, LONG element, LONG option,
                                    const char* text, CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(3, document, [=, this, t = std::string(text)] {
    return RunElementEvent(event, w, f, form, element, option, t.c_str(), document);
  });
  return Perform(3, document, nullptr, true, [&] {
    // The engine takes the text before the option, unlike this method's own parameters.
    m_pEngine->RunScriptOnElementEvent(event, w, HTM_ENGINE_FRAME(w, f), form, element, text, option);
    return 1L;
  });
}

// The engine's answer comes back to the caller, but 0 can also mean that the event did not run,
// for example while suspended.
int CHtmScriptHost::RunFormEvent(LONG event, LONG w, LONG f, LONG form, const char* text, CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(4, document, [=, this, t = std::string(text)] { return RunFormEvent(event, w, f, form, t.c_str(), document); });
  return Perform(4, document, nullptr, true, [&] {
    return static_cast<LONG>(m_pEngine->RunScriptOnFormEvent(event, w, HTM_ENGINE_FRAME(w, f), form, text));
  });
}

// As with form events, the engine's answer is returned, and 0 also covers a run that was refused.
int CHtmScriptHost::RunLinkAreaEvent(LONG event, LONG w, LONG f, LONG link, const char* text,
                                     CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(5, document, [=, this, t = std::string(text)] {
    return RunLinkAreaEvent(event, w, f, link, t.c_str(), document);
  });
  return Perform(5, document, nullptr, true, [&] {
    return static_cast<LONG>(m_pEngine->RunScriptOnLinkAreaEvent(event, w, HTM_ENGINE_FRAME(w, f), link, text));
  });
}

int CHtmScriptHost::RunImageEvent(LONG event, LONG w, LONG f, LONG image, const char* text, CHtmDocument* document) {
  if (m_dwSuspend || !text) return 0;
  PrepareFor(document);
  HTM_HAND_OVER(6, document, [=, this, t = std::string(text)] { return RunImageEvent(event, w, f, image, t.c_str(), document); });
  return Perform(6, document, nullptr, true, [&] {
    m_pEngine->RunScriptOnImageEvent(event, w, HTM_ENGINE_FRAME(w, f), image, text);
    return 1L;
  });
}

// The result is emptied first, so a failed or refused call cannot leave an older value in it.
int CHtmScriptHost::RunWatch(LONG w, LONG f, std::string* result, const char* text, CHtmDocument* document) {
  if (result) result->clear();
  if (!text) return 0;
  PrepareFor(document);
  if (GetCurrentThreadId() != m_ownerThread) {
    // The answer travels in the request: the caller's string is only touched on success.
    auto value = std::make_shared<std::string>();
    // The shared string is held by the closure as well, so the owner thread can still write to it
    // after this call has timed out.
    const LONG r = HandOver(7, document, [=, this, t = std::string(text)] { return RunWatch(w, f, value.get(), t.c_str(), document); });
    if (r && result) *result = *value;
    return r;
  }
  return Perform(7, document, nullptr, true, [&] {
    std::string value;
    // An engine failure or an empty value leaves result empty, yet the call still returns 1.
    if (m_pEngine->RunWatch(w, HTM_ENGINE_FRAME(w, f), text, &value, 1) && !value.empty() && result) *result = value;
    return 1L;
  });
}

// ---- registrations

#define HTM_ENTRY(code, call, ...)                                                   \
  HTM_HAND_OVER(code, document, [=, this] { return __VA_ARGS__; });                       \
  return Perform(code, document, nullptr, false, [&] {                              \
    m_pEngine->call;                                                                 \
    return 1L;                                                                       \
  })

// The macro takes the engine call first and then the repeat for the owner thread. Registrations
// work even with scripts switched off, as they pass run as false.
int CHtmScriptHost::EntryWindow(LONG w, LONG parent, CHtmDocument* document) {
  HTM_ENTRY(8, EntryWindow(w, parent), EntryWindow(w, parent, document));
}

int CHtmScriptHost::EntryOpener(LONG w, LONG opener, CHtmDocument* document) {
  HTM_ENTRY(9, EntryOpener(w, opener), EntryOpener(w, opener, document));
}

int CHtmScriptHost::EntryFrame(LONG w, LONG f, LONG index, const char* name, LONG parent, CHtmDocument* document) {
  // The local string turns null into empty text and is copied into the closure, so the name
  // outlives the caller's pointer.
  const std::string n = name ? name : "";
  HTM_ENTRY(10, EntryFrame(w, HTM_ENGINE_FRAME(w, f), index, n.c_str(), HTM_ENGINE_FRAME(w, parent)),
            EntryFrame(w, f, index, n.c_str(), parent, document));
}

int CHtmScriptHost::EntryForm(LONG w, LONG f, LONG index, const char* name, CHtmDocument* document) {
  const std::string n = name ? name : "";
  HTM_ENTRY(11, EntryForm(w, HTM_ENGINE_FRAME(w, f), index, n.c_str()), EntryForm(w, f, index, n.c_str(), document));
}

int CHtmScriptHost::EntryElement(LONG w, LONG f, LONG form, LONG element, LONG value, const char* text1,
                                 const char* text2, CHtmDocument* document) {
  const std::string a = text1 ? text1 : "", b = text2 ? text2 : "";
  // The engine expects value last, after both texts.
  HTM_ENTRY(12, EntryElement(w, HTM_ENGINE_FRAME(w, f), form, element, a.c_str(), b.c_str(), value),
            EntryElement(w, f, form, element, value, a.c_str(), b.c_str(), document));
}

int CHtmScriptHost::EntryOption(LONG w, LONG f, LONG form, LONG element, LONG option, const char* text,
                                CHtmDocument* document) {
  const std::string t = text ? text : "";
  HTM_ENTRY(13, EntryOption(w, HTM_ENGINE_FRAME(w, f), form, element, option, t.c_str()),
            EntryOption(w, f, form, element, option, t.c_str(), document));
}

int CHtmScriptHost::EntryLinkArea(LONG w, LONG f, LONG index, const char* name, CHtmDocument* document) {
  const std::string n = name ? name : "";
  HTM_ENTRY(14, EntryLinkArea(w, HTM_ENGINE_FRAME(w, f), index, n.c_str()),
            EntryLinkArea(w, f, index, n.c_str(), document));
}

int CHtmScriptHost::EntryImage(LONG w, LONG f, LONG index, LONG value, const char* name, CHtmDocument* document) {
  const std::string n = name ? name : "";
  HTM_ENTRY(16, EntryImage(w, HTM_ENGINE_FRAME(w, f), index, n.c_str(), value),
            EntryImage(w, f, index, value, n.c_str(), document));
}

int CHtmScriptHost::EntryEmbed(LONG w, LONG f, LONG index, const char* name, CHtmDocument* document) {
  const std::string n = name ? name : "";
  HTM_ENTRY(19, EntryEmbed(w, HTM_ENGINE_FRAME(w, f), index, n.c_str()), EntryEmbed(w, f, index, n.c_str(), document));
}

// Calls the engine directly, without Perform, so the current document stays that of the
// registration going on around it.
int CHtmScriptHost::EntryPlugin(LONG index, const char* a, const char* b, const char* c, const char* d) {
  // Called inside the MIME type registration, which holds the lock already.
  if (!m_pEngine) return 0;
  m_pEngine->EntryPlugin(OwnWindowId(), -1, index, a ? a : "", b ? b : "", c ? c : "", d ? d : "");
  return 1;
}

// The links are registered in one hand-over, without names, instead of one round trip between
// threads per link.
int CHtmScriptHost::EntryLinkAreas(LONG w, LONG f, LONG count, CHtmDocument* document) {
  HTM_HAND_OVER(15, document, [=, this] { return EntryLinkAreas(w, f, count, document); });
  return Perform(15, document, nullptr, false, [&] {
    for (LONG i = 0; i < count; ++i) m_pEngine->EntryLinkArea(w, HTM_ENGINE_FRAME(w, f), i, "");
    return 1L;
  });
}

int CHtmScriptHost::EntryImages(LONG w, LONG f, const std::vector<HtmScriptImage>& images, CHtmDocument* document) {
  // Capturing by value copies the whole vector, though images is a reference, so a sender that
  // timed out may destroy its own.
  HTM_HAND_OVER(17, document, [=, this] { return EntryImages(w, f, images, document); });
  return Perform(17, document, nullptr, false, [&] {
    for (size_t i = 0; i < images.size(); ++i)
      m_pEngine->EntryImage(w, HTM_ENGINE_FRAME(w, f), static_cast<LONG>(i), images[i].name.c_str(), images[i].value);
    return 1L;
  });
}

int CHtmScriptHost::EntryMimeTypes(CHtmDocument* document) {
  if (m_bMimeRegistered) return 1;
  HTM_HAND_OVER(20, document, [=, this] { return EntryMimeTypes(document); });
  return Perform(20, document, nullptr, false, [&] {
    // Tested again under the lock, because another call may have registered the types since the
    // first test.
    if (m_bMimeRegistered) return 1L;
    // Set ahead of the work, so a nested call returns at once and does not register the types
    // twice.
    m_bMimeRegistered = true;
    HKEY key = nullptr;
    DWORD index = 0;
    // Without stored type data the plugins are still registered.
    if (!RegStartTypeData(&key, &index)) return HtmPluginRegistry().RegisterWithScript(this) ? 1L : 0L;
    CAccString type;
    LONG n = 0;
    while (RegNextTypeData(key, &index, type)) {
      CAccString extensions, progId, application;
      DWORD action = 0;
      RegLoadTypeData(type, 1, extensions, &action, progId, application);
      // The engine's index n counts from 0 separately from the index RegNextTypeData advances.
      m_pEngine->EntryMimeType(OwnWindowId(), -1, n++, type, extensions, "");
    }
    RegEndTypeData(key);
    return HtmPluginRegistry().RegisterWithScript(this) ? 1L : 0L;
  });
}

// ---- hand-over

LONG CHtmScriptHost::HandOver(LONG code, CHtmDocument* document, std::function<LONG()> again) {
  // The request is shared between the sender, the slot and the owner thread, so it lives until the
  // last of them lets go. A negative code marks it as finished.
  auto request = std::make_shared<CHtmScriptRequest>();
  request->code = code;
  request->pDocument = document;
  request->call = std::move(again);
  // Held through the whole wait: one slot is enough because a second sender cannot overwrite the
  // first one's request.
  std::lock_guard<std::mutex> sender(m_senderLock);
  {
    std::lock_guard<std::mutex> slot(m_slotLock);
    // A closed host, a closed page or a host without a relay window refuses at once, so no sender
    // waits for an answer that cannot come.
    if (m_bClosed || m_closedPages.count(document) || !m_hRelay) return 0;
    m_pSlot = request;
    // Reset under the slot lock before posting, so an earlier signal is not taken for this one,
    // and the owner cannot signal until the lock is released.
    ResetEvent(m_event.get());
    if (!PostMessageA(HandOverWindow(document, this, m_hRelay), kHandOverMessage, 0, 0)) {
      m_pSlot.reset();
      return 0;
    }
  }
  const DWORD start = GetTickCount();
  for (;;) {
    // The code decides, not the event: it is read again after at most 5 ms, so a missed or foreign
    // signal only costs a short delay.
    WaitForSingleObject(m_event.get(), 5);
    std::lock_guard<std::mutex> slot(m_slotLock);
    if (request->code < 0) return request->result;  // run, or dropped by the shut-down
    // The unsigned difference holds across the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start >= m_dwHandOverTimeout) {
      // Not taken yet: dropped; taken: the owner thread keeps its own reference.
      if (m_pSlot == request) m_pSlot.reset();
      return 0;
    }
  }
}

void CHtmScriptHost::RunHandedOver() {
  std::shared_ptr<CHtmScriptRequest> request;
  {
    std::lock_guard<std::mutex> slot(m_slotLock);
    if (m_bClosed || !m_pSlot) return;
    // Taking the request empties the slot. The call then runs without the slot lock, so the sender
    // can time out and a shut-down can proceed during a long script.
    request.swap(m_pSlot);
  }
  LONG result = 0;
  try {
    result = request->call ? request->call() : 0;
  } catch (...) {
    result = 0;  // the waiting thread is released all the same
  }
  std::lock_guard<std::mutex> slot(m_slotLock);
  // The result is stored before the code, both under the lock, so a sender that sees -1 also sees
  // its result.
  request->result = result;
  request->code = -1;  // done
  SetEvent(m_event.get());
}

// Refuses new requests and releases a sender whose request still waits in the slot with result 0.
// A request already taken by RunHandedOver runs to its end.
void CHtmScriptHost::ShutDownHandOver() {
  std::lock_guard<std::mutex> slot(m_slotLock);
  m_bClosed = true;
  if (m_pSlot) {
    m_pSlot->result = 0;
    m_pSlot->code = -1;
    m_pSlot.reset();
  }
  if (m_event) SetEvent(m_event.get());
}

void CHtmScriptHost::ShutDownHandOver(CHtmDocument* page) {
  if (!page) return ShutDownHandOver();
  std::lock_guard<std::mutex> slot(m_slotLock);
  // Pages are known by address only, so a new document at the same address stays refused until
  // OpenHandOver clears the entry.
  m_closedPages.insert(page);
  if (m_pSlot && m_pSlot->pDocument == page) {
    m_pSlot->result = 0;
    m_pSlot->code = -1;
    m_pSlot.reset();
  }
  // The waiting sender may belong to another page; it finds its code unchanged and goes on
  // waiting.
  if (m_event) SetEvent(m_event.get());
}

// Opens the host and forgets the closed pages too, while the form with a page lifts only that
// page's entry.
void CHtmScriptHost::OpenHandOver() {
  std::lock_guard<std::mutex> slot(m_slotLock);
  m_bClosed = false;
  m_closedPages.clear();
}

void CHtmScriptHost::OpenHandOver(CHtmDocument* page) {
  std::lock_guard<std::mutex> slot(m_slotLock);
  m_closedPages.erase(page);
}

// ---- timers

UINT_PTR CHtmScriptHost::SetTimeout(CHtmDocument* document, const char* text, UINT ms) {
  CHtmScriptLock lock(this);
  // A timeout can only be set while an engine call has a current document.
  if (!lock.Lock(m_ownerThread, -1) || !m_pCurrentDocument || !text) return 0;
  // The frame window carries the window timer; its timer message runs the script.
  const HWND window = FrameWindowOf(document);
  if (!window || !IsWindow(window)) return 0;
  const UINT minimum = MinimumTimeout();
  auto* t = new CHtmScriptTimer;
  // A delay of 0 becomes the minimum, 25 unless the setting says otherwise.
  t->interval = ms > minimum ? ms : minimum;
  // The copy belongs to the record and is released with free, to match strdup.
  t->pText = strdup(text);
  t->id = TakeTimerId();
  t->hwnd = window;
  t->pDocument = document;
  CHtmScriptTimer** tail = &m_pTimers;
  while (*tail) tail = &(*tail)->pNext;
  *tail = t;
  ::SetTimer(window, t->id, t->interval, nullptr);
  // Ids start at 4000, so 0 can only mean failure.
  return t->id;
}

int CHtmScriptHost::ClearTimeout(CHtmDocument*, UINT_PTR id) {
  CHtmScriptLock lock(this);
  if (!lock.Lock(m_ownerThread, -1)) return 0;
  for (CHtmScriptTimer* t = m_pTimers; t; t = t->pNext)
    if (t->id == id) {
      // The frame window removes it (request 17); before that the window timer is stopped, so
      // that no tick comes in between.
      KillWindowTimer(t);
      // A successful post already counts as cleared. If posting fails, the record is removed here
      // instead.
      if (t->hwnd && PostMessageA(t->hwnd, HTM_WM_PRIVATE, 17, static_cast<LPARAM>(id))) return 1;
      // KillTimer takes the lock itself and searches by id again, so t is not used after this
      // point.
      lock.Unlock();
      return KillTimer(id);
    }
  return 0;
}

// The record must already be unlinked, or the list would keep a pointer to freed memory.
void CHtmScriptHost::FreeTimer(CHtmScriptTimer* timer) {
  KillWindowTimer(timer);
  std::free(timer->pText);
  delete timer;
}

int CHtmScriptHost::KillTimer(UINT_PTR id) {
  CHtmScriptLock lock(this);
  if (!lock.Lock(m_ownerThread, -1)) return 0;
  // Walking over the links instead of the records lets the first entry be removed like the others.
  for (CHtmScriptTimer** p = &m_pTimers; *p; p = &(*p)->pNext)
    if ((*p)->id == id) {
      CHtmScriptTimer* t = *p;
      *p = t->pNext;
      FreeTimer(t);
      return 1;
    }
  return 0;
}

int CHtmScriptHost::OnTimer(UINT_PTR id, CHtmDocument* document) {
  // A timeout never runs inside a running script (an alert's message loop): it fires again.
  if (m_dwSuspend || m_nEngineDepth > 0) return 0;
  CHtmScriptLock lock(this);
  // This return and the next leave the record and its window timer in place, so a refused tick can
  // come again.
  if (!lock.Lock(m_ownerThread, 0)) return 0;
  bool expected = false;
  if (!g_timerRunning.compare_exchange_strong(expected, true)) return 0;
  CHtmScriptTimer* timer = nullptr;
  // Ids come round again: the record is the one of this frame.
  for (CHtmScriptTimer** p = &m_pTimers; *p; p = &(*p)->pNext)
    if ((*p)->id == id && (!document || (*p)->pDocument == document)) {
      // Unlinked before the script runs, so a script that clears its own timeout or releases the
      // frame cannot free the text being run.
      timer = *p;
      *p = timer->pNext;
      break;
    }
  if (!timer) {
    // A window timer nobody owns any more stops ticking.
    if (const HWND window = FrameWindowOf(document)) ::KillTimer(window, id);
    g_timerRunning = false;
    return 0;
  }
  // Window timers repeat, while a timeout runs once, so it is stopped before the script can keep
  // the thread busy.
  KillWindowTimer(timer);
  if (m_pEngine || CreateEngine()) {
    HtmScriptCall saved(this);
    m_pCurrentDocument = document;
    // Without a parser, AfterRun frees the text this script writes to the stream without parsing
    // it.
    m_pCurrentParser = nullptr;
    m_pPendingWrite = nullptr;
    m_nRunSerial = TakeRunSerial();
    ++m_nEngineDepth;
    const LONG w = OwnWindowId();
    // A document without a frame gives -1, which the engine receives unchanged.
    const LONG f = document && document->m_pFrame ? document->m_pFrame->m_node.m_nFrameId : -1;
    m_pEngine->RunScript(w, HTM_ENGINE_FRAME(w, f), timer->pText);
    --m_nEngineDepth;
    AfterRun(m_nRunSerial);
  }
  std::free(timer->pText);
  delete timer;
  g_timerRunning = false;
  return 1;
}

// ---- the end of a run, suspension, release

void CHtmScriptHost::AfterRun(LONG serial) {
  // The stream is ended before parsing so that the parser sees it as complete. It belongs to the
  // run and is deleted even when no parser takes it.
  if (m_pPendingWrite) {
    m_pPendingWrite->SetEOF();
    if (m_pCurrentParser) m_pCurrentParser->ParseWritten(m_pPendingWrite);
    delete m_pPendingWrite;
    m_pPendingWrite = nullptr;
  }
  // Documents this run opened and left open are closed as document.close closes them.
  // Showing one may release frames and their entries: the search starts again each time.
  for (;;) {
    HtmWrittenDocument* w = m_pWritten;
    while (w && w->serial != serial) w = w->pNext;
    if (!w) break;
    // The loop relies on this call taking w off the list; an entry left there would be found
    // again.
    HtmCloseWrittenDocument(this, w);
  }
}

// The flags are independent bits, and scripts are held back while one is set. Operation 0 clears
// them, 1 sets and 2 toggles bit 1, and 4 sets bit 4: with 5 stored, toggling leaves 4 and the
// host stays suspended.
void CHtmScriptHost::SetSuspendFlags(int operation) {
  switch (operation) {
    case 0: m_dwSuspend = 0; break;
    case 1: m_dwSuspend |= 1; break;
    case 2: m_dwSuspend ^= 1; break;
    case 4: m_dwSuspend |= 4; break;
    default: break;
  }
}

// Removes timers, written documents, engine objects and the default status of a frame. It must run
// while the document still points to its frame, as the window and frame id are read from there.
int CHtmScriptHost::ReleaseFrame(CHtmDocument* document) {
  if (!document) return 0;
  CHtmScriptLock lock(this);
  if (!lock.Lock(m_ownerThread, -1)) return 0;
  const HWND hwnd = FrameWindowOf(document);
  for (CHtmScriptTimer** p = &m_pTimers; *p;) {
    CHtmScriptTimer* t = *p;
    // The window is compared too, which catches timers that an earlier document set in the same
    // frame window.
    if (t->pDocument == document || (hwnd && t->hwnd == hwnd)) {
      *p = t->pNext;
      FreeTimer(t);
    } else {
      // The link moves on only when nothing was removed; after a removal it already points to the
      // next record.
      p = &t->pNext;
    }
  }
  const LONG w = OwnWindowId();
  // A frame without an id counts as the window itself, and the engine then gets -1.
  const LONG f = document->m_pFrame && document->m_pFrame->m_node.m_nFrameId ? document->m_pFrame->m_node.m_nFrameId : w;
  for (HtmWrittenDocument** p = &m_pWritten; *p;) {
    HtmWrittenDocument* d = *p;
    if (d->openerId == f) {
      *p = d->pNext;
      delete d;
    } else {
      p = &d->pNext;
    }
  }
  if (m_pEngine) {
    HtmScriptCall saved(this);
    m_pCurrentDocument = document;
    m_pEngine->Clean(w, HTM_ENGINE_FRAME(w, f));
  }
  // The map is keyed by the document's address, so the entry must go before another document can
  // take that address.
  m_defaultStatus.erase(document);
  // Lifts only the flag set by the callback: 5 becomes 1, so a separate suspension lasts.
  m_dwSuspend &= ~4u;
  return 1;
}

// Returns 0 when no command function is installed. The reply is written only on success, so a
// failed call leaves the caller's string alone.
int CHtmScriptHost::SendCommand(LONG windowId, LONG frameId, DWORD code, const char* argument, std::string* reply) {
  auto& command = HtmScriptOutside::Command();
  std::string answer;
  const int r = command ? command(windowId, frameId, code, argument ? argument : "", &answer) : 0;
  if (r && reply) *reply = answer;
  return r;
}
