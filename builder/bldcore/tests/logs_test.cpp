// Build reports in the event log and in LWDBBLD.LOG, the trace file, the debug log and the
// ignored-line and left-out-file logs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "lwdbbld/logs.h"
#include "pel/testing.h"

using namespace lwdbbld;
using bldtest::kBuilderKey;

namespace {

using bldtest::AfterStamp;
using bldtest::kDebugStamp;
using bldtest::kLogStamp;

// "LWL", hexadecimal digits, ".LOG".
bool IsLogName(const std::string& name) {
  // The length test has to come first: for a name under four characters, size() - 4 would wrap
  // around and compare would throw. Eight is the shortest length with a digit in it, so the seven
  // characters of "LWL.LOG" are refused.
  if (name.size() < 8 || name.compare(0, 3, "LWL") != 0 || name.compare(name.size() - 4, 4, ".LOG") != 0) return false;
  // Adding 4 to i avoids subtracting from an unsigned size. For "LWL1A.LOG", nine characters long,
  // the loop looks at positions 3 and 4 and stops before the dot.
  for (size_t i = 3; i + 4 < name.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Runs the test inside a scratch folder, as the builder runs in its current folder.
class InFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old folder must be read before the change, as TearDown goes back to it. TearDown runs
    // before the members are destroyed, so the process has left the scratch folder by the time
    // dir_ goes.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(saved_); }
  // Looks at one folder without its subfolders and gives the paths in no fixed order, so callers
  // test the count before they use element 0.
  std::vector<std::string> LogFiles(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (IsLogName(e.path().filename().string())) found.push_back(e.path());
    return found;
  }
  pel::testing::ScratchDir dir_{"bldlogs"};
  std::filesystem::path saved_;
};

TEST(BuildReports, KindsAndReportsLandInTheEventLog) {
  struct Case {
    std::function<LONG()> report;
    const char* type;
    const char* id;
    std::vector<std::string> texts;
  };
  // The ids follow the Windows event layout, with the severity in the top two bits: 0x400007D0 is
  // information with code 2000, 0x80000BB8 a warning with 3000, 0xC0000FA0 an error with 4000.
  // ReportBuildEvent logs one text, the other three calls log six, and a null or left-out text
  // becomes an empty one.
  const Case cases[] = {
      {[] { return ReportBuildEvent(kEventBuildStart, "C:\\db"); }, "information", "0x400007D0", {"C:\\db"}},
      {[] { return ReportBuildEvent(kEventUpdateStart, nullptr); }, "information", "0x400007D1", {""}},
      {[] { return ReportBuildEvent(kEventDirNotFound, "d"); }, "warning", "0x80000BB8", {"d"}},
      {[] { return ReportBuildEvent(kEventDiskFull, "d"); }, "error", "0xC0000FA0", {"d"}},
      {[] { return ReportError("更新処理", "失敗", nullptr, "BuildCorpus", "Exception", "(No reason given)"); },
       "error", "0xC0000FA1", {"更新処理", "失敗", "", "BuildCorpus", "Exception", "(No reason given)"}},
      {[] { return ReportInfo("データベース更新・作成終了", "終了コード", "0"); }, "information", "0x400007D3",
       {"データベース更新・作成終了", "終了コード", "0", "", "", ""}},
      {[] { return ReportWarning("Disk Full Error", "a.txt"); }, "warning", "0x80000BBB",
       {"Disk Full Error", "a.txt", "", "", "", ""}},
  };
  // All reports are made before the log is read, so the comparison below also checks that they
  // were logged in the order of the calls.
  for (const Case& c : cases) c.report();
  auto lines = bldtest::EventLogLines();
  ASSERT_EQ(lines.size(), std::size(cases));
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    // The texts begin at column 6. A shorter line has to stop the test here, since begin() + 6
    // would otherwise point past its end.
    ASSERT_GE(lines[i].size(), 6u);
    EXPECT_EQ(lines[i][1], "LWDBBLDJ");
    EXPECT_EQ(lines[i][2], cases[i].type);
    EXPECT_EQ(lines[i][3], "0");
    EXPECT_EQ(lines[i][4], cases[i].id);
    EXPECT_EQ(std::vector<std::string>(lines[i].begin() + 6, lines[i].end()), cases[i].texts);
  }
  // An unknown event kind is answered with 0, and the unchanged line count below shows that
  // nothing was logged for it.
  EXPECT_EQ(ReportBuildEvent(8, "x"), 0);
  EXPECT_EQ(bldtest::EventLogLines().size(), std::size(cases));
}

TEST(BuildReports, TheOptionsLogSettingSwitchesEveryReportOff) {
  // This "Log" value lies under the options subkey and turns event reports off at 1. The "Log"
  // value directly under the builder key is another setting, which adds lines to the left-out-file
  // log.
  bldtest::SetDword(std::string(kBuilderKey) + "\\options", "Log", 1);
  // A report that is switched off answers 1, not the 0 of a refused kind, so a caller does not
  // take the setting for a failure.
  EXPECT_EQ(ReportBuildEvent(kEventBuildStart, "x"), 1);
  EXPECT_EQ(ReportError("a"), 1);
  EXPECT_EQ(ReportWarning("a"), 1);
  EXPECT_EQ(ReportInfo("a"), 1);
  EXPECT_TRUE(bldtest::EventLogLines().empty());
  // The switch must hold on the Windows 95 path too, where a report would otherwise create
  // LWDBBLD.LOG in the current folder.
  bldtest::ReportWindows95();
  EXPECT_EQ(ReportInfo("a"), 1);
  EXPECT_FALSE(std::filesystem::exists("LWDBBLD.LOG"));
}

TEST_F(InFolder, Windows9xWritesReportsAsOneLineEachToTheLogFile) {
  bldtest::ReportWindows95();
  // The line feed inside the text comes out as a space. Without that, one report would take up two
  // lines of the file and the count of three below would be wrong.
  EXPECT_NE(ReportBuildEvent(kEventBuildStart, "C:\\db\nsecond line"), 0);
  // Each text is ended by a full stop and parted from the next by a space. Unlike
  // ReportBuildEvent, this call puts no program name or event word in front.
  EXPECT_NE(ReportError("作成処理", "できません", "再チェック", "BuildCorpus", "Exception", "why"), 0);
  CloseBuildLogFile();
  EXPECT_NE(ReportBuildEvent(kEventEnd, "list"), 0);  // opened again and appended
  CloseBuildLogFile();
  auto lines = bldtest::FileLines("LWDBBLD.LOG");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(AfterStamp(lines[0], kLogStamp), " LWDBBLDJ :BUILD START C:\\db second line.");
  EXPECT_EQ(AfterStamp(lines[1], kLogStamp), " 作成処理. できません. 再チェック. BuildCorpus. Exception. why.");
  EXPECT_EQ(AfterStamp(lines[2], kLogStamp), " LWDBBLDJ :END list.");
  EXPECT_TRUE(bldtest::EventLogLines().empty());
}

TEST_F(InFolder, TraceAndDebugLinesAppendToTheirFiles) {
  std::string trace = dir_ / "trace.txt", debug = dir_ / "debug.log";
  bldtest::SetText(kBuilderKey, "TraceFile", trace);
  bldtest::SetText(kBuilderKey, "LogFileName", debug);
  // LogType is a set of bits, one for each kind of debug line. The three values take effect when
  // LoadTraceSettings reads them, so it is called again after each change.
  bldtest::SetDword(kBuilderKey, "LogType", kDebugTrace | kDebugFilterCounts);
  LoadTraceSettings();

  // Trace text is written as given, with no line end or stamp added, so two calls make the single
  // text "one two".
  EXPECT_EQ(AppendTraceText("one "), 1);
  EXPECT_EQ(AppendTraceText("two"), 1);
  EXPECT_EQ(pel::testing::ReadFile(trace), "one two");

  // The answer is 1 only if none of the bits asked for is on. The filter text bit alone is off
  // here, but together with the trace bit, which is on, the log counts as open.
  EXPECT_EQ(IsDebugLogOff(kDebugFilterText), 1);
  EXPECT_EQ(IsDebugLogOff(kDebugTrace | kDebugFilterText), 0);
  EXPECT_EQ(WriteTraceLine("PLDBBLD", 42, -3), 1);
  EXPECT_EQ(LogNodeFile(u"C:\\文書\\a.doc"), 1);
  EXPECT_EQ(LogFilterInitCount(3), 1);
  EXPECT_EQ(LogPropertyCount("GetNextPropType", 4), 1);
  // These three calls belong to the filter text bit, which is not set yet. They return 0 and write
  // nothing, which is why the file holds four lines after seven calls.
  EXPECT_EQ(LogFilterChunk(GUID{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2), 0);
  EXPECT_EQ(LogFilterText(3, u"abcdef"), 0);
  EXPECT_EQ(LogFilterTextSize(3), 0);

  auto lines = bldtest::FileLines(debug);
  ASSERT_EQ(lines.size(), 4u);
  std::string pid = std::to_string(getpid());
  EXPECT_EQ(AfterStamp(lines[0], kDebugStamp), "PID=" + pid + " PLDBBLD 42 (-3) ");
  EXPECT_EQ(AfterStamp(lines[1], kDebugStamp), "PID=" + pid + " file=C:\\文書\\a.doc ");
  EXPECT_EQ(AfterStamp(lines[2], kDebugStamp), "Filter Init CALL Num Num=3 ");
  EXPECT_EQ(AfterStamp(lines[3], kDebugStamp), "GetNextPropType GetNum=4 ");

  // The new value replaces the old bits and does not add to them: trace lines now stop, while the
  // three filter text calls go through.
  bldtest::SetDword(kBuilderKey, "LogType", kDebugFilterText);
  LoadTraceSettings();
  EXPECT_EQ(WriteTraceLine("PLDBBLD", 1, 0), 0);
  EXPECT_EQ(LogFilterChunk(GUID{0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}}, 2), 1);
  // The length given limits what is logged: 3 of the six characters, so the line ends in "abc".
  EXPECT_EQ(LogFilterText(3, u"abcdef"), 1);
  EXPECT_EQ(LogFilterTextSize(9), 1);
  lines = bldtest::FileLines(debug);
  // The four earlier lines are still there and three new ones follow. Loading the settings again
  // does not empty the file.
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(AfterStamp(lines[4], kDebugStamp), "GetChunk {F29F85E0-4FF9-1068-AB91-08002B27B3D9}\\0x00000002  ");
  EXPECT_EQ(AfterStamp(lines[5], kDebugStamp), "GetText len=3 abc ");
  EXPECT_EQ(AfterStamp(lines[6], kDebugStamp), "GetText CALL Size len=9 ");
}

TEST_F(InFolder, NoDebugLogWithoutAFileName) {
  // Bits alone do not open the debug log. With no LogFileName set, even a question about the very
  // bits that are on is answered with "off".
  bldtest::SetDword(kBuilderKey, "LogType", 0x111);
  LoadTraceSettings();
  EXPECT_EQ(IsDebugLogOff(0x111), 1);
  EXPECT_EQ(WriteTraceLine("PLDBBLD", 1, 0), 0);
  EXPECT_EQ(AppendTraceText("x"), 0);
}

TEST_F(InFolder, IgnoredLinesGoToOneLogWithOneWarning) {
  pel::testing::ScratchDir logs("bldlogpath");
  // The log folder is set to a place other than the current folder, so the last check can show
  // that nothing was written to the current one.
  bldtest::SetText(kBuilderKey, "LogPath", logs.path());
  EXPECT_EQ(LogIgnoredLine("LWDField.def", "title Bogus IndexedField"), 1);
  EXPECT_EQ(LogIgnoredLine("LWDField.def", "body StringType Other"), 1);
  CloseIgnoredLineLog();

  auto files = LogFiles(logs.path());
  ASSERT_EQ(files.size(), 1u);
  // The path can still be asked for after the log is closed.
  EXPECT_EQ(IgnoredLineLogPath(), files[0]);
  auto lines = bldtest::FileLines(files[0]);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(AfterStamp(lines[1], kLogStamp), "この行は無視されました。 [LWDField.def] body StringType Other");
  auto events = bldtest::EventLogLines();
  // Two ignored lines raise a single event. Its texts name the log file, where the reader finds
  // the lines one by one.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0][4], "0x80000BBB");
  EXPECT_EQ(std::vector<std::string>(events[0].begin() + 6, events[0].begin() + 9),
            (std::vector<std::string>{"Fieldの設定ファイルに誤りがありました。", files[0], "のログファイルを参照して下さい。"}));
  EXPECT_TRUE(LogFiles(dir_.path()).empty());
}

TEST_F(InFolder, LeftOutFilesAreLoggedByReasonInTheCurrentFolder) {
  // The call answers 1 although nothing is written, and no log file is created for a skipped entry
  // either.
  EXPECT_EQ(LogLeftOutFile(kLeftOutNotTarget, "file://host/a.exe"), 1);  // skipped while "Log" is 0
  EXPECT_TRUE(LogFiles(dir_.path()).empty());
  // Reasons outside the known range, on either side, are refused with 0 and leave no line, so only
  // the five calls below count.
  EXPECT_EQ(LogLeftOutFile(6, "file://host/a"), 0);
  EXPECT_EQ(LogLeftOutFile(-1, "file://host/a"), 0);
  EXPECT_EQ(LogLeftOutFile(kLeftOutTooLarge, nullptr), 0);  // no location: not disabled
  EXPECT_EQ(LogLeftOutFile(kLeftOutTooLarge, "file:///C:/大きい.doc"), 1);
  EXPECT_EQ(LogLeftOutFile(kLeftOutSizeLimit, "file:///C:/b.txt"), 1);
  EXPECT_EQ(LogLeftOutFile(kLeftOutDamaged, "file:///C:/c.txt"), 1);
  EXPECT_EQ(LogLeftOutFile(kLeftOutUnreadable, "file:///C:/d.txt", "Permission denied"), 1);
  EXPECT_EQ(LogLeftOutFile(kLeftOutFolderUnreadable, "file:///C:/e", "Permission denied"), 1);
  CloseLeftOutLog();

  auto files = LogFiles(dir_.path());
  ASSERT_EQ(files.size(), 1u);
  auto lines = bldtest::FileLines(files[0]);
  ASSERT_EQ(lines.size(), 5u);
  // Counting a Japanese character as two columns, the reason is filled up to 38 so that the URLs
  // line up. Here 16 characters take 32 columns and six spaces follow; the next reason takes 24
  // and gets fourteen.
  EXPECT_EQ(AfterStamp(lines[0], kLogStamp), "ファイルのサイズが大きすぎます。      file:///C:/大きい.doc");
  EXPECT_EQ(AfterStamp(lines[1], kLogStamp), "容量をオーバーしました。              file:///C:/b.txt");
  // The reason that fills its column is kept apart from the URL.
  EXPECT_EQ(AfterStamp(lines[2], kLogStamp), "ファイルが壊れている可能性があります。 file:///C:/c.txt");
  // A file or folder that could not be read names the system's cause after the URL.
  EXPECT_EQ(AfterStamp(lines[3], kLogStamp), "ファイルを読み込めません。            file:///C:/d.txt: Permission denied");
  EXPECT_EQ(AfterStamp(lines[4], kLogStamp), "フォルダの中を読み込めません。        file:///C:/e: Permission denied");
  // Five left-out files make five log lines but only one event.
  EXPECT_EQ(bldtest::EventLogLines().size(), 1u);
}

TEST_F(InFolder, TheBuilderLogSettingAddsNotTargetLines) {
  // The same not-target reason that was passed over with the setting at 0 now creates the log and
  // writes its line.
  bldtest::SetDword(kBuilderKey, "Log", 1);
  EXPECT_EQ(LogLeftOutFile(kLeftOutNotTarget, "file:///C:/a.exe"), 1);
  CloseLeftOutLog();
  auto files = LogFiles(dir_.path());
  ASSERT_EQ(files.size(), 1u);
  auto lines = bldtest::FileLines(files[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("対象外のファイルです。                file:///C:/a.exe"), std::string::npos);
}

}  // namespace
