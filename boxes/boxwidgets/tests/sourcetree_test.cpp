// The source tree over the real browser-information reader of Netscape profiles, registered
// as the setup script registers it, with a profile written by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "boxwidgets/sourcetree.h"
#include "nsprofile.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

namespace {


using treetest::Dump;
using treetest::GetDword;

using treetest::SetDword;
using treetest::SetText;

class BrowserTree : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = pel::testing::TempFolder();
    treetest::WriteNetscapeProfile(base_);
  }
  void TearDown() override { treetest::RemoveNetscapeProfile(base_); }
  void Reader(const std::string& key, const std::string& display, const std::string& module, int link) {
    treetest::RegisterReader(key, display, module, link);
  }

  std::string base_;
};

TEST_F(BrowserTree, ReaderTreeFillsLazilyAndNamesTheSelection) {
  Reader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 0);
  CLWExtSourceTree tree;
  tree.m_treeKind = kTreeBrowsers;
  tree.AddFromRegistry();
  ASSERT_EQ(tree.Roots().size(), 1u) << Dump(tree);
  // The reader's item is expanded at once; the account below it waits behind a placeholder.
  EXPECT_EQ(Dump(tree), "Netscape Communicator 4.7 [0,0]\n  alice [10,10]\n") << Dump(tree);
  CLWExtSourceTree::Item* alice = tree.Roots()[0]->children[0].get();
  ASSERT_TRUE(alice->children.size() == 1 && alice->children[0]->IsPlaceholder());
  tree.Expand(alice);
  ASSERT_FALSE(alice->children.empty());
  CLWExtSourceTree::Item* bookmarks = alice->children[0].get();
  EXPECT_EQ(bookmarks->text, "ﾌﾞｯｸﾏｰｸ (2)") << Dump(tree);
  EXPECT_EQ(bookmarks->image, 1);
  EXPECT_EQ(bookmarks->selectedImage, 2);
  tree.Expand(bookmarks);
  tree.Expand(bookmarks->children.at(0).get());
  // Folders show their bookmark counts and the strip's pictures by item type; bookmarks
  // come in between and get no placeholder.
  EXPECT_EQ(Dump(tree),
            "Netscape Communicator 4.7 [0,0]\n  alice [10,10]\n    ﾌﾞｯｸﾏｰｸ (2) [1,2]\n      News (2) [1,2]\n"
            "        A [3,3]\n        Deep (1) [1,2]\n    ｷｬｯｼｭ [4,4]\n    履歴 [5,5]\n");

  tree.SelectItem(bookmarks->children[0]->children[1].get());
  char path[512] = {};
  int n = tree.GetFullPath(path);
  EXPECT_EQ(n, static_cast<int>(std::strlen(path)));
  EXPECT_NE(std::string(path).find(" : Deep"), std::string::npos) << path;
  char url[512] = {};
  EXPECT_GT(tree.GetURL(url), 0);
  EXPECT_EQ(std::string(url), "x-Bookmark-NS4:///alice\nNews\nDeep");
  EXPECT_EQ(tree.GetItemType(), 2);

  tree.SelectItem(nullptr);
  EXPECT_EQ(tree.GetFullPath(nullptr), -1);
  EXPECT_EQ(tree.GetLevel(), -1);
  EXPECT_EQ(tree.GetSameSite(), 1);
  EXPECT_EQ(tree.GetParentLevel(), 1);
  EXPECT_EQ(tree.DeleteAllItems(), TRUE);
  EXPECT_TRUE(tree.Roots().empty());
}

TEST_F(BrowserTree, ReaderWithoutPathHidesTheReadersAfterIt) {
  Reader("Broken", "Broken reader", "", 0);
  Reader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 0);
  CLWExtSourceTree tree;
  tree.m_treeKind = kTreeBrowsers;
  tree.AddFromRegistry();
  EXPECT_TRUE(tree.Roots().empty()) << Dump(tree);
}

TEST_F(BrowserTree, UserSwitchesHideReadersAndFailedReadersLoseTheirSwitch) {
  const std::string switches = "SOFTWARE\\Pellucrane\\boxkeeper\\Browser";
  Reader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 0);
  Reader("Gone", "Gone reader", "no-such-reader.dll", 0);
  {
    CLWExtSourceTree tree;
    tree.m_treeKind = kTreeBrowsers;
    tree.AddFromRegistry();
    EXPECT_EQ(tree.Roots().size(), 1u) << Dump(tree);
  }
  DWORD value = 7;
  EXPECT_TRUE(GetDword(switches, "Netscape Communicator", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(GetDword(switches, "Gone reader", &value));  // tried again next time

  SetDword(HKEY_CURRENT_USER, switches, "Netscape Communicator", 0);
  CLWExtSourceTree tree;
  tree.m_treeKind = kTreeBrowsers;
  tree.AddFromRegistry();
  EXPECT_TRUE(tree.Roots().empty()) << Dump(tree);
  // A reader with Link is listed by the second pass, without switches.
  Reader("NS4", "Netscape Communicator", "browsenotes-netscape.dll", 1);
  tree.DeleteAllItems();
  tree.AddFromRegistry();
  EXPECT_EQ(tree.Roots().size(), 1u) << Dump(tree);
  tree.m_browserPass = 1;
  tree.DeleteAllItems();
  tree.AddFromRegistry();
  EXPECT_TRUE(tree.Roots().empty()) << Dump(tree);
}

TEST(SourceTree, MissingKeysAndOtherKindsGiveAnEmptyTree) {
  for (int kind : {0, 1, 2, 3, 9}) {
    CLWExtSourceTree tree;
    tree.m_treeKind = kind;
    tree.AddFromRegistry();
    EXPECT_TRUE(tree.Roots().empty()) << kind;
    EXPECT_EQ(tree.GetExistOptionSet("x-mail"), 0xFFFFFFFFu);
  }
}

}  // namespace
