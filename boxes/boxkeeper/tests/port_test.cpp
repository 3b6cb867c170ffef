// The registration-info commands on the manager's real box model: a box stored in the registry
// is exported, a second box is created from the file, and a fresh document loaded from the
// registry compares the two; re-import, log-definition reuse, and the create dialog driven
// through the file dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <tuple>

#include "dialogsteps.h"
#include "dlg_port.h"
#include "document.h"
#include "boxmodel/folders.h"
#include "frame.h"
#include "view.h"
#include "keeperdata/logdefs.h"
#include "boxmodel/settings.h"
#include "support.h"
#include "user/menus.h"

namespace boxkeeper {
namespace {

using testing::DialogSteps;
using testing::Recorder;

// Counts occurrences that do not overlap, since the search resumes behind the match: "aa" is found
// once in "aaa". The text searched for must not be empty, or the position would never advance.
int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// The box takes ownership and the returned pointer is borrowed, so callers use it to set the
// remaining fields. The registry is not written here; that takes a later Save on the box.
CBoxSource* Add(CInfoBox* box, int kind, const std::string& url, const std::string& name) {
  auto s = std::make_unique<CBoxSource>();
  s->kind = kind;
  s->url = url;
  s->name = name;
  return box->AddSource(std::move(s));
}

// A minute in the future, seconds 0: the file keeps minutes only.
PlTime32 NextDayAt(int hour, int minute) {
  time_t t = time(nullptr) + 86400;
  std::tm tm{};
  localtime_r(&t, &tm);
  // With tm_isdst at -1 mktime works out itself whether summer time applies on that day, so the
  // hour asked for is the local hour obtained.
  tm.tm_hour = hour, tm.tm_min = minute, tm.tm_sec = 0, tm.tm_isdst = -1;
  return static_cast<PlTime32>(mktime(&tm));
}

// Reduces a time to its local hour and minute, for repeating schedules whose date does not matter
// to the comparison. "06:30" and its terminator take 6 of the 8 bytes.
std::string HourMinute(PlTime32 t) {
  time_t v = t;
  std::tm tm{};
  localtime_r(&v, &tm);
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", tm.tm_hour, tm.tm_min);
  return buf;
}

// A source as the registry holds it, credentials included, for comparing two boxes.
using SourceRow = std::tuple<std::string, int, int, int, int, int, std::string, std::string, std::string>;
// Turns a box's sources into sorted tuples, so two boxes compare equal whatever order their
// sources are held in. The name is left out and checked separately. Elements 7 and 8 are the user
// name and password, which the round-trip test clears by position, so the order of the fields must
// not change alone.
std::vector<SourceRow> Rows(const CInfoBox& box) {
  std::vector<SourceRow> rows;
  for (const auto& s : box.sources) {
    const bool web = s->kind == sourcepath::kKindWeb;
    // Web options mean nothing for other kinds, so -1 takes their place and leftover defaults
    // cannot make two rows differ. The kChanged bit is masked out because it tracks editing and is
    // not part of the setting.
    rows.emplace_back(s->url, s->kind, s->subfolders, web ? s->webOptions.type : -1, web ? s->webOptions.level : -1,
                      web ? s->webOptions.flags & ~CWebSourceOptions::kChanged : -1, s->data,
                      s->userName, s->password);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

using ScheduleRow3 = std::tuple<int, int, std::string, int, PlTime32>;
// Does for schedules what Rows does for sources: it keeps those of one box and sorts them, so ids
// and map order do not count.
std::vector<ScheduleRow3> ScheduleRows(const CKVTLDBDoc& doc, int boxId) {
  std::vector<ScheduleRow3> rows;
  for (const auto& [sid, s] : doc.schedules) {
    const ScdRecord& r = s->record;
    if (r.Database != boxId) continue;
    // The full time is kept for one-off schedules only, where the date is part of the setting. A
    // daily 06:30 gives 0 in the last element, so a different next date does not make it unequal.
    rows.emplace_back(r.Type, r.ExecKind, HourMinute(r.DateTime), r.DayOfWeek, r.Type == kScdOnce ? r.DateTime : 0);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Gives the test a folder tree with a place for boxes and one for the log, and a document opened
// on the registry. The tests call the commands' functions on this document or drive their dialogs
// with it.
class Port : public ::testing::Test {
 protected:
  void SetUp() override {
    parent = setup.base + "/p";
    logFolder = setup.base + "/log";
    mkdir(parent.c_str(), 0700);
    mkdir(logFolder.c_str(), 0700);
    ASSERT_TRUE(doc.OnNewDocument());
  }
  // Runs before the members are destroyed, so the document still exists while the folders are
  // being removed.
  void TearDown() override { pel::testing::RemoveTree(setup.base); }
  // The log is expected to begin with the heading of the latest command, so it has to be read
  // before the next command runs.
  std::string Log() { return pel::testing::ReadFile(logFolder + "/HFPORT.LOG"); }

  // Box "A" in the registry: three kinds of web source, mail and folder sources with and
  // without credentials, a log source, three user schedules and a one-off run.
  CInfoBox* MakeBoxA() {
    keeperdata::LogDefinition mine, other;
    mine.name = "通信ログA", mine.folder = "D:\\Logs\\A", mine.extension = "log", mine.cutter = "LOG 自動選択";
    other.name = "他の箱のログ", other.folder = "D:\\Secret", other.extension = "txt", other.cutter = "LOG 自動選択";
    // The other definition is added first and takes number 0, so the box's own gets 1. Two
    // definitions with different numbers let the export test show that just the one in use is
    // written.
    EXPECT_EQ(keeperdata::AddLogDefinition(other), 0);
    logNumber = keeperdata::AddLogDefinition(mine);
    EXPECT_EQ(logNumber, 1);

    CInfoBox* box = CreateNewBox(doc, "A", parent, 1, false);
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded here and
    // passed on as null, which the tests check for.
    EXPECT_NE(box, nullptr) << doc.pendingMessage;
    if (!box) return nullptr;
    CBoxSource* site = Add(box, sourcepath::kKindWeb, "http://www.example.jp/news/", "ニュース");
    site->webOptions.type = 0, site->webOptions.level = 3;
    site->webOptions.flags = CWebSourceOptions::kSearchAll | CWebSourceOptions::kFrame;
    CBoxSource* folder = Add(box, sourcepath::kKindWeb, "bookmark:///仕事/", "仕事");
    folder->webOptions.type = 2, folder->webOptions.level = 1, folder->subfolders = 1;
    Add(box, sourcepath::kKindWeb, "x-history:", "履歴")->webOptions.type = 3;
    CBoxSource* mail = Add(box, sourcepath::kKindMail, "x-mail-pop:///alice/inbox", "");
    mail->userName = "alice", mail->password = "Zq9-secret", mail->data = std::string("/NEWS LOG 記事\0\x01\xff", 16);
    CBoxSource* share = Add(box, sourcepath::kKindFolder, "file:////server/share/docs/", "");
    // A password without a user name; it counts as credentials too, which makes this the second
    // source reported by the export.
    share->password = "Share-pw7";
    // Japanese characters, a blank and a percent sign in one path, to show that such a URL comes
    // through the file unchanged.
    Add(box, sourcepath::kKindFolder, "file:///D:/資料 100%/", "")->subfolders = 1;
    Add(box, sourcepath::kKindLog, "x-Log:///" + std::to_string(logNumber), mine.name);
    EXPECT_TRUE(box->Save());
    doc.CreateSchedule(box->id, kExecUpdate, kScdDaily, NextDayAt(6, 30), -1, 0);
    // The weekday goes through the conversion to its stored form, while the daily and one-off
    // schedules pass -1 for it.
    doc.CreateSchedule(box->id, kExecRebuild, kScdWeekly, NextDayAt(22, 5), PlLWSL_WeekdayToStored(3), 0);
    doc.CreateSchedule(box->id, kExecUpdate, kScdOnce, NextDayAt(12, 0), -1, 0);
    // Due at the present moment, unlike the other three, which lie in the next day; the round-trip
    // test later tells it apart by that.
    CBoxSchedule* now = doc.CreateSchedule(box->id, kExecUpdate, kScdOnce, static_cast<PlTime32>(time(nullptr)), -1, 0);
    if (now) now->listed = 0;  // as update-now makes it
    // The export works on the document's current box, so the new one has to be selected before a
    // test can export it.
    doc.SelectBox(box->id);
    return box;
  }

  // Declared first, so it is in place before the document is constructed and outlasts it on
  // destruction.
  testing::Setup setup{pel::testing::TempFolder() + "/port"};
  std::string parent, logFolder;
  int logNumber = -1;
  Recorder rec;
  CKVTLDBDoc doc;
};

// Goes the whole way round: box A is exported, A0 is created from the file, and a second document
// reads both from the registry. Comparing there, not in the document that made them, proves that
// the new box was really stored. The same file is then imported into A0 again.
TEST_F(Port, ExportedBoxRecreatedFromTheFileMatchesInTheRegistryWithoutCredentials) {
  CInfoBox* a = MakeBoxA();
  ASSERT_NE(a, nullptr);
  const int aId = a->id;
  const std::string file = setup.base + "/a.hfr";
  PortOutcome out = ExportCurrentBox(doc, file, logFolder);
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(out.count, 2);  // the mail and the share had credentials
  std::string log = Log();
  EXPECT_EQ(log.find("情報ボックスAからファイル" + file + "へ書き出し\r\n"), 0u) << log;
  EXPECT_EQ(CountOf(log, keeperdata::RegistrationLog::MessageText(0)), 2) << log;
  const std::string written = pel::testing::ReadFile(file);
  EXPECT_NE(written.find("Name=通信ログA"), std::string::npos);
  EXPECT_EQ(written.find("他の箱のログ"), std::string::npos) << "another box's definition leaked";
  EXPECT_EQ(written.find("Zq9-secret"), std::string::npos);
  EXPECT_EQ(written.find("Share-pw7"), std::string::npos);
  // Box A has four schedules; the one with listed set to 0 is the one that must be missing.
  EXPECT_EQ(CountOf(written, "[Schedule]"), 3) << "the one-off run is not exported";

  // Create from the file: the name is taken, so it gets a digit.
  const keeperdata::NameAndLanguage read = keeperdata::ReadNameAndLanguage(file);
  ASSERT_TRUE(read.result.ok);
  CreateRequest req;
  req.file = file;
  // The callback tells whether a name is taken. "A" is, so the first digit is appended and gives
  // "A0".
  req.name = keeperdata::MakeUsableBoxName(read.name, [&](const std::string& n) { return doc.FindBoxByName(n); });
  EXPECT_EQ(req.name, "A0");
  // The name found in the file and its line travel along with the new name, so that the change
  // from A to A0 can be reported in the log.
  req.nameInFile = read.name, req.nameLine = read.line, req.folder = parent, req.language = read.language;
  out = CreateBoxFromFile(doc, req, logFolder);
  ASSERT_TRUE(out.ok) << out.message;
  log = Log();
  // Position 0 shows that the log was started afresh: the export's heading no longer stands before
  // this one.
  EXPECT_EQ(log.find("ファイル" + file + "から情報ボックスA0を作成\r\n"), 0u) << log;
  EXPECT_NE(log.find("情報ボックス名をAからA0に修正しました。"), std::string::npos) << log;
  ASSERT_NE(doc.currentBox, nullptr);
  EXPECT_EQ(std::string(doc.currentBox->record.Name), "A0");

  // What the registry holds, read by a document of its own.
  CKVTLDBDoc fresh;
  ASSERT_TRUE(fresh.OnNewDocument());
  CInfoBox* a1 = fresh.FindBoxByName("A");
  CInfoBox* a2 = fresh.FindBoxByName("A0");
  ASSERT_TRUE(a1 && a2);
  std::vector<SourceRow> want = Rows(*a1);
  // Just the expected side is cleared. The rows of A0 are compared as they are, so a user name or
  // password that had come through the file would show up as a difference.
  for (SourceRow& r : want) std::get<7>(r).clear(), std::get<8>(r).clear();
  EXPECT_EQ(Rows(*a2), want);
  // Three web sources, one mail, two folders and one log source.
  EXPECT_EQ(a2->sources.size(), 7u);
  // The mail and folder sources were given empty names in box A, so theirs have to be filled in on
  // the way.
  for (const auto& s : a2->sources) EXPECT_FALSE(s->name.empty()) << s->url;
  EXPECT_NE(a2->FindSourceByUrl("x-Log:///" + std::to_string(logNumber)), nullptr) << "the definition is reused";
  std::vector<ScheduleRow3> schedules = ScheduleRows(fresh, aId);
  // The fresh document cannot be asked for the pointer made earlier, so the immediate run is
  // recognised by its time. Repeating schedules carry 0 and are kept, and the noon run of the next
  // day lies far beyond the 60 seconds.
  schedules.erase(std::remove_if(schedules.begin(), schedules.end(),
                                 [](const ScheduleRow3& r) { return std::get<4>(r) != 0 && std::get<4>(r) < time(nullptr) + 60; }),
                  schedules.end());  // the one-off run of update-now
  EXPECT_EQ(ScheduleRows(fresh, a2->id), schedules);
  EXPECT_EQ(schedules.size(), 3u);
  std::vector<keeperdata::LogDefinition> defs;
  keeperdata::ReadLogDefinitions(&defs);
  EXPECT_EQ(defs.size(), 2u) << "no definition was added";

  // A second import replaces every source and finds every schedule there already.
  fresh.SelectBox(a2->id);
  out = ImportIntoCurrentBox(fresh, file, logFolder);
  ASSERT_TRUE(out.ok) << out.message;
  EXPECT_EQ(CountOf(out.report, keeperdata::RegistrationLog::MessageText(2)), 7) << out.report;
  EXPECT_EQ(CountOf(out.report, keeperdata::RegistrationLog::MessageText(25)), 3) << out.report;
  // The 7 replaced sources and the 3 schedules already present add up to the 10 reported entries.
  EXPECT_EQ(out.count, 10);
  EXPECT_EQ(a2->sources.size(), 7u);
}

// Both cases register a definition with the name used in the file, then import a log source that
// refers to it. With flag 0 the definition is reused; with flag 1 it conflicts with the file,
// which sets no such flag, and the source is left out.
TEST_F(Port, ImportReusesARegisteredLogDefinitionOnlyWhenItsSubfolderFlagAgrees) {
  struct Case {
    DWORD subfolders;
    bool reused;
  };
  for (const Case c : {Case{0, true}, Case{1, false}}) {
    SCOPED_TRACE(c.subfolders);
    CLogDefinition byHand;
    // Folder and extension differ only in case and separators.
    byHand.name = "手動ログ", byHand.folder = "D:/LOGS", byHand.extension = "LOG", byHand.cutter = "LOG 自動選択";
    byHand.subfolders = c.subfolders;
    const int number = AddLogDefinition(byHand);
    ASSERT_GE(number, 0);
    const std::string file = setup.base + "/log.hfr";
    pel::testing::WriteFile(file,
                            ";; 情報ボックス登録情報ファイル\r\n[System]\r\nFileVersion=1\r\nName=L\r\n\r\n"
                            "[Source]\r\nURL=x-Log:///7\r\nType=Log\r\n\r\n"
                            "[BBSLog]\r\nID=7\r\nName=手動ログ\r\nPath=d:\\logs\r\nExtension=log\r\nCutter=\r\n\r\n");
    // A box name of its own for either case, because the box from the first round still exists in
    // the second.
    CInfoBox* box = CreateNewBox(doc, c.reused ? "L0" : "L1", parent, 1, false);
    ASSERT_NE(box, nullptr);
    doc.SelectBox(box->id);
    PortOutcome out = ImportIntoCurrentBox(doc, file, logFolder);
    // A conflict is reported as a note; the import as a whole still succeeds in both cases.
    ASSERT_TRUE(out.ok);
    std::vector<CLogDefinition> defs;
    ReadLogDefinitions(&defs);
    // One definition in both cases: neither reuse nor conflict may add another.
    EXPECT_EQ(defs.size(), 1u);
    if (c.reused) {
      EXPECT_EQ(out.count, 0) << out.report;
      ASSERT_EQ(box->sources.size(), 1u);
      // The file's number 7 is valid inside the file only, so the URL has to be rewritten to the
      // number the definition has in this registry.
      EXPECT_EQ(box->sources[0]->url, "x-Log:///" + std::to_string(number));
      EXPECT_EQ(box->sources[0]->name, "手動ログ");
    } else {
      EXPECT_EQ(out.report, file + "(10) : " + keeperdata::RegistrationLog::MessageText(15) + "\r\n");
      EXPECT_TRUE(box->sources.empty());
    }
    // Clears the registry for the next round, which would otherwise find two definitions of the
    // same name.
    DeleteLogDefinition(number);
  }
}

// Drives one file dialog twice, first with a file that must be refused, then with a good one, and
// ends in the report that shows the rename from A to A0.
TEST_F(Port, CreateDialogRefusesAFileWithoutANameAndCreatesFromAGoodOne) {
  CInfoBox* a = MakeBoxA();
  ASSERT_NE(a, nullptr);
  const std::string good = setup.base + "/good.hfr", nameless = setup.base + "/nameless.hfr";
  // The command takes its folders from the registry, where direct calls get them as arguments, so
  // the log folder and the parent for new boxes are stored here first.
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32userLWHf", logFolder);
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Lwdata", parent);
  ASSERT_TRUE(ExportCurrentBox(doc, good, logFolder).ok);
  // A [System] section with a version but no Name line, followed by a valid source, so the name is
  // what is lacking.
  pel::testing::WriteFile(nameless, "[System]\r\nFileVersion=1\r\n\r\n[Source]\r\nURL=x-history:\r\nType=WWW\r\n");
  std::string reportTitle, reportText;
  bool stayed = false;
  DialogSteps steps({
      [&] {
        HWND d = DialogSteps::FindDialog("登録情報から作成");
        ASSERT_TRUE(d);
        // Cuts off the four characters of ".hfr".
        DialogSteps::Type(d, edt1, nameless.substr(0, nameless.size() - 4));  // the extension is added
        DialogSteps::Click(d, IDOK);
      },
      [&] {
        // Looked up again in the next step: finding the dialog proves that the refusal did not
        // close it.
        stayed = DialogSteps::FindDialog("登録情報から作成") != nullptr;
        HWND d = DialogSteps::FindDialog("登録情報から作成");
        ASSERT_TRUE(d);
        DialogSteps::Type(d, edt1, good);
        DialogSteps::Click(d, IDOK);
      },
      [&] {
        HWND r = DialogSteps::FindDialog();
        ASSERT_TRUE(r);
        char title[64] = {};
        GetWindowTextA(r, title, sizeof title);
        reportTitle = title;
        reportText = DialogSteps::TextOf(r, 1001);
        DialogSteps::Click(r, IDOK);
      },
  });
  RunCreateCommand(doc);
  EXPECT_EQ(steps.done(), 3u);
  // One message in all, so the second file was accepted without any.
  EXPECT_EQ(rec.shown, std::vector<UINT>{3333});
  EXPECT_TRUE(stayed);
  CInfoBox* made = doc.FindBoxByName("A0");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(doc.currentBox, made);
  EXPECT_EQ(made->sources.size(), 7u);
  EXPECT_TRUE(made->marks & CInfoBox::kBuildAtExit) << "the check box starts checked";
  EXPECT_EQ(reportTitle, "登録情報から作成");
  EXPECT_NE(reportText.find("情報ボックス名をAからA0に修正しました。"), std::string::npos) << reportText;
}

// The detail button reads the chosen file and opens the box-detail dialog with its name; what
// the user gives there names the new box, and the file's rename note is dropped.
TEST_F(Port, CreateDialogsDetailButtonSetsTheNewBoxsName) {
  CInfoBox* a = MakeBoxA();
  ASSERT_NE(a, nullptr);
  const std::string good = setup.base + "/good.hfr";
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32userLWHf", logFolder);
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Lwdata", parent);
  ASSERT_TRUE(ExportCurrentBox(doc, good, logFolder).ok);
  std::string shownName, reportText;
  DialogSteps steps({
      [&] {
        HWND d = DialogSteps::FindDialog("登録情報から作成");
        ASSERT_TRUE(d);
        DialogSteps::Type(d, edt1, good);
        struct Find {
          HWND button = nullptr;
        } f;
        // The button sits in a dialog nested inside the file dialog. GetDlgItem searches direct
        // children only, while EnumChildWindows goes down through all levels. The lambda captures
        // nothing so that it converts to a callback pointer, and the result travels through the
        // LPARAM; returning FALSE ends the search.
        EnumChildWindows(
            d,
            [](HWND w, LPARAM p) -> BOOL {
              if (GetDlgCtrlID(w) != 1008) return TRUE;
              reinterpret_cast<Find*>(p)->button = w;
              return FALSE;
            },
            reinterpret_cast<LPARAM>(&f));
        ASSERT_TRUE(f.button);
        ASSERT_TRUE(IsWindowEnabled(f.button));
        // Sent to the button's own parent, the nested dialog, which is the window that gets its
        // clicks; the file dialog itself is not.
        SendMessageA(GetParent(f.button), WM_COMMAND, MAKEWPARAM(1008, BN_CLICKED), reinterpret_cast<LPARAM>(f.button));
      },
      [&] {
        HWND detail = DialogSteps::FindDialog("詳細設定");
        ASSERT_TRUE(detail);
        shownName = DialogSteps::TextOf(detail, 1000);
        DialogSteps::Type(detail, 1000, "Detailed");
        DialogSteps::Click(detail, IDOK);
      },
      [&] {
        HWND d = DialogSteps::FindDialog("登録情報から作成");
        ASSERT_TRUE(d);
        DialogSteps::Click(d, IDOK);
      },
      [&] {
        // The report is optional here: if none comes up the step does nothing, which is why at
        // least three finished steps are required and not four.
        if (HWND r = DialogSteps::FindDialog()) {
          reportText = DialogSteps::TextOf(r, 1001);
          DialogSteps::Click(r, IDOK);
        }
      },
  });
  RunCreateCommand(doc);
  EXPECT_GE(steps.done(), 3u);
  EXPECT_EQ(shownName, "A0") << "the name as it would be made usable";
  EXPECT_NE(doc.FindBoxByName("Detailed"), nullptr);
  EXPECT_EQ(doc.FindBoxByName("A0"), nullptr);
  // Holds as well when no report appeared, as the text is then empty.
  EXPECT_EQ(reportText.find("A0"), std::string::npos) << reportText;
}

// Exports box A and imports the file into an empty box B, both through the commands. The export
// has to end in a report because credentials were left out; the import has nothing to note and
// ends with its file dialog.
TEST_F(Port, ExportAndImportCommandsRunThroughTheirFileDialogs) {
  CInfoBox* a = MakeBoxA();
  ASSERT_NE(a, nullptr);
  testing::SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32userLWHf", logFolder);
  std::string initial, reportTitle, reportText;
  DialogSteps exportSteps({
      [&] {
        HWND d = DialogSteps::FindDialog("登録情報の書き出し");
        ASSERT_TRUE(d);
        initial = DialogSteps::TextOf(d, edt1);
        // Accepts the suggested name untouched, so the file must land in the box's own folder.
        DialogSteps::Click(d, IDOK);
      },
      [&] {
        HWND r = DialogSteps::FindDialog("登録情報の書き出し");
        ASSERT_TRUE(r);
        // The report has the same caption as the file dialog, so the text control 1001 is what
        // tells the two apart.
        ASSERT_TRUE(GetDlgItem(r, 1001)) << "the report follows an export that left out credentials";
        reportText = DialogSteps::TextOf(r, 1001);
        DialogSteps::Click(r, IDOK);
      },
  });
  RunExportCommand(doc);
  EXPECT_EQ(exportSteps.done(), 2u);
  EXPECT_EQ(initial, "A.hfr") << "the box's folder and name";
  const std::string file = std::string(a->record.Path) + "/A.hfr";
  EXPECT_NE(pel::testing::ReadFile(file).find("[System]"), std::string::npos);
  EXPECT_EQ(CountOf(reportText, keeperdata::RegistrationLog::MessageText(0)), 2) << reportText;
  EXPECT_TRUE(rec.shown.empty());

  CInfoBox* b = CreateNewBox(doc, "B", parent, 1, false);
  ASSERT_NE(b, nullptr);
  doc.SelectBox(b->id);
  DialogSteps importSteps({[&] {
    HWND d = DialogSteps::FindDialog("登録情報の取り込み");
    ASSERT_TRUE(d);
    DialogSteps::Type(d, edt1, file);
    DialogSteps::Click(d, IDOK);
  }});
  RunImportCommand(doc);
  // A single step suffices, since no second dialog follows the file dialog.
  EXPECT_EQ(importSteps.done(), 1u);
  EXPECT_EQ(b->sources.size(), 7u) << "a clean import shows no report";
  EXPECT_TRUE(rec.shown.empty());
}

}  // namespace
}  // namespace boxkeeper

namespace boxkeeper {
namespace {

// The running manager: the menu items are enabled now that their commands are carried out,
// and a command sent to the main frame reaches its dialog.
TEST(ManagerMenu, DialogCommandsAreEnabledAndOpenTheirDialogs) {
  testing::Setup setup(pel::testing::TempFolder() + "/menu");
  Recorder rec;
  rec.answers[3211] = IDNO;  // the offer to start the scheduler at the first show
  CKVTLDBApp app;
  // The application's command line pointer is not const, so it needs a writable array and not a
  // string literal.
  char line[] = "";
  app.m_lpCmdLine = line;
  // The start-up calls are made by hand and in their usual order; the application's message loop
  // is never entered, so messages are sent directly below.
  ASSERT_TRUE(app.InitApplication());
  ASSERT_TRUE(app.InitInstance());
  auto* frame = DYNAMIC_DOWNCAST(CMainFrame, app.m_pMainWnd);
  ASSERT_NE(frame, nullptr);
  CKVTLDBView* view = frame->BoxView();
  ASSERT_NE(view, nullptr);
  // Stops the polling, so that timer messages handled in the dialogs' loops cannot change the box
  // list or show messages during the test.
  view->KillTimer(kPollTimer);
  auto* doc = static_cast<CKVTLDBDoc*>(frame->GetActiveDocument());
  const std::string parent = setup.base + "/p";
  mkdir(parent.c_str(), 0700);
  CInfoBox* box = CreateNewBox(*doc, "M", parent, 1, false);
  ASSERT_NE(box, nullptr);
  // The box commands follow the row selected in the box list, as the user selects it.
  view->AddBoxRow(box->id, TRUE);
  ASSERT_EQ(doc->currentBox, box);

  HMENU bar = ::GetMenu(frame->m_hWnd);
  // Brings the item states up to date for the box just selected; the states read below are the
  // result of this call.
  frame->UpdateMenuBar();
  // GetMenuState returns all bits set for an id it cannot find, so an item missing from the menu
  // fails the check as well.
  for (UINT id : {32815u, 32816u, 32817u, 32798u, 32810u, 57670u, 32800u, 32801u})
    EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) << id;
  EXPECT_TRUE(GetMenuState(bar, 32811, MF_BYCOMMAND) & MF_GRAYED) << "no tutorial installed";

  const struct {
    UINT command;
    const char* caption;
  } commands[] = {{32815, "登録情報の書き出し"}, {32816, "登録情報の取り込み"}, {32817, "登録情報から作成"},
                  {32798, "ｵﾌﾟｼｮﾝ"}, {32810, "ｲﾝﾀｰﾈｯﾄｵﾌﾟｼｮﾝ"}};
  for (const auto& c : commands) {
    bool shown = false;
    DialogSteps steps({[&] { shown = DialogSteps::FindDialog(c.caption) != nullptr; }});
    // Returns after the modal dialog has ended, so the step has already set the flag when it is
    // checked. A new set of steps is made for the next command.
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_TRUE(shown) << c.command;
  }
  EXPECT_EQ(rec.shown, std::vector<UINT>{3211}) << "no message besides the first show's offer";
  // The window is closed before ExitInstance, and the folder tree goes last, when the application
  // no longer uses it.
  frame->SendMessage(WM_CLOSE);
  app.ExitInstance();
  pel::testing::RemoveTree(setup.base);
}

}  // namespace
}  // namespace boxkeeper
