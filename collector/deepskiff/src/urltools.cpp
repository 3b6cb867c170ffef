#include "urltools.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "accessdesk/accessdesk.h"
#include "win32/codepage.h"

namespace deepskiff {

std::string Trim(const std::string& text) {
  size_t a = text.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = text.find_last_not_of(" \t\r\n");
  return text.substr(a, b - a + 1);
}

std::string Upper(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (pel::cp932::IsLeadByte(c) && i + 1 < text.size()) {
      ++i;
      continue;
    }
    if (c >= 'a' && c <= 'z') text[i] = static_cast<char>(c - 32);
  }
  return text;
}

std::string DecodeReferences(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  static const struct {
    const char* name;
    char c;
  } kRefs[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool done = false;
    if (text[i] == '&') {
      for (const auto& r : kRefs) {
        size_t n = std::strlen(r.name);
        if (text.compare(i, n, r.name) == 0) {
          out += r.c;
          i += n;
          done = true;
          break;
        }
      }
    }
    if (!done) out += text[i++];
  }
  return out;
}

std::string NormalizeUrl(const std::string& input) {
  std::string url = Trim(input);
  size_t hash = url.rfind('#');
  if (hash != std::string::npos) url.erase(hash);
  for (size_t at; (at = url.find("/./")) != std::string::npos;) url.erase(at, 2);  // "/./" becomes "/"
  // The server part: the text up to the first '/' after "://".
  size_t scheme = url.find("://");
  size_t serverEnd = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
  if (scheme != std::string::npos && serverEnd != std::string::npos) {
    for (size_t at; (at = url.find("/../", serverEnd)) != std::string::npos;) {
      if (at == serverEnd) {
        url.erase(serverEnd, 3);
        continue;
      }
      size_t cut = url.rfind('/', at - 1);
      if (cut == std::string::npos || cut < serverEnd) cut = serverEnd;
      url.erase(cut, at + 3 - cut);
    }
  }
  // Decoded in a buffer of its own size: the references only shorten the text.
  url = DecodeReferences(url);
  if (url.find("file:///") == std::string::npos && scheme != std::string::npos) {
    std::string out = url.substr(0, scheme + 3);
    for (size_t i = scheme + 3; i < url.size(); ++i) {
      if (url[i] == '/' && i > scheme + 3 && i + 1 < url.size() && url[i + 1] == '/' && url[i - 1] != ':') {
        continue;  // the second slash of a pair goes
      }
      out += url[i];
    }
    url = out;
  }
  return url;
}

std::string NormalizeLink(const std::string& base, const std::string& link) {
  std::string value = Trim(link);
  size_t hash = value.rfind('#');
  if (hash != std::string::npos) value.erase(hash);
  CAccString out;
  if (!GetEntireURL(base.c_str(), value.c_str(), out)) return {};
  return DecodeReferences(static_cast<const char*>(out));
}

bool IsFetchableUrl(const std::string& url) {
  for (const char* s : {"http://", "ftp://", "gopher://", "file://"})
    if (url.compare(0, std::strlen(s), s) == 0) return true;
  return false;
}

bool IsAcceptedScheme(const std::string& url) {
  for (const char* s : {"http:", "ftp:", "gopher:"})
    if (url.compare(0, std::strlen(s), s) == 0) return true;
  return false;
}

namespace {

struct Site {
  std::string scheme, host, port;
};

// Scheme and authority of a URL; false without "://".
bool SiteOf(const std::string& url, Site* site) {
  size_t sep = url.find("://");
  if (sep == std::string::npos || sep == 0) return false;
  site->scheme = url.substr(0, sep);
  for (char& c : site->scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t start = sep + 3;
  size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority.erase(0, at + 1);
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    site->port = authority.substr(colon + 1);
    authority.erase(colon);
  }
  site->host = authority;
  for (char& c : site->host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (site->port.empty()) {
    int p = site->scheme == "http" ? 80 : site->scheme == "ftp" ? 21 : site->scheme == "gopher" ? 70 : 0;
    site->port = std::to_string(p);
  }
  site->port.erase(0, std::min(site->port.find_first_not_of('0'), site->port.size() - 1));
  return true;
}

}  // namespace

bool IsSameSite(const std::string& pageUrl, const std::string& url) {
  Site a, b;
  if (!SiteOf(pageUrl, &a) || !SiteOf(url, &b)) return false;
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

bool IsUnderPage(const std::string& pageUrl, const std::string& url) {
  if (pageUrl.empty() || url.empty() || pageUrl[0] != url[0] || pageUrl == url) return false;
  size_t slash = pageUrl.rfind('/');
  if (slash != std::string::npos && url.compare(0, slash + 1, pageUrl, 0, slash + 1) == 0) return true;
  return url.size() > pageUrl.size() && url.compare(0, pageUrl.size(), pageUrl) == 0;
}

std::string ExtractMetaRefreshUrl(const std::string& content) {
  std::string text = content;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  size_t u = text.find("url");
  if (u == std::string::npos) return {};
  size_t eq = text.find('=', u + 3);
  if (eq == std::string::npos) return {};
  size_t i = eq + 1;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  if (i < text.size() && text[i] == '\'') {
    size_t end = text.find('\'', i + 1);
    return text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  size_t end = text.find_first_of(" \t\r\n", i);
  return text.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

}  // namespace deepskiff
