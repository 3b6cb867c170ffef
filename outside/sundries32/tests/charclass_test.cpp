// The word class of ordinal 41 as the edit engine's word scans ask it.
#include <gtest/gtest.h>

#include "sundries32/sundries32.h"
#include "win32/windows.h"

namespace {

TEST(SundriesCharClass, WordClassHoldsLettersDigitsKanaAndIdeographs) {
  auto test = reinterpret_cast<int (*)(WCHAR, DWORD)>(GetProcAddress(LoadLibraryA("sundries32.dll"), MAKEINTRESOURCEA(41)));
  ASSERT_NE(test, nullptr);
  for (char16_t c : std::u16string(u"Az09_éŽΩжＡｚ０ｱあアー漢々\U0002000B").substr(0, 18))
    EXPECT_TRUE(test(c, SUN_CLASS_WORD)) << static_cast<unsigned>(c);
  for (char16_t c : std::u16string(u" .,\t\r\n-(×÷、。・（\u3000!\x7F"))
    EXPECT_FALSE(test(c, SUN_CLASS_WORD)) << static_cast<unsigned>(c);
  EXPECT_FALSE(test(0xD840, SUN_CLASS_WORD));  // half a pair
  EXPECT_TRUE(test(u'a', 0x2));
  EXPECT_FALSE(test(u'a', 0x1));
  EXPECT_TRUE(test(u'、', 0x400));
  EXPECT_TRUE(test(u' ', 0x200));
}

}  // namespace
