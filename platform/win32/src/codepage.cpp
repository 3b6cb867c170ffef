#include "win32/codepage.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mman.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "win32/errors.h"
#include "win32/lasterror.h"

namespace pel::cp932 {

std::string ToUtf8Lossy(std::string_view s) {
  if (auto whole = ToUtf8(s)) return std::move(*whole);  // most texts are whole: one conversion
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t len = (IsLeadByte(c) && i + 1 < s.size()) ? 2 : 1;
    auto piece = ToUtf8(s.substr(i, len));
    if (!piece && len == 2) {
      len = 1;
      piece = ToUtf8(s.substr(i, 1));
    }
    out += piece ? *piece : std::string("\xEF\xBF\xBD");
    i += len;
  }
  return out;
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t Utf8Length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k)
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
    return 0;
  return len;
}

std::string ChangeAsciiCase(std::string_view s, char from, char to) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (IsLeadByte(c) && i + 1 < out.size())
      ++i;
    else if (c >= static_cast<unsigned char>(from) && c < static_cast<unsigned char>(from + 26))
      out[i] = static_cast<char>(c - from + to);
  }
  return out;
}

}  // namespace

std::string FromUtf8Lossy(std::string_view s, char replacement) {
  if (auto whole = FromUtf8(s)) return std::move(*whole);
  std::string out;
  for (size_t i = 0; i < s.size();) {
    size_t len = Utf8Length(s, i);
    if (len == 0) {
      out += replacement;
      ++i;
      continue;
    }
    auto piece = FromUtf8(s.substr(i, len));
    out += piece ? *piece : std::string(1, replacement);
    i += len;
  }
  return out;
}

std::string LowerAscii(std::string_view s) { return ChangeAsciiCase(s, 'A', 'a'); }
std::string UpperAscii(std::string_view s) { return ChangeAsciiCase(s, 'a', 'A'); }

}  // namespace pel::cp932

// ---- Win32 code page functions

namespace {

constexpr char16_t kNoChar = 0;          // in the double-byte table: unassigned
constexpr uint16_t kNoCode = 0xFFFF;     // in the reverse table: not representable
constexpr char16_t kReplacement = 0xFFFD;

// One code page's mapping. For double-byte pages `dbcs` holds lead << 8 | trail.
struct CodePageTable {
  UINT id = 0;
  bool doubleByte = false;
  char16_t single[256] = {};
  bool singleValid[256] = {};
  const char16_t* dbcs = nullptr;     // 65536 entries when doubleByte
  const uint16_t* reverse = nullptr;  // 65536 entries: UTF-16 unit -> code (byte or lead<<8|trail)
  std::vector<uint16_t> ownReverse;   // the reverse table of the pages built at run time
  char16_t wideDefault = u'?';

  bool IsLead(unsigned char c) const { return doubleByte && pel::cp932::IsLeadByte(c); }
  uint16_t CodeOf(char16_t unit) const { return reverse ? reverse[unit] : ownReverse[unit]; }
  // Bytes and units below 0x80 are each other both ways: the whole-text conversions pass them
  // through without a look at the tables (paths and names are mostly such bytes).
  bool asciiSame = false;
  void NoteAscii() {
    asciiSame = true;
    for (unsigned c = 0; c < 0x80; ++c)
      if (IsLead(static_cast<unsigned char>(c)) || !singleValid[c] || single[c] != c || CodeOf(char16_t(c)) != c)
        asciiSame = false;
  }
};

void BuildReverseFromForward(CodePageTable& t) {
  t.ownReverse.assign(65536, kNoCode);
  for (int b = 255; b >= 0; --b)
    if (t.singleValid[b]) t.ownReverse[t.single[b]] = static_cast<uint16_t>(b);
}

// Written at build time from iconv (tools/cp932_table.cpp).
#include "cp932_table.inc"

CodePageTable Cp932() {
  CodePageTable t;
  t.id = 932;
  t.doubleByte = true;
  t.wideDefault = 0x30FB;
  std::copy(std::begin(kCp932Single), std::end(kCp932Single), t.single);
  std::copy(std::begin(kCp932SingleValid), std::end(kCp932SingleValid), t.singleValid);
  t.dbcs = kCp932Dbcs;
  t.reverse = kCp932Reverse;
  t.NoteAscii();
  return t;
}

CodePageTable BuildCp1252() {
  CodePageTable t;
  t.id = 1252;
  std::copy(std::begin(kCp1252Single), std::end(kCp1252Single), t.single);
  std::fill(std::begin(t.singleValid), std::end(t.singleValid), true);
  BuildReverseFromForward(t);
  t.NoteAscii();
  return t;
}

CodePageTable BuildAscii() {
  CodePageTable t;
  t.id = 20127;
  for (int b = 0; b < 128; ++b) {
    t.single[b] = static_cast<char16_t>(b);
    t.singleValid[b] = true;
  }
  BuildReverseFromForward(t);
  t.NoteAscii();
  return t;
}

UINT ResolveCodePage(UINT cp) {
  if (cp == CP_ACP || cp == CP_OEMCP || cp == CP_THREAD_ACP) return 932;
  return cp;
}

// The table of a supported non-UTF-8 page, or null.
const CodePageTable* TableFor(UINT cp) {
  switch (cp) {
    case 932: {
      static const CodePageTable t = Cp932();
      return &t;
    }
    case 1252: {
      static const CodePageTable t = BuildCp1252();
      return &t;
    }
    case 20127: {
      static const CodePageTable t = BuildAscii();
      return &t;
    }
    default: return nullptr;
  }
}

bool Supported(UINT cp) { return cp == CP_UTF8 || cp == 932 || cp == 1252 || cp == 20127; }

// Decodes, each unit given to put; false on the first broken sequence when `strict`.
template <class Put>
bool DecodeTableWith(const CodePageTable& t, const unsigned char* s, size_t n, bool strict, Put put) {
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = s[i];
    if (c < 0x80 && t.asciiSame) {
      // Eight bytes below 0x80 at a time, the longer runs of text in most pages.
      while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, s + i, 8);
        if (word & 0x8080808080808080u) break;
        for (int k = 0; k < 8; ++k) put(char16_t(s[i + k]));
        i += 8;
      }
      if (i >= n) break;
      c = s[i];
      if (c < 0x80) {
        put(char16_t(c));
        continue;
      }
    }
    if (t.IsLead(c)) {
      unsigned char trail = i + 1 < n ? s[i + 1] : 0;
      bool trailInRange = i + 1 < n && pel::cp932::IsTrailByte(trail);
      if (trailInRange) {
        char16_t w = t.dbcs[(c << 8) | trail];
        if (w == kNoChar && strict) return false;
        put(w == kNoChar ? t.wideDefault : w);
        ++i;
        continue;
      }
      if (strict) return false;
      put(t.wideDefault);  // the next byte is read on its own
      continue;
    }
    if (!t.singleValid[c]) {
      if (strict) return false;
      put(t.wideDefault);
      continue;
    }
    put(t.single[c]);
  }
  return true;
}

// A byte gives at most one unit: the units are written into room made for them all at once,
// then the room is cut to what they took (a push of each unit costs more than its decoding).
bool DecodeTable(const CodePageTable& t, const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  const size_t base = out.size();
  out.resize(base + n);
  char16_t* at = out.data() + base;
  const bool ok = DecodeTableWith(t, s, n, strict, [&at](char16_t w) { *at++ = w; });
  out.resize(static_cast<size_t>(at - out.data()));
  return ok;
}

// Length of the valid UTF-8 sequence at s[0..n), or 0 with *bad the bytes to replace.
size_t Utf8Sequence(const unsigned char* s, size_t n, uint32_t* cp, size_t* bad) {
  unsigned char c = s[0];
  size_t len;
  uint32_t min, value;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    len = 2, min = 0x80, value = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, min = 0x800, value = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, min = 0x10000, value = c & 0x07;
  } else {
    *bad = 1;
    return 0;
  }
  size_t i = 1;
  for (; i < len && i < n; ++i) {
    unsigned char cc = s[i];
    if ((cc & 0xC0) != 0x80) break;
    // The second byte decides overlong forms, surrogates and values above U+10FFFF.
    if (i == 1) {
      uint32_t partial = (value << 6) | (cc & 0x3F);
      if ((len == 3 && (partial < (0x800 >> 6) || (partial >= (0xD800 >> 6) && partial <= (0xDFFF >> 6)))) ||
          (len == 4 && (partial < (0x10000 >> 12) || partial > (0x10FFFF >> 12))))
        break;
    }
    value = (value << 6) | (cc & 0x3F);
  }
  if (i < len) {
    *bad = i;  // the maximal valid prefix is one broken character
    return 0;
  }
  if (value < min) {
    *bad = 1;
    return 0;
  }
  *cp = value;
  return len;
}

bool DecodeUtf8(const unsigned char* s, size_t n, bool strict, std::u16string& out) {
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    uint32_t cp = 0;
    size_t bad = 0;
    size_t len = Utf8Sequence(s + i, n - i, &cp, &bad);
    if (len == 0) {
      if (strict) return false;
      out.push_back(kReplacement);
      i += bad;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return true;
}

// A code point's UTF-8 bytes written at `at`; returns the end.
char* PutUtf8(char* at, uint32_t cp) {
  if (cp < 0x80) {
    *at++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *at++ = static_cast<char>(0xC0 | (cp >> 6));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *at++ = static_cast<char>(0xE0 | (cp >> 12));
    *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *at++ = static_cast<char>(0xF0 | (cp >> 18));
    *at++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *at++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *at++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return at;
}

// A unit gives at most three bytes (a pair of them four): written as DecodeTable writes.
bool EncodeUtf8(const char16_t* s, size_t n, bool strict, std::string& out) {
  const size_t base = out.size();
  out.resize(base + n * 3);
  char* at = out.data() + base;
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      if (strict) {
        out.resize(static_cast<size_t>(at - out.data()));
        return false;
      }
      cp = kReplacement;
    }
    at = PutUtf8(at, cp);
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return true;
}

// The code of one character of a caller's default-character text.
uint16_t DefaultCode(const CodePageTable& t, LPCSTR text) {
  if (!text) return '?';
  auto c = static_cast<unsigned char>(text[0]);
  if (t.IsLead(c) && text[1] != '\0') return static_cast<uint16_t>((c << 8) | static_cast<unsigned char>(text[1]));
  return c;
}

template <class Put>
void EncodeTableWith(const CodePageTable& t, const char16_t* s, size_t n, bool noBestFit, uint16_t fallback,
                     bool* usedDefault, Put put) {
  for (size_t i = 0; i < n; ++i) {
    uint16_t code = t.CodeOf(s[i]);
    if (code != kNoCode && noBestFit) {
      char16_t back = code > 0xFF ? t.dbcs[code] : t.single[code];
      if (back != s[i]) code = kNoCode;
    }
    if (code == kNoCode) {
      code = fallback;
      *usedDefault = true;
    }
    if (code > 0xFF) put(static_cast<char>(code >> 8));
    put(static_cast<char>(code & 0xFF));
  }
}

void EncodeTable(const CodePageTable& t, const char16_t* s, size_t n, bool noBestFit, uint16_t fallback,
                 std::string& out, bool* usedDefault) {
  out.reserve(n * 2);
  EncodeTableWith(t, s, n, noBestFit, fallback, usedDefault, [&out](char c) { out.push_back(c); });
}

template <class Out, class In>
int FinishConversion(const In& result, Out* dest, int destSize) {
  if (result.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return 0;
  }
  int needed = static_cast<int>(result.size());
  if (destSize == 0) return needed;
  if (needed > destSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(result.begin(), result.end(), dest);
  return needed;
}

}  // namespace

UINT GetACP() { return 932; }
UINT GetOEMCP() { return 932; }

BOOL IsValidCodePage(UINT codePage) { return Supported(codePage) ? TRUE : FALSE; }

BOOL GetCPInfo(UINT codePage, LPCPINFO info) {
  UINT cp = ResolveCodePage(codePage);
  if (!info || !Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *info = CPINFO{};
  info->DefaultChar[0] = '?';
  if (cp == 932) {
    info->MaxCharSize = 2;
    info->LeadByte[0] = 0x81, info->LeadByte[1] = 0x9F;
    info->LeadByte[2] = 0xE0, info->LeadByte[3] = 0xFC;
  } else {
    info->MaxCharSize = cp == CP_UTF8 ? 4 : 1;
  }
  return TRUE;
}

BOOL IsDBCSLeadByte(BYTE c) { return pel::cp932::IsLeadByte(c) ? TRUE : FALSE; }

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) {
  UINT cp = ResolveCodePage(codePage);
  if (!Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return cp == 932 && pel::cp932::IsLeadByte(c) ? TRUE : FALSE;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR dest, int destChars) {
  UINT cp = ResolveCodePage(codePage);
  if (!source || sourceBytes == 0 || sourceBytes < -1 || destChars < 0 || (destChars > 0 && !dest) ||
      (dest && static_cast<const void*>(dest) == static_cast<const void*>(source)) || !Supported(cp)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed = cp == CP_UTF8 ? MB_ERR_INVALID_CHARS
                                : (MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS);
  if ((flags & ~allowed) || ((flags & MB_PRECOMPOSED) && (flags & MB_COMPOSITE))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n = sourceBytes == -1 ? strlen(source) + 1 : static_cast<size_t>(sourceBytes);
  auto bytes = reinterpret_cast<const unsigned char*>(source);
  bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  // No byte of a table's page gives more than one unit: with room for as many units as bytes,
  // a lenient conversion writes straight into the caller's room (nothing there can fail).
  if (cp != CP_UTF8 && !strict && dest && static_cast<size_t>(destChars) >= n) {
    char16_t* out = dest;
    DecodeTableWith(*TableFor(cp), bytes, n, false, [&out](char16_t w) { *out++ = w; });
    return static_cast<int>(out - dest);
  }
  std::u16string result;
  bool ok = cp == CP_UTF8 ? DecodeUtf8(bytes, n, strict, result) : DecodeTable(*TableFor(cp), bytes, n, strict, result);
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return FinishConversion(result, dest, destChars);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceChars, LPSTR dest, int destBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  UINT cp = ResolveCodePage(codePage);
  if (!source || sourceChars == 0 || sourceChars < -1 || destBytes < 0 || (destBytes > 0 && !dest) ||
      (dest && static_cast<const void*>(dest) == static_cast<const void*>(source)) || !Supported(cp) ||
      (cp == CP_UTF8 && (defaultChar || usedDefaultChar))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD allowed = cp == CP_UTF8 ? WC_ERR_INVALID_CHARS
                                : (WC_COMPOSITECHECK | WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_NO_BEST_FIT_CHARS);
  if (flags & ~allowed) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  size_t n = sourceChars == -1 ? std::char_traits<char16_t>::length(source) + 1 : static_cast<size_t>(sourceChars);
  std::string result;
  bool used = false;
  // No unit gives more than two bytes of a table's page: with that room the bytes go straight
  // into the caller's.
  if (cp != CP_UTF8 && dest && static_cast<size_t>(destBytes) / 2 >= n) {
    const CodePageTable& t = *TableFor(cp);
    char* out = dest;
    EncodeTableWith(t, source, n, (flags & WC_NO_BEST_FIT_CHARS) != 0, DefaultCode(t, defaultChar), &used,
                    [&out](char c) { *out++ = c; });
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    return static_cast<int>(out - dest);
  }
  if (cp == CP_UTF8) {
    if (!EncodeUtf8(source, n, (flags & WC_ERR_INVALID_CHARS) != 0, result)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
  } else {
    const CodePageTable& t = *TableFor(cp);
    EncodeTable(t, source, n, (flags & WC_NO_BEST_FIT_CHARS) != 0, DefaultCode(t, defaultChar), result, &used);
  }
  int written = FinishConversion(result, dest, destBytes);
  if (written && usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  return written;
}

namespace {

// Half-width forms of U+30A1..U+30F6 (empty: no half-width form).
const char16_t* const kHalfKatakana[] = {
    u"\uFF67", u"\uFF71", u"\uFF68", u"\uFF72", u"\uFF69", u"\uFF73", u"\uFF6A", u"\uFF74", u"\uFF6B", u"\uFF75",
    u"\uFF76", u"\uFF76\uFF9E", u"\uFF77", u"\uFF77\uFF9E", u"\uFF78", u"\uFF78\uFF9E", u"\uFF79", u"\uFF79\uFF9E",
    u"\uFF7A", u"\uFF7A\uFF9E", u"\uFF7B", u"\uFF7B\uFF9E", u"\uFF7C", u"\uFF7C\uFF9E", u"\uFF7D", u"\uFF7D\uFF9E",
    u"\uFF7E", u"\uFF7E\uFF9E", u"\uFF7F", u"\uFF7F\uFF9E", u"\uFF80", u"\uFF80\uFF9E", u"\uFF81", u"\uFF81\uFF9E",
    u"\uFF6F", u"\uFF82", u"\uFF82\uFF9E", u"\uFF83", u"\uFF83\uFF9E", u"\uFF84", u"\uFF84\uFF9E", u"\uFF85",
    u"\uFF86", u"\uFF87", u"\uFF88", u"\uFF89", u"\uFF8A", u"\uFF8A\uFF9E", u"\uFF8A\uFF9F", u"\uFF8B",
    u"\uFF8B\uFF9E", u"\uFF8B\uFF9F", u"\uFF8C", u"\uFF8C\uFF9E", u"\uFF8C\uFF9F", u"\uFF8D", u"\uFF8D\uFF9E",
    u"\uFF8D\uFF9F", u"\uFF8E", u"\uFF8E\uFF9E", u"\uFF8E\uFF9F", u"\uFF8F", u"\uFF90", u"\uFF91", u"\uFF92",
    u"\uFF93", u"\uFF6C", u"\uFF94", u"\uFF6D", u"\uFF95", u"\uFF6E", u"\uFF96", u"\uFF97", u"\uFF98", u"\uFF99",
    u"\uFF9A", u"\uFF9B", u"", u"\uFF9C", u"", u"", u"\uFF66", u"\uFF9D", u"\uFF73\uFF9E", u"", u""};

static_assert(sizeof(kHalfKatakana) / sizeof(kHalfKatakana[0]) == 0x30F6 - 0x30A1 + 1);

void HalfWidth(char16_t c, std::u16string& out) {
  if (c == 0x3000) {
    out += u' ';
  } else if (c >= 0xFF01 && c <= 0xFF5E) {
    out += static_cast<char16_t>(c - 0xFF01 + 0x21);
  } else if (c >= 0x30A1 && c <= 0x30F6 && *kHalfKatakana[c - 0x30A1]) {
    out += kHalfKatakana[c - 0x30A1];
  } else {
    switch (c) {
      case 0x3002: out += u'\uFF61'; break;  // 。
      case 0x300C: out += u'\uFF62'; break;  // 「
      case 0x300D: out += u'\uFF63'; break;  // 」
      case 0x3001: out += u'\uFF64'; break;  // 、
      case 0x30FB: out += u'\uFF65'; break;  // ・
      case 0x30FC: out += u'\uFF70'; break;  // ー
      case 0x309B: out += u'\uFF9E'; break;  // ゛
      case 0x309C: out += u'\uFF9F'; break;  // ゜
      default: out += c;
    }
  }
}

}  // namespace

int LCMapStringA(LCID, DWORD flags, LPCSTR source, int sourceBytes, LPSTR dest, int destBytes) {
  if (flags != LCMAP_HALFWIDTH) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!source || sourceBytes < -1 || sourceBytes == 0 || destBytes < 0 || (destBytes > 0 && !dest)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string_view text(source, sourceBytes == -1 ? strlen(source) + 1 : static_cast<size_t>(sourceBytes));
  std::optional<std::u16string> wide = pel::cp932::ToUtf16(text);
  if (!wide) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  std::u16string half;
  for (char16_t c : *wide) HalfWidth(c, half);
  std::optional<std::string> narrow = pel::cp932::FromUtf16(half);
  if (!narrow) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  int size = static_cast<int>(narrow->size());
  if (destBytes == 0) return size;
  if (size > destBytes) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(dest, narrow->data(), narrow->size());
  return size;
}

namespace {

constexpr size_t kBroken = SIZE_MAX;

// A whole document's room (megabytes) is asked for in huge pages, where the system gives them
// on advice: a fault for each 2 MB instead of each 4 KB as the units reach it (a tenth of an
// 8 MB page search's time went to faults). Advice only: where it is refused nothing changes.
void PrepareLargeRoom(void* room, size_t bytes) {
  constexpr uintptr_t kHuge = uintptr_t(1) << 21;
  if (bytes < 2 * kHuge) return;
  const uintptr_t first = (uintptr_t(room) + kHuge - 1) & ~(kHuge - 1), last = (uintptr_t(room) + bytes) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Code page 932 into `to` (room for n units), as DecodeTable does when strict: the units
// written, or kBroken. The double-byte table holds no unit for a trail byte out of range or a
// byte that leads nothing, so one look tells a valid pair; ASCII runs go sixteen at a time.
size_t DecodeCp932Strict(const unsigned char* s, size_t n, char16_t* to) {
  const CodePageTable& t = *TableFor(932);
  if (!t.asciiSame) {
    std::u16string out;
    if (!DecodeTable(t, s, n, true, out)) return kBroken;
    std::copy(out.begin(), out.end(), to);
    return out.size();
  }
  static constexpr auto kLead = [] {
    std::array<bool, 256> lead{};
    for (unsigned c = 0; c < 256; ++c) lead[c] = pel::cp932::IsLeadByte(static_cast<unsigned char>(c));
    return lead;
  }();
  const char16_t* const dbcs = t.dbcs;
  char16_t* const first = to;
  const unsigned char* p = s;
  const unsigned char* const end = s + n;
  while (p < end) {
    // Characters above ASCII, the bulk of a Japanese page; a trail byte is there to read
    // before the last byte.
    for (unsigned c; p + 1 < end && (c = *p) >= 0x80;) {
      char16_t w;
      if (kLead[c]) {
        w = dbcs[(c << 8) | p[1]];
        p += 2;
      } else {
        w = t.singleValid[c] ? t.single[c] : kNoChar;
        ++p;
      }
      if (w == kNoChar) return kBroken;
      *to++ = w;
    }
    if (p + 1 == end && *p >= 0x80) {
      if (kLead[*p] || !t.singleValid[*p]) return kBroken;
      *to++ = t.single[*p++];
      break;
    }
#ifdef __SSE2__
    // Units are written sixteen at a time even past the run's end: `to` never passes p in
    // units, so the room of n holds them, and the next character writes over the rest.
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
      const unsigned high = unsigned(_mm_movemask_epi8(bytes));
      if (high) {
        const unsigned run = unsigned(__builtin_ctz(high));
        p += run;
        to += run;
        break;
      }
      p += 16;
      to += 16;
    }
    if (end - p >= 16) continue;
#endif
    for (; p < end && *p < 0x80; ++p) *to++ = char16_t(*p);
  }
  return size_t(to - first);
}

}  // namespace

// The conversions of whole texts read the same tables as the code page functions: no converter
// module is loaded, and the tables are iconv's answers (a test holds them to the running iconv).
namespace pel::cp932 {

std::optional<std::u16string> ToUtf16(std::string_view s) {
  std::u16string out;
  const size_t n = s.size();
  size_t made = kBroken;
  // A byte gives at most one unit: the room is sized once and cut to what the units took.
  out.reserve(n);
  PrepareLargeRoom(out.data(), n * sizeof(char16_t));
  out.resize(n);
  made = DecodeCp932Strict(reinterpret_cast<const unsigned char*>(s.data()), n, out.data());
  if (made != kBroken) out.resize(made);
  if (made == kBroken) return std::nullopt;
  return out;
}

std::optional<std::string> FromUtf16(std::u16string_view s) {
  const CodePageTable& t = *TableFor(932);
  std::string out(s.size() * 2, '\0');
  char* at = out.data();
  for (char16_t unit : s) {
    if (unit < 0x80 && t.asciiSame) {
      *at++ = static_cast<char>(unit);
      continue;
    }
    uint16_t code = t.CodeOf(unit);
    if (code == kNoCode) return std::nullopt;
    if (code > 0xFF) *at++ = static_cast<char>(code >> 8);
    *at++ = static_cast<char>(code & 0xFF);
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

std::optional<std::string> ToUtf8(std::string_view s) {
  // In one pass, without the UTF-16 text between: a byte gives at most one unit, a unit of the
  // table at most three bytes. A surrogate (which the tables never give) takes the road through
  // UTF-16, where a pair makes one character.
  std::string out(s.size() * 3, '\0');
  char* at = out.data();
  bool surrogate = false;
  auto put = [&at, &surrogate](char16_t w) {
    if (w >= 0xD800 && w <= 0xDFFF) surrogate = true;
    at = PutUtf8(at, w);
  };
  if (!DecodeTableWith(*TableFor(932), reinterpret_cast<const unsigned char*>(s.data()), s.size(), true, put))
    return std::nullopt;
  if (surrogate) {
    auto wide = ToUtf16(s);
    out.clear();
    if (!wide || !EncodeUtf8(wide->data(), wide->size(), true, out)) return std::nullopt;
    return out;
  }
  out.resize(static_cast<size_t>(at - out.data()));
  return out;
}

std::optional<std::string> FromUtf8(std::string_view s) {
  std::u16string wide;
  if (!DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), true, wide)) return std::nullopt;
  return FromUtf16(wide);
}

}  // namespace pel::cp932
