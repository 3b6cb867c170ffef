// The application object and the program's entry.
#pragma once

#include "mfc/afxdocv.h"

// ---- the application

// What the command line asks of a document program: ParseParam sees each argument, a flag
// ("/x" or "-x") without its sign.
class PEL_EXPORT CCommandLineInfo : public CObject {
 public:
  enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppUnregister, FileNothing = -1 } m_nShellCommand = FileNew;
  virtual ~CCommandLineInfo() = default;
  virtual void ParseParam(LPCSTR param, BOOL flag, BOOL last);

  BOOL m_bShowSplash = TRUE;
  BOOL m_bRunEmbedded = FALSE;
  BOOL m_bRunAutomated = FALSE;
  CString m_strFileName;
  CString m_strPrinterName;
  CString m_strDriverName;
  CString m_strPortName;
};

class PEL_EXPORT CWinApp : public CWinThread {
  DECLARE_DYNAMIC(CWinApp)
 public:
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;

  // Runs before InitInstance; FALSE ends the program.
  virtual BOOL InitApplication() { return TRUE; }
  BOOL InitInstance() override { return TRUE; }
  int Run() override;
  // The arguments after the program's name (m_lpCmdLine, or the program's own arguments).
  void ParseCommandLine(CCommandLineInfo& info);
  // New or open document as the line asked; FALSE when the program should end.
  BOOL ProcessShellCommand(CCommandLineInfo& info);
  // Nothing to do here: controls are always drawn in three dimensions, and there is no
  // recent-file list.
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }
  void LoadStdProfileSettings(UINT maxMru = 4) { (void)maxMru; }
  int ExitInstance() override;
  BOOL OnIdle(LONG count) override;
  // Gives the message to the permanent windows from its own up to the top, then to the thread.
  BOOL PreTranslateMessage(MSG* msg) override;
  virtual int DoMessageBox(LPCSTR text, UINT type, UINT helpId);

  // Profile settings: values of the key "<section>" under HKEY_CURRENT_USER, "Software",
  // the registry key and the application's name (without a registry key, "Software" and the
  // application's name).
  void SetRegistryKey(LPCSTR key);
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  CString GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
  // Null entry: deletes the section; null value: deletes the entry.
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);
  BOOL GetProfileBinary(LPCSTR section, LPCSTR entry, BYTE** data, UINT* bytes);
  BOOL WriteProfileBinary(LPCSTR section, LPCSTR entry, const BYTE* data, UINT bytes);
  HKEY GetAppRegistryKey();
  HKEY GetSectionKey(LPCSTR section);

  void AddDocTemplate(CDocTemplate* docTemplate);
  POSITION GetFirstDocTemplatePosition() const { return m_templateList.GetHeadPosition(); }
  CDocTemplate* GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
  }
  virtual CDocument* OpenDocumentFile(LPCSTR path);
  void OnFileNew();
  void OnAppExit();
  BOOL SaveAllModified();
  void CloseAllDocuments(BOOL endSession);

  HINSTANCE m_hInstance = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  int m_nCmdShow = SW_SHOWNORMAL;
  LPCSTR m_pszAppName = nullptr;
  LPCSTR m_pszRegistryKey = nullptr;
  LPCSTR m_pszProfileName = nullptr;
  LPCSTR m_pszExeName = nullptr;

 private:
  CString appName_, registryKey_;
  CPtrList m_templateList;
};

PEL_EXPORT CWinApp* AfxGetApp();
PEL_EXPORT CWnd* AfxGetMainWnd();
PEL_EXPORT LPCSTR AfxGetAppName();
// The application's message box (titled with the application's name, owned by its main window).
PEL_EXPORT int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
PEL_EXPORT int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = (UINT)-1);
// Runs the application object: InitInstance, then Run (or ExitInstance when it fails).
// No controls are hosted through COM here; kept for the programs' start-up.
inline void AfxEnableControlContainer() {}
PEL_EXPORT int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR cmdLine, int cmdShow);

// Nothing is shown while waiting here; the class keeps the programs' shape.
class CWaitCursor {
 public:
  CWaitCursor() {}
  ~CWaitCursor() {}
  void Restore() {}
};
