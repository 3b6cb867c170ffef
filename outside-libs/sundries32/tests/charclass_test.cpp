// The word class of ordinal 41 as the edit engine's word scans ask it.
#include <gtest/gtest.h>

#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace {

TEST(SundriesCharClass, WordClassHoldsLettersDigitsKanaAndIdeographs) {
  // Looking the function up by its ordinal tests the export table along with the classification
  // itself.
  auto test = reinterpret_cast<int (*)(WCHAR, DWORD)>(GetProcAddress(LoadLibraryA("sundries32.dll"), MAKEINTRESOURCEA(41)));
  ASSERT_NE(test, nullptr);
  // The first 18 units run from A to 々. The last character lies outside the 16-bit range and takes
  // two units, so the cut leaves its pair out, and line by line a half never reaches this loop.
  for (char16_t c : std::u16string(u"Az09_éŽΩжＡｚ０ｱあアー漢々\U0002000B").substr(0, 18))
    EXPECT_TRUE(test(c, SUN_CLASS_WORD)) << static_cast<unsigned>(c);
  for (char16_t c : std::u16string(u" .,\t\r\n-(×÷、。・（\u3000!\x7F"))
    EXPECT_FALSE(test(c, SUN_CLASS_WORD)) << static_cast<unsigned>(c);
  // 0xD840 is the leading unit of the pair for U+2000B, the character cut from the list above.
  EXPECT_FALSE(test(0xD840, SUN_CLASS_WORD));  // half a pair
  // The second argument is a bit mask: the same letter answers yes to 0x2 and no to 0x1.
  EXPECT_TRUE(test(u'a', 0x2));
  EXPECT_FALSE(test(u'a', 0x1));
  EXPECT_TRUE(test(u'、', 0x400));
  EXPECT_TRUE(test(u' ', 0x200));
}

TEST(SundriesCharClass, KindsTellDoubleByteFromSingleByteText) {
  auto kind = reinterpret_cast<int (*)(WCHAR)>(GetProcAddress(LoadLibraryA("sundries32.dll"), MAKEINTRESOURCEA(42)));
  ASSERT_NE(kind, nullptr);
  // Kana give 1, ideographs 2, the other double-byte characters 3, and single-byte text,
  // half-width katakana included, 4. Blanks and half a pair give 0.
  struct {
    char16_t c;
    int want;
  } cases[] = {{u'あ', 1}, {u'ア', 1}, {u'ー', 1}, {u'漢', 2}, {u'々', 2}, {u'、', 3}, {u'Ａ', 3}, {u'Ω', 3},
               {u'─', 3},  {u'A', 4},  {u'~', 4},  {u'é', 4}, {u'ｱ', 4},  {u'\t', 0}, {u' ', 0}, {u'\u3000', 0},
               {char16_t(0xD840), 0}};
  for (auto& c : cases) EXPECT_EQ(kind(c.c), c.want) << static_cast<unsigned>(c.c);
}

// Ordinal 2 as the text entry's reading asks it: 129 characters into a 130-unit buffer, flag 8.
TEST(SundriesCharClass, ReadingsBecomeFullWidthKatakana) {
  auto convert =
      reinterpret_cast<int (*)(WCHAR*, const WCHAR*, int, DWORD)>(GetProcAddress(LoadLibraryA("sundries32.dll"), MAKEINTRESOURCEA(2)));
  ASSERT_NE(convert, nullptr);
  struct {
    std::u16string in, want;
  } cases[] = {{u"やまだ", u"ヤマダ"},        {u"ﾔﾏﾀﾞ ﾀﾛｳ", u"ヤマダ タロウ"}, {u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u"パピプペポ"},
               {u"ﾂﾞﾃﾞﾄﾞﾁﾞ", u"ヅデドヂ"},    {u"ｳﾞｧ", u"ヴァ"},               {u"ｱﾞﾏﾟ", u"ア゛マ゜"},
               {u"｡｢｣､･ｰ", u"。「」、・ー"}, {u"ゔぁ", u"ヴァ"},                 {u"山田ABC", u"山田ABC"}};
  for (auto& c : cases) {
    WCHAR out[130];
    // The limit excludes the terminator, hence 129 for 130 units. The result counts units written:
    // ﾔﾏﾀﾞ ﾀﾛｳ has 8 and returns 7, because ﾀﾞ joins into one ダ.
    int n = convert(out, reinterpret_cast<const WCHAR*>(c.in.c_str()), 129, 8);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), c.want);
    EXPECT_EQ(n, static_cast<int>(c.want.size()));
  }
  // The bound: 129 characters and the terminator, never more.
  std::u16string longText(200, u'あ');
  WCHAR out[131];
  // A marker just past the permitted 130 units shows whether the call writes beyond them.
  out[130] = 0x1234;
  EXPECT_EQ(convert(out, reinterpret_cast<const WCHAR*>(longText.c_str()), 129, 8), 129);
  EXPECT_EQ(out[129], 0);
  EXPECT_EQ(out[130], 0x1234);
  EXPECT_EQ(out[128], u'ア');
  // Without the flag the text is copied as it is.
  EXPECT_EQ(convert(out, reinterpret_cast<const WCHAR*>(u"ﾔやヤ"), 129, 0), 3);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(out)), u"ﾔやヤ");
}

}  // namespace
