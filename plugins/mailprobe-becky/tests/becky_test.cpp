// The Becky analyzer over a HomeDir written by the test on a mapped drive: the registry slots
// that name it, an InBox with attachments, a folder with a sub-folder and the address books;
// the module is loaded as its callers load it, and it binds the mail interface library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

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
  Api() : Module("mailprobe-becky.so") {}
};

bool MailfaceLoaded() { return GetModuleHandleA("mailface.dll") != nullptr; }

// A mailbox with its index and count from whole mails (each ends with its ".\r\n").
void WriteFolder(const std::string& base, const std::vector<std::string>& mails) {
  std::string mbx, idx;
  for (const std::string& m : mails) {
    idx += std::to_string(mbx.size()) + "\x02" + "x\r\n";
    mbx += m + ".\r\n";
  }
  pel::testing::WriteFile(base + ".mbx", mbx);
  pel::testing::WriteFile(base + ".idx", idx);
  pel::testing::WriteFile(base + ".ctl", "Version=1\r\nTotal=" + std::to_string(mails.size()) + "\r\n");
}

const std::string kDoc = std::string("\xD0\xCF\x11\xE0 doc bytes\0\x01\x02\xFF", 18);
const std::string kJpeg = std::string("\xFF\xD8\xFF\xE0jpeg\0data", 13);

class BeckyHome : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    home_ = base_ + "/B";
    user_ = home_ + "/User0";
    temp_ = base_ + "/tmp";
    for (const std::string& d : {home_, user_, user_ + "/Attach", user_ + "/Work", home_ + "/AddrBook", temp_,
                                 base_ + "/prog", base_ + "/elsewhere"})
      mkdir(d.c_str(), 0700);
    setenv("TMP", temp_.c_str(), 1);
    ASSERT_TRUE(pel::win32::SetDriveFolder('D', base_));
    pel::testing::WriteFile(base_ + "/prog/Rebecca.EXE", "MZ");
    SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\Others", "InstallPath", "D:\\prog");
    SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\Settings", "HomeDir", "D:\\B\\");
    SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\License", "User", "Taro");
    for (int slot = 0; slot < 19; ++slot)
      SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\Users\\" + std::to_string(slot), "Unused", "x");
    SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\Users\\0", "POP", "pop.example.jp");
    SetString(HKEY_CURRENT_USER, "Software\\RIMArts\\Rebecca\\Users\\0", "Account", "taro@example.jp");
    pel::testing::WriteFile(user_ + "/Attach/a.doc", kDoc);
    pel::testing::WriteFile(user_ + "/Attach/photo.jpg", kJpeg);
    pel::testing::WriteFile(user_ + "/Attach/ro.txt", "read only\r\n");
    chmod((user_ + "/Attach/ro.txt").c_str(), 0400);
    pel::testing::WriteFile(base_ + "/elsewhere/secret.txt", "SECRET");
    pel::testing::WriteFile(home_ + "/secret.txt", "SECRET");
    symlink((base_ + "/elsewhere/secret.txt").c_str(), (user_ + "/Attach/link.txt").c_str());
    WriteFolder(user_ + "/InBox",
                {"Subject: two files\r\nFrom: Hanako <hanako@example.jp>\r\nTo: taro@example.jp\r\n"
                 "Message-Id: <1@example.jp>\r\nDate: Mon, 1 Jan 2001 09:00:00 +0900\r\n"
                 "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"==b==\"\r\n"
                 "X-Becky-Attachment-File: a.doc\r\nX-Becky-Attachment-File: D:\\B\\User0\\Attach\\photo.jpg\r\n"
                 "\r\nHello Taro\r\n",
                 "Subject: outside\r\nX-Becky-Attachment-File: D:\\B\\secret.txt\r\n"
                 "X-Becky-Attachment-File: ..\\..\\secret.txt\r\nX-Becky-Attachment-File: link.txt\r\n"
                 "X-Becky-Attachment-File: ro.txt\r\nX-Becky-Attachment-File: none.txt\r\n\r\nbody\r\n",
                 "From: nobody\r\nX-Becky-Attachment-File: ro.txt\r\n\r\n"});
    WriteFolder(user_ + "/Work", {"Subject: work\r\nDate: nonsense\r\n\r\nw\r\n"});
    WriteFolder(user_ + "/Work/Old", {"Subject: old\r\n\r\no\r\n"});
    pel::testing::WriteFile(home_ + "/AddrBook/Friends.adr",
                            "(Friends)\r\nhanako@example.jp\tHanako\t.\thana\thttp://h.example.jp\t.\r\n"
                            "jiro@example.jp\tJiro\r\n");
    pel::testing::WriteFile(home_ + "/AddrBook/Work.adr", "boss@example.jp\tBoss\tnote\tb\t.\tpgp\r\n");
  }
  void TearDown() override { unsetenv("TMP"); }

  // The source of mail 0 of InBox through the module, in Shift-JIS.
  std::string Source(Api& api, int mail, int* result = nullptr) {
    void *h = nullptr, *user = nullptr, *account = nullptr, *inbox = nullptr;
    EXPECT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
    api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
    api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account);
    EXPECT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 0, &inbox), 0);
    Text t(1);
    int r = api.Get<MLP_MailText_t>("ML_GetMailSource")(h, inbox, mail, &t.t);
    if (result) *result = r;
    std::string out(static_cast<const char*>(t.t.pText ? t.t.pText : ""), t.t.pText ? t.t.nLength : 0);
    EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
    return out;
  }

  pel::testing::ScratchDir dir_;
  std::string base_, home_, user_, temp_;
};

}  // namespace

TEST_F(BeckyHome, DumpShowsFoldersHeadersDatesAttachmentsAndBooks) {
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("mlprobe-dump"), "mailprobe-becky.so"}, base_);
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  EXPECT_NE(out.find("installed\t1\nmailer\tBecky!\nuser\tTaro\n  account\ttaro@example.jp\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find(U8(u8"    folder\t受信箱\t3\n")), std::string::npos) << out;
  EXPECT_NE(out.find("    folder\tWork\t1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("      folder\tOld\t1\n"), std::string::npos) << out;
  auto py = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c", "import email.utils;print(int(email.utils.mktime_tz(email.utils.parsedate_tz("
                                 "'Mon, 1 Jan 2001 09:00:00 +0900'))))"},
      base_);
  ASSERT_EQ(py.code, 0);
  EXPECT_NE(out.find("mail\t0\t" + py.out.substr(0, py.out.find('\n')) + "\t two files\n"), std::string::npos) << out;
  EXPECT_NE(out.find("mail\t0\t(error -3)\t work\n"), std::string::npos) << out;  // an unparsable date
  EXPECT_NE(out.find("mail\t2\t0\t\n"), std::string::npos) << out;               // no date, no subject
  EXPECT_NE(out.find("from\t Hanako <hanako@example.jp>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("message-id\t <1@example.jp>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("body\t" + temp_ + "/HFMABKY.tmp\t12\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attachment\t" + temp_ + "/HFMABKY.doc\t18\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attachment\t" + temp_ + "/HFMABKY.jpg\t13\n"), std::string::npos) << out;
  EXPECT_NE(out.find("attachment\t" + temp_ + "/HFMABKY.txt\t11\n"), std::string::npos) << out;  // read-only ro.txt
  EXPECT_EQ(out.find("SECRET"), std::string::npos);
  EXPECT_NE(out.find(U8(u8"addressbook\tアドレス帳\n")), std::string::npos) << out;
  EXPECT_NE(out.find("  group\tFriends\t1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("entry\t0"), std::string::npos) << out;
  EXPECT_NE(out.find("EMAIL;INTERNET=hanako@example.jp"), std::string::npos) << out;
  EXPECT_NE(out.find("left after terminate\t0\n"), std::string::npos) << out;
  EXPECT_EQ(pel::testing::ReadFile(user_ + "/Attach/a.doc"), kDoc);
}

TEST_F(BeckyHome, RebuiltSourceCarriesBothFilesForMunpackAndPython) {
  Api api;
  ASSERT_NE(api.lib, nullptr);
  const std::string source = Source(api, 0);
  EXPECT_EQ(source.find("X-Becky-Attachment-File"), std::string::npos);
  const std::string file = base_ + "/mail.eml";
  pel::testing::WriteFile(file, source);
  if (access("/usr/bin/munpack", X_OK) != 0) GTEST_SKIP() << "munpack is not installed (package mpack)";
  const std::string unpacked = base_ + "/unpacked";
  mkdir(unpacked.c_str(), 0700);
  auto run = pel::testing::RunCaptured({"/usr/bin/munpack", "-q", "-t", "-C", unpacked, file}, base_);
  ASSERT_EQ(run.code, 0) << run.err << source;
  EXPECT_EQ(pel::testing::ReadFile(unpacked + "/a.doc"), kDoc) << source;
  EXPECT_EQ(pel::testing::ReadFile(unpacked + "/photo.jpg"), kJpeg) << source;
  auto py = pel::testing::RunCaptured(
      {"/usr/bin/python3", "-c",
       "import sys,email\n"
       "m=email.message_from_binary_file(open(sys.argv[1],'rb'))\n"
       "for p in m.walk():\n"
       "  if p.is_multipart(): continue\n"
       "  d=p.get_payload(decode=True)\n"
       "  print(p.get_content_type(), p.get_filename(), len(d), d.hex() if p.get_filename() else d.decode().strip())\n",
       file},
      base_);
  ASSERT_EQ(py.code, 0) << py.err;
  auto hex = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      const char* digits = "0123456789abcdef";
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  EXPECT_NE(py.out.find("text/plain None"), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("Hello Taro"), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("application/msword a.doc 18 " + hex(kDoc)), std::string::npos) << py.out;
  EXPECT_NE(py.out.find("photo.jpg 13 " + hex(kJpeg)), std::string::npos) << py.out;
  // An empty body cannot be entered again: the source stays the text without the attachment line.
  EXPECT_EQ(Source(api, 2), "From: nobody\r\n\r\n");
}

TEST_F(BeckyHome, AttachmentsOutsideAttachAreNeverRead) {
  Api api;
  void *h = nullptr, *user = nullptr, *account = nullptr, *inbox = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, 0, &inbox), 0);
  int n = 0;
  ASSERT_EQ(api.Get<MLP_MailNumber_t>("ML_GetAttachedMailCount")(h, inbox, 1, &n), 0);
  ASSERT_EQ(n, 5);
  const int expected[] = {-2, -2, -2, 0, -2};  // drive path outside, climbing, link out, read-only inside, missing
  auto path = api.Get<MLP_MailPartText_t>("ML_GetAttachedMailPath");
  for (int i = 0; i < n; ++i) {
    Text t(1);
    EXPECT_EQ(path(h, inbox, 1, i, &t.t), expected[i]) << i;
    if (expected[i] == 0) EXPECT_EQ(pel::testing::ReadFile(t.Narrow()), "read only\r\n");
    else EXPECT_EQ(t.t.pText, nullptr);
  }
  // The rebuilt source carries only the file from inside Attach.
  {
    Text t(1);
    ASSERT_EQ(api.Get<MLP_MailText_t>("ML_GetMailSource")(h, inbox, 1, &t.t), 0);
    EXPECT_EQ(t.Narrow().find("SECRET"), std::string::npos);
    EXPECT_EQ(t.Narrow().find("U0VDUkVU"), std::string::npos);  // nor encoded
    EXPECT_NE(t.Narrow().find("ro.txt"), std::string::npos) << t.Narrow();
  }
  // A body part before ML_GetMailBodyCount, and a mail past the count.
  auto type = api.Get<MLP_MailPartText_t>("ML_GetMailContentType");
  {
    Text t(1);
    EXPECT_EQ(api.Get<MLP_MailPartText_t>("ML_GetMailBodyPath")(h, inbox, 0, 0, &t.t), -3);
    EXPECT_EQ(type(h, inbox, 0, 0, &t.t), -3);
    EXPECT_EQ(api.Get<MLP_MailText_t>("ML_GetMailSubject")(h, inbox, 3, &t.t), -3);
  }
  ASSERT_EQ(api.Get<MLP_MailNumber_t>("ML_GetMailBodyCount")(h, inbox, 0, &n), 0);
  {
    Text t(1);
    ASSERT_EQ(type(h, inbox, 0, 0, &t.t), 0);
    EXPECT_EQ(t.Narrow(), "multipart/mixed; boundary=\"==b==\"");
    EXPECT_EQ(type(h, inbox, 0, 1, &t.t), -3);
  }
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  EXPECT_EQ(pel::testing::ReadFile(base_ + "/elsewhere/secret.txt"), "SECRET");
}

TEST_F(BeckyHome, TheBindingLoadsMailfaceWithTheFirstContextAndFreesItWithTheLast) {
  Api api;
  ASSERT_NE(api.lib, nullptr);
  EXPECT_FALSE(MailfaceLoaded());
  void *a = nullptr, *b = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&a), 0);
  EXPECT_TRUE(MailfaceLoaded());
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&b), 0);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(a), 0);
  EXPECT_TRUE(MailfaceLoaded());
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(b), 0);
  EXPECT_FALSE(MailfaceLoaded());
  int installed = 0;
  EXPECT_EQ(api.Get<MLP_Exists_t>("ML_IsExistMailer")(&installed), 0);
  EXPECT_EQ(installed, 1);
  EXPECT_FALSE(MailfaceLoaded());
  // The address side counts too, and a context made again loads it again.
  void* ctx = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("AD_Initialize")(&ctx), 0);
  EXPECT_TRUE(MailfaceLoaded());
  EXPECT_EQ(api.Get<MLP_Release_t>("AD_Terminate")(ctx), 0);
  EXPECT_FALSE(MailfaceLoaded());
  // The client keeps keys for the slots it uses only: the missing ones are unused slots.
  for (int slot = 1; slot < 19; ++slot)
    ASSERT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ("Software\\RIMArts\\Rebecca\\Users\\" + std::to_string(slot)).c_str()),
              ERROR_SUCCESS);
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&a), 0);
  ASSERT_NE(a, nullptr);
  void* user = nullptr;
  int accounts = 0;
  api.Get<MLP_Item_t>("ML_GetUser")(a, 0, &user);
  EXPECT_EQ(api.Get<MLP_NodeCount_t>("ML_GetAccountCount")(a, user, &accounts), 0);
  EXPECT_EQ(accounts, 1);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(a), 0);
  EXPECT_FALSE(MailfaceLoaded());
}

TEST_F(BeckyHome, AMailfaceWithoutMainPartsGivesNoPartsAndNoError) {
  HMODULE lacking = LoadLibraryA(pel::testing::BinPath("lacking/mailface.so").c_str());
  ASSERT_NE(lacking, nullptr);
  EXPECT_EQ(GetProcAddress(lacking, "MT_GetMainHeadPosition"), nullptr);
  Api api;
  int result = -9;
  const std::string source = Source(api, 0, &result);
  EXPECT_EQ(result, 0);
  // No body part came over, so no message could be built: the text without the attachment
  // lines stands, and nothing failed.
  EXPECT_EQ(source.find("X-Becky-Attachment-File"), std::string::npos) << source;
  EXPECT_NE(source.find("Content-Type: text/plain\r\n\r\nHello Taro\r\n"), std::string::npos) << source;
  FreeLibrary(lacking);
}

TEST_F(BeckyHome, AddressBookNodesAndFields) {
  Api api;
  void *ctx = nullptr, *book = nullptr, *group = nullptr, *entry = nullptr, *user = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("AD_Initialize")(&ctx), 0);
  ASSERT_EQ(api.Get<MLP_Item_t>("AD_GetUser")(ctx, 0, &user), 0);
  EXPECT_EQ(user, reinterpret_cast<void*>(intptr_t{-2}));
  ASSERT_EQ(api.Get<MLP_OpenBook_t>("AD_OpenAddressBook")(ctx, user, nullptr, &book), 0);
  int n = 0;
  auto address = api.Get<MLP_NodeItem_t>("AD_GetAddress");
  EXPECT_EQ(address(ctx, book, 0, &entry), -3);  // before AD_GetAddressCount
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetAddressCount")(ctx, book, &n), 0);
  EXPECT_EQ(n, 2);  // one by the TAB count of each file
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetChildGroup")(ctx, book, 1, &group), 0);
  ASSERT_EQ(address(ctx, group, 0, &entry), 0);
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetId")(ctx, entry, &n), 0);
  EXPECT_EQ(n, 2);  // after Friends' two records
  auto value = api.Get<MLP_FieldText_t>("AD_GetValue");
  const std::pair<int, std::string> fields[] = {{0, "Boss"}, {1, "boss@example.jp"}, {2, "b"}, {3, "note"},
                                                {4, ""},     {5, "pgp"}};
  for (const auto& [field, text] : fields) {
    Text t(1);
    ASSERT_EQ(value(ctx, entry, field, &t.t), 0);
    EXPECT_EQ(t.Narrow(), text) << field;
    EXPECT_EQ(t.t.nLength, static_cast<int>(text.size() + 1));
  }
  Text other(3), label(1);
  EXPECT_EQ(value(ctx, entry, 0, &other.t), -3);
  ASSERT_EQ(api.Get<MLP_FieldText_t>("AD_GetFieldLabel")(ctx, book, 5, &label.t), 0);
  EXPECT_EQ(label.Narrow(), "PGPユーザーID");
  int index = 0;
  EXPECT_EQ(api.Get<MLP_FieldIndex_t>("AD_GetFieldIndex")(ctx, book, u"NICKNAME", &index), 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(api.Get<MLP_FieldIndex_t>("AD_GetFieldIndex")(ctx, book, u"nickname", &index), -3);
  EXPECT_EQ(api.Get<MLP_NodeItem_t>("AD_GetChildGroup")(ctx, group, 0, &entry), -2);
  ASSERT_EQ(api.Get<MLP_CloseBook_t>("AD_CloseAddressBook")(ctx, nullptr, nullptr, book), 0);
  EXPECT_EQ(api.Get<MLP_NodeCount_t>("AD_GetId")(ctx, entry, &n), -3);
  EXPECT_EQ(api.Get<MLP_Release_t>("AD_Terminate")(ctx), 0);
}

TEST_F(BeckyHome, FolderNamesCountsAndBrokenIndexes) {
  // Sent.mbx without a .ctl keeps no count; the .ctl of Trash replaces the count of its lines;
  // a short .idx fails the folder.
  pel::testing::WriteFile(user_ + "/Sent.mbx", "Subject: s\r\n\r\nx\r\n.\r\n");
  pel::testing::WriteFile(user_ + "/Sent.idx", "0\x02x\r\n");
  WriteFolder(user_ + "/Trash", {"Subject: t\r\n\r\nx\r\n"});
  WriteFolder(user_ + "/Short", {"Subject: a\r\n\r\n", "Subject: b\r\n\r\n"});
  pel::testing::WriteFile(user_ + "/Short.idx", "0\x02x\r\n");
  Api api;
  void *h = nullptr, *user = nullptr, *account = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 0, &account), 0);
  int n = 0;
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("ML_GetChildFolderCount")(h, account, &n), 0);
  ASSERT_EQ(n, 5);  // InBox, Sent, Short, Trash, Work
  struct {
    int index, result;
    std::string name;
    int mails;
  } const cases[] = {{0, 0, "受信箱", 3}, {1, 0, "送信済", 0}, {2, -3, "", 0}, {3, 0, "ごみ箱", 1}, {4, 0, "Work", 1}};
  for (const auto& c : cases) {
    void* folder = nullptr;
    ASSERT_EQ(api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, c.index, &folder), c.result) << c.index;
    if (c.result != 0) continue;
    void* again = nullptr;
    api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, account, c.index, &again);
    EXPECT_EQ(folder, again);
    Text name(1);
    ASSERT_EQ(api.Get<MLP_NodeText_t>("ML_GetName")(h, folder, &name.t), 0);
    EXPECT_EQ(name.Narrow(), c.name);
    ASSERT_EQ(api.Get<MLP_NodeCount_t>("ML_GetMailCount")(h, folder, &n), 0);
    EXPECT_EQ(n, c.mails) << c.name;
  }
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
}

// The road of a user: a store laid out by a script of ours as the client keeps it (files on the
// state root's drive C, the registry written with regtool) and walked by mlprobe-dump.
TEST(BeckyStore, AStoreLaidOutAsTheClientKeepsItIsWalkedWhole) {
  pel::testing::FreshStateRoot root;
  auto made = pel::testing::RunCaptured(
      {"/bin/bash", pel::testing::DataPath("store.sh"), pel::testing::BinPath("regtool")}, root.path());
  ASSERT_EQ(made.code, 0) << made.err;
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("mlprobe-dump"), "mailprobe-becky.so"}, root.path());
  ASSERT_EQ(run.code, 0) << run.err;
  const std::string& out = run.out;
  // One account (the slot without a server is none), its InBox of two mails with the folder
  // below it, the attachment kept in Attach, and the book.
  EXPECT_NE(out.find(U8(u8"installed\t1\nmailer\tBecky!\nuser\tTaro Yamada\n  account\ttaro@example.jp\n"
                        u8"    folder\t受信箱\t2\n      mail\t0\t978399000\t ")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("        from\t Hanako <hanako@example.jp>\n"), std::string::npos) << out;
  EXPECT_NE(out.find("HFMABKY.tmp\t12\n        attachment\t"), std::string::npos) << out;
  EXPECT_NE(out.find("HFMABKY.txt\t10\n      mail\t1\t978508800\t second\n"), std::string::npos) << out;
  EXPECT_NE(out.find("      folder\tOld\t0\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("unused"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"addressbook\tアドレス帳\n  group\tFriends\t1\n    entry\t0\t(error -3)\tFN=Hanako\t"
                        u8"EMAIL;INTERNET=hanako@example.jp\tNICKNAME=hana\tURL=http://example.jp/\n")),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("left after terminate\t0\n"), std::string::npos) << out;
}
