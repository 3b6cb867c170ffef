// The mail tree over the real mail-store filters, registered as the setup script registers
// them, with mbox stores written by python3's mailbox module.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <tuple>

#include "boxwidgets/sourcetree.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

namespace {

using treetest::Dump;
using treetest::GetDword;
using treetest::SetDword;
using treetest::SetText;

void Mbox(const std::string& path, const std::string& id) {
  ASSERT_EQ(pel::testing::RunProgram({"python3", "-c",
                                      "import mailbox, sys\nfrom email.message import EmailMessage\n"
                                      "box = mailbox.mbox(sys.argv[1])\nm = EmailMessage()\n"
                                      "m['Subject'] = 'hi'\nm['Message-ID'] = '<' + sys.argv[2] + '>'\n"
                                      "m.set_content('text\\n')\nbox.add(m)\nbox.flush()\n",
                                      path, id}),
            0);
}

class MailerTree : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* m : {"mailsieve-imail.so", "mailsieve-netscape.so", "mailsieve-quillmer.so"})
      ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}), 0);
    const std::string dsx = "SOFTWARE\\Pellucrane\\Common\\DSX\\Storage";
    SetText(HKEY_LOCAL_MACHINE, dsx + "\\file\\CLSID", "", "{E8617E53-D3EE-11D0-88FF-00C04FC33D8E}");
    for (auto [storage, clsid, name] : {std::tuple{"imail", "{7750D46A-88EC-11D2-96CD-00C04FCAAB31}", "Internet Mail"},
                                        {"netscape", "{7750D460-88EC-11D2-96CD-00C04FCAAB31}", "Netscape Mail"},
                                        {"quillmer", "{2B107835-9026-11D2-96DA-00C04FCAAB31}", "Quillmer"}}) {
      const std::string key = dsx + "\\x-mail-" + storage;
      SetText(HKEY_LOCAL_MACHINE, key + "\\CLSID", "", clsid);
      SetText(HKEY_LOCAL_MACHINE, key, "MailerName", name);
      SetDword(HKEY_LOCAL_MACHINE, key, "ExistOptionSet", 1);
    }
    base_ = pel::testing::TempFolder();
    for (const std::string& d : {base_ + "/im", base_ + "/im/Mail", base_ + "/im/Mail/Inbox.sbd", base_ + "/ns"})
      ASSERT_EQ(mkdir(d.c_str(), 0700), 0);
    Mbox(base_ + "/im/Mail/Inbox", "a@x");
    Mbox(base_ + "/im/Mail/Inbox.sbd/Old", "b@x");
    Mbox(base_ + "/ns/Inbox", "c@x");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\imail", "StoreFolder", base_ + "/im");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\netscape", "StoreFolder", base_ + "/ns");
    SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\mailreader\\quillmer", "StoreFolder", base_ + "/none");
  }
  void TearDown() override {
    pel::testing::RemoveTree(base_ + "/im");
    pel::testing::RemoveTree(base_ + "/ns");
  }
  std::string base_;
};

TEST_F(MailerTree, ProgramsWithStoresAreListedAndExpandToTheirFolders) {
  const std::string switches = "SOFTWARE\\Pellucrane\\boxkeeper\\Mailer";
  CLWExtSourceTree tree;
  tree.m_treeKind = kTreeMailers;
  tree.AddFromRegistry();
  ASSERT_EQ(tree.Roots().size(), 2u) << Dump(tree);
  CLWExtSourceTree::Item* mail = tree.Roots()[0]->children.at(0).get();
  tree.Expand(mail);
  tree.Expand(mail->children.at(0).get());
  EXPECT_EQ(Dump(tree),
            "Internet Mail [6,6]\n  Mail [7,8]\n    Inbox [7,8]\n      Old [7,8]\n"
            "Netscape Mail [6,6]\n  Inbox [7,8]\n");
  tree.SelectItem(mail->children[0]->children.at(0).get());
  char path[256] = {};
  int n = tree.GetFullPath(path);
  EXPECT_EQ(n, static_cast<int>(std::strlen(path)));
  EXPECT_STREQ(path, "Internet Mail : Mail : Old");
  char url[256] = {};
  EXPECT_GT(tree.GetURL(url), 0);
  EXPECT_STREQ(url, "x-mail-imail:///Mail/Inbox/Old/") << url;
  EXPECT_EQ(tree.GetUserNameA(nullptr), 0);
  DWORD value = 7;
  EXPECT_TRUE(GetDword(switches, "Internet Mail", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(GetDword(switches, "Quillmer", &value));  // its store is missing: tried again next time
  EXPECT_EQ(tree.GetExistOptionSet("x-mail-netscape"), 1u);
  EXPECT_EQ(tree.GetExistOptionSet("x-log"), 0xFFFFFFFFu);

  // A program switched off is not offered.
  SetDword(HKEY_CURRENT_USER, switches, "Internet Mail", 0);
  tree.DeleteAllItems();
  tree.AddFromRegistry();
  ASSERT_EQ(tree.Roots().size(), 1u) << Dump(tree);
  EXPECT_EQ(tree.Roots()[0]->text, "Netscape Mail");
}

}  // namespace
