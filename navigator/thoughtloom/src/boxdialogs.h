// The query dialog's smaller dialogs: box choice (137), the box-set list, editor and name
// (135, 136, 142), topic display (131) and related words (133).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "qvkit/qvalias.h"
#include "qvkit/qvdialog.h"
#include "qvquery/querysession.h"
#include "qvquery/qvlistctrl.h"
#include "qvquery/qvwrappers.h"

namespace thlm {
inline constexpr UINT kTopicTemplate = 131, kRelatedTemplate = 133, kSetListTemplate = 135, kSetEditTemplate = 136,
                      kBoxChoiceTemplate = 137, kSetNameTemplate = 142;
inline constexpr UINT_PTR kAttributeTimer = 137;
inline constexpr UINT kAttributeInterval = 10000;
// A check toggle of the current row, posted from a list event.
inline constexpr UINT kToggleMessage = WM_APP + 0x61;

// A kit message with the style arguments 1, 1 and, when given, PLACE01.
int NavMessage(DWORD id, const char* place = nullptr);
// A resized window no smaller than its first size (neither maximized nor minimized).
void KeepMinimumSize(HWND window, int minWidth, int minHeight, WPARAM sizeType);
}  // namespace thlm

// What the navigator's kit dialogs share: enabling items, the wait cursor and a check list
// whose clicks in the first column and space key toggle rows.
class CQvNavDialog : public CQvDialog {
 public:
  explicit CQvNavDialog(UINT templateId) : CQvDialog(templateId) {}
  CQuerySession* session = nullptr;

 protected:
  void EnableItem(int id, bool on);
  void Check(int id, bool on);
  bool Checked(int id);
  std::string ItemText(int id);
  void BeginWait();
  void EndWait();
  // Binds the list and the pictures and routes the list's events to the toggle.
  void BindList(CPLLWListViewCtrl& list, int listId, CPLPictureList* pictures, int picturesId);
  void UnbindList(CPLLWListViewCtrl& list);
  // At WM_DESTROY: the list's column widths saved and its events unbound.
  void CloseList(int dialogId, CPLLWListViewCtrl& list);
  virtual void Toggle(const CQvDispatch& /*row*/) {}
  void OnListEvent(CPLLWListViewCtrl& list, DISPID event, std::span<VARIANT> args);
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  CPLLWListViewCtrl* toggled_ = nullptr;
  bool toggleOnEvent7 = false;
  HCURSOR waitCursor = nullptr;
};

class CQvBoxChoiceDialog : public CQvNavDialog {
 public:
  CQvBoxChoiceDialog() : CQvNavDialog(thlm::kBoxChoiceTemplate) {}
  CPLLWListViewCtrl list;
  CPLPictureList pictures;
  int startLanguage = -1;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Toggle(const CQvDispatch& row) override;
  void SwitchLanguage(int language);
  void RegisterSet();
  void UpdateButtons(bool on);
};

class CQvSetListDialog : public CQvNavDialog {
 public:
  CQvSetListDialog() : CQvNavDialog(thlm::kSetListTemplate) {}
  CPLLWListViewCtrl list;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void AddSet();
  void ChangeSet();
  void RemoveSet();
  bool CurrentSet(std::string& name);
  bool IsInitialSet(const std::string& name);
  void EnableEditing(bool on);
};

class CQvSetEditDialog : public CQvNavDialog {
 public:
  CQvSetEditDialog() : CQvNavDialog(thlm::kSetEditTemplate) {}
  CPLLWListViewCtrl list;
  CPLPictureList pictures;
  std::string name;
  std::vector<std::string> boxes;
  int mode = 0;
  int language = 0;
  int checkedCount[2] = {0, 0};
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Toggle(const CQvDispatch& row) override;
  void SwitchLanguage(int to);
  void Ok();
};

class CQvSetNameDialog : public CQvNavDialog {
 public:
  CQvSetNameDialog() : CQvNavDialog(thlm::kSetNameTemplate) {}
  std::string* name = nullptr;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

class CTopicDialog : public CQvNavDialog {
 public:
  CTopicDialog() : CQvNavDialog(thlm::kTopicTemplate) {}
  int topicOn = 0, method = 1, unit = 1;
  double count = 10, ratio = 10;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

 private:
  void EnableRule(bool on);
  void ShowUnit();
  void CheckValue();
  CQvComboAlias combo_;
  bool writing_ = false;
};

class CRelatedWordsDialog : public CQvNavDialog {
 public:
  CRelatedWordsDialog() : CQvNavDialog(thlm::kRelatedTemplate) { toggleOnEvent7 = true; }
  CPLLWListViewCtrl list;
  CPLPictureList pictures;
  std::string* query = nullptr;
  int checkedWords = 0;
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Toggle(const CQvDispatch& row) override;
};
