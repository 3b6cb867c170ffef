#include "ovkit/scanhelp.h"

#include <cctype>

#include "ovkit/lexor.h"
#include "win32/codepage.h"

namespace orvane {

namespace {

using pel::cp932::IsLeadByte;
using pel::cp932::IsTrailByte;

int32_t Next(Scanner& s) {
  int32_t c;
  s.GetChar(&c);
  return c;
}

}  // namespace

int ScanQuoted(Scanner& scanner, GrowBuffer& token, int32_t* length, char escape) {
  const int32_t delimiter = static_cast<unsigned char>(token.base[0]);
  const int32_t escapeChar = static_cast<unsigned char>(escape);
  token.SetLength(0);
  for (;;) {
    int32_t c = scanner.Current();
    if (scanner.AtEnd() || c == '\n' || c == '\f') return 0;  // the text read so far stays, terminated
    if (c == delimiter) break;
    if (c == escapeChar) {
      DecodeEscape(scanner, token);
      Next(scanner);
      continue;
    }
    token.Append(static_cast<char>(c));
    Next(scanner);
    // The second byte of a double-byte character is never an escape or the delimiter (a
    // backslash-valued second byte is common in Shift-JIS text).
    if (IsLeadByte(c) && !scanner.AtEnd() && IsTrailByte(static_cast<unsigned char>(scanner.Current()))) {
      token.Append(static_cast<char>(scanner.Current()));
      Next(scanner);
    }
  }
  Next(scanner);  // the closing delimiter is consumed, not kept
  *length = token.Length();
  return 1;
}

void DecodeEscape(Scanner& scanner, GrowBuffer& token) {
  int32_t c;
  if (!scanner.GetChar(&c)) return;
  int32_t value;
  switch (c) {
    case 'a': value = 7; break;
    case 'b': value = 8; break;
    case 'd': value = 127; break;
    case 'e': value = 27; break;
    case 'f': value = 12; break;
    case 'k': value = 11; break;
    case 'l':
    case 'n': value = 10; break;
    case 'r': value = 13; break;
    case 't': value = 9; break;
    case '\n': {
      // A line continuation: the text goes on at the next line's first non-blank. The
      // scanner is left on the last blank, so that the caller's next read gives that
      // character.
      int32_t last = c;
      int32_t x;
      while (scanner.GetChar(&x)) {
        if (!std::isspace(static_cast<unsigned char>(x))) {
          scanner.PutBack(last);
          return;
        }
        last = x;
      }
      return;
    }
    default:
      if (c >= '0' && c <= '7') {
        value = c - '0';
        int32_t last = c;
        while (value < 64) {
          int32_t x;
          if (!scanner.GetChar(&x)) break;
          if (x < '0' || x > '7') {
            scanner.PutBack(last);  // the caller's next read gives x
            break;
          }
          value = value * 8 + (x - '0');
          last = x;
        }
      } else {
        value = c;
      }
      break;
  }
  token.Append(static_cast<char>(value & 0xFF));
}

std::ostream& NullOutputStream() {
  static NullStreamBuf buffer;
  static std::ostream stream(&buffer);
  return stream;
}

namespace {
// Any fixed value works; files whose strings were scrambled read back only under the same one.
constexpr uint32_t kScrambleMask = 0x5A17C3E9u;
}  // namespace

StringScrambler::StringScrambler(const CreationStamp& stamp) {
  const uint32_t words[4] = {stamp.w0, stamp.w1, stamp.w2, stamp.w3};
  for (int i = 0; i < 4; ++i) {
    uint32_t k = words[i] ^ kScrambleMask;
    key[4 * i] = static_cast<unsigned char>(k >> 24);
    key[4 * i + 1] = static_cast<unsigned char>(k >> 16);
    key[4 * i + 2] = static_cast<unsigned char>(k >> 8);
    key[4 * i + 3] = static_cast<unsigned char>(k);
  }
}

}  // namespace orvane
