#include "finishpage.h"

#include <cstdio>
#include <ctime>

#include "boxmodel/autostart.h"
#include "boxregistry/boxregistry.h"
#include "boxmodel/folders.h"
#include "logstore.h"
#include "boxmodel/scheduler.h"
#include "win32/process.h"
#include "win32/sync.h"

namespace boxguide {
namespace {

const char* const kProcessing[3] = {"しない", "更新", "再作成"};
const char* const kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};
// Source kinds of the box by row of the sheet: WWW, mail, files, logs, link collection.
const int kKindOfRow[kRowCount] = {0, 1, 2, 3, 0};

// The scheduler window comes some time after the program starts.
bool WaitForScheduler() {
  for (int i = 0; i < 25; ++i) {
    if (boxmodel::SchedulerRuns()) return true;
    Sleep(200);
  }
  return false;
}

}  // namespace

std::string ScheduleSummary(const WizState& s) {
  const int processing = s.processing >= 0 && s.processing <= 2 ? s.processing : 0;
  std::string text = kProcessing[processing];
  if (processing == 0) return text;
  char when[96] = {};
  const short* v = s.schedule;
  if (s.timing == 0) {
    snprintf(when, sizeof when, "%d年%d月%d日 %d時%d分", v[kOnceYear], v[kOnceMonth], v[kOnceDay], v[kOnceHour],
             v[kOnceMinute]);
  } else if (s.timing == 1) {
    snprintf(when, sizeof when, "毎日 %d時%d分", v[kDailyHour], v[kDailyMinute]);
  } else {
    const int day = v[kWeekday] >= 0 && v[kWeekday] <= 6 ? v[kWeekday] : 0;
    snprintf(when, sizeof when, "毎週%s曜日 %d時%d分", kWeekdayNames[day], v[kWeeklyHour], v[kWeeklyMinute]);
  }
  return text + " " + when;
}

UINT WizardMessageOf(UINT m) {
  if (m >= 3296 && m <= 3311) return m - 74;  // memory .. deletion refused
  if (m >= 3320 && m <= 3329) return m - 82;  // missing file .. network access refused
  return 3230;                                // a failure is never silent
}

BEGIN_MESSAGE_MAP(CHFWizFinishPage, CHFWizBoxPage)
  ON_BN_CLICKED(1065, OnExit)
  ON_BN_CLICKED(1002, OnBack)
  ON_BN_CLICKED(1000, OnHelp)
END_MESSAGE_MAP()

CHFWizFinishPage::~CHFWizFinishPage() {
  for (auto& [id, box] : context.boxes)
    for (auto& source : box->sources) WipeSecret(source->userName), WipeSecret(source->password);
}

BOOL CHFWizFinishPage::OnInitDialog() {
  CHFWizBoxPage::OnInitDialog();
  SetPicture(145, 1083);
  const WizState& s = sheet->state;
  if (list_.SubclassDlgItem(1020, this)) FillItemList(*sheet, list_);
  ShowItemIcon(1090);
  SetDlgItemText(1026, s.boxName.c_str());
  CheckDlgButton(1066, s.createNow ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(1063, s.language == 1 ? "英語" : "日本語");
  SetDlgItemText(1064, ScheduleSummary(s).c_str());
  sheet->MoveOutOfSight();
  return TRUE;
}

void CHFWizFinishPage::OnBack() {
  sheet->state.createNow = IsDlgButtonChecked(1066) == BST_CHECKED;
  if (CHFWizPage* page = MakeCreationPage(Page::Schedule)) GoTo(page);
}

void CHFWizFinishPage::OnHelp() { ShowHelp(3050); }

boxmodel::CInfoBox* CHFWizFinishPage::CreateTheBox() {
  WizState& s = sheet->state;
  context.pendingMessage = 0;
  // The folder is kept as the user chose it: upper case would name another folder here.
  boxmodel::CInfoBox* box =
      boxmodel::CreateNewBox(context, s.boxName, s.boxFolder, s.language == 1 ? 2 : 1, false);
  if (!box) {
    WizMessageBox(WizardMessageOf(context.pendingMessage), MB_ICONEXCLAMATION | MB_OK);
    return nullptr;
  }
  // New logs are registered now, so that the sources name the ids they really got.
  if (!RegisterPendingLogs(s)) LogWizardFailure("box " + std::to_string(box->id) + ": a new log is not registered");
  for (int row : RowsOfBox(s)) {
    for (size_t i = 0; i < s.items[row].size(); ++i) {
      auto copy = std::make_unique<CBoxSource>(*s.items[row][i]);
      copy->kind = kKindOfRow[row];
      if (row == 0 || row == kLinkRow) {
        copy->webOptions = CWebSourceOptions();
        if (i < s.webOptions[row].size()) {
          const CWebSourceOptions& o = *s.webOptions[row][i];
          copy->webOptions.SetType(o.type);
          copy->webOptions.SetLevel(o.level);
          for (int flag : {CWebSourceOptions::kSearchAll, CWebSourceOptions::kImage, CWebSourceOptions::kBackGround,
                           CWebSourceOptions::kFrame, CWebSourceOptions::kMeta})
            copy->webOptions.SetFlag(flag, o.Has(flag));
        }
      }
      box->AddSource(std::move(copy));
    }
  }
  if (!box->Save()) LogWizardFailure("box " + std::to_string(box->id) + ": its sources could not be stored");
  return box;
}

void CHFWizFinishPage::OfferScheduler() {
  if (boxmodel::SchedulerRuns()) return;
  if (WizMessageBox(3202, MB_ICONEXCLAMATION | MB_YESNO) != IDYES) return;
  const std::string program = boxmodel::SchedulerProgramPath();
  // Started only when it will also start at the next login; the entry is written once more
  // afterwards, as an identical rewrite.
  bool started = false;
  if (!program.empty() && boxmodel::WriteAutostartEntry(program))
    started = WinExec(("\"" + program + "\"").c_str(), SW_HIDE) > 31;
  if (program.empty() || !boxmodel::WriteAutostartEntry(program))
    LogWizardFailure("the scheduler's login entry could not be written");
  if (!started || !WaitForScheduler()) LogWizardFailure("the scheduler could not be started");
}

void CHFWizFinishPage::CreateSchedules(int boxId) {
  const WizState& s = sheet->state;
  PlLWSL_InitScheduleIDGenerator();
  if (s.processing == 1 || s.processing == 2) {
    const short* v = s.schedule;
    int hour = v[kOnceHour], minute = v[kOnceMinute];
    if (s.timing == 1) hour = v[kDailyHour], minute = v[kDailyMinute];
    if (s.timing == 2) hour = v[kWeeklyHour], minute = v[kWeeklyMinute];
    tm first{};
    first.tm_year = v[kOnceYear] - 1900;
    first.tm_mon = v[kOnceMonth] - 1;
    first.tm_mday = v[kOnceDay];
    first.tm_hour = hour;
    first.tm_min = minute;
    first.tm_isdst = -1;
    const int type = s.timing == 0 ? kScdOnce : s.timing == 1 ? kScdDaily : kScdWeekly;
    // The page counts Sunday 0; stored schedules count Monday 0.
    const int day = type == kScdWeekly ? PlLWSL_WeekdayToStored(v[kWeekday]) : -1;
    if (!context.CreateSchedule(boxId, s.processing == 1 ? kExecUpdate : kExecRebuild, type,
                                static_cast<PlTime32>(mktime(&first)), day, 0))
      LogWizardFailure("box " + std::to_string(boxId) + ": its schedule could not be stored");
  }
  if (s.createNow) {
    boxmodel::CBoxSchedule* now = context.CreateSchedule(boxId, kExecBuild, kScdOnce,
                                                          static_cast<PlTime32>(time(nullptr)), -1, 0);
    if (!now)
      LogWizardFailure("box " + std::to_string(boxId) + ": its build could not be stored");
    else
      boxmodel::SendSchedulerCommand(boxmodel::kCmdRunNow, static_cast<DWORD>(now->id));
  }
}

void CHFWizFinishPage::OnExit() {
  WizState& s = sheet->state;
  s.createNow = IsDlgButtonChecked(1066) == BST_CHECKED;
  boxmodel::CInfoBox* box = CreateTheBox();
  if (!box) return;
  s.result = box->id;
  if (!ApplyLogDeletions(s)) LogWizardFailure("box " + std::to_string(box->id) + ": the log list is not updated");
  if (s.processing == 1 || s.processing == 2 || s.createNow) OfferScheduler();
  CreateSchedules(box->id);
  OnOK();
}

}  // namespace boxguide
