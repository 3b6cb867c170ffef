// The waiting machinery shared by every waitable kernel object.
//
// Each object carries a WaitCell. A thread waiting for one object sleeps on the cell's `seq`
// word, which changes whenever the object may have become signalled. A thread waiting for
// several objects counts itself in each cell's `multi` and sleeps on a hub word instead: the
// process's own hub when all its objects are unnamed, else the hub of the state root, which
// every process of that root maps. Signalling changes the state first and then announces, and
// waiters register before they test, so no wake-up is lost.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>

#include "win32/handles.h"

namespace pel::win32 {

struct WaitCell {
  std::atomic<uint32_t> seq{0};
  std::atomic<uint32_t> sleepers{0};  // single-object waiters asleep on seq
  std::atomic<uint32_t> multi{0};     // multi-object waiters counting on this cell
};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

struct Hub {
  std::atomic<uint32_t> word{0};
};

// The process's hub for unnamed objects.
Hub& LocalHub();

class Deadline {
 public:
  explicit Deadline(uint32_t milliseconds);  // INFINITE: never
  bool infinite() const { return infinite_; }
  // Time left, false when the deadline has passed.
  bool Remaining(timespec* left) const;
  // Time left, but at most `cap` milliseconds.
  bool RemainingCapped(timespec* left, long capMs) const;

 private:
  bool infinite_;
  timespec end_{};  // CLOCK_MONOTONIC
};

int FutexWait(std::atomic<uint32_t>* word, uint32_t expected, const timespec* relative, bool shared);
void FutexWake(std::atomic<uint32_t>* word, bool shared);

enum class Take { NotReady, Taken, Abandoned, Failed };

class Waitable : public KernelObject {
 public:
  Waitable(ObjectType type, WaitCell* cell, bool shared, Hub* hub)
      : KernelObject(type), cell_(cell), shared_(shared), hub_(hub) {}

  WaitCell& cell() { return *cell_; }
  // Lives in memory shared with other processes (a named object).
  bool shared() const { return shared_; }
  // The hub that announcements of this object reach (the state root's for named objects).
  Hub* hub() const { return hub_; }

  // Takes the object if it is signalled now, without blocking.
  virtual Take TryTake() = 0;
  // Gives back what TryTake took, when a wait for all objects must back out.
  virtual void Untake() {}
  // Blocks until the object is taken or the deadline passes (NotReady).
  virtual Take WaitTake(const Deadline& deadline);
  // True when some change of this object's state is not announced (a mutex whose owner dies),
  // so multi-object waits must look again now and then.
  virtual bool NeedsPolling() const { return false; }

 protected:
  // Wakes the waiters after a state change.
  void Announce();

 private:
  WaitCell* cell_;
  bool shared_;
  Hub* hub_;
};

// A waitable that is signalled once and stays so: threads and processes.
struct Completion {
  WaitCell cell;
  std::atomic<uint32_t> done{0};
  std::atomic<uint32_t> exitCode{259};  // STILL_ACTIVE

  void Complete(uint32_t code);
};

class CompletionObject : public Waitable {
 public:
  CompletionObject(ObjectType type, std::shared_ptr<Completion> completion)
      : Waitable(type, &completion->cell, false, &LocalHub()), completion_(std::move(completion)) {}
  Take TryTake() override { return completion_->done.load() ? Take::Taken : Take::NotReady; }
  Completion& completion() { return *completion_; }

 private:
  std::shared_ptr<Completion> completion_;
};

// Announces a change of a cell in process-private memory (no object at hand).
void AnnounceLocal(WaitCell& cell);

// Resolves a handle for a wait, including the pseudo-handles of the current process and
// thread; null with ERROR_INVALID_HANDLE when it names nothing waitable.
std::shared_ptr<Waitable> LookupWaitable(HANDLE handle);

// Objects behind the pseudo-handles (defined with processes and threads).
std::shared_ptr<KernelObject> CurrentProcessObject();
std::shared_ptr<KernelObject> CurrentThreadObject();

inline constexpr uintptr_t kCurrentProcessPseudo = static_cast<uintptr_t>(-1);
inline constexpr uintptr_t kCurrentThreadPseudo = static_cast<uintptr_t>(-2);

// Every hub of a state root this process has mapped (announcements of unnamed objects reach
// them too, since a wait mixing named and unnamed objects sleeps on the root's hub).
void ForEachRootHub(void (*fn)(Hub*));

}  // namespace pel::win32
