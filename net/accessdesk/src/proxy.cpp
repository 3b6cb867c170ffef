// Where a connection goes: directly to the URL's server or through a proxy. The settings are read
// afresh for every call, so a changed option takes effect with the next connection.
#include <cstring>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "autoproxy.h"
#include "internal.h"

using accessdesk::detail::EqualNoCase;
using accessdesk::detail::LowerAscii;

namespace {

AutoProxyQuery g_autoProxy = &accessdesk::autoproxy::Query;

bool SameNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

bool Matches(const char* pattern, const char* host) {
  while (*pattern && *pattern != '*') {
    if (LowerAscii(*pattern) != LowerAscii(*host)) return false;
    ++pattern;
    ++host;
  }
  if (!*pattern) return !*host;
  if (!pattern[1] || pattern[1] == '*') return true;
  const char* segment = pattern + 1;
  const char* star = std::strchr(segment, '*');
  size_t hostLength = std::strlen(host);
  if (!star) {
    size_t n = std::strlen(segment);
    return n <= hostLength && SameNoCase(host + hostLength - n, segment, n);
  }
  size_t n = static_cast<size_t>(star - segment);
  for (size_t at = 0; at + n <= hostLength; ++at)
    if (SameNoCase(host + at, segment, n) && Matches(star, host + at + n)) return true;
  return false;
}

// The port of the first no-proxy entry that matches host (0 when the entry names none), or -1.
int NoProxyMatch(const char* host, BOOL fromNavigator) {
  CAccString list;
  RegLoadNoProxy(list, fromNavigator);
  const std::string text(list);
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find_first_of(", \r\n", at);
    if (end == std::string::npos) end = text.size();
    std::string entry = text.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    int port = 0;
    size_t colon = entry.find(':');
    if (colon != std::string::npos) {
      port = static_cast<int>(latoi(entry.c_str() + colon + 1));
      entry.resize(colon);
    }
    if (Matches(entry.c_str(), host)) return port > 0 ? port : 0;
  }
  return -1;
}

std::string Trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

}  // namespace

void RouteList::Add(const char* host, UINT port) {
  for (int i = 0; i < hosts.GetSize(); ++i)
    if (ports[static_cast<size_t>(i)] == port && EqualNoCase(hosts.GetAt(i), host)) return;
  if (hosts.Add(host) >= 0) ports.push_back(port);
}

void RouteList::Clear() {
  hosts.RemoveAll();
  ports.clear();
}

void SetAutoProxyQuery(AutoProxyQuery query) { g_autoProxy = query; }

void AddAutoProxyRoutes(const char* answer, UINT directPort, RouteList& routes) {
  if (accessdesk::detail::StartsNoCase(answer, "DIRECT")) {
    routes.Add("", directPort);
    return;
  }
  if (!accessdesk::detail::StartsNoCase(answer, "PROXY ")) return;
  const std::string text(answer + 6);
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string item = Trimmed(text.substr(at, end - at));
    at = end + 1;
    if (item.empty()) continue;
    if (EqualNoCase(item.c_str(), "DIRECT")) {
      routes.Add("", directPort);
      continue;
    }
    if (accessdesk::detail::StartsNoCase(item.c_str(), "PROXY ")) item = Trimmed(item.substr(6));
    size_t colon = item.find(':');
    UINT port = 80;
    if (colon != std::string::npos) {
      port = static_cast<UINT>(latoi(item.c_str() + colon + 1));
      item.resize(colon);
    }
    if (!item.empty()) routes.Add(item.c_str(), port);
  }
}

BOOL BuildRouteList(const char* url, BOOL directFirst, BOOL warnOnce, CAccString& host, int* port,
                    RouteList& routes) {
  host.Empty();
  *port = 0;
  routes.Clear();
  const char* sep = url ? std::strstr(url, "://") : nullptr;
  if (!sep) return FALSE;
  const std::string scheme(url, static_cast<size_t>(sep - url));
  const char* server = sep + 3;
  const char* slash = std::strchr(server, '/');
  if (!slash) return FALSE;
  std::string part(server, static_cast<size_t>(slash - server));
  size_t at = part.find('@');
  if (at != std::string::npos) part.erase(0, at + 1);
  int explicitPort = 0;
  size_t colon = part.find(':');
  if (colon != std::string::npos) {
    explicitPort = static_cast<int>(latoi(part.c_str() + colon + 1));
    part.resize(colon);
  }
  host = part.c_str();
  const int defaultPort = DefaultPortOfScheme(scheme.c_str());
  *port = explicitPort > 0 ? explicitPort : defaultPort;
  const UINT urlPort = static_cast<UINT>(*port);
  if (directFirst) routes.Add("", urlPort);
  const DWORD mode = RegLoadUseProxyEx(FALSE);
  if (mode == 0) {
    routes.Add("", urlPort);
    return TRUE;
  }
  if (mode == 2 && !directFirst && g_autoProxy) {
    char answer[512] = {};
    if (g_autoProxy(url, host, warnOnce, answer, sizeof answer)) {
      answer[sizeof answer - 1] = 0;
      AddAutoProxyRoutes(answer, urlPort, routes);
    }
  }
  int entryPort = NoProxyMatch(host, FALSE);
  if (entryPort >= 0) {
    routes.Add("", static_cast<UINT>(explicitPort > 0 ? explicitPort : entryPort > 0 ? entryPort : defaultPort));
    return TRUE;
  }
  CAccString proxy;
  DWORD proxyPort = 0;
  RegLoadProtocolData(scheme.c_str(), proxy, &proxyPort, FALSE);
  if (!proxy.IsEmpty() && static_cast<int>(proxyPort) > 0) routes.Add(proxy, proxyPort);
  return TRUE;
}

BOOL IsNoProxy(CAccString& url, CAccString& user, CAccString& password, CAccString& host, int* port,
               BOOL fromNavigator) {
  user = "@EMPTY@";
  password = "@EMPTY@";
  host.Empty();
  *port = -1;
  const std::string whole(url);
  size_t sep = whole.find("://");
  if (sep == std::string::npos) return FALSE;
  const std::string scheme = whole.substr(0, sep);
  size_t slash = whole.find('/', sep + 3);
  if (slash == std::string::npos) return FALSE;
  std::string server = whole.substr(sep + 3, slash - sep - 3);
  size_t at = server.find('@');
  if (at != std::string::npos) {
    std::string info = server.substr(0, at);
    server.erase(0, at + 1);
    size_t colon = info.find(':');
    CAccString decoded;
    user = info.substr(0, colon).c_str();
    if (UnescapeURL(user, decoded)) user = decoded;
    if (colon != std::string::npos) {
      password = info.substr(colon + 1).c_str();
      if (UnescapeURL(password, decoded)) password = decoded;
    }
  }
  std::string portText;
  size_t colon = server.find(':');
  if (colon != std::string::npos) {
    portText = server.substr(colon + 1);
    server.resize(colon);
  }
  const int defaultPort = DefaultPortOfScheme(scheme.c_str());
  const int urlPort = portText.empty() ? 0 : static_cast<int>(latoi(portText.c_str()));
  int entryPort = 0;
  if (RegLoadUseProxyEx(fromNavigator) == 0 || (entryPort = NoProxyMatch(server.c_str(), fromNavigator)) >= 0) {
    host = server.c_str();
    *port = !portText.empty() ? urlPort : entryPort > 0 ? entryPort : defaultPort;
    url = whole.substr(slash).c_str();
    return TRUE;
  }
  DWORD proxyPort = static_cast<DWORD>(-1);
  RegLoadProtocolData(scheme.c_str(), host, &proxyPort, fromNavigator);
  *port = static_cast<int>(proxyPort);
  return FALSE;
}

BOOL IsNoProxyPtr(char* url, char* user, DWORD userSize, DWORD* userLength, char* password, DWORD passwordSize,
                  DWORD* passwordLength, char* host, DWORD hostSize, DWORD* hostLength, int* port,
                  BOOL fromNavigator) {
  CAccString u(url ? url : ""), name, secret, server;
  BOOL direct = IsNoProxy(u, name, secret, server, port, fromNavigator);
  using accessdesk::detail::CopyFlagShape;
  BOOL fits = CopyFlagShape(direct, name, user, userSize, userLength);
  fits = CopyFlagShape(direct, secret, password, passwordSize, passwordLength) && fits;
  fits = CopyFlagShape(direct, server, host, hostSize, hostLength) && fits;
  if (!direct) return FALSE;
  if (url) std::memcpy(url, static_cast<const char*>(u), static_cast<size_t>(u.GetLength()) + 1);
  return fits;
}
