// The checks of the box, source, schedule and log-folder dialogs over tables of inputs, the
// source commands on a box, and the schedule dialogs run in the manager with the real scheduler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "boxregistry/boxregistry.h"
#include "boxwidgets/sourcetree.h"
#include "dlg_box.h"
#include "dlg_change.h"
#include "dlg_checks.h"
#include "dlg_misc.h"
#include "dlg_schedule.h"
#include "dlg_sources.h"
#include "dlg_target.h"
#include "frame.h"
#include "view.h"
#include "boxmodel/settings.h"
#include "managertest.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

// A moment an hour from now on a whole minute, as local fields.
ScheduleFields OnceIn(int seconds) {
  const time_t t = time(nullptr) + seconds;
  ScheduleFields f = ScheduleFieldsAt(t);
  f.type = 0;
  return f;
}

ScheduleFields Once(int y, int m, int d, int hour = 10, int minute = 0) {
  ScheduleFields f = OnceIn(0);
  f.year = y, f.month = m, f.day = d, f.onceHour = hour, f.onceMinute = minute;
  return f;
}

TEST(DialogChecks, NamesAndFoldersOfTheNewBox) {
  std::string kanji64;
  for (int i = 0; i < 32; ++i) kanji64 += "表";
  const struct {
    std::string name, folder;
    Refusal want;
  } cases[] = {
      {"Box", "C:\\data", {}},
      {"  Box  ", "C:\\data", {}},
      {"", "C:\\data", {3201, 1000}},
      {"　", "C:\\data", {3201, 1000}},  // a full-width blank alone
      {kanji64, "C:\\data", {}},         // 64 bytes; every second byte is 0x5C
      {kanji64 + "a", "C:\\data", {3202, 1000}},
      {"表示", "C:\\data", {}},
      {"a.b", "C:\\data", {3203, 1000}},
      {"a\tb", "C:\\data", {3203, 1000}},
      {"a\rb", "C:\\data", {3203, 1000}},
      {"\x95\n", "C:\\data", {3203, 1000}},  // a lead byte before a line feed
      {"Taken", "C:\\data", {3250, 1000}},
      {"TAKEN", "C:\\data", {3250, 1000}},
      {"Box", "", {3251, 1001}},
      {"Box", "C:\\" + std::string(168, 'a'), {}},  // 171 bytes
      {"Box", "C:\\" + std::string(169, 'a'), {3291, 1001}},
      {"Box", "C:\\da;ta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\da\"ta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\da*ta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\da?ta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\da\nta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\da|ta", {kBadFolderMessage, 1001}},
      {"Box", "C:\\<data>", {kBadFolderMessage, 1001}},
      {"Box", "a:b", {kBadFolderMessage, 1001}},
      {"Box", "C:\\a:b", {kBadFolderMessage, 1001}},
      {"Box", "C:", {}},
      {"Box", "C:/data", {}},
      {"Box", "\\\\server\\share", {}},
      {"Box", "C:\\ソフト", {}},  // ソ ends in 0x5C
      {"Box", "C:\\\x83\x7c", {}},  // a trail byte 0x7C is no "|"
  };
  const NameTaken taken = [](const std::string& n) { return UpperForCompare(n) == "TAKEN"; };
  for (const auto& c : cases) {
    NewBoxFields in{c.name, c.folder, false};
    EXPECT_EQ(CheckNewBox(in, taken, nullptr, time(nullptr)), c.want) << c.name << " | " << c.folder;
  }
  NewBoxFields trimmed{"  Box　", "C:\\data", false};
  CheckNewBox(trimmed, taken, nullptr, time(nullptr));
  EXPECT_EQ(trimmed.name, "Box");
  EXPECT_EQ(CheckPickedFolder("C:\\data"), 0u);
  EXPECT_EQ(CheckPickedFolder("C:\\a;b"), kBadFolderMessage);

  // With the schedule ticked its checks come before the folder's.
  ScheduleFields bad = Once(2037, 2, 29);
  NewBoxFields scheduled{"Box", "", true};
  EXPECT_EQ(CheckNewBox(scheduled, taken, &bad, time(nullptr)), (Refusal{3277, 1013}));
  scheduled.schedule = false;
  EXPECT_EQ(CheckNewBox(scheduled, taken, &bad, time(nullptr)), (Refusal{3251, 1001}));
}

TEST(DialogChecks, PropertyChangeRefusesACaseOnlyRename) {
  const NameTaken taken = [](const std::string& n) { return UpperForCompare(n) == "BOX"; };
  const struct {
    std::string name;
    Refusal want;
  } cases[] = {{"Box", {}}, {"BOX", {3250, 1000}}, {"Other", {}}, {"", {3201, 1000}}, {"a/b", {3203, 1000}}};
  for (const auto& c : cases) {
    std::string name = c.name;
    EXPECT_EQ(CheckPropertyChange(name, "Box", taken), c.want) << c.name;
  }
}

TEST(DialogChecks, ScheduleFieldsInTheirOrder) {
  const time_t now = time(nullptr);
  ScheduleFields daily = ScheduleFieldsAt(now);
  daily.type = 1;
  ScheduleFields weekly = daily;
  weekly.type = 2;
  auto with = [](ScheduleFields f, int ScheduleFields::*field, int value) {
    f.*field = value;
    return f;
  };
  const int thisYear = ScheduleFieldsAt(now).year;
  const struct {
    ScheduleFields f;
    Refusal want;
  } cases[] = {
      {Once(2036, 2, 29), {}},
      {Once(2037, 2, 29), {3277, 1013}},
      {Once(thisYear + 1, 4, 31), {3277, 1013}},
      {Once(thisYear + 1, 13, 1), {3277, 1012}},
      {Once(thisYear + 1, 0, 1), {3277, 1012}},
      {Once(2038, 13, 40), {3278, 1008}},  // the year fails first
      {Once(1969, 2, 29), {3279, 1008}},
      {Once(thisYear + 1, 1, 1, 24, 0), {3276, 1024}},
      {Once(thisYear + 1, 1, 1, 0, 60), {3276, 1025}},
      {OnceIn(0), {}},      // the present minute
      {OnceIn(-60), {3285, 0}},
      {with(daily, &ScheduleFields::dayHour, 24), {3276, 1026}},
      {with(daily, &ScheduleFields::dayMinute, -1), {3276, 1027}},
      {with(weekly, &ScheduleFields::weekHour, 25), {3276, 1035}},
      {with(weekly, &ScheduleFields::weekMinute, 99), {3276, 1037}},
      {with(weekly, &ScheduleFields::weekday, -1), {3204, 1014}},
      {weekly, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(CheckScheduleFields(cases[i].f, now), cases[i].want) << i;
}

TEST(DialogChecks, DuplicateSchedulesInTheList) {
  const time_t now = time(nullptr);
  ScheduleFields daily = ScheduleFieldsAt(now);
  daily.type = 1, daily.dayHour = 9, daily.dayMinute = 30;
  time_t moment = 0;
  ASSERT_TRUE(ScheduleMoment(daily, now, &moment));
  ScheduleRow same;
  same.type = kScdDaily, same.when = static_cast<PlTime32>(moment);
  ScheduleRow earlierDay = same;
  earlierDay.when -= 86400;
  ScheduleFields weekly = daily;
  weekly.type = 2, weekly.weekHour = 9, weekly.weekMinute = 30, weekly.weekday = 3;
  ScheduleRow otherWeekday;
  otherWeekday.type = kScdWeekly, otherWeekday.when = same.when, otherWeekday.dialogDay = 4;

  EXPECT_EQ(CheckScheduleDialog(daily, now, {same}, -1), (Refusal{3260, 0}));
  EXPECT_EQ(CheckScheduleDialog(daily, now, {same}, 0), Refusal{});  // the changed row itself
  EXPECT_EQ(CheckScheduleDialog(daily, now, {earlierDay}, -1), Refusal{});
  EXPECT_EQ(CheckScheduleDialog(weekly, now, {otherWeekday}, -1), Refusal{});
  otherWeekday.dialogDay = 3;
  EXPECT_EQ(CheckScheduleDialog(weekly, now, {otherWeekday}, -1), (Refusal{3260, 0}));
  // The duplicate test comes before the field checks.
  ScheduleFields badDay = weekly;
  badDay.weekHour = 30;
  EXPECT_EQ(CheckScheduleDialog(badDay, now, {}, -1), (Refusal{3276, 1035}));
}

TEST(DialogChecks, ScheduleRowsShowTheirWeekday) {
  ScheduleRow row;
  row.execKind = kExecRebuild;
  row.type = kScdWeekly;
  tm t{};
  t.tm_year = 2030 - 1900, t.tm_mon = 5, t.tm_mday = 1, t.tm_hour = 7, t.tm_min = 5, t.tm_isdst = -1;
  row.when = static_cast<PlTime32>(mktime(&t));
  const struct {
    int stored;
    const char* time;
  } cases[] = {{6, "毎週日曜日 07:05"}, {0, "毎週月曜日 07:05"}, {5, "毎週土曜日 07:05"}, {7, "毎週日曜日 07:05"}};
  for (const auto& c : cases) {
    row.dialogDay = PlLWSL_WeekdayFromStored(c.stored);
    const auto texts = ScheduleRowTexts(row);
    EXPECT_EQ(texts[0], "再作成");
    EXPECT_EQ(texts[1], "毎週");
    EXPECT_EQ(texts[2], c.time) << c.stored;
  }
  row.type = kScdOnce;
  row.execKind = kExecUpdate;
  EXPECT_EQ(ScheduleRowTexts(row)[2], "2030/06/01 07:05");
  EXPECT_EQ(ScheduleRowTexts(row)[0], "更新");
  EXPECT_EQ(ScheduleRowTexts(row)[1], "日時指定");
}

TEST(DialogChecks, WebSiteNameAndUrl) {
  const struct {
    std::string name, url;
    Refusal want;
  } cases[] = {
      {"Site", "http://example.com/a.html", {}},
      {" Site ", " ftp://example.com/ ", {}},
      {"", "http://example.com/", {3255, 1035}},
      {"Site", "", {3253, 1036}},
      {"Site", "https://example.com/", {3254, 1036}},
      {"Site", "http://example.com/a?b=1", {3254, 1036}},
      {"Site", "http://example.com/a b", {3254, 1036}},
      {"Site", "http://example.com/SaveDir:x", {3254, 1036}},
      {"Site", "mailto:a@example.com", {3254, 1036}},
  };
  for (const auto& c : cases) {
    std::string name = c.name, url = c.url;
    EXPECT_EQ(CheckWebSite(name, url), c.want) << c.url;
  }
}

TEST(DialogChecks, LogFolderRegistration) {
  pel::testing::ScratchDir scratch("logfolder");
  const std::string folder = scratch.path();
  const std::vector<std::string> list = {"Nifty", "Biglobe"};
  const struct {
    int mode;
    std::string title, stored, folder;
    int selected;
    Refusal want;
  } cases[] = {
      {0, "Other", "", folder, 0, {}},
      {0, "", "", folder, 0, {3257, 1027}},
      {0, "nifty", "", folder, 1, {3258, 1027}},   // list search ignores case
      {0, "Biglobe", "", folder, 1, {3258, 1027}},  // also the selected row
      {1, "Biglobe", "Biglobe", folder, 1, {}},     // the row being changed
      {1, "NIFTY", "Biglobe", folder, 1, {3258, 1027}},
      {2, "NIFTY", "Biglobe", folder, -1, {}},      // the stored titles compare exactly
      {2, "Nifty", "Biglobe", folder, -1, {3258, 1027}},
      {2, "Biglobe", "Biglobe", folder, -1, {}},
      {0, "Other", "", "", 0, {3272, 1028}},
      {0, "Other", "", folder + "/missing", 0, {3273, 1028}},
      {0, "Other", "", folder + ";x", 0, {kBadFolderMessage, 1028}},
  };
  const std::vector<std::string> stored = {"Nifty", "Biglobe"};
  for (const auto& c : cases) {
    LogFolderFields in{c.mode, c.title, c.stored, c.folder};
    EXPECT_EQ(CheckLogFolder(in, list, c.selected, stored), c.want) << c.mode << " " << c.title << " " << c.folder;
  }
  LogFolderFields slash{0, " Other ", "", folder + "\\"};
  EXPECT_EQ(CheckLogFolder(slash, list, 0, stored), Refusal{});
  EXPECT_EQ(slash.folder, folder);
  EXPECT_EQ(slash.title, "Other");
}

// ---- the source commands on a stored box

class Sources : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegistryRoots();
    auto b = std::make_unique<CInfoBox>();
    b->id = 11;
    b->SetNew("Box11", "C:\\boxes", 1);
    b->record.Status = 3;
    b->savedLanguage = 1;
    box = doc.AddBox(std::move(b));
    ASSERT_TRUE(box->Save());
    doc.SelectBox(box->id);
  }
  CKVTLDBDoc doc;
  CInfoBox* box = nullptr;
  Recorder rec;
};

TEST_F(Sources, MailFolderAnsweredNoHasNoSubfoldersAndCancelAddsNothing) {
  TreeSelection mail;
  mail.tree = 1;
  mail.name = "Internet Mail : Mail : Old";
  mail.address = "x-mail-imail:///Mail/Old";
  mail.userName = "taro";
  rec.answers[3249] = IDCANCEL;
  EXPECT_EQ(AddSourceFromTree(doc, mail), nullptr);
  EXPECT_TRUE(box->sources.empty());
  rec.answers[3249] = IDNO;
  CBoxSource* added = AddSourceFromTree(doc, mail);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(rec.shown, (std::vector<UINT>{3249, 3249}));
  EXPECT_NE(rec.texts[1].find("Internet Mail : Mail : Old"), std::string::npos);
  EXPECT_EQ(added->kind, sourcepath::kKindMail);
  EXPECT_EQ(added->subfolders, 0);
  EXPECT_EQ(added->userName, "taro");
  EXPECT_EQ(doc.currentSource, added);
  // Stored: a fresh load of the box has it.
  CInfoBox again;
  ASSERT_TRUE(again.Load(box->id));
  ASSERT_EQ(again.sources.size(), 1u);
  EXPECT_EQ(again.sources[0]->url, "x-mail-imail:///Mail/Old");
  EXPECT_EQ(again.sources[0]->subfolders, 0);
}

TEST_F(Sources, SameAddressReplacesAndTheFiftiethIsTheLast) {
  TreeSelection site;
  site.tree = 0;
  site.webType = 1;
  site.name = "Example";
  site.address = "http://example.com/";
  site.level = 0;
  site.sameSite = true;
  CBoxSource* first = AddSourceFromTree(doc, site);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(rec.shown.empty());  // a bookmark is added without asking
  EXPECT_EQ(first->webOptions.level, 1);
  EXPECT_FALSE(first->webOptions.Has(CWebSourceOptions::kSearchAll));
  site.level = 3;
  site.sameSite = false;
  site.name = "Example again";
  CBoxSource* second = AddSourceFromTree(doc, site);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(box->sources.size(), 1u);
  EXPECT_EQ(box->sources[0].get(), second);
  EXPECT_EQ(second->name, "Example again");
  EXPECT_EQ(second->webOptions.level, 3);
  EXPECT_TRUE(second->webOptions.Has(CWebSourceOptions::kSearchAll));

  TreeSelection folder;
  folder.tree = 2;
  rec.answers[3249] = IDYES;
  for (int i = 1; i < 50; ++i) {
    folder.address = "file:///C:/docs/" + std::to_string(i) + "/";
    folder.name = "docs " + std::to_string(i);
    ASSERT_NE(AddSourceFromTree(doc, folder), nullptr) << i;
  }
  EXPECT_EQ(box->sources.back()->subfolders, 1);
  rec.shown.clear();
  folder.address = "file:///C:/docs/50/";
  EXPECT_EQ(AddSourceFromTree(doc, folder), nullptr);
  EXPECT_EQ(rec.shown, std::vector<UINT>{3264});
  EXPECT_EQ(box->sources.size(), 50u);

  // Removing the current source selects its neighbour.
  doc.SelectSource(box->sources[49].get());
  RemoveSourceCommand(doc);
  EXPECT_EQ(box->sources.size(), 49u);
  EXPECT_EQ(doc.currentSource, box->sources[48].get());
  doc.currentBox = nullptr;
  rec.shown.clear();
  EXPECT_EQ(AddSourceFromTree(doc, folder), nullptr);
  EXPECT_EQ(rec.shown, std::vector<UINT>{3263});
}

TEST(MailCutters, StoredNameAgainstTheOfferedSections) {
  const std::vector<std::string> offered = {"Nifty", "PC-VAN"};
  const struct {
    std::vector<std::string> items;
    std::string name;
    bool ticked;
    int selected;
    std::string kept;
  } cases[] = {
      {offered, "", false, 0, ""},
      {offered, "pc-van", true, 1, "pc-van"},  // letter case ignored
      {offered, "Gone", false, -1, ""},        // no longer in the file
      {{kNoCutter}, "", false, 0, ""},
  };
  for (const auto& c : cases) {
    const CutterChoice got = ChooseCutter(c.items, c.name);
    EXPECT_EQ(got.ticked, c.ticked) << c.name;
    EXPECT_EQ(got.selected, c.selected) << c.name;
    EXPECT_EQ(got.name, c.kept) << c.name;
  }
  EXPECT_EQ(ShownCutter("LOG Nifty"), "Nifty");
  EXPECT_EQ(ShownCutter("NEWS x"), kAutoCutter);
  EXPECT_EQ(ShownCutter(StoredCutter(kAutoCutter)), kAutoCutter);
}

TEST(MailCutters, SectionsOfTheDefinitionFile) {
  pel::testing::ScratchDir scratch("cutter");
  const std::string file = scratch.path() + "/cut.def";
  pel::testing::WriteFile(file,
                          "[SECTION NEWS Nifty]\nHEAD = \"From\"\n[SECTION LOG PC-VAN]\nHEAD = \"Date\"\n"
                          "[SECTION NEWS-Mail]\nHEAD = \"Subject\"\n[SECTION Other]\nHEAD = \"X\"\n");
  testing::SetText(kCutterKey, "DefinitionFile", file);
  const auto news = CutterSections("NEWS", 5);
  const auto logs = CutterSections("LOG", 4);
  testing::SetText(kCutterKey, "DefinitionFile", "");
  EXPECT_EQ(news, (std::vector<std::string>{"Nifty", "Mail"})) << "a section without the blank is offered too";
  EXPECT_EQ(logs, std::vector<std::string>{"PC-VAN"});
  EXPECT_TRUE(CutterSections("NEWS", 5).empty());
}

TEST_F(Sources, LogDefinitionsChangedAndDeletedReachEveryBox) {
  pel::testing::ScratchDir scratch("logdefs");
  CLogDefinition def;
  def.name = "Nifty";
  def.folder = scratch.path();
  def.extension = "log";
  def.cutter = "LOG 自動選択";
  const int kept = AddLogDefinition(def);
  def.name = "Biglobe";
  const int dropped = AddLogDefinition(def);
  ASSERT_GE(kept, 0);
  ASSERT_GE(dropped, 0);
  for (int n : {kept, dropped}) {
    auto s = std::make_unique<CBoxSource>();
    s->kind = sourcepath::kKindLog;
    s->url = "x-Log:///" + std::to_string(n);
    s->name = n == kept ? "Nifty" : "Biglobe";
    box->AddSource(std::move(s));
  }
  std::vector<LogFolderEntry> rows(2);
  rows[0].id = kept, rows[0].title = "Nifty 2", rows[0].folder = scratch.path(), rows[0].changed = true;
  rows[1].id = -1, rows[1].title = "New", rows[1].folder = scratch.path();
  ApplyLogSettings(doc, rows, {dropped, -1});
  std::vector<CLogDefinition> defs;
  ReadLogDefinitions(&defs);
  ASSERT_EQ(defs.size(), 2u);
  EXPECT_EQ(defs[0].name, "Nifty 2");
  EXPECT_EQ(defs[0].cutter, "LOG 自動選択");
  EXPECT_EQ(defs[1].name, "New");
  ASSERT_EQ(box->sources.size(), 1u);
  EXPECT_EQ(box->sources[0]->name, "Nifty 2");
  CInfoBox again;
  ASSERT_TRUE(again.Load(box->id));
  ASSERT_EQ(again.sources.size(), 1u);
  EXPECT_EQ(again.sources[0]->url, "x-Log:///" + std::to_string(kept));
}

TEST_F(Sources, ChangingAFolderOnAMissingDriveOpensNoDialog) {
  for (const char* url : {"file:///Q:/gone/", "file:///C:/no such folder/"}) {
    auto s = std::make_unique<CBoxSource>();
    s->kind = sourcepath::kKindFolder;
    s->url = url;
    doc.SelectSource(box->AddSource(std::move(s)));
    rec.shown.clear();
    RunChangeCollection(doc);
    EXPECT_EQ(rec.shown, std::vector<UINT>{3318}) << url;
  }
  doc.SelectSource(nullptr);
  rec.shown.clear();
  RunChangeCollection(doc);
  EXPECT_EQ(rec.shown, std::vector<UINT>{3262});
}

// ---- the schedule dialogs in the running manager

void DrainMessages() {
  MSG m;
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
}

// Clicks through modal dialogs as the user would: each step waits until the window titled
// `title` is there (and the one titled `absent` is gone), then acts on it.
struct Step {
  std::string title, absent;
  std::function<void(HWND)> act;
  const char* windowClass = nullptr;  // when the title alone is not enough
};

class Script {
 public:
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    current_ = this;
    helper_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    SetTimer(helper_, 1, 50, &Script::Tick);
  }
  ~Script() {
    DestroyWindow(helper_);
    current_ = nullptr;
  }
  size_t done() const { return next_; }

 private:
  static void CALLBACK Tick(HWND hwnd, UINT, UINT_PTR id, DWORD) {
    Script* s = current_;
    if (!s || (s->next_ >= s->steps_.size() && s->ticks_ <= 400)) {
      KillTimer(hwnd, id);
      return;
    }
    if (++s->ticks_ > 400) {
      // A step never came (a dialog closed that should have stayed): cancel whatever is open,
      // so the test fails instead of hanging.
      for (const Step& any : s->steps_)
        if (HWND open = FindWindowA(nullptr, any.title.c_str())) PostMessageA(open, WM_COMMAND, IDCANCEL, 0);
      return;
    }
    const Step& step = s->steps_[s->next_];
    HWND target = FindWindowA(step.windowClass, step.title.c_str());
    if (!target || (!step.absent.empty() && FindWindowA(nullptr, step.absent.c_str()))) return;
    ++s->next_;
    step.act(target);
  }
  static inline Script* current_ = nullptr;
  std::vector<Step> steps_;
  size_t next_ = 0;
  int ticks_ = 0;
  HWND helper_ = nullptr;
};

void Click(HWND dlg, int id) {
  PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

// The manager as the program makes it, with the poll stopped.
class Manager : public testing::ManagerTest {
 protected:
  void TearDown() override {
    ManagerTest::TearDown();
    DrainMessages();
    testing::StopSchedulerProgram();
  }
  // The box and source selected in the views, as the user selects them: the frame's commands
  // follow the rows.
  void SelectInViews(CInfoBox* box, CBoxSource* source) {
    CKVTLDBView* view = frame->BoxView();
    view->AddBoxRow(box->id, TRUE);
    ASSERT_EQ(doc->currentBox, box);
    view->RefreshLists(12);  // the source rows of what the test added
    LVFINDINFOA find{LVFI_PARAM, nullptr, reinterpret_cast<LPARAM>(source), {}, 0};
    const int row = view->SourceList().FindItem(&find);
    ASSERT_GE(row, 0);
    view->SelectRow(view->SourceList(), row);
    ASSERT_EQ(doc->currentSource, source);
  }
};

// The interactive-new command runs the wizard library's entry point; a wizard cancelled on its
// start page leaves the boxes as they were.
TEST_F(Manager, WizardCommandRunsTheCreationWizard) {
  const size_t before = doc->boxes.size();
  Script script({{"対話作成 - 設定開始", "", [&](HWND w) { PostMessageA(w, WM_COMMAND, IDCANCEL, 0); }}});
  frame->SendMessage(WM_COMMAND, kWizard);
  EXPECT_EQ(script.done(), 1u);
  EXPECT_EQ(doc->boxes.size(), before);
  EXPECT_TRUE(recorder.shown.empty());
}

TEST_F(Manager, EveryDayScheduleAddedInTheDialogsReachesTheScheduler) {
  auto b = std::make_unique<CInfoBox>();
  b->id = 21;
  b->SetNew("Box21", "C:\\boxes", 1);
  b->record.Status = 3;
  b->savedLanguage = 1;
  auto src = std::make_unique<CBoxSource>();
  src->kind = sourcepath::kKindFolder;
  src->url = "file:///C:/docs/";
  b->AddSource(std::move(src));
  CInfoBox* box = doc->AddBox(std::move(b));
  ASSERT_TRUE(box->Save());
  doc->SelectBox(box->id);
  doc->StartScheduler();
  ASSERT_TRUE(SchedulerRuns());
  recorder.shown.clear();

  const std::string list = "Box21のｽｹｼﾞｭｰﾙ処理の設定一覧", add = "ｽｹｼﾞｭｰﾙ処理の追加";
  int rowsSeen = -1;
  Script script({{list, add, [](HWND w) { Click(w, 1003); }},
                 {add, "", [](HWND w) { PostMessageA(w, WM_COMMAND, IDOK, 0); }},
                 {list, add, [&](HWND w) {
                    rowsSeen = static_cast<int>(SendMessageA(GetDlgItem(w, 1000), LVM_GETITEMCOUNT, 0, 0));
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  const time_t before = time(nullptr);
  frame->SendMessage(WM_COMMAND, kScheduleList);
  EXPECT_EQ(script.done(), 3u);
  EXPECT_EQ(rowsSeen, 1);
  EXPECT_TRUE(recorder.shown.empty()) << recorder.shown[0];

  ASSERT_EQ(box->schedules.size(), 1u);
  const int sid = box->schedules.begin()->first;
  ScdRecord stored{};
  ASSERT_EQ(PlLWSL_ScdLoadFromRegistry(static_cast<DWORD>(sid), &stored), 0);
  EXPECT_EQ(stored.Database, 21);
  EXPECT_EQ(stored.ExecKind, kExecUpdate);
  EXPECT_EQ(stored.Type, kScdDaily);
  EXPECT_EQ(stored.DayOfWeek, -1);
  tm a{}, w{};
  const time_t when = stored.DateTime;
  localtime_r(&before, &a);
  localtime_r(&when, &w);
  EXPECT_EQ(w.tm_sec, 0);
  EXPECT_EQ(w.tm_yday, a.tm_yday);
  // The manager stored it with status 1; the scheduler, told with command 2, armed it: status 2
  // is what it writes for a record of status 1 or 2 that it puts on its timers.
  EXPECT_EQ(stored.Status, 2);
  DWORD width = 0;
  EXPECT_TRUE(ReadDword(kScheduleWidthsKey, "KindWidth", &width));
  EXPECT_EQ(width, 60u);
}

TEST_F(Manager, LogRegistrationWithATakenTitleIsRefused) {
  pel::testing::ScratchDir scratch("logs");
  CLogDefinition nifty;
  nifty.name = "Nifty";
  nifty.folder = scratch.path();
  nifty.extension = "log";
  nifty.cutter = "LOG 自動選択";
  ASSERT_GE(AddLogDefinition(nifty), 0);
  const std::string settings = "通信ﾛｸﾞの情報取得の設定", entry = "通信ﾛｸﾞのﾌｫﾙﾀﾞ情報の登録";
  const std::string folder = scratch.path();
  Script script({{settings, entry, [](HWND w) { Click(w, 1003); }},
                 {entry, "", [&](HWND w) {
                    SetDlgItemTextA(w, 1027, "NIFTY");
                    SetDlgItemTextA(w, 1028, folder.c_str());
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }},
                 // Still open after the refusal: cancel it, then close the list with OK.
                 {entry, "", [](HWND w) { PostMessageA(w, WM_COMMAND, IDCANCEL, 0); }},
                 {settings, entry, [](HWND w) { PostMessageA(w, WM_COMMAND, IDOK, 0); }}});
  frame->SendMessage(WM_COMMAND, kLogDefinitions);
  EXPECT_EQ(script.done(), 4u);
  EXPECT_EQ(recorder.shown, std::vector<UINT>{3258});
  std::vector<CLogDefinition> defs;
  ReadLogDefinitions(&defs);
  ASSERT_EQ(defs.size(), 1u);
  EXPECT_EQ(defs[0].name, "Nifty");
}

// The mail tree over the real mail-store filter of Internet Mail, with an mbox store written by
// python3's mailbox module: the folder picked in the tree becomes the box's source, and its
// collection is changed through the account dialog the filter's settings ask for.
TEST_F(Manager, MailFolderFromTheTreeWithoutSubfolders) {
  ASSERT_EQ(pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath("mailsieve-imail.so")}), 0);
  const std::string key = std::string(kStorageKey) + "\\x-mail-imail";
  testing::SetText(key + "\\CLSID", "", "{7750D46A-88EC-11D2-96CD-00C04FCAAB31}");
  testing::SetText(key, "MailerName", "Internet Mail");
  HKEY k = nullptr;
  RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  const DWORD one = 1;
  RegSetValueExA(k, "ExistOptionSet", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(k);
  pel::testing::ScratchDir store("imail");
  ASSERT_EQ(mkdir((store.path() + "/Mail").c_str(), 0700), 0);
  ASSERT_EQ(pel::testing::RunProgram({"python3", "-c",
                                      "import mailbox, sys\nfrom email.message import EmailMessage\n"
                                      "box = mailbox.mbox(sys.argv[1])\nm = EmailMessage()\nm['Subject'] = 'hi'\n"
                                      "m.set_content('text\\n')\nbox.add(m)\nbox.flush()\n",
                                      store.path() + "/Mail/Inbox"}),
            0);
  testing::SetText("SOFTWARE\\Pellucrane\\mailreader\\imail", "StoreFolder", store.path());

  CLWExtSourceTree tree;
  tree.m_treeKind = kTreeMailers;
  tree.AddFromRegistry();
  ASSERT_EQ(tree.Roots().size(), 1u);
  CLWExtSourceTree::Item* mail = tree.Roots()[0]->children.at(0).get();
  tree.Expand(mail);
  tree.SelectItem(mail->children.at(0).get());
  TreeSelection sel;
  ASSERT_TRUE(SelectionFromTree(tree, 1, &sel));
  EXPECT_EQ(sel.name, "Internet Mail : Mail : Inbox");

  auto b = std::make_unique<CInfoBox>();
  b->id = 31;
  b->SetNew("Box31", "C:\\boxes", 1);
  b->record.Status = 3;
  CInfoBox* box = doc->AddBox(std::move(b));
  ASSERT_TRUE(box->Save());
  doc->SelectBox(box->id);
  recorder.answers[3249] = IDNO;
  CBoxSource* added = AddSourceFromTree(*doc, sel);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(recorder.shown, std::vector<UINT>{3249});
  EXPECT_EQ(added->kind, sourcepath::kKindMail);
  EXPECT_EQ(added->url, sel.address);
  EXPECT_EQ(added->url.compare(0, 15, "x-mail-imail://"), 0) << added->url;
  EXPECT_EQ(added->subfolders, 0);

  // The change command: the filter has account settings, so the dialog with the account opens;
  // no definition file, so the only cutter is "登録なし", and ticking it stores no section.
  const std::string title = sel.name + "の収集方法の変更";
  std::string offered;
  Script script({{title, "", [&](HWND w) {
                    char text[64] = {};
                    SendDlgItemMessageA(w, 1044, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
                    offered = text;
                    SetDlgItemTextA(w, 1027, "taro");
                    CheckDlgButton(w, 1043, BST_CHECKED);
                    CheckDlgButton(w, 1042, BST_CHECKED);
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  frame->SendMessage(WM_COMMAND, kChangeCollection);
  EXPECT_EQ(script.done(), 1u);
  EXPECT_EQ(offered, kNoCutter);
  EXPECT_EQ(added->userName, "taro");
  EXPECT_EQ(added->subfolders, 1);
  EXPECT_EQ(added->data, std::string("/NEWS \0", 7));
  CInfoBox again;
  ASSERT_TRUE(again.Load(box->id));
  ASSERT_EQ(again.sources.size(), 1u);
  EXPECT_EQ(again.sources[0]->subfolders, 1);
}

// The schedule and new-box dialogs refuse on OK with the message and the field in focus.
TEST_F(Manager, DialogsRefuseWithTheFocusOnTheField) {
  auto b = std::make_unique<CInfoBox>();
  b->id = 41;
  b->SetNew("Box41", "C:\\boxes", 1);
  b->record.Status = 3;
  auto src = std::make_unique<CBoxSource>();
  src->kind = sourcepath::kKindFolder;
  src->url = "file:///C:/docs/";
  b->AddSource(std::move(src));
  doc->SelectBox(doc->AddBox(std::move(b))->id);

  int focus = 0;
  auto refuseThenCancel = [&](const std::string& title, std::function<void(HWND)> fill) {
    return std::vector<Step>{{title, "", [fill](HWND w) {
                                fill(w);
                                PostMessageA(w, WM_COMMAND, IDOK, 0);
                              }},
                             {title, "", [&focus](HWND w) {
                                focus = GetDlgCtrlID(GetFocus());
                                PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                              }}};
  };
  {
    const std::string list = "Box41のｽｹｼﾞｭｰﾙ処理の設定一覧", add = "ｽｹｼﾞｭｰﾙ処理の追加";
    std::vector<Step> steps = {{list, add, [](HWND w) { Click(w, 1003); }}};
    for (Step& st : refuseThenCancel(add, [](HWND w) {
           CheckRadioButton(w, 1009, 1011, 1009);
           Click(w, 1009);
           SetDlgItemTextA(w, 1008, "2037");
           SetDlgItemTextA(w, 1012, "2");
           SetDlgItemTextA(w, 1013, "29");
         }))
      steps.push_back(st);
    steps.push_back({list, add, [](HWND w) { PostMessageA(w, WM_COMMAND, IDCANCEL, 0); }});
    Script script(steps);
    frame->SendMessage(WM_COMMAND, kScheduleList);
    EXPECT_EQ(script.done(), 4u);
    EXPECT_EQ(recorder.shown, std::vector<UINT>{3277});
    EXPECT_EQ(focus, 1013);
  }
  {
    recorder.shown.clear();
    focus = 0;
    const std::string folder = "C:\\" + std::string(169, 'f');  // 172 bytes
    Script script(refuseThenCancel("情報ﾎﾞｯｸｽの新規作成", [folder](HWND w) {
      SetDlgItemTextA(w, 1000, "New box");
      SetDlgItemTextA(w, 1001, folder.c_str());
    }));
    frame->SendMessage(WM_COMMAND, kNewBox);
    EXPECT_EQ(script.done(), 2u);
    EXPECT_EQ(recorder.shown, std::vector<UINT>{3291});
    EXPECT_EQ(focus, 1001);
  }
}

TEST(SmallDialogs, ExitPromptCutsLongNames) {
  std::string kanji15;
  for (int i = 0; i < 15; ++i) kanji15 += "表";
  const struct {
    std::string name, shown;
  } cases[] = {
      {std::string(30, 'a'), std::string(30, 'a')},
      {std::string(31, 'a'), std::string(30, 'a') + " ..."},
      {"a" + kanji15, "a" + kanji15.substr(0, 28) + " ..."},  // byte 30 would split a character
  };
  for (const auto& c : cases)
    EXPECT_EQ(ExitPromptText(c.name), "情報ﾎﾞｯｸｽ\"" + c.shown + "\"は更新されていません。いますぐ更新しますか？");
}

TEST_F(Manager, ExitPromptSwitchAndBrowserListAnswerAsClicked) {
  CInfoBox box;
  std::strcpy(box.record.Name, "Box51");
  const struct {
    int button;
    ExitAnswer answer;
  } prompts[] = {{1008, ExitAnswer::kSchedule}, {1034, ExitAnswer::kYes}, {8, ExitAnswer::kNo}, {IDCANCEL, ExitAnswer::kCancel}};
  for (const auto& p : prompts) {
    std::string text;
    Script script({{"dizuriziraz", "", [&](HWND w) {
                      char buffer[256] = {};
                      GetDlgItemTextA(w, 1059, buffer, sizeof buffer);
                      text = buffer;
                      Click(w, p.button);
                    }, "#32770"}});
    EXPECT_EQ(RunExitPrompt(box), p.answer) << p.button;
    EXPECT_EQ(text, ExitPromptText("Box51"));
  }

  for (const char* name : {"Beta", "Alpha"}) {
    auto b = std::make_unique<CInfoBox>();
    b->id = name[0] == 'A' ? 61 : 62;
    b->SetNew(name, "C:\\boxes", 1);
    doc->AddBox(std::move(b));
  }
  doc->SelectBoxByName("Beta");
  std::vector<std::string> listed;
  Script choose({{"情報ﾎﾞｯｸｽの切り替え", "", [&](HWND w) {
                    const int n = static_cast<int>(SendDlgItemMessageA(w, 1000, LB_GETCOUNT, 0, 0));
                    for (int i = 0; i < n; ++i) {
                      char text[64] = {};
                      SendDlgItemMessageA(w, 1000, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                      listed.push_back(text);
                    }
                    SendDlgItemMessageA(w, 1000, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }},
                 {"情報ﾎﾞｯｸｽの切り替え", "", [&](HWND w) {
                    SendDlgItemMessageA(w, 1000, LB_SETCURSEL, 0, 0);
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  frame->SendMessage(WM_COMMAND, kSwitch);
  EXPECT_EQ(listed, (std::vector<std::string>{"Alpha", "Beta"}));
  EXPECT_EQ(recorder.shown, std::vector<UINT>{3239});  // OK without a box
  ASSERT_NE(doc->currentBox, nullptr);
  EXPECT_STREQ(doc->currentBox->record.Name, "Alpha");

  ASSERT_EQ(WriteBrowserList({{"Netscape", 1}, {"Explorer", 0}}), 0);
  std::string mark;
  Script browsers({{"ブラウザの選択", "", [&](HWND w) {
                      char text[16] = {};
                      LVITEMA item{};
                      item.iSubItem = 0;
                      item.pszText = text;
                      item.cchTextMax = sizeof text;
                      SendDlgItemMessageA(w, 1000, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
                      mark = text;
                      // Space ticks or clears the current row, the first one.
                      SendDlgItemMessageA(w, 1000, WM_KEYDOWN, VK_SPACE, 0);
                      PostMessageA(w, WM_COMMAND, IDOK, 0);
                    }}});
  frame->SendMessage(WM_COMMAND, kBrowsers);
  EXPECT_EQ(mark, "\x01");  // the check list's mark of a ticked row
  NamedFlags stored;
  ReadBrowserList(&stored);
  EXPECT_EQ(stored, (NamedFlags{{"Netscape", 0}, {"Explorer", 0}}));
}

// The boxes of a data folder: one the manager has is starred and refused, the other one chosen.
TEST_F(Manager, AddTargetListsTheBoxesOfTheDataFolder) {
  pel::testing::ScratchDir data("targets");
  for (const char* box : {"BoxA", "BoxB", "NoBox"}) {
    ASSERT_EQ(mkdir((data.path() + "/" + box).c_str(), 0700), 0);
    if (box[0] == 'B') pel::testing::WriteFile(data.path() + "/" + box + "/source.dbi", "");
  }
  testing::SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\JP", "DataPath", data.path());
  auto known = std::make_unique<CInfoBox>();
  known->id = 71;
  known->SetExisting("BoxB", JoinPath(data.path(), "BoxB"), 1);
  doc->AddBox(std::move(known));

  std::vector<std::string> listed;
  auto select = [](HWND w, const char* text) {
    const LRESULT i = SendDlgItemMessageA(w, 1007, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(w, 1007, LB_SETCURSEL, static_cast<WPARAM>(i), 0);
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  };
  Script script({{"更新対象の追加", "", [&](HWND w) {
                    const int n = static_cast<int>(SendDlgItemMessageA(w, 1007, LB_GETCOUNT, 0, 0));
                    for (int i = 0; i < n; ++i) {
                      char text[64] = {};
                      SendDlgItemMessageA(w, 1007, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
                      listed.push_back(text);
                    }
                    select(w, "*BoxB");
                  }},
                 {"更新対象の追加", "", [&](HWND w) { select(w, "BoxA"); }}});
  CAddTargetDlg dlg(*doc, frame);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"*BoxB", "BoxA"}));
  EXPECT_EQ(recorder.shown, std::vector<UINT>{3288});
  EXPECT_EQ(dlg.name, "BoxA");
  EXPECT_EQ(dlg.folder, data.path());
  EXPECT_EQ(dlg.language, 1);
}

// Closing the manager with a box that was never built asks; choosing the schedule keeps the
// manager open and opens the box's schedule list.
TEST_F(Manager, ExitAsksAboutABoxNeverBuilt) {
  auto b = std::make_unique<CInfoBox>();
  b->id = 81;
  b->SetNew("Box81", "C:\\boxes", 1);
  b->record.Status = 1;
  auto src = std::make_unique<CBoxSource>();
  src->kind = sourcepath::kKindFolder;
  src->url = "file:///C:/docs/";
  b->AddSource(std::move(src));
  doc->AddBox(std::move(b));
  bool listOpened = false;
  Script script({{"dizuriziraz", "", [](HWND w) { Click(w, 1008); }, "#32770"},
                 {"Box81のｽｹｼﾞｭｰﾙ処理の設定一覧", "", [&](HWND w) {
                    listOpened = true;
                    PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
                  }}});
  frame->SendMessage(WM_CLOSE);
  ASSERT_NE(app.m_pMainWnd, nullptr);
  EXPECT_TRUE(IsWindow(frame->m_hWnd));
  MSG m;
  for (int i = 0; i < 200 && !listOpened; ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    Sleep(10);
  }
  EXPECT_TRUE(listOpened);
  EXPECT_EQ(script.done(), 2u);
}

// The link-collection editor: not installed says so; installed it is started once (the
// stand-in editor as "linkshelf" in the library folder); a running one only comes forward.
TEST_F(Manager, LinkEditorStartsOnceAndSaysWhenItIsMissing) {
  std::string text;
  {
    Script script({{"dizuriziraz", "", [&](HWND w) {
                      char buffer[128] = {};
                      GetDlgItemTextA(w, 0xFFFF, buffer, sizeof buffer);
                      text = buffer;
                      PostMessageA(w, WM_COMMAND, IDOK, 0);
                    }, "#32770"}});
    frame->SendMessage(WM_COMMAND, kLinkEditor);
    EXPECT_EQ(script.done(), 1u);
  }
  EXPECT_EQ(text, "リンク集作成ツールが正常にインストールされていません。");
  EXPECT_EQ(doc->linkEditorProcess.get(), nullptr);

  pel::testing::ScratchDir lib("pllib");
  ASSERT_EQ(symlink(pel::testing::BinPath("boxkeeper_linkeditor").c_str(), (lib.path() + "/linkshelf").c_str()), 0);
  testing::SetText(kSetupFolderKey, "pllib32", lib.path());
  frame->SendMessage(WM_COMMAND, kLinkEditor);
  ASSERT_NE(doc->linkEditorProcess.get(), nullptr);
  EXPECT_EQ(doc->linkEditorStarted, 1);
  EXPECT_EQ(WaitForSingleObject(doc->linkEditorProcess.get(), 10000), WAIT_OBJECT_0);
  HANDLE first = doc->linkEditorProcess.get();

  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "linkshelf";
  RegisterClassA(&wc);
  HWND running = CreateWindowExA(0, "linkshelf", "links", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(running, nullptr);
  frame->SendMessage(WM_COMMAND, kLinkEditor);
  EXPECT_EQ(doc->linkEditorProcess.get(), first);  // nothing new started
  DestroyWindow(running);
  UnregisterClassA("linkshelf", nullptr);
}

// The site dialog of a web source: an empty URL greys OK, an https address is refused on the URL
// field, and the accepted address and options replace the source's.
TEST_F(Manager, WebSiteChangeRefusesWhatTheCollectorCannotFetch) {
  auto b = std::make_unique<CInfoBox>();
  b->id = 91;
  b->SetNew("Box91", "C:\\boxes", 1);
  b->record.Status = 3;
  CInfoBox* box = doc->AddBox(std::move(b));
  ASSERT_TRUE(box->Save());
  doc->SelectBox(box->id);
  auto site = std::make_unique<CBoxSource>();
  site->kind = sourcepath::kKindWeb;
  site->name = "Example";
  site->url = "http://example.com/";
  CBoxSource* source = box->AddSource(std::move(site));
  SelectInViews(box, source);

  const std::string title = "Exampleの収集方法の変更";
  bool greyed = false, enabledAgain = false;
  int focus = 0;
  Script script({{title, "", [&](HWND w) {
                    SetDlgItemTextA(w, 1036, "");
                    greyed = !IsWindowEnabled(GetDlgItem(w, IDOK));
                    SetDlgItemTextA(w, 1036, "https://example.com/");
                    enabledAgain = IsWindowEnabled(GetDlgItem(w, IDOK));
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }},
                 {title, "", [&](HWND w) {
                    focus = GetDlgCtrlID(GetFocus());
                    SetDlgItemTextA(w, 1036, " http://example.org/news/ ");
                    SetDlgItemTextA(w, 1037, "3");
                    CheckDlgButton(w, 1039, BST_UNCHECKED);
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  frame->SendMessage(WM_COMMAND, kChangeCollection);
  EXPECT_EQ(script.done(), 2u);
  EXPECT_TRUE(greyed);
  EXPECT_TRUE(enabledAgain);
  EXPECT_EQ(recorder.shown, std::vector<UINT>{3254});
  EXPECT_EQ(focus, 1036);
  EXPECT_EQ(source->url, "http://example.org/news/");
  EXPECT_EQ(box->FindSourceByUrl("http://example.org/news/"), source);
  EXPECT_EQ(box->FindSourceByUrl("http://example.com/"), nullptr);
  EXPECT_EQ(source->webOptions.level, 3);
  EXPECT_TRUE(source->webOptions.Has(CWebSourceOptions::kSearchAll));
  CInfoBox again;
  ASSERT_TRUE(again.Load(box->id));
  ASSERT_EQ(again.sources.size(), 1u);
  EXPECT_EQ(again.sources[0]->url, "http://example.org/news/");
}

// A local folder source: OK without a change stores nothing, unticking the subfolders is stored.
TEST_F(Manager, LocalFolderChangeStoresOnlyAChangedFlag) {
  pel::testing::ScratchDir docs("docs");
  auto b = std::make_unique<CInfoBox>();
  b->id = 95;
  b->SetNew("Box95", "C:\\boxes", 1);
  b->record.Status = 3;
  CInfoBox* box = doc->AddBox(std::move(b));
  auto folder = std::make_unique<CBoxSource>();
  folder->kind = sourcepath::kKindFolder;
  folder->name = "docs";
  folder->url = "file:///" + docs.path() + "/";
  folder->subfolders = 1;
  CBoxSource* source = box->AddSource(std::move(folder));
  ASSERT_TRUE(box->Save());
  doc->SelectBox(box->id);
  SelectInViews(box, source);
  const std::string title = "docsの収集方法の変更";
  {
    Script script({{title, "", [](HWND w) { PostMessageA(w, WM_COMMAND, IDOK, 0); }}});
    frame->SendMessage(WM_COMMAND, kChangeCollection);
    EXPECT_EQ(script.done(), 1u);
    EXPECT_EQ(box->changes, 0);
  }
  {
    Script script({{title, "", [](HWND w) {
                      CheckDlgButton(w, 1042, BST_UNCHECKED);
                      PostMessageA(w, WM_COMMAND, IDOK, 0);
                    }}});
    frame->SendMessage(WM_COMMAND, kChangeCollection);
    EXPECT_EQ(script.done(), 1u);
  }
  EXPECT_TRUE(recorder.shown.empty());
  CInfoBox again;
  ASSERT_TRUE(again.Load(box->id));
  ASSERT_EQ(again.sources.size(), 1u);
  EXPECT_EQ(again.sources[0]->subfolders, 0);
}

// Renaming in the property change dialog: another box's name in other letter case is refused,
// the box's own name in other letter case too; the dialog's name goes to the box.
TEST_F(Manager, PropertyChangeRefusesATakenName) {
  for (int id : {96, 97}) {
    auto b = std::make_unique<CInfoBox>();
    b->id = id;
    b->SetNew(id == 96 ? "Box" : "Other", "C:\\boxes", 1);
    b->record.Status = 3;
    doc->AddBox(std::move(b));
  }
  doc->SelectBox(96);
  std::vector<int> focus;
  auto rename = [&](const char* name) {
    return Step{"Boxのﾌﾟﾛﾊﾟﾃｨ変更", "", [&focus, name](HWND w) {
                  focus.push_back(GetDlgCtrlID(GetFocus()));
                  SetDlgItemTextA(w, 1000, name);
                  PostMessageA(w, WM_COMMAND, IDOK, 0);
                }};
  };
  std::string shown;
  Script script({{"Boxのﾌﾟﾛﾊﾟﾃｨ", "Boxのﾌﾟﾛﾊﾟﾃｨ変更", [](HWND w) { Click(w, 1008); }},
                 rename("other"), rename("BOX"), rename(" Renamed "),
                 {"Boxのﾌﾟﾛﾊﾟﾃｨ", "Boxのﾌﾟﾛﾊﾟﾃｨ変更", [&](HWND w) {
                    char text[64] = {};
                    GetDlgItemTextA(w, 1000, text, sizeof text);
                    shown = text;
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  CBoxPropertyDlg dlg(*doc, frame);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(script.done(), 5u);
  EXPECT_EQ(recorder.shown, (std::vector<UINT>{3250, 3250}));
  EXPECT_EQ(focus[1], 1000);
  EXPECT_EQ(shown, "Renamed");
  EXPECT_EQ(dlg.name, "Renamed");
}

// A new box from its dialog with a weekly schedule: the box's folders are made and the schedule
// is stored with the weekday counted from Monday.
TEST_F(Manager, NewBoxWithAWeeklySchedule) {
  testing::Setup setup(pel::testing::TempFolder() + "/newbox");
  const std::string parent = setup.base + "/p";
  ASSERT_EQ(mkdir(parent.c_str(), 0700), 0);
  Script script({{"情報ﾎﾞｯｸｽの新規作成", "", [&](HWND w) {
                    SetDlgItemTextA(w, 1000, " Weekly ");
                    SetDlgItemTextA(w, 1001, parent.c_str());
                    CheckDlgButton(w, 1039, BST_CHECKED);
                    Click(w, 1039);
                    CheckRadioButton(w, 1009, 1011, 1011);
                    Click(w, 1011);
                    SendDlgItemMessageA(w, 1014, CB_SETCURSEL, 0, 0);  // Sunday
                    SetDlgItemTextA(w, 1035, "23");
                    SetDlgItemTextA(w, 1037, "59");
                    PostMessageA(w, WM_COMMAND, IDOK, 0);
                  }}});
  frame->SendMessage(WM_COMMAND, kNewBox);
  EXPECT_EQ(script.done(), 1u);
  EXPECT_TRUE(recorder.shown.empty()) << recorder.shown[0];
  CInfoBox* box = doc->FindBoxByName("Weekly");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(doc->currentBox, box);
  EXPECT_TRUE(testing::Exists(parent + "/JDATA/Weekly"));
  ASSERT_EQ(box->schedules.size(), 1u);
  const ScdRecord& r = box->schedules.begin()->second->record;
  EXPECT_EQ(r.Type, kScdWeekly);
  EXPECT_EQ(r.ExecKind, kExecUpdate);
  EXPECT_EQ(r.DayOfWeek, 6);
  const time_t when = r.DateTime;
  tm local{};
  localtime_r(&when, &local);
  EXPECT_EQ(local.tm_hour, 23);
  EXPECT_EQ(local.tm_min, 59);
  EXPECT_TRUE(box->marks & CInfoBox::kBuildAtExit);  // ticked by default
  box->marks &= ~CInfoBox::kBuildAtExit;
  pel::testing::RemoveTree(setup.base);
}

}  // namespace
}  // namespace boxkeeper
