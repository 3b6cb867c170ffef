// The log cutter on the roads a user takes: storage-walk over a log definition, and a box built
// by LWDBBLDJ from an x-Log source (bound through the storage key that scripts/register writes)
// and searched with vixquery.
#include <sys/stat.h>

#include "support.h"

namespace {

using pel::testing::BinPath;
using pel::testing::RunCaptured;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class LogRoad : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_DIR) + "/scripts/register", BinPath("")}), 0);
    logs_ = dir_ / "logs";
    ASSERT_EQ(mkdir(logs_.c_str(), 0700), 0);
    WriteFile(dir_ / "cut.ini",
              "[SECTION LOG chat]\nHEAD = \"CHAT\"\nGETDATE = \"DATE %Y4/%MM/%DD\"\nHEADER = \"%Y4/%MM/%DD\\n\"\n"
              "DELIMITAN = \"<\"\n");
    logtest::SetDefinitionFile(dir_ / "cut.ini");
    logtest::SetDefinition("0", logs_, "log", "LOG 自動選択");
    WriteFile(logs_ + "/monday.log", "CHAT\nDATE 2026/03/14\n<a> 明日の会議は延期になりました\n<b> 了解です\n");
    WriteFile(logs_ + "/tuesday.log", "CHAT\n<c> 新しい時刻表が届いた\n");
  }
  void TearDown() override {
    std::string work = pel::testing::TempFolder() + "/HFWork.$$$";
    EXPECT_EQ(logtest::FilesIn(work), std::vector<std::string>{});
    RemoveDirectoryA(work.c_str());
  }
  ScratchDir dir_;
  std::string logs_;
};

TEST_F(LogRoad, StorageWalkListsLogFilesItemsTextAndTimes) {
  pel::testing::ProgramRun run =
      RunCaptured({BinPath("storage-walk"), "--progid", "PL.PLSObjectHFLogCutter.1", "x-Log:///0"}, dir_.path());
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("monday.log// (3)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("tuesday.log// (2)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(U8(u8"2026/03/14\\u000D\\u000A\n<a> 明日の会議は延期になりました")), std::string::npos) << run.out;
  // Five items, each with its text and two times.
  EXPECT_EQ(Count(run.out, "attribute=storage/19"), 5u) << run.out;
  EXPECT_EQ(Count(run.out, "VT_FILETIME"), 10u) << run.out;
}

TEST_F(LogRoad, BoxBuiltFromALogSourceAnswersALineOfTheLog) {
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
  const std::string db = box + "/logs";
  WriteFile(box + "/list", db + "\nx-Log:///0\tTRUE\n");
  pel::testing::ProgramRun built = RunCaptured({BinPath("LWDBBLDJ"), "/s", "build2", "list"}, box,
                                               [&] {
                                                 pel::testing::RunOptions o;
                                                 o.workDir = box;
                                                 return o;
                                               }());
  ASSERT_EQ(built.code, 100) << built.err << built.out;
  pel::testing::ProgramRun found = RunCaptured({BinPath("vixquery"), "--db", db, U8(u8"会議の延期")}, dir_.path());
  ASSERT_EQ(found.code, 0) << found.err;
  EXPECT_NE(found.out.find("monday.log"), std::string::npos) << found.out;
  EXPECT_EQ(found.out.find("tuesday.log"), std::string::npos) << found.out;
}

}  // namespace
