// The smaller box dialogs: box switch (111), exit prompt (133), the detail settings of a box
// made from a registration-info file (143), the report after such a file (144), and the
// lists of offered mail programs (114) and browsers (115).
#pragma once

#include <string>
#include <vector>

#include "boxwidgets/controls.h"
#include "dlg_checks.h"
#include "document.h"
#include "mfc/afxwin.h"
#include "boxmodel/settings.h"

namespace boxkeeper {

// The manager works on the box model throughout.
using namespace boxmodel;

class CBoxSwitchDlg : public CDialog {
 public:
  CBoxSwitchDlg(std::vector<std::string> names, int current, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::string chosen;

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<std::string> names_;
  int current_;
};

// The prompt's text for a box never built.
std::string ExitPromptText(const std::string& boxName);

class CExitPromptDlg : public CDialog {
 public:
  CExitPromptDlg(const std::string& boxName, CWnd* parent);
  BOOL OnInitDialog() override;

 protected:
  afx_msg void OnSchedule();
  afx_msg void OnYes();
  afx_msg void OnNo();
  DECLARE_MESSAGE_MAP()

 private:
  std::string name_;
};

class CBoxDetailDlg : public CDialog {
 public:
  // `nameTaken` is the owning dialog's same-name test.
  CBoxDetailDlg(std::string name, std::string folder, int language, NameTaken nameTaken, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL PreTranslateMessage(MSG* msg) override;
  std::string name, folder;
  int language;

 protected:
  afx_msg void OnBrowse();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  NameTaken nameTaken_;
};

class CImportReportDlg : public CDialog {
 public:
  CImportReportDlg(std::string title, std::string report, CWnd* parent = nullptr);
  BOOL OnInitDialog() override;

 private:
  std::string title_, report_;
};

// One row of the mail-program and browser lists.
struct OfferedRow {
  std::string name;
  int checked = 0;
  DWORD existOptionSet = 0;  // mail programs only
};

// 114 (mail programs, with their settings button) and 115 (browsers).
class COfferedListDlg : public CDialog {
 public:
  COfferedListDlg(bool mailers, CWnd* parent);
  BOOL OnInitDialog() override;
  void OnOK() override;
  std::vector<OfferedRow> rows;
  int current = 0;

 protected:
  afx_msg void OnClick(NMHDR* hdr, LRESULT* result);
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT* result);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  afx_msg void OnSettings();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  bool mailers_;
  CLWExtCheckListCtrl list_;  // ticks its rows itself on a click in the box or on Space
};

void RunSwitchBox(CKVTLDBDoc& doc);
ExitAnswer RunExitPrompt(CInfoBox& box);
void RunMailerSettings(CKVTLDBDoc& doc);
void RunBrowserSelect(CKVTLDBDoc& doc);

}  // namespace boxkeeper
