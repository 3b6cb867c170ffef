#include "document.h"

#include "linkwatch.h"

#include <strings.h>

#include <ctime>
#include <vector>

#include "boxmodel/autostart.h"
#include "boxmodel/folders.h"
#include "keeperdata/builderstore.h"
#include "messages.h"
#include "boxmodel/scheduler.h"
#include "boxmodel/settings.h"
#include "user/dialogs.h"
#include "user/user.h"
#include "win32/owned.h"
#include "win32/process.h"
#include "win32/sync.h"

using pel::win32::UniqueKey;

namespace boxkeeper {
namespace {

constexpr int kPollTries = 10;
constexpr DWORD kPollMs = 300;

template <class F>
bool Poll(F done) {
  for (int i = 0; i < kPollTries; ++i) {
    Sleep(kPollMs);
    if (done()) return true;
  }
  return false;
}

}  // namespace

UINT DeletionMessage(UINT pending) {
  switch (pending) {
    case 3297: case 3309: case 3310: case 3311: return 3316;
    case 3298: return 3313;
    case 3307: return 3314;
    case 3322: case 3329: return 3315;
  }
  return 3317;
}

IMPLEMENT_DYNCREATE(CKVTLDBDoc, CDocument)

BEGIN_MESSAGE_MAP(CKVTLDBDoc, CDocument)
  ON_COMMAND(kUpdateNow, OnUpdateNow)
  ON_COMMAND(kRebuildNow, OnRebuildNow)
  ON_COMMAND(kRelease, OnRelease)
  ON_COMMAND(kDelete, OnDelete)
  ON_COMMAND(kStartScheduler, OnStartScheduler)
  ON_COMMAND(kStopScheduler, OnStopScheduler)
  ON_COMMAND(kRefresh, OnRefresh)
  ON_COMMAND(kExportRegistration, OnExportRegistration)
  ON_COMMAND(kImportRegistration, OnImportRegistration)
  ON_COMMAND(kFromRegistration, OnFromRegistration)
  ON_COMMAND(kOptions, OnOptions)
  ON_COMMAND(kInternetOptions, OnInternetOptions)
  ON_COMMAND(kHelpIndex, OnHelpIndex)
  ON_COMMAND(kScreenHelp, OnScreenHelp)
  ON_COMMAND(kHomePage, OnHomePage)
  ON_COMMAND(kTutorial, OnTutorial)
  ON_COMMAND(kScheduleList, OnScheduleList)
  ON_COMMAND(kAddSource, OnAddSource)
  ON_COMMAND(kAddSourceKey, OnAddSource)
  ON_COMMAND(kRemoveSource, OnRemoveSource)
  ON_COMMAND(kRemoveSourceKey, OnRemoveSource)
  ON_COMMAND(kNewBox, OnNewBox)
  ON_COMMAND(kProperties, OnProperties)
  ON_COMMAND(kChangeCollection, OnChangeCollection)
  ON_COMMAND(kLogDefinitions, OnLogDefinitions)
  ON_COMMAND(kSwitch, OnSwitchBox)
  ON_COMMAND(kMailPrograms, OnMailPrograms)
  ON_COMMAND(kBrowsers, OnBrowsers)
  ON_COMMAND(kAddExisting, OnAddTarget)
  ON_COMMAND(kLinkEditor, OnLinkEditor)
  ON_COMMAND(kWizard, OnWizard)
  ON_UPDATE_COMMAND_UI_RANGE(kRelease, kFromRegistration, OnUpdateCommand)
  ON_UPDATE_COMMAND_UI_RANGE(kAddSourceKey, kRemoveSourceKey, OnUpdateCommand)
END_MESSAGE_MAP()

ViewState DocumentViews::State(const CKVTLDBDoc& doc) const {
  ViewState v;
  v.boxRowSelected = doc.currentBox != nullptr;
  v.sourceRows = doc.currentBox ? static_cast<int>(doc.currentBox->sources.size()) : 0;
  v.sourceSelected = doc.currentSource != nullptr;
  return v;
}

CKVTLDBDoc::CKVTLDBDoc() { PlLWSL_InitScheduleIDGenerator(); }

void CKVTLDBDoc::OnUpdateCommand(CCmdUI* ui) {
  static const DocumentViews plain;
  ui->Enable(IsEnabled(ui->m_nID, (views ? views : &plain)->State(*this)));
}

CKVTLDBDoc::~CKVTLDBDoc() {
  StopLinkWatchers();
  schedules.clear();
  boxes.clear();
  // An editor the user started is left alone.
  if (linkEditorProcess && linkEditorStarted && WaitForSingleObject(linkEditorProcess.get(), 0) == WAIT_TIMEOUT)
    TerminateProcess(linkEditorProcess.get(), 0);
}

BOOL CKVTLDBDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return FALSE;
  LoadAll();
  UpdateTitle();
  if (views) views->RefreshLists(15);
  changeEvent.reset(CreateEventA(nullptr, TRUE, FALSE, "HFDB Event Change"));
  exitEvent.reset(CreateEventA(nullptr, TRUE, FALSE, "HFDB Event Exit"));
  POSITION pos = GetFirstViewPosition();
  CView* view = pos ? GetNextView(pos) : nullptr;
  CFrameWnd* frame = view ? view->GetParentFrame() : nullptr;
  if (frame && !changeWatcher) StartLinkWatchers(frame->m_hWnd);
  return TRUE;
}

void CKVTLDBDoc::StartLinkWatchers(HWND target) {
  StopLinkWatchers();
  changeWatcher = std::make_unique<CWaitChange>(target);
  exitWatcher = std::make_unique<CWaitExit>(target);
  changeWatcher->Start();
  exitWatcher->Start();
}

void CKVTLDBDoc::StopLinkWatchers() {
  changeWatcher.reset();
  exitWatcher.reset();
}

void CKVTLDBDoc::LoadAll() {
  currentBox = nullptr;
  currentSource = nullptr;
  schedules.clear();
  boxes.clear();
  ReloadBoxes(false);
  ReloadSchedules();
}

int CKVTLDBDoc::ReloadBoxes(bool addToList) {
  int bits = 0;
  UniqueKey list(PlLWSL_DBOpenRegistry(KEY_READ));
  if (!list) return 0;
  std::vector<int> ids;
  DWORD index = 0, id = 0;
  while (PlLWSL_GetNextDBID(list.get(), &index, &id) == 0)
    if (id) ids.push_back(static_cast<int>(id));
  for (int boxId : ids) {
    auto it = boxes.find(boxId);
    if (it != boxes.end()) {
      if (it->second->Reload()) {
        it->second->UpdateNextRun(kExecUpdate);
        it->second->UpdateNextRun(kExecRebuild);
        bits |= 1;
      }
      continue;
    }
    auto box = std::make_unique<CInfoBox>();
    if (!box->Load(boxId) || box->record.Inuse != 1 || box->record.Status == 0) continue;
    CInfoBox* raw = AddBox(std::move(box));
    bits |= 2;
    if (addToList && views) views->BoxAdded(raw);
  }
  return bits;
}

void CKVTLDBDoc::ReloadSchedules() {
  UniqueKey list(PlLWSL_ScdOpenRegistry(KEY_READ));
  std::vector<int> ids;
  if (list) {
    DWORD index = 0;
    while (int sid = PlLWSL_GetNextScheduleID(list.get(), &index)) ids.push_back(sid);
  }
  for (int sid : ids) {
    if (schedules.count(sid)) continue;
    auto s = std::make_unique<CBoxSchedule>();
    if (!s->Load(sid)) continue;
    const int st = s->record.Status;
    if (!((st >= 1 && st <= 5) || st == 9)) continue;
    auto box = boxes.find(s->record.Database);
    if (box == boxes.end()) continue;
    box->second->schedules[sid] = s.get();
    schedules[sid] = std::move(s);
  }
  std::vector<int> gone;
  for (auto& [sid, s] : schedules) {
    if (PlLWSL_CheckScdRegisted(static_cast<DWORD>(sid)) != 1) {
      gone.push_back(sid);
    } else if (s->RefreshStatus()) {
      s->RefreshEndCode();
      s->RefreshStartTime();
    }
  }
  for (int sid : gone) {
    CBoxSchedule* s = schedules[sid].get();
    if ((s->record.Status >= 1 && s->record.Status <= 4) || s->record.Status == 9) s->record.Status = 6;
    auto box = boxes.find(s->record.Database);
    if (box != boxes.end()) box->second->schedules.erase(sid);
    schedules.erase(sid);
  }
  for (auto& [bid, box] : boxes) {
    box->UpdateNextRun(kExecUpdate);
    box->UpdateNextRun(kExecRebuild);
  }
}

void CKVTLDBDoc::SelectBox(int boxId) {
  auto it = boxes.find(boxId);
  CInfoBox* box = it == boxes.end() ? nullptr : it->second.get();
  if (box == currentBox) return;
  currentBox = box;
  currentSource = nullptr;
  if (views) views->RefreshLists(12);
}

void CKVTLDBDoc::SelectBoxByName(const std::string& name) {
  if (CInfoBox* box = FindBoxByName(name)) SelectBox(box->id);
}

std::string CKVTLDBDoc::Title() const {
  return std::string("(スケジュール処理　") + (SchedulerRuns() ? "実行中" : "停止中") + ")";
}

void CKVTLDBDoc::SetTitle(LPCSTR title) {
  const std::string wrapped = std::string(1, '[').append(title ? title : "").append(1, ']');
  CDocument::SetTitle(wrapped.c_str());
  if (views) views->TitleChanged(wrapped);
}

void CKVTLDBDoc::UpdateTitle() { SetTitle(Title().c_str()); }

bool CKVTLDBDoc::AnyBoxBusy() const {
  for (const auto& [id, box] : boxes)
    if (box->Busy()) return true;
  return false;
}

bool CKVTLDBDoc::BoxMayBeChanged() const {
  return currentBox && !currentBox->locked && (currentBox->schedules.empty() || !SchedulerRuns());
}

bool CKVTLDBDoc::CanAddSource(const ViewState& v) const {
  return currentBox && !currentBox->Busy() && v.sourceTreeShown && v.treeItemAddable &&
         (v.focus == Focus::kSourceTree || v.focus == Focus::kTreeButtons || v.focus == Focus::kNone);
}

bool CKVTLDBDoc::IsEnabled(UINT command, const ViewState& v) const {
  const bool selected = v.boxRowSelected && currentBox;
  const bool notBusy = currentBox && !currentBox->Busy();
  switch (command) {
    case kImportRegistration: return selected && !currentBox->locked;
    case kExportRegistration: case kProperties: return selected;
    case kRelease: case kDelete: return selected && BoxMayBeChanged();
    case kAddSource: case kAddSourceKey: return CanAddSource(v);
    case kRemoveSource: case kRemoveSourceKey:
      return v.sourceRows > 0 && v.sourceSelected && notBusy &&
             (v.focus == Focus::kSourceList || v.focus == Focus::kTreeButtons || v.focus == Focus::kNone);
    case kChangeCollection:
      return v.sourceRows > 0 && v.sourceSelected && notBusy &&
             !(currentSource && currentSource->kind == sourcepath::kKindWeb &&
               (currentSource->webOptions.type == 3 || currentSource->webOptions.type == 4));
    case kScheduleList: return selected && (v.sourceRows > 0 || !currentBox->schedules.empty());
    case kUpdateNow: case kRebuildNow: return v.sourceRows > 0 && selected && notBusy;
    case kStopScheduler: {
      if (!SchedulerRuns() || AnyBoxBusy()) return false;
      for (const auto& [id, s] : schedules)
        if (s->record.Status == 4) return false;
      return true;
    }
    case kStartScheduler: return !SchedulerRuns() && !AnyBoxBusy();
    case kTutorial: return keeperdata::TutorialEnabled();
  }
  return true;  // the commands that are always there
}

bool CKVTLDBDoc::DeleteSchedule(int scheduleId) {
  auto it = schedules.find(scheduleId);
  if (it == schedules.end()) return false;
  CBoxSchedule* s = it->second.get();
  s->RefreshStatus();
  if (s->record.Status == 4) return false;
  int r = s->Delete();
  if (r < 0) return false;
  if (r == 0) return true;  // the scheduler keeps it until its run ends
  const int kind = s->record.ExecKind;
  auto box = boxes.find(s->record.Database);
  if (box != boxes.end()) box->second->schedules.erase(scheduleId);
  schedules.erase(it);
  if (box != boxes.end()) box->second->UpdateNextRun(kind);
  return true;
}

bool CKVTLDBDoc::ChangeSchedule(int scheduleId, const ScdRecord& next) {
  auto it = schedules.find(scheduleId);
  if (it == schedules.end()) return false;
  it->second->changed = 1;
  it->second->Change(next);
  auto box = boxes.find(it->second->record.Database);
  if (box != boxes.end()) box->second->UpdateNextRun(it->second->record.ExecKind);
  return true;
}

void CKVTLDBDoc::RunNow(bool rebuild) {
  if (!currentBox) {
    ShowResourceMessage(3265);
    return;
  }
  if (!rebuild && currentBox->record.Lang != currentBox->savedLanguage) {
    ShowResourceMessage(3266);
    return;
  }
  if (!SchedulerRuns()) {
    ShowResourceMessage(rebuild ? 3267 : 3319);
    return;
  }
  const int kind = currentBox->BuiltBefore() ? (rebuild ? kExecRebuild : kExecUpdate) : kExecBuild;
  CBoxSchedule* s = CreateSchedule(currentBox->id, kind, kScdOnce, static_cast<PlTime32>(time(nullptr)), -1, 0);
  if (!s) {
    ShowResourceMessage(3268);
    return;
  }
  s->listed = 0;
  SendSchedulerCommand(kCmdRunNow, static_cast<DWORD>(s->id));
  currentBox->marks &= ~CInfoBox::kBuildAtExit;
}

std::string CKVTLDBDoc::DefaultParentFolder() const {
  std::string folder;
  return ReadSetupFolder("Lwdata", &folder) ? folder : std::string();
}

CInfoBox* CKVTLDBDoc::NewBox(const NewBoxInput& in) {
  pendingMessage = 0;
  CInfoBox* box = CreateNewBox(*this, in.name, in.parent, in.language, in.buildAtExit);
  if (!box) {
    ShowResourceMessage(pendingMessage);
    return nullptr;
  }
  if (in.schedule)
    CreateSchedule(box->id, in.execKind, in.type, in.when, in.type == kScdWeekly ? in.storedDay : -1, 0);
  currentBox = box;
  if (views) views->BoxAdded(box);
  return box;
}

CInfoBox* CKVTLDBDoc::AddExisting(const std::string& folder, const std::string& name, int language) {
  pendingMessage = 0;
  CInfoBox* box = RegisterExistingBox(*this, JoinPath(folder, name), language);
  if (box) {
    currentBox = box;
    if (views) views->BoxAdded(box);
  }
  if (pendingMessage) ShowResourceMessage(pendingMessage);
  return box;
}

void CKVTLDBDoc::ApplyProperties(const std::string& newName, int newLanguage) {
  if (!currentBox) {
    ShowResourceMessage(3239);
    return;
  }
  if (newName == currentBox->record.Name && newLanguage == currentBox->record.Lang) return;
  pendingMessage = 0;
  const bool ok = RenameBox(*this, *currentBox, newName, newLanguage);
  if (views) views->RefreshLists(1);
  if (!ok) ShowResourceMessage(pendingMessage);
}

std::vector<ScheduleRow> CKVTLDBDoc::ScheduleRows() const {
  std::vector<ScheduleRow> rows;
  if (!currentBox) return rows;
  for (const auto& [sid, s] : currentBox->schedules) {
    if (!s->listed) continue;
    ScheduleRow r;
    r.scheduleId = sid;
    r.execKind = s->record.ExecKind;
    r.type = s->record.Type;
    r.when = s->record.DateTime;
    r.dialogDay = s->record.DayOfWeek < 0 ? -1 : PlLWSL_WeekdayFromStored(s->record.DayOfWeek);
    rows.push_back(r);
  }
  return rows;
}

void CKVTLDBDoc::ApplyScheduleList(const std::vector<ScheduleRow>& rows, const std::vector<int>& deletedIds) {
  if (!currentBox) return;
  const int box = currentBox->id;
  for (const ScheduleRow& r : rows) {
    const int stored = r.dialogDay < 0 ? -1 : PlLWSL_WeekdayToStored(r.dialogDay);
    if (r.scheduleId == 0) {
      if (!CreateSchedule(box, r.execKind, r.type, r.when, stored, 0)) ShowResourceMessage(3268);
    } else if (r.changed && schedules.count(r.scheduleId)) {
      ScdRecord next = schedules[r.scheduleId]->record;
      next.ExecKind = r.execKind;
      next.Type = r.type;
      next.DateTime = r.when;
      next.DayOfWeek = r.type == kScdWeekly ? stored : -1;
      ChangeSchedule(r.scheduleId, next);
    }
    if (views) views->RefreshLists(1);
  }
  for (int sid : deletedIds) {
    DeleteSchedule(sid);
    if (views) views->RefreshLists(1);
  }
}

void CKVTLDBDoc::UpdateNow() { RunNow(false); }
void CKVTLDBDoc::RebuildNow() { RunNow(true); }

void CKVTLDBDoc::RemoveBox(CInfoBox* box, bool deleteData) {
  const int id = box->id;
  const std::string folder = box->record.Path;
  const int language = box->record.Lang;
  box->SetInUse(2);
  std::vector<int> ids;
  for (auto& [sid, s] : box->schedules) ids.push_back(sid);
  for (int sid : ids) DeleteSchedule(sid);
  box->RemoveFromRegistry(!deleteData);
  if (currentBox == box) {
    currentBox = nullptr;
    currentSource = nullptr;
  }
  pendingMessage = 0;
  bool removed = !deleteData || DeleteBoxFolders(*this, folder, language);
  boxes.erase(id);
  if (views) views->BoxRemoved(id);
  if (!removed) ShowResourceMessage(DeletionMessage(pendingMessage));
}

void CKVTLDBDoc::ReleaseOrDelete(bool deleteData) {
  if (!currentBox) return;
  if (ShowResourceMessageFormat(deleteData ? 3280 : 3281, currentBox->record.Name) != IDYES) return;
  RemoveBox(currentBox, deleteData);
}

void CKVTLDBDoc::StartScheduler() {
  if (!SchedulerRuns()) {
    const std::string program = SchedulerProgramPath();
    // The entry first: the scheduler is started only when it will also start at the next log-in.
    bool started = !program.empty() && WriteAutostartEntry(program) &&
                   WinExec(("\"" + program + "\"").c_str(), SW_HIDE) > 31;
    if (started && Poll([] { return SchedulerRuns(); })) {
      ShowResourceMessage(3209);
    } else {
      ShowResourceMessage(3210);
    }
  }
  UpdateTitle();
}

void CKVTLDBDoc::StopScheduler() {
  if (ShowResourceMessage(3212) != IDYES) return;
  if (HWND hwnd = SchedulerWindow()) {
    DeleteAutostartEntry();
    PostMessageA(hwnd, WM_CLOSE, 0, 0);
    if (!Poll([] { return !SchedulerRuns(); })) {
      ShowResourceMessage(3208);
      return;
    }
    ShowResourceMessage(3207);
  }
  UpdateTitle();
}

void CKVTLDBDoc::Refresh() {
  ReloadBoxes(false);
  ReloadSchedules();
  if (views) views->RefreshLists(15);
}

BOOL CKVTLDBDoc::SaveModified() {
  std::vector<int> ids;
  for (auto& [id, box] : boxes) ids.push_back(id);
  for (int id : ids) {
    auto it = boxes.find(id);
    if (it == boxes.end()) continue;
    CInfoBox* box = it->second.get();
    const int st = box->record.Status;
    if (box->marks & CInfoBox::kBuildAtExit) {
      if (st < 2 || st == 8 || st == 11) {
        SelectBox(id);
        UpdateNow();
      }
      continue;
    }
    if (!box->sources.empty() && box->schedules.empty() && (st == 1 || box->edited)) {
      ExitAnswer a = views ? views->ExitPrompt(*box) : ExitAnswer::kNo;
      if (a == ExitAnswer::kYes) {
        SelectBox(id);
        UpdateNow();
      } else if (a == ExitAnswer::kSchedule) {
        SelectBox(id);
        if (views) views->ShowScheduleList();
        return false;
      } else if (a == ExitAnswer::kCancel) {
        return false;
      }
      continue;
    }
    if (box->sources.empty() && (box->marks & (CInfoBox::kCreatedNow | CInfoBox::kSourcesChangedNow))) {
      int a = ShowResourceMessageFormat(3293, box->record.Name);
      if (a == IDCANCEL) return false;
      if (a == IDYES) RemoveBox(box, true);
    }
  }
  return true;
}

}  // namespace boxkeeper
