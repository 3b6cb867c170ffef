// Number texts for every format code, the word processor's own spellings and limits included,
// and the buffer bound for formats that repeat characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numberformat.h"

namespace {

using docconv::FormatNumberText;

std::u16string Format(uint8_t code, uint32_t n, uint32_t capacity = 1024) {
  std::vector<char16_t> buffer(capacity + 1, char16_t(0xAAAA));
  uint32_t length = FormatNumberText(code, n, buffer.data(), capacity);
  EXPECT_LT(length, capacity);
  EXPECT_EQ(buffer[length], 0);
  EXPECT_EQ(buffer[capacity], char16_t(0xAAAA)) << "wrote past the buffer";
  return std::u16string(buffer.data(), length);
}

struct Case {
  uint8_t code;
  uint32_t number;
  std::u16string text;
};

TEST(DocconvNumberFormat, EveryFormat) {
  const Case cases[] = {
      // roman: no upper limit, zero is empty, the number is folded to 15 bits first
      {1, 1994, u"MCMXCIV"}, {2, 4, u"iv"}, {1, 0, u""}, {1, 4000, u"MMMM"},
      {2, 3999, u"mmmcmxcix"}, {1, 0x8000 + 3, u"IV"},
      // letters
      {3, 0, u"A"}, {3, 1, u"A"}, {3, 26, u"Z"}, {3, 27, u"AA"}, {3, 28, u"BB"},
      {4, 52, u"zz"}, {4, 53, u"aaa"},
      // ordinal digits: only 11 to 19 are teens
      {5, 13, u"13th"}, {5, 22, u"22nd"}, {5, 111, u"111st"}, {5, 112, u"112nd"},
      {5, 0, u"0th"}, {5, 3, u"3rd"},
      // cardinal words
      {6, 0, u"Zero"}, {6, 1000, u"One thousand"}, {6, 40, u"Fourty"}, {6, 45, u"Fourty-five"},
      {6, 2021, u"Two thousand twenty-one"}, {6, 115, u"One hundred fifteen"},
      {6, 999999, u"Nine hundred ninety-nine thousand nine hundred ninety-nine"},
      {6, 1000000, u""}, {6, 1234567, u""},
      // ordinal words
      {7, 0, u"Zeroth"}, {7, 1, u"First"}, {7, 12, u"Twelveth"}, {7, 20, u"Twentyth"},
      {7, 21, u"Twenty-first"}, {7, 30, u"Thirtyth"}, {7, 101, u"One hundred first"},
      {7, 1001, u"One thousand first"}, {7, 1101, u"One thousand one hundred first"},
      {7, 1000, u"One thousandth"}, {7, 5, u"Fifth"}, {7, 2000000, u""},
      // kanji digits, no place words
      {10, 105, u"一〇五"}, {17, 0, u"〇"}, {10, 99999, u"九九九九九"},
      // kanji numerals
      {11, 11, u"十一"}, {11, 10, u"十"}, {11, 10000, u"一万"}, {11, 1234, u"千二百三十四"},
      {11, 0, u"〇"}, {11, 20305, u"二万三百五"},
      {16, 1234, u"壱阡弐百参拾四"}, {16, 1000, u"壱阡"}, {16, 100, u"壱百"},
      {16, 1100, u"壱阡百"}, {16, 10, u"壱拾"}, {16, 110, u"壱百拾"}, {16, 10000, u"壱萬"},
      {11, 120000, u"十二万"},
      // kana sequences repeat after their last entry
      {12, 1, u"ｱ"}, {12, 47, u"ｱ"}, {12, 45, u"ｦ"}, {12, 46, u"ﾝ"}, {13, 49, u"ｲ"},
      {13, 25, u"ヰ"}, {20, 0, u"０"}, {20, 46, u"ン"}, {21, 1, u"イ"}, {21, 48, u"ン"},
      {12, 0, u"0"}, {13, 0, u"0"},
      // full-width digits, circled numbers, leading zero
      {14, 0, u"０"}, {14, 305, u"３０５"}, {18, 20, u"⑳"}, {18, 1, u"①"}, {18, 21, u"21"},
      {18, 0, u"0"}, {22, 7, u"07"}, {22, 12, u"12"}, {22, 0, u"00"},
      // anything else is decimal
      {0, 42, u"42"}, {9, 42, u"42"}, {200, 4294967295u, u"4294967295"}, {23, 0, u"0"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.code, c.number), c.text) << "code " << int(c.code) << " number " << c.number;
}

TEST(DocconvNumberFormat, RepeatingFormatsStopAtTheBuffer) {
  // Letters repeat (n − 1) / 26 + 1 times and roman numerals put one M per thousand.
  EXPECT_EQ(Format(3, 4294967295u, 8), u"UUUUUUU");
  EXPECT_EQ(Format(1, 4294967295u, 5).size(), 4u);
  EXPECT_EQ(Format(6, 777777, 4), u"Sev");
  EXPECT_EQ(Format(0, 123456, 3), u"12");
  char16_t one[1] = {0x55};
  EXPECT_EQ(FormatNumberText(5, 1, one, 1), 0u);
  EXPECT_EQ(one[0], 0);
}

}  // namespace
