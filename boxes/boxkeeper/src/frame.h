// The manager's windows: the application object with its start-up, the main frame of class
// "boxkeeper" with menu 128, and the document's view. The program holds the one application
// object; the tests make their own.
#pragma once

#include "document.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// The bar position the frame greys as a whole.
inline constexpr int kScheduleMenuPosition = 3;

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The menu's states are brought up to date before a key can give a command.
  BOOL PreTranslateMessage(MSG* msg) override;
  // A menu or key command whose item is disabled is dropped.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  // Runs the enabling rules over the items of `menu` (not into its pop-ups).
  void UpdateMenuItems(HMENU menu);
  // The whole bar: every pop-up's items and the schedule menu's own state.
  void UpdateMenuBar();

 protected:
  afx_msg LRESULT OnComeForward(WPARAM, LPARAM);
  afx_msg LRESULT OnInitMenu(WPARAM, LPARAM);
  afx_msg LRESULT OnInitMenuPopup(WPARAM, LPARAM);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnAbout();
  afx_msg void OnExit();
  DECLARE_MESSAGE_MAP()

 private:
  CKVTLDBDoc* Document();
  void UpdateScheduleMenu();
  static UINT forward_;
};

// The box list and source views of the frame come with the main-frame work; until then the
// one view shows nothing.
class CKVTLDBView : public CView {
  DECLARE_DYNCREATE(CKVTLDBView)

 public:
  void OnDraw(CDC*) override {}
};

class FrameViews : public DocumentViews {
 public:
  void TitleChanged(const std::string&) override {}
  ExitAnswer ExitPrompt(CInfoBox& box) override;
  void ShowScheduleList() override;
};

class CKVTLDBApp : public CWinApp {
 public:
  CKVTLDBApp() : CWinApp("boxkeeper") {}
  // Registers the window class "boxkeeper", which a second start looks for.
  BOOL InitApplication() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

 private:
  FrameViews views_;
};

}  // namespace boxkeeper
