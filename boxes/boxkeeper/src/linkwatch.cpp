#include "linkwatch.h"

#include <cstring>

#include "user/user.h"
#include "win32/owned.h"

using pel::win32::UniqueHandle;

namespace boxkeeper {

namespace {
const char kChangeEvent[] = "HFDB Event Change";
const char kExitEvent[] = "HFDB Event Exit";
const char kProcessMapping[] = "linkshelf ProcID";

// The process id the editor publishes, 0 when there is none.
DWORD PublishedProcessId() {
  UniqueHandle mapping(OpenFileMappingA(FILE_MAP_READ, FALSE, kProcessMapping));
  if (!mapping) return 0;
  DWORD pid = 0;
  if (const pel::win32::UniqueView view{MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 4)})
    std::memcpy(&pid, view.get(), 4);
  return pid;
}

void Forget(CKVTLDBDoc& doc) {
  doc.linkEditorProcess.reset();
  doc.linkEditorStarted = 0;
}
}  // namespace

CWaitSignal::CWaitSignal(HWND target) : target_(target), stop_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

CWaitSignal::~CWaitSignal() { Stop(); }

void CWaitSignal::Stop() {
  if (!thread_) return;
  SetEvent(stop_.get());
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

bool CWaitSignal::Start() {
  thread_.reset(CreateThread(nullptr, 0, &CWaitSignal::Run, this, CREATE_SUSPENDED, nullptr));
  if (!thread_) return false;
  SetThreadPriority(thread_.get(), THREAD_PRIORITY_BELOW_NORMAL);
  ResumeThread(thread_.get());
  return true;
}

DWORD WINAPI CWaitSignal::Run(LPVOID self) {
  auto* watcher = static_cast<CWaitSignal*>(self);
  while (WaitForSingleObject(watcher->stop_.get(), 0) == WAIT_TIMEOUT)
    if (!watcher->WaitOnce()) break;
  return 0;
}

// The stop event joins the wait, so that the watcher can be ended and joined.
bool CWaitSignal::WaitFor(const char* name) {
  UniqueHandle event(OpenEventA(SYNCHRONIZE, FALSE, name));
  if (!event) return WaitForSingleObject(stop_.get(), 200) == WAIT_TIMEOUT;  // not there yet: look again
  HANDLE both[2] = {event.get(), stop_.get()};
  DWORD r = WaitForMultipleObjects(2, both, FALSE, INFINITE);
  return r == WAIT_OBJECT_0;
}

void CWaitSignal::Reset(const char* name) {
  if (UniqueHandle event{OpenEventA(EVENT_MODIFY_STATE, FALSE, name)}) ResetEvent(event.get());
}

CWaitExit::~CWaitExit() { Stop(); }

bool CWaitExit::WaitOnce() {
  if (!WaitFor(kExitEvent)) return WaitForSingleObject(stop_.get(), 0) == WAIT_TIMEOUT;
  PostMessageA(target_, kLinkEditorExited, 0, 0);
  Reset(kExitEvent);
  return true;
}

CWaitChange::~CWaitChange() { Stop(); }

bool CWaitChange::WaitOnce() {
  if (!WaitFor(kChangeEvent)) return WaitForSingleObject(stop_.get(), 0) == WAIT_TIMEOUT;
  PostMessageA(target_, kLinkEditorChanged, PublishedProcessId(), 0);
  Reset(kChangeEvent);
  return true;
}

void OnLinkEditorMessage(CKVTLDBDoc& doc, UINT message, WPARAM wParam, const std::function<void()>& reload) {
  if (message == kLinkEditorExited) {
    Forget(doc);
    return;
  }
  if (message != kLinkEditorChanged) return;
  if (!doc.linkEditorStarted && wParam) {
    // Started from outside: the published process replaces the one kept, whose handle closes.
    if (HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, static_cast<DWORD>(wParam)))
      doc.linkEditorProcess.reset(process);
  }
  if (!doc.linkEditorProcess) return;
  DWORD code = 0;
  if (!GetExitCodeProcess(doc.linkEditorProcess.get(), &code)) return;
  if (code == STILL_ACTIVE) {
    if (reload) reload();
  } else {
    Forget(doc);
  }
}

}  // namespace boxkeeper
