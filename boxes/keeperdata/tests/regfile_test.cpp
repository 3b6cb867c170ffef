/*
 * Runs the registration file through its whole cycle: a box is exported to text, the text is read
 * back into a MemoryBox, and the report is checked by message number. Sources and schedules travel
 * in the file, while log definitions also live in the registry, so a log source's number may
 * change on import. Tests that expect fixed definition numbers need a registry without definitions
 * at their start. The fixture sets the report folder before a test body creates its
 * RegistrationLog. Further tests cover the helpers for names, extensions, URL escapes, Base64 and
 * cutter sections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "keeperdata/logdefs.h"
#include "keeperdata/regfile.h"
#include "memtarget.h"
#include "pel/testing.h"
#include "win32/windows.h"

using namespace keeperdata;
namespace pt = pel::testing;

namespace {

// Passed as the import time so that one-time schedules are judged against a fixed moment:
// 2026/12/31;23:59 counts as past, 2027/3/4 as still to come.
const time_t kNow = 1798761600;  // 2027-01-01 00:00 UTC

// Matches may overlap, because the search resumes one character after the last hit: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The number of report lines carrying message `number`.
int Reported(const RegistrationLog& log, int number) {
  // The separator in front and the line end behind pin down the whole message, so a text that is
  // only part of a longer message is not counted.
  return Count(log.text(), std::string(" : ") + RegistrationLog::MessageText(number) + "\r\n");
}

// The ASSERT inside leaves only this function, which is why it returns void; SetUp and the test
// body would still go on unless they check for the failure.
void SetLogFolder(const std::string& folder) {
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", 0,
                                           nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
  // The size of a REG_SZ value includes its terminating null, hence the + 1.
  RegSetValueExA(key, "Pllib32userLWHf", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
}

// The number is not set here; AddLogDefinition returns the one it assigned, and the tests compare
// against that.
LogDefinition Def(const std::string& name, const std::string& folder, int sub = 0) {
  LogDefinition d;
  d.name = name;
  d.folder = folder;
  d.extension = "log";
  d.cutter = "LOG 自動選択";
  d.subFolder = sub;
  return d;
}

PortSchedule Daily(int h, int m) {
  PortSchedule s;
  s.kind = ScheduleKind::kEveryday;
  s.hour = h;
  s.minute = m;
  return s;
}

// Box "A": every kind of source, a log source on definition 1, schedules of each type.
PortBox BoxA() {
  PortBox box;
  box.name = "A";
  PortSource w1;
  w1.type = SourceType::kWww;
  w1.url = "http://example.org/news/";
  w1.name = "News";
  w1.webType = 1;
  w1.level = 3;
  w1.searchAll = true;
  // Image and Frame are off while the flags around them are on, so the expected line Image=0
  // BackGround=1 Frame=0 Meta=1 in the python test would expose a value written under the wrong
  // key.
  w1.image = false;
  w1.background = true;
  w1.frame = false;
  w1.meta = true;
  PortSource w2 = w1;
  w2.url = "http://example.org/a b/%7e/\x83\x65\x83\x58";
  w2.name = "Two";
  w2.webType = 2;
  w2.subFolder = true;
  PortSource w3;
  w3.url = "http://example.org/bookmarks";
  w3.name = "Marks";
  w3.webType = 3;
  PortSource mail;
  mail.type = SourceType::kMail;
  mail.url = "x-mail-Becky:///inbox";
  mail.subFolder = true;
  // The explicit length is needed because the first byte is zero and would end a C string at once.
  // The 15 bytes are 00 01 FF plus the 12 of " option=data".
  mail.option = std::string("\x00\x01\xFF option=data", 15);
  mail.hasCredentials = true;
  PortSource file;
  file.type = SourceType::kFile;
  file.url = "file:///D:/docs/";
  file.hasCredentials = true;
  PortSource logsrc;
  logsrc.type = SourceType::kLog;
  // The 1 is a definition number and has to match the place of "chat" in RegisterThree.
  logsrc.url = "x-Log:///1";
  box.sources = {w1, w2, w3, mail, file, logsrc};

  PortSchedule once;
  once.kind = ScheduleKind::kOnce;
  // 2027-01-31 05:07 UTC. It falls on a whole minute because the file's Time has no seconds;
  // otherwise the comparison of `when` after the import would fail.
  once.when = kNow + 86400 * 30 + 3600 * 5 + 60 * 7;
  PortSchedule weekly = Daily(21, 30);
  weekly.kind = ScheduleKind::kEveryweek;
  // 6 is the highest day the import takes; the faulty cases below show 7 being refused.
  weekly.dayOfWeek = 6;
  // Appears in the file as Command=Rebuild, as the python test checks.
  weekly.command = 3;
  PortSchedule oneOff = Daily(1, 1);
  // Must not reach the file: four schedules go into the export and three [Schedule] sections come
  // out.
  oneOff.oneOff = true;
  box.schedules = {once, Daily(8, 5), weekly, oneOff};
  return box;
}

// Expects a registry without definitions, since the numbers 0, 1 and 2 are checked as they are
// assigned. It uses EXPECT because the ASSERT macros cannot be used in a function that returns a
// value.
std::vector<LogDefinition> RegisterThree() {
  // 0 and 2 belong to other boxes.
  EXPECT_EQ(0, AddLogDefinition(Def("other-box-log", "C:\\secret\\elsewhere")));
  EXPECT_EQ(1, AddLogDefinition(Def("chat", "D:\\logs\\chat")));
  EXPECT_EQ(2, AddLogDefinition(Def("third-log", "E:\\x")));
  std::vector<LogDefinition> all;
  EXPECT_EQ(0, ReadLogDefinitions(&all));
  return all;
}

// `path` is built from `dir`, so `dir` has to stay declared first. Log() reads the report file
// from the same folder that SetUp enters in the registry.
struct Fixture : ::testing::Test {
  pt::ScratchDir dir{"hfr"};
  std::string path = dir / "a.hfr";
  void SetUp() override { SetLogFolder(dir.path()); }
  std::string Log() { return pt::ReadFile(dir / "HFPORT.LOG"); }
};

}  // namespace

using RegFile = Fixture;

TEST_F(RegFile, ExportThenImportGivesTheSameSourcesAndSchedulesWithoutCredentials) {
  PortBox a = BoxA();
  std::vector<LogDefinition> registered = RegisterThree();
  {
    // The block destroys the log before Log() reads HFPORT.LOG, so the check does not depend on
    // when the text reaches the disk.
    RegistrationLog log;
    log.BeginExport(a.name, path);
    PortResult r = ExportBox(a, registered, path, &log);
    ASSERT_TRUE(r.ok) << r.messageId;
    EXPECT_EQ(2, log.count());
    EXPECT_EQ(2, Reported(log, 0));  // the Mail and the File source had credentials
  }
  std::string hfrLog = Log();
  // Position 0 means that the heading is the first thing in the report. It is not a message, as
  // count() above is 2 with the heading written.
  EXPECT_EQ(0u, hfrLog.find("情報ボックスAからファイル" + path + "へ書き出し\r\n"));
  EXPECT_EQ(2, Count(hfrLog, RegistrationLog::MessageText(0)));

  std::string file = pt::ReadFile(path);
  EXPECT_EQ(0u, file.find(";; 情報ボックス登録情報ファイル\r\n[System]\r\nFileVersion=1\r\n"));
  // A literal percent sign is escaped itself, so "%7e" becomes "%257e" and does not turn into "~"
  // on the way back. Of the double-byte characters only the byte 83 is escaped; 65 and 58 are the
  // plain letters e and X.
  EXPECT_NE(std::string::npos, file.find("URL=http://example.org/a%20b/%257e/%83e%83X\r\n"));
  // Only the box's own log definition goes out.
  EXPECT_EQ(1, Count(file, "[BBSLog]"));
  EXPECT_NE(std::string::npos, file.find("ID=1\r\nName=chat\r\nPath=D:\\logs\\chat\r\n"));
  EXPECT_EQ(std::string::npos, file.find("other-box-log"));
  EXPECT_EQ(std::string::npos, file.find("secret"));
  EXPECT_EQ(3, Count(file, "[Schedule]"));  // the one-off run stays behind

  // Into an empty box on a machine without log definitions.
  for (const LogDefinition& d : registered) DeleteLogDefinition(d.number);
  MemoryBox b;
  ImportOptions opt;
  opt.now = kNow;
  RegistrationLog log;
  log.BeginImport(path, "B");
  PortResult r = ImportBox(path, &b, opt, &log);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.newLogDefinition);
  EXPECT_EQ(0, log.count()) << log.text();
  ASSERT_EQ(a.sources.size(), b.sources.size());
  // Stops before the last source, the log source, because its address and name change on import.
  // Writing i + 1 on the left keeps the unsigned size from wrapping if the list were empty.
  for (size_t i = 0; i + 1 < a.sources.size(); ++i) {
    const PortSource &x = a.sources[i], &y = b.sources[i];
    EXPECT_EQ(x.url, y.url);
    EXPECT_EQ(x.type, y.type);
    EXPECT_EQ(x.option, y.option);
    EXPECT_FALSE(y.hasCredentials);
    if (x.type == SourceType::kWww) {
      EXPECT_EQ(x.name, y.name);
      EXPECT_EQ(x.webType, y.webType);
      // For web sources the sub-folder flag survives only with WebType 2; mail and file sources
      // keep it in any case, as the last branch checks.
      EXPECT_EQ(x.webType == 2 && x.subFolder, y.subFolder);
      if (x.webType <= 2) {
        EXPECT_EQ(x.level, y.level);
        EXPECT_EQ(x.searchAll, y.searchAll);
        EXPECT_EQ(x.background, y.background);
        EXPECT_EQ(x.meta, y.meta);
      } else {
        // `level` is optional: a source of WebType 3 comes back with none, which is different from
        // a level of zero.
        EXPECT_FALSE(y.level.has_value());
      }
    } else {
      EXPECT_EQ(x.subFolder, y.subFolder);
    }
  }
  // The log source points at the definition now registered here, under the lowest number.
  EXPECT_EQ("x-Log:///0", b.sources.back().url);
  // BoxA gives its log source no name, so this one comes from the definition.
  EXPECT_EQ("chat", b.sources.back().name);
  LogDefinition d;
  ASSERT_EQ(0, ReadLogDefinition(0, &d));
  EXPECT_EQ("D:\\logs\\chat", d.folder);
  EXPECT_EQ(0, d.subFolder);

  ASSERT_EQ(3u, b.schedules.size());
  EXPECT_EQ(a.schedules[0].when, b.schedules[0].when);
  EXPECT_EQ(ScheduleKind::kEveryday, b.schedules[1].kind);
  EXPECT_EQ(8, b.schedules[1].hour);
  EXPECT_EQ(5, b.schedules[1].minute);
  EXPECT_EQ(6, b.schedules[2].dayOfWeek);
  EXPECT_EQ(3, b.schedules[2].command);

  // A second import replaces every source (2) and finds every schedule (25).
  RegistrationLog again;
  again.BeginImport(path, "B");
  ASSERT_TRUE(ImportBox(path, &b, opt, &again).ok);
  // All six sources count as replaced, the log source included. Its address says 1 in the file and
  // 0 in the box, so it can only match after the number has been translated.
  EXPECT_EQ(6, Reported(again, 2));
  EXPECT_EQ(3, Reported(again, 25));
  // 6 + 3 leaves no room for any other message.
  EXPECT_EQ(9, again.count());
  // The report is optional; with nullptr the import works the same.
  EXPECT_FALSE(ImportBox(path, &b, opt, nullptr).newLogDefinition) << "the definition is reused";
  EXPECT_EQ(a.sources.size(), b.sources.size());
  EXPECT_EQ(3u, b.schedules.size());
}

TEST_F(RegFile, PythonConfigparserAndBase64ReadTheSections) {
  std::vector<LogDefinition> registered = RegisterThree();
  ASSERT_TRUE(ExportBox(BoxA(), registered, path, nullptr).ok);
  // Reads the export with a parser that shares no code with the import, so an error made alike by
  // writer and reader cannot hide.
  pt::ProgramRun run = pt::RunCaptured({"/usr/bin/python3", pt::DataPath("readhfr.py"), path}, dir.path());
  // Only -1 is taken as a missing interpreter and skips the test; any other nonzero code fails
  // below.
  if (run.code == -1) GTEST_SKIP() << "python3 is not installed";
  ASSERT_EQ(0, run.code) << run.err;
  EXPECT_NE(std::string::npos, run.out.find("System FileVersion=1 Generator=Harrowfenzovarirevered Name=A "
                                            "Language=Japanese\n"));
  // The option is printed as hex: 00 01 ff followed by " option=data", the 15 bytes from BoxA,
  // including the leading zero byte.
  EXPECT_NE(std::string::npos,
            run.out.find("Source URL=x-mail-Becky:///inbox Type=Mail SubFolder=1 Option=0001ff206f7074696f6e3d64617461\n"));
  EXPECT_NE(std::string::npos, run.out.find("Source URL=http://example.org/news/ Type=WWW WebType=1 Name=News "
                                            "Level=3 SearchAll=1 Image=0 BackGround=1 Frame=0 Meta=1\n"));
  // python prints UTF-8: the cutter's Japanese part is left out of the comparison.
  EXPECT_NE(std::string::npos, run.out.find("BBSLog ID=1 Name=chat Path=D:\\logs\\chat Extension=log Cutter=LOG "));
  EXPECT_EQ(1, Count(run.out, "BBSLog "));
  EXPECT_NE(std::string::npos, run.out.find("Schedule Type=Everyweek DayOfWeek=6 Time=21:30 Command=Rebuild\n"));
  EXPECT_EQ(3, Count(run.out, "Schedule Type="));
}

TEST_F(RegFile, ExportKeepsABackupAndFailsCleanly) {
  ASSERT_TRUE(ExportBox(BoxA(), {}, path, nullptr).ok);
  std::string first = pt::ReadFile(path);
  PortBox b = BoxA();
  b.name = "A2";
  ASSERT_TRUE(ExportBox(b, {}, path, nullptr).ok);
  // The backup replaces the extension, a.hfr to a.bak, and holds the content from before the
  // second export.
  EXPECT_EQ(first, pt::ReadFile(dir / "a.bak"));
  EXPECT_NE(std::string::npos, pt::ReadFile(path).find("Name=A2\r\n"));
  // No extension: ".bak" is appended.
  ASSERT_TRUE(ExportBox(b, {}, dir / "plain", nullptr).ok);
  // The second call creates the backup. Both exports write the same box, so the file and its
  // backup must be equal.
  ASSERT_TRUE(ExportBox(b, {}, dir / "plain", nullptr).ok);
  EXPECT_EQ(pt::ReadFile(dir / "plain"), pt::ReadFile(dir / "plain.bak"));

  // The parent folders do not exist and the export is expected to fail rather than create them.
  PortResult r = ExportBox(b, {}, dir / "missing/sub/a.hfr", nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.messageId == 3301 || r.messageId == 3320) << r.messageId;
  MemoryBox box;
  r = ImportBox(dir / "none.hfr", &box, {}, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(3320, r.messageId);
}

TEST_F(RegFile, FaultySectionsAreSkippedAndReported) {
  // `body` uses plain line feeds, which the loop turns into CRLF. The two sizes are what must be
  // in the box after the import.
  struct Case {
    const char* body;
    std::vector<int> messages;  // in report order
    size_t sources, schedules;
  };
  // Most rows break one rule and expect its message with nothing stored. 2027/02/30 has a valid
  // form but is no date, so it gives 21; 2026/12/31;23:59 is a real date one minute before kNow
  // and gives 1. In the row expecting 25, the later Time makes both schedules run at 11:00, and
  // the second counts as known although its Command differs.
  const Case cases[] = {
      {"[Source]\nType=WWW\n", {8}, 0, 0},
      {"[Source]\nURL=http://x/\n", {4}, 0, 0},
      {"[Source]\nURL=http://x/\nType=Gopher\n", {5}, 0, 0},
      {"[Source]\nURL=http://x/\nType=www\nName=n\n", {6}, 0, 0},
      {"[Source]\nURL=http://x/\nType=WWW\nWebType=5\nName=n\n", {7}, 0, 0},
      {"[Source]\nURL=http://x/\nType=WWW\nWebType=1\n", {9}, 0, 0},
      {"[Source]\nURL=x-Log:///a\nType=Log\n", {10}, 0, 0},
      {"[Source]\nURL=x-Log:///4\nType=Log\n", {11}, 0, 0},
      {"[BBSLog]\nName=n\nPath=p\n", {12}, 0, 0},
      {"[BBSLog]\nID=1\nPath=p\n", {13}, 0, 0},
      {"[BBSLog]\nID=1\nName=n\n", {14}, 0, 0},
      {"[Schedule]\nType=Everyday\nTime=10:00\n", {16}, 0, 0},
      {"[Schedule]\nType=Everyday\nTime=10:00\nCommand=Delete\n", {17}, 0, 0},
      {"[Schedule]\nType=Everyday\nCommand=update\n", {18}, 0, 0},
      {"[Schedule]\nTime=10:00\nCommand=Update\n", {19}, 0, 0},
      {"[Schedule]\nType=Monthly\nTime=10:00\nCommand=Update\n", {20}, 0, 0},
      {"[Schedule]\nType=Everyday\nTime=10:00 x\nCommand=Update\n", {21}, 0, 0},
      {"[Schedule]\nType=Everyday\nTime=25:00\nCommand=Update\n", {21}, 0, 0},
      {"[Schedule]\nType=Once\nTime=2027/02/30;10:00\nCommand=Update\n", {21}, 0, 0},
      {"[Schedule]\nType=Once\nTime=2026/12/31;23:59\nCommand=Update\n", {1}, 0, 0},
      {"[Schedule]\nType=Once\nTime= 2027 / 3 / 4 ; 5 : 06 \nCommand=Update\n", {}, 0, 1},
      {"[Schedule]\nType=Everyweek\nTime=10:00\nCommand=Update\n", {22}, 0, 0},
      {"[Schedule]\nType=Everyweek\nDayOfWeek=7\nTime=10:00\nCommand=Update\n", {23}, 0, 0},
      {"[Schedule]\nType=Everyweek\nDayOfWeek=12\nTime=10:00\nCommand=Update\n", {23}, 0, 0},
      {"[Schedule]\nType=Everyweek\nDayOfWeek=\nTime=10:00\nCommand=Update\n", {23}, 0, 0},
      // Keys before the first section, comments, unknown sections, the later of two keys.
      {"URL=x\n; note\n[Other]\nURL=http://o/\nType=WWW\n[Source]\nURL=http://a/\nURL=http://b/\nType=File\n"
       "[Schedule]\nType=Everyday\nTime=10:00\nTime=11:00\nCommand=Update\n[Schedule]\nType=Everyday\n"
       "Time=11:00\nCommand=Rebuild\n",
       {25}, 1, 1},
      // The same log number twice: the later section wins; an unknown cutter is corrected.
      {"[Source]\nURL=x-Log:///3\nType=Log\n[Source]\nURL=x-log:///3\nType=Log\n"
       "[BBSLog]\nID=3\nName=n\nPath=p\nCutter=LOG nowhere\n",
       {2, 3}, 1, 0},
      {"[BBSLog]\nID=3\nName=n\nPath=p\nCutter=\n[BBSLog]\nID=4\nName=m\nPath=p\nCutter=LOG 自動選択\n", {}, 0, 0},
  };
  for (const Case& c : cases) {
    std::string body = c.body;
    std::string crlf;
    for (char ch : body) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    pt::WriteFile(path, crlf);
    MemoryBox box;
    ImportOptions opt;
    opt.now = kNow;
    RegistrationLog log;
    log.BeginImport(path, "A");
    // A faulty section does not make the import fail; it is left out and reported, and the result
    // stays ok.
    ASSERT_TRUE(ImportBox(path, &box, opt, &log).ok) << c.body;
    std::vector<int> got;
    // The walk relies on each report line ending in CRLF and containing " : " after the position.
    for (size_t p = 0; p < log.text().size();) {
      size_t e = log.text().find("\r\n", p);
      std::string line = log.text().substr(p, e - p);
      std::string text = line.substr(line.find(" : ") + 3);
      // Turns the text back into its number by trying each message from 0 to 27. The texts have to
      // differ, or one line would add two numbers.
      for (int n = 0; n <= 27; ++n) {
        if (text == RegistrationLog::MessageText(n)) got.push_back(n);
      }
      p = e + 2;
    }
    EXPECT_EQ(c.messages, got) << c.body;
    EXPECT_EQ(c.sources, box.sources.size()) << c.body;
    EXPECT_EQ(c.schedules, box.schedules.size()) << c.body;
    // Definitions are kept in the registry and outlive the MemoryBox. Left there, the one named
    // "n" could be matched by a later case that uses the same name.
    std::vector<LogDefinition> defs;
    ReadLogDefinitions(&defs);
    for (const LogDefinition& d : defs) DeleteLogDefinition(d.number);
  }
  // Messages carry the file and the line of the section's header.
  pt::WriteFile(path, ";;\r\n\r\n[Source]\r\nType=WWW\r\n");
  MemoryBox box;
  RegistrationLog log;
  log.BeginImport(path, "A");
  ImportBox(path, &box, {}, &log);
  EXPECT_EQ(path + "(3) : " + RegistrationLog::MessageText(8) + "\r\n", log.text());
}

TEST_F(RegFile, LogDefinitionsOfTheSameNameAreReusedOnlyWhenTheyAgree) {
  // Path and Extension differ from the registered definition in letter case and slashes only, and
  // must still count as equal. The source comes before the [BBSLog] section it refers to, so its
  // number can only be resolved after later sections are read.
  const std::string file =
      "[Source]\r\nURL=x-Log:///7\r\nType=Log\r\n\r\n"
      "[BBSLog]\r\nID=7\r\nName=chat\r\nPath=d:/LOGS/chat\r\nExtension=LOG\r\nCutter=LOG 自動選択\r\n\r\n";
  pt::WriteFile(path, file);
  // Takes number 0, so that the matching definition has a number different from both the first one
  // and the 7 in the file.
  ASSERT_EQ(0, AddLogDefinition(Def("unrelated", "C:\\u")));
  ASSERT_EQ(1, AddLogDefinition(Def("chat", "D:\\logs\\chat")));  // SubFolder 0, as the wizard writes
  MemoryBox box;
  RegistrationLog log;
  log.BeginImport(path, "A");
  PortResult r = ImportBox(path, &box, {}, &log);
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.newLogDefinition);
  EXPECT_EQ(0, log.count()) << log.text();
  ASSERT_EQ(1u, box.sources.size());
  EXPECT_EQ("x-Log:///1", box.sources[0].url);

  // Registered by hand with sub-folders: not the same definition.
  LogDefinition d = Def("chat", "D:\\logs\\chat", 1);
  // Overwrites number 1 in place. The file has no SubFolder key, which agreed with 0 above but
  // does not agree with 1.
  ASSERT_EQ(0, StoreLogDefinition(1, d));
  MemoryBox other;
  RegistrationLog log2;
  log2.BeginImport(path, "A");
  ASSERT_TRUE(ImportBox(path, &other, {}, &log2).ok);
  EXPECT_EQ(1, log2.count());
  EXPECT_EQ(path + "(5) : " + RegistrationLog::MessageText(15) + "\r\n", log2.text());
  EXPECT_TRUE(other.sources.empty());

  // A new definition takes the lowest free number.
  ASSERT_EQ(0, DeleteLogDefinition(0));
  // The cut keeps the [Source] section and the ID=7 line, so the source still refers to the new
  // definition. Extension and Cutter are absent here and are not required.
  pt::WriteFile(path, file.substr(0, file.find("Name=chat")) + "Name=fresh\r\nPath=p\r\n");
  MemoryBox third;
  PortResult r3 = ImportBox(path, &third, {}, nullptr);
  EXPECT_TRUE(r3.newLogDefinition);
  ASSERT_EQ(1u, third.sources.size());
  EXPECT_EQ("x-Log:///0", third.sources[0].url);
}

TEST_F(RegFile, FiftySourcesAreTheLimitEvenForAKnownUrl) {
  MemoryBox box;
  for (int i = 0; i < 50; ++i) {
    PortSource s;
    s.type = SourceType::kFile;
    s.url = "file:///D:/f" + std::to_string(i) + "/";
    box.sources.push_back(s);
  }
  // This address is already in the box and would normally be a replacement with message 2. The
  // limit is checked first, so message 24 is given instead.
  pt::WriteFile(path, "[Source]\r\nURL=file:///D:/f3/\r\nType=File\r\n");
  RegistrationLog log;
  log.BeginImport(path, "A");
  ImportBox(path, &box, {}, &log);
  EXPECT_EQ(1, Reported(log, 24));
  EXPECT_EQ(50u, box.sources.size());
}

TEST(RegFileNames, NameLanguageUsableNamesAndExtensions) {
  pt::ScratchDir dir("names");
  pt::WriteFile(dir / "n.hfr", ";;\r\n[System]\r\nFileVersion=1\r\n  name = 箱:1 \r\nLanguage=english\r\n");
  NameAndLanguage n = ReadNameAndLanguage(dir / "n.hfr");
  ASSERT_TRUE(n.result.ok);
  EXPECT_EQ("箱:1", n.name);
  EXPECT_EQ(4, n.line);
  EXPECT_EQ(2, n.language);
  // An empty name is an error, and the Name of a later section must not be taken in its place.
  pt::WriteFile(dir / "e.hfr", "[System]\r\nName=\r\n[Source]\r\nName=x\r\n");
  EXPECT_EQ(3333, ReadNameAndLanguage(dir / "e.hfr").result.messageId);

  std::set<std::string> boxes = {"a_b", "a_b0", std::string(63, 'x') + "y"};
  auto taken = [&](const std::string& s) { return boxes.count(s) > 0; };
  // The colon becomes an underscore; "a_b" and "a_b0" are taken, so the counter reaches 1.
  EXPECT_EQ("a_b1", MakeUsableBoxName("a:b", taken));
  EXPECT_EQ("_______________", MakeUsableBoxName("\\/.*?:;\"<>|\\/./", taken).substr(0, 15));
  // The input is 63 x, a y and 6 more x. Cut to 64 bytes it is a taken name, so the digit takes
  // the place of the last character instead of making the name longer.
  EXPECT_EQ(std::string(63, 'x') + "0", MakeUsableBoxName(std::string(70, 'x').replace(63, 1, "y"), taken));
  // A double-byte character is never split, and its trail byte is not a separator.
  std::string sjis = std::string(63, 'x') + "\x95\x5C";  // the trail byte is '\'
  // The double-byte character would occupy bytes 64 and 65. Only its first half fits within 64, so
  // both bytes go.
  EXPECT_EQ(std::string(63, 'x'), MakeUsableBoxName(sjis, nullptr));
  EXPECT_EQ("\x95\x5C", MakeUsableBoxName("\x95\x5C", nullptr));

  EXPECT_EQ("D:\\x\\a.hfr", WithDefaultExtension("D:\\x\\a"));
  EXPECT_EQ("D:\\x\\a.HFR", WithDefaultExtension("D:\\x\\a.HFR"));
  // A trailing dot counts as an extension, so nothing is added; in the next line the dot belongs
  // to a folder and does not count.
  EXPECT_EQ("D:\\x\\a.", WithDefaultExtension("D:\\x\\a."));
  EXPECT_EQ("D:\\x.hfr\\a.hfr", WithDefaultExtension("D:\\x.hfr\\a"));
}

TEST(RegFileValues, UrlAndBase64RoundTrip) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(all, DecodeUrl(EncodeUrl(all)));
  // A percent sign without two hex digits after it is kept as it stands, so addresses that were
  // never escaped pass through unchanged.
  EXPECT_EQ("100%", DecodeUrl("100%"));
  EXPECT_EQ("%zz%4", DecodeUrl("%zz%4"));
  // The lengths cover each remainder of a division by 3, and so both forms of padding and none, as
  // well as empty input.
  for (size_t n : {0, 1, 2, 3, 4, 255}) {
    std::string b = all.substr(0, n);
    EXPECT_EQ(b, DecodeBase64(EncodeBase64(b))) << n;
  }
  EXPECT_EQ("TWFu", EncodeBase64("Man"));
  EXPECT_EQ("TQ==", EncodeBase64("M"));
  // Characters outside the alphabet are skipped, which leaves TWFu. The literal is split because F
  // would otherwise be read as a further digit of the hex escape.
  EXPECT_EQ("Man", DecodeBase64("T W\x01" "F*u"));
}

TEST(RegFileLog, NoFolderCountsWithoutText) {
  RegistrationLog log("");
  log.BeginExport("A", "a.hfr");
  log.Message("a.hfr", 3, 0);
  // The message is counted although no file is open and no text is kept, so count() and not text()
  // tells whether something was reported.
  EXPECT_EQ(1, log.count());
  EXPECT_FALSE(log.fileOpen());
  EXPECT_TRUE(log.text().empty());
}

TEST(LogDefinitions, NewNumbersFillTheFirstGap) {
  EXPECT_EQ(0, AddLogDefinition(Def("a", "x")));
  EXPECT_EQ(1, AddLogDefinition(Def("b", "x")));
  EXPECT_EQ(2, AddLogDefinition(Def("c", "x")));
  EXPECT_EQ(3, AddLogDefinition(Def("d", "x")));
  // Number 3 stays in use, so the next definition must take 2 and not 4.
  ASSERT_EQ(0, DeleteLogDefinition(2));
  EXPECT_EQ(2, AddLogDefinition(Def("e", "x")));
  std::vector<LogDefinition> all;
  ASSERT_EQ(0, ReadLogDefinitions(&all));
  ASSERT_EQ(4u, all.size());
  EXPECT_EQ("e", all.back().name);  // registry order: created last
}

TEST(LogCutterSections, OnlyLogSectionsOfTheDefinitionFile) {
  pt::ScratchDir dir("cut");
  // The word LOG has to stand after "SECTION " and be followed by a blank: a tab there, a missing
  // blank or another word rules the line out. Indentation in front of the bracket is allowed.
  pt::WriteFile(dir / "pagecutter.ini",
                "[SECTION NEWS a]\r\n[SECTION LOG 自動選択]\r\nHEAD \"x\"\r\n  [SECTION LOG two ]\r\n"
                "[SECTION LOG\tbad]\r\n[SECTIONLOG x]\r\n");
  std::vector<std::string> s = ReadLogCutterSections(dir / "pagecutter.ini");
  ASSERT_EQ(2u, s.size());
  EXPECT_EQ("LOG 自動選択", s[0]);
  // The trailing blank belongs to the name and is not trimmed.
  EXPECT_EQ("LOG two ", s[1]);
}
