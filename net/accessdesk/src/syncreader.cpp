// The synchronous reader: the asynchronous request interface read like a file. The state the
// loader writes lives apart from the reader and is freed by whichever of the two lets go last,
// so a notification that comes after Close gave up waiting still finds it.
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "accessdesk/accessdesk.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/thread.h"
#include "win32/windows.h"

struct SyncReaderShared {
  std::mutex lock;
  CAccHeapBuffer* buffer = nullptr;
  int state = 999;  // 999 idle, > 0 data arriving, 0 ended, -1 failed or cancelled
  bool finished = false;  // the end report has come: the access is gone
  std::string errorText;  // copied when the failure is reported
  DWORD thread = 0;  // the reader's thread, woken by a posted WM_NULL
  std::atomic<int> refs{1};
};

namespace {

void Release(SyncReaderShared* s) {
  if (s && --s->refs == 0) {
    delete s->buffer;
    delete s;
  }
}

// One waiting message is handled; false when it was WM_QUIT (posted again for the host's loop).
bool DispatchOne() {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return true;
  if (msg.message == WM_QUIT) {
    PostQuitMessage(static_cast<int>(msg.wParam));
    return false;
  }
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
  return true;
}

// Waits for the next message, or for a while: the loader posts one for every report.
bool WaitAndDispatch(DWORD ms) {
  MSG msg;
  if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) MsgWaitForMultipleObjects(0, nullptr, FALSE, ms, QS_ALLINPUT);
  return DispatchOne();
}

}  // namespace

CAccSyncReader::CAccSyncReader() = default;

CAccSyncReader::~CAccSyncReader() {
  Close();
  Release(shared_);
}

BOOL CALLBACK CAccSyncReader::NotifyProc(CAccessObject* access, const char* data, int count, LPARAM user1, LPARAM) {
  auto* s = reinterpret_cast<SyncReaderShared*>(user1);
  DWORD thread = 0;
  bool last = false;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->state = count;
    if (count != 0 && count != -1) {
      if (!s->buffer) s->buffer = new (std::nothrow) CAccHeapBuffer;
      if (s->buffer) s->buffer->Append(data, count);
    } else {
      if (count == -1) s->errorText = access && access->errorText ? access->errorText : "";
      s->finished = true;
      last = true;
    }
    thread = s->thread;
  }
  if (thread) PostThreadMessageA(thread, WM_NULL, 0, 0);
  if (last) Release(s);  // the access's hold
  return TRUE;
}

BOOL CAccSyncReader::Open(const char* url, DWORD flags, const char* body, int bodyLength, const char** headerPairs,
                          int pairCount) {
  if (!shared_ || shared_->refs.load() > 1) {  // the previous access may still report into the old one
    Release(shared_);
    shared_ = new SyncReaderShared;
  }
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->thread = GetCurrentThreadId();
    shared_->finished = false;
    shared_->errorText.clear();
  }
  ++shared_->refs;  // held by the access until its end report
  access_ = RequestURL(url, flags, body, bodyLength, headerPairs, pairCount, &NotifyProc,
                       reinterpret_cast<LPARAM>(shared_), 0);
  if (!access_) {
    --shared_->refs;
    return FALSE;
  }
  return TRUE;
}

int CAccSyncReader::Read(char* buffer, int size) {
  if (!shared_) return -1;
  SyncReaderShared* s = shared_;
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(s->lock);
      if (s->state == -1) return -1;
      if (s->buffer && s->buffer->GetLength() > 0 && buffer && size > 0) {
        int n = s->buffer->GetLength() < size ? s->buffer->GetLength() : size;
        std::memcpy(buffer, s->buffer->GetData(), static_cast<size_t>(n));
        s->buffer->RemoveFront(n);
        return n;
      }
      if (s->state == 0) return 0;
      // A request that never started reports nothing: reading it waits for WM_QUIT.
    }
    if (!WaitAndDispatch(1000)) return -1;
  }
}

void CAccSyncReader::Close() {
  if (!shared_) return;
  SyncReaderShared* s = shared_;
  bool running;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    running = s->state != 0 && s->state != -1 && !s->finished;
  }
  if (running && access_) {
    CancelLoading(access_);
    const std::time_t start = std::time(nullptr);
    for (;;) {
      {
        std::lock_guard<std::mutex> hold(s->lock);
        if (s->state == 0 || s->state == -1 || s->finished) break;
      }
      if (std::time(nullptr) - start > 30) break;
      if (!WaitAndDispatch(500)) break;
    }
  }
  access_ = nullptr;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    delete s->buffer;
    s->buffer = nullptr;
    s->thread = 0;
    if (s->finished || s->refs.load() == 1) s->state = 999;
  }
  // A late report of the abandoned access goes to the old state, freed by its end report.
  if (s->refs.load() > 1) {
    Release(s);
    shared_ = nullptr;
  }
}

void CAccSyncReader::Cancel() {
  if (access_ && shared_) {
    bool running;
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      running = !shared_->finished;
    }
    if (running) CancelLoading(access_);
  }
}

const char* CAccSyncReader::GetErrorText() {
  if (!access_ || !shared_) return nullptr;
  std::lock_guard<std::mutex> hold(shared_->lock);
  if (shared_->finished) return shared_->errorText.c_str();
  return access_->errorText;
}

CAccessObject* CAccSyncReader::GetAccessObject() {
  if (!access_ || !shared_) return nullptr;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (shared_->finished) return nullptr;  // the access is gone
  }
  return ::GetAccessObject(access_);
}
