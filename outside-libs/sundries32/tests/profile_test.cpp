// Profile functions against the layer's registry: null keys, the settings root, strings that
// were stored without their terminator.
#include <gtest/gtest.h>

#include "sundries32/sundries32.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

TEST(SundriesProfile, NullKeysAreRefused) {
  char buf[8] = "x";
  int v = 3;
  EXPECT_EQ(SunProfileGetString(nullptr, nullptr, "a", buf, sizeof buf, "d"), 0);
  EXPECT_STREQ(buf, "d");
  EXPECT_EQ(SunProfileGetInt(nullptr, nullptr, "a", &v, 9), 0);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(SunProfileWriteInt(nullptr, "s", "a", 1), 0);
  EXPECT_EQ(SunProfileOpenSubKey(nullptr, "s"), nullptr);
  EXPECT_EQ(SunProfileOpen("x", nullptr), 0);
  SunProfileClose(nullptr);
}

TEST(SundriesProfile, UnterminatedStringAndWrongTypes) {
  HKEY key = nullptr;
  ASSERT_NE(SunProfileOpen("Test", &key), 0);
  // Another writer stored a string without its terminator, and a number as a string.
  ASSERT_EQ(RegSetValueExA(key, "raw", 0, REG_SZ, reinterpret_cast<const BYTE*>("abc"), 3), ERROR_SUCCESS);
  char buf[8];
  EXPECT_EQ(SunProfileGetString(key, nullptr, "raw", nullptr, 0, nullptr), 4);
  EXPECT_EQ(SunProfileGetString(key, nullptr, "raw", buf, sizeof buf, nullptr), 4);
  EXPECT_STREQ(buf, "abc");
  int v = 0;
  EXPECT_EQ(SunProfileGetInt(key, nullptr, "raw", &v, 5), 0);
  EXPECT_EQ(v, 5);
  SunProfileClose(key);
  HKEY direct = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Test", 0, KEY_READ, &direct), ERROR_SUCCESS);
  RegCloseKey(direct);
}

}  // namespace
