// The control's script engine holder: one engine for all frames, every call into it serialised
// by one mutex. The window thread waits a bounded time for it; other threads hand their call to
// the window thread.
#pragma once

#include <atomic>
#include <functional>

#include "pagepane/api.h"
#include "win32/windows.h"

class CHtmDocument;
class CHtmWindowList;

// The engine's callback for page objects' properties and methods.
typedef LONG (*HtmScriptCallbackProc)(void* context, LONG a, LONG b, LONG kind, void* object, void* args,
                                      void* results);

// The script library's engine. Until the engine interface exists it is a stand-in that tests
// supply through HtmScriptEngineStandIn; without one no engine can be made.
class PAGEPANE_API CJavaScript {
 public:
  virtual ~CJavaScript() = default;
  virtual BOOL Open() = 0;
  virtual void Close() = 0;
  virtual BOOL EntryWindow(LONG windowId, LONG parentId, CHtmDocument* document) = 0;
};
PAGEPANE_API std::function<CJavaScript*(void* context, HtmScriptCallbackProc callback)>& HtmScriptEngineStandIn();
// The script bridge's dispatcher, a stand-in until the bridge exists.
PAGEPANE_API std::function<LONG(void* host, LONG a, LONG b, LONG kind, void* object, void* args, void* results)>&
HtmScriptDispatchStandIn();

// Passes the call on only when the context is a live script host.
PAGEPANE_API LONG HtmScriptCallback(void* context, LONG a, LONG b, LONG kind, void* object, void* args,
                                    void* results);

class PAGEPANE_API CHtmScriptHost {
 public:
  explicit CHtmScriptHost(CHtmWindowList* windows);
  ~CHtmScriptHost();
  CHtmScriptHost(const CHtmScriptHost&) = delete;
  CHtmScriptHost& operator=(const CHtmScriptHost&) = delete;

  int CreateEngine();
  // Registers a browser window with the engine: on the owner thread under the lock, from any
  // other thread through the owner thread. 1 when the engine took it.
  int EntryWindow(LONG windowId, LONG parentId, CHtmDocument* document);
  static bool IsLive(const void* host);

  CJavaScript* m_pEngine = nullptr;
  CHtmWindowList* m_pWindows;
  CHtmDocument* m_pCurrentDocument = nullptr;
  LONG m_context[3] = {};
  void* m_pPendingScripts = nullptr;
  DWORD m_ownerThread;
  HANDLE m_mutex;
  LONG m_bEnabled = 1;

 private:
  int RunEntryWindow(LONG windowId, LONG parentId, CHtmDocument* document);
  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND m_hRelay = nullptr;  // the owner thread's window that runs other threads' calls
};

// A single lock on a host's mutex.
class PAGEPANE_API CHtmScriptLock {
 public:
  explicit CHtmScriptLock(CHtmScriptHost* host) : m_pHost(host) {}
  ~CHtmScriptLock() { Unlock(); }
  CHtmScriptLock(const CHtmScriptLock&) = delete;
  CHtmScriptLock& operator=(const CHtmScriptLock&) = delete;
  // The owner thread waits at most `timeout` ms (15,000 when negative) by the tick count; other
  // threads wait without limit.
  int Lock(DWORD ownerThread, LONG timeout);
  void Unlock();
  bool IsLocked() const { return m_bLocked; }

 private:
  CHtmScriptHost* m_pHost;
  bool m_bLocked = false;
};
