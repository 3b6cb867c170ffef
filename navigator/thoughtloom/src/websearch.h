// The web search dialog (template 143): the query put to several sites at once through
// metaseek, the merged hits with their chosen marks, and the chosen pages handed back.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qvkit/qvalias.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvprofile.h"
#include "qvquery/qvlistctrl.h"
#include "qvquery/qvwrappers.h"
#include "websearch_model.h"
#include "win32/process.h"
#include "win32/owned.h"

namespace thlm::ws {

inline constexpr UINT kTemplate = 143;
inline constexpr UINT kTimer = 143;
inline constexpr int kLogValue = 7305;

namespace id {
inline constexpr int kWordsLabel = 1077, kWords = 1060, kNote = 1071, kCondition = 1054, kAnd = 1056, kOr = 1057,
                     kCountLabel = 1078, kCount = 1061, kCountUnit = 1079, kSitesLabel = 1080, kSites = 1074,
                     kReset = 10, kUp = 1028, kDown = 1029, kSearch = 1053, kCancel = 2, kHelp = 9, kBanner = 1081,
                     kResultsLabel = 1072, kSummary = 1076, kResults = 1059, kTotal = 1066, kOutOf = 1069,
                     kChosen = 1067, kChosenUnit = 1068, kApply = 1, kPictures = 1070, kSizeGrip = 1001;
}

// A warning in the event log under the source "thoughtloom".
void Log(const char* text);

}  // namespace thlm::ws

namespace thlm {
HINSTANCE Module();
}

class CWebSearchDialog : public CQvDialog {
 public:
  CWebSearchDialog();
  ~CWebSearchDialog() override;

  // ---- what DoModal hands in and what the enumeration methods read afterwards
  std::vector<std::string> chosenUrls, chosenTitles, chosenSummaries;
  int chosenCount = 0;
  std::u16string initialQuery;
  std::string caption;
  BOOL dialupEnabled = FALSE, loginGiven = FALSE, disconnectOnClose = FALSE;
  std::string user, password, entry;
  // Overwrites the login data before it is dropped.
  void ClearLogin();

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- search (start or stop), poll, end
  void OnSearch();
  void OnTimer();
  void OnSearchFinished();
  void WriteUiFile(const std::string& query);
  int GetCheckedSites(std::vector<std::string>& out);
  // Reads the result file; false when it cannot be read (or is too large to be metaseek's).
  bool ReadResultFile(thlm::ws::Hits* hits);
  void EnableInputs(bool on);

  // ---- results, pages and dial-up
  void SetupResultColumns();
  void FillResultList(const thlm::ws::Hits& hits);
  int ToggleResultCheck(const CQvDispatch& row, int& counter, int limit);
  int CollectChosenResults(std::vector<std::string>& urls, std::vector<std::string>& titles,
                           std::vector<std::string>& summaries);
  void ShowCurrentSummary();
  void OnResultRowChanged();
  void OnResultEvent(DISPID event, std::span<VARIANT> args);
  int FindBrowser(std::string& out);
  void OpenResultUrl();
  void OpenSiteResultPage();
  void OpenSiteHomePage();
  void OpenPage(const std::string& url);
  int EnsureConnection();

  // ---- settings, history and the site list
  void LoadSettings();
  void SaveSettings();
  void FillSiteList();
  void ResetSiteList();
  void UpdateHistory(const std::string& query);
  void SaveColumns();
  void MoveSite(int step);
  void UpdateMoveButtons(int position);
  void OnSiteCheckChanged();
  void ClampSiteCount();

  // ---- layout
  void Collapse();
  void OpenResultsArea();
  void LayoutControls(int dx);
  void PlaceSizeGrip();

 private:
  void EnableItem(int id, bool on);
  void ShowItem(int id, bool on);
  void SetItemText(int id, const std::string& text);
  std::string ItemText(int id);
  RECT ItemRect(int id);  // screen coordinates
  void MoveItemTo(int id, int screenX, int screenY, int width, int height);
  std::string Words();
  void SetCountLabels(int total, int chosen, const char* format);
  void AfterToggle();
  void EndRun(bool ok);
  void RestoreCursor();
  void UpdateCurrentSite();
  void DeleteRunFiles();
  void OnDestroyWindow();
  bool BindAccessDesk();
  void ChosenCountToLabel();
  // A kit message by number, or the dialog's own text for it when no catalog holds it.
  void KitMessage(DWORD id);

  CPLLWListViewCtrl results;
  CPLVIEW viewer;
  CPLPictureList pictures;
  CQvComboAlias words, count;
  CQvListBoxAlias sites;
  CQvImageButton upButton, downButton;
  CQvProfile profile;
  thlm::ws::Hits lastHits;

  int siteCheckChanged = 0;
  int selectedSitePos = 1;
  std::vector<thlm::ws::SiteRecord> siteRecords;
  std::string browserPath;
  int browserAvailable = 1;
  std::string currentSite;
  int initialized = 0;
  int lastClientWidth = 0, lastClientHeight = 0;
  int noSizeGrip = 0;
  HCURSOR waitCursor = nullptr;
  RECT initialClientRect{};
  int minTrackWidth = 0, minTrackHeight = 0;
  int resultsAreaHeight = 0, extraHeight = 0;
  int resultsShown = 0;
  int diagnosticLog = 0;
  CQvColumnSet columnSet{kQvWebSearchDialog};
  std::string uiFile, resultFile;
  int running = 0;
  // The running metaseek and its first thread.
  pel::win32::UniqueHandle process, processThread;
  std::vector<std::string> history;
  int conditionAnd = 1;
  std::string libFolder, userLibFolder;
  int markedSiteCount = 0;
  int listRightMargin = 0, labelBottomMargin = 0, okBottomMargin = 0, listBottomMargin = 0;
  pel::win32::UniqueLibrary accessModule;
  bool accessChecked = false;
  int (*login_)(char*, char*, char*, int) = nullptr;
  int (*isConnecting_)() = nullptr;
  int (*disconnect_)() = nullptr;
  HWND sizeGrip = nullptr;
  int placementRead = 0;
};
