// Thread queues: posted and sent messages, WM_QUIT, WM_PAINT, timers, and the waits that keep
// serving sent messages.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#include "display.h"
#include "state.h"
#include "user/surfaceflush.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/testclock.h"
#include "win32/thread.h"
#include "win32/time.h"

namespace pel::user {

// Gives each thread a queue of posted messages, sent messages, timers and a quit flag, and runs
// the Windows message calls on top of it. Posting or sending puts an item in the target thread's
// queue under its mutex and then wakes its eventfd. The receiving calls drain that eventfd, answer
// sent messages, and look for a posted message, quit, paint or timer in that order, before they
// sleep in poll. A thread waiting for its own send to be answered keeps serving what others send
// it, so two threads sending to each other both get through. Window records sit under the global
// lock, queue contents under the queue's own.
void SendReply(int fd, bool ok, LRESULT result);  // remote.cpp

namespace {

constexpr UINT kTimerMinimum = 10;
constexpr UINT kTimerMaximum = 0x7FFFFFFF;
// While the test clock runs, waits look at it this often.
constexpr int kTestClockSliceMs = 2;

// Real elapsed time for send timeouts and wait deadlines, read straight from the monotonic clock
// and not through NowMs, which timers use. For example, 3 s and 250,000,000 ns give 3250.
uint64_t RealMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// Owns the thread's queue through thread-local storage, so the destructor runs at thread exit and
// closes the queue.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder();
};

thread_local QueueHolder t_holder;

// The windows a filter handle stands for: the window and its descendants.
std::vector<HWND> FilterSet(HWND filter) {
  // Stays empty for a null filter and for -1, which Filter::Window decides without it. An unknown
  // handle also gives an empty set, and that filter then matches no window.
  std::vector<HWND> set;
  if (!filter || filter == reinterpret_cast<HWND>(-1)) return set;
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  std::vector<HWND> todo{filter};
  while (!todo.empty()) {
    HWND h = todo.back();
    todo.pop_back();
    auto it = G().windows.find(HandleValue(h));
    if (it == G().windows.end()) continue;
    set.push_back(h);
    for (HWND c : it->second->children) todo.push_back(c);
  }
  return set;
}

// Selects by window and by message number. A null hwnd takes everything, -1 takes only messages
// without a window, and another handle takes the windows in set, which is collected once when the
// filter is built. A range of 0 to 0 means no limit.
struct Filter {
  HWND hwnd;
  UINT min, max;
  std::vector<HWND> set;
  bool Window(HWND h) const {
    if (!hwnd) return true;
    if (hwnd == reinterpret_cast<HWND>(-1)) return h == nullptr;
    return std::find(set.begin(), set.end(), h) != set.end();
  }
  bool Message(UINT m) const { return (min == 0 && max == 0) || (m >= min && m <= max); }
};

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  return m;
}

std::atomic<pel::user::KeyStateHandler> g_keyState{nullptr};

// A key from the display changes the key state as its message leaves the queue.
void FollowKey(const MSG& m) {
  // Only key messages carrying the display's mark count; a key message posted by a program leaves
  // the key state alone.
  if (m.message < WM_KEYDOWN || m.message > WM_SYSKEYUP || !(m.lParam & pel::user::kDisplayKeyBit)) return;
  pel::user::KeyStateHandler h = g_keyState;
  if (!h || LOWORD(m.wParam) == 0xE7 /* VK_PACKET: a character, no key */) return;
  // The modifiers as the event found them, then the key itself; the handler hears changes only.
  static std::atomic<bool> held[3];
  // Index 0, 1 and 2 stand for VK_SHIFT, VK_CONTROL and VK_MENU, that is 0x10 to 0x12. The
  // exchange returns the previous state, so Shift held over five letters is reported down once.
  // The array is shared by all threads.
  auto set = [&](int i, bool down) {
    if (held[i].exchange(down) != down) h(0x10 + i, down);
  };
  set(0, (m.lParam & pel::user::kDisplayShiftBit) != 0);
  set(1, (m.lParam & pel::user::kDisplayControlBit) != 0);
  set(2, (m.lParam & (1 << 29)) != 0);
  const int vk = static_cast<int>(m.wParam & 0xFF);
  const bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  // When the key is itself a modifier, held must follow it here, or the next event would report
  // the same change a second time.
  if (vk >= 0x10 && vk <= 0x12) held[vk - 0x10] = down;
  h(vk, down);
}

// The X window was moved or sized by the manager: the window follows, its frame around it.
void PlaceFromDisplay(const MSG& m) {
  RECT window, area;
  if (!IsWindow(m.hwnd) || !GetWindowRect(m.hwnd, &window) || !pel::user::ManagedArea(m.hwnd, &area)) return;
  // The position is signed, since a window can lie left of or above the origin; the size is not.
  const int x = static_cast<short>(LOWORD(m.lParam)), y = static_cast<short>(HIWORD(m.lParam));
  const int w = LOWORD(m.wParam), h = HIWORD(m.wParam);
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  // A report that matches the present area ends here and causes no further SetWindowPos.
  if (x == area.left && y == area.top && w == aw && h == ah) return;
  // Shifts and grows the whole window by the difference in its inner area. With the window at 0,0
  // sized 208x128 and its area at 4,24 sized 200x100, a report of 54,74 and 300x100 gives a window
  // at 50,50 sized 308x128.
  SetWindowPos(m.hwnd, nullptr, window.left + x - area.left, window.top + y - area.top,
               window.right - window.left + w - aw, window.bottom - window.top + h - ah, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Makes one pass without sleeping. Out is written only when the result is true. Even when remove
// is false, sent messages are served, display requests are carried out and due frames are drawn.
bool PeekOnce(ThreadQueue& q, MSG* out, const Filter& f, bool remove) {
  ServeSent(q);
  std::vector<std::pair<HWND, DWORD>> activate;
  std::vector<MSG> place;
  {
    // Display requests are taken out whatever the filter says, and never reach the program. They
    // are carried out after the mutex is released, because moving or activating a window can send
    // messages that come back to this queue, and the mutex is not recursive.
    std::lock_guard<std::mutex> guard(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end();)
      if (it->message == pel::user::kDisplayActivateMessage) {
        activate.push_back({it->hwnd, static_cast<DWORD>(it->lParam)});
        it = q.posted.erase(it);
      } else if (it->message == pel::user::kDisplayPlaceMessage) {
        place.push_back(*it);
        it = q.posted.erase(it);
      } else {
        ++it;
      }
  }
  for (const MSG& m : place) PlaceFromDisplay(m);
  for (auto [h, asked] : activate) {
    // Drops a request older than the latest activation. The signed difference survives the tick
    // counter wrapping: activeSince 5 and asked 0xFFFFFFFB give 10, which is stale, while 5000 and
    // 5010 give -10, which is not.
    const bool stale = static_cast<int32_t>(q.activeSince - asked) > 0;
    if (stale || !IsWindow(h) || !IsWindowVisible(h) || !IsWindowEnabled(h)) continue;
    if (GetActiveWindow() != h) SetActiveWindow(h);
    else BringForward(h);  // another thread's window was brought forward since
  }
  {
    std::lock_guard<std::mutex> guard(q.m);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!f.Window(it->hwnd) || !f.Message(it->message)) continue;
      *out = *it;
      if (remove) {
        q.posted.erase(it);
        // Runs with q.m held, so the key handler must not post to this queue or touch its timers.
        FollowKey(*out);
      }
      return true;
    }
    // Quit is a flag, not a queued message, so it is reported only once no posted message matches.
    // The filter must accept both the WM_QUIT number and messages without a window.
    if (q.quit && f.Message(WM_QUIT) && f.Window(nullptr)) {
      *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
      if (remove) q.quit = false;
      return true;
    }
  }
  if (f.Message(WM_PAINT)) {
    // A frame due alone is drawn here; with a client paint pending, BeginPaint draws it first.
    std::vector<std::shared_ptr<Window>> frames;
    {
      std::lock_guard<std::recursive_mutex> guard(G().lock);
      for (auto& [value, w] : G().windows)
        if (w->queue.get() == &q && w->needsFramePaint && !w->needsPaint && !w->dead && (w->style & WS_VISIBLE) &&
            f.Window(w->hwnd) && !UpdatesLockedLocked(w->hwnd))
          frames.push_back(w);
    }
    // Painted after the global lock is released; the shared pointers keep the windows alive until
    // then.
    for (auto& w : frames) PaintFrameIfDue(w);
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    for (auto& [value, w] : G().windows) {
      // A hidden window keeps its update area until it is shown; only a window on screen paints.
      if (w->queue.get() != &q || !w->needsPaint || w->dead || !f.Window(w->hwnd) || !IsWindowVisible(w->hwnd) ||
          UpdatesLockedLocked(w->hwnd))
        continue;
      *out = MakeMsg(w->hwnd, WM_PAINT, 0, 0);
      // The update mark is left in place even with remove set, so WM_PAINT comes back on each call
      // until painting clears the mark.
      return true;
    }
  }
  if (f.Message(WM_TIMER)) {
    uint64_t now = NowMs();
    std::lock_guard<std::mutex> guard(q.m);
    Timer* best = nullptr;
    for (auto& t : q.timers) {
      if (t.due > now || !f.Window(t.hwnd)) continue;
      // The earliest due time wins, and on a tie the timer set first.
      if (!best || t.due < best->due || (t.due == best->due && t.order < best->order)) best = &t;
    }
    if (best) {
      *out = MakeMsg(best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc));
      // Counts from now, not from the old due time, so missed ticks merge into one. A 100 ms timer
      // due at 1000 but fetched at 1250 is next due at 1350.
      if (remove) best->due = now + best->elapse;
      return true;
    }
  }
  return false;
}

// Milliseconds until the next timer the filter takes comes due (-1: none).
int64_t UntilNextTimer(ThreadQueue& q, const Filter* f) {
  std::lock_guard<std::mutex> guard(q.m);
  uint64_t now = NowMs();
  int64_t best = -1;
  for (auto& t : q.timers) {
    if (f && !f->Window(t.hwnd)) continue;
    // An overdue timer counts as 0, so the caller polls without sleeping.
    int64_t left = t.due > now ? static_cast<int64_t>(t.due - now) : 0;
    if (best < 0 || left < best) best = left;
  }
  return best;
}

// Sleeps until the queue is woken, `fd` (if any) is readable, or `ms` passed (-1: no limit).
// True when fd became readable.
std::atomic<pel::user::SurfaceFlushHandler> g_surfaceFlush{nullptr};
void FlushSurfaces() {
  if (pel::user::SurfaceFlushHandler h = g_surfaceFlush) h();
}

bool PollQueue(ThreadQueue& q, int fd, int64_t ms) {
  // Anything still waiting to be flushed goes out before a real sleep; a zero wait does not sleep
  // and skips it.
  if (ms != 0) FlushSurfaces();
  if (pel::win32::TestClockRunning() && (ms < 0 || ms > kTestClockSliceMs)) ms = kTestClockSliceMs;
  pollfd fds[2] = {{q.wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};
  // Poll takes an int, so long waits are cut to 1 << 30 ms, about 12 days. Returning early is
  // allowed: the callers loop and work out the remaining time again.
  int n = poll(fds, fd >= 0 ? 2 : 1, ms < 0 ? -1 : static_cast<int>(std::min<int64_t>(ms, 1 << 30)));
  // Hang-up and error count as readable too, so a caller does not sleep on a descriptor that can
  // bring nothing more.
  return n > 0 && fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR));
}

// Blocks until a message may have come, the thread counted idle meanwhile (ThreadIdleFor).
void AwaitInput(ThreadQueue& q, int64_t ms) {
  // Zero means not idle, so a clock standing at 0 is stored as 1.
  q.idleSince = std::max<uint64_t>(NowMs(), 1);
  PollQueue(q, -1, ms);
  q.idleSince = 0;
}

}  // namespace

QueueHolder::~QueueHolder() {
  if (!queue) return;
  std::deque<std::shared_ptr<SentItem>> pending;
  {
    std::lock_guard<std::mutex> guard(queue->m);
    // Closing and taking the sent items happen under one lock. A sender therefore either has its
    // item in pending and gets an answer below, or sees closed and gives up.
    queue->closed = true;
    pending.swap(queue->sent);
  }
  for (auto& item : pending) {
    if (item->replyFd >= 0) {
      SendReply(item->replyFd, false, 0);
    } else if (item->local) {
      item->local->Finish(0, false);
    }
  }
  // The thread's windows go with it.
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  bool topLevel = false;
  for (auto it = G().windows.begin(); it != G().windows.end();) {
    if (it->second->queue == queue) {
      it->second->dead = true;
      topLevel |= !it->second->parent;
      UnlinkLocked(*it->second);
      it = G().windows.erase(it);
    } else {
      ++it;
    }
  }
  G().queues.erase(queue->threadId);
  // The published list is renewed only if a window without a parent was removed.
  if (topLevel) PublishWindows();
}

Completion::Completion() { fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
Completion::~Completion() {
  if (fd >= 0) close(fd);
}
// The result must be written before finished is stored with release order, since the sender reads
// it after an acquire load. The write to the eventfd comes last and ends the sender's poll.
void Completion::Finish(LRESULT r, bool ok) {
  result = r;
  delivered = ok;
  finished.store(true, std::memory_order_release);
  uint64_t one = 1;
  if (write(fd, &one, sizeof one) < 0) {
  }
}

ThreadQueue::ThreadQueue() { wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }
ThreadQueue::~ThreadQueue() {
  if (wakeFd >= 0) close(wakeFd);
}
void ThreadQueue::Wake() {
  uint64_t one = 1;
  if (write(wakeFd, &one, sizeof one) < 0) {
  }
}
void ThreadQueue::Drain() {
  uint64_t v;
  // One read takes the whole count and resets it, however many wakes added up. The next read fails
  // because the eventfd is non-blocking, and that ends the loop.
  while (read(wakeFd, &v, sizeof v) > 0) {
  }
}

Globals& G() {
  static Globals* g = new Globals;  // lives past static destruction: threads may still ask
  return *g;
}

uint64_t NowMs() { return GetTickCount64(); }

std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_holder.queue) {
    auto q = std::make_shared<ThreadQueue>();
    q->threadId = GetCurrentThreadId();
    std::lock_guard<std::recursive_mutex> guard(G().lock);
    // The map holds only a weak reference. The thread's holder and its windows keep the queue
    // alive.
    G().queues[q->threadId] = q;
    t_holder.queue = q;
  }
  return t_holder.queue;
}

// Null for a thread that has not used its queue yet, since queues are made on first use by
// CurrentQueue.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId) {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  auto it = G().queues.find(threadId);
  return it == G().queues.end() ? nullptr : it->second.lock();
}

void ServeSent(ThreadQueue& q) {
  for (;;) {
    std::shared_ptr<SentItem> item;
    {
      std::lock_guard<std::mutex> guard(q.m);
      if (q.sent.empty()) return;
      item = q.sent.front();
      // Items are taken one at a time and the mutex is released before delivery, so a window
      // procedure may send, post or wait. A nested call then serves the items that are left.
      q.sent.pop_front();
    }
    auto w = FindLocal(item->hwnd);
    LRESULT r = 0;
    bool ok = false;
    // The window may have gone since the item was queued; the sender is then told it was not
    // delivered.
    if (w && w->queue.get() == &q) {
      // A counter, not a flag, because deliveries can nest; InSendMessage tests it for being above
      // zero.
      ++q.inSend;
      r = Deliver(w, item->msg, item->wParam, item->lParam);
      --q.inSend;
      ok = true;
    }
    if (item->replyFd >= 0)
      SendReply(item->replyFd, ok, r);
    else if (item->local)
      item->local->Finish(r, ok);
  }
}

// Waits for `fd` to become readable, serving messages sent to this thread meanwhile; false
// after `timeoutMs` of real time.
bool WaitServing(int fd, UINT timeoutMs) {
  auto q = CurrentQueue();
  uint64_t deadline = RealMs() + timeoutMs;
  for (;;) {
    q->Drain();
    ServeSent(*q);
    pollfd p{fd, POLLIN, 0};
    // Checked before the deadline, so an answer that is already there counts even with a timeout
    // of 0 or after a slow delivery.
    if (poll(&p, 1, 0) > 0) return true;
    uint64_t now = RealMs();
    if (now >= deadline) return false;
    PollQueue(*q, fd, static_cast<int64_t>(deadline - now));
  }
}

void ForgetWindowInQueue(ThreadQueue& q, HWND hwnd) {
  std::deque<std::shared_ptr<SentItem>> dropped;
  {
    std::lock_guard<std::mutex> guard(q.m);
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
    q.posted.erase(
        std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == hwnd; }),
        q.posted.end());
    for (auto it = q.sent.begin(); it != q.sent.end();) {
      if ((*it)->hwnd == hwnd) {
        dropped.push_back(*it);
        it = q.sent.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Each dropped item is answered, outside the mutex, so its sender does not wait out its timeout
  // for a window that is gone.
  for (auto& item : dropped) {
    if (item->replyFd >= 0)
      SendReply(item->replyFd, false, 0);
    else if (item->local)
      item->local->Finish(0, false);
  }
}

// ---- sending

namespace {

LRESULT SendWithin(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT timeoutMs, bool* ok) {
  *ok = false;
  auto w = FindLocal(hwnd);
  if (!w) {
    if (!IsRemoteWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    if (!CrossesProcesses(msg)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    LRESULT r = 0;
    *ok = RemoteSend(hwnd, msg, wParam, lParam, timeoutMs, &r);
    return r;
  }
  // Within one thread the window procedure is called directly, without the queue, and the timeout
  // plays no part.
  if (w->threadId == GetCurrentThreadId()) {
    *ok = true;
    return Deliver(w, msg, wParam, lParam);
  }
  // Shared between sender and receiver: after a timeout the receiver may still hold the item and
  // finish it later, so it cannot live on the sender's stack.
  auto item = std::make_shared<SentItem>();
  item->hwnd = hwnd;
  item->msg = msg;
  item->wParam = wParam;
  item->lParam = lParam;
  item->local = std::make_shared<Completion>();
  {
    std::lock_guard<std::mutex> guard(w->queue->m);
    if (w->queue->closed) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    w->queue->sent.push_back(item);
  }
  w->queue->Wake();
  if (!WaitServing(item->local->fd, timeoutMs) || !item->local->finished.load(std::memory_order_acquire)) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (!item->local->delivered) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  *ok = true;
  return item->local->result;
}

bool PostTo(const std::shared_ptr<ThreadQueue>& q, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard<std::mutex> guard(q->m);
    if (q->closed) return false;
    // The time is stamped here, when the message is posted, not when it is fetched.
    q->posted.push_back(MakeMsg(hwnd, msg, wParam, lParam));
  }
  q->Wake();
  return true;
}

std::vector<HWND> LocalTopLevel() {
  std::lock_guard<std::recursive_mutex> guard(G().lock);
  // Returns a copy, so a broadcast runs without the lock while window procedures create or destroy
  // windows.
  return G().topLevel;
}

}  // namespace

bool PostLocal(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = FindLocal(hwnd);
  if (!w || w->dead) return false;
  return PostTo(w->queue, hwnd, msg, wParam, lParam);
}

}  // namespace pel::user

using namespace pel::user;

LRESULT SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : LocalTopLevel()) SendMessageA(h, msg, wParam, lParam);
    if (CrossesProcesses(msg))
      for (auto& r : RemoteTopLevel()) {
        LRESULT ignored;
        RemoteSend(r.hwnd, msg, wParam, lParam, 5000, &ignored);
      }
    return 0;
  }
  bool ok;
  return SendWithin(hwnd, msg, wParam, lParam, kSendTimeoutMs, &ok);
}

LRESULT SendMessageTimeoutA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeoutMs,
                            PDWORD_PTR result) {
  bool ok;
  LRESULT r = SendWithin(hwnd, msg, wParam, lParam, timeoutMs, &ok);
  if (result) *result = ok ? static_cast<DWORD_PTR>(r) : 0;
  return ok ? 1 : 0;
}

BOOL PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!hwnd) return PostThreadMessageA(GetCurrentThreadId(), msg, wParam, lParam);
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : LocalTopLevel()) PostLocal(h, msg, wParam, lParam);
    if (CrossesProcesses(msg))
      for (auto& r : RemoteTopLevel()) RemotePost(r.hwnd, msg, wParam, lParam);
    return TRUE;
  }
  if (FindLocal(hwnd)) {
    if (PostLocal(hwnd, msg, wParam, lParam)) return TRUE;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!IsRemoteWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!CrossesProcesses(msg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return RemotePost(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto q = threadId == GetCurrentThreadId() ? CurrentQueue() : QueueOfThread(threadId);
  if (!q || !PostTo(q, nullptr, msg, wParam, lParam)) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  return TRUE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  {
    std::lock_guard<std::mutex> guard(q->m);
    q->quit = true;
    q->quitCode = exitCode;
  }
  q->Wake();
}

BOOL PeekMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto q = CurrentQueue();
  q->Drain();
  Filter f{hwnd, filterMin, filterMax, FilterSet(hwnd)};
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  if (!PeekOnce(*q, msg, f, remove)) {
    // A program that only peeks never sleeps in PollQueue, so an empty queue is its moment to
    // flush.
    FlushSurfaces();
    return FALSE;
  }
  q->lastMessageTime = static_cast<LONG>(msg->time);
  if (remove) ++q->retrieved;
  return TRUE;
}

BOOL GetMessageA(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  if (!msg || (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !FindLocal(hwnd))) {
    SetLastError(msg ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return -1;
  }
  auto q = CurrentQueue();
  Filter f{hwnd, filterMin, filterMax, FilterSet(hwnd)};
  for (;;) {
    // Draining must come before looking. A message posted after the drain leaves the eventfd
    // readable and the poll returns at once; in the opposite order its wake could be wiped out and
    // the thread would sleep on it.
    q->Drain();
    if (PeekOnce(*q, msg, f, true)) {
      q->lastMessageTime = static_cast<LONG>(msg->time);
      ++q->retrieved;
      return msg->message != WM_QUIT;
    }
    // Timers limit the sleep only if the filter accepts them. An overdue timer it refuses would
    // otherwise give a wait of 0 again and again.
    AwaitInput(*q, f.Message(WM_TIMER) ? UntilNextTimer(*q, &f) : -1);
  }
}

BOOL WaitMessage() {
  auto q = CurrentQueue();
  for (;;) {
    q->Drain();
    ServeSent(*q);
    MSG m;
    Filter f{nullptr, 0, 0, {}};
    if (PeekOnce(*q, &m, f, false)) return TRUE;
    AwaitInput(*q, UntilNextTimer(*q, nullptr));
  }
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD) {
  // Waits for messages only; a call that passes handles fails.
  if (count != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto q = CurrentQueue();
  uint64_t deadline = milliseconds == INFINITE ? UINT64_MAX : RealMs() + milliseconds;
  for (;;) {
    q->Drain();
    ServeSent(*q);
    MSG m;
    Filter f{nullptr, 0, 0, {}};
    if (PeekOnce(*q, &m, f, false)) return WAIT_OBJECT_0;
    uint64_t now = RealMs();
    if (now >= deadline) return WAIT_TIMEOUT;
    int64_t left = deadline == UINT64_MAX ? -1 : static_cast<int64_t>(deadline - now);
    int64_t timer = UntilNextTimer(*q, nullptr);
    // Sleeps for the shorter of deadline and timer, where -1 means no limit: 500 and 30 give 30,
    // and so do -1 and 30.
    if (timer >= 0 && (left < 0 || timer < left)) left = timer;
    AwaitInput(*q, left);
  }
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure this thread set for that timer is called.
    auto q = CurrentQueue();
    TIMERPROC proc = nullptr;
    {
      std::lock_guard<std::mutex> guard(q->m);
      for (auto& t : q->timers)
        if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
          proc = t.proc;
    }
    // Called after the mutex is released, since the procedure may set or kill timers. If the timer
    // was killed after its message was fetched, proc is null and nothing runs.
    if (proc) proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto w = FindLocal(msg->hwnd);
  if (!w || w->threadId != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return Deliver(w, msg->message, msg->wParam, msg->lParam);
}

namespace {
std::atomic<pel::user::TranslateHandler> g_translate{nullptr};
}  // namespace

void pel::user::SetTranslateHandler(TranslateHandler handler) { g_translate = handler; }
void pel::user::SetKeyStateHandler(KeyStateHandler handler) { g_keyState = handler; }

BOOL TranslateMessage(const MSG* msg) {
  TranslateHandler h = g_translate;
  return h && msg ? h(msg) : FALSE;
}

void pel::user::SetSurfaceFlushHandler(SurfaceFlushHandler handler) { g_surfaceFlush = handler; }

BOOL InSendMessage() { return CurrentQueue()->inSend > 0; }

LONG GetMessageTime() { return CurrentQueue()->lastMessageTime; }

uint64_t pel::user::RetrievedMessageCount() { return CurrentQueue()->retrieved; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Lookup(hwnd);
    if (!w) return 0;
    // The timer belongs to the thread that owns the window, whichever thread sets it.
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  elapseMs = std::clamp(elapseMs, kTimerMinimum, kTimerMaximum);
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> guard(q->m);
    auto same = [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; };
    auto it = std::find_if(q->timers.begin(), q->timers.end(), same);
    if (!hwnd && it == q->timers.end()) {
      // A thread timer gets a free identifier of its own.
      id = 1;
      // With thread timers 1 and 2 running, the new one gets 3.
      while (std::any_of(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return !t.hwnd && t.id == id; }))
        ++id;
    }
    Timer t{hwnd, id, elapseMs, proc, NowMs() + elapseMs, ++q->timerOrder};
    // Setting an existing timer again replaces it in place, with a fresh due time and order.
    if (it != q->timers.end())
      *it = t;
    else
      q->timers.push_back(t);
    // A window timer may have the identifier 0 and is stored under it; 1 is returned only because
    // 0 would mean failure.
    result = hwnd ? (id ? id : 1) : id;
  }
  // The owner may be asleep with a longer wait and must work it out again.
  q->Wake();
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto w = Lookup(hwnd);
    if (!w) return FALSE;
    q = w->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard<std::mutex> guard(q->m);
  auto it = std::find_if(q->timers.begin(), q->timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == q->timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // WM_TIMER is made up on demand and not queued, so no tick of this timer is left behind in the
  // queue.
  q->timers.erase(it);
  return TRUE;
}
