#include "win32/thread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "thread_record.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace pel::win32 {
namespace {

// Counts the forks of this process's line. A child's one thread inherits the thread-local
// bookkeeping of the thread that forked: its id and record are the parent's thread's until
// they are made again, which the generation they were made in tells.
std::atomic<unsigned> g_forks{0};
void CountFork() { g_forks.fetch_add(1, std::memory_order_relaxed); }
[[maybe_unused]] const int g_forkHook = pthread_atfork(nullptr, nullptr, CountFork);

// The calling thread's record: made at its start (CreateThread) or when a handle to it is
// first asked for; completed when the thread ends, whoever started it.
struct ThreadSelf {
  std::shared_ptr<ThreadRecord> record;
  unsigned generation = 0;
  DWORD exitCode = 0;
  ~ThreadSelf() {
    if (record && generation == g_forks.load(std::memory_order_relaxed)) record->Complete(exitCode);
  }
};
thread_local ThreadSelf t_self;

void* Trampoline(void* arg) {
  auto* start = static_cast<std::shared_ptr<ThreadRecord>*>(arg);
  std::shared_ptr<ThreadRecord> record = std::move(*start);
  delete start;
  t_self.record = record;
  t_self.generation = g_forks.load(std::memory_order_relaxed);
  record->tid.store(static_cast<pid_t>(GetCurrentThreadId()));
  record->tid.notify_all();
  while (record->suspended.load()) record->suspended.wait(1);
  DWORD code = record->start(record->parameter);
  t_self.exitCode = code;
  return nullptr;
}

std::shared_ptr<ThreadObject> LookupThread(HANDLE handle) {
  if (reinterpret_cast<uintptr_t>(handle) == kCurrentThreadPseudo)
    return std::static_pointer_cast<ThreadObject>(CurrentThreadObject());
  return LookupHandleAs<ThreadObject>(handle, ObjectType::Thread);
}

// Nice value of a thread priority relative to its process's.
int NiceFor(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_TIME_CRITICAL: return -20;
    default: return -2 * priority;
  }
}

// The nice value thread priorities are relative to: the process's when the layer was loaded.
// Not the main thread's current one, which its own priority has moved (Linux keeps a nice
// value per thread, and the process id names the main thread).
int ProcessNice() {
  static const int nice = [] {
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? n : 0;
  }();
  return nice;
}
[[maybe_unused]] const int g_niceAtLoad = ProcessNice();

}  // namespace

std::shared_ptr<KernelObject> CurrentThreadObject() {
  const unsigned generation = g_forks.load(std::memory_order_relaxed);
  if (!t_self.record || t_self.generation != generation) {
    // A record inherited over fork is the parent's thread's: this thread gets its own.
    t_self.record = std::make_shared<ThreadRecord>();
    t_self.generation = generation;
    t_self.record->tid.store(static_cast<pid_t>(GetCurrentThreadId()));
  }
  return std::make_shared<ThreadObject>(t_self.record, GetCurrentThreadId(), t_self.record);
}

}  // namespace pel::win32

using namespace pel::win32;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = std::make_shared<ThreadRecord>();
  record->start = start;
  record->parameter = parameter;
  record->suspended.store((creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  auto object = std::make_shared<ThreadObject>(record, 0, record);
  HANDLE h = InsertHandle(object);
  if (!h) return nullptr;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  size_t defaultStack = 0;
  pthread_attr_getstacksize(&attr, &defaultStack);
  if (stackSize > defaultStack) pthread_attr_setstacksize(&attr, stackSize);
  auto* arg = new std::shared_ptr<ThreadRecord>(record);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, Trampoline, arg);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete arg;
    CloseHandle(h);
    SetLastError(rc == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrnoToWin32(rc));
    return nullptr;
  }
  // The thread's id is its Linux id, known once it runs; the record publishes it.
  pid_t tid;
  while ((tid = record->tid.load()) == 0) {
    std::atomic<pid_t>* word = &record->tid;
    word->wait(0);
  }
  if (threadId) *threadId = static_cast<DWORD>(tid);
  return h;
}

void ExitThread(DWORD exitCode) {
  t_self.exitCode = exitCode;
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto object = LookupThread(thread);
  if (!object) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->completion().exitCode.load();
  return TRUE;
}

DWORD GetCurrentThreadId() {
  thread_local DWORD tid = 0;
  thread_local unsigned generation = 0;
  const unsigned now = g_forks.load(std::memory_order_relaxed);
  if (tid == 0 || generation != now) {
    tid = static_cast<DWORD>(gettid());
    generation = now;
  }
  return tid;
}

DWORD GetThreadId(HANDLE thread) {
  auto object = LookupThread(thread);
  if (!object) return 0;
  if (ThreadRecord* r = object->record()) return static_cast<DWORD>(r->tid.load());
  return object->tid();
}

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(kCurrentThreadPseudo); }

DWORD ResumeThread(HANDLE thread) {
  auto object = LookupThread(thread);
  if (!object) return static_cast<DWORD>(-1);
  ThreadRecord* r = object->record();
  if (!r) return 0;
  uint32_t previous = r->suspended.exchange(0);
  if (previous) r->suspended.notify_all();
  return previous;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  bool valid = priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
               (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
  if (!valid) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto object = LookupThread(thread);
  if (!object) return FALSE;
  ThreadRecord* r = object->record();
  if (!r) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  r->priority.store(priority);
  if (pid_t tid = r->tid.load(); tid != 0 && !r->done.load()) {
    int nice = ProcessNice() + NiceFor(priority);
    nice = nice < -20 ? -20 : (nice > 19 ? 19 : nice);
    setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);  // raising may be refused
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto object = LookupThread(thread);
  if (!object) return THREAD_PRIORITY_ERROR_RETURN;
  ThreadRecord* r = object->record();
  return r ? r->priority.load() : THREAD_PRIORITY_NORMAL;
}

// ---- thread-local storage

namespace {

constexpr DWORD kTlsSlots = 1088;

struct TlsSlots {
  std::mutex lock;
  bool used[kTlsSlots] = {};
  // Each allocation of a slot gets a new generation; values of an older one read as null.
  std::atomic<uint64_t> generation[kTlsSlots] = {};
};

TlsSlots& Slots() {
  static TlsSlots* slots = new TlsSlots;
  return *slots;
}

struct TlsValue {
  uint64_t generation = 0;
  void* value = nullptr;
};
thread_local std::vector<TlsValue> t_tls;

}  // namespace

DWORD TlsAlloc() {
  TlsSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  for (DWORD i = 0; i < kTlsSlots; ++i) {
    if (s.used[i]) continue;
    s.used[i] = true;
    s.generation[i].fetch_add(1);
    return i;
  }
  SetLastError(ERROR_NO_MORE_ITEMS);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  TlsSlots& s = Slots();
  std::lock_guard<std::mutex> g(s.lock);
  if (index >= kTlsSlots || !s.used[index]) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s.used[index] = false;
  s.generation[index].fetch_add(1);
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  if (index >= kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  if (index >= t_tls.size()) return nullptr;
  const TlsValue& v = t_tls[index];
  return v.generation == Slots().generation[index].load() ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index >= kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (index >= t_tls.size()) t_tls.resize(index + 1);
  t_tls[index] = TlsValue{Slots().generation[index].load(), value};
  return TRUE;
}

// ---- critical sections

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->lock, &attr);
  pthread_mutexattr_destroy(&attr);
  section->owningThread = 0;
  section->recursionCount = 0;
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION section) { pthread_mutex_destroy(&section->lock); }

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  pthread_mutex_lock(&section->lock);
  section->owningThread = GetCurrentThreadId();
  ++section->recursionCount;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  if (--section->recursionCount == 0) section->owningThread = 0;
  pthread_mutex_unlock(&section->lock);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  if (pthread_mutex_trylock(&section->lock) != 0) return FALSE;
  section->owningThread = GetCurrentThreadId();
  ++section->recursionCount;
  return TRUE;
}
