// The communication-log page: logs described by title, folder, extension and cutter, or taken
// from the registered list, become the box's log sources. Registrations and deletions wait for
// the finish (logstore.h).
#pragma once

#include <string>
#include <vector>

#include "boxwidgets/controls.h"
#include "pages.h"

namespace boxguide {

class CHFWizLogPage : public CHFWizBoxPage {
 public:
  CHFWizLogPage() : CHFWizBoxPage(140) {}
  BOOL OnInitDialog() override;
  afx_msg void OnFieldChange();
  afx_msg void OnTitleFocus();
  afx_msg void OnTitleLeave();
  afx_msg void OnChangeFolder();
  afx_msg void OnAdd();
  afx_msg void OnDelete();
  afx_msg void OnAddFromList();
  afx_msg void OnListClick(NMHDR* header, LRESULT* result);
  afx_msg void OnListKey(NMHDR* header, LRESULT* result);
  afx_msg void OnListFocus(NMHDR* header, LRESULT* result);
  afx_msg void OnNext();
  afx_msg void OnBack();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void AddRow(const std::string& title, const std::string& folder, const std::string& extension, int id,
              bool select);
  void AddItem(const std::string& title, const std::string& folder, const std::string& extension, int id);
  void UpdateButtons();
  int Selected() const;
  void StoreFolder();
  CListCtrl list_;
  CHFFileStatic folder_;
};

// The registered logs to choose from, each with a check box; the chosen ids in row order.
class CHFWizAddFromListDlg : public CDialog {
 public:
  explicit CHFWizAddFromListDlg(const WizState& state, CWnd* parent = nullptr)
      : CDialog(164, parent), state_(state) {}
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnListClick(NMHDR* header, LRESULT* result);
  afx_msg void OnListKey(NMHDR* header, LRESULT* result);
  afx_msg void OnHelp();

  std::vector<int> chosen;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void Toggle(int row);
  const WizState& state_;
  CListCtrl list_;
};

}  // namespace boxguide
