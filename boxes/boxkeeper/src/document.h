// The manager's one document: all boxes and schedules in memory, the current box and source,
// the command table with its enabling rules and the commands on boxes, schedules and the
// scheduler program. Windows reach it only through DocumentViews, so the commands run and are
// tested without any window.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "mfc/afxwin.h"
#include "boxmodel/model.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace boxkeeper {

// The manager works on the box model throughout.
using namespace boxmodel;

enum Command : UINT {
  kNewBox = 32773, kWizard = 32802, kFromRegistration = 32817, kImportRegistration = 32816,
  kExportRegistration = 32815, kAddExisting = 32803, kRelease = 32774, kDelete = 32775, kProperties = 32805,
  kSwitch = 32786, kAddSource = 32807, kAddSourceKey = 996, kRemoveSource = 32777, kRemoveSourceKey = 997,
  kChangeCollection = 32778, kRefresh = 32781, kScheduleList = 32791, kUpdateNow = 32787, kRebuildNow = 32788,
  kStopScheduler = 32790, kStartScheduler = 32792, kBrowsers = 32794, kLinkEditor = 32809, kMailPrograms = 32793,
  kLogDefinitions = 32796, kInternetOptions = 32810, kAbout = 57664, kExit = 57665,
  kOptions = 32798, kHelpIndex = 57670, kScreenHelp = 32800, kHomePage = 32801, kTutorial = 32811
};

// Where the keyboard focus is, as far as the enabling rules ask.
enum class Focus { kNone, kSourceTree, kSourceList, kTreeButtons, kOther };

// What the views know for the enabling rules.
struct ViewState {
  bool boxRowSelected = false;
  int sourceRows = 0;
  bool sourceSelected = false;
  bool sourceTreeShown = false;
  bool treeItemAddable = false;
  Focus focus = Focus::kNone;
};

// What the new-box dialog collects.
struct NewBoxInput {
  std::string name, parent;
  int language = 1;
  bool buildAtExit = false;
  bool schedule = false;  // the schedule group is on
  int execKind = kExecBuild, type = kScdOnce;
  PlTime32 when = -1;
  int storedDay = -1;
};

// One row of the schedule list dialog; scheduleId 0 for a new row.
struct ScheduleRow {
  int scheduleId = 0;
  bool changed = false;
  int execKind = kExecUpdate, type = kScdOnce;
  PlTime32 when = -1;
  int dialogDay = -1;  // Sunday 0 .. Saturday 6, -1 none
};

// Answers of the exit prompt.
enum class ExitAnswer { kYes, kNo, kSchedule, kCancel };

class CKVTLDBDoc;
class CWaitChange;
class CWaitExit;

// The windows' side: all of it optional.
class DocumentViews {
 public:
  virtual ~DocumentViews() = default;
  // What the enabling rules ask of the views (without views: the current box's row and source
  // count as selected, the focus in no pane).
  virtual ViewState State(const CKVTLDBDoc& doc) const;
  virtual void TitleChanged(const std::string&) {}
  virtual void RefreshLists(int) {}
  virtual void BoxAdded(CInfoBox*) {}
  // The row of a removed box is gone; the view selects its neighbour.
  virtual void BoxRemoved(int) {}
  virtual ExitAnswer ExitPrompt(CInfoBox&) { return ExitAnswer::kNo; }
  virtual void ShowScheduleList() {}
};

class CKVTLDBDoc : public CDocument, public BoxModelContext {
  DECLARE_DYNCREATE(CKVTLDBDoc)

 public:
  CBoxSource* currentSource = nullptr;
  int scheduleMenuState = -1;
  pel::win32::UniqueHandle changeEvent, exitEvent;
  // The link-collection editor's process, and whether this program started it.
  pel::win32::UniqueHandle linkEditorProcess;
  int linkEditorStarted = 0;
  DocumentViews* views = nullptr;
  // The watchers of the link-collection editor, started with the document; they post to the
  // window of its first view's frame.
  std::unique_ptr<CWaitChange> changeWatcher;
  std::unique_ptr<CWaitExit> exitWatcher;

  CKVTLDBDoc();
  ~CKVTLDBDoc();
  CKVTLDBDoc(const CKVTLDBDoc&) = delete;
  CKVTLDBDoc& operator=(const CKVTLDBDoc&) = delete;

  // Document creation: loads everything, sets the title, creates the named events.
  BOOL OnNewDocument() override;
  // Starts the change watcher, then the exit watcher, posting to `target`.
  void StartLinkWatchers(HWND target);
  void StopLinkWatchers();
  void LoadAll();
  // Bits: 1 an existing box changed, 2 a box was added.
  int ReloadBoxes(bool addToList);
  void ReloadSchedules();

  void SelectBox(int boxId);
  void SelectBoxByName(const std::string& name);

  std::string Title() const;
  // Every title is shown in square brackets.
  void SetTitle(LPCSTR title) override;
  std::string title() const { return static_cast<LPCSTR>(GetTitle()); }
  void UpdateTitle();

  bool IsEnabled(UINT command, const ViewState& view) const;
  bool BoxMayBeChanged() const;
  bool CanAddSource(const ViewState& view) const;

  bool DeleteSchedule(int scheduleId);
  bool ChangeSchedule(int scheduleId, const ScdRecord& next);

  // The commands whose dialogs collect their input: each stores what the dialog gave.
  std::string DefaultParentFolder() const;
  CInfoBox* NewBox(const NewBoxInput& input);
  CInfoBox* AddExisting(const std::string& folder, const std::string& name, int language);
  void ApplyProperties(const std::string& newName, int newLanguage);
  void ApplyScheduleList(const std::vector<ScheduleRow>& rows, const std::vector<int>& deletedIds);
  // The rows of the listed schedules of the current box, the day in the dialog's count.
  std::vector<ScheduleRow> ScheduleRows() const;
  void SelectSource(CBoxSource* source) { currentSource = source; }

  void UpdateNow();
  void RebuildNow();
  // Release (keep the data) or delete the current box, after asking.
  void ReleaseOrDelete(bool deleteData);
  void StartScheduler();
  void StopScheduler();
  void Refresh();

  // The exit confirmation; FALSE cancels the exit.
  BOOL SaveModified() override;

 protected:
  afx_msg void OnUpdateNow() { UpdateNow(); }
  afx_msg void OnRebuildNow() { RebuildNow(); }
  afx_msg void OnRelease() { ReleaseOrDelete(false); }
  afx_msg void OnDelete() { ReleaseOrDelete(true); }
  afx_msg void OnStartScheduler() { StartScheduler(); }
  afx_msg void OnStopScheduler() { StopScheduler(); }
  afx_msg void OnRefresh() { Refresh(); }
  afx_msg void OnUpdateCommand(CCmdUI* ui);
  // Registration-info file, options and support commands (dlg_port.cpp, dlg_options.cpp).
  afx_msg void OnExportRegistration();
  afx_msg void OnImportRegistration();
  afx_msg void OnFromRegistration();
  afx_msg void OnOptions();
  afx_msg void OnInternetOptions();
  afx_msg void OnHelpIndex();
  afx_msg void OnScreenHelp();
  afx_msg void OnHomePage();
  afx_msg void OnTutorial();
  // The commands of the box, source, schedule, mail and log dialogs (dlg_commands.cpp).
  afx_msg void OnScheduleList();
  afx_msg void OnAddSource();
  afx_msg void OnRemoveSource();
  afx_msg void OnNewBox();
  afx_msg void OnProperties();
  afx_msg void OnChangeCollection();
  afx_msg void OnLogDefinitions();
  afx_msg void OnSwitchBox();
  afx_msg void OnMailPrograms();
  afx_msg void OnBrowsers();
  afx_msg void OnAddTarget();
  afx_msg void OnLinkEditor();
  afx_msg void OnWizard();
  DECLARE_MESSAGE_MAP()

 private:
  void RunNow(bool rebuild);
  void RemoveBox(CInfoBox* box, bool deleteData);
  bool AnyBoxBusy() const;
};

// The message shown for a failed folder removal of the delete command.
UINT DeletionMessage(UINT pending);

}  // namespace boxkeeper
