// The Windows C runtime's generator, once per process.
#include "win32/crtrand.h"

#include <cstdint>
#include <ctime>
#include <mutex>

namespace pel::win32 {
namespace {
std::mutex g_lock;
uint32_t g_state = 0;
bool g_seeded = false;
}  // namespace

void SRand(unsigned int seed) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_state = seed;
  g_seeded = true;
}

int Rand() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_seeded) {
    g_state = static_cast<uint32_t>(std::time(nullptr));
    g_seeded = true;
  }
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & kRandMax);
}

}  // namespace pel::win32
