// The schedule list of a box (dialog 103) and the add/change dialog of one schedule (105).
// They work on rows only; the schedule-settings command stores the rows and tells the scheduler.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "boxwidgets/controls.h"
#include "dlg_checks.h"
#include "document.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

inline constexpr UINT kScheduleListDialog = 103;
inline constexpr UINT kScheduleDialog = 105;
inline constexpr char kScheduleWidthsKey[] = "SOFTWARE\\Pellucrane\\boxkeeper\\Dialogs\\SCHEDULE";

// The kind, type and time columns of a row.
std::array<std::string, 3> ScheduleRowTexts(const ScheduleRow& row);

// Loads `f` into the dialog's controls and back (the schedule group of 105 and of the new-box
// dialog share the ids).
void ExchangeScheduleFields(CDataExchange* pDX, ScheduleFields& f);
// Sets the spin ranges, text limits and weekday names of the group.
void PrepareScheduleGroup(CDialog& dlg);
// Enables the fields of the chosen type (0 once, 1 every day, 2 every week) and disables the
// others; `all` false disables every group.
void EnableScheduleGroups(CDialog& dlg, int type, bool all = true);

class CScheduleDlg : public CDialog {
 public:
  // Add mode.
  CScheduleDlg(CWnd* parent, const std::vector<ScheduleRow>* rows);
  // Change mode for row `index` of `rows`.
  CScheduleDlg(CWnd* parent, const std::vector<ScheduleRow>* rows, int index);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange* pDX) override;

  ScheduleFields fields;
  int mode = 1;  // 1 add, 2 change
  // Results after IDOK.
  int kind = 0, type = 0, weekday = -1;
  PlTime32 moment = -1;

 protected:
  afx_msg void OnTypeChosen(UINT id);
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  const std::vector<ScheduleRow>* rows_;
  int index_ = -1;
};

class CScheduleListDlg : public CDialog {
 public:
  CScheduleListDlg(const std::string& boxName, CWnd* parent);

  BOOL OnInitDialog() override;
  void OnOK() override;

  std::vector<ScheduleRow> rows;
  std::vector<int> deletedIds;
  int current = 0;

 protected:
  afx_msg void OnAdd();
  afx_msg void OnChange();
  afx_msg void OnDelete();
  afx_msg void OnHelp();
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnKeyDown(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  DECLARE_MESSAGE_MAP()

 private:
  void InsertRow(int index);
  void SelectCurrent();
  void EnableButtons();
  std::string boxName_;
  CLWExtCheckListCtrl list_;  // owner-drawn rows, no check column
};

// The schedule-settings command: the list of the current box, stored on OK.
void RunScheduleList(CKVTLDBDoc& doc);

}  // namespace boxkeeper
