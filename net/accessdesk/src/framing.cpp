#include "framing.h"

#include <cstring>

#include "internal.h"
#include "winsock/winsock.h"

namespace accessdesk::framing {

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PrivateV4(uint32_t hostOrder) {
  const uint32_t a = hostOrder >> 24, b = (hostOrder >> 16) & 0xFF;
  return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 192 && b == 168) || (a == 100 && b >= 64 && b <= 127) || a >= 224;
}

}  // namespace

ChunkDecoder::Result ChunkDecoder::Feed(const char* data, size_t n, std::string* out, size_t* used) {
  *used = 0;
  size_t i = 0;
  auto fail = [this] {
    state_ = kFailed;
    return kBad;
  };
  while (i < n) {
    if (state_ == kFailed) return kBad;
    if (state_ == kEnd) break;
    const char c = data[i];
    switch (state_) {
      case kSize: {
        const int h = HexValue(c);
        if (h >= 0) {
          if (++digits_ > 15) return fail();
          left_ = left_ * 16 + static_cast<uint64_t>(h);
        } else if (digits_ == 0) {
          return fail();
        } else if (c == ';' || c == ' ' || c == '\t') {
          state_ = kExtension;
        } else if (c == '\r') {
          state_ = kSizeLf;
        } else if (c == '\n') {
          state_ = left_ ? kData : kTrailer;
        } else {
          return fail();
        }
        ++i;
        break;
      }
      case kExtension:
        if (++line_ > kLineLimit) return fail();
        if (c == '\n') {
          state_ = left_ ? kData : kTrailer;
          line_ = 0;
        }
        ++i;
        break;
      case kSizeLf:
        if (c != '\n') return fail();
        state_ = left_ ? kData : kTrailer;
        ++i;
        break;
      case kData: {
        const size_t take = n - i < left_ ? n - i : static_cast<size_t>(left_);
        out->append(data + i, take);
        i += take;
        left_ -= take;
        if (!left_) state_ = kDataCr;
        break;
      }
      case kDataCr:
        if (c == '\r') {
          state_ = kDataLf;
        } else if (c == '\n') {
          state_ = kSize;
          digits_ = 0;
          line_ = 0;
        } else {
          return fail();
        }
        ++i;
        break;
      case kDataLf:
        if (c != '\n') return fail();
        state_ = kSize;
        digits_ = 0;
        line_ = 0;
        ++i;
        break;
      case kTrailer:
        // An empty line ends the body; other lines are trailer fields, dropped.
        if (c == '\n') {
          state_ = line_ == 0 ? kEnd : kTrailer;
          line_ = 0;
        } else if (c == '\r') {
          state_ = kTrailerLf;
        } else if (++line_ > kLineLimit) {
          return fail();
        }
        ++i;
        break;
      case kTrailerLf:
        if (c != '\n') return fail();
        state_ = line_ == 0 ? kEnd : kTrailer;
        line_ = 0;
        ++i;
        break;
      default:
        return fail();
    }
  }
  *used = i;
  return state_ == kEnd ? kDone : kMore;
}

bool ParseContentLength(const char* text, int64_t* length) {
  if (!text) return false;
  while (*text == ' ' || *text == '\t') ++text;
  if (!detail::IsDigit(*text)) return false;
  int64_t v = 0;
  for (; detail::IsDigit(*text); ++text) {
    v = v * 10 + (*text - '0');
    if (v > 0x7fffffff) return false;
  }
  while (*text == ' ' || *text == '\t') ++text;
  if (*text) return false;
  *length = v;
  return true;
}

bool IsPrivateHost(const std::string& host) {
  if (host.empty()) return false;
  std::string h;
  for (char c : host) h += detail::LowerAscii(c);
  if (h.front() == '[') {
    // IPv6 literals: loopback, unspecified, unique-local, link-local and mapped IPv4 ones.
    const std::string inner = h.substr(1, h.find(']') == std::string::npos ? std::string::npos : h.find(']') - 1);
    return inner == "::1" || inner == "::" || inner.compare(0, 2, "fc") == 0 || inner.compare(0, 2, "fd") == 0 ||
           inner.compare(0, 3, "fe8") == 0 || inner.compare(0, 3, "fe9") == 0 || inner.compare(0, 3, "fea") == 0 ||
           inner.compare(0, 3, "feb") == 0 || inner.compare(0, 7, "::ffff:") == 0;
  }
  if (h == "localhost" || (h.size() > 10 && h.compare(h.size() - 10, 10, ".localhost") == 0)) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
  bool found = false;
  if (hostent* e = gethostbyname(h.c_str())) {
    for (int i = 0; e->h_addr_list && e->h_addr_list[i] && !found; ++i) {
      uint32_t net;
      std::memcpy(&net, e->h_addr_list[i], 4);
      found = PrivateV4(ntohl(net));
    }
  }
  WSACleanup();
  return found;
}

std::string ServerOf(const char* url) {
  if (!url) return {};
  const char* sep = std::strstr(url, "://");
  if (!sep) return {};
  std::string part(sep + 3);
  part = part.substr(0, part.find_first_of("/?#"));
  const size_t at = part.rfind('@');
  if (at != std::string::npos) part.erase(0, at + 1);
  for (char& c : part) c = detail::LowerAscii(c);
  if (part.find(':') == std::string::npos || part.back() == ']') {
    const std::string scheme(url, static_cast<size_t>(sep - url));
    const int port = DefaultPortOfScheme(scheme.c_str());
    if (port > 0) part += ":" + std::to_string(port);
  }
  return part;
}

std::string WireTarget(const std::string& target) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(target.size());
  for (size_t i = 0; i < target.size(); ++i) {
    const auto c = static_cast<unsigned char>(target[i]);
    int bytes = 0;
    if (detail::Lead(c) && i + 1 < target.size()) bytes = 2;  // its trail byte may be '\' or '|'
    else if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>') bytes = 1;
    if (!bytes) {
      out += target[i];
      continue;
    }
    for (int k = 0; k < bytes; ++k) {
      const auto b = static_cast<unsigned char>(target[i + static_cast<size_t>(k)]);
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
    i += static_cast<size_t>(bytes - 1);
  }
  return out;
}

}  // namespace accessdesk::framing
