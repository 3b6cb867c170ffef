/*
 * Loads the built library at run time and calls its exports through function pointers, with the
 * registry as the only channel for input and stored results. The tests put values under the
 * machine's or the user's root, call an export, and check the returned number and text or read the
 * registry back. A last test calls the field scan directly. Order matters where the per-user
 * switch is involved, as the library remembers it after the first successful read.
 */
#include <gtest/gtest.h>

#include <string>

#include "pel/testing.h"
#include "setupenv.h"
#include "win32/errors.h"
#include "win32/library.h"
#include "win32/owned.h"
#include "win32/registry.h"

namespace {

using GetCaption = int (*)(int, char*, char*);
using GetUserName = int (*)(char*);
using SetCaption = int (*)(const char*, const char*, int);

// Loads the library for the length of one test. The pointers that By returns are valid only while
// this object lives.
struct Library {
  HMODULE module = LoadLibraryA(pel::testing::BinPath("libsetupenv.so").c_str());
  ~Library() {
    if (module) FreeLibrary(module);
  }
  template <class F>
  F By(const char* name, WORD ordinal) {
    F byName = reinterpret_cast<F>(GetProcAddress(module, name));
    F byOrdinal = reinterpret_cast<F>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal)));
    // Two null pointers would also be equal, so the tests check the returned pointers themselves
    // before relying on them.
    EXPECT_EQ(byName, byOrdinal) << name;
    return byName;
  }
};

const char kList[] = "Software\\Pellucrane\\Common\\SETUP\\ExeFileCaption";

void Put(HKEY root, const char* path, const char* name, const std::string& value) {
  pel::win32::UniqueKey key;
  // A failed assertion leaves this helper only; the calling test runs on.
  ASSERT_EQ(RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.put(), nullptr), ERROR_SUCCESS);
  RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>(value.size() + 1));
}

TEST(Setupenv, CaptionEntriesAreReadAndAddedOnce) {
  Library lib;
  ASSERT_NE(lib.module, nullptr);
  auto get = lib.By<GetCaption>("SetupenvcoreGetExeCaption", 1);
  auto set = lib.By<SetCaption>("SetupenvSetExeCaption", 3);
  // The pointers are called right away, so a missing export has to stop the test here.
  ASSERT_TRUE(get && set);
  // 80 bytes for the longest field, and the null.
  char a[81], b[81];
  EXPECT_EQ(get(0, a, b), 0);  // no list yet
  EXPECT_EQ(set("a", "b", 1), 1);
  // Compared as the whole entry "A,B,2" with the stored "a,b,2", so nothing is added.
  EXPECT_EQ(set("A", "B", 1), 1);  // the same entry without regard to case
  EXPECT_EQ(get(0, a, b), 2);
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b");
  // Without the mark the entry is "a,b", which is not equal to "a,b,2" and goes to number 1.
  EXPECT_EQ(set("a", "b", 0), 1);  // differs: a second value
  EXPECT_EQ(get(1, a, b), 1);
  // regtool shows what was written.
  pel::testing::ScratchDir dir("setupenv");
  // A separate program reads the value, so the check does not depend on the library's own reader.
  pel::testing::ProgramRun run = pel::testing::RunCaptured(
      {pel::testing::BinPath("regtool"), "get", std::string("HKLM\\") + kList, "0"}, dir.path());
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("a,b,2"), std::string::npos) << run.out;

  struct Case {
    const char* stored;
    int result;
    const char* first;
    const char* second;
  } cases[] = {
      {"x,,y", 1, "x", "y"},          // two commas are one separator
      {",x,y,3", 1, "x", "y"},        // a third field other than 2
      {"x,y,2", 2, "x", "y"},
      {"only", 0, "only", ""},        // one text
      {"表\\,y", 1, "表\\", "y"},      // a trail byte 0x5C is no separator
  };
  for (const Case& c : cases) {
    Put(HKEY_LOCAL_MACHINE, kList, "5", c.stored);
    // Cleared so that an output the call leaves alone reads as empty, as second does for "only".
    a[0] = b[0] = '\0';
    EXPECT_EQ(get(5, a, b), c.result) << c.stored;
    EXPECT_STREQ(a, c.first) << c.stored;
    EXPECT_STREQ(b, c.second) << c.stored;
  }
  // 84 characters and the null need 85 bytes, one more than the reader's buffer.
  Put(HKEY_LOCAL_MACHINE, kList, "6", std::string(84, 'x'));  // too long for the entry buffer
  EXPECT_EQ(get(6, a, b), 0);
  // 50 + 1 + 40 is 91 bytes, so the entry is refused before the list is searched.
  EXPECT_EQ(set(std::string(50, 'x').c_str(), std::string(40, 'y').c_str(), 0), 0);  // over 83 bytes
}

TEST(Setupenv, ThePerUserSwitchReadsTheMachineRootAndWritesTheUsersAtTheFirstFreeNumber) {
  pel::win32::UniqueKey flag;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\UserCstFlag", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, flag.put(), nullptr),
            ERROR_SUCCESS);
  // The switch has to be in place before the library's first call, which reads and keeps it.
  DWORD one = 1;
  RegSetValueExA(flag.get(), "Flag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  Put(HKEY_LOCAL_MACHINE, kList, "0", "m,n");
  Library lib;
  auto get = lib.By<GetCaption>("SetupenvcoreGetExeCaption", 1);
  auto set = lib.By<SetCaption>("SetupenvSetExeCaption", 3);
  auto user = lib.By<GetUserName>("SetupenvcoreGetTavrelUserName", 2);
  char a[81], b[81];
  // The user's root has no list yet, so the entry comes from the machine's.
  EXPECT_EQ(get(0, a, b), 1);
  EXPECT_STREQ(a, "m");
  // The machine's "0" counts as taken, so the new entry gets number 1, under the user's root.
  EXPECT_EQ(set("p", "q", 0), 1);
  pel::win32::UniqueKey key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kList, 0, KEY_READ, key.put()), ERROR_SUCCESS);
  char value[32] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key.get(), "1", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "p,q");
  // The machine's entry was only read, not copied to the user's root.
  EXPECT_NE(RegQueryValueExA(key.get(), "0", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);

  char name[64];
  EXPECT_EQ(user(name), 0);
  Put(HKEY_CURRENT_USER, "Software\\Pellucrane\\Common\\Wayleaf\\Profile", "CurrentProfile", "std");
  // The fallback works for each value on its own: the profile comes from the user's root, the name
  // from the machine's.
  Put(HKEY_LOCAL_MACHINE, "Software\\Pellucrane\\Common\\Wayleaf\\Profile\\std", "UserName", "山田");
  EXPECT_EQ(user(name), 1);
  EXPECT_STREQ(name, "山田");
  // Eight characters leave no room for the null in the 8-byte profile buffer.
  Put(HKEY_CURRENT_USER, "Software\\Pellucrane\\Common\\Wayleaf\\Profile", "CurrentProfile", "toolong8");
  EXPECT_EQ(user(name), 0);
}

TEST(Setupenv, ARelativeKeyPathWithEightBackslashesIsRefused) {
  Library lib;
  auto user = lib.By<GetUserName>("SetupenvcoreGetTavrelUserName", 2);
  ASSERT_NE(user, nullptr);
  const char profiles[] = "Software\\Pellucrane\\Common\\Wayleaf\\Profile";
  char name[64];
  // "\Common\Wayleaf\Profile" (three backslashes), the joining one and the profile name's:
  // seven are taken, eight refused.
  Put(HKEY_LOCAL_MACHINE, (std::string(profiles) + "\\a\\b\\c\\d").c_str(), "UserName", "seven");
  // 3 + 1 + 3 backslashes make seven.
  Put(HKEY_LOCAL_MACHINE, profiles, "CurrentProfile", "a\\b\\c\\d");
  EXPECT_EQ(user(name), 1);
  EXPECT_STREQ(name, "seven");
  // 3 + 1 + 4 make eight. Both profile names have 7 characters and fit the buffer, so the count of
  // backslashes alone decides.
  Put(HKEY_LOCAL_MACHINE, profiles, "CurrentProfile", "\\a\\b\\c\\");
  EXPECT_EQ(user(name), 0);
}

TEST(Setupenv, FieldsEndAtEightyBytesWithoutCuttingACharacter) {
  using Scan = std::vector<std::string>;
  // The leading comma gives no empty field. The 85 letters split into 80 and 5 without a comma
  // between them.
  EXPECT_EQ(setupenv::ScanFields(("," + std::string(85, 'a') + ",b").c_str()),
            (Scan{std::string(80, 'a'), "aaaaa", "b"}));
  // After 79 bytes one is left, but the character needs more, so it moves whole to the next field.
  EXPECT_EQ(setupenv::ScanFields(std::string(79, 'a').append("表").c_str()), (Scan{std::string(79, 'a'), "表"}));
  // Commas alone give no fields at all.
  EXPECT_EQ(setupenv::ScanFields(",,,"), Scan{});
}

}  // namespace
