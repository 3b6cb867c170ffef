#include "storemap.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace orvane {

namespace {

// Files smaller than this are read: their pages stay in the page cache anyway.
constexpr int64_t kSmallestMapped = 64 * 1024;
constexpr int kRegions = 4096;

struct Region {
  std::atomic<uintptr_t> start{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<int> cut{0};
};

Region gRegions[kRegions];
std::mutex gLock;
struct sigaction gPrevious;
bool gInstalled = false;
uintptr_t gSystemPage = 4096;

void OnBusError(int signal, siginfo_t* info, void* context) {
  const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
  if (info->si_code > 0) {  // raised by a fault, not sent
    for (Region& r : gRegions) {
      const uintptr_t start = r.start.load(std::memory_order_acquire);
      if (start == 0 || at < start || at >= r.end.load(std::memory_order_acquire)) continue;
      // Zeros where the file ends, as a read past its end gives: the access goes on.
      void* page = reinterpret_cast<void*>(at & ~(gSystemPage - 1));
      if (mmap(page, gSystemPage, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) break;
      r.cut.store(1, std::memory_order_release);
      return;
    }
  }
  // Not a mapped store: what the process had before.
  if (gPrevious.sa_flags & SA_SIGINFO) {
    if (gPrevious.sa_sigaction) {
      gPrevious.sa_sigaction(signal, info, context);
      return;
    }
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  raise(signal);
}

// Under gLock.
bool InstallHandler() {
  if (gInstalled) return true;
  long page = sysconf(_SC_PAGESIZE);
  if (page > 0) gSystemPage = static_cast<uintptr_t>(page);
  struct sigaction action {};
  action.sa_sigaction = &OnBusError;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGBUS, &action, &gPrevious) != 0) return false;
  gInstalled = true;
  return true;
}

}  // namespace

bool StoreMapping::Map(int descriptor, int32_t pageSize) {
  Unmap();
  struct stat st;
  if (pageSize <= 0 || fstat(descriptor, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int64_t length = static_cast<int64_t>(st.st_size) / pageSize * pageSize;
  if (length < kSmallestMapped) return false;
  std::lock_guard<std::mutex> hold(gLock);
  if (!InstallHandler()) return false;
  int32_t slot = 0;
  while (slot < kRegions && gRegions[slot].start.load(std::memory_order_relaxed) != 0) ++slot;
  if (slot == kRegions) return false;
  void* p = mmap(nullptr, static_cast<size_t>(length), PROT_READ, MAP_SHARED, descriptor, 0);
  if (p == MAP_FAILED) return false;
  Region& r = gRegions[slot];
  r.cut.store(0, std::memory_order_relaxed);
  r.end.store(reinterpret_cast<uintptr_t>(p) + static_cast<uintptr_t>(length), std::memory_order_release);
  r.start.store(reinterpret_cast<uintptr_t>(p), std::memory_order_release);
  base_ = static_cast<const char*>(p);
  length_ = length;
  slot_ = slot;
  return true;
}

void StoreMapping::Unmap() {
  if (!base_) return;
  {
    std::lock_guard<std::mutex> hold(gLock);
    gRegions[slot_].start.store(0, std::memory_order_release);
    gRegions[slot_].end.store(0, std::memory_order_release);
  }
  munmap(const_cast<char*>(base_), static_cast<size_t>(length_));
  base_ = nullptr;
  length_ = 0;
  slot_ = -1;
}

bool StoreMapping::Copy(void* buffer, int64_t offset, int32_t count) {
  std::memcpy(buffer, base_ + offset, static_cast<size_t>(count));
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (gRegions[slot_].cut.load(std::memory_order_acquire) == 0) return true;
  Unmap();
  return false;
}

}  // namespace orvane
