#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

using pel::registry::Key;
using pel::registry::Value;

namespace {

// A key opened with full access below HKEY_CURRENT_USER, closed at the end of the test.
class OpenKey {
 public:
  explicit OpenKey(const char* path, HKEY parent = HKEY_CURRENT_USER) {
    EXPECT_EQ(RegCreateKeyExA(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr), ERROR_SUCCESS)
        << path;
  }
  ~OpenKey() { RegCloseKey(key_); }
  operator HKEY() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

void CreateKey(HKEY parent, const char* path) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(parent, path, &key), ERROR_SUCCESS) << path;
  RegCloseKey(key);
}

LONG Set(HKEY key, const char* name, DWORD type, const std::string& data) {
  return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                        static_cast<DWORD>(data.size()));
}

LONG SetText(HKEY key, const char* name, const std::string& text) { return Set(key, name, REG_SZ, text + '\0'); }

// Type and readable bytes of a value, or the error code in `rc`.
struct Read {
  LONG rc;
  DWORD type;
  std::string data;
};

Read Query(HKEY key, const char* name) {
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  if (rc != ERROR_SUCCESS) return {rc, 0, {}};
  std::string data(size, '\x7F');
  rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size);
  data.resize(size);
  return {rc, type, data};
}

std::vector<std::string> SubkeyNames(HKEY key) {
  std::vector<std::string> names;
  char name[300];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, size);
  }
  return names;
}

std::vector<std::string> ValueNames(HKEY key) {
  std::vector<std::string> names;
  char name[300];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LONG rc = RegEnumValueA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc != ERROR_SUCCESS) {
      EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
      break;
    }
    names.emplace_back(name, size);
  }
  return names;
}

using Names = std::vector<std::string>;

}  // namespace

TEST(Registry, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
  OpenKey db("Names\\Pellucrane\\DataBase");
  HKEY again;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "NAMES\\pellucrane\\Database", 0, nullptr, 0, KEY_READ, nullptr,
                            &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);
  OpenKey software("names");
  EXPECT_EQ(SubkeyNames(software), Names{"Pellucrane"});

  ASSERT_EQ(SetText(db, "Name", "first"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(db, "NAME", "second"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(db), Names{"Name"});
  EXPECT_EQ(Query(db, "nAmE").data, std::string("second\0", 7));

  // Letters beyond ASCII fold as Windows folds them; "表" ends in 0x5C, which is no separator.
  OpenKey wide("ａｂｃ\\α\\表示");
  HKEY same;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "ＡＢＣ\\Α\\表示", 0, KEY_READ, &same), ERROR_SUCCESS);
  RegCloseKey(same);
  OpenKey greek("ａｂｃ\\α");
  EXPECT_EQ(SubkeyNames(greek), Names{"表示"});
}

TEST(Registry, EnumeratesInCreationOrder) {
  OpenKey key("Software\\Order");
  for (const char* name : {"b", "a", "c"}) CreateKey(key, name);
  EXPECT_EQ(SubkeyNames(key), (Names{"b", "a", "c"}));

  for (const char* name : {"z", "y", "x"}) ASSERT_EQ(SetText(key, name, name), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "z", "again"), ERROR_SUCCESS);  // an update keeps its place
  ASSERT_EQ(RegDeleteValueA(key, "y"), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "y", "new"), ERROR_SUCCESS);
  EXPECT_EQ(ValueNames(key), (Names{"z", "x", "y"}));

  ASSERT_EQ(RegDeleteKeyA(key, "B"), ERROR_SUCCESS);
  CreateKey(key, "b");
  EXPECT_EQ(SubkeyNames(key), (Names{"a", "c", "b"}));
}

TEST(Registry, DeleteKeyRefusesSubkeysAndTheTreeDeleteTakesThem) {
  OpenKey key("Software\\Tree\\Inner\\Leaf");
  ASSERT_EQ(SetText(key, "v", "x"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Tree\\Inner\\Leaf"), ERROR_SUCCESS);  // values go along
  OpenKey tree("Software\\Tree");
  CreateKey(tree, "Inner\\Leaf");
  ASSERT_EQ(SetText(tree, "top", "x"), ERROR_SUCCESS);

  // Without a subkey the tree delete empties the key and keeps it.
  ASSERT_EQ(RegDeleteTreeA(tree, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(SubkeyNames(tree).empty());
  EXPECT_TRUE(ValueNames(tree).empty());
  CreateKey(tree, "Inner\\Leaf");
  ASSERT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "software\\TREE"), ERROR_SUCCESS);
  HKEY gone;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Tree", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);

  // The predefined roots cannot be deleted.
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
}

TEST(Registry, EveryTypeRoundTrips) {
  OpenKey key("Software\\Types");
  const Value cases[] = {
      {"none", REG_NONE, ""},
      {"none-bytes", REG_NONE, std::string("\0\x01", 2)},
      {"binary", REG_BINARY, std::string("\0\x01\xFF", 3)},
      {"dword", REG_DWORD, "\x78\x56\x34\x12"},
      {"qword", REG_QWORD, std::string("\x01\0\0\0\0\0\0\x80", 8)},
      {"sz", REG_SZ, std::string("表示 text\0", 10)},
      {"expand", REG_EXPAND_SZ, std::string("%TEMP%\\x\0", 9)},
      {"multi", REG_MULTI_SZ, std::string("a\0表\0\0", 6)},
      {"odd type", 0x12345678, "zz"},
  };
  for (const Value& v : cases) ASSERT_EQ(Set(key, v.name.c_str(), v.type, v.data), ERROR_SUCCESS) << v.name;
  DWORD i = 0;
  for (const Value& v : cases) {
    Read r = Query(key, v.name.c_str());
    EXPECT_EQ(r.rc, ERROR_SUCCESS) << v.name;
    EXPECT_EQ(r.type, v.type) << v.name;
    EXPECT_EQ(r.data, v.data) << v.name;
    char name[32];
    BYTE data[32];
    DWORD nameSize = sizeof name, dataSize = sizeof data, type = 0;
    ASSERT_EQ(RegEnumValueA(key, i++, name, &nameSize, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::string(name, nameSize), v.name);
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), dataSize), v.data) << v.name;
  }
  DWORD dword = 0, size = sizeof dword;
  ASSERT_EQ(RegQueryValueExA(key, "dword", nullptr, nullptr, reinterpret_cast<BYTE*>(&dword), &size), ERROR_SUCCESS);
  EXPECT_EQ(dword, 0x12345678u);
}

TEST(Registry, StringsStoredWithoutTerminatorReadBackTerminated) {
  OpenKey key("Software\\Strings");
  struct Case {
    DWORD type;
    std::string stored, readable;
  };
  const Case cases[] = {
      {REG_SZ, "abc", std::string("abc\0", 4)},
      {REG_SZ, "", std::string("\0", 1)},
      {REG_SZ, std::string("\0", 1), std::string("\0", 1)},
      {REG_SZ, std::string("abc\0", 4), std::string("abc\0", 4)},
      {REG_SZ, "表示", std::string("表示\0", 5)},
      {REG_EXPAND_SZ, "%X%", std::string("%X%\0", 4)},
      {REG_MULTI_SZ, std::string("a\0b", 3), std::string("a\0b\0\0", 5)},
      {REG_MULTI_SZ, std::string("a\0b\0", 4), std::string("a\0b\0\0", 5)},
      {REG_MULTI_SZ, "", std::string("\0", 1)},
      {REG_MULTI_SZ, std::string("a\0\0", 3), std::string("a\0\0", 3)},
      {REG_BINARY, "abc", "abc"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Set(key, "v", c.type, c.stored), ERROR_SUCCESS);
    Read r = Query(key, "v");
    EXPECT_EQ(r.data, c.readable) << c.type << " " << c.stored;
    DWORD longest = 0;
    ASSERT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longest,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(longest, c.readable.size());
    Key tree;
    ASSERT_EQ(pel::registry::ReadTree(key, nullptr, &tree), ERROR_SUCCESS);
    EXPECT_EQ(tree.values.at(0).data, c.stored);  // the tree interface gives the bytes as stored
  }

  // A buffer that holds the stored bytes but not the added terminator asks for more.
  ASSERT_EQ(Set(key, "v", REG_SZ, "abc"), ERROR_SUCCESS);
  char buffer[4] = {'-', '-', '-', '-'};
  DWORD size = 3;
  EXPECT_EQ(RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(std::string(buffer, 4), "----");
}

TEST(Registry, MoreDataGivesTheNeededSize) {
  OpenKey key("Software\\Sizes");
  CreateKey(key, "SubkeyName");
  ASSERT_EQ(SetText(key, "ValueName", "0123456789"), ERROR_SUCCESS);

  DWORD size = 0, type = 0;
  EXPECT_EQ(RegQueryValueExA(key, "ValueName", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 11u);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  BYTE data[32];
  size = 5;
  EXPECT_EQ(RegQueryValueExA(key, "ValueName", nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);

  char name[32];
  DWORD nameSize = sizeof name;
  size = 5;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 11u);
  nameSize = 9;  // "ValueName" without room for its terminator
  size = sizeof data;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &nameSize, nullptr, nullptr, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(nameSize, 10u);

  nameSize = 10;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  EXPECT_EQ(nameSize, 11u);
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 10), ERROR_MORE_DATA);
  EXPECT_EQ(RegEnumKeyA(key, 0, name, 11), ERROR_SUCCESS);
  EXPECT_STREQ(name, "SubkeyName");
}

TEST(Registry, MissingKeysAndValuesAreNotFound) {
  OpenKey key("Software\\Present");
  HKEY h = reinterpret_cast<HKEY>(1);
  EXPECT_EQ(RegOpenKeyExA(key, "Absent", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(RegOpenKeyExA(key, "Absent", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);  // opening did not create it
  EXPECT_EQ(Query(key, "absent").rc, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Query(key, nullptr).rc, ERROR_FILE_NOT_FOUND);  // no default value yet
  EXPECT_EQ(RegDeleteValueA(key, "absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(key, "Absent"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeA(key, "Absent"), ERROR_FILE_NOT_FOUND);
  char name[8];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  // The default value is the one with the empty name.
  ASSERT_EQ(SetText(key, nullptr, "default"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "").data, std::string("default\0", 8));
  EXPECT_EQ(ValueNames(key), Names{""});
  EXPECT_EQ(RegDeleteValueA(key, ""), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, nullptr).rc, ERROR_FILE_NOT_FOUND);
}

TEST(Registry, BadArgumentsGiveWin32Codes) {
  OpenKey key("Software\\Args");
  HKEY closed;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_READ, &closed), ERROR_SUCCESS);
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  HKEY out;
  BYTE data[8];
  DWORD size = sizeof data, reserved = 0;
  char name[8];
  const std::string key255(255, 'k'), key256(256, 'k'), value16383(16383, 'v'), value16384(16384, 'v');
  const std::string deep = [] {
    std::string p = "d";
    for (int i = 1; i < 512; ++i) p += "\\d";
    return p;
  }();

  struct Case {
    const char* what;
    std::function<LONG()> call;
    LONG expected;
  };
  const Case cases[] = {
      {"closed handle", [&] { return Query(closed, "x").rc; }, ERROR_INVALID_HANDLE},
      {"null handle", [&] { return RegOpenKeyExA(nullptr, "x", 0, KEY_READ, &out); }, ERROR_INVALID_HANDLE},
      {"unknown handle", [&] { return SetText(reinterpret_cast<HKEY>(0x12345678), "x", "y"); }, ERROR_INVALID_HANDLE},
      {"kernel-range handle", [&] { return RegCloseKey(reinterpret_cast<HKEY>(4)); }, ERROR_INVALID_HANDLE},
      {"unsupported root", [&] { return Query(HKEY_PERFORMANCE_DATA, "x").rc; }, ERROR_INVALID_HANDLE},
      {"wider than 32 bits",
       [&] { return RegOpenKeyExA(reinterpret_cast<HKEY>(0x180000001ull), "", 0, KEY_READ, &out); },
       ERROR_INVALID_HANDLE},
      {"closing twice", [&] { return RegCloseKey(closed); }, ERROR_INVALID_HANDLE},
      {"null result (open)", [&] { return RegOpenKeyExA(key, "", 0, KEY_READ, nullptr); }, ERROR_INVALID_PARAMETER},
      {"null result (create)",
       [&] { return RegCreateKeyExA(key, "x", 0, nullptr, 0, KEY_READ, nullptr, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"null result (old open)", [&] { return RegOpenKeyA(key, "x", nullptr); }, ERROR_INVALID_PARAMETER},
      {"null subkey (create)",
       [&] { return RegCreateKeyExA(key, nullptr, 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"null subkey (delete)", [&] { return RegDeleteKeyA(key, nullptr); }, ERROR_INVALID_PARAMETER},
      {"data without size", [&] { return RegQueryValueExA(key, "x", nullptr, nullptr, data, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"reserved (query)", [&] { return RegQueryValueExA(key, "x", &reserved, nullptr, data, &size); },
       ERROR_INVALID_PARAMETER},
      {"null data with a size", [&] { return RegSetValueExA(key, "x", 0, REG_BINARY, nullptr, 4); }, ERROR_NOACCESS},
      {"null name (enum key)", [&] { return RegEnumKeyExA(key, 0, nullptr, &size, nullptr, nullptr, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"null size (enum value)",
       [&] { return RegEnumValueA(key, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"class without size",
       [&] {
         return RegQueryInfoKeyA(key, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
       },
       ERROR_INVALID_PARAMETER},
      {"null tree", [&] { return pel::registry::ReadTree(key, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
      {"leading backslash",
       [&] { return RegCreateKeyExA(key, "\\x", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr); },
       ERROR_BAD_PATHNAME},
      {"key name of 256", [&] { return RegCreateKeyA(key, key256.c_str(), &out); }, ERROR_INVALID_PARAMETER},
      {"key name of 256 (open)", [&] { return RegOpenKeyA(key, ("a\\" + key256).c_str(), &out); },
       ERROR_INVALID_PARAMETER},
      {"value name of 16384", [&] { return SetText(key, value16384.c_str(), "x"); }, ERROR_INVALID_PARAMETER},
      {"value name of 16384 (query)", [&] { return Query(key, value16384.c_str()).rc; }, ERROR_INVALID_PARAMETER},
      {"513 levels", [&] { return RegCreateKeyA(HKEY_LOCAL_MACHINE, (deep + "\\d").c_str(), &out); },
       ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.what;

  // At the limits everything works.
  ASSERT_EQ(RegCreateKeyA(key, key255.c_str(), &out), ERROR_SUCCESS);
  RegCloseKey(out);
  ASSERT_EQ(SetText(key, value16383.c_str(), "long"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, value16383.c_str()).data, std::string("long\0", 5));
  ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, deep.c_str(), &out), ERROR_SUCCESS);
  RegCloseKey(out);
  Key tree;
  ASSERT_EQ(pel::registry::ReadTree(HKEY_LOCAL_MACHINE, "d", &tree), ERROR_SUCCESS);
}

TEST(Registry, HandlesKeepTheRightsTheyWereOpenedWith) {
  OpenKey key("Software\\Rights\\Existing");
  HKEY read, write, none;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_READ, &read), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, KEY_WRITE, &write), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Rights", 0, 0, &none), ERROR_SUCCESS);
  HKEY out;
  EXPECT_EQ(SetText(read, "x", "y"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyA(read, "New", &out), ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegCreateKeyA(read, "Existing", &out), ERROR_SUCCESS);  // opening needs no right
  RegCloseKey(out);
  EXPECT_EQ(SetText(write, "x", "y"), ERROR_SUCCESS);
  EXPECT_EQ(Query(write, "x").rc, ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(read, "x").rc, ERROR_SUCCESS);
  char name[16];
  DWORD size = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(write, 0, name, &size, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(write, nullptr), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Query(none, "x").rc, ERROR_ACCESS_DENIED);
  ASSERT_EQ(RegOpenKeyExA(none, "Existing", 0, GENERIC_WRITE, &out), ERROR_SUCCESS);  // generic rights map
  EXPECT_EQ(SetText(out, "x", "y"), ERROR_SUCCESS);
  for (HKEY h : {read, write, none, out}) RegCloseKey(h);
}

TEST(Registry, KeyDeletedByAnotherProcessReportsKeyDeleted) {
  OpenKey key("Software\\Doomed");
  OpenKey inner("Inner", key);
  ASSERT_EQ(SetText(key, "v", "x"), ERROR_SUCCESS);
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("win32_registry_peer"), "deltree", "Software\\Doomed"}),
            0);
  HKEY out;
  EXPECT_EQ(Query(key, "v").rc, ERROR_KEY_DELETED);
  EXPECT_EQ(SetText(inner, "v", "x"), ERROR_KEY_DELETED);
  EXPECT_EQ(RegCreateKeyA(key, "Sub", &out), ERROR_KEY_DELETED);
  // A new key of the same name is another key.
  OpenKey reborn("Software\\Doomed");
  ASSERT_EQ(SetText(reborn, "v", "new"), ERROR_SUCCESS);
  EXPECT_EQ(Query(key, "v").rc, ERROR_KEY_DELETED);
}

TEST(Registry, HandleValuesFit32BitFields) {
  OpenKey key("Software\\Handles");
  uintptr_t value = reinterpret_cast<uintptr_t>(static_cast<HKEY>(key));
  EXPECT_LT(value, uintptr_t{1} << 31);
  EXPECT_EQ(value % 4, 0u);
  HKEY back = static_cast<HKEY>(ULongToHandle(HandleToULong(key)));
  EXPECT_EQ(SetText(back, "x", "y"), ERROR_SUCCESS);
  // A predefined key read back from a 32-bit field, with either extension.
  for (HKEY root : {static_cast<HKEY>(ULongToHandle(HandleToULong(HKEY_CURRENT_USER))),
                    static_cast<HKEY>(LongToHandle(HandleToLong(HKEY_CURRENT_USER)))}) {
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(root, "software\\handles", 0, KEY_READ, &h), ERROR_SUCCESS);
    EXPECT_EQ(Query(h, "X").rc, ERROR_SUCCESS);
    RegCloseKey(h);
  }
  // Closing a predefined key is a no-op; the old calls hand back the key itself for no subkey.
  EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  HKEY same;
  ASSERT_EQ(RegOpenKeyA(key, nullptr, &same), ERROR_SUCCESS);
  EXPECT_EQ(same, static_cast<HKEY>(key));
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "", &same), ERROR_SUCCESS);
  EXPECT_EQ(same, HKEY_CURRENT_USER);
}

TEST(Registry, QueryInfoAndEnumerationReportClassesAndLengths) {
  HKEY box;
  char cls[] = "VADUDI";
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Info\\表示キー", 0, cls, 0, KEY_ALL_ACCESS, nullptr, &box,
                            nullptr),
            ERROR_SUCCESS);
  RegCloseKey(box);
  OpenKey info("Software\\Info", HKEY_LOCAL_MACHINE);
  CreateKey(info, "ab");
  ASSERT_EQ(SetText(info, "名前", "0123"), ERROR_SUCCESS);
  ASSERT_EQ(Set(info, "b", REG_BINARY, "0123456789"), ERROR_SUCCESS);

  DWORD subKeys, maxSubKey, maxClass, values, maxValueName, maxValue;
  FILETIME written{};
  ASSERT_EQ(RegQueryInfoKeyA(info, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, &maxClass, &values,
                             &maxValueName, &maxValue, nullptr, &written),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSubKey, 8u);  // bytes of "表示キー"
  EXPECT_EQ(maxClass, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxValueName, 4u);
  EXPECT_EQ(maxValue, 10u);
  EXPECT_NE(written.dwHighDateTime, 0u);

  char name[16], className[16];
  DWORD nameSize = sizeof name, classSize = sizeof className;
  ASSERT_EQ(RegEnumKeyExA(info, 0, name, &nameSize, nullptr, className, &classSize, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::string(name, nameSize), "表示キー");
  EXPECT_EQ(std::string(className, classSize), "VADUDI");
  HKEY h;
  ASSERT_EQ(RegOpenKeyExA(info, "表示キー", 0, KEY_READ, &h), ERROR_SUCCESS);
  classSize = 3;
  EXPECT_EQ(RegQueryInfoKeyA(h, className, &classSize, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
            ERROR_MORE_DATA);
  EXPECT_EQ(classSize, 7u);
  RegCloseKey(h);
}

TEST(Registry, TreesAreReadAndMergedWhole) {
  Key tree{"", "", {{"", REG_SZ, std::string("root\0", 5)}}, {}};
  tree.subkeys.push_back({"Child", "Cls", {{"n", REG_DWORD, std::string("\1\0\0\0", 4)}}, {{"Grand", "", {}, {}}}});
  tree.subkeys.push_back({"Second", "", {{"m", REG_BINARY, "xy"}}, {}});
  ASSERT_EQ(pel::registry::WriteTree(HKEY_CURRENT_USER, "Software\\Whole", tree), ERROR_SUCCESS);
  Key read;
  std::vector<std::string> path;
  ASSERT_EQ(pel::registry::ReadTree(HKEY_CURRENT_USER, "SOFTWARE\\WHOLE", &read, pel::registry::kAllLevels, &path),
            ERROR_SUCCESS);
  EXPECT_EQ(path, (std::vector<std::string>{"HKEY_CURRENT_USER", "Software", "Whole"}));
  EXPECT_EQ(read.name, "Whole");
  read.name.clear();
  EXPECT_EQ(read, tree);

  ASSERT_EQ(pel::registry::ReadTree(HKEY_CURRENT_USER, "Software\\Whole", &read, 1), ERROR_SUCCESS);
  EXPECT_EQ(read.subkeys.size(), 2u);
  EXPECT_TRUE(read.subkeys[0].subkeys.empty());

  // A merge adds and updates; a tree with a bad name changes nothing at all.
  Key more{"", "", {{"n", REG_DWORD, std::string("\2\0\0\0", 4)}}, {}};
  ASSERT_EQ(pel::registry::WriteTree(HKEY_CURRENT_USER, "Software\\Whole\\child", more), ERROR_SUCCESS);
  Key bad{"", "", {{"added", REG_SZ, "x"}}, {{"a\\b", "", {}, {}}}};
  EXPECT_EQ(pel::registry::WriteTree(HKEY_CURRENT_USER, "Software\\Whole", bad), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(pel::registry::ReadTree(HKEY_CURRENT_USER, "Software\\Whole", &read), ERROR_SUCCESS);
  tree.subkeys[0].values[0].data = std::string("\2\0\0\0", 4);
  read.name.clear();
  EXPECT_EQ(read, tree);
}

TEST(Registry, LivesPrivatelyInTheStateRoot) {
  OpenKey key("Software\\Private");
  std::string db = pel::registry::DatabasePath();
  EXPECT_EQ(db.rfind(pel::StateRoot() + "/", 0), 0u);
  struct stat st;
  ASSERT_EQ(stat(db.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((db + "-wal").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat(db.substr(0, db.rfind('/')).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A state root that others can write to is refused, and nothing is created there.
  pel::testing::FreshStateRoot shared;
  chmod(shared.path().c_str(), 0777);
  HKEY h;
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Private", &h), ERROR_ACCESS_DENIED);
  EXPECT_NE(stat(pel::registry::DatabasePath().c_str(), &st), 0);
  chmod(shared.path().c_str(), 0700);
  EXPECT_EQ(Query(HKEY_CURRENT_USER, "x").rc, ERROR_FILE_NOT_FOUND);

  // Nor does the registry follow a link put in place of its folder.
  pel::testing::FreshStateRoot linked;
  pel::testing::ScratchDir elsewhere("elsewhere");
  ASSERT_EQ(symlink(elsewhere.path().c_str(), (linked.path() + "/registry").c_str()), 0);
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Private", &h), ERROR_ACCESS_DENIED);
  EXPECT_NE(stat((elsewhere.path() + "/registry.db").c_str(), &st), 0);
  // The handle opened before the switch still reaches its own database.
  EXPECT_EQ(SetText(key, "x", "y"), ERROR_SUCCESS);
}

// A database file already in the registry's folder is only looked at before SQLite opens it:
// anything but a plain file of this user is refused and left as it was, and a plain one that
// others may read is made private.
TEST(Registry, AnExistingDatabaseFileIsUsedOnlyWhenPlainAndMadePrivate) {
  struct Case {
    const char* what;
    std::function<void(const std::string& db, const std::string& target)> make;
    LONG expected;
  };
  const Case cases[] = {
      {"a link to a file elsewhere",
       [](const std::string& db, const std::string& target) {
         pel::testing::WriteFile(target, "");
         ASSERT_EQ(symlink(target.c_str(), db.c_str()), 0);
       },
       ERROR_ACCESS_DENIED},
      {"a dangling link",
       [](const std::string& db, const std::string& target) {
         ASSERT_EQ(symlink(target.c_str(), db.c_str()), 0);
       },
       ERROR_ACCESS_DENIED},
      {"a folder", [](const std::string& db, const std::string&) { ASSERT_EQ(mkdir(db.c_str(), 0700), 0); },
       ERROR_ACCESS_DENIED},
      {"an empty file others may read",
       [](const std::string& db, const std::string&) {
         pel::testing::WriteFile(db, "");
         ASSERT_EQ(chmod(db.c_str(), 0644), 0);
       },
       ERROR_SUCCESS},
  };
  for (const Case& c : cases) {
    pel::testing::FreshStateRoot root;
    pel::testing::ScratchDir elsewhere("elsewhere");
    std::string db = pel::registry::DatabasePath();
    ASSERT_EQ(mkdir(db.substr(0, db.rfind('/')).c_str(), 0700), 0) << c.what;
    c.make(db, elsewhere / "target.db");
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Existing", &h), c.expected) << c.what;
    struct stat st;
    if (c.expected == ERROR_SUCCESS) {
      RegCloseKey(h);
      ASSERT_EQ(lstat(db.c_str(), &st), 0) << c.what;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << c.what;
    } else {
      // The link's target is neither made nor written.
      EXPECT_TRUE(stat((elsewhere / "target.db").c_str(), &st) != 0 || st.st_size == 0) << c.what;
      EXPECT_EQ(lstat((db + "-wal").c_str(), &st), -1) << c.what;
    }
  }
}

// Empty log and index files beside the database, as a program that ended in its set-up leaves
// them: the next program opens the database for reading alone.
static void LeaveLogAndIndex(const std::string& db) {
  pel::testing::WriteFile(db + "-wal", "");
  pel::testing::WriteFile(db + "-shm", "");
}

TEST(Registry, DamagedOrNewerDatabaseGivesAnError) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
    LONG expected;
  };
  const Case cases[] = {
      {"not a database", [](const std::string& db) { pel::testing::WriteFile(db, std::string(8192, 'x')); },
       ERROR_REGISTRY_CORRUPT},
      {"written by a newer layer",
       [](const std::string& db) {
         std::string bytes = pel::testing::ReadFile(db);
         bytes[63] = 9;  // the schema version in the file header (offset 60, big-endian)
         pel::testing::WriteFile(db, bytes);
       },
       ERROR_BADDB},
  };
  // With log and index files left beside it, the file is first opened for reading alone.
  for (bool leftFiles : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(leftFiles ? "with a log and an index file" : "the file alone");
      pel::testing::FreshStateRoot root;
      // Another process makes the database and writes it through, so this one opens only the
      // spoilt file.
      ASSERT_EQ(pel::testing::RunProgram(
                    {pel::testing::BinPath("win32_registry_peer"), "write", "Software\\First", "v", "1"}),
                0);
      std::string db = pel::registry::DatabasePath();
      unlink((db + "-wal").c_str());
      unlink((db + "-shm").c_str());
      c.spoil(db);
      if (leftFiles) LeaveLogAndIndex(db);
      EXPECT_EQ(Query(HKEY_CURRENT_USER, "x").rc, c.expected) << c.what;
      HKEY h;
      EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Second", &h), c.expected) << c.what;
    }
}

// A program that finds the registry's roots or version spoilt (by a tool, or an older layer's
// crash during set-up) sets it up again at its open and keeps what it holds; reads below the
// roots, which take no look at the root itself, answer as before.
TEST(Registry, AnOpenSetsUpWhatIsMissingAndKeepsTheRest) {
  if (access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "the sqlite3 tool is not installed";
  struct Case {
    const char* what;
    const char* sql;
  };
  const Case cases[] = {
      {"the first root taken away", "DELETE FROM keys WHERE id = 1"},
      {"the last root taken away", "DELETE FROM keys WHERE id = 4"},
      {"a middle root taken away", "DELETE FROM keys WHERE id = 3"},
      {"no version", "PRAGMA user_version = 0"},
  };
  // With log and index files left beside it (a program that ended in its set-up), the file is
  // first opened for reading alone.
  for (bool leftFiles : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(leftFiles ? "with a log and an index file" : "the file alone");
      pel::testing::FreshStateRoot root;
      ASSERT_EQ(pel::testing::RunProgram(
                    {pel::testing::BinPath("win32_registry_peer"), "write", "Software\\Kept", "w0", "1"}),
                0);
      std::string db = pel::registry::DatabasePath();
      ASSERT_EQ(pel::testing::RunProgram({"/usr/bin/sqlite3", db, c.sql}), 0);
      if (leftFiles) LeaveLogAndIndex(db);
      char text[64];
      DWORD size = sizeof text;
      EXPECT_EQ(RegGetValueA(HKEY_CURRENT_USER, "software\\KEPT", "W0-0", RRF_RT_REG_SZ, nullptr, text, &size),
                ERROR_SUCCESS);
      EXPECT_EQ(std::string(text, size), std::string("w0:0\0", 5));
      for (HKEY top : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE, HKEY_USERS}) {
        OpenKey made("Software\\Made", top);
        ASSERT_EQ(SetText(made, "w", "x"), ERROR_SUCCESS);
        size = sizeof text;
        EXPECT_EQ(RegGetValueA(top, "Software\\Made", "w", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
        size = sizeof text;
        EXPECT_EQ(RegGetValueA(top, "Software\\Missing", "w", RRF_RT_ANY, nullptr, text, &size),
                  ERROR_FILE_NOT_FOUND);
      }
      // A second program opens the mended file as one set up from the start.
      EXPECT_EQ(pel::testing::RunProgram(
                    {pel::testing::BinPath("win32_registry_peer"), "check", "Software\\Kept", "1", "1"}),
                0);
    }
}

TEST(Registry, ALongLogIsEmptiedWhenTheNextProgramOpensIt) {
  // Every write of the peer commits on its own, so its log holds hundreds of pages when it ends.
  const std::string count = "400";
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("win32_registry_peer"), "write", "Software\\Log", "w0",
                                      count.c_str()}),
            0);
  std::string wal = pel::registry::DatabasePath() + "-wal";
  struct stat st;
  ASSERT_EQ(stat(wal.c_str(), &st), 0);
  ASSERT_GT(st.st_size, 256 * 1024) << "the peer's writes left too short a log for this test";
  // The next program finds every value, and leaves the log empty with all of it in the database.
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("win32_registry_peer"), "check", "Software\\Log", "1",
                                      count.c_str()}),
            0);
  ASSERT_EQ(stat(wal.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(Query(OpenKey("Software\\Log"), "w0-399").data, std::string("w0:399\0", 7));
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("win32_registry_peer"), "check", "Software\\Log", "1",
                                      count.c_str()}),
            0);
}

// The journal mode is set before a process's first write, not at every open: a new registry
// is made in WAL mode even by a program that only reads, one in rollback mode (as another tool
// may leave it) is read as it is, and the first write puts it back in WAL mode.
TEST(Registry, EveryWriteGoesThroughTheLogWhateverModeTheFileWasLeftIn) {
  auto headerModes = [](const std::string& db) {
    std::string bytes = pel::testing::ReadFile(db);
    return bytes.size() < 20 ? std::string() : bytes.substr(18, 2);
  };
  const std::string wal("\2\2", 2), rollback("\1\1", 2);
  {
    pel::testing::FreshStateRoot root;
    EXPECT_EQ(Query(HKEY_CURRENT_USER, "nothing").rc, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(headerModes(pel::registry::DatabasePath()), wal);
  }
  pel::testing::FreshStateRoot root;
  const std::string peer = pel::testing::BinPath("win32_registry_peer");
  // The peer's values are written through to the file, so the log can go.
  ASSERT_EQ(pel::testing::RunProgram({peer, "write", "Software\\Modes", "w0", "3"}), 0);
  std::string db = pel::registry::DatabasePath();
  unlink((db + "-wal").c_str());
  unlink((db + "-shm").c_str());
  std::string bytes = pel::testing::ReadFile(db);
  ASSERT_EQ(bytes.substr(18, 2), wal);
  bytes.replace(18, 2, rollback);
  pel::testing::WriteFile(db, bytes);

  EXPECT_EQ(pel::testing::RunProgram({peer, "check", "Software\\Modes", "1", "3"}), 0);
  EXPECT_EQ(headerModes(db), rollback);
  OpenKey key("Software\\Modes");
  EXPECT_EQ(Query(key, "w0-2").data, std::string("w0:2\0", 5));
  ASSERT_EQ(SetText(key, "w0-3", "w0:3"), ERROR_SUCCESS);
  EXPECT_EQ(headerModes(db), wal);
  struct stat st;
  EXPECT_EQ(stat((db + "-wal").c_str(), &st), 0);
  EXPECT_EQ(pel::testing::RunProgram({peer, "check", "Software\\Modes", "1", "4"}), 0);
}

// A program that only reads leaves the owner of the log and index files alone when they already
// have the database's (run as root, each open would set it again, a write of their inodes); one
// that another owner or group left is given the database's.
TEST(Registry, AReadingProgramChangesNoOwnerThatIsRight) {
  if (geteuid() != 0) GTEST_SKIP() << "only a program run as root changes owners";
  pel::testing::FreshStateRoot root;
  const std::string peer = pel::testing::BinPath("win32_registry_peer");
  ASSERT_EQ(pel::testing::RunProgram({peer, "write", "Software\\Owners", "w0", "2"}), 0);
  // The first reader empties the set-up's long log; the next one only reads.
  ASSERT_EQ(pel::testing::RunProgram({peer, "check", "Software\\Owners", "1", "2"}), 0);
  const std::string wal = pel::registry::DatabasePath() + "-wal";
  struct stat before {}, after {};
  ASSERT_EQ(stat(wal.c_str(), &before), 0);
  usleep(30000);  // past the file system's clock tick
  ASSERT_EQ(pel::testing::RunProgram({peer, "check", "Software\\Owners", "1", "2"}), 0);
  ASSERT_EQ(stat(wal.c_str(), &after), 0);
  EXPECT_EQ(after.st_ctim.tv_sec, before.st_ctim.tv_sec);
  EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec);
  // Left with another group: the next open gives it the database's again.
  struct stat db {};
  ASSERT_EQ(stat(pel::registry::DatabasePath().c_str(), &db), 0);
  ASSERT_EQ(chown(wal.c_str(), 0, db.st_gid + 1), 0);
  ASSERT_EQ(pel::testing::RunProgram({peer, "check", "Software\\Owners", "1", "2"}), 0);
  ASSERT_EQ(stat(wal.c_str(), &after), 0);
  EXPECT_EQ(after.st_gid, db.st_gid);
  EXPECT_EQ(after.st_uid, db.st_uid);
}

// A value read through a subkey path in one call is what opening the subkey and querying it
// gives; the type bits filter, expandable text comes expanded unless asked otherwise, and the
// buffer rules are those of the query.
TEST(Registry, GetValueReadsASubkeysValueAsOpenAndQueryDo) {
  OpenKey key("Software\\GetValue");
  OpenKey below("Software\\GetValue\\Inner\\Deep");
  ASSERT_EQ(SetText(below, nullptr, "default text"), ERROR_SUCCESS);
  ASSERT_EQ(Set(below, "bare", REG_SZ, "no terminator"), ERROR_SUCCESS);
  ASSERT_EQ(Set(below, "number", REG_DWORD, std::string("\x2A\0\0\0", 4)), ERROR_SUCCESS);
  ASSERT_EQ(Set(below, "list", REG_MULTI_SZ, std::string("a\0b", 3)), ERROR_SUCCESS);
  ASSERT_EQ(Set(below, "path", REG_EXPAND_SZ, std::string("%PEL_GETVALUE_X%\\y\0", 19)), ERROR_SUCCESS);
  ASSERT_EQ(SetText(key, "top", "on the key itself"), ERROR_SUCCESS);
  ASSERT_TRUE(SetEnvironmentVariableA("PEL_GETVALUE_X", "expanded"));

  struct Case {
    const char* subKey;
    const char* name;
    DWORD flags;
    LONG rc;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {"Inner\\Deep", nullptr, RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::string("default text\0", 13)},
      {"inner\\DEEP", "", RRF_RT_ANY, ERROR_SUCCESS, REG_SZ, std::string("default text\0", 13)},
      {"Inner\\Deep", "BARE", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::string("no terminator\0", 14)},
      {"Inner\\Deep", "number", RRF_RT_DWORD, ERROR_SUCCESS, REG_DWORD, std::string("\x2A\0\0\0", 4)},
      {"Inner\\Deep", "number", RRF_RT_REG_SZ, ERROR_UNSUPPORTED_TYPE, REG_DWORD, ""},
      {"Inner\\Deep", "list", RRF_RT_REG_MULTI_SZ, ERROR_SUCCESS, REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"Inner\\Deep", "path", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::string("expanded\\y\0", 11)},
      {"Inner\\Deep", "path", RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, ERROR_SUCCESS, REG_EXPAND_SZ,
       std::string("%PEL_GETVALUE_X%\\y\0", 19)},
      {"Inner\\Deep", "path", RRF_RT_REG_SZ | RRF_NOEXPAND, ERROR_UNSUPPORTED_TYPE, REG_EXPAND_SZ, ""},
      {"Inner\\Deep", "path", RRF_RT_REG_EXPAND_SZ, ERROR_INVALID_PARAMETER, 0, ""},
      {nullptr, "top", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::string("on the key itself\0", 18)},
      {"", "top", RRF_RT_REG_SZ, ERROR_SUCCESS, REG_SZ, std::string("on the key itself\0", 18)},
      {"Inner\\Missing", nullptr, RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, ""},
      {"Inner\\Deep", "missing", RRF_RT_ANY, ERROR_FILE_NOT_FOUND, 0, ""},
      {"Inner\\Deep", nullptr, 0, ERROR_INVALID_PARAMETER, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.subKey ? c.subKey : "(null)") + " " + (c.name ? c.name : "(default)"));
    DWORD type = 0, size = 0;
    LONG rc = RegGetValueA(key, c.subKey, c.name, c.flags, &type, nullptr, &size);
    ASSERT_EQ(rc, c.rc);
    if (rc != ERROR_SUCCESS) {
      if (rc == ERROR_UNSUPPORTED_TYPE) {
        EXPECT_EQ(type, c.type);
      }
      continue;
    }
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(size, c.data.size());
    std::string data(size, '\x7F');
    ASSERT_EQ(RegGetValueA(key, c.subKey, c.name, c.flags, &type, data.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(data, c.data);
    // Unless expanded, the same bytes as the subkey opened and queried.
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(key, c.subKey, 0, KEY_READ, &opened), ERROR_SUCCESS);
    Read r = Query(opened, c.name);
    RegCloseKey(opened);
    if (r.type == type) {
      EXPECT_EQ(r.data, c.data);
    }
    // One byte short: more data, the needed size, the buffer untouched; zeroed when asked.
    if (size > 0) {
      std::string small(size - 1, '-');
      DWORD room = size - 1;
      EXPECT_EQ(RegGetValueA(key, c.subKey, c.name, c.flags, nullptr, small.data(), &room), ERROR_MORE_DATA);
      EXPECT_EQ(room, size);
      EXPECT_EQ(small, std::string(size - 1, '-'));
      room = size - 1;
      EXPECT_EQ(RegGetValueA(key, c.subKey, c.name, c.flags | RRF_ZEROONFAILURE, nullptr, small.data(), &room),
                ERROR_MORE_DATA);
      EXPECT_EQ(small, std::string(size - 1, '\0'));
    }
  }
  // A handle without the right to query its own values reads none; a subkey's are read as a
  // key opened for reading.
  HKEY listOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\GetValue", 0, KEY_ENUMERATE_SUB_KEYS, &listOnly),
            ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegGetValueA(listOnly, nullptr, "top", RRF_RT_ANY, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegGetValueA(listOnly, "Inner\\Deep", "bare", RRF_RT_ANY, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(listOnly);
  SetEnvironmentVariableA("PEL_GETVALUE_X", nullptr);
}
