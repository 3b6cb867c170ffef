// Japanese code detection, stream conversion to Shift-JIS with CR LF line ends (from UTF-8
// too), Shift-JIS to JIS for mail, and Base64.
#include <cstring>
#include <string>

#include "accessdesk/accessdesk.h"
#include "charset.h"
#include "win32/jiscode.h"
#include "win32/codepage.h"

namespace {

// Classes of a single byte, as bits because they overlap: 0xB1 is at once an EUC byte, a
// half-width Shift-JIS kana and a possible trail byte. The order of the tests in GetKanjiCodeType
// settles which meaning counts.
enum : uint8_t {
  kLead = 0x01,
  kTrail = 0x02,
  kEuc = 0x04,
  kJisKana = 0x08,
  kJisHalf = 0x10,
  kSjisKana = 0x20,
  kPrint = 0x40,
  kShift = 0x80,
};

// The array is wrapped in a struct because a function cannot return a bare array.
struct Classes {
  uint8_t c[256];
};

// Evaluated at compile time for kClasses, so the table needs no initialization at run time and can
// be used during static construction.
constexpr Classes MakeClasses() {
  Classes t{};
  for (int b = 0; b < 256; ++b) {
    uint8_t v = 0;
    if (pel::cp932::IsLeadByte(b)) v |= kLead;
    if (pel::cp932::IsTrailByte(b)) v |= kTrail;
    if (b >= 0xA1 && b <= 0xFE) v |= kEuc;
    if (b >= 0x21 && b <= 0x5F) v |= kJisKana;
    if (b >= 0x21 && b <= 0x7E) v |= kJisHalf;
    if (b >= 0xA1 && b <= 0xDF) v |= kSjisKana;
    if (b >= 0x20 && b <= 0x7E) v |= kPrint;
    if (b == 0x0E || b == 0x0F || b == 0x1B || b == 0x8E || b == 0x8F) v |= kShift;
    t.c[b] = v;
  }
  return t;
}

constexpr Classes kClasses = MakeClasses();

// True when the byte has at least one of the given classes, not necessarily all of them.
bool Is(uint8_t b, uint8_t bits) { return (kClasses.c[b] & bits) != 0; }

// The code of the first n UTF-16 characters: 5 when they convert without a default character.
int TryUtf16(const unsigned char* bytes, int length) {
  // A sample of at most 1024 bytes is enough, and an odd last byte is dropped.
  int n = (length > 1024 ? 1024 : length) / 2;
  if (n == 0) return kKanjiBinary;
  std::u16string text(static_cast<size_t>(n), u'\0');
  std::memcpy(text.data(), bytes, static_cast<size_t>(n) * 2);
  BOOL swap = FALSE;
  size_t first = 0;
  // A mark that reads as 0xFFFE shows that the bytes are in the other order. Without a mark the
  // machine's own order is assumed.
  if (text[0] == 0xFEFF) {
    first = 1;
  } else if (text[0] == 0xFFFE) {
    first = 1;
    swap = TRUE;
  }
  BOOL usedDefault = FALSE;
  // With no output buffer the call only measures, but it still reports whether a character had no
  // Shift-JIS form. A text made of nothing but a mark gives 0 and so counts as binary.
  int r = UnicodeToSjis(swap, text.data() + first, static_cast<int>(n - first), nullptr, 0, &usedDefault);
  return r != 0 && !usedDefault ? kKanjiUtf16 : kKanjiBinary;
}

// The length of the UTF-8 sequence at b (n bytes there): 1 to 4 for a whole well-formed one, 0
// for bytes that are no UTF-8, -1 for the start of a well-formed one that the text cuts off.
int Utf8Sequence(const unsigned char* b, uint32_t n) {
  const unsigned char c = b[0];
  if (c < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range: no overlong form, no surrogate
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    // U+10FFFF is encoded as F4 8F BF BF, so a larger second byte would lie beyond Unicode.
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // Bytes that are present are judged before a missing one is noticed: E3 41 is refused with 0,
  // while E3 81 at the end of the text gives -1.
  for (int i = 1; i < length; ++i) {
    if (static_cast<uint32_t>(i) >= n) return -1;
    const unsigned char lo = i == 1 ? low : 0x80, hi = i == 1 ? high : 0xBF;
    if (b[i] < lo || b[i] > hi) return 0;
  }
  return length;
}

// Text with at least one multi-byte character and no byte outside UTF-8 (the last character
// may be cut off) is UTF-8: Shift-JIS and EUC-JP text is seldom well-formed UTF-8, since their
// kana and most kanji begin with bytes that UTF-8 never begins a character with.
bool IsUtf8Text(const unsigned char* b, int n) {
  // Plain ASCII is well-formed UTF-8 too, but returns false here so that the scan for the other
  // codes still sees it; JIS text, for one, consists of 7-bit bytes.
  bool wide = false;
  for (int p = 0; p < n;) {
    const int length = Utf8Sequence(b + p, static_cast<uint32_t>(n - p));
    if (length == 0) return false;
    if (length < 0) break;
    wide = wide || length > 1;
    p += length;
  }
  return wide;
}

// UTF-8 to Shift-JIS with CR LF line ends, as far as source and destination allow: characters
// are gathered as UTF-16 while a bound of two bytes each still fits, then converted at once
// with a blank for every character the code page lacks. A byte that begins no character
// counts as one such character; byte-order marks are dropped.
void Utf8ToSjis(const unsigned char* src, uint32_t len, unsigned char* dst, uint32_t size, uint32_t* s,
                uint32_t* d) {
  std::u16string wide;
  wide.reserve(len < size ? len : size);
  // bound is an upper limit of the bytes the gathered text will need. It never exceeds size, so
  // the unsigned difference size - bound cannot wrap.
  uint32_t i = 0, bound = 0;
  while (i < len) {
    const unsigned char c = src[i];
    if (c == '\r' || c == '\n') {
      // A carriage return at the end of the block is left for the next call, because the line feed
      // belonging to it may come first there. Taking it now would turn one line end into two.
      if ((c == '\r' && i + 1 >= len) || size - bound < 2) break;
      wide += u"\r\n";
      bound += 2;
      i += c == '\r' && src[i + 1] == '\n' ? 2 : 1;
      continue;
    }
    if (c < 0x80) {
      if (size - bound < 1) break;
      wide += static_cast<char16_t>(c);
      bound += 1;
      ++i;
      continue;
    }
    const int length = Utf8Sequence(src + i, len - i);
    if (length < 0) break;  // the rest comes with the next block
    char32_t code = 0xFFFD;
    if (length > 1) {
      // The mask keeps the lead byte's payload, 0x0F for three bytes. E3 81 82 gives 3, then 0xC1,
      // then 0x3042.
      code = src[i] & (0x7F >> length);
      for (int k = 1; k < length; ++k) code = code << 6 | (src[i + k] & 0x3F);
    }
    // A byte-order mark produces no output, so it is consumed even when the destination is full.
    if (code != 0xFEFF && size - bound < 2) break;
    i += length > 0 ? static_cast<uint32_t>(length) : 1;
    if (code == 0xFEFF) continue;
    // Past the first plane nothing has a Shift-JIS form: one blank, as for the others.
    wide += static_cast<char16_t>(code > 0xFFFF ? 0xFFFD : code);
    bound += 2;
  }
  *s = i;
  *d = 0;
  // WideCharToMultiByte fails on an empty text. The source count is already stored, so input that
  // held only marks still counts as used.
  if (wide.empty()) return;
  BOOL used = FALSE;
  const int r = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()),
                                    reinterpret_cast<char*>(dst), static_cast<int>(size), " ", &used);
  *d = r > 0 ? static_cast<uint32_t>(r) : 0;
}

}  // namespace

void SjisPairToJis(unsigned char lead, unsigned char trail, unsigned char* row, unsigned char* cell) {
  pel::jis::SjisPairToJis(lead, trail, row, cell);
}

// UTF-8 is tested first because its form is strict. Otherwise one pass gathers evidence in k,
// which stays 0 while nothing has decided, and two kinds that contradict each other make the text
// binary. Binary results get a last try as UTF-16.
int GetKanjiCodeType(const unsigned char* b, int n) {
  if (!b || n <= 0) return kKanjiBinary;
  if (IsUtf8Text(b, n)) return kKanjiUtf8;
  int k = 0, controls = 0;
  bool ff = false;
  // Sets the kind to `to` unless another kind was seen; false ends the scan as binary.
  auto decide = [&k](int to) {
    if (k != 0 && k != to) {
      k = kKanjiBinary;
      return false;
    }
    k = to;
    return true;
  };
  int p = 0;
  while (p < n) {
    const uint8_t c = b[p];
    const int behind = n - p - 1;
    if (Is(c, kPrint)) {
      ++p;
    } else if (Is(c, kEuc)) {
      // A character cut off by the end of the sample stops the scan and leaves the verdict reached
      // so far.
      if (behind < 1) break;
      const uint8_t d = b[p + 1];
      // These bytes can begin a pair in Shift-JIS as well as in EUC, so both bytes are passed over
      // without a decision.
      if (Is(c, kLead)) {
        p += 2;
      } else if (Is(d, kEuc)) {
        // Two bytes in the half-width kana range may be two Shift-JIS kana or one EUC pair, so A4
        // A2 decides nothing. A4 F3 does decide for EUC, since F3 lies outside that range.
        if (!(Is(c, kSjisKana) && Is(d, kSjisKana)) && !decide(kKanjiEuc)) break;
        p += 2;
      } else if (!Is(c, kSjisKana)) {
        k = kKanjiBinary;
        break;
      } else if (behind >= 2 && Is(d, kLead) && Is(b[p + 2], kTrail)) {
        if (ff) {
          k = kKanjiBinary;
          break;
        }
        if (!decide(kKanjiSjis)) break;
        p += 3;
      } else {
        ++p;
      }
    } else if (Is(c, kLead)) {
      if (behind < 1) break;
      const uint8_t d = b[p + 1];
      // 8E B1 is a half-width kana in EUC but also a valid Shift-JIS pair, so it is left
      // undecided.
      if ((c == 0x8E || c == 0x8F) && Is(d, kSjisKana)) {
        p += 2;
        continue;
      }
      if (!Is(d, kTrail)) {
        k = kKanjiBinary;
        break;
      }
      // A pair that begins here counts for Shift-JIS only while nothing else has been seen. After
      // EUC or JIS evidence it is passed over without changing the verdict.
      if (k == 0 || k == kKanjiSjis) {
        if (ff) {
          k = kKanjiBinary;
          break;
        }
        k = kKanjiSjis;
      } else if (k != kKanjiEuc && k != kKanjiJis) {
        k = kKanjiBinary;
        break;
      }
      p += 2;
    } else if (c == 0x1B) {
      if (behind < 1) break;
      const uint8_t d = b[p + 1];
      if (d == '$' || d == '(') {
        if (behind < 2) break;
        const uint8_t e = b[p + 2];
        // The final bytes accepted here match the escapes that ConvertKanjiCodeEx acts on, and the
        // two lists should stay in step.
        const bool escape = d == '$' ? (e == 'B' || e == '@') : (e == 'B' || e == 'J' || e == 'H' || e == 'I');
        if (escape) {
          if (!decide(kKanjiJis)) break;
          p += 3;
        } else {
          ++p;
        }
      } else if (d == 'K' || d == 'H') {
        if (!decide(kKanjiJis)) break;
        p += 2;
      } else {
        ++p;
      }
    } else if (c == 0x0E) {
      if (behind < 1) break;
      // Shift-out announces 7-bit kana, so a byte outside their range directly after it marks the
      // data as binary.
      if (!Is(b[p + 1], kJisKana)) {
        k = kKanjiBinary;
        break;
      }
      if (!decide(kKanjiJis)) break;
      p += 2;
    } else if (c == 0x0F) {
      if (behind < 2) break;
      if (Is(b[p + 1], kJisHalf) && Is(b[p + 2], kJisHalf)) {
        if (!decide(kKanjiJis)) break;
        p += 3;
      } else if (b[p + 1] == 0x1B) {
        ++p;
      } else if (p == 0 || !Is(b[p - 1], kJisKana)) {
        k = kKanjiBinary;
        break;
      } else {
        ++p;
      }
    } else {
      // 0xFF occurs in no Shift-JIS text. It spoils a verdict already reached, and ff makes later
      // Shift-JIS evidence end as binary too.
      if (c == 0xFF) {
        if (k == kKanjiSjis) {
          k = kKanjiBinary;
          break;
        }
        ff = true;
      }
      if (c != '\r' && c != '\n' && c != '\t') ++controls;
      ++p;
    }
  }
  // Half control bytes are enough for binary. The UTF-16 text "AB" is 41 00 42 00 with 2 controls
  // in 4 bytes, so it lands here and is then recognized by TryUtf16. The 64-bit factor keeps the
  // doubling from overflowing.
  if (2LL * controls >= n) k = kKanjiBinary;
  return k != kKanjiBinary ? k : TryUtf16(b, n);
}

// Unlike IsUtf8Text this also accepts plain ASCII, an empty text and a null pointer, and a
// character cut off at the end is no objection.
bool accessdesk::charset::WellFormedUtf8(const unsigned char* b, int n) {
  for (int p = 0; b && p < n;) {
    const int length = Utf8Sequence(b + p, static_cast<uint32_t>(n - p));
    if (length == 0) return false;
    if (length < 0) break;
    p += length;
  }
  return true;
}

int UnicodeToSjis(BOOL swap, const char16_t* text, int count, char* out, int size, BOOL* usedDefault) {
  if (usedDefault) *usedDefault = FALSE;
  if (!text || count < 0) return 0;
  std::u16string copy;
  const char16_t* from = text;
  bool hasMark = false;
  for (int i = 0; i < count && !hasMark; ++i) hasMark = text[i] == 0xFEFF;
  // The text is copied only when it must change; otherwise the caller's characters are converted
  // in place of a copy.
  if (swap || hasMark) {
    copy.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      char16_t c = text[i];
      // The swap comes before the comparison with the mark, so a mark in foreign byte order is
      // dropped as well: 0x4230 becomes 0x3042, and 0xFFFE becomes 0xFEFF.
      if (swap) c = static_cast<char16_t>((c >> 8) | (c << 8));
      if (c != 0xFEFF) copy += c;
    }
    from = copy.data();
    count = static_cast<int>(copy.size());
  }
  if (count == 0) return 0;
  BOOL used = FALSE;
  // Without an output buffer the size is passed as 0, which makes the call return the length
  // needed. A character the code page lacks becomes a blank and sets used.
  int r = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(from), count, out, out ? size : 0, " ", &used);
  if (usedDefault) *usedDefault = used;
  return r;
}

BOOL ConvertKanjiCode(const unsigned char* source, uint32_t sourceLength, uint32_t* used, unsigned char* dest,
                      uint32_t destSize, uint32_t* written, int type, uint32_t* jisState) {
  // Order 1 is the machine's own byte order. Being nonzero, it also keeps the function below from
  // looking for a mark.
  uint32_t order = 1;
  return ConvertKanjiCodeEx(source, sourceLength, used, dest, destSize, written, type, jisState, &order);
}

// Converts as much as source and destination allow and reports both counts, so a stream can be fed
// block by block, each call starting with the bytes the last one left unused. The same jisState
// and byteOrder variables must go with all blocks of one stream.
BOOL ConvertKanjiCodeEx(const unsigned char* src, uint32_t len, uint32_t* used, unsigned char* dst, uint32_t size,
                        uint32_t* written, int type, uint32_t* jisState, uint32_t* byteOrder) {
  uint32_t s = 0, d = 0;
  if (!src) len = 0;
  if (!dst) size = 0;
  auto finish = [&] {
    if (used) *used = s;
    if (written) *written = d;
    return TRUE;
  };
  if (type == kKanjiUtf16) {
    // Halving the smaller of the two sizes leaves two output bytes for each character, the most
    // Shift-JIS needs, and leaves an odd last byte unused.
    const uint32_t n = (len < size ? len : size) / 2;
    if (n == 0) return finish();
    std::u16string text(n, u'\0');
    std::memcpy(text.data(), src, n * 2);
    uint32_t order = byteOrder ? *byteOrder : 1;
    size_t first = 0;
    // Order 0 asks for detection at the start of a stream: 1 is the machine's order and 2 the
    // swapped one. The result is stored, so later blocks are not searched for a mark again.
    if (order == 0) {
      if (text[0] == 0xFFFE) {
        first = 1;
        order = 2;
      } else if (text[0] == 0xFEFF) {
        first = 1;
        order = 1;
      } else {
        order = 1;
      }
      if (byteOrder) *byteOrder = order;
    }
    int r = UnicodeToSjis(order == 2, text.data() + first, static_cast<int>(n - first), reinterpret_cast<char*>(dst),
                          static_cast<int>(size), nullptr);
    d = r > 0 ? static_cast<uint32_t>(r) : 0;
    s = n * 2;
    return finish();
  }
  if (type == kKanjiUtf8) {
    Utf8ToSjis(src, len, dst, size, &s, &d);
    return finish();
  }
  if (type < 0 || type == kKanjiBinary || type > kKanjiUtf8) {
    const uint32_t m = len < size ? len : size;
    // memmove allows source and destination to overlap.
    if (m) std::memmove(dst, src, m);
    s = d = m;
    return finish();
  }
  // Bit 1 means that the two-byte set is selected, bit 2 that kana are shifted in. Neither set
  // means plain single bytes.
  uint32_t state = jisState ? *jisState : 0;
  while (s < len) {
    const uint8_t c = src[s];
    // Each branch checks behind and room before it consumes anything, so a character is either
    // converted whole or left for the next call.
    const uint32_t room = size - d, behind = len - s - 1;
    if (c == '\r') {
      if (behind < 1 || room < 2) break;
      dst[d++] = '\r';
      dst[d++] = '\n';
      s += src[s + 1] == '\n' ? 2 : 1;
      continue;
    }
    if (c == '\n') {
      if (room < 2) break;
      dst[d++] = '\r';
      dst[d++] = '\n';
      ++s;
      continue;
    }
    if (type == kKanjiSjis && Is(c, kLead)) {
      if (behind < 1 || room < 2) break;
      // The trail byte is copied along with its lead untested, so it cannot be mistaken for a
      // character of its own.
      dst[d++] = c;
      dst[d++] = src[s + 1];
      s += 2;
      continue;
    }
    if (type == kKanjiEuc && c >= 0xA1 && c <= 0xFE) {
      if (behind < 1 || room < 2) break;
      pel::jis::EucPairToSjis(c, src[s + 1], &dst[d], &dst[d + 1]);
      d += 2;
      s += 2;
      continue;
    }
    if (type == kKanjiEuc && c == 0x8E) {
      if (behind < 1 || room < 1) break;
      // In EUC 0x8E only announces a half-width kana, and the byte after it already has its
      // Shift-JIS value: 8E B1 becomes B1.
      dst[d++] = src[s + 1];
      s += 2;
      continue;
    }
    if (type == kKanjiJis) {
      if (c == 0x0E || c == 0x0F) {
        state = c == 0x0E ? (state | 2) : (state & ~2u);
        ++s;
        continue;
      }
      if (c == 0x1B) {
        if (behind < 1) break;
        const uint8_t e = src[s + 1];
        if (e == '$' || e == '(') {
          if (behind < 2) break;
          const uint8_t f = src[s + 2];
          // An escape that selects a character set also ends a kana shift.
          state &= ~2u;
          if (e == '$' && (f == '@' || f == 'B')) {
            state |= 1;
          } else if (e == '(' && (f == 'B' || f == 'J' || f == 'H')) {
            state &= ~3u;
          } else if (e == '(' && f == 'I') {
            state = (state & ~1u) | 2;
          } else {
            // An unknown sequence is kept as text: the escape and the byte after it are written
            // out, and the third byte is handled as the next character.
            if (room < 2) break;
            dst[d++] = 0x1B;
            dst[d++] = e;
            s += 2;
            continue;
          }
          s += 3;
          continue;
        }
        if (e == 'K' || e == 'H') {
          state &= ~2u;
          state = e == 'K' ? (state | 1) : (state & ~1u);
          s += 2;
          continue;
        }
        if (room < 1) break;
        state &= ~2u;
        dst[d++] = 0x1B;
        ++s;
        continue;
      }
      // Tested before the two-byte set, so kana win while both bits are set. A later shift-in
      // clears only bit 2, and the two-byte set is in force again.
      if ((state & 2) && c >= 0x21 && c <= 0x5F) {
        if (room < 1) break;
        // Setting the high bit turns a 7-bit kana into its Shift-JIS form: 31 becomes B1.
        dst[d++] = static_cast<uint8_t>(c | 0x80);
        ++s;
        continue;
      }
      // After ESC $ B the bytes 24 22 are one character and become 82 A0. Bytes outside this
      // range, such as a blank, fall through and are copied singly.
      if ((state & 1) && c >= 0x21 && c <= 0x7E) {
        if (behind < 1 || room < 2) break;
        pel::jis::JisToSjisPair(c, src[s + 1], &dst[d], &dst[d + 1]);
        d += 2;
        s += 2;
        continue;
      }
    }
    if (room < 1) break;
    dst[d++] = c;
    ++s;
  }
  // Saved so that the next block begins in the set this one ended in; escapes are not repeated at
  // block borders.
  if (jisState) *jisState = state;
  return finish();
}

void SjisToJis(const unsigned char* text, int length, CAccString& out) {
  out.Empty();
  if (!text || length <= 0) return;
  // The mode names what the output is currently switched to, with kLeadMode meaning that a lead
  // byte is held and its trail is expected next.
  enum { kAscii, kLeadMode, kDouble, kKana } mode = kAscii;
  std::string r;
  uint8_t lead = 0;
  const char toDouble[] = "\x1B$B", toAscii[] = "\x1B(B";
  for (int i = 0; i < length;) {
    const uint8_t c = text[i];
    switch (mode) {
      case kAscii:
        if (Is(c, kLead)) {
          lead = c;
          r += toDouble;
          mode = kLeadMode;
        } else if (Is(c, kSjisKana)) {
          r += '\x0E';
          r += static_cast<char>(c & 0x7F);
          mode = kKana;
        } else {
          r += static_cast<char>(c);
        }
        ++i;
        break;
      case kLeadMode: {
        uint8_t row, cell;
        pel::jis::SjisPairToJis(lead, c, &row, &cell);
        r += static_cast<char>(row);
        r += static_cast<char>(cell);
        mode = kDouble;
        ++i;
        break;
      }
      case kDouble:
        if (Is(c, kLead)) {
          lead = c;
          mode = kLeadMode;
          ++i;
        } else {
          r += toAscii;
          mode = kAscii;
        }
        break;
      case kKana:
        if (Is(c, kSjisKana)) {
          r += static_cast<char>(c & 0x7F);
          ++i;
        } else {
          r += '\x0F';
          mode = kAscii;
        }
        break;
    }
  }
  // The text must end in ASCII for whatever is appended to it. A lead byte without its trail is
  // dropped, but the switch already written for it is still undone.
  if (mode == kLeadMode || mode == kDouble) r += toAscii;
  if (mode == kKana) r += '\x0F';
  out = r.c_str();
}

// Each group of three bytes, full or begun, takes four characters, so 4 bytes need 8. The zero
// that EncodeByBase64 adds is not included, and its buffer must be one byte larger.
int CalcSizeForBase64(int length) { return length <= 0 ? 0 : (length + 2) / 3 * 4; }

int EncodeByBase64(const unsigned char* bytes, int length, char* out) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!out) return 0;
  int w = 0;
  for (int i = 0; bytes && i < length; i += 3) {
    // Bytes missing from the last group count as zero for the bits, and the padding below shows
    // how many were missing: the single byte 41 becomes "QQ==".
    const uint32_t b0 = bytes[i], b1 = i + 1 < length ? bytes[i + 1] : 0, b2 = i + 2 < length ? bytes[i + 2] : 0;
    const uint32_t v = b0 << 16 | b1 << 8 | b2;
    out[w++] = kAlphabet[v >> 18 & 63];
    out[w++] = kAlphabet[v >> 12 & 63];
    out[w++] = i + 1 < length ? kAlphabet[v >> 6 & 63] : '=';
    out[w++] = i + 2 < length ? kAlphabet[v & 63] : '=';
  }
  out[w] = 0;
  return w;
}
