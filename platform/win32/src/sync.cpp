// Events, mutexes and semaphores. Their state is a small block: on the heap for an unnamed
// object, in the first page of the object's file for a named one (named.h).
#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "named.h"
#include "wait.h"
#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/sync.h"

namespace pel::win32 {
namespace {

// One event's state. The atomic flag lets several threads, and several processes for a named
// event, race for it without a lock. `manual` is written once, when the block is initialised, and
// decides whether a take uses up the signal.
struct EventBlock {
  WaitCell cell;
  std::atomic<uint32_t> signaled{0};
  uint32_t manual = 0;
};

// Invariant set up at creation: `maximum` is at least 1 and the starting `count` lies between 0
// and `maximum`.
struct SemaphoreBlock {
  WaitCell cell;
  std::atomic<int32_t> count{0};
  int32_t maximum = 1;
};

// A robust, recursive pthread mutex: the kernel marks it when its owner thread ends, which is
// what makes abandonment visible across processes.
struct MutexBlock {
  WaitCell cell;
  std::atomic<uint32_t> abandonedPending{0};  // a wait-all backed out of an abandoned take
  pthread_mutex_t mutex;
};

// Sets up the pthread mutex inside a block that already exists. On failure the pthread error code
// becomes the last error and the result is false, which makes the creation fail.
bool InitMutex(MutexBlock& block, bool shared) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
  // A mutex in a mapped segment is locked by several processes, which pthreads only allows with
  // this attribute.
  if (shared) pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
  int rc = pthread_mutex_init(&block.mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  if (rc != 0) SetLastError(ErrnoToWin32(rc));
  return rc == 0;
}

// The blocks of the mutexes a thread owns stay alive while it owns them: the thread's robust
// list points into them. What a thread still owns when it ends is kept for the process's
// lifetime, so that the kernel can mark those mutexes abandoned.
struct OwnedMutexes {
  // One entry per successful take, so a mutex taken twice by recursion stands here twice and is
  // held until its second release.
  std::vector<std::pair<const MutexBlock*, std::shared_ptr<void>>> held;
  ~OwnedMutexes() {
    if (held.empty()) return;
    // Both statics are heap objects that nothing deletes, so a thread that ends while the process
    // is exiting still finds them alive.
    static std::mutex* lock = new std::mutex;
    static auto* kept = new std::vector<std::shared_ptr<void>>;
    std::lock_guard<std::mutex> g(*lock);
    for (auto& entry : held) kept->push_back(std::move(entry.second));
  }
};
// Kept under a thread key, not in a thread_local: a thread's first take may come while the
// library that started it is being unloaded and waits for it, and registering a thread_local's
// destructor then waits for the loader's lock that the unloading holds.
void ReleaseOwned(void* owned) { delete static_cast<OwnedMutexes*>(owned); }

// Creates the thread's list on first use. The key is made once per process, and pthreads calls
// ReleaseOwned at thread end only where the stored pointer is not null.
OwnedMutexes& ThreadOwned() {
  static const pthread_key_t key = [] {
    pthread_key_t k;
    pthread_key_create(&k, ReleaseOwned);
    return k;
  }();
  auto* owned = static_cast<OwnedMutexes*>(pthread_getspecific(key));
  if (!owned) {
    owned = new OwnedMutexes;
    pthread_setspecific(key, owned);
  }
  return *owned;
}

void NoteOwned(const MutexBlock* block, const std::shared_ptr<void>& holder) {
  ThreadOwned().held.emplace_back(block, holder);
}

// Removes a single entry, the newest for this block, because one unlock undoes one take. Erasing
// them together would let the block be freed while an outer recursion level still owns the mutex.
void DropOwned(const MutexBlock* block) {
  auto& held = ThreadOwned().held;
  for (size_t i = held.size(); i-- > 0;) {
    if (held[i].first == block) {
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Ties a waitable to its state block. The base class is given the address of the cell inside the
// block, so `holder_` must keep that memory alive as long as the object is in use.
template <class Block>
class SyncObject : public Waitable {
 public:
  SyncObject(ObjectType type, std::shared_ptr<void> holder, Block* block, bool shared, Hub* hub)
      : Waitable(type, &block->cell, shared, hub), holder_(std::move(holder)), block_(block) {}

 protected:
  std::shared_ptr<void> holder_;  // the heap block or the named segment
  Block* block_;
};

class EventObject : public SyncObject<EventBlock> {
 public:
  using SyncObject::SyncObject;
  // A manual-reset event is only read, so it satisfies any number of waiters until Reset. An
  // auto-reset event is swapped from 1 to 0 in one step, so of two threads racing for one signal
  // exactly one gets Taken.
  Take TryTake() override {
    if (block_->manual) return block_->signaled.load() ? Take::Taken : Take::NotReady;
    uint32_t expected = 1;
    return block_->signaled.compare_exchange_strong(expected, 0) ? Take::Taken : Take::NotReady;
  }
  // Gives back a signal that TryTake consumed, waking waiters again. A manual event had nothing
  // consumed, so there is nothing to restore.
  void Untake() override {
    if (!block_->manual) Set();
  }
  void Set() {
    // The flag must be stored before the announcement, or a woken waiter could still find the
    // event unsignaled. Setting an event that is already set does not add a second signal.
    block_->signaled.store(1);
    Announce();
  }
  void Reset() { block_->signaled.store(0); }
};

class SemaphoreObject : public SyncObject<SemaphoreBlock> {
 public:
  using SyncObject::SyncObject;
  Take TryTake() override {
    int32_t c = block_->count.load();
    // A failed exchange reloads `c`, so the loop retries with the current count and gives up only
    // once it has seen zero or less.
    while (c > 0) {
      if (block_->count.compare_exchange_weak(c, c - 1)) return Take::Taken;
    }
    return Take::NotReady;
  }
  void Untake() override {
    block_->count.fetch_add(1);
    Announce();
  }
  // Adds `n` units or none. With maximum 5 and count 3, releasing 2 passes (2 > 2 is false) and
  // leaves 5, while releasing 3 fails and leaves 3. The caller must have ruled out `n` <= 0.
  bool Release(LONG n, LONG* previous) {
    int32_t c = block_->count.load();
    do {
      // Compared by subtraction because `c + n` could overflow for a large `n`.
      if (n > block_->maximum - c) {
        SetLastError(ERROR_TOO_MANY_POSTS);
        return false;
      }
    } while (!block_->count.compare_exchange_weak(c, c + n));
    // After a successful exchange `c` still holds the count from before the release. On failure
    // `*previous` is not written.
    if (previous) *previous = c;
    Announce();
    return true;
  }
};

class MutexObject : public SyncObject<MutexBlock> {
 public:
  using SyncObject::SyncObject;
  Take TryTake() override { return Acquired(pthread_mutex_trylock(&block_->mutex)); }
  // Blocks in pthreads itself. With no time left it makes one non-blocking attempt, so a free
  // mutex is still taken by a wait whose deadline has passed.
  Take WaitTake(const Deadline& deadline) override {
    if (deadline.infinite()) return Acquired(pthread_mutex_lock(&block_->mutex));
    timespec left;
    if (!deadline.Remaining(&left)) return TryTake();
    timespec at;
    // pthread_mutex_clocklock wants an absolute time, so the remaining time is added to the
    // current one. The monotonic clock keeps the timeout unaffected by changes to the system time.
    clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += left.tv_sec;
    at.tv_nsec += left.tv_nsec;
    // Nanoseconds must stay below one second. For example, 0.7 s plus 0.6 s gives 1300000000,
    // which becomes one more second and 300000000.
    if (at.tv_nsec >= 1000000000L) {
      at.tv_sec += 1;
      at.tv_nsec -= 1000000000L;
    }
    return Acquired(pthread_mutex_clocklock(&block_->mutex, CLOCK_MONOTONIC, &at));
  }
  void Untake() override {
    // Acquired has already made the mutex consistent, so pthreads will not report the dead owner
    // again. The flag passes the news to the next taker and must be set before the unlock lets
    // that taker in.
    if (lastTakeAbandoned_) block_->abandonedPending.store(1);
    Unlock();
  }
  // When an owner thread dies the kernel marks the mutex but nothing calls Announce, so a waiter
  // cannot count on being told.
  bool NeedsPolling() const override { return true; }

  bool Release() {
    int rc = pthread_mutex_unlock(&block_->mutex);
    if (rc != 0) {
      SetLastError(rc == EPERM ? ERROR_NOT_OWNER : ErrnoToWin32(rc));
      return false;
    }
    Announce();
    // Comes after the unlock, since the block must stay alive while the mutex is owned. `holder_`
    // keeps it valid during this call even if the list held another reference.
    DropOwned(block_);
    return true;
  }

 private:
  // Turns a pthread lock result into a Take and does the bookkeeping of ownership. Both lock paths
  // must go through here, or the thread's list would miss a take.
  Take Acquired(int rc) {
    bool abandoned = false;
    if (rc == EOWNERDEAD) {
      // Without this call the next unlock would leave a robust mutex permanently unusable. The new
      // owner gets the mutex and is told through Take::Abandoned.
      pthread_mutex_consistent(&block_->mutex);
      abandoned = true;
      rc = 0;
    }
    if (rc == EBUSY || rc == ETIMEDOUT) return Take::NotReady;
    if (rc != 0) {
      // EAGAIN: the recursion count is exhausted.
      SetLastError(rc == EAGAIN ? ERROR_TOO_MANY_POSTS : ErrnoToWin32(rc));
      return Take::Failed;
    }
    // Runs with the mutex held, and the exchange clears the flag, so one backed-out abandonment is
    // reported to one later taker.
    if (block_->abandonedPending.exchange(0)) abandoned = true;
    NoteOwned(block_, holder_);
    lastTakeAbandoned_ = abandoned;  // written and read only by the owner
    return abandoned ? Take::Abandoned : Take::Taken;
  }
  void Unlock() {
    pthread_mutex_unlock(&block_->mutex);
    Announce();
    DropOwned(block_);
  }
  bool lastTakeAbandoned_ = false;
};

// What an object needs from its block, whichever way the block was made. `block` is untyped and
// points into memory owned by `holder`, so the two must travel together.
struct Made {
  std::shared_ptr<void> holder;
  void* block;
  bool shared;
  Hub* hub;
  bool existed;
};

// An unnamed block on the heap, or the named object's block (initialised when new).
template <class Block, class Init>
std::optional<Made> MakeBlock(LPCSTR name, NamedKind kind, Init init) {
  if (!name || !*name) {
    std::shared_ptr<Block> block;
    if constexpr (std::is_same_v<Block, MutexBlock>) {
      // The deleter destroys the pthread mutex before its memory is freed. The other block types
      // need no such step.
      block = std::shared_ptr<Block>(new Block, [](Block* b) {
        pthread_mutex_destroy(&b->mutex);
        delete b;
      });
    } else {
      block = std::make_shared<Block>();
    }
    if (!init(*block, false)) return std::nullopt;
    return Made{block, block.get(), false, &LocalHub(), false};
  }
  // The block is built in place in the segment's body, and the init callback runs with `shared`
  // set to true.
  auto result = CreateNamed(name, kind, 0, 0, [&](SegmentHeader& header) {
    Block* block = new (header.body) Block;
    return init(*block, true);
  });
  if (!result) return std::nullopt;
  return Made{result->segment, result->segment->template body<Block>(), true, result->segment->hub(),
              result->existed};
}

// Wraps the block in an object and gives it a handle. `out` lets the caller go on using the object
// without looking the handle up again.
template <class Object, class Block>
HANDLE InsertMade(ObjectType type, const Made& made, std::shared_ptr<Object>* out = nullptr) {
  auto object = std::make_shared<Object>(type, made.holder, static_cast<Block*>(made.block), made.shared, made.hub);
  HANDLE h = InsertHandle(object);
  if (!h) return nullptr;
  if (out) *out = object;
  // Set last, and on success too, because callers tell a new object from an existing one only by
  // the last error.
  SetLastError(made.existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

template <class Object, class Block>
HANDLE OpenSync(ObjectType type, NamedKind kind, LPCSTR name) {
  // An empty name means an unnamed object when creating, but there is nothing to open under it.
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto segment = OpenNamed(name, kind);
  if (!segment) return nullptr;
  auto object = std::make_shared<Object>(type, segment, segment->template body<Block>(), true, segment->hub());
  HANDLE h = InsertHandle(object);
  if (h) SetLastError(ERROR_SUCCESS);
  return h;
}

}  // namespace
}  // namespace pel::win32

using namespace pel::win32;

// The security attributes are ignored. The lambda turns any nonzero BOOL into 1, which the
// exchange in TryTake relies on when it expects exactly 1.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  auto made = MakeBlock<EventBlock>(name, NamedKind::Event, [&](EventBlock& b, bool) {
    b.manual = manualReset ? 1 : 0;
    b.signaled.store(initialState ? 1 : 0);
    return true;
  });
  if (!made) return nullptr;
  return InsertMade<EventObject, EventBlock>(ObjectType::Event, *made);
}

HANDLE OpenEventA(DWORD, BOOL, LPCSTR name) {
  return OpenSync<EventObject, EventBlock>(ObjectType::Event, NamedKind::Event, name);
}

BOOL SetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event, ObjectType::Event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = LookupHandleAs<EventObject>(event, ObjectType::Event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
  auto made = MakeBlock<MutexBlock>(name, NamedKind::Mutex, [](MutexBlock& b, bool shared) { return InitMutex(b, shared); });
  if (!made) return nullptr;
  std::shared_ptr<MutexObject> object;
  HANDLE h = InsertMade<MutexObject, MutexBlock>(ObjectType::Mutex, *made, &object);
  // An existing mutex keeps its owner.
  if (h && initialOwner && !made->existed) object->TryTake();
  return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  return OpenSync<MutexObject, MutexBlock>(ObjectType::Mutex, NamedKind::Mutex, name);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto object = LookupHandleAs<MutexObject>(mutex, ObjectType::Mutex);
  if (!object) return FALSE;
  return object->Release() ? TRUE : FALSE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR name) {
  // Checked before anything is created, because the subtraction in Release depends on a count
  // within 0 to maximum. An initial count of 0 is valid and makes the first wait block.
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto made = MakeBlock<SemaphoreBlock>(name, NamedKind::Semaphore, [&](SemaphoreBlock& b, bool) {
    b.maximum = maximumCount;
    b.count.store(initialCount);
    return true;
  });
  if (!made) return nullptr;
  return InsertMade<SemaphoreObject, SemaphoreBlock>(ObjectType::Semaphore, *made);
}

HANDLE OpenSemaphoreA(DWORD, BOOL, LPCSTR name) {
  return OpenSync<SemaphoreObject, SemaphoreBlock>(ObjectType::Semaphore, NamedKind::Semaphore, name);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
  auto object = LookupHandleAs<SemaphoreObject>(semaphore, ObjectType::Semaphore);
  if (!object) return FALSE;
  // Release does not check this itself, and a negative count would pass its limit test and lower
  // the semaphore.
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return object->Release(releaseCount, previousCount) ? TRUE : FALSE;
}
