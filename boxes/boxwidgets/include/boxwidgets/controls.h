// The refined controls of the manager's and the wizard's dialogs: a report list with a check
// box per row, a combo box whose drop-down list grows to its widest entry, a list box whose
// horizontal extent follows its widest entry, and a label that shows a path shortened to fit.
// A dialog attaches them to its controls by subclassing.
#pragma once

#include <string>

#include "gdi/owned.h"
#include "mfc/afxwin.h"

// A report list whose check column shows a 13 x 13 box; a row's check cell holds "" (off) or
// the byte 0x01 (on). The parent hands WM_DRAWITEM of the list to ReflectDrawItem.
class PEL_EXPORT CLWExtCheckListCtrl : public CListCtrl {
  DECLARE_DYNAMIC(CLWExtCheckListCtrl)

 public:
  CLWExtCheckListCtrl();
  ~CLWExtCheckListCtrl() override;

  int InsertColumn(int index, const LVCOLUMNA* column);
  int InsertColumn(int index, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int index);
  int GetCheck(int row) const;
  void SetCheck(int row, BOOL checked);
  void toggleCheck(int row);
  virtual void DrawItem(LPDRAWITEMSTRUCT draw);
  // For the parent's WM_DRAWITEM: draws the row when the item is a check list; FALSE otherwise.
  static BOOL ReflectDrawItem(LPDRAWITEMSTRUCT draw);

  int m_columns = 0;
  int m_checkColumn = -1;
  int m_checkLeft = 0;

 protected:
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  DECLARE_MESSAGE_MAP()

 private:
  pel::win32::UniqueLibrary m_library;  // goes after the bitmaps loaded from it
  pel::gdi::UniqueBitmap m_unchecked, m_checked;
};

// The width rules shared by the combo box and the list box: `max` is the widest entry in the
// control's font, applied through Apply.
class PEL_EXPORT CHFExtComboBox : public CComboBox {
  DECLARE_DYNAMIC(CHFExtComboBox)

 public:
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  // The drop-down list is as wide as `width` plus the frame and a vertical scroll bar.
  int SetDroppedWidth(int width);
  int GetDroppedWidth() const;
  void Initialize();
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  int getTextPixelLength();
  int getTextPixelLength(int index);
  int getTextPixelLength(LPCSTR text);
  int getTextPixelLength(LPCSTR text, int length);

  int m_max = 0;

 private:
  void recompute();
};

class PEL_EXPORT CHFExtListBox : public CListBox {
  DECLARE_DYNAMIC(CHFExtListBox)

 public:
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE);
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags);
  int getTextPixelLength();
  int getTextPixelLength(int index);
  int getTextPixelLength(LPCSTR text);
  int getTextPixelLength(LPCSTR text, int length);

  int m_max = 0;

 private:
  void apply() { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(m_max)); }
  void recompute();
};

// A label that keeps the full path and shows it shortened to its width.
class PEL_EXPORT CHFFileStatic : public CStatic {
  DECLARE_DYNAMIC(CHFFileStatic)

 public:
  void SetWindowTextA(LPCSTR text);
  int GetWindowTextA(LPSTR buffer, int size) const;
  void GetWindowTextA(CString& text) const { text = m_full.c_str(); }
  int GetWindowTextLengthA() const { return static_cast<int>(m_full.size()); }
  const std::string& Path() const { return m_full; }

 private:
  std::string m_full;
};
