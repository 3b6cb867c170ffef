// The road a user takes: scripts/register, a box built by LWDBBLDJ from a communication-log
// source and a mail-store source through their providers, searched with vixquery; and
// storage-walk over a mail store.
#include <sys/stat.h>

#include "support.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

class SourceRoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}), 0);
    const std::string store = dir_ / "store", logs = dir_ / "logs";
    ASSERT_EQ(mkdir(store.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((store + "/Mail").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
    mailtest::WriteMbox(store + "/Mail/Inbox",
                        {{"m1@example.jp", U8(u8"出張の予定"), "Mon, 16 Mar 2026 10:00:00 +0900",
                          {U8(u8"来週の大阪出張は新幹線で行きます。\n")}},
                         {"m2/x#y@example.jp", U8(u8"献立"), "", {U8(u8"今夜の献立はカレーです。\n")}}});
    mailtest::SetStore("imail", store);
    WriteFile(dir_ / "cut.ini", "[SECTION LOG chat]\nHEAD = \"CHAT\"\nDELIMITAN = \"<\"\n");
    mailtest::SetString("SOFTWARE\\Pellucrane\\Common\\pagecutter", "DefinitionFile", dir_ / "cut.ini");
    const std::string def = "SOFTWARE\\Pellucrane\\Common\\logsnip\\0";
    mailtest::SetString(def, "Folder", logs);
    mailtest::SetString(def, "Extension", "log");
    mailtest::SetString(def, "Cutter", "LOG 自動選択");
    WriteFile(logs + "/chat.log", "CHAT\n<a> 明日の会議は延期になりました\n<b> 了解です\n");
  }
  void TearDown() override {
    RemoveDirectoryA((pel::testing::TempFolder() + "/HFWork.$$$").c_str());
  }
  ScratchDir dir_;
};

TEST_F(SourceRoad, StorageWalkListsTheMailTree) {
  pel::testing::ProgramRun run =
      RunCaptured({BinPath("storage-walk"), "--progid", "PL.PLSObjectHFMailerIM.1", "x-mail-imail:///"}, dir_.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("Internet Mail/ (1)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mail/Inbox//m1@example.jp#0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Mail/Inbox//m2%2Fx%23y@example.jp#0"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(U8(u8"来週の大阪出張は新幹線で行きます。")), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(U8(u8"出張の予定")), std::string::npos) << run.out;
}

TEST_F(SourceRoad, BoxFromALogAndAMailSourceAnswersBoth) {
  struct stat st;
  if (::stat(BinPath("ja.clx").c_str(), &st) != 0 || st.st_size == 0)
    GTEST_SKIP() << "no core lexicon (mecab-ipadic is not installed)";
  const std::string box = dir_ / "box";
  ASSERT_EQ(mkdir(box.c_str(), 0700), 0);
  WriteFile(box + "/stdfscan.def",
            "DEFINE \"<!DOCTYPE PLDATA>\" {\n  StartDocument \"<doc>\" EndDocument \"</doc>\"\n"
            "  Title \"<title>\" Body \"<body>\" au \"<au>\"\n  _url \"<_url>\" /ATOMIZEDSTRING\n"
            "  _size \"<_size>\" /INTEGER\n  _lastsavedtm \"<_lastsavedtm>\" /INTEGER\n"
            "  protocol \"<protocol>\" host \"<host>\" file \"<file>\" createddate \"<createddate>\" "
            "dt \"<dt>\"\n}\n");
  WriteFile(box + "/ovprefs", "DataPath \"" + box + ";" + BinPath("") + "\"\n");
  const std::string db = box + "/sources";
  WriteFile(box + "/list", db + "\nx-Log:///0\tTRUE\nx-mail-imail:///Mail/Inbox/\tTRUE\n");
  pel::testing::RunOptions in;
  in.workDir = box;
  pel::testing::ProgramRun built = RunCaptured({BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box, in);
  ASSERT_EQ(built.code, 100) << built.err << built.out;
  struct Case {
    const char8_t* query;
    const char* found;
  } cases[] = {
      {u8"会議の延期", "chat.log"},
      {u8"大阪への出張", "m1@example.jp#0"},
      {u8"今夜のカレー", "m2%2Fx%23y@example.jp#0"},
  };
  for (const Case& c : cases) {
    pel::testing::ProgramRun found = RunCaptured({BinPath("vixquery"), "--count", "1", "--db", db, U8(c.query)}, dir_.path());
    ASSERT_EQ(found.code, 0) << found.err;
    EXPECT_NE(found.out.find(c.found), std::string::npos) << U8(c.query) << "\n" << found.out;
  }
}

}  // namespace
