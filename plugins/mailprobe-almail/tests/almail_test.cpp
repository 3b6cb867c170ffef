// The AL-Mail32 analyzer over an installation written by the test on a mapped drive C: the
// registry, Uninst.inf with its Start-menu shortcut (a .lnk checked with lnkinfo) and mailbox
// list, two mailbox directories with accounts, Entry.lst folders, .alm mails and address files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "almail_files.h"
#include "com/runtime.h"
#include "com/shelllink.h"
#include "mailprobe/ml.h"
#include "mailprobe/probe_test.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/path.h"
#include "win32/windows.h"

namespace {

using pel::testing::U8;
constexpr auto SetString = pel::testing::SetRegString;

using mlp::testing::Text;
struct Api : mlp::testing::Module {
  Api() : Module("mailprobe-almail.so") {}
};

class AlMailInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    c_ = base_ + "/c";
    temp_ = base_ + "/tmp";
    const std::string start = c_ + "/WINDOWS/" + U8(u8"ｽﾀｰﾄ ﾒﾆｭｰ");
    for (const std::string& d : {c_, c_ + "/WINDOWS", start, start + "/Programs", c_ + "/AL", c_ + "/AL/Mailbox",
                                 c_ + "/AL/Mailbox/Account1", c_ + "/AL/Mailbox/Account1/inbox.box",
                                 c_ + "/AL/Mailbox/Account1/Work.box", c_ + "/AL/Mailbox/Account1/Nested.box",
                                 c_ + "/AL/Mailbox/Account1/Nested.box/Deep.box", c_ + "/AL/Mailbox/NoAccount",
                                 c_ + "/AL2", c_ + "/AL2/Mailbox", c_ + "/AL2/Mailbox/Account1", temp_})
      mkdir(d.c_str(), 0700);
    setenv("TMP", temp_.c_str(), 1);
    ASSERT_TRUE(pel::win32::SetDriveFolder('C', c_));
    pel::testing::WriteFile(c_ + "/AL/AlMail.exe", "MZ");
    SetString(HKEY_LOCAL_MACHINE, "Software\\CREAR\\AL-Mail", "InstallPath", "C:\\AL\\AlMail.exe");
    SetString(HKEY_CURRENT_USER, "Software\\CREAR\\AL-Mail", "MailboxPath", "C:\\AL\\");
    SetString(HKEY_CURRENT_USER, "Software\\Pellucrane\\MailProbe\\AL-Mail", "WindowsDirectory", "C:\\WINDOWS");
    // The shortcut of the second mailbox directory, written through the shell-link object.
    link_ = start + "/Programs/Hanako.lnk";
    {
      pel::com::ShellLinkFields f;
      f.localPath = "C:\\AL\\AlMail.exe";
      f.arguments = "\"C:\\AL2\"";
      pel::testing::WriteFile(link_, pel::com::WriteShellLink(f));
    }
    pel::testing::WriteFile(c_ + "/AL/uninst.inf",
                            "[Files]\r\nC:\\AL\\AlMail.exe\r\nC:\\WINDOWS\\ｽﾀｰﾄ ﾒﾆｭｰ\\Programs\\Hanako.LNK\r\n"
                            "C:\\WINDOWS\\ｽﾀｰﾄ ﾒﾆｭｰ\\Programs\\Missing.lnk\r\n[Mailboxes]\r\nc:\\al\\mailbox\\Mailbox=\r\n"
                            "C:\\AL\\Mailbox=\r\nC:\\AL2\\Mailbox=\r\nC:\\AL3\\Mailbox=\r\n[End]\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Mailbox.ini", "[Property]\r\nAddressFile=*x;C:\\AL\\friends.txt;C:\\AL\\none.txt\r\n");
    pel::testing::WriteFile(c_ + "/AL2/Mailbox/Mailbox.ini", "[Property]\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Account1/Account.ini", "[Property]\r\nTitle=taro@example.jp\r\n");
    pel::testing::WriteFile(c_ + "/AL2/Mailbox/Account1/Account.ini", "[Property]\r\nTitle=hanako@example.jp\r\n");
    const std::string inbox = c_ + "/AL/Mailbox/Account1/inbox.box";
    pel::testing::WriteFile(inbox + "/Entry.ini", "[Property]\r\nType=Mail\r\n");
    pel::testing::WriteFile(inbox + "/Entry.lst", "abcdefgh=1,2\r\nshort=1\r\n12345678=0\r\nabc=defgh=\r\n");
    pel::testing::WriteFile(
        inbox + "/abcdefgh.alm",
        "Subject: =?iso-2022-jp?b?GyRCRnxLXDhsJE43b0w+GyhC?=\r\nFrom: Hanako <hanako@example.jp>\r\n"
        "To: taro@example.jp\r\nMessage-ID: <2@example.jp>\r\nDate: Tue, 02 Jan 2001 10:30:00 +0000\r\n"
        "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n--BB\r\n"
        "Content-Type: text/plain; charset=us-ascii\r\n\r\nthe body\r\n--BB\r\n"
        "Content-Type: application/zip; name=\"a.zip\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"a.zip\"\r\n\r\nUEsDBHppcABieXRlcw==\r\n--BB--\r\n");
    pel::testing::WriteFile(inbox + "/12345678.alm", "Subject: plain\r\nDate: nonsense\r\n\r\nplain body\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Account1/Work.box/Entry.ini", "[Property]\r\nTitle=仕事\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Account1/Nested.box/Entry.ini", "[Property]\r\nTitle=Nested\r\nType=Subfolder\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Account1/Nested.box/Deep.box/Entry.ini", "[Property]\r\nTitle=Deep\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Account1/trash.box",
                            "Account1\\inbox.box\\12345678=1\r\n..\\..\\..\\..\\etc\\passwd=1\r\n");
    pel::testing::WriteFile(c_ + "/AL/Mailbox/Address",
                            "Taro: taro@example.jp\nGroup Team\n  Jiro: jiro@example.jp\nEnd Group\nSeparator\n"
                            "Friends: one, two\nno colon here\n");
    pel::testing::WriteFile(c_ + "/AL/friends.txt", "Saburo: saburo@example.jp\n");
  }
  void TearDown() override { unsetenv("TMP"); }

  pel::testing::ScratchDir dir_;
  std::string base_, c_, temp_, link_;
};

}  // namespace

TEST_F(AlMailInstall, DumpListsUsersAccountsFoldersAndDecodedSubjects) {
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("mlprobe-dump"), "mailprobe-almail.so"}, base_);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("installed\t1\nmailer\tAL-Mail32\nuser\tDEFAULT_USER1\n  account\ttaro@example.jp\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("user\tHanako\n  account\thanako@example.jp\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("user\tDEFAULT_USER3"), std::string::npos) << out;  // the same directory once, AL3 without Mailbox.ini
  EXPECT_NE(out.find(U8(u8"    folder\t郵便受け\t2\n")), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"    folder\t仕事\t0\n")), std::string::npos) << out;
  EXPECT_NE(out.find("    folder\tNested\t0\n      folder\tDeep\t0\n"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"    folder\tごみ箱\t2\n")), std::string::npos) << out;
  EXPECT_NE(out.find("\t978431400\t" + U8(u8"日本語の件名") + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("mail\t1\t(error -3)\tplain\n"), std::string::npos) << out;
  EXPECT_NE(out.find("content-type\ttext/plain; charset=us-ascii\n"), std::string::npos) << out;
  EXPECT_NE(out.find("body\t" + temp_ + "/HFMAALM.tmp\t"), std::string::npos) << out;
  EXPECT_NE(out.find("attachment\t" + temp_ + "/HFMAALM.zip\t13\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("root:"), std::string::npos);
  EXPECT_NE(out.find("left after terminate\t0\n"), std::string::npos) << out;
}

TEST_F(AlMailInstall, ShortcutArgumentsEqualLnkinfosAndNeedAFreshCom) {
  if (access("/usr/bin/lnkinfo", X_OK) == 0) {
    auto run = pel::testing::RunCaptured({"/usr/bin/lnkinfo", link_}, base_);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("Command line arguments\t\t: \"C:\\AL2\"\n"), std::string::npos) << run.out;
  }
  Api api;
  ASSERT_NE(api.lib, nullptr);
  auto names = [&] {
    std::vector<std::string> out;
    void* h = nullptr;
    EXPECT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
    int n = 0;
    api.Get<MLP_Count_t>("ML_GetUserCount")(h, &n);
    for (int i = 0; i < n; ++i) {
      void* user = nullptr;
      api.Get<MLP_Item_t>("ML_GetUser")(h, i, &user);
      Text t(1);
      api.Get<MLP_NodeText_t>("ML_GetName")(h, user, &t.t);
      out.push_back(t.Narrow());
    }
    api.Get<MLP_Release_t>("ML_Terminate")(h);
    return out;
  };
  EXPECT_EQ(names(), (std::vector<std::string>{"DEFAULT_USER1", "Hanako"}));
  // A thread that set COM up already gets S_FALSE: no shortcut is read.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"DEFAULT_USER1", "DEFAULT_USER2"}));
  CoUninitialize();
  // Without the setting the layer's Windows directory is the prefix, which Uninst.inf does not name.
  ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Pellucrane\\MailProbe\\AL-Mail"), ERROR_SUCCESS);
  EXPECT_EQ(names(), (std::vector<std::string>{"DEFAULT_USER1", "DEFAULT_USER2"}));
}

TEST_F(AlMailInstall, AMailfaceWithoutMainPartsGivesNoBodyPartsAndNoError) {
  HMODULE lacking = LoadLibraryA(pel::testing::BinPath("lacking/mailface.so").c_str());
  ASSERT_NE(lacking, nullptr);
  Api api;
  void *h = nullptr, *user = nullptr, *account = nullptr, *inbox = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account), 0);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 2, &inbox), 0);
  int n = -1;
  EXPECT_EQ(api.Get<MLP_MailNumber_t>("ML_GetMailBodyCount")(h, inbox, 0, &n), 0);
  EXPECT_EQ(n, 0);
  Text subject(1);
  EXPECT_EQ(api.Get<MLP_MailText_t>("ML_GetMailSubject")(h, inbox, 0, &subject.t), 0);
  EXPECT_EQ(subject.Narrow(), "日本語の件名");
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  FreeLibrary(lacking);
}

TEST_F(AlMailInstall, MissingInstallationAndResultCodes) {
  Api api;
  void *h = nullptr, *user = nullptr, *account = nullptr, *folder = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account);
  int n = 0;
  EXPECT_EQ(api.Get<MLP_Item_t>("ML_GetUser")(h, 2, &user), -3);
  EXPECT_EQ(api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 1, &folder), -3);
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("ML_GetChildFolderCount")(h, account, &n), 0);
  EXPECT_EQ(n, 4);  // Nested, Work, inbox and the trash list
  EXPECT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 1, &folder), 0);
  // The trash list's climbing name is not read.
  void* trash = nullptr;
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 3, &trash), 0);
  Text t(1);
  EXPECT_EQ(api.Get<MLP_MailText_t>("ML_GetMailSource")(h, trash, 1, &t.t), -3);
  Text ok(1);
  EXPECT_EQ(api.Get<MLP_MailText_t>("ML_GetMailSource")(h, trash, 0, &ok.t), 0);
  EXPECT_NE(ok.Narrow().find("plain body"), std::string::npos);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  // Not installed: no users on the mail side, and the address side fails.
  ASSERT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\CREAR\\AL-Mail"), ERROR_SUCCESS);
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  ASSERT_EQ(api.Get<MLP_Count_t>("ML_GetUserCount")(h, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  void* ctx = nullptr;
  EXPECT_EQ(api.Get<MLP_Create_t>("AD_Initialize")(&ctx), -3);
  EXPECT_EQ(GetModuleHandleA("mailface.dll"), nullptr);
}

TEST_F(AlMailInstall, AddressBooksWithGroupsAndCommaLists) {
  Api api;
  void *ctx = nullptr, *user = nullptr, *book = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("AD_Initialize")(&ctx), 0);
  int n = 0;
  ASSERT_EQ(api.Get<MLP_Count_t>("AD_GetUserCount")(ctx, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(api.Get<MLP_Item_t>("AD_GetUser")(ctx, 0, &user), 0);
  {
    Text name(1);
    api.Get<MLP_NodeText_t>("AD_GetName")(ctx, user, &name.t);
    EXPECT_EQ(name.Narrow(), "taro@example.jp");  // no shortcut: the title of Account1
  }
  ASSERT_EQ(api.Get<MLP_OpenBook_t>("AD_OpenAddressBook")(ctx, user, nullptr, &book), 0);
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetChildGroupCount")(ctx, book, &n), 0);
  EXPECT_EQ(n, 2);  // the standard book and friends.txt; none.txt does not open
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetAddressCount")(ctx, book, &n), 0);
  EXPECT_EQ(n, 6);
  auto value = api.Get<MLP_FieldText_t>("AD_GetValue");
  const std::pair<std::string, std::string> entries[] = {{"Taro", "taro@example.jp"}, {"Jiro", "jiro@example.jp"},
                                                         {"one", "one"},              {" two", "two"},
                                                         {"no colon here", ""},       {"Saburo", "saburo@example.jp"}};
  for (int i = 0; i < 6; ++i) {
    void* entry = nullptr;
    ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetAddress")(ctx, book, i, &entry), 0);
    Text label(1), address(1);
    ASSERT_EQ(value(ctx, entry, 0, &label.t), 0);
    ASSERT_EQ(value(ctx, entry, 1, &address.t), 0);
    EXPECT_EQ(label.Narrow(), entries[i].first) << i;
    EXPECT_EQ(address.Narrow(), entries[i].second) << i;
    int id = -1;
    api.Get<MLP_NodeCount_t>("AD_GetId")(ctx, entry, &id);
    EXPECT_EQ(id, i);
  }
  void *standard = nullptr, *friends = nullptr, *entry = nullptr;
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetChildGroup")(ctx, book, 0, &standard), 0);
  {
    Text name(1);
    api.Get<MLP_NodeText_t>("AD_GetName")(ctx, standard, &name.t);
    EXPECT_EQ(name.Narrow(), "標準のアドレス帳");
  }
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetChildGroupCount")(ctx, standard, &n), 0);
  EXPECT_EQ(n, 2);  // Team and Friends
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetChildGroup")(ctx, standard, 1, &friends), 0);
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetAddressCount")(ctx, friends, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(api.Get<MLP_NodeItem_t>("AD_GetAddress")(ctx, friends, 2, &entry), -3);
  EXPECT_EQ(entry, nullptr);
  int index = 7;
  EXPECT_EQ(api.Get<MLP_FieldIndex_t>("AD_GetFieldIndex")(ctx, book, u"NOTE", &index), -3);
  EXPECT_EQ(index, 0);
  ASSERT_EQ(api.Get<MLP_CloseBook_t>("AD_CloseAddressBook")(ctx, nullptr, nullptr, book), 0);
  EXPECT_EQ(api.Get<MLP_NodeCount_t>("AD_GetAddressCount")(ctx, friends, &n), -3);
  EXPECT_EQ(api.Get<MLP_Release_t>("AD_Terminate")(ctx), 0);
}

TEST_F(AlMailInstall, OnlyFiveBodyPartsReachTheCaller) {
  std::string mail = "Subject: six\r\nMIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"P\"\r\n\r\n";
  for (int i = 1; i <= 6; ++i) mail += "--P\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  mail += "--P--\r\n";
  const std::string inbox = c_ + "/AL/Mailbox/Account1/inbox.box";
  pel::testing::WriteFile(inbox + "/Entry.lst", "sixparts=1\r\n");
  pel::testing::WriteFile(inbox + "/sixparts.alm", mail);
  Api api;
  void *h = nullptr, *user = nullptr, *account = nullptr, *folder = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 2, &folder), 0);
  int n = 0;
  ASSERT_EQ(api.Get<MLP_MailNumber_t>("ML_GetMailBodyCount")(h, folder, 0, &n), 0);
  EXPECT_EQ(n, 5);
  Text path(1);
  ASSERT_EQ(api.Get<MLP_MailPartText_t>("ML_GetMailBodyPath")(h, folder, 0, 4, &path.t), 0);
  EXPECT_NE(pel::testing::ReadFile(path.Narrow()).find("part 5"), std::string::npos);
  Text none(1);
  EXPECT_EQ(api.Get<MLP_MailPartText_t>("ML_GetMailBodyPath")(h, folder, 0, 5, &none.t), -3);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  struct stat st {};
  EXPECT_NE(stat(path.Narrow().c_str(), &st), 0);  // deleted with the handle
}

TEST(AlMailFiles, UninstEntryListsAndAddressLines) {
  auto u = almail::ParseUninst("c:\\windows\\X\\a.LNK\r\nC:\\WINDOWS\\X\\b.txt\r\n[Mailboxes]\r\nD:\\M\\Mailbox=\r\n"
                               "D:\\N\\mailbox=\r\nD:\\O=\r\nD:\\P\\Mailbox=\r\n",
                               "C:\\WINDOWS\\X");
  EXPECT_EQ(u.shortcuts, (std::vector<std::string>{"c:\\windows\\X\\a.LNK"}));
  EXPECT_EQ(u.mailboxes, (std::vector<std::string>{"D:\\M\\Mailbox", "D:\\N\\mailbox"}));  // the list ends at D:\O=
  EXPECT_TRUE(u.hasMailboxes);
  EXPECT_FALSE(almail::ParseUninst("x\r\n", "C:\\W").hasMailboxes);
  EXPECT_EQ(almail::EntryList("abcdefgh=1\r\nabcdefg=1\r\nabcdefghi=1\r\n12345678=\n"),
            (std::vector<std::string>{"abcdefgh.alm", "12345678.alm"}));
  EXPECT_EQ(almail::TrashList("a\\b=1\r\nnone\r\n=x\r\n"), (std::vector<std::string>{"a\\b.alm"}));
  almail::AddressBook book;
  almail::AddressGroup top;
  almail::ReadAddressFile("Group A\nGroup B\nx: 1\nEnd Group\ny: 2\nEnd Group\nEnd Group\nz:w: 3\n", &top, &book);
  ASSERT_EQ(top.groups.size(), 1u);
  EXPECT_EQ(top.groups[0]->name, "A");
  EXPECT_EQ(top.groups[0]->groups[0]->entries[0]->label, "x");
  EXPECT_EQ(top.groups[0]->entries[0]->value, "2");
  ASSERT_EQ(top.entries.size(), 1u);
  EXPECT_EQ(top.entries[0]->label, "zw");  // a colon without a blank after it is dropped
  EXPECT_EQ(top.entries[0]->value, "3");
}

// The road of a user: a store laid out by a script of ours as the client keeps it (files on the
// state root's drive C, the registry written with regtool) and walked by mlprobe-dump, address
// book included.
TEST(AlMailStore, AStoreLaidOutAsTheClientKeepsItIsWalkedWhole) {
  pel::testing::FreshStateRoot root;
  auto made = pel::testing::RunCaptured(
      {"/bin/bash", pel::testing::DataPath("store.sh"), pel::testing::BinPath("regtool")}, root.path());
  ASSERT_EQ(made.code, 0) << made.err;
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("mlprobe-dump"), "mailprobe-almail.so"}, root.path());
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("installed\t1\nmailer\tAL-Mail32\nuser\tDEFAULT_USER1\n  account\ttaro@example.jp\n"
                     "    folder\tArchive\t0\n      folder\t2000\t0\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(U8(u8"    folder\t郵便受け\t2\n      mail\t0\t978399000\t日本語\n")), std::string::npos) << out;
  EXPECT_NE(out.find("HFMAALM.tmp\t10\n        attachment\t"), std::string::npos) << out;
  EXPECT_NE(out.find("HFMAALM.txt\t8\n"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"    folder\tごみ箱\t1\n      mail\t0\t978508800\tsecond\n")), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"addressbook\tアドレス帳\ttaro@example.jp\n  group\t標準のアドレス帳\t1\n"
                        u8"    entry\t0\t(error -3)\tFN=Hanako\tEMAIL;INTERNET=hanako@example.jp\n"
                        u8"    group\tWork\t1\n      entry\t1\t(error -3)\tFN=Jiro\tEMAIL;INTERNET=jiro@example.jp\n")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("left after terminate\t0\n"), std::string::npos) << out;
}
