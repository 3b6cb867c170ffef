/*
 * Runs proxy auto-configuration scripts on Duktape, with one heap behind each context handle.
 * AutoProxyInit builds the heap and puts the resolver and the JavaScript helpers in its global
 * object, AutoProxyEntry runs the caller's script there, and AutoProxyQuery calls the
 * FindProxyForURL it left. Globals last from call to call until AutoProxyTerm, so the calls must
 * come in that order on one handle. Script code runs between Arm and Disarm, and its errors come
 * back as a 0 result.
 */
#include "scriptkit/scriptkit.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "duktape.h"
#include "heap.h"

namespace {

using scriptkit::Heap;
using Context = scriptkit::Heap;

// Names resolve to IPv4 text only; nothing else of the network is open to a script.
duk_ret_t Resolve(duk_context* duk) {
  // The coerced string stays in the call's stack slot, which keeps `host` valid until this
  // function returns.
  const char* host = duk_safe_to_string(duk, 0);
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the sockaddr_in cast below valid.
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found) {
    // The helpers rely on null for an unknown name: isResolvable compares with it and isInNet
    // turns it into false.
    duk_push_null(duk);
    return 1;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, text, sizeof text);
  // The list is released before the push, because duk_push_string can leave by a long jump when
  // memory runs out and would skip anything after it.
  freeaddrinfo(found);
  duk_push_string(duk, text);
  return 1;
}

// The helper functions proxy scripts expect, on top of the resolver.
const char kHelpers[] = R"JS(
function isPlainHostName(h) { return String(h).indexOf('.') < 0; }
function dnsDomainIs(h, d) { h = String(h); d = String(d); return h.length >= d.length && h.substring(h.length - d.length) == d; }
function localHostOrDomainIs(h, hd) { h = String(h); hd = String(hd); return h == hd || (h.indexOf('.') < 0 && hd.indexOf(h + '.') == 0); }
function dnsResolve(h) { return __resolve(String(h)); }
function isResolvable(h) { return __resolve(String(h)) !== null; }
function myIpAddress() { var a = __resolve('localhost'); return a === null ? '127.0.0.1' : a; }
function dnsDomainLevels(h) { return String(h).split('.').length - 1; }
function __ip(a) {
  var m = /^(\d+)\.(\d+)\.(\d+)\.(\d+)$/.exec(String(a));
  if (!m) return null;
  var v = 0;
  for (var i = 1; i <= 4; i++) { var p = +m[i]; if (p > 255) return null; v = v * 256 + p; }
  return v;
}
function isInNet(h, pat, mask) {
  var a = __ip(h);
  if (a === null) { var r = __resolve(String(h)); if (r === null) return false; a = __ip(r); }
  var p = __ip(pat), m = __ip(mask);
  if (a === null || p === null || m === null) return false;
  for (var i = 0; i < 4; i++) {
    var d = Math.pow(256, 3 - i);
    var ab = Math.floor(a / d) % 256, pb = Math.floor(p / d) % 256, mb = Math.floor(m / d) % 256;
    if ((ab & mb) != (pb & mb)) return false;
  }
  return true;
}
function shExpMatch(s, e) {
  var r = String(e).replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '.*').replace(/\?/g, '.');
  return new RegExp('^' + r + '$').test(String(s));
}
var __days = ['SUN', 'MON', 'TUE', 'WED', 'THU', 'FRI', 'SAT'];
function __gmt(args) { return args.length > 0 && args[args.length - 1] === 'GMT'; }
function weekdayRange() {
  var g = __gmt(arguments), n = arguments.length - (g ? 1 : 0), now = new Date();
  var d = g ? now.getUTCDay() : now.getDay();
  var a = __days.indexOf(arguments[0]), b = n > 1 ? __days.indexOf(arguments[1]) : a;
  if (a < 0 || b < 0) return false;
  return a <= b ? (d >= a && d <= b) : (d >= a || d <= b);
}
function timeRange() {
  var g = __gmt(arguments), n = arguments.length - (g ? 1 : 0), now = new Date();
  var h = g ? now.getUTCHours() : now.getHours();
  if (n == 1) return h == arguments[0];
  if (n == 2) return arguments[0] <= arguments[1] ? (h >= arguments[0] && h < arguments[1]) : (h >= arguments[0] || h < arguments[1]);
  return false;
}
function dateRange() {
  var g = __gmt(arguments), n = arguments.length - (g ? 1 : 0), now = new Date();
  var day = g ? now.getUTCDate() : now.getDate();
  if (n == 1 && typeof arguments[0] == 'number') return arguments[0] > 31 ? (g ? now.getUTCFullYear() : now.getFullYear()) == arguments[0] : day == arguments[0];
  if (n == 2 && typeof arguments[0] == 'number') return day >= arguments[0] && day <= arguments[1];
  return false;
}
)JS";

// True when the source compiled and ran without an uncaught error. Its value is dropped; only the
// globals it defines remain.
bool Eval(Context* c, const char* source) {
  scriptkit::Arm(c);
  // Success and failure both leave one value on the stack, the result or the error, so a single
  // pop fits both.
  bool ok = duk_peval_string(c->duk, source) == 0;
  duk_pop(c->duk);
  scriptkit::Disarm(c);
  return ok;
}

}  // namespace

SCRIPTKIT_API intptr_t AutoProxyInit() {
  auto* c = new Context;
  if (!scriptkit::CreateHeap(c)) {
    delete c;
    return 0;
  }
  // With a fixed count of 1, Duktape pads or cuts the arguments, so Resolve finds index 0 even
  // when a script calls it with none.
  duk_push_c_function(c->duk, Resolve, 1);
  duk_put_global_string(c->duk, "__resolve");
  if (!Eval(c, kHelpers)) {
    // The heap exists by now, so a plain delete as above would leak it.
    AutoProxyTerm(reinterpret_cast<intptr_t>(c));
    return 0;
  }
  return reinterpret_cast<intptr_t>(c);
}

// A 0 for a refused script leaves the context alive; the caller still has to end it with
// AutoProxyTerm.
SCRIPTKIT_API int AutoProxyEntry(intptr_t context, const char* script) {
  auto* c = reinterpret_cast<Context*>(context);
  if (!c || !script) return 0;
  if (!Eval(c, script)) return 0;
  duk_get_global_string(c->duk, "FindProxyForURL");
  // Running cleanly is not enough: "var notAFunction = 1;" evaluates well but leaves nothing to
  // call.
  bool callable = duk_is_function(c->duk, -1);
  duk_pop(c->duk);
  return callable ? 1 : 0;
}

// Returns 1 only for a string answer, cut to size - 1 bytes when it is longer. Once the arguments
// pass the check, a failure leaves `answer` empty.
SCRIPTKIT_API int AutoProxyQuery(intptr_t context, const char* url, const char* host, char* answer, int size) {
  auto* c = reinterpret_cast<Context*>(context);
  if (!c || !url || !host || !answer || size < 1) return 0;
  answer[0] = 0;
  duk_get_global_string(c->duk, "FindProxyForURL");
  duk_push_string(c->duk, url);
  duk_push_string(c->duk, host);
  scriptkit::Arm(c);
  // The call replaces the function and its two arguments with one result or error, which the pop
  // below removes. A result such as 42 fails the string test and counts as a failure.
  bool ok = duk_pcall(c->duk, 2) == DUK_EXEC_SUCCESS && duk_is_string(c->duk, -1);
  scriptkit::Disarm(c);
  if (ok) {
    std::string text = duk_get_string(c->duk, -1);
    std::strncpy(answer, text.c_str(), static_cast<size_t>(size) - 1);
    // strncpy writes no terminator when the text fills the room.
    answer[size - 1] = 0;
  }
  duk_pop(c->duk);
  return ok ? 1 : 0;
}

// Takes 0 without effect. The handle is dead afterwards, as the memory it points to is freed.
SCRIPTKIT_API void AutoProxyTerm(intptr_t context) {
  auto* c = reinterpret_cast<Context*>(context);
  if (!c) return;
  scriptkit::DestroyHeap(c);
  delete c;
}
