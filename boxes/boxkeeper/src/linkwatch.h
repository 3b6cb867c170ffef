// The watchers of the link-collection editor: two threads wait for its named events and hand
// what they saw to the UI thread as messages, so that the document's editor handle is only
// ever touched there.
#pragma once

#include <functional>

#include "document.h"
#include "win32/windows.h"

namespace boxkeeper {

// Posted to the UI window: the editor ended / the editor changed its collection (wParam: the
// process id it publishes, 0 when none was read).
constexpr UINT kLinkEditorExited = WM_USER + 0x305;
constexpr UINT kLinkEditorChanged = WM_USER + 0x306;

class CWaitSignal {
 public:
  explicit CWaitSignal(HWND target);
  virtual ~CWaitSignal();
  CWaitSignal(const CWaitSignal&) = delete;
  CWaitSignal& operator=(const CWaitSignal&) = delete;

  // Starts the thread at below-normal priority.
  bool Start();
  // One wait for the event and what follows it; false when the stop event ended the wait.
  virtual bool WaitOnce() = 0;

 protected:
  // Waits for the named event or the stop event; true when the named event is set.
  bool WaitFor(const char* name);
  void Reset(const char* name);
  // Sets the stop event and joins the thread; every derived destructor calls it first, so the
  // thread never runs a WaitOnce whose object is half gone.
  void Stop();
  HWND target_;
  pel::win32::UniqueHandle stop_;

 private:
  static DWORD WINAPI Run(LPVOID self);
  pel::win32::UniqueHandle thread_;
};

class CWaitExit : public CWaitSignal {
 public:
  using CWaitSignal::CWaitSignal;
  ~CWaitExit() override;
  bool WaitOnce() override;
};

class CWaitChange : public CWaitSignal {
 public:
  using CWaitSignal::CWaitSignal;
  ~CWaitChange() override;
  bool WaitOnce() override;
};

// The UI thread's side of the two messages. `reload` switches the source view to its WWW tab
// and fills the tree anew; it runs only while the editor's process is alive.
void OnLinkEditorMessage(CKVTLDBDoc& doc, UINT message, WPARAM wParam, const std::function<void()>& reload);

}  // namespace boxkeeper
