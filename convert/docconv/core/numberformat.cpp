// The number formats keep the word processor's own spellings ("fourty", "twelveth") and its
// limits (no upper bound for roman numerals, words only below one million): documents that
// were laid out against that text must read the same after conversion.
#include "numberformat.h"

#include <cstdio>
#include <string>

namespace docconv {
namespace {

// Bounded writer over the caller's buffer: text beyond capacity − 1 units is dropped, so a
// format that repeats characters (letters, thousands of "M") never runs past the buffer.
struct Out {
  char16_t* text;
  uint32_t capacity;
  uint32_t length = 0;
  void Put(char16_t c) {
    if (length + 1 < capacity) text[length++] = c;
  }
  void Put(const char* s) {
    while (*s) Put(char16_t(uint8_t(*s++)));
  }
  void Put(const std::u16string& s) {
    for (char16_t c : s) Put(c);
  }
};

void Decimal(uint32_t n, Out& out) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", unsigned(n));
  out.Put(digits);
}

void Roman(uint32_t n, bool upper, Out& out) {
  static const char* const kUpper[] = {"M", "CM", "D", "CD", "C", "XC", "L",
                                       "XL", "X", "IX", "V", "IV", "I"};
  static const char* const kLower[] = {"m", "cm", "d", "cd", "c", "xc", "l",
                                       "xl", "x", "ix", "v", "iv", "i"};
  const char* const* sym = upper ? kUpper : kLower;
  uint32_t m = (n & 0x7FFF) + (n >> 15);
  for (uint32_t i = m / 1000; i > 0 && out.length + 1 < out.capacity; --i) out.Put(sym[0]);
  uint32_t r = m % 1000;
  // Single steps take at most one symbol, the others repeat it (C, X, I).
  static const uint32_t kValue[] = {900, 500, 400, 100, 90, 50, 40, 10, 9, 5, 4, 1};
  static const bool kRepeat[] = {false, false, false, true, false, false,
                                 false, true,  false, false, false, true};
  for (int i = 0; i < 12; ++i) {
    uint32_t times = r / kValue[i];
    if (!kRepeat[i] && times != 1) times = 0;
    for (uint32_t t = 0; t < times; ++t) out.Put(sym[i + 1]);
    if (kRepeat[i] || times == 1) r %= kValue[i];
  }
}

void Letters(uint32_t n, char base, Out& out) {
  uint32_t k = n >= 1 ? n - 1 : 0;
  char16_t c = char16_t(base + k % 26);
  for (uint32_t i = k / 26 + 1; i > 0 && out.length + 1 < out.capacity; --i) out.Put(c);
}

void Ordinal(uint32_t n, Out& out) {
  Decimal(n, out);
  if (n >= 11 && n <= 19) {
    out.Put("th");
    return;
  }
  switch (n % 10) {
    case 1: out.Put("st"); break;
    case 2: out.Put("nd"); break;
    case 3: out.Put("rd"); break;
    default: out.Put("th"); break;
  }
}

const char* const kOnes[] = {"",        "one",     "two",       "three",    "four",
                             "five",    "six",     "seven",     "eight",    "nine",
                             "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
const char* const kTens[] = {"", "", "twenty", "thirty", "fourty", "fifty", "sixty", "seventy",
                             "eighty", "ninety"};

// Words for a number below 1000; larger numbers lose their hundreds word but keep the blank
// before the tens, which the upper-casing later turns into the end of the text.
void ThreeDigitWords(uint32_t n, std::string& s) {
  uint32_t h = n / 100;
  if (h >= 1 && h <= 9) {
    s += kOnes[h];
    s += " hundred";
  }
  uint32_t b = n % 100;
  if (b >= 20) {
    if (h != 0) s += ' ';
    s += kTens[b / 10];
    b %= 10;
    if (b != 0) s += '-';
  } else if (h != 0 && b != 0) {
    s += ' ';
  }
  s += kOnes[b];
}

void Capitalise(std::string& s, Out& out) {
  if (!s.empty()) s[0] = char(s[0] - 32);
  // A blank made into a zero ends the text there, as the terminator would.
  for (char c : s) {
    if (c == 0) break;
    out.Put(char16_t(uint8_t(c)));
  }
}

void CardinalWords(uint32_t n, Out& out) {
  if (n == 0) return out.Put("Zero");
  std::string s;
  uint32_t t = n / 1000;
  if (t != 0) {
    ThreeDigitWords(t, s);
    s += " thousand";
    if (n % 1000 != 0) s += ' ';
  }
  ThreeDigitWords(n % 1000, s);
  Capitalise(s, out);
}

void OrdinalWords(uint32_t n, Out& out) {
  if (n == 0) return out.Put("Zeroth");
  static const char* const kOrdinal[] = {"th",    "first", "second",  "third",  "fourth",
                                         "fifth", "sixth", "seventh", "eighth", "ninth"};
  std::string s;
  uint32_t t = n / 1000, a = n % 1000, c = a % 100;
  if (t != 0) {
    ThreeDigitWords(t, s);
    s += " thousand";
    if (a != 0) s += ' ';
  }
  if (c < 10 || c > 20) {
    uint32_t d = a % 10;
    ThreeDigitWords(a - d, s);
    if (d != 0) {
      if (c < 10 && a >= 100)
        s += ' ';
      else if (c >= 20)
        s += '-';
    }
    s += kOrdinal[d];
  } else {
    ThreeDigitWords(a, s);
    s += "th";
  }
  Capitalise(s, out);
}

const char16_t kKanjiDigits[] = u"〇一二三四五六七八九";
const char16_t kFormalDigits[] = u"〇壱弐参四伍六七八九";

void KanjiDigits(uint32_t n, Out& out) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%u", unsigned(n));
  for (const char* p = digits; *p; ++p) out.Put(kKanjiDigits[*p - '0']);
}

// Ten-thousands groups above 9 (100,000 and more) are written as a numeral of their own
// before the ten-thousands word.
void KanjiNumeral(uint32_t n, bool formal, Out& out) {
  const char16_t* digit = formal ? kFormalDigits : kKanjiDigits;
  const char16_t* place = formal ? u"萬阡百拾" : u"万千百十";
  uint32_t groups[4] = {n / 10000, n / 1000 % 10, n / 100 % 10, n / 10 % 10};
  bool higher = false;
  if (groups[0] > 9) {
    KanjiNumeral(groups[0], formal, out);
    out.Put(place[0]);
    higher = true;
  } else if (groups[0] != 0) {
    out.Put(digit[groups[0]]);
    out.Put(place[0]);
    higher = true;
  }
  for (int i = 1; i < 4; ++i) {
    uint32_t g = groups[i];
    if (g == 0) continue;
    bool dropOne = formal ? (i > 1 && higher) : true;
    if (g != 1 || !dropOne) out.Put(digit[g]);
    out.Put(place[i]);
    higher = true;
  }
  if (n % 10 != 0) out.Put(digit[n % 10]);
}

const char16_t kGojuon[] = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
const char16_t kIroha[] = u"イロハニホヘトチリヌルヲワカヨタレソツネナラムウヰノオクヤマケフコエテアサキユメミシヱヒモセスン";
constexpr uint32_t kGojuonCount = 46, kIrohaCount = 48;

// Half-width forms in gojuon order: U+FF71..U+FF9C, then ｦ and ﾝ.
char16_t HalfWidth(char16_t full) {
  for (uint32_t i = 0; i < kGojuonCount; ++i) {
    if (kGojuon[i] != full) continue;
    if (i < 44) return char16_t(0xFF71 + i);
    return i == 44 ? char16_t(0xFF66) : char16_t(0xFF9D);
  }
  return full;  // ヰ and ヱ have no half-width form
}

void Kana(uint32_t n, bool iroha, bool half, Out& out) {
  if (n == 0) return out.Put(half ? char16_t(u'0') : char16_t(0xFF10));
  char16_t c = iroha ? kIroha[(n - 1) % kIrohaCount] : kGojuon[(n - 1) % kGojuonCount];
  out.Put(half ? HalfWidth(c) : c);
}

}  // namespace

uint32_t FormatNumberText(uint8_t format, uint32_t n, char16_t* text, uint32_t capacity) {
  if (capacity == 0 || !text) return 0;
  Out out{text, capacity};
  switch (format) {
    case 1: Roman(n, true, out); break;
    case 2: Roman(n, false, out); break;
    case 3: Letters(n, 'A', out); break;
    case 4: Letters(n, 'a', out); break;
    case 5: Ordinal(n, out); break;
    case 6: CardinalWords(n, out); break;
    case 7: OrdinalWords(n, out); break;
    case 10:
    case 17: KanjiDigits(n, out); break;
    case 11: n ? KanjiNumeral(n, false, out) : out.Put(kKanjiDigits[0]); break;
    case 16: n ? KanjiNumeral(n, true, out) : out.Put(kFormalDigits[0]); break;
    case 12: Kana(n, false, true, out); break;
    case 13: Kana(n, true, true, out); break;
    case 20: Kana(n, false, false, out); break;
    case 21: Kana(n, true, false, out); break;
    case 14: {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%u", unsigned(n));
      for (const char* p = digits; *p; ++p) out.Put(char16_t(0xFF10 + (*p - '0')));
      break;
    }
    case 18:
      if (n >= 1 && n <= 20)
        out.Put(char16_t(0x2460 + n - 1));
      else
        Decimal(n, out);
      break;
    case 22:
      if (n < 10) out.Put(u'0');
      Decimal(n, out);
      break;
    default: Decimal(n, out); break;
  }
  text[out.length] = 0;
  return out.length;
}

}  // namespace docconv
