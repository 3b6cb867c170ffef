#include "win32/mapguard.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "fileutil.h"

namespace pel::win32 {

namespace {

// One slot per guarded mapping of the process; an owner that finds none reads its file.
constexpr int kSlots = 4096;

struct Slot {
  std::atomic<uintptr_t> begin{0}, end{0};
  std::atomic<bool> cut{false};
};

Slot gSlots[kSlots];
std::mutex gSlotsLock;
struct sigaction gChained;
bool gHandling = false;
uintptr_t gPage = 4096;

void BusError(int signal, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // a fault, not a signal sent by someone
    for (Slot& s : gSlots) {
      const uintptr_t begin = s.begin.load(std::memory_order_acquire);
      if (begin == 0 || address < begin || address >= s.end.load(std::memory_order_acquire)) continue;
      void* page = reinterpret_cast<void*>(address & ~(gPage - 1));
      if (mmap(page, gPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
      s.cut.store(true, std::memory_order_release);
      return;
    }
  }
  // Someone else's fault: the handler the process had, else the default action.
  if ((gChained.sa_flags & SA_SIGINFO) && gChained.sa_sigaction) {
    gChained.sa_sigaction(signal, info, context);
    return;
  }
  if (!(gChained.sa_flags & SA_SIGINFO) && gChained.sa_handler != SIG_DFL && gChained.sa_handler != SIG_IGN) {
    gChained.sa_handler(signal);
    return;
  }
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  raise(signal);
}

// Under gSlotsLock. The handler outlives every mapping: the layer stays loaded once it is
// installed, or a later bus error anywhere in the process would jump into unloaded code.
bool InstallHandler() {
  if (gHandling) return true;
  const std::string& self = detail::LayerLibraryFile();
  if (self.empty() || !dlopen(self.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE)) return false;
  const long page = sysconf(_SC_PAGESIZE);
  if (page > 0) gPage = uintptr_t(page);
  struct sigaction action {};
  action.sa_sigaction = &BusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &gChained) != 0) return false;
  gHandling = true;
  return true;
}

}  // namespace

bool GuardedMapping::Map(int descriptor, size_t length, bool shared) {
  Unmap();
  if (descriptor < 0 || length == 0) return false;
  std::lock_guard<std::mutex> hold(gSlotsLock);
  if (!InstallHandler()) return false;
  int slot = 0;
  while (slot < kSlots && gSlots[slot].begin.load(std::memory_order_relaxed) != 0) ++slot;
  if (slot == kSlots) return false;
  void* p = mmap(nullptr, length, PROT_READ, shared ? MAP_SHARED : MAP_PRIVATE, descriptor, 0);
  if (p == MAP_FAILED) return false;
  Slot& s = gSlots[slot];
  s.cut.store(false, std::memory_order_relaxed);
  s.end.store(reinterpret_cast<uintptr_t>(p) + length, std::memory_order_release);
  s.begin.store(reinterpret_cast<uintptr_t>(p), std::memory_order_release);
  base_ = static_cast<const uint8_t*>(p);
  length_ = length;
  slot_ = slot;
  return true;
}

void GuardedMapping::Unmap() {
  if (!base_) return;
  {
    std::lock_guard<std::mutex> hold(gSlotsLock);
    gSlots[slot_].begin.store(0, std::memory_order_release);
    gSlots[slot_].end.store(0, std::memory_order_release);
  }
  munmap(const_cast<uint8_t*>(base_), length_);
  base_ = nullptr;
  length_ = 0;
  slot_ = -1;
}

bool GuardedMapping::Cut() const {
  std::atomic_signal_fence(std::memory_order_seq_cst);
  return base_ && gSlots[slot_].cut.load(std::memory_order_acquire);
}

}  // namespace pel::win32
