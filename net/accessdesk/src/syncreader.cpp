// The synchronous reader: the asynchronous request interface read like a file. The state the
// loader writes lives apart from the reader: it is freed only once the access has left the
// library's lists (a data block may still be on its way while a cancel reports the end), and a
// Close that gives up waiting leaves it behind for a later Close to free.
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "internal.h"
#include "user/messages.h"
#include "user/user.h"
#include "win32/thread.h"
#include "win32/windows.h"

struct SyncReaderShared {
  std::mutex lock;
  CAccHeapBuffer* buffer = nullptr;
  int state = 999;  // 999 idle, > 0 data arriving, 0 ended, -1 failed or cancelled
  bool finished = false;  // the end report has come: the access is gone for its caller
  std::string errorText;  // copied when the failure is reported
  DWORD thread = 0;  // the reader's thread, woken by a posted WM_NULL
};

namespace {

void Free(SyncReaderShared* s) {
  if (!s) return;
  delete s->buffer;
  delete s;
}

// Blocks whose access was still listed when their reader let go.
struct Abandoned {
  std::mutex lock;
  std::vector<std::pair<CAccessObject*, SyncReaderShared*>> list;
};
Abandoned& Left() {
  static Abandoned* a = accessdesk::detail::KeptUntilUnload(new Abandoned);
  return *a;
}
void FreeFinishedAbandoned() {
  Abandoned& a = Left();
  std::lock_guard<std::mutex> hold(a.lock);
  for (size_t i = 0; i < a.list.size();) {
    if (!IsAccessLive(a.list[i].first)) {
      Free(a.list[i].second);
      a.list.erase(a.list.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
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
  Free(shared_);
}

BOOL CALLBACK CAccSyncReader::NotifyProc(CAccessObject* access, const char* data, int count, LPARAM user1, LPARAM) {
  auto* s = reinterpret_cast<SyncReaderShared*>(user1);
  DWORD thread = 0;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    if (s->finished) return TRUE;  // a block that raced with the end report
    s->state = count;
    if (count != 0 && count != -1) {
      if (!s->buffer) s->buffer = new (std::nothrow) CAccHeapBuffer;
      if (s->buffer) s->buffer->Append(data, count);
    } else {
      if (count == -1) s->errorText = access && access->errorText ? access->errorText : "";
      s->finished = true;
    }
    thread = s->thread;
  }
  if (thread) PostThreadMessageA(thread, WM_NULL, 0, 0);
  return TRUE;
}

BOOL CAccSyncReader::Open(const char* url, DWORD flags, const char* body, int bodyLength, const char** headerPairs,
                          int pairCount) {
  if (!shared_) shared_ = new SyncReaderShared;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    shared_->thread = GetCurrentThreadId();
    shared_->finished = false;
    shared_->errorText.clear();
  }
  access_ = RequestURL(url, flags, body, bodyLength, headerPairs, pairCount, &NotifyProc,
                       reinterpret_cast<LPARAM>(shared_), 0);
  return access_ != nullptr;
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
  FreeFinishedAbandoned();
  if (!shared_) return;
  SyncReaderShared* s = shared_;
  auto ended = [s] {
    std::lock_guard<std::mutex> hold(s->lock);
    return s->state == 0 || s->state == -1 || s->finished;
  };
  const std::time_t start = std::time(nullptr);
  if (access_ && !ended()) {
    CancelLoading(access_);
    while (!ended() && std::time(nullptr) - start <= 30)
      if (!WaitAndDispatch(500)) break;
  }
  // Until the access has left the lists a late block may still come for this state.
  while (access_ && IsAccessLive(access_) && std::time(nullptr) - start <= 30)
    if (!WaitAndDispatch(20)) break;
  const bool live = access_ && IsAccessLive(access_);
  {
    std::lock_guard<std::mutex> hold(s->lock);
    delete s->buffer;
    s->buffer = nullptr;
    s->thread = 0;
    s->state = 999;
  }
  if (live) {
    Abandoned& a = Left();
    std::lock_guard<std::mutex> hold(a.lock);
    a.list.emplace_back(access_, s);
    shared_ = nullptr;
  }
  access_ = nullptr;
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
