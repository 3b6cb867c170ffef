// Registry values and key lists through the library's accessor.
#include <gtest/gtest.h>

#include <string>

#include "mailwire/regaccess.h"

namespace {

// Writes a string, a number and a binary value under one key, reads them back with matching and
// mismatching types, then grows a small subtree for listing and deletion. The steps share that key
// and depend on their order: Count, written first, is read again after DeleteKeyTree to show that
// the key and its values outlive the tree.
const char* kRoot = "Software\\PellucraneTest\\MailRegistry";

TEST(RegistryAccess, ValuesTypesAndKeyLists) {
  CRegistryAccess reg;
  ASSERT_TRUE(reg.SetString(HKEY_CURRENT_USER, kRoot, "Name", "値"));
  ASSERT_TRUE(reg.SetDWord(HKEY_CURRENT_USER, kRoot, "Count", 7));
  const BYTE bytes[] = {0, 1, 2};
  ASSERT_TRUE(reg.SetBinary(HKEY_CURRENT_USER, kRoot, "Blob", bytes, 3));
  CString text;
  DWORD n = 99;
  EXPECT_TRUE(reg.GetString(HKEY_CURRENT_USER, kRoot, "Name", text));
  EXPECT_EQ(text.str(), "値");
  EXPECT_TRUE(reg.GetDWord(HKEY_CURRENT_USER, kRoot, "Count", n));
  EXPECT_EQ(n, 7u);
  EXPECT_FALSE(reg.GetDWord(HKEY_CURRENT_USER, kRoot, "Name", n));  // a string is no number
  // A failed read also resets its output: n held 7 and comes back as 0, as text comes back empty
  // below.
  EXPECT_EQ(n, 0u);
  EXPECT_FALSE(reg.GetString(HKEY_CURRENT_USER, kRoot, "Count", text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(reg.GetBinary(HKEY_CURRENT_USER, kRoot, "Blob", text));
  // The length is given because the first byte is zero and would end a C string at once.
  EXPECT_EQ(text.str(), std::string("\0\1\2", 3));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kRoot, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(CRegistryAccess::QueryDWord(key, "Name", n), 13);
  RegCloseKey(key);

  // Two subkeys, the second with one of its own: four paths, each in front of the earlier ones.
  std::string root = kRoot;
  for (const std::string& sub : {root + "\\A", root + "\\B", root + "\\B\\C"})
    ASSERT_TRUE(reg.SetDWord(HKEY_CURRENT_USER, sub.c_str(), "x", 1));
  CStringList list;
  EXPECT_TRUE(reg.ListSubKeys(HKEY_CURRENT_USER, list, kRoot, TRUE));
  std::string paths;
  for (POSITION p = list.GetHeadPosition(); p;) paths += list.GetNext(p).str() + ";";
  EXPECT_EQ(paths, root + "\\B\\C;" + root + "\\B;" + root + "\\A;" + root + ";");

  EXPECT_FALSE(reg.DeleteKey((root + "\\B").c_str()));  // it has a subkey
  EXPECT_TRUE(reg.DeleteKey((root + "\\A").c_str()));
  EXPECT_FALSE(reg.GetDWord(HKEY_CURRENT_USER, (root + "\\A").c_str(), "x", n));
  EXPECT_TRUE(reg.DeleteKeyTree(kRoot));
  EXPECT_FALSE(reg.GetDWord(HKEY_CURRENT_USER, (root + "\\B\\C").c_str(), "x", n));
  EXPECT_TRUE(reg.GetDWord(HKEY_CURRENT_USER, kRoot, "Count", n));  // the key itself stays
  EXPECT_FALSE(reg.DeleteKeyTree(""));
  EXPECT_FALSE(reg.DeleteKey(""));
  // Takes the parent key away too, which DeleteKeyTree on kRoot does not reach.
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\PellucraneTest");
}

}  // namespace
