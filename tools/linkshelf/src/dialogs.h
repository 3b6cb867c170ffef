// The site and folder dialogs: the caller fills the members before DoModal and reads them
// after OK.
#pragma once

#include "linkcollection/linkcollection.h"
#include "mfc/afxdlg.h"
#include "mfc/afxfdlg.h"

class CSiteDlg : public CDialog {
 public:
  enum { IDD = 127 };
  static constexpr UINT kTitle = 1027, kUrl = 1036, kLevel = 1037, kSpin = 1038, kSummary = 1039, kSameSite = 1040;
  // mode 1 adds, 2 changes.
  CSiteDlg(int mode, CWnd* parent);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  // The record the values give: a level outside 1 to 99 becomes 1, the parent flag is the
  // opposite of the same-site flag.
  CSiteInfo Record() const;

  CString title, url, summary;
  int level = 1;
  BOOL sameSite = TRUE;

 private:
  void TakeValues();
  int mode_;
};

class CFolderDlg : public CDialog {
 public:
  enum { IDD = 31026 };
  static constexpr UINT kName = 1027;
  CFolderDlg(int mode, CWnd* parent);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  CString name;

 private:
  int mode_;
};

class CFindItemDlg : public CDialog {
 public:
  enum { IDD = 135 };
  static constexpr UINT kText = 1027;
  explicit CFindItemDlg(CWnd* parent);
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;

  CString text;
};

// The about box (dialog 100).
class CAboutDlg : public CDialog {
 public:
  enum { IDD = 100 };
  explicit CAboutDlg(CWnd* parent) : CDialog(IDD, parent) {}
};

// The file dialog that chooses the default collection: its OK button reads "指定(&O)".
class CCustomFileDialog : public CFileDialog {
 public:
  using CFileDialog::CFileDialog;

 protected:
  void OnInitDone() override;
};

// The help topics of the dialogs.
inline constexpr UINT kHelpMain = 3017, kHelpSiteAdd = 3018, kHelpFolderAdd = 3019, kHelpSiteChange = 3020,
                      kHelpFolderChange = 3021, kHelpFind = 3069;

// Opens edit 1027's input method while it has the focus and closes it after.
void SetNameInputMethod(HWND dialog, UINT notification, HWND edit);
