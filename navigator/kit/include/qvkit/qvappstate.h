// The application state a program built on the kit keeps in its registry profile (the
// product name and its main window's place), the kit's application class, and the kit's MDI
// frame, which stores the window's place when destroyed and asks the application before
// closing.
#pragma once

#include "mfc/afxwin.h"
#include "qvkit/qvprofile.h"

// The application's profile: "SETUP\ProductName" "Detail" and "USER\System\State".
class CQvAppState {
 public:
  CQvAppState() = default;
  virtual ~CQvAppState() = default;
  int Open(const char* path) { return profile_.Open(path); }
  // The profile's answer (the default "PlApplication" when the value is missing).
  int GetProductName(char* buffer, DWORD size);
  int WriteShowCmd(int value) { return Write("ShowCmd", value); }
  int WriteLeft(int value) { return Write("Left", value); }
  int WriteTop(int value) { return Write("Top", value); }
  int WriteWidth(int value) { return Write("Width", value); }
  int WriteHeight(int value) { return Write("Height", value); }
  CQvProfile& Profile() { return profile_; }

 private:
  int Write(const char* name, int value) { return profile_.WriteInt("USER\\System\\State", name, value); }
  CQvProfile profile_;
};

// The kit's application class. Its state lives under `profilePath` of the kit's settings
// (the application's name when none is given).
class CQvWinApp : public CWinApp {
  DECLARE_DYNAMIC(CQvWinApp)

 public:
  explicit CQvWinApp(LPCSTR appName = nullptr, LPCSTR profilePath = nullptr);
  CQvAppState& GetAppState();
  // The title of the kit's message boxes: the product name up to its first blank, kept until
  // the kit ends. Copied only when it is shorter than `size`.
  void GetAppTitle(char* buffer, int size);
  // Whether the main window may close, the end of the application (window destroyed or the
  // session ending), and the answers to the programs' own messages.
  virtual BOOL CanCloseFrame() { return TRUE; }
  virtual void OnAppEnd() {}
  virtual LRESULT OnQueryMultiExec() { return 0; }
  virtual LRESULT OnMultiExec(WPARAM, LPARAM) { return 0; }
  virtual LRESULT OnCustomResourceDll(WPARAM, LPARAM) { return 0; }

 private:
  CQvAppState state_;
  bool stateOpen_ = false;
  CString profilePath_;
};

// The kit's cached printer information is dropped when system settings change; the printing
// code sets how it is released.
void QvSetPrinterCacheRelease(void (*release)());
void QvFreePrinterCache();

#define QV_ID_HELP_FINDER 0xE143
#define QV_ID_CONTEXT_HELP 0xE145
#define QV_ID_HELP 0xE146
#define QV_ID_DEFAULT_HELP 0xE147

class CQvMDIFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CQvMDIFrame)

 public:
  CQvMDIFrame() = default;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The rectangle maximising is limited to (options bit 0).
  virtual void GetLimitRect(RECT* rect) { ::SetRectEmpty(rect); }

  DWORD options_ = 0;
  BOOL swallowNextSysCommand_ = FALSE;
  UINT wheelMessage_ = 0;
  BOOL hasRestoreRect_ = FALSE;
  RECT restoreRect_{0, 0, 0, 0};
  CString helpFile_;

 protected:
  void StoreWindowState();
};
