// Test stand-in for the access manager: the connection entry points with their stored mode in
// memory and a count of cache users. Lives outside bin/.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

static uint32_t g_mode = 2;
static int g_users = 0;

EXPORT int InitCacheData() { return ++g_users > 0; }
EXPORT int TerminateCacheData() { return --g_users; }
EXPORT uint32_t RegLoadDialupConnect() { return g_mode; }
EXPORT int RegSaveDialupConnect(uint32_t mode) {
  if (mode > 2) return 0;
  g_mode = mode;
  return 1;
}
EXPORT int LoadDialup() { return 1; }
