// The manager's windows: the application object with its start-up, the main frame of class
// "boxkeeper" with menu 128, and the document's view. The program holds the one application
// object; the tests make their own.
#pragma once

#include <vector>

#include "document.h"
#include "framelayout.h"
#include "mfc/afxwin.h"

namespace boxkeeper {

// The bar position the frame greys as a whole.
inline constexpr int kScheduleMenuPosition = 3;

class CKVTLDBView;
class CSourceTreeView;

// The two-column splitter: a drag keeps each column at its minimum width, and snaps shut at
// the right edge so that the drag can close the source column.
class CSpritterWndHFDB : public CSplitterWnd {
 public:
  void SetMinimumWidth(int column, int width);
  int MinimumWidth(int column) const;
  // The left edge the bar may take when dragged to `left`.
  int LimitBar(int left) const;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnMouseMove(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  std::vector<int> m_minimums;
  int m_grab = 0;     // where in the bar the drag began
  HWND m_focus = nullptr;  // the focus before the drag
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)

 public:
  BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
  // The first showing takes the stored placement and the source column.
  void ActivateFrame(int cmdShow = -1) override;
  // The program's title first, then the document's.
  void OnUpdateFrameTitle(BOOL addToTitle) override;
  // The frame's own commands come before the document's rules.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

  CKVTLDBView* BoxView() const;
  CSourceTreeView* SourceView() const;
  CSpritterWndHFDB& Splitter() { return m_splitter; }
  CStatusBar& StatusBar() { return m_status; }
  CToolBar& ToolBar() { return m_toolbar; }
  bool IsSourceColumnShown() const;
  void ShowSourceColumn();
  void HideSourceColumn();
  // The stored window rectangle and state (the default rectangle and 0 when none count).
  void GetStoredPlacement(RECT* rect, BOOL* maximized) const;
  // Places the window by the stored values once; later calls do nothing.
  void TakeStoredPlacement();
  void UpdateScheduleMenu();
  // The control index of a window (0 to 6, -1 anything else), kept as the last focused one.
  int GetControlIndex(HWND hwnd);
  HWND ControlWindow(int index) const;
  // Tab and Shift+Tab across both panes as if they were one dialog.
  void MoveFocus(bool forward);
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
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg LRESULT OnLinkEditor(WPARAM, LPARAM);
  afx_msg LRESULT OnLinkEditorExited(WPARAM, LPARAM);
  afx_msg LRESULT OnIdleUpdate(WPARAM, LPARAM);
  afx_msg void OnSourceColumn();
  afx_msg void OnUpdateSourceColumn(CCmdUI* ui);
  afx_msg void OnSourceKind(UINT id);
  afx_msg void OnNextControl() { MoveFocus(true); }
  afx_msg void OnPreviousControl() { MoveFocus(false); }
  afx_msg void OnContextCommand();
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnUpdateSourceKind(CCmdUI* ui);
  afx_msg void OnDestroy();
  afx_msg void OnAbout();
  afx_msg void OnExit();
  DECLARE_MESSAGE_MAP()

 private:
  CKVTLDBDoc* Document();
  void saveState();
  static UINT forward_;
  CSpritterWndHFDB m_splitter;
  CStatusBar m_status;
  CToolBar m_toolbar;
  int m_leftWidth = -1;  // the left column's width to restore
  int m_lastControl = -1;
  HWND m_savedFocus = nullptr;  // the focus while the frame is inactive
  bool m_placed = false, m_shownOnce = false;
};

class CKVTLDBApp : public CWinApp {
 public:
  CKVTLDBApp() : CWinApp("boxkeeper") {}
  // Registers the window class "boxkeeper", which a second start looks for.
  BOOL InitApplication() override;
  BOOL InitInstance() override;
  int ExitInstance() override;
};

}  // namespace boxkeeper
