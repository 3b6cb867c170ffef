#include "win32/testclock.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>

#include "win32/stateroot.h"
#include "win32/system.h"

namespace {

constexpr const char* kVariable = "PELLUCRANE_TEST_CLOCK";
constexpr uint64_t kMagic = 0x4b434f4c43544c50ULL;  // "PLTCLOCK"

// The shared page: a tag, the milliseconds and a generation count.
struct ClockPage {
  std::atomic<uint64_t> magic;
  std::atomic<uint64_t> ms;
  std::atomic<uint32_t> generation;
};

std::mutex g_mutex;
std::atomic<ClockPage*> g_page{nullptr};
std::atomic<bool> g_checked{false};

ClockPage* MapClock(const char* path, bool create, uint64_t startMs) {
  int fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT | O_TRUNC : 0), 0600);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || st.st_uid != getuid() || (create && ftruncate(fd, sizeof(ClockPage)) != 0) ||
      (!create && st.st_size < static_cast<off_t>(sizeof(ClockPage)))) {
    close(fd);
    return nullptr;
  }
  void* p = mmap(nullptr, sizeof(ClockPage), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return nullptr;
  auto* page = static_cast<ClockPage*>(p);
  if (create) {
    page->ms.store(startMs);
    page->generation.store(1);
    page->magic.store(kMagic);
  } else if (page->magic.load() != kMagic) {
    munmap(p, sizeof(ClockPage));
    return nullptr;
  }
  return page;
}

ClockPage* Page() {
  if (ClockPage* p = g_page.load(std::memory_order_acquire)) return p;
  if (g_checked.load(std::memory_order_acquire)) return nullptr;
  std::lock_guard<std::mutex> guard(g_mutex);
  if (!g_checked.load()) {
    const char* path = getenv(kVariable);
    if (path && *path) g_page.store(MapClock(path, false, 0), std::memory_order_release);
    g_checked.store(true, std::memory_order_release);
  }
  return g_page.load();
}

}  // namespace

namespace pel::win32 {

bool StartTestClock(uint64_t startMs) {
  std::string path = StatePath("testclock");
  std::lock_guard<std::mutex> guard(g_mutex);
  ClockPage* page = MapClock(path.c_str(), true, startMs);
  if (!page) return false;
  if (!SetEnvironmentVariableA(kVariable, path.c_str())) return false;
  g_page.store(page, std::memory_order_release);
  g_checked.store(true, std::memory_order_release);
  return true;
}

bool TestClockRunning() { return Page() != nullptr; }

uint64_t TestClockNow() {
  ClockPage* p = Page();
  return p ? p->ms.load() : 0;
}

void SetTestClock(uint64_t ms) {
  ClockPage* p = Page();
  if (!p) return;
  uint64_t cur = p->ms.load();
  while (ms > cur && !p->ms.compare_exchange_weak(cur, ms)) {
  }
  p->generation.fetch_add(1);
}

void AdvanceTestClock(uint64_t ms) {
  ClockPage* p = Page();
  if (!p) return;
  p->ms.fetch_add(ms);
  p->generation.fetch_add(1);
}

uint32_t TestClockGeneration() {
  ClockPage* p = Page();
  return p ? p->generation.load() : 0;
}

}  // namespace pel::win32
