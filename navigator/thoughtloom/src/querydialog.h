// The navigator's main query dialog (template 129): the query field, the box label and menu,
// the result list and the viewer side by side with a splitter, quote and the hand-offs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qvkit/qvalias.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvsplitter.h"
#include "qvquery/querysession.h"
#include "qvquery/qvlistctrl.h"
#include "qvquery/qvwrappers.h"
#include "thoughtloom/thoughtloom.h"


namespace thlm {

inline constexpr UINT kQueryTemplate = 129;
inline constexpr UINT kDocumentMenu = 141;
inline constexpr UINT kPoweredBitmap = 145;
inline constexpr UINT kDialogIcon = 148;
inline constexpr int kPendingQueryCommand = 10000;

// Control ids of template 129.
namespace id {
inline constexpr int kQueryText = 1000, kBoxButton = 1003, kQuery = 1005, kRelated = 1006, kHandOff = 1007,
                     kBySelection = 1008, kResults = 1009, kViewer = 1010, kGroup = 1011, kBoxMenu = 1013,
                     kQuote = 1017, kDocMenu = 1019, kPowered = 1046, kBoxLabel = 1049, kDocLabel = 1065,
                     kClose = 2, kHelp = 9, kSplitter = 1, kSizeGrip = 1001;
inline constexpr int kSummarize = 32776, kTopic = 32778, kTool = 32779;
}  // namespace id

// The two messages the host hears.
UINT NotifyMessage();
UINT QuitMessage();

// The library's module (its resources) and whether a host's tests answer the confirmation.
HINSTANCE Module();

}  // namespace thlm

class CQueryDialog : public CQvDialog {
 public:
  CQueryDialog();
  ~CQueryDialog() override;

  // ---- what the host and the automation object set
  std::string hostName;
  long grayOut = 0;
  int copyMode = 0;
  std::string pendingQuery;
  std::u16string queryText;
  CPLTHLIVDlgAutoProxy* autoProxy = nullptr;
  HWND hostWindow = nullptr;
  long orskQuit = 0;
  int firstOpenDone = 0;

  // ---- state
  CQuerySession session;
  std::vector<std::string> setNames;
  int setCount = 0;
  CQvIntSelection selectedDocs;
  int currentDoc = -1;
  int splitRatio = 4000;
  int minWidth = 0, minHeight = 0;
  int unitX = 0, unitY = 0;
  int topicOn = 0, topicType = 1;
  int legacyWindows = 0;
  int resizing = 0;
  CQvDlgItem* focusBeforeDrag = nullptr;
  CQvSplitterBar splitter;
  HWND sizeGrip = nullptr;

  CPLLWListViewCtrl results;
  CPLVIEW viewer;
  CQvEditTextAlias queryField;
  CQvPopupMenuButtonAlias boxMenu, docMenu;
  CQvMultiBitmapLabelAlias powered;

  // The re-evaluated rules (public for the exports).
  void UpdateQueryButtons();
  void UpdateQuote();
  void SetResultView(bool on);
  void BuildBoxLabel();
  void UpdateDocumentLabel();
  void BuildBoxMenu();
  void Layout();

  // ---- commands
  void QueryCommand();
  void Quote();
  void Cancel();
  void QueryBySelection();
  void HandOffToLWHF();
  void RunToolCommand();
  void SummarizeSelection();
  void ShowCurrent();
  void OnListEvent(DISPID id, std::span<VARIANT> args);
  void EnableToolItem(HMENU menu);

  // The query field's text (CP932) and a new text for it.
  std::string QueryFieldText();
  void SetQueryField(const std::string& text);
  // A kit message by number, or the navigator's own text for it when no catalog holds it.
  void KitMessage(DWORD id);

  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  bool StartWizard();
  void OpenAtStart();
  void BoxChoice();
  void BoxMenuChoice(int item);
  void ApplyBoxChange(int language, bool open);
  void RelatedWords();
  void TopicDisplay();
  void OnDestroyWindow();
  void SplitterNotify(UINT code, RECT* rect);
  void ListKey(int key, int shift);
  void DocumentMenuAt(int x, int y);
  void EnableItem(int id, bool on);
  void ShowItem(int id, bool on);
  RECT ItemRect(int id);  // screen coordinates
  void MoveItem(int id, const RECT& screen);
  void SetCaptionCount(int count);
  int placementRead_ = 0;
  WINDOWPLACEMENT placement_{};
};
