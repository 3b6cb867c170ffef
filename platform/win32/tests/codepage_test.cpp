#include <gtest/gtest.h>

#include "win32/codepage.h"

TEST(Cp932, ConvertsBothWaysAndRefusesBrokenText) {
  std::string sjis = "\x95\x5C\x8E\xA6";  // 表示
  auto utf8 = pel::cp932::ToUtf8(sjis);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(*utf8, "\xE8\xA1\xA8\xE7\xA4\xBA");
  EXPECT_EQ(pel::cp932::FromUtf8(*utf8), sjis);
  EXPECT_FALSE(pel::cp932::ToUtf8("\x81\x7F"));
  EXPECT_EQ(pel::cp932::ToUtf8Lossy("a\x81\x7F" "b"), "a\xEF\xBF\xBD\x7F" "b");
}
