// The HTTP/1.0 loader: a route, a connection, one request, and the response read to its end.
#include <cstring>
#include <string>
#include <vector>

#include "access_internal.h"
#include "accessdesk/accessdesk.h"
#include "accessdesk/dialup.h"
#include "cookie.h"
#include "framing.h"
#include "ftpaccess.h"
#include "internal.h"
#include "login.h"
#include "user/dialogs.h"
#include "winsock/winsock.h"

using accessdesk::detail::EqualNoCase;
using accessdesk::detail::StartsNoCase;

namespace {

// Both the size of the loader's buffer and the limit passed to ReadLoop, so the two must stay
// equal.
const int kReadBlock = 24576;

// One receive. Besides the wait of each receive (WinsockTimeout), the whole header must come
// within WinsockTimeout of the request, and the body must bring at least a byte a second over
// every WinsockTimeout seconds: a server that drips its answer is cut off like one that stalls.
int Receive(CAccessObject* a, char* buffer, int size, void*) {
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  // The body's window opens at the first receive after 0x2 is set, so time spent waiting for the
  // header is not charged to the body.
  if (a->Has(0x2) && !f.bodyWindow) {
    f.bodyWindow = true;
    f.windowStart = GetTickCount();
    f.windowBytes = 0;
  }
  int error = 0;
  CAccString text;
  int n = RecvSocket(a->socket, buffer, size, &error, text);
  if (n < 0) {
    // Once 0x80 is set the load ends without an error text, which is also how HttpLoader treats
    // it.
    if (!a->Has(0x80)) a->SetError(error, text);
    return n;
  }
  DWORD seconds = RegLoadWinsockTimeout();
  // A timeout of 0 would make span 0 and cut off the first receive, so 600 seconds take its place.
  if (!seconds) seconds = 600;
  // The tick counter wraps after about 49.7 days. The unsigned differences below stay right across
  // the wrap, which comparing absolute times would not.
  const DWORD now = GetTickCount(), span = seconds * 1000;
  f.windowBytes += n;
  // An orderly end (n is 0) is not turned into a timeout, however late it comes.
  const bool headerLate = !a->Has(0x2) && n > 0 && now - f.requested >= span;
  bool dripping = false;
  if (f.bodyWindow && now - f.windowStart >= span) {
    // Ticks are milliseconds, hence the factor: over a window of 60000 ms, 59 bytes give 59000 and
    // count as dripping, while 60 bytes pass. A new window starts in either case, so an early
    // burst does not cover for a later stall.
    dripping = n > 0 && f.windowBytes * 1000 < static_cast<int64_t>(now - f.windowStart);
    f.windowStart = now;
    f.windowBytes = 0;
  }
  if (headerLate || dripping) {
    if (!a->Has(0x80)) a->SetError(WSAETIMEDOUT, GetSocketErrorText(WSAETIMEDOUT));
    return -1;
  }
  return n;
}

// The pairs lie flat in one array, name at 2i and value at 2i + 1. A null value comes back as an
// empty text, so that null means only that no such pair exists; the request's default lines depend
// on this.
const char* PairValue(const CAccessObject* a, const char* name) {
  for (INT_PTR i = 0; a->headerPairs && i < a->pairCount; ++i)
    if (a->headerPairs[2 * i] && EqualNoCase(a->headerPairs[2 * i], name))
      return a->headerPairs[2 * i + 1] ? a->headerPairs[2 * i + 1] : "";
  return nullptr;
}

bool PostWarningOn() {
  // A value of -1 means that the program has set nothing, and the registry decides.
  LONG v = GetPostWarning();
  return v == -1 ? RegLoadPostWarning() != 0 : v != 0;
}

// The text of the URL's server part without user information: host and explicit port.
std::string HostLine(const char* url) {
  const char* sep = std::strstr(url, "://");
  if (!sep) return {};
  std::string part(sep + 3);
  part = part.substr(0, part.find('/'));
  size_t at = part.rfind('@');
  if (at != std::string::npos) part.erase(0, at + 1);
  return part;
}

// Runs one load from start to end on the loader's thread. Each way out passes through EndLoader
// exactly once, either directly or by way of fail, and a new return must keep to that.
void HttpLoader(CAccessObject* a) {
  if (!(a->requestFlags & ACC_NO_DELAY)) Sleep(200);
  WaitWhileSuspended(a);
  std::vector<char> buffer(kReadBlock);
  const bool post = (a->requestFlags & ACC_POST) != 0;
  // A null text keeps the error already stored in the access, or leaves it without one, as when
  // the user declines the warning.
  auto fail = [a](const char* text) {
    if (text) a->SetError(9999, text);
    AccessNotify(a, nullptr, -1);
    EndLoader(a);
  };
  if (post && !(a->requestFlags & ACC_SEALED_FORM) && !a->Has(0x800000) && a->bodyLength >= 1 && !IsSilentMode() &&
      PostWarningOn()) {
    // The flag is set before the question is asked, so the same access does not ask a second time.
    a->Set(0x800000);
    int answer = AccsMessageBox(
        "これから送信される情報は保護されないので、送信中に第三者に見られる危険性があります。\n送信してもよろしいですか？",
        MB_OKCANCEL | MB_ICONEXCLAMATION, 0);
    if (answer != IDOK) return fail(nullptr);
  }
  const std::string target(a->requestTarget ? a->requestTarget : "");
  size_t sep = target.find("://");
  if (sep == std::string::npos) return fail("URLが不適切です。");
  const std::string scheme = target.substr(0, sep);
  RouteList routes;
  CAccString host;
  int port = 0;
  if (!BuildRouteList(target.c_str(), (a->requestFlags & ACC_NO_QUEUE) != 0, (a->requestFlags & ACC_NO_REDIAL) != 0,
                      host, &port, routes))
    return fail("URLが不適切です。");
  if (routes.GetSize() == 0) return fail("プロクシ設定が不適切です。");
  bool connected = false, direct = false;
  int lastError = 0;
  CAccString lastText;
  // Routes are tried in order until one connects. Only the last failure is kept, and it is
  // reported when none did.
  for (int i = 0; i < routes.GetSize() && !connected; ++i) {
    const char* proxy = routes.hosts.GetAt(i);
    const bool isDirect = !*proxy;
    // Without a proxy these two schemes have loaders of their own, which do the whole transfer.
    // Through a proxy they go on below as an ordinary HTTP request with the full URL.
    if (isDirect && (EqualNoCase(scheme.c_str(), "ftp") || EqualNoCase(scheme.c_str(), "gopher"))) {
      const int port = static_cast<int>(routes.ports[static_cast<size_t>(i)]);
      const BOOL handled = EqualNoCase(scheme.c_str(), "ftp") ? LoadFtpURL(host, port, a) : LoadGopherURL(host, port, a);
      if (handled || a->Has(0x80)) {
        EndLoader(a);
        return;
      }
      lastError = static_cast<int>(a->errorCode);
      lastText = a->errorText ? a->errorText : "";
      continue;
    }
    if (isDirect && !EqualNoCase(scheme.c_str(), "http")) {
      lastError = 9999;
      lastText = "未対応のプロトコルです。";
      continue;
    }
    ACC_SOCKET s = INVALID_SOCKET;
    int error = 0;
    CAccString text;
    if (ConnectSocket(isDirect ? static_cast<const char*>(host) : proxy, static_cast<int>(routes.ports[static_cast<size_t>(i)]),
                      &s, &error, text)) {
      SetAccessSocket(a, s);
      connected = true;
      direct = isDirect;
    } else {
      lastError = error;
      lastText = text;
    }
    // Tested after each attempt, including a successful one, since the flag may have been set
    // while the connection was being made.
    if (a->Has(0x80)) {
      EndLoader(a);
      return;
    }
  }
  if (!connected) {
    a->SetError(lastError, lastText);
    return fail(nullptr);
  }
  std::string requestTarget = target;
  if (direct) {
    size_t slash = target.find('/', sep + 3);
    requestTarget = slash == std::string::npos ? "/" : target.substr(slash);
    accflat::Copy(&a->requestTarget, requestTarget.c_str());
  } else {
    // A proxy gets the URL without its user information: a login is for the origin server.
    size_t slash = target.find_first_of("/?#", sep + 3);
    size_t at = target.rfind('@', slash == std::string::npos ? std::string::npos : slash);
    if (at != std::string::npos && at > sep) requestTarget = target.substr(0, sep + 3) + target.substr(at + 1);
  }
  std::string body;
  if (post) {
    if (a->requestFlags & ACC_SEALED_FORM) {
      // Without an Authorization pair the body is the fixed five bytes; with one it is sealed
      // under that login's password.
      const char* authorization = PairValue(a, "Authorization");
      if (!authorization) {
        body = "gelww";
      } else {
        CAccString user, password;
        // Going through c_str() ends the form text at its first zero byte.
        std::string text = a->body ? std::string(a->body, static_cast<size_t>(a->bodyLength)).c_str() : "";
        uint32_t size = 0;
        bool sealed = DecodeAuthorization(authorization, user, password) &&
                      accessdesk::login::GetEncipheredBodySize(text.c_str(), &size);
        if (sealed) {
          body.assign(size + 20, '\0');
          // length goes in as the room available and comes back as the bytes used; the body is
          // then cut to that size.
          uint32_t length = static_cast<uint32_t>(body.size());
          sealed = accessdesk::login::EncipherFormBody(password, text.c_str(), static_cast<uint32_t>(text.size()),
                                                        reinterpret_cast<BYTE*>(body.data()), &length);
          body.resize(sealed ? length : 0);
        }
        // The password is wiped before the result is looked at, so the failing return below does
        // not skip it.
        accessdesk::login::Scrub(password);
        if (!sealed) return fail("認証データが不適切です。");
      }
    } else if (a->body) {
      body.assign(a->body, static_cast<size_t>(a->bodyLength));
    }
  }
  std::string request = (post ? "POST " : "GET ") + accessdesk::framing::WireTarget(requestTarget) + " HTTP/1.0\r\n";
  for (INT_PTR i = 0; a->headerPairs && i < a->pairCount; ++i) {
    const char* name = a->headerPairs[2 * i];
    const char* value = a->headerPairs[2 * i + 1] ? a->headerPairs[2 * i + 1] : "";
    if (!name || !*name) continue;
    std::string v = value;
    // A Content-Length from the caller is replaced by the real size, because sealing changes the
    // length of the body.
    if (EqualNoCase(name, "Content-Length")) v = std::to_string(body.size());
    if (EqualNoCase(name, "Content-Type") && (a->requestFlags & ACC_SEALED_FORM)) v = "application/x-vorn-form";
    request += std::string(name) + ": " + v + "\r\n";
  }
  // The lines from here on are defaults and are left out when the caller's pairs already bring the
  // same name, except for Accept, which is always sent.
  if (!PairValue(a, "User-Agent")) request += "User-Agent: Lookwell/3.01\r\n";
  request += "Accept: image/gif, image/x-xbitmap, image/jpeg, */*\r\n";
  if (!PairValue(a, "Pragma") && a->cacheMode == 0) request += "Pragma: no-cache\r\n";
  const std::string hostLine = HostLine(a->url);
  if (!PairValue(a, "Host") && !hostLine.empty()) request += "Host: " + hostLine + "\r\n";
  CAccString cookies;
  if (!PairValue(a, "Cookie") && accessdesk::cookie::BuildCookieHeader(a->url, cookies)) request += cookies;
  // A conditional request is made only for a GET with a known modification time.
  if (!post && !(a->cacheEntryFlags & 0x3) && a->cacheMode == 3 && a->Has(0x10000) && a->lastModified != -1) {
    char date[40];
    if (FormatHttpDate(static_cast<int32_t>(a->lastModified), date)) request += std::string("If-Modified-Since: ") + date + "\r\n";
  }
  if (post) {
    if (!PairValue(a, "Content-Type"))
      request += (a->requestFlags & ACC_SEALED_FORM) ? "Content-Type: application/x-vorn-form\r\n"
                                                     : "Content-Type: application/x-www-form-urlencoded\r\n";
    if (!PairValue(a, "Content-Length")) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
  } else {
    request += "\r\n";
  }
  int error = 0;
  CAccString text;
  int sent = SendSocket(a->socket, request.data(), static_cast<int>(request.size()), &error, text);
  if (a->Has(0x80)) {
    EndLoader(a);
    return;
  }
  if (sent < 0) {
    a->SetError(error, text);
    return fail(nullptr);
  }
  // A peer that answers before it has taken the whole request has not got the request.
  if (sent != static_cast<int>(request.size())) return fail("データを送信できませんでした。");
  // The clocks start once the request is sent, and must be set before ReadLoop, because Receive
  // measures the header's deadline from requested.
  accessdesk::framing::LoadFraming& f = a->thread->framing;
  f.http = true;
  f.requested = f.windowStart = GetTickCount();
  ReadLoop(a, buffer.data(), kReadBlock, &Receive, nullptr);
  EndLoader(a);
}

}  // namespace

// Returns the procedure that will carry out the load, or null when the dial-up connection could
// not be made. Accesses with 0x200000 go to the news loader and dial without passing on the flag
// that forbids redialling.
LoaderProc NetworkLoader(CAccessObject* a) {
  if (a->Has(0x200000)) {
    if (ConnectDialupIfNeeded(0) != 0) return nullptr;
    return NewsLoaderProc();
  }
  // A dial that did not connect fails the start without an error text.
  if (ConnectDialupIfNeeded(a->requestFlags & ACC_NO_REDIAL) != 0) return nullptr;
  return &HttpLoader;
}
