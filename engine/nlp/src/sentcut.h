// The rules by which Japanese text is cut into the pieces that the analysis treats as
// sentences: item markers at line starts, box drawing, bracket pairs, sentence marks with the
// abbreviation and number tests, blank and indented lines, and the 2000-byte limit. One
// cutter serves the string scanners and the lexer-driven scanners; a source gives the bytes
// of the piece by position (0 at its end) and, for the lexer-driven ones, tells whether a
// "<" there begins markup.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include "win32/codepage.h"

namespace orvane::sentcut {

constexpr int32_t kLimit = 2000;
// Longest piece: a two-byte character that starts before the limit.
constexpr int32_t kMaxPiece = 2001;
// Runs of numerals and item blanks stop here.
constexpr int32_t kRunLimit = 1999;

// The tables below are sorted at compile time, which needs a constant-expression form of the
// platform's lead-byte rule (pel::cp932::IsLeadByte); the tests hold the two equal.
constexpr bool IsLeadByte(uint32_t b) { return b <= 0xFF && pel::cp932::IsLeadByte(static_cast<unsigned char>(b)); }
constexpr bool IsBlankByte(uint32_t b) { return b == ' ' || (b >= 0x09 && b <= 0x0D); }
constexpr bool IsAsciiLetter(uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool IsAsciiDigit(uint32_t c) { return c >= '0' && c <= '9'; }

// Character codes: a single byte, or lead byte << 8 | trail byte.
constexpr uint32_t kWideSpace = 0x8140;
bool IsBullet(uint32_t c);
bool IsNumeral(uint32_t c);
bool IsItemOpener(uint32_t c);
bool IsItemBlank(uint32_t c);
bool IsItemSeparator(uint32_t c);
bool IsItemSuffix(uint32_t c);
inline bool IsBoxDrawing(uint32_t c) { return c >= 0x849F && c <= 0x84BE; }
bool IsWideDigit(uint32_t c);
bool IsWideAlnum(uint32_t c);
bool IsWideStop(uint32_t c);
consteval uint32_t CodeOf(const char* s) {
  uint32_t b = static_cast<unsigned char>(s[0]);
  return IsLeadByte(b) ? b << 8 | static_cast<unsigned char>(s[1]) : b;
}

constexpr uint32_t kMarks[9] = {0, CodeOf("｡"), '.', '?', '!', CodeOf("。"), CodeOf("．"), CodeOf("？"), CodeOf("！")};
consteval bool MarksAreOneByteOrLead81() {
  for (uint32_t m : kMarks)
    if (m >= 0x100 && (m >> 8) != 0x81) return false;
  return true;
}
static_assert(MarksAreOneByteOrLead81());

struct BracketPair {
  uint32_t open;
  uint32_t close;
  uint32_t code;
};
constexpr BracketPair kBrackets[] = {
    {CodeOf("「"), CodeOf("」"), 0x1101}, {CodeOf("『"), CodeOf("』"), 0x1102}, {CodeOf("（"), CodeOf("）"), 0x1103},
    {CodeOf("〔"), CodeOf("〕"), 0x1104}, {CodeOf("［"), CodeOf("］"), 0x1105}, {CodeOf("｛"), CodeOf("｝"), 0x1106},
    {CodeOf("〈"), CodeOf("〉"), 0x1107}, {CodeOf("《"), CodeOf("》"), 0x1108}, {CodeOf("【"), CodeOf("】"), 0x1109},
    {CodeOf("｢"), CodeOf("｣"), 0x1201}, {'(', ')', 0x1202},                   {'[', ']', 0x1203},
    {'{', '}', 0x1204},
};
static_assert(CodeOf("｢") == 0xA2 && CodeOf("｣") == 0xA3);

// The bracket codes by character, asked of every character of a text: one-byte characters
// and the double-byte ones of lead byte 0x81, where all the wide brackets lie.
struct BracketTables {
  std::array<uint16_t, 256> single{};
  std::array<uint16_t, 256> wide{};
};
consteval BracketTables MakeBracketTables() {
  BracketTables t{};
  auto put = [&t](uint32_t c, uint32_t code) {
    uint16_t& slot = c < 0x100 ? t.single[c] : t.wide[c & 0xFF];
    if (c >= 0x100 && (c >> 8) != 0x81) throw "a wide bracket outside lead byte 0x81";
    if (slot == 0) slot = static_cast<uint16_t>(code);
  };
  for (const BracketPair& p : kBrackets) {
    put(p.open, p.code);
    put(p.close, p.code + 0x1000);
  }
  return t;
}
constexpr BracketTables kBracketTables = MakeBracketTables();

// The mark codes by character, like the bracket codes: every mark is a one-byte character or
// one of lead byte 0x81.
struct MarkTables {
  std::array<uint8_t, 256> single{};
  std::array<uint8_t, 256> wide{};
};
consteval MarkTables MakeMarkTables() {
  MarkTables t{};
  for (int i = 8; i >= 1; --i) (kMarks[i] < 0x100 ? t.single[kMarks[i]] : t.wide[kMarks[i] & 0xFF]) = uint8_t(i);
  return t;
}
constexpr MarkTables kMarkTables = MakeMarkTables();

// One-byte characters that no cutting rule looks at once a line has begun, unless the source
// takes them for the start of markup: printable, no bracket (with "<" and ">"), no mark.
struct PlainBytes {
  std::array<bool, 256> of{};
};
consteval PlainBytes MakePlainBytes() {
  PlainBytes t{};
  for (uint32_t c = 0x21; c < 0x100; ++c)
    t.of[c] = kBracketTables.single[c] == 0 && c != '<' && c != '>' && kMarkTables.single[c] == 0;
  return t;
}
constexpr PlainBytes kPlainBytes = MakePlainBytes();
// 0 none; 1 to 4 the one-byte marks, 5 to 8 the two-byte ones; 2 is ".", 6 the wide period.
inline int SentenceMarkCode(uint32_t c) {
  if (c < 0x100) return kMarkTables.single[c];
  return (c >> 8) == 0x81 ? kMarkTables.wide[c & 0xFF] : 0;
}

// 0x1000 opening, 0x2000 closing (the partner of an opening is its code plus 0x1000);
// angle adds "<" and ">", which the lexer-driven scanners know as brackets.
inline uint32_t BracketCode(uint32_t c, bool angle) {
  if (c < 0x100) {
    if (uint32_t code = kBracketTables.single[c]) return code;
    if (angle && c == '<') return 0x1205;
    if (angle && c == '>') return 0x2205;
    return 0;
  }
  return (c >> 8) == 0x81 ? kBracketTables.wide[c & 0xFF] : 0;
}

struct Abbreviation {
  const char* text;
  int32_t length;
};
extern const Abbreviation kAbbreviations[56];

template <class Source>
class Cutter {
 public:
  // markup: "<" may begin a tag (asked of the source) and "<" ">" are bracket codes.
  Cutter(Source& source, int32_t* atLineStart, int32_t* itemLine, bool markup)
      : src_(source), atLineStart_(atLineStart), itemLine_(itemLine), markup_(markup) {}

  // The raw end of the piece (before trailing blanks are dropped).
  int32_t Cut();
  // The piece's length once trailing blank bytes are dropped.
  int32_t Kept(int32_t end);
  // After the kept piece: whether the rest of its line up to a line feed holds only blanks
  // (with lexerBlanks also hyphens and 0x1A, which the lexer skips as white space).
  bool RestOfLineBlank(int32_t kept, bool lexerBlanks);

 private:
  uint32_t CodeAt(int32_t i, int* width) {
    uint32_t b = src_.At(i);
    if (i >= 0 && i < kMarkRoom) starts_[static_cast<size_t>(i)] = 1;
    uint32_t t;
    if (IsLeadByte(b) && (t = src_.At(i + 1)) != 0) {
      *width = 2;
      return b << 8 | t;
    }
    *width = 1;
    return b;
  }
  uint32_t CodeAt(int32_t i) {
    int w;
    return CodeAt(i, &w);
  }
  // The start of the character before position i in the piece, or -1.
  int32_t CharBefore(int32_t i) const {
    for (int32_t q = i - 1; q >= 0; --q)
      if (q < kMarkRoom && starts_[static_cast<size_t>(q)]) return q;
    return -1;
  }
  bool IsTag(int32_t i, uint32_t c) { return markup_ && c < 0x100 && src_.MayStartTag(c) && src_.TagAt(i); }
  int32_t CutAtLimit(int32_t n) const { return firstLF_ >= 0 ? firstLF_ : firstBlank_ >= 0 ? firstBlank_ : n; }
  bool ItemMarker(int32_t* n, int32_t* end);
  bool Item(int32_t p, uint32_t c, int width, int32_t* n, int32_t* end);
  int32_t FindPartner(int32_t p, uint32_t open);
  bool SkipMarks(int32_t* n);
  bool PeriodContinues(int32_t dot, int32_t next);
  bool WideStopContinues(int32_t dot, int32_t next);
  bool EndsWithAbbreviation(int32_t n);

  static constexpr int32_t kMarkRoom = 2048;

  Source& src_;
  int32_t* atLineStart_;
  int32_t* itemLine_;
  bool markup_;
  bool boxRun_ = false;
  int32_t lastNonBlank_ = -1;
  int32_t firstLF_ = -1;     // byte count right after the piece's first line feed
  int32_t firstBlank_ = -1;  // right after its first space, tab or wide space
  int32_t lineStart_ = 0;
  std::array<uint8_t, kMarkRoom> starts_{};  // which positions begin a character
};

template <class Source>
int32_t Cutter<Source>::Cut() {
  int32_t n = 0;
  bool afterBracket = false;
  for (;;) {
    if (n >= kLimit) return CutAtLimit(n);
    int w;
    uint32_t c = CodeAt(n, &w);
    // Most characters are ones that no rule below looks at once a line has begun: double-byte
    // ones outside lead bytes 0x81 (every bracket, mark and blank of two bytes) and 0x84 (box
    // drawing), and the plain one-byte ones. Text, taken as one.
    if (!boxRun_ && !*atLineStart_ &&
        (w == 2 ? (c >> 8) != 0x81 && (c >> 8) != 0x84 : kPlainBytes.of[c] && !(markup_ && src_.MayStartTag(c))))
        [[likely]] {
      afterBracket = false;
      lastNonBlank_ = n;
      n += w;
      continue;
    }
    if (c == 0) return n;
    if (IsTag(n, c)) {
      *itemLine_ = 0;
      *atLineStart_ = 1;
      return n;
    }
    if (!afterBracket) {
      if (*atLineStart_) {
        *atLineStart_ = 0;
        lineStart_ = n;
        int32_t end;
        int32_t before = n;
        if (ItemMarker(&n, &end)) return end;
        // Whatever the marker test took (or gave back) is examined from the rules below on.
        if (n != before) continue;
      }
      if (IsBoxDrawing(c)) {
        if (n > 0 && !boxRun_) return n;
        boxRun_ = true;
        lastNonBlank_ = n;
        n += w;
        continue;
      }
      if (boxRun_) return n;
      uint32_t bracket = BracketCode(c, markup_);
      if ((bracket & 0x1000) && c != '<') {
        if (n > 0 && src_.At(n - 1) == '\n' && lastNonBlank_ >= 0 &&
            (BracketCode(CodeAt(lastNonBlank_), markup_) & 0x2000))
          return n;
        lastNonBlank_ = n;
        n += w;
        int32_t close = FindPartner(n, bracket);
        if (close >= 0) {
          int cw;
          CodeAt(close, &cw);
          lastNonBlank_ = close;
          n = close + cw;
        }
        // The character after the bracket (or after an unpaired opening) is tested only as a
        // sentence mark or an ordinary character.
        afterBracket = true;
        continue;
      }
    }
    afterBracket = false;

    int mark = SentenceMarkCode(c);
    if (mark == 2 || mark == 6) {
      int32_t dot = n;
      lastNonBlank_ = n;
      n += w;
      bool more = SkipMarks(&n);
      bool goesOn = !more && (mark == 2 ? PeriodContinues(dot, n) : WideStopContinues(dot, n));
      if (!goesOn) goesOn = EndsWithAbbreviation(n);
      if (goesOn) continue;
      *itemLine_ = 0;
      return n;
    }
    if (mark != 0) {
      lastNonBlank_ = n;
      n += w;
      SkipMarks(&n);
      if (n < kMaxPiece && src_.At(n) == '\n') {
        CodeAt(n);
        n += 1;
      }
      *itemLine_ = 0;
      return n;
    }

    if (w == 2) {
      if (c == kWideSpace) {
        if (firstBlank_ < 0) firstBlank_ = n + 2;
      } else {
        lastNonBlank_ = n;
      }
      n += 2;
      continue;
    }
    switch (c) {
      case '\r':
        if (*itemLine_) {
          *itemLine_ = 0;
          return n;
        }
        n += 1;
        continue;
      case '\n': {
        *atLineStart_ = 1;
        if (*itemLine_) {
          *itemLine_ = 0;
          return n;
        }
        n += 1;
        if (firstLF_ < 0) firstLF_ = n;
        int dw;
        uint32_t d = CodeAt(n, &dw);
        if (d == '\n' || d == ' ' || d == '\t' || d == '\r' || d == kWideSpace) {
          // A blank or indented line ends the piece once it holds text.
          if (lastNonBlank_ >= 0 || n + dw > kMaxPiece) return n;
          n += dw;
        }
        continue;
      }
      case ' ':
      case '\t':
        if (firstBlank_ < 0) firstBlank_ = n + 1;
        n += 1;
        continue;
      default:
        if (c > 0x20) lastNonBlank_ = n;
        n += 1;
        continue;
    }
  }
}

template <class Source>
bool Cutter<Source>::ItemMarker(int32_t* n, int32_t* end) {
  int w;
  uint32_t c = CodeAt(*n, &w);
  if (IsBullet(c)) {
    *itemLine_ = 1;
    if (*n > 0) {
      *end = *n;
      return true;
    }
    lastNonBlank_ = *n;
    *n += w;
    return false;
  }
  if (IsNumeral(c)) {
    int32_t p = *n;
    while (p < kRunLimit) {
      uint32_t x = CodeAt(p, &w);
      if (!IsNumeral(x)) break;
      lastNonBlank_ = p;
      p += w;
    }
    uint32_t x = CodeAt(p, &w);
    if (x == 0) {
      *end = p;
      return true;
    }
    if (x <= 0x20 || x == kWideSpace || IsItemSeparator(x)) return Item(p, x, w, n, end);
    *n = p;
    return false;
  }
  if (!IsItemOpener(c)) return false;

  int32_t p = *n + w;
  auto skipBlanks = [&] {
    while (p < kRunLimit && IsItemBlank(CodeAt(p, &w))) p += w;
  };
  skipBlanks();
  int numerals = 0;
  while (p < kRunLimit && IsNumeral(CodeAt(p, &w))) {
    p += w;
    ++numerals;
  }
  skipBlanks();
  uint32_t x = CodeAt(p, &w);
  if (x == 0) {
    *end = p;
    return true;
  }
  if (numerals > 0) {
    if (IsItemSeparator(x)) {
      lastNonBlank_ = *n;
      return Item(p, x, w, n, end);
    }
    if (IsItemSuffix(x)) {
      int32_t q = p + w;
      int qw;
      uint32_t y = CodeAt(q, &qw);
      if (y == 0) {
        *end = q;
        return true;
      }
      if (y <= 0x20 || y == kWideSpace) {
        lastNonBlank_ = p;
        return Item(q, y, qw, n, end);
      }
    }
  }
  // Not an item: the opener is examined again as an ordinary character.
  *n = lineStart_;
  return false;
}

// An item marker ends at p with the character c; the marker began at the line start.
template <class Source>
bool Cutter<Source>::Item(int32_t p, uint32_t c, int width, int32_t* n, int32_t* end) {
  *itemLine_ = 1;
  if (lineStart_ != 0) {
    *end = lineStart_;
    return true;
  }
  if (c == '\r' || c == '\n' || p + width > kMaxPiece) {
    *end = p;
    return true;
  }
  if (c > 0x20 && c != kWideSpace) lastNonBlank_ = p;
  *n = p + width;
  return false;
}

template <class Source>
int32_t Cutter<Source>::FindPartner(int32_t p, uint32_t open) {
  int depth = 1;
  while (p < kLimit) {
    int w;
    uint32_t c = CodeAt(p, &w);
    if (c == 0 || IsTag(p, c)) return -1;
    uint32_t code = BracketCode(c, markup_);
    if (code == open) {
      ++depth;
    } else if (code == open + 0x1000 && --depth == 0) {
      return p;
    }
    p += w;
  }
  return -1;
}

template <class Source>
bool Cutter<Source>::SkipMarks(int32_t* n) {
  bool any = false;
  while (*n < kLimit) {
    int w;
    uint32_t c = CodeAt(*n, &w);
    if (SentenceMarkCode(c) == 0 || *n + w > kMaxPiece) break;
    lastNonBlank_ = *n;
    *n += w;
    any = true;
  }
  return any;
}

// "." followed by no further mark: no sentence end inside U.S.-like initials, after a digit
// before more text, or before a letter or digit.
template <class Source>
bool Cutter<Source>::PeriodContinues(int32_t dot, int32_t next) {
  uint32_t nb = src_.At(next);
  if (IsAsciiLetter(nb) || IsAsciiDigit(nb)) return true;
  int32_t prev = CharBefore(dot);
  if (prev < 0) return false;
  uint32_t pc = CodeAt(prev);
  if (IsAsciiLetter(pc)) {
    int32_t prev2 = CharBefore(prev);
    if (prev2 >= 0 && CodeAt(prev2) == '.') return true;
  }
  return nb > 0x20 && (IsAsciiDigit(pc) || IsWideDigit(pc));
}

template <class Source>
bool Cutter<Source>::WideStopContinues(int32_t dot, int32_t next) {
  int32_t prev = CharBefore(dot);
  if (prev >= 0) {
    uint32_t pc = CodeAt(prev);
    if (IsWideAlnum(pc)) {
      int32_t prev2 = CharBefore(prev);
      if (prev2 >= 0 && IsWideStop(CodeAt(prev2))) return true;
    }
    if (IsWideDigit(pc)) return true;
  }
  return IsWideAlnum(CodeAt(next));
}

template <class Source>
bool Cutter<Source>::EndsWithAbbreviation(int32_t n) {
  for (const Abbreviation& a : kAbbreviations) {
    if (a.length > n) continue;
    int32_t i = 0;
    while (i < a.length && src_.At(n - a.length + i) == static_cast<unsigned char>(a.text[i])) ++i;
    if (i == a.length) return true;
  }
  return false;
}

template <class Source>
int32_t Cutter<Source>::Kept(int32_t end) {
  while (end > 0 && IsBlankByte(src_.At(end - 1))) --end;
  return end;
}

template <class Source>
bool Cutter<Source>::RestOfLineBlank(int32_t kept, bool lexerBlanks) {
  for (int32_t i = kept;;) {
    uint32_t b = src_.At(i);
    if (b == '\n') return true;
    if (IsBlankByte(b) || (lexerBlanks && (b == '-' || b == 0x1A))) {
      ++i;
    } else if (b == 0x81 && src_.At(i + 1) == 0x40) {
      i += 2;
    } else {
      return false;
    }
  }
}

}  // namespace orvane::sentcut
