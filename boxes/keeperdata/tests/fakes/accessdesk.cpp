// Test stand-in for the access manager: the entry points the manager's options call, with the
// stored values in memory, a count of cache users and a record of the cache actions. Lives
// outside bin/.
#include <cstdint>
#include <cstring>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
uint32_t g_mode = 2;
int g_users = 0;
uint32_t g_proxyMode = 0, g_cacheMode = 1, g_cacheDays = 7, g_maxCache = 100, g_minFree = 10;
std::string g_autoUrl = "http://proxy.example/auto.pac", g_cacheDir = "C:\\Cache", g_mail = "user@example.com";
std::string g_http = "proxy.example", g_ftp, g_noProxy = "localhost";
uint32_t g_httpPort = 8080, g_ftpPort = 0;
std::string g_actions;  // what the cache buttons did, for the tests

// The length-first shape: the length without the zero; the text when the buffer holds it.
uint32_t CopyOut(const std::string& s, char* buf, uint32_t size) {
  if (buf) {
    if (s.size() + 1 <= size) std::memcpy(buf, s.c_str(), s.size() + 1);
    else if (size) buf[0] = 0;
  }
  return static_cast<uint32_t>(s.size());
}
}  // namespace

EXPORT int InitCacheData() { return ++g_users > 0; }
EXPORT int TerminateCacheData() { return --g_users; }
EXPORT uint32_t RegLoadDialupConnect() { return g_mode; }
EXPORT int RegSaveDialupConnect(uint32_t mode) {
  if (mode > 2) return 0;
  g_mode = mode;
  return 1;
}
EXPORT int LoadDialup() { return 1; }

EXPORT uint32_t RegLoadUseProxyEx(int) { return g_proxyMode; }
EXPORT long RegSaveUseProxyEx(uint32_t mode) { return g_proxyMode = mode, 0; }
EXPORT uint32_t RegLoadAutoProxyURLPtr(char* buf, uint32_t size, int) { return CopyOut(g_autoUrl, buf, size); }
EXPORT long RegSaveAutoProxyURL(const char* url) { return g_autoUrl = url, 0; }
EXPORT int EntryAutoProxy(const char* url, int, int) { return std::strncmp(url, "http://", 7) == 0; }
EXPORT uint32_t RegLoadProtocolDataPtr(const char* protocol, char* buf, uint32_t size, uint32_t* port, int) {
  const bool http = std::strcmp(protocol, "HTTP") == 0;
  uint32_t p = http ? g_httpPort : g_ftpPort;
  if (p) *port = p;
  return CopyOut(http ? g_http : g_ftp, buf, size);
}
EXPORT long RegSaveProtocolData(const char* protocol, const char* server, uint32_t port) {
  const bool http = std::strcmp(protocol, "HTTP") == 0;
  (http ? g_http : g_ftp) = server;
  (http ? g_httpPort : g_ftpPort) = port;
  return 0;
}
EXPORT uint32_t RegLoadNoProxyPtr(char* buf, uint32_t size, int) { return CopyOut(g_noProxy, buf, size); }
EXPORT long RegSaveNoProxy(const char* list) { return g_noProxy = list, 0; }

EXPORT uint32_t RegLoadCacheMode() { return g_cacheMode; }
EXPORT long RegSaveCacheMode(uint32_t v) { return g_cacheMode = v, 0; }
EXPORT uint32_t RegLoadCacheDays() { return g_cacheDays; }
EXPORT long RegSaveCacheDays(uint32_t v) { return g_cacheDays = v, 0; }
EXPORT uint32_t RegLoadMaxCacheSize() { return g_maxCache; }
EXPORT long RegSaveMaxCacheSize(uint32_t v) { return g_maxCache = v, 0; }
EXPORT uint32_t RegLoadMinCacheFreeSpace() { return g_minFree; }
EXPORT long RegSaveMinCacheFreeSpace(uint32_t v) { return g_minFree = v, 0; }
EXPORT uint32_t RegLoadCacheDirPtr(char* buf, uint32_t size) { return CopyOut(g_cacheDir, buf, size); }
// A folder whose name holds '?' cannot take the cache.
EXPORT int ChangeCacheDir(const char* folder) {
  if (std::strchr(folder, '?')) return 0;
  g_cacheDir = folder;
  return 1;
}
EXPORT int DeleteAllCacheData() { return g_actions += "delete;", 1; }
EXPORT int RestoreCacheData() { return g_actions += "restore;", 1; }

EXPORT int RegLoadMailAddressPtr(char* buf, uint32_t size, uint32_t* length) {
  *length = static_cast<uint32_t>(g_mail.size());
  if (!buf) return 1;
  if (g_mail.size() + 1 > size) return 0;
  std::memcpy(buf, g_mail.c_str(), g_mail.size() + 1);
  return 1;
}
EXPORT int RegSaveMailAddress(const char* text) { return g_mail = text, 1; }

// For the tests: the stored values as one line, and the users of the cache.
EXPORT const char* FakeAccessDeskState() {
  static std::string s;
  s = "proxy=" + std::to_string(g_proxyMode) + " auto=" + g_autoUrl + " http=" + g_http + ":" +
      std::to_string(g_httpPort) + " ftp=" + g_ftp + ":" + std::to_string(g_ftpPort) + " noproxy=" + g_noProxy +
      " cache=" + std::to_string(g_cacheMode) + " days=" + std::to_string(g_cacheDays) + " max=" +
      std::to_string(g_maxCache) + " min=" + std::to_string(g_minFree) + " dir=" + g_cacheDir + " mail=" + g_mail +
      " dial=" + std::to_string(g_mode) + " users=" + std::to_string(g_users) + " actions=" + g_actions;
  return s.c_str();
}
