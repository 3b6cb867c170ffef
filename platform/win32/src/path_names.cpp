// Names between CP932 and UTF-8, case folding and wildcard matching.
#include <cstring>
#include <vector>

#include "fileutil.h"
#include "win32/codepage.h"
#include "win32/path.h"

namespace pel::win32 {
namespace {

// Bytes that a Linux name may hold but the system's name cannot show as themselves: the bytes
// of text without a CP932 form, `\`, which the system reads as a separator, and the characters
// the system refuses in a name (control characters, `" * : < > ? |`), so that such a file is
// still found, opened and named.
bool IsEscapedByte(unsigned char b) {
  return b == '\\' || b >= 0x80 || b < 0x20 || b == '"' || b == '*' || b == ':' || b == '<' || b == '>' ||
         b == '?' || b == '|';
}

constexpr char32_t kEscapeBase = 0xE000;

// CP932 keeps U+E000.. in its user-defined area: 188 characters per lead byte from 0xF0.
std::string EscapeByte(unsigned char b) {
  unsigned index = b;
  unsigned lead = 0xF0 + index / 188;
  unsigned t = index % 188;
  unsigned trail = t < 63 ? 0x40 + t : 0x80 + (t - 63);
  return {static_cast<char>(lead), static_cast<char>(trail)};
}

bool IsAsciiName(std::string_view s) {
  for (unsigned char c : s)
    if (IsEscapedByte(c)) return false;
  return true;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t Utf8SequenceLength(std::string_view s, size_t i, char32_t* cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  char32_t v;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    v = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    v = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    v = c & 0x07;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    v = (v << 6) | (t & 0x3F);
  }
  if ((len == 3 && v < 0x800) || (len == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
    return 0;
  *cp = v;
  return len;
}

bool IsEscapeCodePoint(char32_t cp) {
  return cp >= kEscapeBase && cp <= kEscapeBase + 0xFF && IsEscapedByte(static_cast<unsigned char>(cp - kEscapeBase));
}

// A character shows as itself only when CP932 holds it and converts back to the same bytes.
std::optional<std::string> ExactCp932(std::string_view utf8) {
  auto cp = cp932::FromUtf8(utf8);
  if (!cp) return std::nullopt;
  auto back = cp932::ToUtf8(*cp);
  if (!back || *back != utf8) return std::nullopt;
  return cp;
}

size_t CharLength(std::string_view s, size_t i) {
  return (cp932::IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
}

// Upper-case form of one CP932 character: ASCII, full-width Latin, Greek and Cyrillic letters.
uint32_t FoldedChar(std::string_view s, size_t i, size_t len) {
  if (len == 1) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
  }
  uint32_t v = (static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]);
  if (v >= 0x8281 && v <= 0x829A) return v - 0x21;
  if (v >= 0x83BF && v <= 0x83D6) return v - 0x20;
  if (v >= 0x8470 && v <= 0x847E) return 0x8440 + (v - 0x8470);
  if (v >= 0x8480 && v <= 0x8491) return 0x8440 + 15 + (v - 0x8480);
  return v;
}

std::vector<uint32_t> FoldedChars(std::string_view s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = CharLength(s, i);
    out.push_back(FoldedChar(s, i, len));
    i += len;
  }
  return out;
}

bool Glob(const uint32_t* p, size_t pn, const uint32_t* n, size_t nn) {
  size_t pi = 0, ni = 0, starP = SIZE_MAX, starN = 0;
  while (ni < nn) {
    if (pi < pn && p[pi] == '*') {
      starP = pi++;
      starN = ni;
    } else if (pi < pn && (p[pi] == '?' || p[pi] == n[ni])) {
      ++pi;
      ++ni;
    } else if (starP != SIZE_MAX) {
      pi = starP + 1;
      ni = ++starN;
    } else {
      return false;
    }
  }
  while (pi < pn && p[pi] == '*') ++pi;
  return pi == pn;
}

bool HasDot(const std::vector<uint32_t>& v) {
  for (uint32_t c : v)
    if (c == '.') return true;
  return false;
}

}  // namespace

std::optional<std::string> NameToLinux(std::string_view name) {
  if (IsAsciiName(name)) return std::string(name);
  auto utf8 = cp932::ToUtf8(name);
  if (!utf8) return std::nullopt;
  std::string out;
  out.reserve(utf8->size());
  const std::string& u = *utf8;
  for (size_t i = 0; i < u.size(); ++i) {
    unsigned char c0 = static_cast<unsigned char>(u[i]);
    if (c0 == 0xEE && i + 2 < u.size()) {
      unsigned char c1 = static_cast<unsigned char>(u[i + 1]);
      unsigned char c2 = static_cast<unsigned char>(u[i + 2]);
      if (c1 >= 0x80 && c1 <= 0x83 && (c2 & 0xC0) == 0x80) {
        unsigned b = ((c1 & 0x03u) << 6) | (c2 & 0x3Fu);
        if (IsEscapedByte(static_cast<unsigned char>(b))) {
          out += static_cast<char>(b);
          i += 2;
          continue;
        }
      }
    }
    out += static_cast<char>(c0);
  }
  return out;
}

std::string NameFromLinux(std::string_view name) {
  if (IsAsciiName(name)) return std::string(name);
  bool plain = true;
  for (size_t i = 0; i < name.size() && plain;) {
    char32_t cp;
    size_t len = Utf8SequenceLength(name, i, &cp);
    if (len == 0 || (cp < 0x80 && IsEscapedByte(static_cast<unsigned char>(cp))) || IsEscapeCodePoint(cp))
      plain = false;
    i += len ? len : 1;
  }
  if (plain)
    if (auto whole = ExactCp932(name)) return *whole;
  std::string out;
  for (size_t i = 0; i < name.size();) {
    char32_t cp = 0;
    size_t len = Utf8SequenceLength(name, i, &cp);
    if (len == 0) {
      out += EscapeByte(static_cast<unsigned char>(name[i]));
      ++i;
      continue;
    }
    std::string_view piece = name.substr(i, len);
    std::optional<std::string> shown;
    if (cp < 0x80 && !IsEscapedByte(static_cast<unsigned char>(cp)))
      shown = std::string(piece);
    else if (cp >= 0x80 && !IsEscapeCodePoint(cp))
      shown = ExactCp932(piece);
    if (shown) {
      out += *shown;
    } else {
      for (char b : piece) out += EscapeByte(static_cast<unsigned char>(b));
    }
    i += len;
  }
  return out;
}

namespace detail {
std::string FoldedName(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (uint32_t c : FoldedChars(s)) {
    if (c > 0xFF) out += static_cast<char>(c >> 8);
    out += static_cast<char>(c & 0xFF);
  }
  return out;
}
}  // namespace detail

bool NamesEqualNoCase(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    size_t la = CharLength(a, i), lb = CharLength(b, j);
    if (FoldedChar(a, i, la) != FoldedChar(b, j, lb)) return false;
    i += la;
    j += lb;
  }
  return i == a.size() && j == b.size();
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  std::vector<uint32_t> p = FoldedChars(pattern);
  std::vector<uint32_t> n = FoldedChars(name);
  // A trailing dot asks for names without an extension ("*." lists "README", not "a.txt").
  if (!p.empty() && p.back() == '.' && pattern != "." && pattern != "..") {
    while (!p.empty() && p.back() == '.') p.pop_back();
    if (HasDot(n)) return false;
    return Glob(p.data(), p.size(), n.data(), n.size());
  }
  if (Glob(p.data(), p.size(), n.data(), n.size())) return true;
  // "name.*" also lists "name" itself.
  if (p.size() >= 2 && p[p.size() - 1] == '*' && p[p.size() - 2] == '.' && !HasDot(n))
    return Glob(p.data(), p.size() - 2, n.data(), n.size());
  return false;
}

}  // namespace pel::win32
