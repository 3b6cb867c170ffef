// The manager's options dialog, the Internet options sheet with its four pages and the manual
// proxy dialog, and the help, home-page and tutorial commands. The stored values and the rules
// of the fields live in keeperdata; these classes are the windows over them.
#pragma once

#include <string>

#include "boxwidgets/controls.h"
#include "document.h"
#include "keeperdata/inetoptions.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// Dialog 141.
class COptionsDlg : public CDialog {
 public:
  explicit COptionsDlg(CWnd* parent = nullptr) : CDialog(141, parent) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;

  CString m_folder, m_extensions;
  UINT m_cacheKB = 0;

 protected:
  afx_msg void OnFolderChange();
  afx_msg void OnBrowse();
  afx_msg void OnHelp();
  afx_msg void OnSpin(NMHDR* note, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  bool ready_ = false;  // the fields are loaded: an edit may exchange them all
};

// Dialog 31025, over the access manager the sheet holds.
class CProxyManualDlg : public CDialog {
 public:
  explicit CProxyManualDlg(keeperdata::AccessDesk* desk, CWnd* parent = nullptr)
      : CDialog(31025, parent), desk_(desk) {}
  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  keeperdata::AccessDesk* desk_;
};

class CINOptionSheet;

class CINOptionPageCommon : public CPropertyPage {
 public:
  CINOptionPageCommon(CINOptionSheet* sheet, int number, UINT templateId)
      : CPropertyPage(templateId), sheet_(sheet), number_(number) {}
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override { return TRUE; }
  // The sheet saves once, through the page that is current.
  BOOL OnApply() override;
  int number() const { return number_; }
  // Fills the page from the stored values when it is first shown.
  virtual void Fill() {}
  virtual void UpdateEnabling() {}

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void Enable(int id, bool on) {
    if (HWND h = ::GetDlgItem(m_hWnd, id)) ::EnableWindow(h, on);
  }
  std::string Text(int id) const;
  keeperdata::AccessDesk& desk();
  CINOptionSheet* sheet_;
  int number_;
};

class CINOptionPage1 : public CINOptionPageCommon {
 public:
  explicit CINOptionPage1(CINOptionSheet* sheet) : CINOptionPageCommon(sheet, 1, 31018) {}
  void Fill() override;
  void UpdateEnabling() override;
  int Mode() const;
  void Save();

 protected:
  afx_msg void OnMode();
  afx_msg void OnManual();
  afx_msg void OnReload();
  DECLARE_MESSAGE_MAP()
};

class CINOptionPage2 : public CINOptionPageCommon {
 public:
  explicit CINOptionPage2(CINOptionSheet* sheet) : CINOptionPageCommon(sheet, 2, 31019) {}
  void Fill() override;
  void UpdateEnabling() override;
  int Mode() const;
  // Step 1 of saving: false keeps the sheet open on this page.
  bool CheckFolder();
  void Save();
  std::string loadedFolder;

 protected:
  afx_msg void OnMode();
  afx_msg void OnBrowse();
  afx_msg void OnDeleteAll();
  afx_msg void OnRestore();
  afx_msg void OnNumberChange(UINT id);
  afx_msg void OnNumberLeave(UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  void Reclamp(UINT id, std::string (*rule)(const std::string&, keeperdata::SpinRange));
  bool clamping_ = false;
};

class CINOptionPage3 : public CINOptionPageCommon {
 public:
  explicit CINOptionPage3(CINOptionSheet* sheet) : CINOptionPageCommon(sheet, 3, 31020) {}
  void Fill() override;
  void Save();
};

class CINOptionPage4 : public CINOptionPageCommon {
 public:
  explicit CINOptionPage4(CINOptionSheet* sheet) : CINOptionPageCommon(sheet, 4, 31021) {}
  void Fill() override;
  void UpdateEnabling() override;
  void Save();

 protected:
  afx_msg void OnNoDial();
  afx_msg void OnDial();
  afx_msg void OnTimerDialup();
  afx_msg void OnEntry();
  afx_msg void OnUserChange();
  afx_msg void OnPasswordChange();
  DECLARE_MESSAGE_MAP()

 private:
  void LoadEntries();
  void ShowCredentials();
  void Cut(int id, std::string (*cut)(const std::string&));
  bool entriesLoaded_ = false;
  bool cutting_ = false;
  CHFExtComboBox entries_;  // 1072: its list as wide as the widest entry
};

class CINOptionSheet : public CPropertySheet {
 public:
  explicit CINOptionSheet(CWnd* parent = nullptr);
  ~CINOptionSheet() override;
  // Once, when the sheet's window exists: the buttons' texts and the access manager's cache.
  void SheetCreated();
  // OK: false keeps the sheet open.
  bool Save();

  keeperdata::AccessDesk desk;
  CINOptionPage1 page1{this};
  CINOptionPage2 page2{this};
  CINOptionPage3 page3{this};
  CINOptionPage4 page4{this};
  bool shown[4] = {false, false, false, false};
  int current = 1;
  bool mayClose = true;

 private:
  bool created_ = false;
};

// The commands.
void RunOptionsCommand(CKVTLDBDoc& doc);
void RunInternetOptionsCommand();
void RunHelpCommand();
void RunScreenHelpCommand();
void RunHomePageCommand();
void RunTutorialCommand();

}  // namespace boxkeeper
