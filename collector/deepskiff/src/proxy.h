// The loopback HTTP/1.0 proxy: a browser reads pages through the access manager (crawled pages
// come from its web cache). It reads only a request line with an absolute http: URL, the
// no-cache hint and a POST body; answers are the access manager's data blocks as delivered.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "win32/types.h"

namespace deepskiff {

constexpr size_t kProxyMaxHeader = 16384;
constexpr size_t kProxyMaxBody = 1 << 20;

struct ProxyRequest {
  bool post = false;
  std::string url;
  std::string body;
  bool noCache = false;
  unsigned Flags() const;  // RequestURL's flags: 1 + 16 for a POST, else 16 or 32
};

enum class ProxyRead { NeedMore, Complete, Refused };
// The request in the bytes received so far: complete, waiting for more, or refused (not
// "GET"/"POST" with an absolute http: URL and HTTP/1.x, a header or body over its cap, a bad
// Content-Length).
ProxyRead ParseProxyRequest(std::string_view received, ProxyRequest* out);

class CLocalProxy {
 public:
  CLocalProxy() = default;
  ~CLocalProxy();
  CLocalProxy(const CLocalProxy&) = delete;
  CLocalProxy& operator=(const CLocalProxy&) = delete;

  // Only the port's low 16 bits are used. False when the listener could not be set up.
  bool StartProxy(uint32_t port);
  void StopProxy();
  int Port() const { return port_; }

 private:
  static void ProxyListen(CLocalProxy* self, UINT_PTR s);
  std::mutex lock_;
  UINT_PTR listener_ = ~UINT_PTR{0};  // the listening socket, INVALID_SOCKET when none
  int port_ = 0;
  int counter_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace deepskiff
