// The file plug-in loaded by name as the source tree loads it, over a drive mapped to a folder
// the test writes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/library.h"
#include "win32/path.h"
#include "win32/windows.h"

namespace {

class FolderSource : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = pel::testing::TempFolder() + "/drive_q";
    for (const char* d : {"", "/docs", "/docs/old", "/empty"}) mkdir((base_ + d).c_str(), 0700);
    pel::testing::WriteFile(base_ + "/readme.txt", "not a folder");
    ASSERT_TRUE(pel::win32::SetDriveFolder('Q', base_));
    module_ = LoadLibraryA(pel::testing::BinPath("foldersource.dll").c_str());
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
    pel::win32::SetDriveFolder('Q', "");
    pel::testing::RemoveTree(base_);
  }
  template <class F>
  F Entry(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(module_, name));
  }
  std::string Text(const char* entry, void* folder) {
    auto get = Entry<int (*)(void*, char*)>(entry);
    int n = get(folder, nullptr);
    if (n < 0) return "<" + std::to_string(n) + ">";
    std::string text(static_cast<size_t>(n) + 1, '\0');
    EXPECT_EQ(get(folder, text.data()), n);
    text.resize(static_cast<size_t>(n));
    return text;
  }
  // The child of `folder` named `name`, and the names of all its children.
  void* Child(void* folder, const std::string& name, std::vector<std::string>* names = nullptr) {
    auto count = Entry<int (*)(void*)>("GetChildFolderCount");
    auto child = Entry<void* (*)(void*, int)>("GetChildFolder");
    void* found = nullptr;
    for (int i = 0; i < count(folder); ++i) {
      void* c = child(folder, i);
      std::string n = Text("GetName", c);
      if (names) names->push_back(n);
      if (n == name) found = c;
    }
    return found;
  }
  std::string base_;
  HMODULE module_ = nullptr;
};

}  // namespace

TEST_F(FolderSource, DrivesAndFoldersWithTheirPathsAndAddresses) {
  ASSERT_EQ(Entry<int (*)()>("Initialize")(), 1);
  void* root = Entry<void* (*)(const char*)>("OpenRootFolder")(nullptr);
  ASSERT_NE(root, nullptr);
  auto type = Entry<int (*)(void*)>("GetFolderType");
  EXPECT_EQ(Entry<int (*)(void*)>("GetAccountCount")(root), -1);
  EXPECT_EQ(type(root), 1);
  EXPECT_EQ(Text("GetURL", root), "<-1>");  // the computer is no source

  void* drive = Child(root, "Q:");
  // The default C: that no one mapped is named by its Linux place, as every path on screen is.
  std::string cName;
  for (int i = 0; void* d = Entry<void* (*)(void*, int)>("GetChildFolder")(root, i); ++i)
    if (Text("GetFullPath", d) == "C:\\") cName = Text("GetName", d);
  ASSERT_FALSE(cName.empty());
  EXPECT_EQ(cName[0], '/') << cName;
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(Text("GetFullPath", drive), "Q:\\");
  EXPECT_EQ(Text("GetURL", drive), "file:///Q:/");
  std::vector<std::string> names;
  void* docs = Child(drive, "docs", &names);
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "empty"}));  // folders only
  ASSERT_NE(docs, nullptr);
  EXPECT_EQ(type(docs), 2);
  EXPECT_EQ(Text("GetFullPath", docs), "Q:\\docs");
  EXPECT_EQ(Text("GetURL", docs), "file:///Q:/docs/");
  void* old = Child(docs, "old");
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(Text("GetFullPath", old), "Q:\\docs\\old");
  EXPECT_EQ(Entry<int (*)(void*)>("GetChildFolderCount")(old), 0);
  EXPECT_EQ(Entry<void* (*)(void*, int)>("GetChildFolder")(old, 0), nullptr);

  // Closing the root takes its folders with it: their handles answer as none.
  Entry<void (*)(void*)>("CloseRootFolder")(root);
  EXPECT_EQ(type(docs), -1);
  EXPECT_EQ(Text("GetName", root), "<-1>");
}
