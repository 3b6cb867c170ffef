// The right pane of the main window: four tabs (WWW, mail, files, communication logs) over the
// plug-in source trees and the log list, with the Add and Delete buttons beside them.
#pragma once

#include <string>

#include "boxwidgets/treectrl.h"
#include "document.h"
#include "mfc/afxwin.h"
#include "user/ownedmenu.h"

namespace boxkeeper {

constexpr UINT kTabId = 998, kBrowserTreeId = 999, kMailTreeId = 991, kFileTreeId = 990, kLogListId = 992;

class CSourceTreeView : public CView {
  DECLARE_DYNCREATE(CSourceTreeView)

 public:
  CKVTLDBDoc* GetDocument() const { return static_cast<CKVTLDBDoc*>(m_pDocument); }
  void OnDraw(CDC*) override {}

  int GetSourceKind() const;
  void SetSourceKind(int kind);
  void GetSelectedPath(CString& text);
  void GetSelectedURL(CString& text);
  int GetSelectedLevel();
  int GetSelectedSameSite();
  int GetItemType(int kind);
  bool CanAddSelection();
  void GetMailUserName(CString& text);
  void GetMailPassword(CString& text);
  void RefreshCurrentTree();
  void ReloadLogList();
  // The selected log row: index (-1 none), name, "x-Log:///" + number, folder.
  int SelectedLogRow(std::string* name, std::string* url, std::string* folder) const;
  // The buttons' enabling, from the application's idle time.
  void UpdateButtons();

  // Which kind of control a window is, for the frame's focus rules.
  bool IsTreeOrList(HWND hwnd) const;
  bool IsButton(HWND hwnd) const { return hwnd == m_add.m_hWnd || hwnd == m_remove.m_hWnd; }
  CTabCtrl& Tabs() { return m_tabs; }
  CLWExtTreeCtrl& Tree(int kind);
  CListCtrl& LogList() { return m_logs; }
  CButton& AddButton() { return m_add; }
  CButton& RemoveButton() { return m_remove; }
  // The visible tree or list.
  CWnd* VisibleControl();
  // The frame's control indices of this view: 3 the tabs, 4 the visible tree or list, 5 Add,
  // 6 Delete; -1 for another window.
  int ControlOf(HWND hwnd);
  HWND ControlWindow(int index);
  // The context menu of the visible kind (130 WWW, 131 mail, 133 file, 132 log) with its add
  // item's state, for the caller to track and destroy.
  pel::user::UniqueMenu PrepareContextMenu();
  void ShowContextMenu(HWND control);
  // Dragging a source onto the box: starts only while the selection can be added; ending it
  // over the box list view's source list (994) runs the add command. EndDrag answers whether
  // it did.
  bool BeginDrag(HWND from);
  bool EndDrag(POINT screen);
  bool Dragging() const { return m_dragging; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  afx_msg void OnMouseMove(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  afx_msg LRESULT OnColours(WPARAM, LPARAM);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  void layout();
  void showKind(int kind);
  void fillLogList();
  void drawButton(LPDRAWITEMSTRUCT draw, int image);
  void drawLogRow(LPDRAWITEMSTRUCT draw);

  CTabCtrl m_tabs;
  CLWExtTreeCtrl m_browsers, m_mailers, m_files;
  bool m_loaded[3] = {false, false, false};
  CListCtrl m_logs;
  bool m_logColumns = false;
  CButton m_add, m_remove;
  CImageList m_tabImages, m_buttonImages;
  int m_kind = -1;
  int m_logRow = -1;
  bool m_dragging = false;
  HWND m_dragFrom = nullptr;
  std::string m_logName, m_logUrl, m_logFolder;
};

}  // namespace boxkeeper
