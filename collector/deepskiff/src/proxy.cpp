#include "proxy.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "accessdesk/accessdesk.h"
#include "urltools.h"
#include "win32/thread.h"
#include "winsock/winsock.h"

namespace deepskiff {
namespace {

struct ProxyClient {
  SOCKET socket = INVALID_SOCKET;
};

void CloseClient(ProxyClient* c) {
  shutdown(c->socket, 2);
  closesocket(c->socket);
  delete c;
}

void SendText(ProxyClient* c, const std::string& text) { send(c->socket, text.data(), static_cast<int>(text.size()), 0); }

// "HTTP/1.0 <status>" with the proxy's head, then a page titled `title`.
void SendStatusPage(ProxyClient* c, const std::string& status, const std::string& title) {
  std::string text("HTTP/1.0 ");
  text.append(status).append("\r\nServer: DEEPSKIFF\r\nContent-Type: text/html\r\n\r\n");
  text.append("<html><TITLE>").append(title).append("</TITLE><H1>").append(title).append("</H1>");
  SendText(c, text);
}

BOOL CALLBACK ProxyNotify(CAccessObject* handle, const char* data, int count, LPARAM user1, LPARAM) {
  auto* c = reinterpret_cast<ProxyClient*>(user1);
  CAccessObject* a = GetAccessObject(handle);
  if (!a) {
    SendStatusPage(c, "500 Internal server error", "Internal Error");
    CloseClient(c);
    return FALSE;
  }
  if (a->errorCode != 0) {
    if (a->statusCode == 200) {
      SendStatusPage(c, "204 No Response", "No Response");
    } else {
      std::string s = std::to_string(static_cast<long>(a->statusCode));
      s.append(" Error");
      SendStatusPage(c, s, s);
    }
    CloseClient(c);
    return FALSE;
  }
  if (count < 0) {
    CloseClient(c);
    return FALSE;
  }
  if (!a->url || !*a->url) {
    SendStatusPage(c, "204 No Response", "No Response");
    CloseClient(c);
    return FALSE;
  }
  if (count > 0) {
    for (int sent = 0; sent < count;) {
      int n = send(c->socket, data + sent, count - sent, 0);
      if (n <= 0) return FALSE;  // the browser went away; the final notice closes it
      sent += n;
    }
    return TRUE;
  }
  CloseClient(c);
  return FALSE;
}

void ProxyServeClient(ProxyClient* c) {
  std::string received;
  ProxyRequest request;
  char buffer[1024];
  ProxyRead state = ProxyRead::NeedMore;
  while (state == ProxyRead::NeedMore) {
    int n = recv(c->socket, buffer, sizeof buffer - 1, 0);
    if (n <= 0) break;
    received.append(buffer, static_cast<size_t>(n));
    state = ParseProxyRequest(received, &request);
  }
  if (state != ProxyRead::Complete) {
    CloseClient(c);
    return;
  }
  CAccessObject* a = RequestURL(request.url.c_str(), request.Flags(), request.post ? request.body.data() : nullptr,
                                request.post ? static_cast<int>(request.body.size()) : 0, nullptr, 0, &ProxyNotify,
                                reinterpret_cast<LPARAM>(c), 0);
  if (!a) CloseClient(c);
}

bool StartsNoCase(std::string_view text, const char* prefix) {
  size_t n = std::strlen(prefix);
  return text.size() >= n && strncasecmp(text.data(), prefix, n) == 0;
}

}  // namespace

unsigned ProxyRequest::Flags() const {
  if (post) return ACC_POST | ACC_RELOAD;
  return noCache ? ACC_RELOAD : ACC_PREFER_CACHE;
}

ProxyRead ParseProxyRequest(std::string_view received, ProxyRequest* out) {
  size_t end = received.find("\r\n\r\n");
  if (end == std::string_view::npos) return received.size() > kProxyMaxHeader ? ProxyRead::Refused : ProxyRead::NeedMore;
  if (end > kProxyMaxHeader) return ProxyRead::Refused;
  std::string_view header = received.substr(0, end);
  size_t lineEnd = header.find("\r\n");
  std::string_view line = header.substr(0, lineEnd);
  ProxyRequest r;
  if (line.compare(0, 4, "GET ") == 0) {
    line.remove_prefix(4);
  } else if (line.compare(0, 5, "POST ") == 0) {
    r.post = true;
    line.remove_prefix(5);
  } else {
    return ProxyRead::Refused;
  }
  size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return ProxyRead::Refused;
  std::string_view url = line.substr(0, blank), version = line.substr(blank + 1);
  if (!(version == "HTTP/1.0" || version == "HTTP/1.1")) return ProxyRead::Refused;
  // An absolute http: URL with a host, of printable bytes only.
  if (!StartsNoCase(url, "http://") || url.size() <= 7 || url[7] == '/') return ProxyRead::Refused;
  for (char ch : url)
    if (static_cast<unsigned char>(ch) <= 0x20 || ch == 0x7F) return ProxyRead::Refused;
  r.url.assign(url);
  std::string upper = Upper(std::string(header));
  r.noCache = upper.find("NO-CACHE") != std::string::npos;
  if (r.post) {
    size_t length = 0;
    size_t at = upper.find("\r\nCONTENT-LENGTH:");
    if (at != std::string::npos) {
      size_t i = at + 17;
      while (i < upper.size() && (upper[i] == ' ' || upper[i] == '\t')) ++i;
      size_t digits = 0;
      for (; i < upper.size() && upper[i] >= '0' && upper[i] <= '9'; ++i, ++digits) {
        length = length * 10 + static_cast<size_t>(upper[i] - '0');
        if (length > kProxyMaxBody) return ProxyRead::Refused;
      }
      if (digits == 0 || (i < upper.size() && upper[i] != '\r' && upper[i] != ' ')) return ProxyRead::Refused;
    }
    size_t have = received.size() - (end + 4);
    if (have < length) return ProxyRead::NeedMore;
    r.body.assign(received.substr(end + 4, length));
  }
  *out = std::move(r);
  return ProxyRead::Complete;
}

CLocalProxy::~CLocalProxy() { StopProxy(); }

bool CLocalProxy::StartProxy(uint32_t port) {
  StopProxy();
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = false;
    counter_ = 0;
    port_ = static_cast<int>(port & 0xFFFF);
  }
  WSADATA data;
  WSAStartup(0x0101, &data);
  SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return false;
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port_));
  address.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(s, 5) != 0) {
    closesocket(s);
    return false;
  }
  {
    std::lock_guard<std::mutex> hold(lock_);
    listener_ = s;
  }
  thread_ = std::thread(&CLocalProxy::ProxyListen, this, s);
  return true;
}

void CLocalProxy::StopProxy() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stop_ = true;
    if (listener_ != INVALID_SOCKET) {
      shutdown(listener_, 2);
      closesocket(listener_);
      listener_ = INVALID_SOCKET;
    }
  }
  if (thread_.joinable()) thread_.join();
}

void CLocalProxy::ProxyListen(CLocalProxy* self, UINT_PTR s) {
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      if (self->stop_) return;
    }
    SOCKET client = accept(s, nullptr, nullptr);
    // The layer bounds every blocking wait: an idle minute is no failure of the listener.
    if (client == INVALID_SOCKET && WSAGetLastError() == WSAETIMEDOUT) continue;
    if (client == INVALID_SOCKET) return;
    {
      std::lock_guard<std::mutex> hold(self->lock_);
      if (self->counter_ >= 51) {
        SaveCacheData();  // the cache index at every 52nd connection
        self->counter_ = 0;
      } else {
        ++self->counter_;
      }
    }
    auto* c = new ProxyClient;
    c->socket = client;
    Sleep(300);
    std::thread(&ProxyServeClient, c).detach();
  }
}

}  // namespace deepskiff
