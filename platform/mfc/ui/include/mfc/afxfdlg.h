// The file dialogs.
#pragma once

#include <vector>

#include "mfc/afxdlg.h"

// ---- the file dialogs

// The open or save dialog over GetOpenFileNameA / GetSaveFileNameA. The filter is given as
// "name|pattern|name|pattern||" (the bars become the NUL separators the dialog reads).
class PEL_EXPORT CFileDialog : public CDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL openDialog, LPCSTR defExt = nullptr, LPCSTR fileName = nullptr,
                       DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                       CWnd* parent = nullptr);
  ~CFileDialog() override;
  // IDOK with the chosen name, else IDCANCEL: CommDlgExtendedError is 0 when the user
  // cancelled, an error such as FNERR_BUFFERTOOSMALL when the dialog could not run or the
  // names did not fit.
  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // The chosen names one after another (one name unless several were chosen).
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  OPENFILENAMEA m_ofn{};
  BOOL m_bOpenFileDialog;

 protected:
  // Steps of the shown dialog, unless the caller gave a hook of its own: shown, a file picked,
  // another folder entered, another type chosen; OnFileNameOK answering TRUE keeps the dialog
  // open (the chosen names are in place by then).
  virtual void OnInitDone() {}
  virtual void OnFileNameChange() {}
  virtual void OnFolderChange() {}
  virtual void OnTypeChange() {}
  virtual BOOL OnFileNameOK() { return FALSE; }

 private:
  static UINT_PTR CALLBACK HookProc(HWND hook, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND shown_ = nullptr;  // the dialog while it shows
  const char* Names() const;
  size_t NamesSize() const;
  std::vector<char> file_, title_, filter_;
  CString defExt_;
};
