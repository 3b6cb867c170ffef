// The detector of ISO-2022-JP, EUC-JP and Shift_JIS lines, and the conversions to Shift_JIS.
#include "metaseek.h"
#include "win32/codepage.h"

namespace metaseek {

namespace {

// Guesses the Japanese encoding of a line by running its bytes through a state machine, and
// rewrites JIS and EUC text as Shift_JIS. The flags are byte classes that overlap, and the machine
// branches on those overlaps. States from 23 up are still open; lower ones are verdicts, which
// Result turns into a code. Both converters share one routine for two-byte characters, and
// ConvertLine picks between them by a given coding or by the guess.
enum : unsigned { A = 0x01, J1 = 0x02, J = 0x04, K = 0x08, L = 0x10, T = 0x20, E = 0x40 };

unsigned ClassOf(int c) {
  if (c < 0) return 0;  // the end-of-text mark
  unsigned bits = 0;
  if ((c >= 0x08 && c <= 0x0D) || (c >= 0x20 && c <= 0x7E)) bits |= A;
  if (c >= 0x21 && c <= 0x5F) bits |= J1;
  if (c >= 0x21 && c <= 0x7E) bits |= J;
  if (c >= 0xA1 && c <= 0xDF) bits |= K;
  if (c <= 0xFF && pel::cp932::IsLeadByte(static_cast<unsigned char>(c))) bits |= L;
  if (c <= 0xFF && pel::cp932::IsTrailByte(static_cast<unsigned char>(c))) bits |= T;
  if (c >= 0xA1 && c <= 0xFE) bits |= E;
  return bits;
}

// The order of the tests matters: 0xA1 to 0xDF is both K and E, so an E test after the K test sees
// only higher bytes.
int Step(int state, int c) {
  const unsigned k = ClassOf(c);
  const bool end = c < 0;
  switch (state) {
    case 29:
      if (k & A) return 29;
      if ((k & L) && (k & E)) return 28;
      if (k & L) return c == 0x8E ? 27 : 10;
      if (k & K) return 25;
      if (k & E) return 8;
      if (end) return 4;
      if (c == 0x1B) return 15;
      if (c == 0x0E) return 21;
      return 0;
    // The bytes so far fit both EUC and Shift_JIS. A4 A2 goes 29, 25, 23, then 5 at the end, which
    // Result reports as Shift_JIS.
    case 23:
      if (k & A) return 23;
      if ((k & L) && (k & E)) return 28;
      if (k & K) return 25;
      if (k & E) return 8;
      if (end) return 5;
      if (c == 0x8E) return 27;
      if (k & L) return 10;
      return 0;
    case 24:
      if (k & A) return 9;
      if (k & K) return 23;
      if (k & L) return 10;
      if (end) return 2;
      return 0;
    case 25:
      if (k & A) return 9;
      if ((k & L) && (k & E)) return 26;
      if (k & K) return 23;
      if (k & L) return 10;
      if (k & E) return 6;
      if (end) return 2;
      return 0;
    // Either a finished EUC pair or a Shift_JIS kana followed by a lead byte. A space next cannot
    // be a trail byte, so it settles on EUC.
    case 26:
      if ((k & A) && (k & T)) return 23;
      if (k & A) return 6;
      if (k & T) return (k & E) ? 25 : c == 0x8E ? 24 : 9;
      if (k & E) return 8;
      if (end) return 1;
      return 0;
    case 27:
      if ((k & T) && (k & K)) return 23;
      if (k & T) return 9;
      return 0;
    case 28:
      if ((k & T) && (k & E)) return 23;
      if (k & T) return 9;
      if (k & E) return 6;
      return 0;
    default:
      return 0;
  }
}

int Result(int state) {
  switch (state) {
    case 0:
    case 29:
      return kCodeUnknown;
    case 4:
      return kCodeAscii;
    case 3:
      return kCodeJis;
    case 2:
    case 9:
    case 10:
      return kCodeSjis;
    case 1:
    case 6:
    case 7:
    case 8:
      return kCodeEuc;
    default:
      if (state >= 11 && state <= 22) return kCodeJis;
      return kCodeSjis;  // 5 and 23 to 28: undecided, Shift_JIS wins
  }
}

// Works in place and leaves a pair outside the range unchanged. For example 24 22 has row 1 and an
// even first byte, giving 82 and 9F, which the skip below turns into A0.
void JisPairToSjis(unsigned char& a, unsigned char& b) {
  if (!(a >= 0x21 && a <= 0x7E && b >= 0x21 && b <= 0x7F)) return;
  unsigned row = unsigned(a - 0x21) >> 1;
  // Two JIS rows share one lead byte; from row 31 on, the lead jumps over 0xA0 to 0xDF, where the
  // half-width kana lie.
  unsigned first = row + 0x81 + (row > 30 ? 0x40 : 0);
  unsigned second = b + ((a & 1) ? 0x1F : 0x7D);
  // 0x7F is not a valid trail byte, so everything from there moves up by one.
  if (second >= 0x7F) ++second;
  a = static_cast<unsigned char>(first);
  b = static_cast<unsigned char>(second);
}

}  // namespace

int DetectJapaneseCode(const char* bytes, size_t length) {
  int state = 29;
  size_t i = 0;
  for (; i < length; ++i) {
    state = Step(state, static_cast<unsigned char>(bytes[i]));
    // A verdict must not be stepped again, since Step would turn it into 0.
    if (state < 23) break;
  }
  // Only an open state gets the end mark; a line cut after a lone E0 ends in 0, unknown.
  if (state >= 23) state = Step(state, -1);
  return Result(state);
}

void JisToSjis(std::string& line) {
  enum Mode { kAscii, kKana, kKanji, kEsc, kEscParen, kEscDollar } mode = kAscii;
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    switch (mode) {
      case kAscii:
      case kKana:
      case kKanji:
        // Checked only where a character starts, because the kanji branch consumes its second byte
        // itself.
        if (c == 0x1B) {
          mode = kEsc;
        } else if (mode == kAscii && c == 0x0E) {
          mode = kKana;
        } else if (mode == kKana && c == 0x0F) {
          mode = kAscii;
        } else if (mode == kKana) {
          // Seven-bit kana gain the high bit: 31 becomes B1.
          out.push_back(char(c | 0x80));
        } else if (mode == kKanji && i + 1 < line.size()) {
          unsigned char a = c, b = static_cast<unsigned char>(line[++i]);
          JisPairToSjis(a, b);
          out.push_back(char(a));
          out.push_back(char(b));
        } else {
          out.push_back(char(c));
        }
        break;
      case kEsc:
        if (c == '$') {
          mode = kEscDollar;
        } else if (c == '(') {
          mode = kEscParen;
        } else {
          // An unrecognised escape is copied through and the text after it is read as ASCII.
          out.push_back('\x1B');
          out.push_back(char(c));
          mode = kAscii;
        }
        break;
      case kEscParen:
        if (c == 'B' || c == 'H' || c == 'J') {
          mode = kAscii;
        } else if (c == 'I') {
          mode = kKana;
        } else {
          out += "\x1B(";
          out.push_back(char(c));
          mode = kAscii;
        }
        break;
      case kEscDollar:
        if (c == 'B' || c == '@') {
          mode = kKanji;
        } else {
          out += "\x1B$";
          out.push_back(char(c));
          mode = kAscii;
        }
        break;
    }
  }
  line = out;
}

void EucToSjis(std::string& line) {
  std::string out;
  out.reserve(line.size());
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x80 || i + 1 >= line.size()) {
      out.push_back(char(c));
      continue;
    }
    unsigned char d = static_cast<unsigned char>(line[i + 1]);
    // 0x8E only announces a half-width kana, whose byte is the same in Shift_JIS, so 8E B1 becomes
    // B1.
    if (c == 0x8E) {
      out.push_back(char(d));
      ++i;
    } else if ((ClassOf(c) & E) && (ClassOf(d) & E)) {
      // Clearing the high bits gives the JIS pair: A4 A2 becomes 24 22.
      unsigned char a = c & 0x7F, b = d & 0x7F;
      JisPairToSjis(a, b);
      out.push_back(char(a));
      out.push_back(char(b));
      ++i;
    } else {
      // Only this byte is consumed, so the next one is examined afresh.
      out.push_back(char(c));
    }
  }
  line = out;
}

void ConvertLine(std::string& line, int coding) {
  // These numbers are not JapaneseCode values: 2 is Shift_JIS here but kCodeJis there.
  switch (coding) {
    case 0:
      JisToSjis(line);
      break;
    case 1:
      EucToSjis(line);
      break;
    case 2:
      break;
    // Lines judged ASCII, Shift_JIS or unknown stay as they are.
    default: {
      int code = DetectJapaneseCode(line.data(), line.size());
      if (code == kCodeJis)
        JisToSjis(line);
      else if (code == kCodeEuc)
        EucToSjis(line);
      break;
    }
  }
}

}  // namespace metaseek
