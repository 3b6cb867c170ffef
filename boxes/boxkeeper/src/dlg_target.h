// Adding an existing box as an update target (dialog 31028): the data folders of both
// languages, the boxes found in the chosen one, and further folders picked by the user.
#pragma once

#include <string>
#include <vector>

#include "document.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// The box folders below `folder` (subfolders holding source.dbi), "*" before those the
// manager has already; false with `error` the system's code when the folder cannot be read.
bool ListBoxFolders(const std::string& folder, const CKVTLDBDoc& doc, std::vector<std::string>* names, DWORD* error);

class CAddTargetDlg : public CDialog {
 public:
  CAddTargetDlg(const CKVTLDBDoc& doc, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;

  std::string folder, name;  // results after IDOK
  int language = 1;

 protected:
  afx_msg void OnFolderChosen();
  afx_msg void OnLanguage(UINT id);
  afx_msg void OnOther();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void FillFolders();
  void FillBoxes();
  const CKVTLDBDoc& doc_;
  std::vector<std::string> folders_[2];
  int selected_[2] = {0, 0};
  int shown_ = 0;  // 0 Japanese, 1 English
};

void RunAddTarget(CKVTLDBDoc& doc);

}  // namespace boxkeeper
