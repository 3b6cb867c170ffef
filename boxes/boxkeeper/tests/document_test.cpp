// The document's commands: the enabling rules, update-now and rebuild-now as the scheduler's
// window sees them, their refusals, and the exit confirmation.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "document.h"
#include "boxmodel/folders.h"
#include "boxmodel/scheduler.h"
#include "support.h"

namespace boxkeeper {
namespace {

using testing::Recorder;

using testing::SchedulerStandIn;
std::vector<std::pair<WPARAM, LPARAM>>& g_received = testing::SchedulerReceived();

using testing::AddBox;

TEST(Commands, EnablingRulesFollowTheDocumentState) {
  SetRegistryRoots();
  struct Case {
    const char* what;
    UINT command;
    bool selected;
    int status;
    bool locked, scheduled, scheduler;
    int rows;
    bool sourceSelected;
    Focus focus;
    int webType;  // of the current source; -1: a folder source
    bool expected;
  };
  // Rows come in near pairs that change one input, so a failure points at one rule. "update now"
  // with status 3, one source row and a scheduler expects true; the same row with no source rows,
  // or with status 2, expects false.
  const Case cases[] = {
      {"new box always", kNewBox, false, 1, false, false, false, 0, false, Focus::kOther, -1, true},
      {"export needs a row", kExportRegistration, false, 1, false, false, false, 0, false, Focus::kNone, -1, false},
      {"export", kExportRegistration, true, 1, true, false, false, 0, false, Focus::kNone, -1, true},
      {"import refuses a locked box", kImportRegistration, true, 1, true, false, false, 0, false, Focus::kNone, -1, false},
      {"delete of a free box", kDelete, true, 3, false, true, false, 1, false, Focus::kNone, -1, true},
      {"delete while the scheduler holds its schedule", kDelete, true, 3, false, true, true, 1, false, Focus::kNone, -1, false},
      {"release without schedules", kRelease, true, 3, false, false, true, 1, false, Focus::kNone, -1, true},
      {"release of a locked box", kRelease, true, 3, true, false, false, 1, false, Focus::kNone, -1, false},
      {"update now", kUpdateNow, true, 3, false, false, true, 1, false, Focus::kNone, -1, true},
      {"update now without sources", kUpdateNow, true, 3, false, false, true, 0, false, Focus::kNone, -1, false},
      {"update now while building", kUpdateNow, true, 2, false, false, true, 1, false, Focus::kNone, -1, false},
      {"rebuild while waiting", kRebuildNow, true, 14, false, false, true, 1, false, Focus::kNone, -1, false},
      {"rebuild of a failed box", kRebuildNow, true, 8, false, false, true, 1, false, Focus::kNone, -1, true},
      {"schedule list with a schedule only", kScheduleList, true, 3, false, true, false, 0, false, Focus::kNone, -1, true},
      {"schedule list of an empty box", kScheduleList, true, 3, false, false, false, 0, false, Focus::kNone, -1, false},
      {"remove source from the list", kRemoveSource, true, 3, false, false, false, 2, true, Focus::kSourceList, -1, true},
      {"remove source with the focus elsewhere", kRemoveSourceKey, true, 3, false, false, false, 2, true, Focus::kOther, -1, false},
      {"remove source without a selection", kRemoveSource, true, 3, false, false, false, 2, false, Focus::kNone, -1, false},
      {"change collection of a site", kChangeCollection, true, 3, false, false, false, 1, true, Focus::kOther, 0, true},
      {"change collection of the history", kChangeCollection, true, 3, false, false, false, 1, true, Focus::kNone, 3, false},
      {"change collection of the cache", kChangeCollection, true, 3, false, false, false, 1, true, Focus::kNone, 4, false},
      {"stop a running scheduler", kStopScheduler, true, 3, false, false, true, 1, false, Focus::kNone, -1, true},
      {"stop while a box builds", kStopScheduler, true, 4, false, false, true, 1, false, Focus::kNone, -1, false},
      {"stop a stopped scheduler", kStopScheduler, true, 3, false, false, false, 1, false, Focus::kNone, -1, false},
      {"start a stopped scheduler", kStartScheduler, false, 3, false, false, false, 0, false, Focus::kNone, -1, true},
      {"start while a box waits", kStartScheduler, false, 16, false, false, false, 0, false, Focus::kNone, -1, false},
      {"start a running scheduler", kStartScheduler, false, 3, false, false, true, 0, false, Focus::kNone, -1, false},
  };
  for (const Case& c : cases) {
    // The document, box and view state are built anew for each row, so nothing set for one case
    // can enable or disable a command in the next.
    CKVTLDBDoc doc;
    CInfoBox* box = AddBox(doc, 5, c.status);
    box->locked = c.locked;
    CBoxSchedule schedule;
    schedule.record.Status = 1;
    // The box's map takes a plain pointer, so a schedule on the stack will do. It is not entered
    // in doc.schedules, so these rows exercise the rules that look at the box's own schedules.
    if (c.scheduled) box->schedules[9] = &schedule;
    doc.currentBox = box;
    CBoxSource web;
    web.kind = sourcepath::kKindWeb;
    web.webOptions.type = c.webType;
    // 0 is a valid web type, so -1 has to mean a folder source. That branch relies on AddBox
    // giving the box a first source.
    doc.currentSource = c.webType >= 0 ? &web : box->sources[0].get();
    std::unique_ptr<SchedulerStandIn> scheduler;
    // Held by pointer so that it exists just for the rows that want a scheduler, and lasts until
    // IsEnabled has been asked at the end of the turn.
    if (c.scheduler) scheduler = std::make_unique<SchedulerStandIn>();
    ViewState v;
    v.boxRowSelected = c.selected;
    v.sourceRows = c.rows;
    v.sourceSelected = c.sourceSelected;
    v.focus = c.focus;
    EXPECT_EQ(doc.IsEnabled(c.command, v), c.expected) << c.what;
  }
  // A running schedule keeps the scheduler from being stopped.
  CKVTLDBDoc doc;
  AddBox(doc, 5, 3);
  auto running = std::make_unique<CBoxSchedule>();
  running->record.Status = 4;
  // Entered in the document's map and not in the box's. The table expects a stop to be allowed for
  // a status 3 box with a scheduler, so here the schedule with Status 4 is what must refuse it.
  doc.schedules[3] = std::move(running);
  SchedulerStandIn scheduler;
  EXPECT_FALSE(doc.IsEnabled(kStopScheduler, ViewState()));
}

TEST(Commands, UpdateNowRegistersThenRunsOneRunOnceSchedule) {
  SetRegistryRoots();
  // The box's status can override the command: with 1, 8 or 11 the run is a build, even for
  // RebuildNow with 11. With 3 the command decides, giving kExecUpdate or kExecRebuild, and
  // RebuildNow with 17 stays a rebuild.
  const struct {
    int status;
    bool rebuild;
    int kind;
  } cases[] = {{1, false, kExecBuild}, {8, false, kExecBuild}, {11, true, kExecBuild},
               {3, false, kExecUpdate}, {3, true, kExecRebuild}, {17, true, kExecRebuild}};
  for (const auto& c : cases) {
    CKVTLDBDoc doc;
    CInfoBox* box = AddBox(doc, 5, c.status);
    ASSERT_EQ(PlLWSL_DBStoreToRegistry(5, &box->record), 0);
    // Set so that the check near the end of the loop can show that starting the run clears this
    // mark; otherwise the exit code could start the box again.
    box->marks = CInfoBox::kBuildAtExit;
    doc.currentBox = box;
    SchedulerStandIn scheduler;
    Recorder rec;
    c.rebuild ? doc.RebuildNow() : doc.UpdateNow();
    EXPECT_TRUE(rec.shown.empty());
    // An assertion that stops the test, because the lines below index both entries.
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].first, 2u);
    EXPECT_EQ(g_received[1].first, 6u);
    EXPECT_EQ(g_received[0].second, g_received[1].second);
    // The id is chosen during the call, so the test learns it from the message and uses it to look
    // in the document, the box and the registry.
    const int sid = static_cast<int>(g_received[0].second);
    ASSERT_EQ(doc.schedules.count(sid), 1u);
    const CBoxSchedule& s = *doc.schedules[sid];
    EXPECT_EQ(s.listed, 0);
    EXPECT_EQ(box->schedules.count(sid), 1u);
    // Read back from the registry, which is separate from the object in doc.schedules: a schedule
    // that existed in memory alone would fail here.
    ScdRecord stored = {};
    ASSERT_EQ(PlLWSL_ScdLoadFromRegistry(static_cast<DWORD>(sid), &stored), 0);
    EXPECT_EQ(stored.Status, 1);
    EXPECT_EQ(stored.Database, 5);
    EXPECT_EQ(stored.ExecKind, c.kind) << c.status << " " << c.rebuild;
    EXPECT_EQ(stored.Type, kScdOnce);
    EXPECT_EQ(stored.DayOfWeek, -1);
    EXPECT_EQ(box->marks & CInfoBox::kBuildAtExit, 0);
    // The registry is prepared once before the loop and outlives each turn's document, so every
    // turn removes the key it caused.
    PlLWSL_ScdDelete(static_cast<DWORD>(sid));
  }
}

TEST(Commands, RefusalsCreateNothing) {
  SetRegistryRoots();
  CKVTLDBDoc doc;
  Recorder rec;
  // No current box is set yet, which has a refusal of its own. The next two calls have a box but
  // no scheduler, and there update and rebuild answer with different messages.
  doc.UpdateNow();
  EXPECT_EQ(rec.shown.back(), 3265u);
  CInfoBox* box = AddBox(doc, 5, 3);
  doc.currentBox = box;
  doc.UpdateNow();
  EXPECT_EQ(rec.shown.back(), 3319u);
  doc.RebuildNow();
  EXPECT_EQ(rec.shown.back(), 3267u);
  box->record.Lang = 2;  // changed in the properties, not yet rebuilt
  {
    SchedulerStandIn scheduler;
    doc.UpdateNow();
    EXPECT_EQ(rec.shown.back(), 3266u);
    // The refusal must come before anything is sent. The rebuild that follows is accepted for the
    // same changed box and sends the usual two messages.
    EXPECT_TRUE(g_received.empty());
    doc.RebuildNow();
    EXPECT_EQ(g_received.size(), 2u);
  }
  // Four refused calls and one accepted rebuild leave exactly one schedule, so a refusal does not
  // leave a half-made one behind.
  EXPECT_EQ(doc.schedules.size(), 1u);
}

TEST(Commands, DeleteAndChangeOfSchedulesReachTheScheduler) {
  SetRegistryRoots();
  CKVTLDBDoc doc;
  CInfoBox* box = AddBox(doc, 5, 3);
  CBoxSchedule* s = doc.CreateSchedule(5, kExecUpdate, kScdWeekly, static_cast<PlTime32>(time(nullptr) + 3600), 2, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->record.DayOfWeek, 2);
  // The box's Update field holds the time of its next update. It lies in the future while a
  // schedule exists and returns to -1 when the last one is deleted, as the end of this test
  // checks.
  EXPECT_GT(box->record.Update, time(nullptr));
  // Copied out because s points at an object the document owns, and DeleteSchedule drops that
  // entry; s must not be read after it.
  const int sid = s->id;
  {
    SchedulerStandIn scheduler;
    // The change is made on a copy and handed over with the id, so ChangeSchedule itself has to
    // bring the stored schedule up to date.
    ScdRecord next = s->record;
    next.Type = kScdDaily;
    EXPECT_TRUE(doc.ChangeSchedule(sid, next));
    ASSERT_EQ(g_received.size(), 1u);
    EXPECT_EQ(g_received[0], (std::pair<WPARAM, LPARAM>(3, sid)));
    EXPECT_EQ(PlLWSL_GetSCHEDULETYPE(static_cast<DWORD>(sid)), kScdDaily);
    EXPECT_TRUE(doc.DeleteSchedule(sid));
    EXPECT_EQ(g_received.back(), (std::pair<WPARAM, LPARAM>(4, sid)));
    EXPECT_EQ(doc.schedules.count(sid), 0u);  // the scheduler deletes its key
  }
  CBoxSchedule* t = doc.CreateSchedule(5, kExecUpdate, kScdDaily, static_cast<PlTime32>(time(nullptr) + 60), -1, 0);
  ASSERT_NE(t, nullptr);
  const int tid = t->id;
  // The status is set by id through the registry library and not on t->record, so DeleteSchedule
  // has to consult the stored status to refuse.
  PlLWSL_SetScdStatus(static_cast<DWORD>(tid), 4);
  EXPECT_FALSE(doc.DeleteSchedule(tid));  // running
  PlLWSL_SetScdStatus(static_cast<DWORD>(tid), 2);
  EXPECT_TRUE(doc.DeleteSchedule(tid));
  EXPECT_EQ(PlLWSL_CheckScdRegisted(static_cast<DWORD>(tid)), 0);
  EXPECT_EQ(box->record.Update, -1);
}

// Answers the exit prompt with a preset value and counts the calls. One instance serves the first
// two blocks of the test, so its counters run on from one document to the next.
class ExitViews : public DocumentViews {
 public:
  ExitAnswer answer = ExitAnswer::kNo;
  int prompts = 0, scheduleLists = 0;
  ExitAnswer ExitPrompt(CInfoBox&) override {
    ++prompts;
    return answer;
  }
  void ShowScheduleList() override { ++scheduleLists; }
};

TEST(Commands, ExitConfirmationVisitsTheBoxes) {
  SetRegistryRoots();
  ExitViews views;
  {
    // Marked to be built at exit and never built: started without a question.
    CKVTLDBDoc doc;
    // A plain pointer: views is declared before the documents so that it outlives them.
    doc.views = &views;
    CInfoBox* box = AddBox(doc, 5, 1);
    ASSERT_EQ(PlLWSL_DBStoreToRegistry(5, &box->record), 0);
    box->marks = CInfoBox::kBuildAtExit;
    SchedulerStandIn scheduler;
    Recorder rec;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_EQ(g_received.size(), 2u);
    EXPECT_EQ(views.prompts, 0);
    // Once built it is left alone.
    g_received.clear();
    box->marks = CInfoBox::kBuildAtExit;
    box->record.Status = 3;
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_TRUE(g_received.empty());
  }
  {
    // Sources, no schedule, never built: the schedule button keeps the program running.
    CKVTLDBDoc doc;
    doc.views = &views;
    AddBox(doc, 6, 1);
    views.answer = ExitAnswer::kSchedule;
    EXPECT_FALSE(doc.SaveModified());
    EXPECT_EQ(views.scheduleLists, 1);
    // The box in question must become the current one, because the schedule list that opens works
    // on the current box.
    EXPECT_EQ(doc.currentBox, doc.boxes[6].get());
    views.answer = ExitAnswer::kNo;
    EXPECT_TRUE(doc.SaveModified());
  }
  {
    // A new box without a source asks 3293; Cancel keeps it and the program.
    CKVTLDBDoc doc;
    CInfoBox* box = AddBox(doc, 7, 1);
    // AddBox supplies a source, so it is taken away to reach the case of a box with none.
    box->RemoveSource(box->sources[0].get());
    box->marks = CInfoBox::kCreatedNow;
    Recorder rec;
    rec.answers[3293] = IDCANCEL;
    EXPECT_FALSE(doc.SaveModified());
    ASSERT_EQ(rec.shown.size(), 1u);
    EXPECT_EQ(rec.texts[0], "情報ボックス\"Box7\"は\n情報源が追加されていません。削除しますか？");
    EXPECT_EQ(doc.boxes.size(), 1u);
    // Declining the deletion lets the program exit, whereas Cancel above held it open; the two
    // answers must not be treated alike.
    rec.answers[3293] = IDNO;
    EXPECT_TRUE(doc.SaveModified());
  }
}

TEST(Commands, TitleFollowsTheScheduler) {
  CKVTLDBDoc doc;
  doc.UpdateTitle();
  EXPECT_EQ(doc.title(), "[(スケジュール処理　停止中)]");
  SchedulerStandIn scheduler;
  // The title is worked out when UpdateTitle is called, so a scheduler that starts later shows up
  // only after another call.
  doc.UpdateTitle();
  EXPECT_EQ(doc.title(), "[(スケジュール処理　実行中)]");
}

}  // namespace
}  // namespace boxkeeper
