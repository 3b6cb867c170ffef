#include "wait.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "win32/errors.h"
#include "win32/lasterror.h"
#include "win32/sync.h"

namespace pel::win32 {

Hub& LocalHub() {
  static Hub* hub = new Hub;
  return *hub;
}

namespace {

constexpr long kNanos = 1000000000L;

timespec Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

}  // namespace

Deadline::Deadline(uint32_t milliseconds) : infinite_(milliseconds == INFINITE) {
  if (infinite_) return;
  end_ = Now();
  end_.tv_sec += milliseconds / 1000;
  end_.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (end_.tv_nsec >= kNanos) {
    end_.tv_sec += 1;
    end_.tv_nsec -= kNanos;
  }
}

bool Deadline::Remaining(timespec* left) const { return RemainingCapped(left, -1); }

bool Deadline::RemainingCapped(timespec* left, long capMs) const {
  if (infinite_) {
    if (capMs < 0) return true;  // the caller sleeps without a time-out
    left->tv_sec = capMs / 1000;
    left->tv_nsec = (capMs % 1000) * 1000000L;
    return true;
  }
  timespec now = Now();
  int64_t rest = (static_cast<int64_t>(end_.tv_sec) - now.tv_sec) * kNanos + (end_.tv_nsec - now.tv_nsec);
  if (rest <= 0) return false;
  if (capMs >= 0 && rest > static_cast<int64_t>(capMs) * 1000000) rest = static_cast<int64_t>(capMs) * 1000000;
  left->tv_sec = static_cast<time_t>(rest / kNanos);
  left->tv_nsec = static_cast<long>(rest % kNanos);
  return true;
}

int FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* relative, bool shared) {
  int op = FUTEX_WAIT | (shared ? 0 : FUTEX_PRIVATE_FLAG);
  return static_cast<int>(syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, expected, relative, nullptr, 0));
}

void FutexWake(std::atomic<uint32_t>* word, bool shared) {
  int op = FUTEX_WAKE | (shared ? 0 : FUTEX_PRIVATE_FLAG);
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, INT_MAX, nullptr, nullptr, 0);
}

namespace {

void BumpHub(Hub* hub, bool shared) {
  hub->word.fetch_add(1);
  FutexWake(&hub->word, shared);
}

void AnnounceCell(WaitCell& cell, bool shared, Hub* hub) {
  cell.seq.fetch_add(1);
  if (cell.sleepers.load() > 0) FutexWake(&cell.seq, shared);
  if (cell.multi.load() > 0) {
    if (shared) {
      BumpHub(hub, true);
    } else {
      BumpHub(&LocalHub(), false);
      ForEachRootHub([](Hub* h) { BumpHub(h, true); });
    }
  }
}

}  // namespace

void Waitable::Announce() { AnnounceCell(*cell_, shared_, hub_); }

void AnnounceLocal(WaitCell& cell) { AnnounceCell(cell, false, &LocalHub()); }

void Completion::Complete(uint32_t code) {
  exitCode.store(code);
  done.store(1);
  AnnounceLocal(cell);
}

Take Waitable::WaitTake(const Deadline& deadline) {
  Take t = TryTake();
  if (t != Take::NotReady) return t;
  WaitCell& c = *cell_;
  c.sleepers.fetch_add(1);
  for (;;) {
    uint32_t seen = c.seq.load();
    t = TryTake();
    if (t != Take::NotReady) break;
    timespec left;
    if (!deadline.Remaining(&left)) break;
    FutexWait(&c.seq, seen, deadline.infinite() ? nullptr : &left, shared_);
  }
  c.sleepers.fetch_sub(1);
  return t;
}

std::shared_ptr<Waitable> LookupWaitable(HANDLE handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  std::shared_ptr<KernelObject> object;
  if (value == kCurrentProcessPseudo)
    object = CurrentProcessObject();
  else if (value == kCurrentThreadPseudo)
    object = CurrentThreadObject();
  else
    object = LookupHandle(handle);
  if (!object) return nullptr;
  auto waitable = std::dynamic_pointer_cast<Waitable>(object);
  if (!waitable) SetLastError(ERROR_INVALID_HANDLE);
  return waitable;
}

namespace {

DWORD Result(Take t, DWORD index) {
  switch (t) {
    case Take::Taken: return WAIT_OBJECT_0 + index;
    case Take::Abandoned: return WAIT_ABANDONED_0 + index;
    case Take::NotReady: return WAIT_TIMEOUT;
    case Take::Failed: break;
  }
  return WAIT_FAILED;
}

// Counts the waiter in every cell for its lifetime.
class MultiRegistration {
 public:
  explicit MultiRegistration(const std::vector<std::shared_ptr<Waitable>>& objects) : objects_(objects) {
    for (auto& o : objects_) o->cell().multi.fetch_add(1);
  }
  ~MultiRegistration() {
    for (auto& o : objects_) o->cell().multi.fetch_sub(1);
  }

 private:
  const std::vector<std::shared_ptr<Waitable>>& objects_;
};

// One pass over the objects: the first one that can be taken (any), or all of them (all).
Take TryTakeSet(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD* index) {
  if (!waitAll) {
    for (size_t i = 0; i < objects.size(); ++i) {
      Take t = objects[i]->TryTake();
      if (t != Take::NotReady) {
        *index = static_cast<DWORD>(i);
        return t;
      }
    }
    return Take::NotReady;
  }
  Take overall = Take::Taken;
  DWORD abandonedAt = 0;
  for (size_t i = 0; i < objects.size(); ++i) {
    Take t = objects[i]->TryTake();
    if (t == Take::NotReady || t == Take::Failed) {
      while (i-- > 0) objects[i]->Untake();
      return t;
    }
    if (t == Take::Abandoned && overall != Take::Abandoned) {
      overall = Take::Abandoned;
      abandonedAt = static_cast<DWORD>(i);
    }
  }
  *index = overall == Take::Abandoned ? abandonedAt : 0;
  return overall;
}

constexpr long kPollMs = 50;

DWORD WaitForSet(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll, DWORD milliseconds) {
  Deadline deadline(milliseconds);
  DWORD index = 0;
  Take t = TryTakeSet(objects, waitAll, &index);
  if (t != Take::NotReady || milliseconds == 0) return Result(t, index);

  // Sleep on one hub: the process's when every object is unnamed, else the state root's of
  // the named ones; objects of several roots, or a mutex, make the wait look again now and then.
  Hub* hub = &LocalHub();
  bool sharedHub = false, poll = false;
  for (auto& o : objects) {
    if (o->NeedsPolling()) poll = true;
    if (!o->shared()) continue;
    if (!sharedHub) {
      hub = o->hub();
      sharedHub = true;
    } else if (hub != o->hub()) {
      poll = true;
    }
  }
  MultiRegistration registration(objects);
  for (;;) {
    uint32_t seen = hub->word.load();
    t = TryTakeSet(objects, waitAll, &index);
    if (t != Take::NotReady) break;
    timespec left;
    if (!deadline.RemainingCapped(&left, poll ? kPollMs : -1)) break;
    bool noTimeout = deadline.infinite() && !poll;
    FutexWait(&hub->word, seen, noTimeout ? nullptr : &left, sharedHub);
  }
  return Result(t, index);
}

}  // namespace

}  // namespace pel::win32

using namespace pel::win32;

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  auto object = LookupWaitable(handle);
  if (!object) return WAIT_FAILED;
  Take t = object->WaitTake(Deadline(milliseconds));
  return Result(t, 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<Waitable>> objects;
  objects.reserve(count);
  for (DWORD i = 0; i < count; ++i) {
    auto object = LookupWaitable(handles[i]);
    if (!object) return WAIT_FAILED;
    if (waitAll) {
      for (auto& o : objects) {
        if (&o->cell() == &object->cell()) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
      }
    }
    objects.push_back(std::move(object));
  }
  if (count == 1) return Result(objects[0]->WaitTake(Deadline(milliseconds)), 0);
  return WaitForSet(objects, waitAll != FALSE, milliseconds);
}
