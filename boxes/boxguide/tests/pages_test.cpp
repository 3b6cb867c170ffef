// The communication-log, confirmation, name and finish pages over a sheet, driven as a user
// clicks through them: log registrations held back until the finish, the box name and folder
// checks, and the box with its sources and schedules created by Exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "boxsetup.h"
#include "confirmpage.h"
#include "finishpage.h"
#include "logpage.h"
#include "logstore.h"
#include "namepage.h"
#include "pagescript.h"
#include "win32/eventlog.h"
#include "win32/stateroot.h"

using namespace boxguide;

namespace {

// A step of a script pairs one of these captions with the action to run on that window. kMessage
// is also how the page captions begin, so the captions tell the windows apart only when compared
// whole.
const char* const kLog = "対話作成 - アイテムの選択(通信ログ)";
const char* const kConfirm = "対話作成 - アイテムの確認";
const char* const kName = "対話作成 - 情報ボックス名の設定";
const char* const kSchedule = "対話作成 - スケジュールの設定";
const char* const kFinish = "対話作成 - 設定終了";
const char* const kMessage = "対話作成";
// The key whose subkeys are the registered logs. Counting them shows whether a page wrote to the
// registry: with ids 0 and 1 registered the count stays 2.
const char* const kLogKey = "SOFTWARE\\Pellucrane\\Common\\logsnip";

// Opens the sheet directly at FirstPage, so the state that earlier pages would have filled must be
// set by the test beforehand. DoModal blocks, so it runs as the body handed to RunScript while the
// steps act on its windows. Check *allRan before trusting the result or anything the steps
// collected.
template <class FirstPage>
INT_PTR RunFrom(CHFWizSheet& sheet, std::vector<Step> script, bool* allRan) {
  // Page and sheet are linked both ways before DoModal starts, since it takes no argument that
  // could name the first page.
  auto* page = new FirstPage;
  page->sheet = &sheet;
  sheet.currentPage = page;
  // Neither IDOK (1) nor IDCANCEL (2), so a sheet that never ran cannot pass for one that was
  // closed.
  INT_PTR result = -1;
  *allRan = RunScript(std::move(script), [&] { result = sheet.DoModal(); });
  return result;
}

// Answers the message box that is up and records its text.
std::function<void(HWND)> Answer(int button, std::vector<std::string>* texts) {
  // The pointer is copied into the step, so the vector must outlive the script. Pass nullptr where
  // the text does not matter.
  return [button, texts](HWND box) {
    // The text is read before the click, because the click ends the box and its controls with it.
    if (texts) texts->push_back(ItemText(box, 0xFFFF));
    Click(box, button);
  };
}

// ASSERT_EQ leaves only this helper when it fails. The test is marked as failed but goes on
// without the log.
void RegisterLog(int id, const char* name) {
  boxmodel::CLogDefinition d;
  d.name = name;
  d.folder = "C:\\logs";
  d.extension = "log";
  d.cutter = "LOG ";
  ASSERT_EQ(boxmodel::StoreLogDefinition(id, d), 0);
}

// Selects a row of the log page's list by message instead of by mouse. LVM_SETITEMSTATE takes the
// row from wParam and changes only the bits named in stateMask, so selection and focus are set
// together and other state, such as check marks, stays.
void SelectRow(HWND page, int row) {
  LVITEMA item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(GetDlgItem(page, 1087), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Works for any list view of a page, such as 1087 on the log page and 1020 on the confirmation
// page.
int Rows(HWND page, int id) { return static_cast<int>(SendMessageA(GetDlgItem(page, id), LVM_GETITEMCOUNT, 0, 0)); }

// A log only state: the log page is the page of kind 4.
void LogsOnly(WizState& s) {
  // Kinds count from 1 and the arrays from 0, so kind 4 uses slot 3. The kind field itself keeps
  // the number counted from 1.
  s.kindUsed[kKindLog - 1] = 1;
  s.kind = kKindLog;
}

}  // namespace

// One add is refused, one is accepted, a registered log is taken over from the list, and that log
// is then deleted with "Yes". All of this must stay in the sheet's state, because the registry is
// written only at the finish and this run ends with Cancel.
TEST(LogPage, CancelLeavesTheRegisteredLogsAsTheyWere) {
  RegisterLog(0, "既存");
  RegisterLog(1, "古い");
  CHFWizSheet sheet;
  LogsOnly(sheet.state);
  std::vector<std::string> texts;
  int rowsAfterAdd = 0;
  bool allRan = false;
  INT_PTR result = RunFrom<CHFWizLogPage>(
      sheet,
      {{kLog,
        [&](HWND page) {
          Type(page, 1084, "既存");
          Click(page, 1092);  // refused: the title is registered
        }},
       {kMessage, Answer(IDOK, &texts)},
       {kLog,
        [&](HWND page) {
          // Leading ASCII spaces and a trailing full-width space: trimming has to know both kinds.
          Type(page, 1084, "  新しい　");
          Click(page, 1092);
        }},
       {kLog,
        [&](HWND page) {
          // One row shows two things at once: the refused title added nothing and the trimmed one
          // was taken.
          rowsAfterAdd = Rows(page, 1087);
          texts.push_back(ItemText(page, 1084));  // shown trimmed
          Click(page, 1093);                      // add the entry 1 from the list
        }},
       {"一覧から追加",
        [&](HWND dialog) {
          HWND list = GetDlgItem(dialog, 1087);
          texts.push_back(std::to_string(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)));  // 0, 1 and the pending one
          LVITEMA item{};
          // A list view keeps the check mark as a state image index in bits 12 to 15. Index 2 is
          // the checked box, so 2 << 12 ticks the entry in row 1 without selecting it.
          item.stateMask = LVIS_STATEIMAGEMASK;
          item.state = 2u << 12;
          SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&item));
          Click(dialog, IDOK);
        }},
       {kLog,
        [&](HWND page) {
          texts.push_back(std::to_string(Rows(page, 1087)));
          // Row 0 is the new log and row 1 the entry just added from the list, so the question
          // that follows concerns the registered log 1.
          SelectRow(page, 1);
          Click(page, 1094);  // delete the registered entry 1, also from the list
        }},
       {kMessage, Answer(IDYES, &texts)},
       {kLog, ClickOn(IDCANCEL)}},
      &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(rowsAfterAdd, 1);
  // The texts stand in the order in which the steps pushed them: the refusal, the trimmed title,
  // the three entries offered, the two rows after the add, and the question before deleting.
  const std::vector<std::string> expected = {"同じ見出しのアイテムが、登録一覧に存在しています。", "新しい", "3", "2",
                                             "選択したアイテムを登録一覧からも削除しますか？"};
  EXPECT_EQ(texts, expected);
  // The new log is not registered, the deleted one still is, the folder is not remembered.
  EXPECT_EQ(SubkeyCount(kLogKey), 2);
  boxmodel::CLogDefinition d;
  EXPECT_EQ(boxmodel::ReadLogDefinition(1, &d), 0);
  EXPECT_EQ(d.name, "古い");
  std::string folder;
  EXPECT_NE(boxmodel::ReadLogFolderPath(&folder), 0);
  // The sheet keeps the page's rows for a later visit.
  ASSERT_EQ(sheet.state.items[kKindLog - 1].size(), 1u);
  // Ids 0 and 1 are registered, so the new log reserved 2. The mark for deletion on 1 does not
  // free that id before the finish.
  EXPECT_EQ(sheet.state.items[kKindLog - 1][0]->url, "x-Log:///2");
}

TEST(NamePage, NamesAndFoldersRefusedWithTheirMessages) {
  // One box is already registered as "Archive". Both "ARCHIVE" and "archive" must collide with it,
  // so box names compare without case, unlike log titles.
  SetText("SOFTWARE\\Pellucrane\\boxclock\\Database\\0000000007", "Name", "Archive");
  const struct {
    const char* name;
    UINT message;
  } names[] = {{"", 3207}, {"a/b", 3204}, {"a.b", 3204}, {"a|b", 3204}, {"ARCHIVE", 3201}, {"archive", 3201},
               {"ソフト", 0},  // the second byte of "ソ" is a backslash's code
               {"テスト箱", 0}};
  // Message 0 means that the name is accepted.
  for (const auto& c : names) EXPECT_EQ(CheckBoxName(c.name), c.message) << c.name;
  // "/tmp/" is 5 bytes, so 166 letters make a path of 171 bytes, the longest accepted, and 167
  // make 172, which gives 3203. The semicolon must be found also after "表", whose second byte has
  // a backslash's code just as that of "ソ" does.
  const std::string base = "/tmp/";
  const struct {
    std::string folder;
    UINT message;
  } folders[] = {{base + std::string(166, 'a'), 0}, {base + std::string(167, 'a'), 3203},
                 {"/tmp/a;b", 3212}, {"/tmp/表;", 3212}};
  ASSERT_EQ(folders[0].folder.size(), 171u);
  for (const auto& c : folders) EXPECT_EQ(CheckChosenFolder(c.folder), c.message) << c.folder;
}

// Next is refused for the slash in the name, yet the trimmed name, the folder and the language are
// in the state afterwards. The refusal keeps the page up but does not undo what was stored.
TEST(NamePage, NextStoresTheTrimmedNameAndRefusesABadOne) {
  CHFWizSheet sheet;
  sheet.state.defaultDataFolder = "/srv/boxes";
  std::vector<std::string> texts;
  // Starts as true so that a step that never ran fails the check below.
  bool nextWithoutName = true;
  bool allRan = false;
  INT_PTR result = RunFrom<CHFWizNamePage>(sheet,
                                           {{kName,
                                             [&](HWND page) {
                                               texts.push_back(ItemText(page, 1022));
                                               Type(page, 1021, "");
                                               // Next must be off while the name is empty, so an
                                               // empty name is already held back here and not only
                                               // by the check behind the button.
                                               nextWithoutName = IsWindowEnabled(GetDlgItem(page, 1001));
                                               Type(page, 1021, " a/b　");
                                               // Picks the second of the two language buttons,
                                               // which the state records as 1.
                                               CheckRadioButton(page, 1024, 1025, 1025);
                                               Click(page, 1001);
                                             }},
                                            {kMessage, Answer(IDOK, &texts)},
                                            {kName, ClickOn(IDCANCEL)}},
                                           &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(nextWithoutName);
  const std::vector<std::string> expected = {"/srv/boxes", "情報ボックス名に使用できない文字を使用しました。"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(sheet.state.boxName, "a/b");
  EXPECT_EQ(sheet.state.boxFolder, "/srv/boxes");
  EXPECT_EQ(sheet.state.language, 1);
}

TEST(FinishPage, SummaryOfEachProcessingAndTiming) {
  WizState s;
  // One array holds the fields of all three timings side by side. Timing 0 reads the first five as
  // date and time (2026-3-4 7:08), timing 1 the next two (9:10), and timing 2 the last three as
  // weekday and time (3 is Wednesday, 6:05). The values differ within each timing, so a wrong
  // index shows in the text.
  const short values[10] = {2026, 3, 4, 7, 8, 9, 10, 3, 6, 5};
  std::copy(std::begin(values), std::end(values), s.schedule);
  const struct {
    short processing, timing;
    const char* summary;
  } cases[] = {{0, 2, "しない"},
               {1, 2, "更新 毎週水曜日 6時5分"},
               {2, 1, "再作成 毎日 9時10分"},
               {1, 0, "更新 2026年3月4日 7時8分"}};
  // Processing 0 gives "しない" although a timing is set: the timing counts only when there is
  // something to run.
  for (const auto& c : cases) {
    s.processing = c.processing;
    s.timing = c.timing;
    EXPECT_EQ(ScheduleSummary(s), c.summary);
  }
}

TEST(FinishPage, TheBoxGetsTheItemsOfTheKindsStillChosenOnly) {
  WizState s;
  for (int row : {0, 1, 2}) {
    auto item = std::make_unique<CBoxSource>();
    item->name = "item of row " + std::to_string(row);
    // Only the item of row 2 has subfolders on, so the checks below also show that the flag
    // travels with its own item.
    item->subfolders = row == 2;
    s.items[row].push_back(std::move(item));
  }
  s.kindUsed[0] = s.kindUsed[2] = 1;  // mail was unchecked after its item was picked
  // Each result keeps the number of the row it came from. With row 1 left out the second result
  // still says 2, not 1.
  const auto rows = ItemRows(s);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].row, 0);
  EXPECT_FALSE(rows[0].subfolders);
  EXPECT_EQ(rows[1].row, 2);
  EXPECT_TRUE(rows[1].subfolders);
  // Mode 0 takes the link row whatever kindUsed says. That row holds no item here, so the result
  // is empty although two kinds are still marked as used.
  s.mode = 0;  // the link collection's row alone
  EXPECT_TRUE(ItemRows(s).empty());
  EXPECT_EQ(RowsOfBox(s), std::vector<int>{kLinkRow});
}

// A folder item on the pages is shown as the user knows the place; other items as they are.
TEST(ConfirmPage, FolderItemsAreShownAsTheUserKnowsThePlace) {
  const std::string driveC = pel::StateRoot() + "/drive_c";
  const struct {
    int row;
    std::string name, shown;
  } cases[] = {
      {kKindFile - 1, "C:\\資料\\十月", driveC + "/資料/十月"},  // the default C:: its Linux place
      {kKindFile - 1, "/srv/docs", "/srv/docs"},
      {kKindWeb - 1, "C:\\not a path", "C:\\not a path"},      // a web item's name is no path
      {kKindMail - 1, "Netscape Mail: 受信箱", "Netscape Mail: 受信箱"},
  };
  // The row decides how a name is treated: the same kind of text, starting with "C:\", is turned
  // into a Linux path for a file item and left alone for a web item.
  for (const auto& c : cases) EXPECT_EQ(ShownItemName(c.row, c.name), c.shown) << c.name;
}

TEST(FinishPage, BoxModelFailuresShowTheWizardsMessages) {
  const struct {
    UINT manager, wizard;
  } cases[] = {{3296, 3222}, {3308, 3234}, {3311, 3237}, {3320, 3238}, {3321, 3239}, {3329, 3247}, {3304, 3230},
               {3250, 3230}};
  // The numbers shift by 74 in the lower cases (3296 to 3222, 3311 to 3237) and by 82 from 3320 on
  // (3320 to 3238). 3250 follows neither shift and gets 3230, the message that 3304 also maps to.
  for (const auto& c : cases) EXPECT_EQ(WizardMessageOf(c.manager), c.wizard) << c.manager;
}

namespace {

// A stored schedule together with the id it was loaded under.
struct ScheduleKey {
  DWORD id;
  ScdRecord record;
};

// Reads the schedules back from the registry, so the tests see what the scheduler would find. An
// id whose record does not load is left out, which makes the size a count of readable schedules.
std::vector<ScheduleKey> Schedules() {
  std::vector<ScheduleKey> out;
  for (DWORD id : ScheduleIds()) {
    ScheduleKey k{id, {}};
    if (PlLWSL_ScdLoadFromRegistry(id, &k.record) == 0) out.push_back(k);
  }
  return out;
}

std::string BoxKey(int id) {
  char name[16];
  // Box keys are named by the id padded to ten digits, so 7 becomes 0000000007. An int needs at
  // most eleven characters here, sign included, which fits the buffer with its terminator.
  snprintf(name, sizeof name, "%010d", id);
  return std::string("SOFTWARE\\Pellucrane\\boxclock\\Database\\") + name;
}

// The sheet as the source page leaves it after a folder was added with subfolders on.
void WithFolderItem(WizState& s, const std::string& folder) {
  // Without this mark the item would stay out of the box, since the finish takes items only from
  // the kinds in use.
  s.kindUsed[kKindFile - 1] = 1;
  auto item = std::make_unique<CBoxSource>();
  item->name = folder;
  item->url = "file:///" + folder + "/";
  item->subfolders = 1;
  s.items[kKindFile - 1].push_back(std::move(item));
}

// Name page: type the name and go on.
Step NameStep(const char* name) {
  // The step keeps the pointer and not a copy of the text, so the name must live until the script
  // has run. The callers pass literals.
  return {kName, [name](HWND page) {
            Type(page, 1021, name);
            Click(page, 1001);
          }};
}

// Ends a scheduler that a test started, so that the next test does not find it running. It does
// nothing to the window when none is up, but clears the folder in either case.
void StopScheduler() {
  if (HWND hwnd = FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon")) {
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    // PostMessage returns at once, so the window is polled until it is gone, at most 100 times 100
    // ms, or ten seconds.
    for (int i = 0; i < 100 && FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon"); ++i) Sleep(100);
  }
  // Removed only after the wait, so that the folder is not taken from a scheduler that is still
  // closing. The user id in the name keeps the folders of different users apart.
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}

}  // namespace

// Goes from the confirmation page to Exit, then reads everything back from the registry: the box
// under the id the sheet returns, its one source, and two schedules, one from the schedule page
// and one for the build that starts now.
TEST(FinishPage, ExitCreatesTheBoxItsSourceAndBothSchedules) {
  BoxSetup setup(pel::testing::TempFolder() + "/finish");
  CHFWizSheet sheet;
  sheet.state.defaultDataFolder = setup.parent;
  WithFolderItem(sheet.state, setup.base + "/docs");
  std::vector<std::string> texts;
  std::string summary, confirmed;
  bool allRan = false;
  // Taken before the sheet opens. It is the lower bound for the time of the immediate build and
  // also gives today's date for the weekly schedule.
  const time_t before = time(nullptr);
  INT_PTR result = RunFrom<CHFWizConfirmPage>(
      sheet,
      {{kConfirm,
        [&](HWND page) {
          HWND list = GetDlgItem(page, 1020);
          LVITEMA item{};
          item.mask = LVIF_IMAGE;
          SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
          auto icons = reinterpret_cast<HIMAGELIST>(SendMessageA(list, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
          char mark[16] = {};
          LVITEMA sub{};
          // LVM_GETITEMTEXTA takes the row from wParam but the column and the buffer from the
          // structure. Column 1 holds the subfolder mark.
          sub.iSubItem = 1;
          sub.pszText = mark;
          sub.cchTextMax = sizeof mark;
          SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub));
          // One row: the files icon of the sheet's five kind icons, subfolders marked.
          confirmed = std::to_string(Rows(page, 1020)) + " " + std::to_string(item.iImage) + " " +
                      std::to_string(icons ? ImageList_GetImageCount(icons) : -1) + " " + mark;
          Click(page, 1001);
        }},
       NameStep("テスト箱"),
       WeeklyUpdateStep(),

       {kFinish,
        [&](HWND page) {
          summary = ItemText(page, 1064);
          texts.push_back(ItemText(page, 1063));
          Click(page, 1065);
        }},
       {kMessage, Answer(IDNO, &texts)}},
      &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(confirmed, "1 2 5 ○");
  EXPECT_EQ(summary, "更新 毎週水曜日 6時5分");
  // The language comes from the finish page, the question from the box that Exit brings up because
  // schedules were made. "No" leaves the scheduler alone and the sheet still ends with IDOK.
  const std::vector<std::string> expected = {"日本語", "doredudodavozoが起動されていません。\nすぐに起動しますか？"};
  EXPECT_EQ(texts, expected);

  // The state's result carries the id of the new box. It must be checked as positive before a key
  // name is built from it.
  const int id = static_cast<int>(sheet.state.result);
  ASSERT_GT(id, 0);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, BoxKey(id).c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  boxmodel::CInfoBox box;
  ASSERT_TRUE(box.Load(id));
  EXPECT_STREQ(box.record.Name, "テスト箱");
  EXPECT_EQ(std::string(box.record.Path), setup.parent + "/JDATA/テスト箱");
  ASSERT_EQ(box.sources.size(), 1u);
  EXPECT_EQ(box.sources[0]->kind, sourcepath::kKindFolder);
  EXPECT_EQ(box.sources[0]->subfolders, 1);

  const auto schedules = Schedules();
  ASSERT_EQ(schedules.size(), 2u);
  // The two schedules may come in either order, so they are told apart by ExecKind. If both had
  // the same kind, one pointer would stay null and the assertions after the loop would stop the
  // test. The pointers lead into the vector above, which must stay unchanged.
  const ScdRecord* weekly = nullptr;
  const ScdRecord* now = nullptr;
  for (const auto& k : schedules) {
    EXPECT_EQ(k.record.Database, id);
    (k.record.ExecKind == kExecUpdate ? weekly : now) = &k.record;
  }
  ASSERT_NE(weekly, nullptr);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(weekly->Type, kScdWeekly);
  // Wednesday: 3 on the page (Sunday 0), stored counting from Monday.
  EXPECT_EQ(weekly->DayOfWeek, PlLWSL_WeekdayToStored(3));
  // The first time is today's date at 6:05. It is not moved to the coming Wednesday; the weekday
  // is held in its own field.
  time_t first = weekly->DateTime;
  tm local{};
  localtime_r(&first, &local);
  tm today{};
  localtime_r(&before, &today);
  EXPECT_EQ(local.tm_hour, 6);
  EXPECT_EQ(local.tm_min, 5);
  EXPECT_EQ(local.tm_yday, today.tm_yday);
  EXPECT_EQ(now->ExecKind, kExecBuild);
  EXPECT_EQ(now->Type, kScdOnce);
  // The build is due at the moment of Exit, which lies between the start of the test and now. Both
  // ends are allowed, because times are whole seconds.
  EXPECT_GE(now->DateTime, before);
  EXPECT_LE(now->DateTime, time(nullptr));
}

// A state root just set up: the sheet's own default folder takes the box (its data root made
// below it), as the user finds it when no setup folder names another.
TEST(FinishPage, AFreshSetUpTakesTheBoxInTheDefaultFolder) {
  // Runs the set-up script against the built programs. The default folder expected below relies on
  // it.
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", PEL_BIN_DIR}), 0);
  // What the wizard's exports name before a sheet is made.
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
  CHFWizSheet sheet;
  ASSERT_EQ(sheet.state.defaultDataFolder, "C:\\Vorn\\LWDATA");
  // The name page is skipped, so the test fills in what that page would have stored.
  sheet.state.boxName = "Box";
  sheet.state.boxFolder = sheet.state.defaultDataFolder;
  // Without a build now, and with no processing chosen, no schedule is made. Exit then has no
  // reason to ask about the scheduler and the single step below is enough.
  sheet.state.createNow = 0;
  bool allRan = false;
  // A refusal would leave its message up and the script stuck on it.
  INT_PTR result = RunFrom<CHFWizFinishPage>(sheet, {{kFinish, ClickOn(1065)}}, &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDOK);
  ASSERT_GT(sheet.state.result, 0);
  boxmodel::CInfoBox box;
  ASSERT_TRUE(box.Load(static_cast<int>(sheet.state.result)));
  // The record keeps the path in its Windows form. The attribute call below goes through the same
  // mapping as the wizard, so it finds the folder wherever the drive lies on disk.
  EXPECT_STREQ(box.record.Path, "C:\\Vorn\\LWDATA\\JDATA\\Box");
  const DWORD attributes = GetFileAttributesA(box.record.Path);
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A database file is already in the folder the box would get. Exit must refuse with a message and
// keep the page open, and the Cancel that follows must leave neither a box key nor a schedule
// behind.
TEST(FinishPage, AFolderHoldingABoxIsRefusedAndCancelThenReturnsNoBox) {
  BoxSetup setup(pel::testing::TempFolder() + "/taken");
  // An ASCII name: the test makes the folder with the kernel's own calls.
  const std::string taken = setup.parent + "/JDATA/Box";
  // The parent comes first in the list, because mkdir makes one level at a time.
  for (const std::string& d : {setup.parent + "/JDATA", taken}) mkdir(d.c_str(), 0700);
  pel::testing::WriteFile(taken + "/source.dbi", "a database");
  CHFWizSheet sheet;
  sheet.state.boxName = "Box";
  sheet.state.boxFolder = setup.parent;
  std::vector<std::string> texts;
  bool allRan = false;
  INT_PTR result = RunFrom<CHFWizFinishPage>(sheet,
                                             {{kFinish, ClickOn(1065)},
                                              {kMessage, Answer(IDOK, &texts)},
                                              {kFinish, ClickOn(IDCANCEL)}},
                                             &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(texts, std::vector<std::string>{"指定のフォルダには既に情報ボックスが存在します。"});
  // The result is still 0, so a caller can tell that no box was made.
  EXPECT_EQ(sheet.state.result, 0);
  EXPECT_EQ(SubkeyCount("SOFTWARE\\Pellucrane\\boxclock\\Database"), 0);
  EXPECT_TRUE(Schedules().empty());
}

// Ids are reserved on the page but claimed only at Exit, and another log may be registered in
// between. The source stored in the box must name the id that was really used, or the box would
// read the other program's log.
TEST(FinishPage, NewLogIsRegisteredUnderTheIdItsSourceNamesAlsoWhenTakenMeanwhile) {
  BoxSetup setup(pel::testing::TempFolder() + "/logbox");
  RegisterLog(0, "既存");
  CHFWizSheet sheet;
  LogsOnly(sheet.state);
  sheet.state.defaultDataFolder = setup.parent;
  bool allRan = false;
  INT_PTR result = RunFrom<CHFWizLogPage>(sheet,
                                          {{kLog,
                                            [&](HWND page) {
                                              Type(page, 1084, "会議室");
                                              Click(page, 1092);
                                            }},
                                           {kLog, ClickOn(1001)},
                                           {kConfirm, ClickOn(1001)},
                                           NameStep("ログ箱"),
                                           {kSchedule, ClickOn(1001)},
                                           {kFinish,
                                            [&](HWND page) {
                                              // Turns off the build now, so no schedule is made
                                              // and no question about the scheduler follows.
                                              CheckDlgButton(page, 1066, BST_UNCHECKED);
                                              // Another program takes the id the page reserved.
                                              RegisterLog(1, "他のログ");
                                              // With 0 and 1 taken, the new log moves to 2. Its
                                              // source has to be changed before the box is
                                              // written, because the box loaded below must already
                                              // name 2.
                                              Click(page, 1065);
                                            }}},
                                          &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDOK);
  boxmodel::CInfoBox box;
  ASSERT_TRUE(box.Load(static_cast<int>(sheet.state.result)));
  ASSERT_EQ(box.sources.size(), 1u);
  const int id = LogIdOfUrl(box.sources[0]->url);
  EXPECT_EQ(id, 2);
  boxmodel::CLogDefinition d;
  ASSERT_EQ(boxmodel::ReadLogDefinition(id, &d), 0);
  EXPECT_EQ(d.name, "会議室");
  // The cutter list was left as it opened, so the entry holds "LOG " followed by the automatic
  // choice.
  EXPECT_EQ(d.cutter, "LOG 自動選択");
  ASSERT_EQ(boxmodel::ReadLogDefinition(1, &d), 0);
  EXPECT_EQ(d.name, "他のログ");
  std::string folder;
  ASSERT_EQ(boxmodel::ReadLogFolderPath(&folder), 0);
  // The page started in the default data folder, as no log folder was remembered yet. The finish
  // then remembers the folder of the new log.
  EXPECT_EQ(folder, setup.parent);
  // Neither processing nor a build now: no schedule.
  EXPECT_TRUE(Schedules().empty());
}

namespace {

// A folder box named `name` taken from the confirmation page to the end, with yes to the question
// whether to start the scheduler; the scheduler is stopped again once it is seen running or not.
struct SchedulerFinish {
  // The results are handed back instead of asserted in the helper: the fatal gtest assertions work
  // only in functions that return void.
  INT_PTR result = 0;
  bool allRan = false;
  bool runs = false;
};
// Shared by the test where the scheduler starts and the one where it cannot. The schedule page is
// passed unchanged, so the build now is the only schedule, and it is enough to bring up the
// question.
SchedulerFinish FinishStartingScheduler(CHFWizSheet& sheet, const BoxSetup& setup, const char* name) {
  sheet.state.defaultDataFolder = setup.parent;
  WithFolderItem(sheet.state, setup.base + "/docs");
  SchedulerFinish f;
  f.result = RunFrom<CHFWizConfirmPage>(sheet,
                                        {{kConfirm, ClickOn(1001)},
                                         NameStep(name),
                                         {kSchedule, ClickOn(1001)},
                                         {kFinish, ClickOn(1065)},
                                         {kMessage, Answer(IDYES, nullptr)}},
                                        &f.allRan);
  // Looked up right after the sheet has closed, with no waiting, so Exit must not return before
  // the scheduler's window exists.
  f.runs = FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon") != nullptr;
  // Stopped here and not in the tests, so that a failed assertion there cannot leave it running.
  StopScheduler();
  return f;
}

}  // namespace

TEST(FinishPage, YesToTheSchedulerQuestionStartsItWithOneValidLoginEntry) {
  BoxSetup setup(pel::testing::TempFolder() + "/start");
  // Checked first, because building a std::string from a null pointer is undefined.
  ASSERT_NE(getenv("XDG_CONFIG_HOME"), nullptr);
  const std::string autostart = std::string(getenv("XDG_CONFIG_HOME")) + "/autostart";
  CHFWizSheet sheet;
  const SchedulerFinish finish = FinishStartingScheduler(sheet, setup, "起動箱");
  const bool allRan = finish.allRan, runs = finish.runs;
  const INT_PTR result = finish.result;
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(runs);
  int entries = 0;
  // The comparison adds 1 for a name that does not start with a dot, so hidden files do not count
  // as login entries.
  for (const auto& e : std::filesystem::directory_iterator(autostart)) entries += e.path().filename().string()[0] != '.';
  EXPECT_EQ(entries, 1);
  const std::string entry = autostart + "/verariduvazuvodu.desktop";
  ASSERT_TRUE(std::filesystem::exists(entry));
  if (access("/usr/bin/desktop-file-validate", X_OK) == 0) {
    auto run = pel::testing::RunCaptured({"/usr/bin/desktop-file-validate", entry}, setup.base);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // Hints and warnings fail the test too, even when the validator exits with 0.
    EXPECT_EQ(run.out + run.err, "");
  } else {
    // A missing validator is a failure and not a skip, so the entry cannot go unvalidated without
    // notice.
    ADD_FAILURE() << "desktop-file-validate is not installed (scripts/setup)";
  }
}

TEST(NamePage, ChangeTakesTheChosenFolderOnlyWhenItIsShortEnoughAndHasNoSemicolon) {
  const std::string base = pel::testing::TempFolder() + "/pick";
  mkdir(base.c_str(), 0700);
  // Folders whose full paths are exactly 171 and 172 bytes long, and one with a semicolon.
  auto sized = [&](size_t bytes) { return base + "/" + std::string(bytes - base.size() - 1, 'f'); };
  const struct {
    std::string folder;
    const char* message;
  } cases[] = {{sized(171), ""},
               {sized(172), "フォルダパスが長すぎます。\n半角171字以内で設定してください。"},
               {base + "/a;b", "セミコロンを含むフォルダを選択することはできません。"}};
  for (const auto& c : cases) {
    ASSERT_EQ(mkdir(c.folder.c_str(), 0700), 0) << c.folder;
    CHFWizSheet sheet;
    // The picker starts at the folder in the state, so pressing OK at once chooses exactly the
    // folder under test.
    sheet.state.boxFolder = c.folder;
    std::string shownInPicker, message;
    std::vector<Step> script = {{kName, ClickOn(1023)},
                                {"フォルダの参照",
                                 [&](HWND picker) {
                                   shownInPicker = ItemText(picker, 0x3742);
                                   Click(picker, IDOK);
                                 }}};
    // The step is added only when a message is expected. A script waiting for a box that never
    // comes would not finish, and for an accepted folder the text stays empty.
    if (*c.message) script.push_back({kMessage, [&](HWND box) {
                                        message = ItemText(box, 0xFFFF);
                                        Click(box, IDOK);
                                      }});
    script.push_back({kName, ClickOn(IDCANCEL)});
    bool allRan = false;
    RunFrom<CHFWizNamePage>(sheet, std::move(script), &allRan);
    EXPECT_TRUE(allRan) << c.folder;
    EXPECT_EQ(shownInPicker, c.folder);  // the picker opens at the current folder
    EXPECT_EQ(message, c.message) << c.folder.size();
  }
  pel::testing::RemoveTree(base);
}

TEST(LogPage, CutterListOffersTheLogSectionsAndTheChoiceGoesIntoTheEntry) {
  const std::string definition = pel::testing::TempFolder() + "/cutters.ini";
  // The NEWS section stands between the two LOG sections, so the list must filter by the type and
  // not just take what comes first.
  pel::testing::WriteFile(definition,
                          "[SECTION LOG Nifty]\nHEAD = \"a\"\n[SECTION NEWS Alpha]\nHEAD = \"n\"\n"
                          "[SECTION LOG PC-VAN]\nHEAD = \"b\"\n");
  SetText("SOFTWARE\\Pellucrane\\Common\\pagecutter", "DefinitionFile", definition);
  CHFWizSheet sheet;
  LogsOnly(sheet.state);
  std::vector<std::string> offered;
  bool allRan = false;
  RunFrom<CHFWizLogPage>(sheet,
                         {{kLog,
                           [&](HWND page) {
                             HWND list = GetDlgItem(page, 1086);
                             const int n = static_cast<int>(SendMessageA(list, CB_GETCOUNT, 0, 0));
                             for (int i = 0; i < n; ++i) {
                               char text[64] = {};
                               SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                               offered.emplace_back(text);
                             }
                             // Entry 0 is the automatic choice, so index 2 is "PC-VAN". It is set
                             // before the add button is clicked, as the entry takes the values
                             // shown at that moment.
                             SendMessageA(list, CB_SETCURSEL, 2, 0);
                             Type(page, 1084, "会議室");
                             Type(page, 1085, "txt");
                             Click(page, 1092);
                           }},
                          {kLog, ClickOn(IDCANCEL)}},
                         &allRan);
  // Deleted before the first assertion, so that a failure does not leave the file behind.
  std::remove(definition.c_str());
  ASSERT_TRUE(allRan);
  const std::vector<std::string> expected = {"自動選択", "Nifty", "PC-VAN"};
  EXPECT_EQ(offered, expected);
  ASSERT_EQ(sheet.state.pendingLogs.size(), 1u);
  const auto& d = sheet.state.pendingLogs[0].definition;
  // The list shows the bare name, while the entry keeps the section's type in front of it.
  EXPECT_EQ(d.cutter, "LOG PC-VAN");
  EXPECT_EQ(d.extension, "txt");
  EXPECT_EQ(d.subfolders, 0u);
  EXPECT_EQ(d.folder, sheet.state.defaultDataFolder);  // nothing remembered yet
}

// The box is complete before the scheduler comes into play, so a failed start must not turn the
// result into an error. It only leaves warnings in the event log.
TEST(FinishPage, ASchedulerThatCannotStartIsLoggedAndTheBoxIdStillReturned) {
  BoxSetup setup(pel::testing::TempFolder() + "/nostart");
  ASSERT_NE(getenv("XDG_CONFIG_HOME"), nullptr);
  // A file where the autostart folder goes: the login entry cannot be written.
  const std::string autostart = std::string(getenv("XDG_CONFIG_HOME")) + "/autostart";
  // A plain file under this name keeps the folder from being made, which fails the login entry
  // also for a user whom permissions would not stop.
  pel::testing::WriteFile(autostart, "not a folder");
  CHFWizSheet sheet;
  const SchedulerFinish finish = FinishStartingScheduler(sheet, setup, "停止箱");
  const bool allRan = finish.allRan, runs = finish.runs;
  const INT_PTR result = finish.result;
  // Removed before the assertions, as a leftover file would make later tests of the login entry
  // fail.
  std::remove(autostart.c_str());
  ASSERT_TRUE(allRan);
  EXPECT_EQ(result, IDOK);
  EXPECT_FALSE(runs);
  EXPECT_GT(sheet.state.result, 0);
  const std::string log = pel::testing::ReadFile(pel::win32::EventLogPath());
  EXPECT_NE(log.find("boxguide\twarning"), std::string::npos) << log;
  EXPECT_NE(log.find("the scheduler could not be started"), std::string::npos) << log;
  EXPECT_NE(log.find("the scheduler's login entry could not be written"), std::string::npos) << log;
  // The build waits in the registry for the scheduler's next start.
  EXPECT_EQ(Schedules().size(), 1u);
}

TEST(ConfirmPage, TheItemListNeverKeepsTheFocusNorASelection) {
  CHFWizSheet sheet;
  WithFolderItem(sheet.state, "/srv/docs");
  bool focusBack = false;
  // A start value with other bits set, so that the 0 expected below can only come from the list.
  UINT state = 99;
  bool allRan = false;
  RunFrom<CHFWizConfirmPage>(sheet,
                             {{kConfirm,
                               [&](HWND page) {
                                 HWND list = GetDlgItem(page, 1020);
                                 LVITEMA item{};
                                 item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
                                 SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item));
                                 // The button has the focus first, so that the list has a place to
                                 // hand it back to. Focusing the list must then end with the
                                 // button again, and the selection set above must be gone.
                                 SetFocus(GetDlgItem(page, 1001));
                                 SetFocus(list);
                                 focusBack = GetFocus() == GetDlgItem(page, 1001);
                                 state = static_cast<UINT>(
                                     SendMessageA(list, LVM_GETITEMSTATE, 0, LVIS_SELECTED | LVIS_FOCUSED));
                                 Click(page, IDCANCEL);
                               }}},
                             &allRan);
  ASSERT_TRUE(allRan);
  EXPECT_TRUE(focusBack);
  EXPECT_EQ(state, 0u);
}

TEST(LogPage, RowsOfAnEarlierVisitComeBackAndTheDeleteKeyAsksFirst) {
  RegisterLog(0, "会議室");
  CHFWizSheet sheet;
  LogsOnly(sheet.state);
  auto source = std::make_unique<CBoxSource>();
  source->name = "会議室";
  source->url = LogUrl(0);
  sheet.state.items[kKindLog - 1].push_back(std::move(source));
  // Folders and extensions lie in lists beside the items and are matched by position, so each log
  // source needs one entry in both.
  sheet.state.logFolders.push_back("C:\\logs");
  sheet.state.logExtensions.push_back("log");
  std::vector<std::string> seen;
  bool allRan = false;
  RunFrom<CHFWizLogPage>(sheet,
                         {{kLog,
                           [&](HWND page) {
                             HWND list = GetDlgItem(page, 1087);
                             char folder[64] = {};
                             LVITEMA sub{};
                             sub.iSubItem = 1;
                             sub.pszText = folder;
                             sub.cchTextMax = sizeof folder;
                             SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&sub));
                             seen.push_back(folder);
                             // The delete button follows the selection: off while no row is
                             // selected, on once the focus has selected the first row.
                             seen.push_back(IsWindowEnabled(GetDlgItem(page, 1094)) ? "delete on" : "delete off");
                             SetFocus(list);  // rows but no selection: the first row is selected
                             seen.push_back(IsWindowEnabled(GetDlgItem(page, 1094)) ? "delete on" : "delete off");
                             // Sent to the list itself, where a user's key press would arrive. It
                             // must bring up the same question as the delete button.
                             SendMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
                           }},
                          {kMessage, Answer(IDNO, &seen)},
                          {kLog,
                           [&](HWND page) {
                             seen.push_back(std::to_string(Rows(page, 1087)));
                             // The last row is gone, so Next is off again. "No" removed the row
                             // from the page and kept only the registration.
                             seen.push_back(IsWindowEnabled(GetDlgItem(page, 1001)) ? "next on" : "next off");
                             Click(page, IDCANCEL);
                           }}},
                         &allRan);
  ASSERT_TRUE(allRan);
  const std::vector<std::string> expected = {"C:\\logs", "delete off", "delete on",
                                             "選択したアイテムを登録一覧からも削除しますか？", "0", "next off"};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(sheet.state.items[kKindLog - 1].empty());
  EXPECT_TRUE(sheet.state.logsToDelete.empty());  // "No": the entry stays registered
}

// In mode 0 the items come from the link row alone and each becomes a web source with its own
// options. The two items differ in type, level and both flags, so options given to the wrong item
// would show.
TEST(FinishPage, LinkCollectionItemsBecomeWebSourcesWithTheirOptions) {
  BoxSetup setup(pel::testing::TempFolder() + "/links");
  CHFWizSheet sheet;
  WizState& s = sheet.state;
  s.mode = 0;
  s.createNow = 0;
  s.boxName = "Links";
  s.boxFolder = setup.parent;
  const struct {
    const char* url;
    int type, level;
    bool searchAll, image;
  } items[] = {{"http://127.0.0.1:9/news/", 1, 3, true, false}, {"http://127.0.0.1:9/folder/", 2, 1, false, true}};
  for (const auto& i : items) {
    auto item = std::make_unique<CBoxSource>();
    item->name = i.url;
    item->url = i.url;
    s.items[kLinkRow].push_back(std::move(item));
    auto options = std::make_unique<CWebSourceOptions>();
    options->SetType(i.type);
    options->SetLevel(i.level);
    options->SetFlag(CWebSourceOptions::kSearchAll, i.searchAll);
    options->SetFlag(CWebSourceOptions::kImage, i.image);
    // Pushed in the same pass as the item, because options belong to the item at the same position
    // of the row.
    s.webOptions[kLinkRow].push_back(std::move(options));
  }
  // An item of an unused row stays out of the box.
  auto stray = std::make_unique<CBoxSource>();
  stray->url = "file:///srv/docs/";
  s.items[kKindFile - 1].push_back(std::move(stray));
  bool allRan = false;
  RunFrom<CHFWizFinishPage>(sheet, {{kFinish, ClickOn(1065)}}, &allRan);
  ASSERT_TRUE(allRan);
  boxmodel::CInfoBox box;
  ASSERT_TRUE(box.Load(static_cast<int>(s.result)));
  ASSERT_EQ(box.sources.size(), 2u);
  for (size_t n = 0; n < 2; ++n) {
    // Looked up by address, so the test does not depend on the order in which the box keeps its
    // sources.
    const CBoxSource* source = box.FindSourceByUrl(items[n].url);
    ASSERT_NE(source, nullptr) << items[n].url;
    EXPECT_EQ(source->kind, sourcepath::kKindWeb);
    // Stored as given; the manager reads a stored 1 back as its own site type 0.
    EXPECT_EQ(source->webOptions.type, items[n].type == 1 ? 0 : items[n].type);
    EXPECT_EQ(source->webOptions.level, items[n].level);
    EXPECT_EQ(source->webOptions.Has(CWebSourceOptions::kSearchAll), items[n].searchAll);
    EXPECT_EQ(source->webOptions.Has(CWebSourceOptions::kImage), items[n].image);
    // The loop above never sets this flag, yet the stored source has to carry it.
    EXPECT_TRUE(source->webOptions.Has(CWebSourceOptions::kMeta));
  }
  EXPECT_TRUE(Schedules().empty());
}
