// Japanese code detection (seven-bit, Shift_JIS, EUC-JP, JIS, UTF-16) and conversion to
// Shift_JIS with CR LF line ends, and from Shift_JIS to ISO-2022-JP.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "mailwire/codec.h"
#include "win32/codepage.h"
#include "win32/jiscode.h"

namespace {

enum : uint8_t {
  kPrintable = 0x01,
  kJisDouble = 0x02,
  kJisKana = 0x04,
  kSjisTrail = 0x08,
  kSjisLead = 0x10,
  kHalfKana = 0x20,
  kEuc = 0x40,
};

constexpr std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    uint8_t v = 0;
    if (b >= 0x20 && b <= 0x7E) v |= kPrintable;
    if (b >= 0x21 && b <= 0x7E) v |= kJisDouble;
    if (b >= 0x21 && b <= 0x5F) v |= kJisKana;
    if (pel::cp932::IsTrailByte(b)) v |= kSjisTrail;
    if (pel::cp932::IsLeadByte(b)) v |= kSjisLead;
    if (b >= 0xA1 && b <= 0xDF) v |= kHalfKana;
    if (b >= 0xA1 && b <= 0xFE) v |= kEuc;
    t[static_cast<size_t>(b)] = v;
  }
  return t;
}
constexpr std::array<uint8_t, 256> kClasses = MakeClasses();

bool Is(unsigned char b, uint8_t cls) { return (kClasses[b] & cls) != 0; }

constexpr unsigned char ESC = 0x1B, SO = 0x0E, SI = 0x0F;

// Whether UTF-16 units (after a mark) convert to CP932 without the default character.
bool ConvertsWithoutDefault(const unsigned char* b, int length, bool bigEndian) {
  std::vector<char16_t> units;
  for (int i = 2; i + 1 < length; i += 2)
    units.push_back(static_cast<char16_t>(bigEndian ? (b[i] << 8 | b[i + 1]) : (b[i] | b[i + 1] << 8)));
  if (units.empty()) return false;
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(932, 0, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr,
                              &usedDefault);
  return n > 0 && !usedDefault;
}

}  // namespace

int DetectKanjiCode(const unsigned char* b, int length) {
  if (!b || length <= 0) return 0;
  int r = 0, controls = 0;
  bool ffSeen = false;
  auto decide = [&](int code) {
    // A result that agrees (or is still open) takes the code; a contradiction ends undecided.
    if (r == 0 || r == code) {
      r = code;
      return true;
    }
    r = 1;
    return false;
  };
  int i = 0;
  while (i < length) {
    unsigned char c = b[i];
    if (Is(c, kPrintable)) {
      ++i;
    } else if (Is(c, kEuc)) {
      if (i + 1 >= length) break;
      if (Is(c, kSjisLead)) {
        i += 2;
        continue;
      }
      unsigned char d = b[i + 1];
      if (Is(d, kEuc)) {
        if (Is(c, kHalfKana) && Is(d, kHalfKana)) {
          i += 2;
        } else if (r == 0 || r == 3) {
          r = 3;
          i += 2;
        } else {
          r = 1;
          break;
        }
      } else if (Is(c, kHalfKana) && Is(d, kSjisLead) && i + 2 < length && Is(b[i + 2], kSjisTrail)) {
        if ((r == 0 || r == 2) && !ffSeen) {
          r = 2;
          i += 3;
        } else {
          r = 1;
          break;
        }
      } else if (Is(c, kHalfKana)) {
        ++i;
      } else {
        r = 1;
        break;
      }
    } else if (Is(c, kSjisLead)) {
      if (i + 1 >= length) break;
      unsigned char d = b[i + 1];
      if ((c == 0x8E || c == 0x8F) && Is(d, kHalfKana)) {
        i += 2;
      } else if (Is(d, kSjisTrail)) {
        if (r == 3 || r == 4) {
          i += 2;
        } else if ((r == 0 || r == 2) && !ffSeen) {
          r = 2;
          i += 2;
        } else {
          r = 1;
          break;
        }
      } else if (r == 4) {
        i += 2;
      } else {
        r = 1;
        break;
      }
    } else if (c == ESC) {
      if (i + 1 >= length) break;
      unsigned char d = b[i + 1];
      int skip = 0;
      if (d == '$' || d == '(') {
        if (i + 2 >= length) break;
        unsigned char e = b[i + 2];
        if ((d == '$' && (e == 'B' || e == 0x40)) || (d == '(' && (e == 'B' || e == 'H' || e == 'J' || e == 'I')))
          skip = 3;
      } else if (d == 'H' || d == 'K') {
        skip = 2;
      }
      if (skip == 0) {
        ++i;
      } else if (decide(4)) {
        i += skip;
      } else {
        break;
      }
    } else if (c == SI) {
      if (i + 2 >= length) break;
      if (Is(b[i + 1], kJisDouble) && Is(b[i + 2], kJisDouble)) {
        if (!decide(4)) break;
        i += 3;
      } else if (b[i + 1] == ESC || (i > 0 && Is(b[i - 1], kJisKana))) {
        ++i;
      } else {
        r = 1;
        break;
      }
    } else if (c == SO) {
      if (i + 1 >= length) break;
      if (Is(b[i + 1], kJisKana) && decide(4)) {
        i += 2;
      } else {
        r = 1;
        break;
      }
    } else {
      if (c == 0xFF) {
        if (r == 2) {
          r = 1;
          break;
        }
        ffSeen = true;
      }
      if (c != '\t' && c != '\n' && c != '\r') ++controls;
      ++i;
    }
  }
  if (controls > 0 && controls * 2 >= length) r = 1;
  if (r == 1 && length >= 2) {
    int n = std::min(length, 1024);
    if (b[0] == 0xFF && b[1] == 0xFE && ConvertsWithoutDefault(b, n, false)) return 5;
    if (b[0] == 0xFE && b[1] == 0xFF && ConvertsWithoutDefault(b, n, true)) return 5;
  }
  return r;
}

void ConvertToSjis(const unsigned char* s, int length, int* consumed, unsigned char* d, int size, int* written,
                   int code, int* shiftState, int* byteOrder) {
  int i = 0, o = 0;
  int state = shiftState ? *shiftState : 0;
  int order = byteOrder ? *byteOrder : 0;
  auto room = [&](int n) { return o + n <= size; };
  // A line end: CR, LF or CR LF; false when it does not fit.
  auto lineEnd = [&]() {
    if (!room(2)) return false;
    d[o++] = '\r';
    d[o++] = '\n';
    i += (s[i] == '\r' && i + 1 < length && s[i + 1] == '\n') ? 2 : 1;
    return true;
  };
  if (!s || !d || length < 0) length = 0;
  if (code == 0 || code == 2 || code == 3 || code == 4) {
    while (i < length) {
      unsigned char c = s[i];
      if (c == '\r' || c == '\n') {
        if (!lineEnd()) break;
        continue;
      }
      if (code == 3) {
        if (Is(c, kEuc) && i + 1 < length && Is(s[i + 1], kEuc)) {
          if (!room(2)) break;
          pel::jis::EucPairToSjis(c, s[i + 1], &d[o], &d[o + 1]);
          o += 2;
          i += 2;
          continue;
        }
        if (c == 0x8E && i + 1 < length && Is(s[i + 1], kHalfKana)) {
          if (!room(1)) break;
          d[o++] = s[i + 1];
          i += 2;
          continue;
        }
      } else if (code == 4) {
        if (c == ESC) {
          if (i + 1 >= length) break;  // the escape's rest comes with the next piece
          unsigned char e1 = s[i + 1];
          if (e1 == '$' || e1 == '(') {
            if (i + 2 >= length) break;
            unsigned char e2 = s[i + 2];
            bool known = true;
            if (e1 == '$' && (e2 == 0x40 || e2 == 'B')) state = 1;
            else if (e1 == '(' && (e2 == 'B' || e2 == 'H' || e2 == 'J')) state = 0;
            else if (e1 == '(' && e2 == 'I') state = 2;
            else known = false;
            if (known) {
              i += 3;
              continue;
            }
            if (!room(2)) break;
            d[o++] = ESC;
            d[o++] = e1;
            i += 2;
            continue;
          }
          if (e1 == 'K') {
            state = 1;
            i += 2;
            continue;
          }
          if (e1 == 'H') {
            state = 0;
            i += 2;
            continue;
          }
          if (!room(1)) break;
          d[o++] = ESC;
          ++i;
          continue;
        }
        if (c == SO) {
          state |= 2;
          ++i;
          continue;
        }
        if (c == SI) {
          state &= ~2;
          ++i;
          continue;
        }
        if ((state & 2) && Is(c, kJisKana)) {
          if (!room(1)) break;
          d[o++] = static_cast<unsigned char>(c | 0x80);
          ++i;
          continue;
        }
        if ((state & 1) && Is(c, kJisDouble)) {
          if (i + 1 >= length) break;  // half a pair: the caller passes it again with the rest
          if (Is(s[i + 1], kJisDouble)) {
            if (!room(2)) break;
            pel::jis::JisToSjisPair(c, s[i + 1], &d[o], &d[o + 1]);
            o += 2;
            i += 2;
            continue;
          }
        }
      } else if (Is(c, kSjisLead) && i + 1 < length) {
        if (!room(2)) break;
        d[o++] = c;
        d[o++] = s[i + 1];
        i += 2;
        continue;
      }
      if (!room(1)) break;
      d[o++] = c;
      ++i;
    }
  } else if (code == 5) {
    if (order == 0) {
      order = 1;
      if (length >= 2 && s[0] == 0xFF && s[1] == 0xFE) i = 2;
      else if (length >= 2 && s[0] == 0xFE && s[1] == 0xFF) order = 2, i = 2;
    }
    while (i + 1 < length) {
      char16_t u = static_cast<char16_t>(order == 2 ? (s[i] << 8 | s[i + 1]) : (s[i] | s[i + 1] << 8));
      int take = 2;
      char16_t pair[2] = {u, 0};
      int units = 1;
      if (u >= 0xD800 && u <= 0xDBFF && i + 3 < length) {
        pair[1] = static_cast<char16_t>(order == 2 ? (s[i + 2] << 8 | s[i + 3]) : (s[i + 2] | s[i + 3] << 8));
        units = 2;
        take = 4;
      }
      if (u == 0xFEFF) {
        i += 2;
        continue;
      }
      char out[8];
      BOOL usedDefault = FALSE;
      int n = WideCharToMultiByte(932, 0, pair, units, out, sizeof out, " ", &usedDefault);
      if (n <= 0) {
        out[0] = ' ';
        n = 1;
      }
      if (!room(n)) break;
      std::memcpy(d + o, out, static_cast<size_t>(n));
      o += n;
      i += take;
    }
  } else {
    int n = std::min(length, size);
    if (n > 0) std::memcpy(d, s, static_cast<size_t>(n));
    i = o = std::max(n, 0);
  }
  if (consumed) *consumed = i;
  if (written) *written = o;
  if (shiftState) *shiftState = state;
  if (byteOrder) *byteOrder = order;
}

void ConvertToSjisLE(const unsigned char* source, int sourceLength, int* consumed, unsigned char* destination,
                     int destinationSize, int* written, int code, int* shiftState) {
  int order = 1;
  ConvertToSjis(source, sourceLength, consumed, destination, destinationSize, written, code, shiftState, &order);
}

BOOL SjisToJis(const unsigned char* s, int length, CString& out) {
  enum { kAscii, kLeadHeld, kDouble, kKana } state = kAscii;
  std::string o;
  o.reserve(length > 0 ? static_cast<size_t>(length) * 2 : 1024);
  BOOL result = TRUE;
  unsigned char held = 0;
  for (int i = 0; s && i < length; ++i) {
    unsigned char c = s[i];
    for (bool again = true; again;) {
      again = false;
      switch (state) {
        case kAscii:
          if (Is(c, kSjisLead)) {
            o += "\x1b$B";
            held = c;
            state = kLeadHeld;
          } else if (Is(c, kHalfKana)) {
            o += static_cast<char>(SO);
            o += static_cast<char>(c & 0x7F);
            state = kKana;
          } else {
            o += static_cast<char>(c);
          }
          break;
        case kLeadHeld: {
          unsigned char row = 0, cell = 0;
          pel::jis::SjisPairToJis(held, c, &row, &cell);
          if (Is(c, kSjisTrail) && c != 0x7F && row >= 0x21 && row <= 0x7E && cell >= 0x21 && cell <= 0x7E) {
            o += static_cast<char>(row);
            o += static_cast<char>(cell);
            state = kDouble;
          } else {
            o += "\x1b(B";
            o += static_cast<char>(held);
            o += static_cast<char>(c);
            if ((held | c) & 0x80) result = FALSE;
            state = kAscii;
          }
          break;
        }
        case kDouble:
          if (Is(c, kSjisLead)) {
            held = c;
            state = kLeadHeld;
          } else {
            o += "\x1b(B";
            state = kAscii;
            again = true;
          }
          break;
        case kKana:
          if (Is(c, kHalfKana)) {
            o += static_cast<char>(c & 0x7F);
          } else {
            o += static_cast<char>(SI);
            state = kAscii;
            again = true;
          }
          break;
      }
    }
  }
  if (state == kLeadHeld || state == kDouble) o += "\x1b(B";
  if (state == kKana) o += static_cast<char>(SI);
  out = CString(std::string_view(o));
  return result;
}

// ---- CCodec's Japanese methods

namespace {
const unsigned char* Bytes(const CString& s) { return reinterpret_cast<const unsigned char*>(static_cast<LPCSTR>(s)); }
}  // namespace

int CCodec::GetKanjiCode(const unsigned char* buffer, int length) { return DetectKanjiCode(buffer, length); }

void CCodec::ConvertBuffer(const unsigned char* source, int sourceLength, int* consumed, unsigned char* destination,
                           int destinationSize, int* written, int code, int* shiftState) {
  ConvertToSjisLE(source, sourceLength, consumed, destination, destinationSize, written, code, shiftState);
}

void CCodec::ConvertCode(int code, const CString& in, CString& out) {
  // Line ends grow to CR LF, so the output may need up to twice the source; sizing it to the
  // source alone would drop the end of a text with LF line ends.
  int n = in.GetLength();
  std::string buffer(static_cast<size_t>(n) * 2 + 2, '\0');
  int consumed = 0, written = 0, shift = 0, order = 0;
  ConvertToSjis(Bytes(in), n, &consumed, reinterpret_cast<unsigned char*>(buffer.data()),
                static_cast<int>(buffer.size()), &written, code, &shift, &order);
  buffer.resize(static_cast<size_t>(written));
  // What is left is an escape or a pair cut by the end of the text (or a lone UTF-16 byte).
  if (code != 5 && consumed < n) buffer.append(in.str(), static_cast<size_t>(consumed), std::string::npos);
  out = CString(std::string_view(buffer));
}

void CCodec::ConvertToShiftJis(const CString& in, CString& out) {
  int code = DetectKanjiCode(Bytes(in), in.GetLength());
  if (code == 3 || code == 4 || code == 5) ConvertCode(code, in, out);
  else out = in;
}

BOOL CCodec::ToJis(const CString& in, CString& out) { return SjisToJis(Bytes(in), in.GetLength(), out); }
