// Control bars: tool, status and dialog bars.
#pragma once

#include <vector>

#include "mfc/afxctl.h"
#include "mfc/afxframe.h"

// ---- control bars: children of a frame with ids in the bar range, which the frame's layout
// places (the status bar at the bottom, the others at the top). While the application idles
// they ask their frame for the state of each command (ON_UPDATE_COMMAND_UI).

#ifndef ID_SEPARATOR
#define ID_SEPARATOR 0
#endif
// Bar styles: the low word of a bar's Create style (the high word is the window's).
#define CBRS_ALIGN_LEFT 0x1000
#define CBRS_ALIGN_TOP 0x2000
#define CBRS_ALIGN_RIGHT 0x4000
#define CBRS_ALIGN_BOTTOM 0x8000
#define CBRS_ALIGN_ANY 0xF000
#define CBRS_BORDER_LEFT 0x0100
#define CBRS_BORDER_TOP 0x0200
#define CBRS_BORDER_RIGHT 0x0400
#define CBRS_BORDER_BOTTOM 0x0800
#define CBRS_BORDER_ANY 0x0F00
#define CBRS_TOOLTIPS 0x0010
#define CBRS_FLYBY 0x0020
#define CBRS_FLOAT_MULTI 0x0040
#define CBRS_BORDER_3D 0x0080
#define CBRS_HIDE_INPLACE 0x0008
#define CBRS_SIZE_DYNAMIC 0x0004
#define CBRS_SIZE_FIXED 0x0002
#define CBRS_FLOATING 0x0001
#define CBRS_GRIPPER 0x00400000
#define CBRS_ORIENT_HORZ (CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM)
#define CBRS_ORIENT_VERT (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)
#define CBRS_ALL 0x0040FFFF
#define CBRS_NOALIGN 0x00000000
#define CBRS_LEFT (CBRS_ALIGN_LEFT | CBRS_BORDER_RIGHT)
#define CBRS_TOP (CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM)
#define CBRS_RIGHT (CBRS_ALIGN_RIGHT | CBRS_BORDER_LEFT)
#define CBRS_BOTTOM (CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP)
#define SBPS_NORMAL 0x0000
#define SBPS_NOBORDERS 0x0100
#define SBPS_POPOUT 0x0200
#define SBPS_DISABLED 0x04000000
#define SBPS_STRETCH 0x08000000
#define TBBS_BUTTON TBSTYLE_BUTTON
#define TBBS_SEPARATOR TBSTYLE_SEP
#define TBBS_CHECKBOX TBSTYLE_CHECK
#define TBBS_CHECKED (TBSTATE_CHECKED << 8)
#define TBBS_DISABLED 0x0400

class PEL_EXPORT CControlBar : public CWnd {
  DECLARE_DYNAMIC(CControlBar)
 public:
  // Sets the state of the bar's items from `target`'s update handlers.
  virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) = 0;
  // The size the bar takes when laid out along a side (horizontal: top or bottom); `stretch`
  // gives it the whole length. By default the bar's window size.
  virtual CSize CalcFixedLayout(BOOL stretch, BOOL horizontal);
  CFrameWnd* GetDockingFrame() const;
  DWORD GetBarStyle() const { return m_dwStyle; }
  virtual void SetBarStyle(DWORD style) { m_dwStyle = style; }
  // The sides (CBRS_ALIGN_*) the bar may dock at.
  void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
  BOOL IsFloating() const { return (m_dwStyle & CBRS_FLOATING) != 0; }
  BOOL IsDocked() const { return dockOrder_ != 0; }

  DWORD m_dwStyle = 0;      // CBRS_ styles; the alignment is the side the bar sits at
  DWORD m_dwDockStyle = 0;  // where it may dock
  unsigned dockOrder_ = 0;  // when it was docked (0: never), the earlier nearer the frame's edge

 protected:
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM);
  DECLARE_MESSAGE_MAP()
};

class PEL_EXPORT CToolBar : public CControlBar {
  DECLARE_DYNAMIC(CToolBar)
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
  // Images: the bitmap resource, cut into images of the button size (SetSizes; 16 x 15 by
  // default). The buttons are named by SetButtons.
  BOOL LoadBitmap(UINT bitmapId);
  // The tool bar resource of that id: its image size, its buttons in order and the bitmap of
  // the same id. FALSE when the resource or its bitmap is missing or malformed.
  BOOL LoadToolBar(UINT resourceId);
  // Along the top or bottom the buttons make a row; at the left or right a column.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  // CBRS_TOOLTIPS gives the buttons tips: the frame's answer, else the part after '\n' of the
  // command's string. CBRS_FLYBY shows the part before it in the frame's status bar while a
  // tip shows.
  void SetBarStyle(DWORD style) override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 public:
  // Buttons in order; ID_SEPARATOR makes a gap. Images are given in order to the buttons.
  BOOL SetButtons(const UINT* ids, int count);
  void SetSizes(SIZE button, SIZE image);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  UINT GetButtonStyle(int index) const;
  void SetButtonStyle(int index, UINT style);
  void GetButtonInfo(int index, UINT& id, UINT& style, int& image) const;
  void SetButtonInfo(int index, UINT id, UINT style, int image);
  int GetCount() const;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 private:
  SIZE image_{16, 15};
};

// A bar made from a dialog template (a child template); its controls' commands and notices go
// to the frame, and push buttons without a handler there are disabled while the frame idles.
class PEL_EXPORT CDialogBar : public CControlBar {
  DECLARE_DYNAMIC(CDialogBar)
 public:
  BOOL Create(CWnd* parent, LPCSTR templateName, UINT style, UINT id);
  BOOL Create(CWnd* parent, UINT templateId, UINT style, UINT id) {
    return Create(parent, MAKEINTRESOURCEA(templateId), style, id);
  }
  // The template's size; stretched, the whole length of the side.
  CSize CalcFixedLayout(BOOL stretch, BOOL horizontal) override;
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
  CSize m_sizeDefault;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class PEL_EXPORT CStatusBar : public CControlBar {
  DECLARE_DYNAMIC(CStatusBar)
 public:
  BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
  // Panes in order: ID_SEPARATOR gives a pane that stretches (the first one, as a rule); an
  // indicator id shows its string and is as wide as that string.
  BOOL SetIndicators(const UINT* ids, int count);
  int CommandToIndex(UINT id) const;
  UINT GetItemID(int index) const;
  void GetItemRect(int index, LPRECT rect) const;
  BOOL SetPaneText(int index, LPCSTR text, BOOL update = TRUE);
  CString GetPaneText(int index) const;
  void GetPaneText(int index, CString& text) const { text = GetPaneText(index); }
  void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
  void SetPaneInfo(int index, UINT id, UINT style, int width);
  int GetCount() const { return static_cast<int>(panes_.size()); }
  void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  struct Pane {
    UINT id = 0, style = 0;
    int width = 0;
    CString text;
  };
  void Layout();
  std::vector<Pane> panes_;
};
