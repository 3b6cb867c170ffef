// The Eudora analyzer over a data folder written by the test: the registry keys that name it,
// descmap.pce with a nested folder, mailboxes with their summaries, attachment folders and the
// nickname books; the module is loaded as its callers load it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "formats.h"
#include "mailprobe/analyzer.h"
#include "pel/regfixture.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/windows.h"

extern char** environ;

namespace {

using pel::testing::U8;
constexpr auto SetString = pel::testing::SetRegString;

void Put16(std::string& b, size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); }
void Put32(std::string& b, size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }

// A mailbox and its summary file from whole messages.
std::pair<std::string, std::string> Mailbox(const std::vector<std::string>& messages) {
  std::string mbx, toc(104 + 218 * messages.size(), '\0');
  Put16(toc, 102, static_cast<uint16_t>(messages.size()));
  for (size_t i = 0; i < messages.size(); ++i) {
    Put32(toc, 104 + 218 * i, static_cast<uint32_t>(mbx.size()));
    Put32(toc, 108 + 218 * i, static_cast<uint32_t>(messages[i].size()));
    mbx += messages[i];
  }
  return {mbx, toc};
}

struct Nick {
  std::string name, addresses, note;
};
// A nickname book: the .toc records after two bytes, the texts in the .txt.
std::pair<std::string, std::string> Book(const std::vector<Nick>& nicks) {
  std::string toc(2, '\0'), txt(1, '\n');
  auto text = [&](const std::string& s, std::string& rec) {
    std::string pair(8, '\0');
    if (!s.empty()) {
      Put32(pair, 0, static_cast<uint32_t>(txt.size()));
      Put32(pair, 4, static_cast<uint32_t>(s.size()));
      txt += s;
    }
    rec += pair;
  };
  for (const auto& n : nicks) {
    std::string rec = n.name + "\r\n";
    text(n.addresses, rec);
    text(n.note, rec);
    toc += rec;
  }
  return {toc, txt};
}

struct Api {
  HMODULE lib = LoadLibraryA(pel::testing::BinPath("mailprobe-eudora.dll").c_str());
  ~Api() {
    if (lib) FreeLibrary(lib);
  }
  template <typename F>
  F Get(const char* name) {
    return reinterpret_cast<F>(GetProcAddress(lib, name));
  }
};

// An MLText freed when it goes.
struct Text {
  MLText t{};
  explicit Text(int kind) { t.nKind = kind; }
  ~Text() {
    if (t.pfnFree) t.pfnFree(t.pText);
  }
  std::string Narrow() const { return t.pText ? static_cast<const char*>(t.pText) : ""; }
  std::string Wide() const {
    return t.pText ? pel::cp932::FromUtf16(static_cast<const char16_t*>(t.pText)).value_or("?") : "";
  }
};

const std::string kRestored = "復元された添付ファイル";

class EudoraFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.path();
    data_ = base_ + "/Eudora";
    temp_ = base_ + "/tmp";
    for (const std::string& d : {data_, data_ + "/Sub.fol", data_ + "/Attach", data_ + "/Embedded",
                                 data_ + "/Nickname", temp_, base_ + "/elsewhere", base_ + "/prog"})
      mkdir(d.c_str(), 0700);
    setenv("TMP", temp_.c_str(), 1);
    pel::testing::WriteFile(base_ + "/prog/Eudora.exe", "MZ");
    SetString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\EUDORA PRO 4.1-J",
              "UninstallString", base_ + "/prog/Uninst.exe -y");
    SetString(HKEY_CURRENT_USER, "Software\\Qualcomm\\Eudora\\CommandLine", "Current",
              base_ + "/prog/Eudora.exe " + data_ + " " + data_ + "/Eudora.ini");
    pel::testing::WriteFile(data_ + "/Eudora.ini", "[Settings]\r\nPOPAccount=taro@example.jp\r\nSaveUser=Taro\r\n");
    pel::testing::WriteFile(data_ + "/descmap.pce", "In,In.mbx,S,N\r\nOut,Out.MBX,S,N\r\na/b#c,Sub.fol,F,N\r\n"
                                                    "junk line\r\nNo,,S\r\nUp,..\\up.mbx,S,N\r\n\x1A");
    pel::testing::WriteFile(data_ + "/Sub.fol/descmap.pce", "Inner,Inner.mbx,S,N\r\n");
    pel::testing::WriteFile(data_ + "/Attach/photo.jpg", "JPEGDATA");
    pel::testing::WriteFile(data_ + "/Attach/sig.P7M", "SIGNED");
    pel::testing::WriteFile(data_ + "/Embedded/img.png", "PNGDATA");
    pel::testing::WriteFile(base_ + "/elsewhere/secret.txt", "SECRET");
    symlink((base_ + "/elsewhere/secret.txt").c_str(), (data_ + "/Attach/link.txt").c_str());
    const std::string attach = data_ + "/Attach/";
    messages_ = {
        "From ???@??? Mon Jan 01 00:00:00 2001\r\nSubject: Re: x\r\nFrom: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\n <hanako@example.jp>\r\n"
        "To: taro@example.jp\r\nMessage-ID: <1@example.jp>\r\nDate: Mon, 1 Jan 2001 09:00:00 +0900\r\n\r\n"
        "Hello\r\nEmbedded Content: img.png: 0.0.0.1\r\n" + kRestored + "：\"" + attach + "photo.jpg\"\r\n",
        "Subject: =?ISO-2022-JP?B?GyRCPXBMPhsoQg==?=\r\n\t=?ISO-2022-JP?B?GyRCSVUkLRsoQg==?=\r\n"
        "Content-Type: application/pkcs7-mime; smime-type=enveloped-data\r\n"
        "Date: Tue, 02 Jan 2001 10:30:00 GMT\r\n\r\nopaque\r\n" + kRestored + "：" + attach + "sig.P7M\r\n",
        "Subject: 日本語の件名\r\nDate: Wed, 3 Jan 2001 12:00:00 -0500\r\n\r\n> " + kRestored + "：x\r\n" +
            kRestored + "：" + base_ + "/elsewhere/secret.txt\r\n" + kRestored + "：" + attach + "link.txt\r\n" +
            "Embedded Content: ..\\secret.txt: 1\r\nEmbedded Content: ../secret.txt: 1\r\nend\r\n",
    };
    auto in = Mailbox(messages_);
    pel::testing::WriteFile(data_ + "/In.mbx", in.first);
    pel::testing::WriteFile(data_ + "/In.toc", in.second);
    auto out = Mailbox({});
    pel::testing::WriteFile(data_ + "/Out.MBX", out.first);
    pel::testing::WriteFile(data_ + "/Out.toc", out.second);
    auto inner = Mailbox({"Subject: inner\r\n\r\nbody\r\n", "Subject: \xFD\xFE\r\n\r\n"});
    pel::testing::WriteFile(data_ + "/Sub.fol/Inner.mbx", inner.first);
    pel::testing::WriteFile(data_ + "/Sub.fol/Inner.toc", inner.second);
    auto main = Book({{"boss", "boss@example.jp,second@example.jp", "<name:Boss><name:Other>memo"},
                      {"solo", "solo@example.jp", "日本語のノート<phone:03-1234><unknown:x>\r\n"}});
    pel::testing::WriteFile(data_ + "/nndbase.toc", main.first);
    pel::testing::WriteFile(data_ + "/nndbase.txt", main.second);
    auto friends = Book({{"pal", "pal@example.jp", "<address:Tokyo><fax:03-9999>"}});
    pel::testing::WriteFile(data_ + "/Nickname/friends.toc", friends.first);
    pel::testing::WriteFile(data_ + "/Nickname/friends.txt", friends.second);
    pel::testing::WriteFile(data_ + "/Nickname/lonely.toc", friends.first);  // no .txt: skipped
  }
  void TearDown() override { unsetenv("TMP"); }

  // What python3's email.utils makes of a date header: seconds since 1970 UTC.
  static long long PythonEpoch(const std::string& date, const std::string& scratch) {
    auto run = pel::testing::RunCaptured(
        {"/usr/bin/python3", "-c",
         "import sys,email.utils;print(int(email.utils.mktime_tz(email.utils.parsedate_tz(sys.argv[1]))))", date},
        scratch);
    return run.code == 0 ? std::stoll(run.out) : -1;
  }

  pel::testing::ScratchDir dir_;
  std::string base_, data_, temp_;
  std::vector<std::string> messages_;
};

}  // namespace

TEST_F(EudoraFolder, DumpWalksTheTreeWithEscapedNamesDatesBodiesAndLeavesNoFile) {
  for (const char* zone : {"UTC", "Asia/Tokyo"}) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "TZ=", 3) != 0) env.emplace_back(*e);
    env.push_back(std::string("TZ=") + zone);
    pel::testing::RunOptions options;
    options.environment = &env;
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("mlprobe-dump"), "mailprobe-eudora.so"}, base_, options);
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string& out = run.out;
    EXPECT_NE(out.find("installed\t1\nmailer\tEudora\nuser\tTaro\n  account\ttaro@example.jp\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    folder\tIn\t3\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    folder\tOut\t0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("    folder\ta%2fb%23c\t0\n      folder\tInner\t2\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("up.mbx"), std::string::npos);
    for (const auto& [date, subject] : {std::pair<std::string, std::string>{"Mon, 1 Jan 2001 09:00:00 +0900", " Re: x"},
                                        {"Tue, 02 Jan 2001 10:30:00 GMT", U8(u8" 署名付き")},
                                        {"Wed, 3 Jan 2001 12:00:00 -0500", U8(u8" 日本語の件名")}}) {
      long long epoch = PythonEpoch(date, base_);
      ASSERT_GT(epoch, 0);
      EXPECT_NE(out.find("\t" + std::to_string(epoch) + "\t" + subject + "\n"), std::string::npos) << zone << "\n" << out;
    }
    // Subject and From as a reader sees them: folded lines joined, encoded-words decoded.
    EXPECT_NE(out.find(U8(u8"from\t 山田 <hanako@example.jp>\n")), std::string::npos) << out;
    // Mail 1: the body without its trailing attachment lines, then both attachments.
    EXPECT_NE(out.find("body\t" + temp_ + "/$$$edr.edr\t9\n"), std::string::npos) << out;
    EXPECT_NE(out.find("attachment\t" + temp_ + "/$$$edr.png\t7\n"), std::string::npos) << out;
    EXPECT_NE(out.find("attachment\t" + temp_ + "/$$$edr.jpg\t8\n"), std::string::npos) << out;
    // Mail 2: signed content is delivered empty, under the attachment's own extension; the
    // body keeps its own name, never the last attachment's.
    EXPECT_NE(out.find("body\t" + temp_ + "/$$$edr.edr\t0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("attachment\t" + temp_ + "/$$$edr.P7M\t0\n"), std::string::npos) << out;
    // Mail 3: files outside the client's attachment folders are never read.
    EXPECT_EQ(out.find("SECRET"), std::string::npos);
    EXPECT_EQ(out.find("secret.txt\t"), std::string::npos) << out;
    EXPECT_NE(out.find("entry\t0\tboss\tEMAIL;INTERNET=boss@example.jp,second@example.jp\tNOTE=memo\tFN=Boss\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(U8(u8"  group\tfriends\t1\n    entry\t2\tpal")), std::string::npos) << out;
    EXPECT_NE(out.find("left after terminate\t0\n"), std::string::npos) << out;
    struct stat st {};
    EXPECT_NE(stat((temp_ + "/$$$edr.edr").c_str(), &st), 0);
  }
}

TEST_F(EudoraFolder, ExportsAndResultCodes) {
  Api api;
  ASSERT_NE(api.lib, nullptr);
  const char* names[] = {
      "AD_CheckAccessPrivilege", "AD_CloseAddressBook", "AD_GetAccount", "AD_GetAccountCount", "AD_GetAddress",
      "AD_GetAddressCount", "AD_GetChildGroup", "AD_GetChildGroupCount", "AD_GetFieldCount", "AD_GetFieldIndex",
      "AD_GetFieldLabel", "AD_GetFieldName", "AD_GetId", "AD_GetMailerName", "AD_GetMailerOption", "AD_GetName",
      "AD_GetSubValue", "AD_GetSubValueCount", "AD_GetUser", "AD_GetUserCount", "AD_GetValue", "AD_Initialize",
      "AD_IsExistMailer", "AD_IsExistPassword", "AD_OpenAddressBook", "AD_OptionDialog", "AD_Terminate",
      "MA_GetVersion", "ML_CheckAccessPrivilege", "ML_CloseMailDataFile", "ML_GetAccount", "ML_GetAccountCount",
      "ML_GetAttachedMailCount", "ML_GetAttachedMailPath", "ML_GetChildFolder", "ML_GetChildFolderCount",
      "ML_GetMailBodyCount", "ML_GetMailBodyPath", "ML_GetMailContentType", "ML_GetMailCount", "ML_GetMailDate",
      "ML_GetMailFrom", "ML_GetMailMessageID", "ML_GetMailSource", "ML_GetMailSubject", "ML_GetMailTimeStamp",
      "ML_GetMailTo", "ML_GetMailerName", "ML_GetMailerOption", "ML_GetName", "ML_GetUser", "ML_GetUserCount",
      "ML_Initialize", "ML_IsExistMailer", "ML_IsExistPassword", "ML_OpenMailDataFile", "ML_OptionDialog",
      "ML_OptionDialogEx", "ML_SetOption", "ML_SetTempFileName", "ML_Terminate"};
  for (int ord = 1; ord <= 61; ++ord) {
    FARPROC byName = GetProcAddress(api.lib, names[ord - 1]);
    EXPECT_NE(byName, nullptr) << names[ord - 1];
    EXPECT_EQ(GetProcAddress(api.lib, MAKEINTRESOURCEA(ord)), byName) << ord;
  }
  EXPECT_EQ(api.Get<MLP_Version_t>("MA_GetVersion")(), 4);
  EXPECT_EQ(api.Get<MLP_NodeCall_t>("ML_SetOption"), api.Get<MLP_NodeCall_t>("AD_OptionDialog"));

  void* h = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  auto child = api.Get<MLP_NodeItem_t>("ML_GetChildFolder");
  auto open = api.Get<MLP_NodeCall_t>("ML_OpenMailDataFile");
  auto subject = api.Get<MLP_MailText_t>("ML_GetMailSubject");
  auto count = api.Get<MLP_NodeCount_t>("ML_GetMailCount");
  void *user = nullptr, *in = nullptr, *sub = nullptr, *inner = nullptr;
  ASSERT_EQ(api.Get<MLP_Item_t>("ML_GetUser")(h, 5, &user), 0);
  ASSERT_EQ(child(h, user, 0, &in), 0);
  ASSERT_EQ(child(h, user, 2, &sub), 0);
  ASSERT_EQ(child(h, sub, 0, &inner), 0);
  int n = 0, out = 0;
  EXPECT_EQ(count(h, in, &n), -2);  // not open
  ASSERT_EQ(open(h, in), 0);
  ASSERT_EQ(open(h, inner), 0);
  EXPECT_EQ(open(h, sub), 0);
  EXPECT_EQ(count(h, sub, &n), 0);
  EXPECT_EQ(n, 0);
  struct {
    const char* what;
    int result;
    int code;
  } const cases[] = {
      {"null handle", [&] { Text t(1); return subject(nullptr, in, 0, &t.t); }(), -3},
      {"foreign node", [&] { Text t(1); return subject(h, &out, 0, &t.t); }(), -2},
      {"mail past the count", [&] { Text t(1); return subject(h, in, 3, &t.t); }(), -2},
      {"mail of a folder", [&] { Text t(1); return subject(h, sub, 0, &t.t); }(), -2},
      {"account past 0", api.Get<MLP_NodeItem_t>("ML_GetAccount")(h, user, 1, reinterpret_cast<void**>(&user)), -3},
      {"child past the end", [&] { void* x; return child(h, user, 3, &x); }(), -3},
      {"text invalid in CP932 as kind 2", [&] { Text t(2); int r = subject(h, inner, 1, &t.t); return t.t.pText ? 99 : r; }(), -3},
      {"the same as kind 1", [&] { Text t(1); return subject(h, inner, 1, &t.t); }(), 0},
      {"content type of a second part", [&] { Text t(1); return api.Get<MLP_MailPartText_t>("ML_GetMailContentType")(h, in, 0, 1, &t.t); }(), -2},
      {"no message-id", [&] { Text t(1); return api.Get<MLP_MailText_t>("ML_GetMailMessageID")(h, in, 1, &t.t); }(), -2},
      {"stub", api.Get<MLP_Version_t>("ML_OptionDialog")(), -3},
      {"ML access check", api.Get<MLP_Four_t>("ML_CheckAccessPrivilege")(nullptr, nullptr, nullptr, &out), 0},
      {"AD access check", api.Get<MLP_Four_t>("AD_CheckAccessPrivilege")(nullptr, nullptr, nullptr, &out), -3},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.code) << c.what;
  EXPECT_EQ(out, 1);
  // Date and time stamp agree; a kind-2 text is measured in Shift-JIS bytes.
  int date = 0, stamp = 0;
  EXPECT_EQ(api.Get<MLP_MailNumber_t>("ML_GetMailDate")(h, in, 2, &date), 0);
  EXPECT_EQ(api.Get<MLP_MailNumber_t>("ML_GetMailTimeStamp")(h, in, 2, &stamp), 0);
  EXPECT_EQ(date, stamp);
  {
    Text wide(2);
    ASSERT_EQ(subject(h, in, 2, &wide.t), 0);
    EXPECT_EQ(wide.Wide(), " 日本語の件名");
    EXPECT_EQ(wide.t.nLength, 2 * 13);
  }
  // A .toc of 104 bytes opens with its count; one of 103 is refused, and so is a missing one.
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), -3);
  for (const auto& [size, code] : {std::pair<size_t, int>{104, 0}, {103, -2}, {0, -2}}) {
    std::string toc(104, '\0');
    if (size) pel::testing::WriteFile(data_ + "/Out.toc", toc.substr(0, size));
    else unlink((data_ + "/Out.toc").c_str());
    ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
    void* folder = nullptr;
    ASSERT_EQ(child(h, h, 1, &folder), -3);  // the handle is not a node
    api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
    ASSERT_EQ(child(h, user, 1, &folder), 0);
    EXPECT_EQ(open(h, folder), code) << size;
    api.Get<MLP_Release_t>("ML_Terminate")(h);
  }
  // No descmap.pce in a nested folder: the whole initialisation fails.
  unlink((data_ + "/Sub.fol/descmap.pce").c_str());
  EXPECT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), -3);
  EXPECT_EQ(h, nullptr);
}

TEST_F(EudoraFolder, BodiesKeepTheirNameAndEachAttachmentHasItsOwn) {
  Api api;
  void *h = nullptr, *user = nullptr, *in = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("ML_Initialize")(&h), 0);
  api.Get<MLP_Item_t>("ML_GetUser")(h, 0, &user);
  api.Get<MLP_NodeItem_t>("ML_GetChildFolder")(h, user, 0, &in);
  ASSERT_EQ(api.Get<MLP_NodeCall_t>("ML_OpenMailDataFile")(h, in), 0);
  auto body = api.Get<MLP_MailPartText_t>("ML_GetMailBodyPath");
  auto attached = api.Get<MLP_MailPartText_t>("ML_GetAttachedMailPath");
  const std::string own = base_ + "/mine.tmp";
  auto wide = pel::cp932::ToUtf16(own);
  ASSERT_EQ(api.Get<MLP_SetName_t>("ML_SetTempFileName")(h, wide->c_str()), 0);
  std::string first, second;
  {
    Text t(1);
    ASSERT_EQ(body(h, in, 0, 0, &t.t), 0);
    first = t.Narrow();
  }
  EXPECT_EQ(first, own);
  EXPECT_EQ(pel::testing::ReadFile(own), "\r\nHello\r\n");
  {
    Text t(1);
    ASSERT_EQ(attached(h, in, 0, 0, &t.t), 0);
    EXPECT_EQ(t.Narrow(), base_ + "/mine.png");
  }
  {
    Text t(1);
    ASSERT_EQ(attached(h, in, 0, 0, &t.t), 0);
    second = t.Narrow();
  }
  EXPECT_EQ(second, base_ + "/mine-2.png");  // asked again: a new file, the first one stays
  EXPECT_EQ(pel::testing::ReadFile(base_ + "/mine.png"), "PNGDATA");
  {
    Text t(1);
    ASSERT_EQ(body(h, in, 1, 0, &t.t), 0);
    EXPECT_EQ(t.Narrow(), own);
  }
  EXPECT_EQ(pel::testing::ReadFile(base_ + "/mine.png"), "PNGDATA");
  struct stat st {};
  EXPECT_EQ(lstat(second.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Outside files, links out of the folder and climbing embedded names deliver nothing.
  int n = 0;
  ASSERT_EQ(api.Get<MLP_MailNumber_t>("ML_GetAttachedMailCount")(h, in, 2, &n), 0);
  EXPECT_EQ(n, 4);  // a line quoted with "> " is no attachment line
  for (int i = 0; i < n; ++i) {
    Text t(1);
    EXPECT_EQ(attached(h, in, 2, i, &t.t), -2) << i;
    EXPECT_EQ(t.t.pText, nullptr);
  }
  EXPECT_EQ(api.Get<MLP_Release_t>("ML_Terminate")(h), 0);
  EXPECT_NE(lstat(own.c_str(), &st), 0);
  EXPECT_NE(lstat(second.c_str(), &st), 0);
  EXPECT_EQ(pel::testing::ReadFile(data_ + "/Attach/photo.jpg"), "JPEGDATA");
}

TEST_F(EudoraFolder, AddressBookFieldsAndValues) {
  Api api;
  void *ctx = nullptr, *book = nullptr, *entry = nullptr, *group = nullptr;
  ASSERT_EQ(api.Get<MLP_Create_t>("AD_Initialize")(&ctx), 0);
  int n = 0;
  EXPECT_EQ(api.Get<MLP_Count_t>("AD_GetUserCount")(ctx, &n), 0);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(api.Get<MLP_NodeCount_t>("AD_GetAccountCount")(ctx, &n, &n), -3);
  ASSERT_EQ(api.Get<MLP_OpenBook_t>("AD_OpenAddressBook")(ctx, nullptr, nullptr, &book), 0);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetAddress")(ctx, book, 0, &entry), 0);
  auto sub = api.Get<MLP_SubValue_t>("AD_GetSubValue");
  auto value = api.Get<MLP_FieldText_t>("AD_GetValue");
  struct {
    int field, sub, kind;
    std::string text;
    int length;
  } const cases[] = {
      {0, 0, 1, "second@example.jp", 17}, {0, 5, 1, "", 0}, {0, -1, 2, "boss@example.jp", 15},
      {1, -1, 1, "memo", 4},              {2, -1, 2, "Boss", 4},
  };
  for (const auto& c : cases) {
    Text t(c.kind);
    ASSERT_EQ(sub(ctx, entry, c.field, c.sub, &t.t), 0);
    EXPECT_EQ(c.kind == 1 ? t.Narrow() : t.Wide(), c.text) << c.field << "/" << c.sub;
    EXPECT_EQ(t.t.nLength, c.length) << c.field << "/" << c.sub;
  }
  {
    Text t(1);
    EXPECT_EQ(value(ctx, entry, 6, &t.t), -3);
    Text label(2);
    ASSERT_EQ(api.Get<MLP_FieldText_t>("AD_GetFieldLabel")(ctx, book, 4, &label.t), 0);
    EXPECT_EQ(label.Wide(), "電話番号");
    EXPECT_EQ(label.t.nLength, 4);
  }
  int index = 0;
  EXPECT_EQ(api.Get<MLP_FieldIndex_t>("AD_GetFieldIndex")(ctx, book, u"TEL;HOME;FAX", &index), 0);
  EXPECT_EQ(index, 5);
  EXPECT_EQ(api.Get<MLP_FieldIndex_t>("AD_GetFieldIndex")(ctx, book, u"fn", &index), 0);
  EXPECT_EQ(index, -1);
  // The second entry's note keeps its Japanese text; phone from its token.
  void* solo = nullptr;
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetAddress")(ctx, book, 1, &solo), 0);
  {
    Text notes(1), phone(1);
    value(ctx, solo, 1, &notes.t);
    value(ctx, solo, 4, &phone.t);
    EXPECT_EQ(notes.Narrow(), "日本語のノート<unknown:x>");
    EXPECT_EQ(phone.Narrow(), "03-1234");
  }
  // Groups: nndbase, then the further books; ids run on across them.
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetChildGroupCount")(ctx, book, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetChildGroup")(ctx, book, 1, &group), 0);
  ASSERT_EQ(api.Get<MLP_NodeItem_t>("AD_GetAddress")(ctx, group, 0, &entry), 0);
  ASSERT_EQ(api.Get<MLP_NodeCount_t>("AD_GetId")(ctx, entry, &n), 0);
  EXPECT_EQ(n, 2);
  ASSERT_EQ(api.Get<MLP_CloseBook_t>("AD_CloseAddressBook")(ctx, nullptr, nullptr, book), 0);
  {
    Text t(1);
    EXPECT_EQ(value(ctx, entry, 0, &t.t), -3);  // the book is closed
  }
  EXPECT_EQ(api.Get<MLP_Release_t>("AD_Terminate")(ctx), 0);
}

TEST(EudoraTexts, DeliveryRulesAndEscapedNames) {
  struct {
    std::string text;
    int kind, length;
    size_t zeros;
  } const cases[] = {{"", 1, 2, 2}, {"", 2, 2, 2}, {"abc", 1, 3, 2}, {"日本", 2, 8, 6}};
  for (const auto& c : cases) {
    MLText t{};
    t.nKind = c.kind;
    ASSERT_EQ(mlp::DeliverMailText(c.text, &t), 0);
    EXPECT_EQ(t.nLength, c.length) << c.text;
    const char* p = static_cast<const char*>(t.pText);
    size_t used = c.kind == 2 ? pel::cp932::ToUtf16(c.text)->size() * 2 : c.text.size();
    for (size_t i = used; i < used + c.zeros; ++i) EXPECT_EQ(p[i], 0) << c.text << " " << i;
    t.pfnFree(t.pText);
  }
  MLText t{};
  t.nKind = 2;
  EXPECT_EQ(mlp::DeliverMailText("\x81", &t), -3);
  EXPECT_EQ(t.pText, nullptr);
  t.nKind = 7;
  EXPECT_EQ(mlp::DeliverAddressText("x", mlp::AddressTexts::TerminatedBytes, &t), -3);
  EXPECT_EQ(t.pText, nullptr);
  EXPECT_NE(t.pfnFree, nullptr);
  EXPECT_EQ(mlp::EscapeName("a/b#c\\d"), "a%2fb%23c%5cd");
  EXPECT_EQ(mlp::EscapeName("表\\"), "表%5c");  // the trail byte 0x5C of 表 stays
  EXPECT_EQ(mlp::EscapeName(""), "");
}

TEST(EudoraFiles, HeadersBodiesAndNotes) {
  EXPECT_EQ(eudora::FindHeader("Subject: Re: x\r\n\r\nsubject: body\r\n", "SUBJECT").value_or("?"), " Re: x");
  EXPECT_EQ(eudora::FindHeader("X: y\r\n\r\nDate: in body\r\n", "date").value_or("?"), " in body");
  EXPECT_FALSE(eudora::FindHeader("X: y\r\n", "date"));
  EXPECT_EQ(eudora::ReduceType("  text/plain; charset=x"), "text/plain");
  struct {
    std::string message, body;
  } const bodies[] = {
      {"A: b\r\n\r\nline\r\n", "\r\nline\r\n"},
      {"A: b\r\n\r\nline\r\nEmbedded Content: a: b\r\n" + kRestored + "：C:\\x\r\n\r\n",
       "\r\nline\r\nEmbedded Content: a: b\r\n" + kRestored + "：C:\\x\r\n\r\n"},  // ends in an empty line
      {"A: b\r\n\r\nline\r\nEmbedded Content: a: b\r\n" + kRestored + "：C:\\x\r\n", "\r\nline\r\n"},
      {"A: b\r\n\r\nline\r\n" + kRestored + "：C:\\x\r\nEmbedded Content: a: b\r\n", "\r\nline\r\n" + kRestored + "：C:\\x\r\n"},
      {"A: b\r\n\r\nno line end", "\r\nno line end"},
      {"A: b\r\n\r\nline\r\n\r\n", "\r\nline\r\n\r\n"},
      {std::string("A: b\r\n\r\nwith\0nul\r\n", 17), "\r\nwith"},
      {"no empty line\r\n", ""},
      {"Content-Type: Application/PKCS7-Signature\r\n\r\nbody\r\n", ""},
  };
  for (const auto& c : bodies) EXPECT_EQ(eudora::BodyOf(c.message), c.body) << c.message;
  // Summaries are checked against the file; nicknames against their text.
  std::string toc(104 + 218, '\0');
  Put16(toc, 102, 2);
  EXPECT_FALSE(eudora::ParseToc(toc));
  Put16(toc, 102, 1);
  ASSERT_TRUE(eudora::ParseToc(toc));
  EXPECT_EQ(eudora::ParseToc(toc)->size(), 2u);
  auto book = Book({{"a", "x@y,,z@y", "<name:A"}});
  auto entries = eudora::ParseNicknames(book.first, book.second);
  ASSERT_TRUE(entries);
  EXPECT_EQ((*entries)[0].addresses, std::vector<std::string>{"x@y"});
  EXPECT_EQ((*entries)[0].notes, "<name:A");
  Put32(book.first, book.first.size() - 12, 1000);  // the address beyond the text
  EXPECT_FALSE(eudora::ParseNicknames(book.first, book.second));
  EXPECT_FALSE(eudora::ParseNicknames(std::string(2, '\0') + "cut", ""));
  eudora::NicknameEntry e;
  eudora::ParseNotes("<<x>y><Name:N><PHONE:1>rest\x01\x02", &e);
  EXPECT_EQ(e.notes, "<<x>y>rest");
  EXPECT_EQ(e.name, "N");
  EXPECT_EQ(e.phone, "1");
  EXPECT_EQ(eudora::CutText("日本", 3), "日");
}
