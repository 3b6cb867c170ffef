/*
 * Implements Win32 and C runtime string calls on byte strings in which a character takes one or
 * two bytes, told apart by the CP932 lead-byte test. Most entry points check their arguments and
 * hand the work to a few shared helpers. Scans have to begin at a character boundary and move by
 * whole characters, because a trail byte can have the value of a letter or of a lead byte. Win32
 * calls that report an error use SetLastError, the C runtime ones errno. The formatter turns each
 * item into a string, lays it out with PutField and sends it to FormatOutput, which enforces the
 * size limit.
 */
#include "win32/strings.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "win32/codepage.h"
#include "win32/errors.h"
#include "win32/lasterror.h"

namespace {

using pel::cp932::IsLeadByte;

// Plain char may be signed, so a byte such as 0x83 would become negative and spoil the shifts and
// comparisons built on it.
inline unsigned char Byte(const char* p) { return static_cast<unsigned char>(*p); }

// Bytes of the character at p: 2 for a lead byte with a non-NUL byte after it.
inline size_t CharSize(const char* p) { return IsLeadByte(Byte(p)) && p[1] != '\0' ? 2 : 1; }

// These fold by byte value alone, so callers must keep trail bytes away from them: 0x41 is "A" by
// itself but also a valid second byte.
inline unsigned char FoldLower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline unsigned char FoldUpper(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

// Byte-wise comparison in which only single-byte characters fold. While the two strings agree
// they have the same character boundaries, so one trail flag serves both.
int CompareBytes(const char* a, const char* b, size_t limit, bool fold) {
  bool trail = false;
  for (size_t i = 0; i < limit; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (fold && !trail) {
      ca = FoldLower(ca);
      cb = FoldLower(cb);
    }
    // The difference is taken between unsigned bytes after folding, so bytes from 0x80 up sort
    // after ASCII.
    if (ca != cb) return static_cast<int>(ca) - static_cast<int>(cb);
    if (ca == 0) return 0;
    // A byte that follows a lead byte is a trail and cannot itself be a lead. For 0x83 0x41
    // against 0x83 0x61 the second pair is therefore not folded, and the result is -32.
    trail = !trail && IsLeadByte(ca);
  }
  return 0;
}

// Changes the single-byte letters of up to `length` bytes (stopping at a NUL when `toNul`).
void ChangeCase(char* text, size_t length, bool toNul, bool upper) {
  size_t i = 0;
  while (i < length && !(toNul && text[i] == '\0')) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte at the very end of the range or before a NUL is no pair. It falls through to the
    // folding, which leaves it unchanged because it is no ASCII letter.
    if (IsLeadByte(c) && i + 1 < length && text[i + 1] != '\0') {
      i += 2;
      continue;
    }
    text[i] = static_cast<char>(upper ? FoldUpper(c) : FoldLower(c));
    ++i;
  }
}

// CharUpperA and CharLowerA accept a character value in place of a pointer, marked by all bits
// above the low 16 being zero. A null pointer also lands here and comes back as null.
inline bool IsSingleCharForm(const void* p) { return (reinterpret_cast<uintptr_t>(p) >> 16) == 0; }

LPSTR CaseForm(LPSTR text, bool upper) {
  if (IsSingleCharForm(text)) {
    auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(text) & 0xFF);
    return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(upper ? FoldUpper(c) : FoldLower(c)));
  }
  ChangeCase(text, SIZE_MAX, true, upper);
  return text;
}

const char* FindChar(const char* text, unsigned int c, bool last) {
  const char* found = nullptr;
  for (const char* p = text;; p += CharSize(p)) {
    size_t n = CharSize(p);
    unsigned int code = n == 2 ? (Byte(p) << 8) | Byte(p + 1) : Byte(p);
    // The comparison comes before the end test, so searching for 0 finds the terminator. A pair is
    // compared as one number, 0x83 0x41 as 0x8341, so a search for "A" does not stop at its trail
    // byte.
    if (code == c) {
      found = p;
      if (!last) return found;
    }
    if (*p == '\0') return found;
  }
}

char* UnsignedToText(ULONGLONG value, bool negative, char* buffer, int radix) {
  if (!buffer) {
    errno = EINVAL;
    return nullptr;
  }
  if (radix < 2 || radix > 36) {
    errno = EINVAL;
    // A bad radix still leaves a valid empty string in the buffer, whereas a null buffer gives a
    // null result.
    buffer[0] = '\0';
    return buffer;
  }
  // Base 2 needs the most room, 64 digits for a 64-bit value.
  char digits[66];
  size_t n = 0;
  // Digits come out lowest first and are reversed when copied: 26 in base 16 gives "a", then "1",
  // and ends as "1a". Testing after the first pass makes 0 print as "0".
  do {
    unsigned d = static_cast<unsigned>(value % static_cast<unsigned>(radix));
    digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
    value /= static_cast<unsigned>(radix);
  } while (value);
  char* out = buffer;
  if (negative) *out++ = '-';
  while (n) *out++ = digits[--n];
  *out = '\0';
  return buffer;
}

char* SignedToText(LONGLONG value, ULONGLONG asUnsigned, char* buffer, int radix) {
  // Only base 10 shows a minus sign; other bases print the bit pattern. Subtracting as unsigned
  // gives the right magnitude even for the smallest LONGLONG, whose signed negation would
  // overflow.
  if (radix == 10 && value < 0) return UnsignedToText(0 - static_cast<ULONGLONG>(value), true, buffer, radix);
  return UnsignedToText(asUnsigned, false, buffer, radix);
}

// ---- the system formatter

constexpr size_t kFormatLimit = 1024;  // bytes with the NUL

// Collects output straight in the caller's buffer, which must have room for up to 1023 bytes and a
// NUL. Bytes beyond that are dropped and remembered in cut_, and the text is unterminated until
// Finish runs.
class FormatOutput {
 public:
  explicit FormatOutput(char* dest) : dest_(dest) {}
  void Put(char c) {
    if (used_ < kFormatLimit - 1)
      dest_[used_++] = c;
    else
      cut_ = true;
  }
  void Put(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(s[i]);
  }
  void Pad(char c, size_t n) {
    for (size_t i = 0; i < n; ++i) Put(c);
  }
  int Finish() {
    if (cut_) {
      // A double-byte character cut by the limit is dropped whole.
      size_t last = 0;
      // The walk has to start at the front, since the last byte alone does not tell whether it is
      // a lead or a trail. With 1022 single bytes followed by a pair, only the lead fits; it is
      // removed and the length is 1022.
      for (size_t i = 0; i < used_; i += IsLeadByte(static_cast<unsigned char>(dest_[i])) ? 2 : 1) last = i;
      if (last == used_ - 1 && IsLeadByte(static_cast<unsigned char>(dest_[last]))) --used_;
    }
    dest_[used_] = '\0';
    return static_cast<int>(used_);
  }

 private:
  char* dest_;
  size_t used_ = 0;
  bool cut_ = false;
};

// Writes a field with the width rules: left-aligned or padded with blanks or zeros.
void PutField(FormatOutput& out, const std::string& sign, const std::string& body, size_t width, bool left,
              bool zero) {
  size_t len = sign.size() + body.size();
  // Width is a minimum: longer text is written whole.
  size_t pad = width > len ? width - len : 0;
  if (left) {
    out.Put(sign.data(), sign.size());
    out.Put(body.data(), body.size());
    out.Pad(' ', pad);
  } else if (zero) {
    // Zeros go between sign and digits, so -42 in a zero-padded width of 5 becomes "-0042".
    out.Put(sign.data(), sign.size());
    out.Pad('0', pad);
    out.Put(body.data(), body.size());
  } else {
    out.Pad(' ', pad);
    out.Put(sign.data(), sign.size());
    out.Put(body.data(), body.size());
  }
}

std::string WideToNarrow(const char16_t* s, size_t maxChars) {
  size_t n = 0;
  while (n < maxChars && s[n]) ++n;
  if (n == 0) return {};
  // A UTF-16 unit needs at most two bytes in CP932. The length is passed explicitly, so the count
  // returned includes no NUL, and a failed conversion gives an empty string.
  std::string out(n * 2, '\0');
  int written = WideCharToMultiByte(932, 0, s, static_cast<int>(n), out.data(), static_cast<int>(out.size()),
                                    nullptr, nullptr);
  out.resize(written > 0 ? static_cast<size_t>(written) : 0);
  return out;
}

// At most `precision` bytes of s, never half a double-byte character; reads no byte past them.
std::string NarrowPrefix(const char* s, size_t precision) {
  size_t i = 0;
  while (i < precision && s[i] != '\0') {
    if (IsLeadByte(static_cast<unsigned char>(s[i]))) {
      // Leaving here, before the next byte is read, keeps the scan within the precision: a limit
      // of 1 on 0x83 0x41 yields an empty string.
      if (i + 1 >= precision) break;
      i += s[i + 1] != '\0' ? 2 : 1;
    } else {
      ++i;
    }
  }
  return std::string(s, i);
}

}  // namespace

LPSTR CharNextA(LPCSTR current) {
  if (!current) return nullptr;
  // At the terminator the pointer stays put, so repeated calls cannot run past the end.
  if (*current == '\0') return const_cast<LPSTR>(current);
  return const_cast<LPSTR>(current + CharSize(current));
}

LPSTR CharPrevA(LPCSTR start, LPCSTR current) {
  if (!start || !current) return const_cast<LPSTR>(start ? start : current);
  if (current <= start) return const_cast<LPSTR>(start);
  // Character boundaries can only be found going forward, so this walks from start to the
  // character whose end reaches current. The cost grows with the distance, and start must itself
  // be a boundary.
  const char* p = start;
  for (;;) {
    const char* next = p + CharSize(p);
    if (*p == '\0' || next >= current) return const_cast<LPSTR>(p);
    p = next;
  }
}

LPSTR CharNextExA(WORD codePage, LPCSTR current, DWORD) {
  if (!current) return nullptr;
  if (*current == '\0') return const_cast<LPSTR>(current);
  return const_cast<LPSTR>(current + (IsDBCSLeadByteEx(codePage, Byte(current)) && current[1] != '\0' ? 2 : 1));
}

LPSTR CharPrevExA(WORD codePage, LPCSTR start, LPCSTR current, DWORD) {
  // UTF-8 and code pages in which 0x81 is no lead byte step back by one byte, without the walk
  // from the start.
  if (codePage == CP_UTF8 || !IsDBCSLeadByteEx(codePage, 0x81)) {
    if (!start || !current) return const_cast<LPSTR>(start ? start : current);
    return const_cast<LPSTR>(current > start ? current - 1 : start);
  }
  return CharPrevA(start, current);
}

int lstrcmpA(LPCSTR a, LPCSTR b) {
  // Null sorts before any string and equals another null. The byte difference is reduced to -1, 0
  // or 1.
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int d = CompareBytes(a, b, SIZE_MAX, false);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

int lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  int d = CompareBytes(a, b, SIZE_MAX, true);
  return d < 0 ? -1 : d > 0 ? 1 : 0;
}

LPSTR CharUpperA(LPSTR text) { return CaseForm(text, true); }
LPSTR CharLowerA(LPSTR text) { return CaseForm(text, false); }

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  if (!text) {
    if (length) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The length alone ends the pass here: NULs inside the buffer are stepped over, and letters
  // after them change too.
  ChangeCase(text, length, false, true);
  return length;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  if (!text) {
    if (length) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  ChangeCase(text, length, false, false);
  return length;
}

int lstrlenA(LPCSTR text) { return text ? static_cast<int>(strlen(text)) : 0; }

int lstrlenW(LPCWSTR text) { return text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0; }

LPSTR lstrcpyA(LPSTR dest, LPCSTR source) {
  if (!dest || !source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // memmove lets source and destination overlap; the added 1 carries the terminator along.
  memmove(dest, source, strlen(source) + 1);
  return dest;
}

LPSTR lstrcpynA(LPSTR dest, LPCSTR source, int size) {
  if (!dest || !source || size < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (size == 0) return dest;
  // The size includes the NUL. With size 4 and "ab" followed by a pair, the limit is 3, the pair
  // would end at 4, and the result is just "ab".
  size_t limit = static_cast<size_t>(size) - 1;
  size_t i = 0;
  while (source[i] != '\0') {
    size_t n = CharSize(source + i);
    if (i + n > limit) break;
    i += n;
  }
  memmove(dest, source, i);
  dest[i] = '\0';
  return dest;
}

LPSTR lstrcatA(LPSTR dest, LPCSTR source) {
  if (!dest || !source) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  memmove(dest + strlen(dest), source, strlen(source) + 1);
  return dest;
}

int wsprintfA(LPSTR dest, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfA(dest, format, args);
  va_end(args);
  return n;
}

// Each item is read as flags, width, precision, size prefix and type, in that order. The argument
// fetched from args depends on size and type together, so every branch must consume exactly what
// the caller passed or all later items shift.
int wvsprintfA(LPSTR dest, LPCSTR format, va_list args) {
  if (!dest || !format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    if (dest) dest[0] = '\0';
    return 0;
  }
  FormatOutput out(dest);
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      size_t n = CharSize(p);
      out.Put(p, n);
      p += n;
      continue;
    }
    ++p;
    bool left = false, alt = false, zero = false;
    for (;; ++p) {
      if (*p == '-')
        left = true;
      else if (*p == '#')
        alt = true;
      else if (*p == '0')
        zero = true;
      else
        break;
    }
    // The number is capped at 1024 after each digit, so a long run of digits cannot overflow, and
    // the cap still exceeds what the output can hold.
    size_t width = 0;
    while (*p >= '0' && *p <= '9') width = std::min<size_t>(width * 10 + static_cast<size_t>(*p++ - '0'), kFormatLimit);
    bool hasPrecision = false;
    size_t precision = 0;
    if (*p == '.') {
      hasPrecision = true;
      ++p;
      while (*p >= '0' && *p <= '9')
        precision = std::min<size_t>(precision * 10 + static_cast<size_t>(*p++ - '0'), kFormatLimit);
    }
    enum { kDefault, kShort, kLong, kWide64 } size = kDefault;
    if (*p == 'h') {
      size = kShort, ++p;
    } else if (*p == 'l') {
      size = kLong, ++p;
    } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
      size = kWide64, p += 3;
    }
    char type = *p;
    // A format that ends inside an item stops the output there: "50%" prints "50".
    if (type == '\0') break;
    ++p;
    // Left alignment overrides zero padding, since zeros after the digits would change the number.
    if (left) zero = false;
    switch (type) {
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        ULONGLONG magnitude;
        bool negative = false;
        bool isSigned = type == 'd' || type == 'i';
        if (size == kWide64) {
          if (isSigned) {
            LONGLONG v = va_arg(args, LONGLONG);
            negative = v < 0;
            magnitude = negative ? 0 - static_cast<ULONGLONG>(v) : static_cast<ULONGLONG>(v);
          } else {
            magnitude = va_arg(args, ULONGLONG);
          }
        } else {
          // Short arguments arrive promoted to int, so the value is narrowed after the fetch:
          // 70000 with %hu prints 4464. The "l" prefix makes no difference to integers in this
          // branch.
          int raw = va_arg(args, int);
          if (size == kShort) raw = isSigned ? static_cast<short>(raw) : static_cast<unsigned short>(raw);
          if (isSigned) {
            negative = raw < 0;
            // Widening before negating gives 2147483648 for the smallest int, which has no
            // positive counterpart in its own type.
            magnitude = negative ? 0 - static_cast<ULONGLONG>(static_cast<LONGLONG>(raw)) : static_cast<ULONGLONG>(raw);
          } else {
            magnitude = static_cast<unsigned int>(raw);
          }
        }
        char digits[70];
        int radix = (type == 'x' || type == 'X') ? 16 : 10;
        UnsignedToText(magnitude, false, digits, radix);
        std::string body(digits);
        if (type == 'X')
          for (char& c : body) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
        // Precision is a minimum number of digits and switches zero padding off: 42 with %08.5d
        // gives three blanks and "00042".
        if (hasPrecision && body.size() < precision) body.insert(0, precision - body.size(), '0');
        std::string sign = negative ? "-" : "";
        // The prefix joins the sign so that padding zeros follow it: 255 with %#08x gives
        // "0x0000ff". Zero gets no prefix.
        if (alt && radix == 16 && magnitude != 0) sign += type == 'X' ? "0X" : "0x";
        PutField(out, sign, body, width, left, zero && !hasPrecision);
        break;
      }
      case 'p': {
        char digits[70];
        UnsignedToText(reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, digits, 16);
        std::string body(digits);
        for (char& c : body) c = static_cast<char>(FoldUpper(static_cast<unsigned char>(c)));
        // Pointers are filled to their full width, 16 digits where a pointer has 8 bytes.
        body.insert(0, sizeof(void*) * 2 - body.size(), '0');
        PutField(out, "", body, width, left, zero);
        break;
      }
      case 'c':
      case 'C': {
        // The capital type means wide unless "h" is given, and "l" makes either type wide. The
        // same rule selects the argument's pointer type for strings below.
        bool wide = size == kLong || (type == 'C' && size != kShort);
        int v = va_arg(args, int);
        std::string body;
        if (wide) {
          char16_t w[2] = {static_cast<char16_t>(v), 0};
          body = WideToNarrow(w, 1);
        } else {
          body.assign(1, static_cast<char>(v));
        }
        PutField(out, "", body, width, left, zero);
        break;
      }
      case 's':
      case 'S': {
        bool wide = size == kLong || (type == 'S' && size != kShort);
        std::string body;
        if (wide) {
          const char16_t* s = va_arg(args, const char16_t*);
          body = s ? WideToNarrow(s, hasPrecision ? precision : SIZE_MAX) : std::string("(null)");
        } else {
          const char* s = va_arg(args, const char*);
          // With a precision the text need not be terminated within it.
          body = !s ? std::string("(null)") : hasPrecision ? NarrowPrefix(s, precision) : std::string(s);
        }
        // For wide text the precision first limited UTF-16 units, and here it limits the converted
        // bytes. Two double-byte characters with precision 3 convert to 4 bytes and are cut to the
        // first character.
        if (hasPrecision && wide) body = NarrowPrefix(body.c_str(), precision);
        PutField(out, "", body, width, left, zero);
        break;
      }
      default:
        out.Put(type);  // %% and unknown types print the character itself
        break;
    }
  }
  return out.Finish();
}

unsigned char* _mbsinc(const unsigned char* current) {
  if (!current) {
    errno = EINVAL;
    return nullptr;
  }
  auto p = reinterpret_cast<const char*>(current);
  // Unlike CharNextA, this steps past a terminator.
  return const_cast<unsigned char*>(current + (*p == '\0' ? 1 : CharSize(p)));
}

unsigned char* _mbsdec(const unsigned char* start, const unsigned char* current) {
  if (!start || !current) {
    errno = EINVAL;
    return nullptr;
  }
  // Having no earlier character is reported as null, where CharPrevA returns start.
  if (current <= start) return nullptr;
  auto p = reinterpret_cast<const char*>(start);
  auto end = reinterpret_cast<const char*>(current);
  for (;;) {
    // A NUL counts as a one-byte character, so this walk goes on through it until it reaches
    // current.
    const char* next = p + (*p == '\0' ? 1 : CharSize(p));
    if (next >= end) return reinterpret_cast<unsigned char*>(const_cast<char*>(p));
    p = next;
  }
}

unsigned char* _mbschr(const unsigned char* text, unsigned int c) {
  if (!text) {
    errno = EINVAL;
    return nullptr;
  }
  auto found = FindChar(reinterpret_cast<const char*>(text), c, false);
  return reinterpret_cast<unsigned char*>(const_cast<char*>(found));
}

unsigned char* _mbsrchr(const unsigned char* text, unsigned int c) {
  if (!text) {
    errno = EINVAL;
    return nullptr;
  }
  auto found = FindChar(reinterpret_cast<const char*>(text), c, true);
  return reinterpret_cast<unsigned char*>(const_cast<char*>(found));
}

unsigned char* _mbsstr(const unsigned char* text, const unsigned char* search) {
  if (!text || !search) {
    errno = EINVAL;
    return nullptr;
  }
  auto s = reinterpret_cast<const char*>(text);
  auto needle = reinterpret_cast<const char*>(search);
  size_t n = strlen(needle);
  for (const char* p = s;; p += CharSize(p)) {
    // Stepping by characters means a match never begins at a trail byte. The comparison precedes
    // the end test, so an empty search string matches at once, even in empty text.
    if (strncmp(p, needle, n) == 0) return reinterpret_cast<unsigned char*>(const_cast<char*>(p));
    if (*p == '\0') return nullptr;
  }
}

unsigned int _mbctolower(unsigned int c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // This range is the full-width capitals A to Z, whose small forms lie 0x21 higher: 0x8260
  // becomes 0x8281.
  if (c >= 0x8260 && c <= 0x8279) return c + 0x21;
  return c;
}

namespace {
// The character at p (lead << 8 | trail for a double-byte one) and its size.
unsigned int CharAt(const unsigned char* p, size_t* size) {
  *size = CharSize(reinterpret_cast<const char*>(p));
  return *size == 2 ? (static_cast<unsigned int>(p[0]) << 8) | p[1] : p[0];
}
}  // namespace

int _mbsicmp(const unsigned char* a, const unsigned char* b) {
  if (!a || !b) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  for (;;) {
    size_t na, nb;
    unsigned int ca = _mbctolower(CharAt(a, &na)), cb = _mbctolower(CharAt(b, &nb));
    // Whole characters are compared as numbers, so equal values also have equal sizes and both
    // pointers stay in step.
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    a += na;
    b += nb;
  }
}

unsigned char* _mbslwr(unsigned char* text) {
  if (!text) {
    errno = EINVAL;
    return nullptr;
  }
  for (unsigned char* p = text; *p;) {
    size_t n;
    unsigned int c = _mbctolower(CharAt(p, &n));
    // Folding never changes a character's size, which is why the text can be rewritten in place.
    if (n == 2) {
      p[0] = static_cast<unsigned char>(c >> 8);
      p[1] = static_cast<unsigned char>(c);
    } else {
      p[0] = static_cast<unsigned char>(c);
    }
    p += n;
  }
  return text;
}

unsigned char* _mbsnbcpy(unsigned char* dest, const unsigned char* source, size_t count) {
  if (!dest || !source) {
    errno = EINVAL;
    return nullptr;
  }
  auto s = reinterpret_cast<const char*>(source);
  size_t i = 0;
  while (i < count && s[i] != '\0') {
    size_t n = CharSize(s + i);
    // The count is in bytes. With count 3 and "ab" followed by a pair, the third byte becomes NUL
    // instead of half a character.
    if (i + n > count) {
      dest[i++] = '\0';  // the lead byte of a cut character
      break;
    }
    memmove(dest + i, s + i, n);
    i += n;
  }
  // Space left over is filled with zeros. When the source fills the count exactly or exceeds it at
  // a character boundary, no terminator is written.
  if (i < count) memset(dest + i, 0, count - i);
  return dest;
}

int _ismbblead(unsigned int c) { return IsLeadByte(static_cast<unsigned char>(c & 0xFF)) ? 1 : 0; }

int _stricmp(const char* a, const char* b) {
  if (!a || !b) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  // The result is the raw byte difference, so callers may rely on its sign only, not on -1 or 1.
  return CompareBytes(a, b, SIZE_MAX, true);
}

int _strnicmp(const char* a, const char* b, size_t count) {
  if (!a || !b) {
    errno = EINVAL;
    return _NLSCMPERROR;
  }
  // The count is in bytes, not characters, and a count of 0 compares equal.
  return CompareBytes(a, b, count, true);
}

char* _strupr(char* text) {
  if (!text) {
    errno = EINVAL;
    return nullptr;
  }
  ChangeCase(text, SIZE_MAX, true, true);
  return text;
}

char* _strlwr(char* text) {
  if (!text) {
    errno = EINVAL;
    return nullptr;
  }
  ChangeCase(text, SIZE_MAX, true, false);
  return text;
}

char* _itoa(int value, char* buffer, int radix) {
  // Converting to unsigned int before the value is widened keeps 32 bits: -1 in base 16 gives
  // "ffffffff", not sixteen digits.
  return SignedToText(value, static_cast<unsigned int>(value), buffer, radix);
}

char* _ltoa(LONG value, char* buffer, int radix) {
  return SignedToText(value, static_cast<ULONG>(value), buffer, radix);
}

char* _ultoa(ULONG value, char* buffer, int radix) { return UnsignedToText(value, false, buffer, radix); }

char* _i64toa(LONGLONG value, char* buffer, int radix) {
  // Here the full 64 bits are kept, so -1 in base 16 gives sixteen "f" digits.
  return SignedToText(value, static_cast<ULONGLONG>(value), buffer, radix);
}

char* _ui64toa(ULONGLONG value, char* buffer, int radix) { return UnsignedToText(value, false, buffer, radix); }
