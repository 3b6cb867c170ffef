// Address parts for scripts, on the access manager's splitter and resolver.
#include <cstdlib>
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmurl.h"
#include "win32/codepage.h"

namespace {

// Reads and replaces single parts of an address for scripts, through a table of getter and setter
// pairs looked up by property name. The getters, apart from the one for href, take the address
// apart with Split and put the wanted pieces back together with their marks. The setters work on
// the raw text instead: they find where the old part begins and ends and splice the new value in,
// except that HtmSetHref resolves its value against the address. A null address counts as empty
// text throughout. The last two functions find the host by plain text search, without the
// splitter.
struct Pieces {
  std::string scheme, host, drive, directory, file, tail;
};

// A null or empty address, or one the splitter refuses, gives six empty strings, so the getters
// built on this need no failure branch and answer with empty text.
Pieces Split(const char* address) {
  Pieces p;
  if (!address || !*address) return p;
  CAccString scheme, host, drive, directory, file, tail;
  if (!SplitURL(address, scheme, host, drive, directory, file, tail)) return p;
  p.scheme = static_cast<const char*>(scheme);
  p.host = static_cast<const char*>(host);
  p.drive = static_cast<const char*>(drive);
  p.directory = static_cast<const char*>(directory);
  p.file = static_cast<const char*>(file);
  p.tail = static_cast<const char*>(tail);
  return p;
}

std::string Text(const char* s) { return s ? s : ""; }

void Put(CString& out, const std::string& s) { out = CString(s.c_str()); }

bool IsLead(unsigned char c) { return pel::cp932::IsLeadByte(c); }

// Every character up to and including the first ":", then at most two "/" right after it.
size_t StartLength(const std::string& a) {
  size_t colon = a.find(':');
  if (colon == std::string::npos) return 0;
  size_t n = colon + 1;
  for (int i = 0; i < 2 && n < a.size() && a[n] == '/'; ++i) ++n;
  return n;
}

// The end of a run from `from` that stops at the first of `stops` (or the end).
size_t RunEnd(const std::string& a, size_t from, const char* stops) {
  size_t e = a.find_first_of(stops, from);
  return e == std::string::npos ? a.size() : e;
}

// The rest of the address from `at` on, or "/" when it holds no path.
std::string RestOrSlash(const std::string& a, size_t at) {
  // The min keeps substr from throwing for a start past the end.
  std::string rest = a.substr(std::min(at, a.size()));
  return rest.find('/') == std::string::npos ? rest + "/" : rest;
}

}  // namespace

void HtmGetHash(const char* address, CString& out) {
  std::string tail = Split(address).tail;
  size_t h = tail.find('#');
  // A tail of "?q=1#top" gives "#top", mark included.
  Put(out, h == std::string::npos ? "" : tail.substr(h));
}

void HtmGetHost(const char* address, CString& out) { Put(out, Split(address).host); }

void HtmGetHostName(const char* address, CString& out) {
  std::string host = Split(address).host;
  // The host piece may carry a port: "www:8080" gives "www". Without a colon, find returns npos
  // and substr keeps the whole host.
  Put(out, host.substr(0, host.find(':')));
}

void HtmGetHref(const char* address, CString& out) { Put(out, Text(address)); }

void HtmGetPathName(const char* address, CString& out) {
  Pieces p = Split(address);
  // A drive goes back in as "/C|", so drive "C", directory "/docs/" and file "a.htm" give
  // "/C|/docs/a.htm".
  std::string s = p.drive.empty() ? "" : "/" + p.drive + "|";
  Put(out, s + p.directory + p.file);
}

void HtmGetPort(const char* address, CString& out) {
  std::string host = Split(address).host;
  size_t c = host.find(':');
  // The port comes without its colon, and no default is filled in when the address spells none.
  Put(out, c == std::string::npos ? "" : host.substr(c + 1));
}

void HtmGetProtocol(const char* address, CString& out) {
  std::string scheme = Split(address).scheme;
  Put(out, scheme.empty() ? "" : scheme + ":");
}

void HtmGetSearch(const char* address, CString& out) {
  std::string tail = Split(address).tail;
  // Cutting at "#" first keeps a "?" inside the fragment from counting as a query.
  std::string q = tail.substr(0, tail.find('#'));
  Put(out, q.find('?') == std::string::npos ? "" : q);
}

void HtmSetHash(const char* address, const char* value, CString& out) {
  std::string a = Text(address), v = Text(value);
  size_t h = a.rfind('#');
  if (h != std::string::npos) a.erase(h);
  // A value given with its mark carries it once.
  if (!v.empty() && v[0] == '#') v.erase(0, 1);
  // With "a.htm#x", the values "y" and "#y" both give "a.htm#y"; an empty value or a bare "#" just
  // removes the old fragment.
  Put(out, v.empty() ? a : a + "#" + v);
}

void HtmSetHost(const char* address, const char* value, CString& out) {
  std::string a = Text(address);
  size_t start = StartLength(a);
  size_t end = RunEnd(a, start, "/");
  Put(out, a.substr(0, start) + Text(value) + RestOrSlash(a, end));
}

void HtmSetHostName(const char* address, const char* value, CString& out) {
  std::string a = Text(address);
  size_t start = StartLength(a);
  size_t end = RunEnd(a, start, "/:");
  Put(out, a.substr(0, start) + Text(value) + RestOrSlash(a, end));
}

void HtmSetHref(const char* address, const char* value, CString& out) {
  std::string v = Text(value);
  // A script address goes out as given, in whatever letter case, and is not resolved against the
  // page.
  if (v.size() >= 11 && strncasecmp(v.c_str(), "javascript:", 11) == 0) {
    Put(out, v);
    return;
  }
  CAccString resolved;
  if (GetEntireURL(Text(address).c_str(), v.c_str(), resolved)) {
    Put(out, static_cast<const char*>(resolved));
  } else {
    // If resolving fails, the caller gets the value itself, not an empty result.
    Put(out, v);
  }
}

void HtmSetPathName(const char* address, const char* value, CString& out) {
  std::string a = Text(address), v = Text(value);
  size_t start = StartLength(a);
  size_t hostEnd = RunEnd(a, start, "/?#");
  size_t q = a.find('?', hostEnd);
  std::string query = q == std::string::npos ? "" : a.substr(q);
  std::string s = a.substr(0, hostEnd);
  if (v.empty() || v[0] != '/') s += "/";
  Put(out, s + v + query);
}

void HtmSetPort(const char* address, const char* value, CString& out) {
  std::string a = Text(address), v = Text(value);
  size_t start = StartLength(a);
  size_t nameEnd = RunEnd(a, start, "/:");
  size_t portEnd = RunEnd(a, nameEnd, "/");
  std::string s = a.substr(0, nameEnd);
  if (!v.empty() && v[0] != ':') s += ":";
  Put(out, s + v + RestOrSlash(a, portEnd));
}

void HtmSetProtocol(const char* address, const char* value, CString& out) {
  std::string a = Text(address), v = Text(value);
  size_t c = a.find(':');
  Put(out, c == std::string::npos ? v : v + a.substr(c));
}

void HtmSetSearch(const char* address, const char* value, CString& out) {
  std::string a = Text(address);
  size_t q = a.rfind('?');
  if (q != std::string::npos) a.erase(q);
  Put(out, a + "?" + Text(value));
}

const HtmUrlProperty* HtmUrlProperties() {
  // The row of nulls ends the table for HtmFindUrlProperty, so new rows go above it. Static
  // storage keeps returned pointers valid.
  static const HtmUrlProperty table[] = {
      {"hash", &HtmGetHash, &HtmSetHash},
      {"host", &HtmGetHost, &HtmSetHost},
      {"hostname", &HtmGetHostName, &HtmSetHostName},
      {"href", &HtmGetHref, &HtmSetHref},
      {"pathname", &HtmGetPathName, &HtmSetPathName},
      {"port", &HtmGetPort, &HtmSetPort},
      {"protocol", &HtmGetProtocol, &HtmSetProtocol},
      {"search", &HtmGetSearch, &HtmSetSearch},
      {nullptr, nullptr, nullptr},
  };
  return table;
}

const HtmUrlProperty* HtmFindUrlProperty(const char* name) {
  if (!name) return nullptr;
  for (const HtmUrlProperty* p = HtmUrlProperties(); p->name; ++p) {
    if (std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

int HtmGetUrlHost(const char* address, CString& host) {
  host = CString("");
  std::string a = Text(address);
  size_t mark = a.find("://");
  if (mark == std::string::npos || mark + 3 >= a.size()) return 0;
  std::string rest = a.substr(mark + 3);
  Put(host, rest.substr(0, rest.find('/')));
  return 1;
}

char* HtmJoinHostPath(const char* base, const char* path, const char* address) {
  CString hostText;
  if (!base || !HtmGetUrlHost(address, hostText)) return nullptr;
  std::string host = static_cast<LPCSTR>(hostText), b = base, p = Text(path);
  // An empty host would match at the very start of base.
  if (host.empty()) return nullptr;
  // Matches start on character boundaries only, so a trail byte never begins one.
  size_t found = std::string::npos;
  for (size_t i = 0; i + host.size() <= b.size();) {
    if (b.compare(i, host.size(), host) == 0) {
      found = i;
      break;
    }
    i += (IsLead(static_cast<unsigned char>(b[i])) && i + 1 < b.size()) ? 2 : 1;
  }
  if (found == std::string::npos) return nullptr;
  std::string joined = b.substr(0, found + host.size()) + p;
  char* out = static_cast<char*>(std::malloc(joined.size() + 1));
  if (!out) return nullptr;
  std::memcpy(out, joined.c_str(), joined.size() + 1);
  return out;
}
