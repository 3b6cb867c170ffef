// The left pane of the main window: the boxes as large icons, the current box's sources as an
// owner-drawn report, the info bar under both, and the registry poll.
#pragma once

#include "boxlist.h"
#include "dlg_sources.h"
#include "document.h"
#include "mfc/afxwin.h"
#include "user/ownedmenu.h"

namespace boxkeeper {

constexpr UINT kBoxListId = 993, kSourceListId = 994;

// The box's state line and the details button.
class CBoxInfoBar : public CWnd {
 public:
  BOOL Create(CWnd* parent, UINT id);
  void ShowBox(CInfoBox* box, BOOL repaint);
  void ClearBox(BOOL repaint) { ShowBox(nullptr, repaint); }
  CInfoBox* Box() const { return m_box; }
  CButton& Button() { return m_button; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  friend class CKVTLDBView;
  // Enter or '+' on the button clicks it.
  class DetailsButton : public CButton {
   protected:
    afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
    DECLARE_MESSAGE_MAP()
  };
  DetailsButton m_button;
  CInfoBox* m_box = nullptr;
};

class CKVTLDBView : public CView, public DocumentViews, public SourceTreeSelection {
  DECLARE_DYNCREATE(CKVTLDBView)

 public:
  CKVTLDBDoc* GetDocument() const { return static_cast<CKVTLDBDoc*>(m_pDocument); }
  void OnDraw(CDC*) override {}
  void OnInitialUpdate() override;

  // ---- what the document asks of its views
  ViewState State(const CKVTLDBDoc& doc) const override;
  void TitleChanged(const std::string&) override;
  void RefreshLists(int hint) override;
  void BoxAdded(CInfoBox* box) override { AddBoxRow(box->id, FALSE); }
  void BoxRemoved(int boxId) override;
  ExitAnswer ExitPrompt(CInfoBox& box) override;  // dlg_commands.cpp
  void ShowScheduleList() override;
  // The item selected in the source column's visible tree or log list, for the add command.
  bool Selection(TreeSelection* out) override;

  // ---- rows
  void AddBoxRow(int boxId, BOOL select);
  void SelectBoxRow(int boxId);
  void UpdateBoxRowText(int boxId);
  void RemoveRow(CListCtrl& list, int row);  // -1: all rows
  void SelectRow(CListCtrl& list, int row);
  void RedrawBoxRows(int first, int last);
  void RedrawSourceRows(int first, int last);
  void SortBoxes();
  void SortSources(int code);  // 0 keeps the state
  void AddSourceRow(CBoxSource* source, BOOL select);
  void UpdateSourceRow(CBoxSource* source);
  void Layout(int width, int height);
  bool HasSelectedBox() const;
  bool HasSelectedSource() const;
  void EnableDetailsButton();
  bool CanRemoveSource() const;
  // One round of the poll (timer 311).
  void Poll();
  // The context menu of a list (menu 129 for the boxes, 134 for the sources) with its items'
  // states, for the caller to track and destroy; null for another window.
  pel::user::UniqueMenu PrepareContextMenu(HWND list);
  // At a screen point, or from the keyboard (`keyboard`) at the focused row's centre.
  void ShowContextMenu(HWND list, POINT screen, bool keyboard);

  // The panes in keyboard order: 0 the box list, 1 the details button, 2 the source list.
  int PaneOf(HWND hwnd) const;
  HWND PaneWindow(int pane) const;
  // The pane after (or before) `pane`, the details button skipped while disabled; -1 past the
  // ends. From -1 forward the first, backward the last.
  int NextPane(int pane, bool forward) const;

  CListCtrl& BoxList() { return m_boxes; }
  CListCtrl& SourceList() { return m_sources; }
  CBoxInfoBar& InfoBar() { return m_info; }
  const SourceSort& Sort() const { return m_sort; }
  // The text a source cell shows at the given width in the list's font.
  std::string CellText(const std::string& text, int width);

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint pt);
  afx_msg LRESULT OnColours(WPARAM, LPARAM);
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  DECLARE_MESSAGE_MAP()

 private:
  void fillBoxRows();
  void fillSourceRows();
  void drawSourceRow(LPDRAWITEMSTRUCT draw);
  int rowOfBox(int boxId) const;

  CListCtrl m_boxes, m_sources;
  CBoxInfoBar m_info;
  CImageList m_large, m_small;
  int m_widths[3] = {-1, -1, -1};
  SourceSort m_sort;
  bool m_shown = false;
  HFONT m_font = nullptr;
};

}  // namespace boxkeeper
