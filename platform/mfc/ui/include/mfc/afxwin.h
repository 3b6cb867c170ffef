// The window classes of the class library: the application object, windows with message
// maps, dialogs with data exchange, the control wrappers, frames, and the document/view set
// of a single-document program.
//
// Message maps name handlers bare, as the 4.2 library did (ON_COMMAND(IDOK, OnOK)); each
// ON_WM_ entry calls the handler of that name with the message's arguments unpacked, and the
// base versions of CWnd pass the message on to the default procedure. A window object is
// found from its handle while it lives (CWnd::FromHandlePermanent); FromHandle gives a
// temporary wrapper for handles that have none, freed once their window is gone. A temporary
// wrapper of a control is of the control's class (CButton for a button, CComboBox for a combo
// box, ...), so the usual cast of GetDlgItem's answer to that class is sound.
#pragma once

#include <vector>

#include "mfc/afx.h"
#include "mfc/msgmap.h"
#include "user/commctrl.h"
#include "user/commdlg.h"
#include "user/dialogs.h"
#include "user/menus.h"

// Notifications travel with this header (WM_NOTIFY).
#ifndef NM_FIRST
typedef struct tagNMHDR {
  HWND hwndFrom;
  UINT_PTR idFrom;
  UINT code;
} NMHDR, *LPNMHDR;
#endif

class CCmdTarget;
class CCmdUI;
class CWnd;
class CDC;
class CDocument;
class CView;
class CFrameWnd;
class CDocTemplate;
class CScrollBar;
class CTabCtrl;

// ---- geometry

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  CSize(SIZE s) : SIZE(s) {}
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
  bool operator==(const RECT& o) const { return ::EqualRect(this, &o) != FALSE; }
};

// ---- device contexts (thin: painting code mostly calls the GDI with m_hDC)

class PEL_EXPORT CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC() = default;
  ~CDC() override;
  // A temporary wrapper for the painting of one message.
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc) {
    m_hDC = dc;
    return dc != nullptr;
  }
  HDC Detach() {
    HDC d = m_hDC;
    m_hDC = nullptr;
    return d;
  }
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  BOOL TextOut(int x, int y, const CString& text) {
    return ::TextOutA(m_hDC, x, y, text, text.GetLength());
  }
  int DrawText(const CString& text, LPRECT rect, UINT format) {
    return ::DrawTextA(m_hDC, text, text.GetLength(), rect, format);
  }
  CSize GetTextExtent(const CString& text) const {
    SIZE s{0, 0};
    ::GetTextExtentPoint32A(m_hDC, text, text.GetLength(), &s);
    return CSize(s);
  }
  void FillRect(LPCRECT rect, HBRUSH brush) { ::FillRect(m_hDC, rect, brush); }
  void FillSolidRect(LPCRECT rect, COLORREF color);
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  CPoint MoveTo(int x, int y) {
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return CPoint(old);
  }
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }

  HDC m_hDC = nullptr;
};

class PEL_EXPORT CPaintDC : public CDC {
  DECLARE_DYNAMIC(CPaintDC)
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};
  HWND m_hWnd;
};

class PEL_EXPORT CClientDC : public CDC {
  DECLARE_DYNAMIC(CClientDC)
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;
  HWND m_hWnd;
};

// ---- message maps

#define ON_CONTROL(code, id, fn) PEL_MSG_ENTRY(WM_COMMAND, code, id, id, p_->fn())
#define ON_CONTROL_RANGE(code, first, last, fn) \
  PEL_MSG_ENTRY(WM_COMMAND, code, first, last, p_->fn(LOWORD(c_.wParam)))
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_NOTIFY(code, id, fn)                                   \
  PEL_MSG_ENTRY(WM_NOTIFY, (WORD)(code), id, id,                 \
                p_->fn(static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.extra)->pResult))
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                       \
  PEL_MSG_ENTRY(WM_NOTIFY, (WORD)(code), first, last,                                               \
                p_->fn((UINT) static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR->idFrom,                   \
                       static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.extra)->pResult))

#define PEL_PT(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))
#define ON_WM_CREATE() PEL_MSG_ENTRY(WM_CREATE, 0, 0, 0, c_.result = p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)))
#define ON_WM_DESTROY() PEL_MSG_ENTRY(WM_DESTROY, 0, 0, 0, p_->OnDestroy())
#define ON_WM_NCDESTROY() PEL_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, p_->OnNcDestroy())
#define ON_WM_CLOSE() PEL_MSG_ENTRY(WM_CLOSE, 0, 0, 0, p_->OnClose())
#define ON_WM_PAINT() PEL_MSG_ENTRY(WM_PAINT, 0, 0, 0, p_->OnPaint())
#define ON_WM_ERASEBKGND() \
  PEL_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, c_.result = p_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam))))
#define ON_WM_SIZE() \
  PEL_MSG_ENTRY(WM_SIZE, 0, 0, 0, p_->OnSize((UINT)c_.wParam, (short)LOWORD(c_.lParam), (short)HIWORD(c_.lParam)))
#define ON_WM_MOVE() PEL_MSG_ENTRY(WM_MOVE, 0, 0, 0, p_->OnMove((short)LOWORD(c_.lParam), (short)HIWORD(c_.lParam)))
#define ON_WM_TIMER() PEL_MSG_ENTRY(WM_TIMER, 0, 0, 0, p_->OnTimer((UINT_PTR)c_.wParam))
#define ON_WM_SHOWWINDOW() PEL_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, p_->OnShowWindow((BOOL)c_.wParam, (UINT)c_.lParam))
#define ON_WM_ENABLE() PEL_MSG_ENTRY(WM_ENABLE, 0, 0, 0, p_->OnEnable((BOOL)c_.wParam))
#define ON_WM_ACTIVATE()                                                                              \
  PEL_MSG_ENTRY(WM_ACTIVATE, 0, 0, 0,                                                                \
                p_->OnActivate(LOWORD(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)), \
                               (BOOL)HIWORD(c_.wParam)))
#define ON_WM_SETFOCUS() PEL_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, p_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))))
#define ON_WM_KILLFOCUS() \
  PEL_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, p_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))))
#define ON_WM_LBUTTONDOWN() PEL_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, p_->OnLButtonDown((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_LBUTTONUP() PEL_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, p_->OnLButtonUp((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_LBUTTONDBLCLK() \
  PEL_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, p_->OnLButtonDblClk((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_RBUTTONDOWN() PEL_MSG_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, p_->OnRButtonDown((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_RBUTTONUP() PEL_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, p_->OnRButtonUp((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_MOUSEMOVE() PEL_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, p_->OnMouseMove((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_KEYDOWN() \
  PEL_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0, p_->OnKeyDown((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
#define ON_WM_KEYUP() PEL_MSG_ENTRY(WM_KEYUP, 0, 0, 0, p_->OnKeyUp((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
#define ON_WM_CHAR() PEL_MSG_ENTRY(WM_CHAR, 0, 0, 0, p_->OnChar((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
#define ON_WM_HSCROLL()                                                                                  \
  PEL_MSG_ENTRY(WM_HSCROLL, 0, 0, 0,                                                                    \
                p_->OnHScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                      \
                              reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)))))
#define ON_WM_VSCROLL()                                                                                  \
  PEL_MSG_ENTRY(WM_VSCROLL, 0, 0, 0,                                                                    \
                p_->OnVScroll(LOWORD(c_.wParam), HIWORD(c_.wParam),                                      \
                              reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)))))
// Every WM_CTLCOLOR... message, with nCtlColor = CTLCOLOR_MSGBOX .. CTLCOLOR_STATIC.
#define ON_WM_CTLCOLOR()                                                                            \
  PEL_MSG_ENTRY(WM_CTLCOLOR, 0, 0, 0,                                                               \
                c_.result = reinterpret_cast<LRESULT>(p_->OnCtlColor(                               \
                    CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam)),                              \
                    CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)), (UINT)(uintptr_t)c_.extra)))
#define ON_WM_DRAWITEM() \
  PEL_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0, p_->OnDrawItem((int)c_.wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)); c_.result = TRUE)
#define ON_WM_MEASUREITEM()                                                                   \
  PEL_MSG_ENTRY(WM_MEASUREITEM, 0, 0, 0,                                                      \
                p_->OnMeasureItem((int)c_.wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)); \
                c_.result = TRUE)
#define ON_WM_SYSCOMMAND() PEL_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, p_->OnSysCommand((UINT)c_.wParam, c_.lParam))
#define ON_WM_GETMINMAXINFO() \
  PEL_MSG_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, p_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)))
#define ON_WM_SETCURSOR()                                                                                         \
  PEL_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                           \
                c_.result = p_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), LOWORD(c_.lParam), \
                                            HIWORD(c_.lParam)))
#define ON_WM_COPYDATA()                                                                                   \
  PEL_MSG_ENTRY(WM_COPYDATA, 0, 0, 0,                                                                     \
                c_.result = p_->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)),           \
                                           reinterpret_cast<COPYDATASTRUCT*>(c_.lParam)))
#define ON_WM_CONTEXTMENU() \
  PEL_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, p_->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), PEL_PT(c_.lParam)))
#define ON_WM_INITMENU() PEL_MSG_ENTRY(WM_INITMENU, 0, 0, 0, p_->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam))))
#define ON_WM_INITMENUPOPUP()                                                                               \
  PEL_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0,                                                                 \
                p_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam)), LOWORD(c_.lParam), \
                                    (BOOL)HIWORD(c_.lParam)))
#define ON_WM_MENUSELECT() \
  PEL_MSG_ENTRY(WM_MENUSELECT, 0, 0, 0, p_->OnMenuSelect(LOWORD(c_.wParam), HIWORD(c_.wParam), reinterpret_cast<HMENU>(c_.lParam)))
#define ON_WM_QUERYENDSESSION() PEL_MSG_ENTRY(WM_QUERYENDSESSION, 0, 0, 0, c_.result = p_->OnQueryEndSession())
#define ON_WM_ENDSESSION() PEL_MSG_ENTRY(WM_ENDSESSION, 0, 0, 0, p_->OnEndSession((BOOL)c_.wParam))

#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- menus

// A menu handle's object. One made by CreateMenu, CreatePopupMenu or LoadMenu destroys its menu
// with it; FromHandle gives a temporary wrapper that never does (dropped once the menu is gone).
class PEL_EXPORT CMenu : public CObject {
  DECLARE_DYNAMIC(CMenu)
 public:
  CMenu() = default;
  ~CMenu() override;
  static CMenu* FromHandle(HMENU menu);
  static void DeleteTempMap();
  BOOL Attach(HMENU menu);
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }
  operator HMENU() const { return m_hMenu; }
  BOOL CreateMenu() { return Attach(::CreateMenu()); }
  BOOL CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
  BOOL LoadMenu(UINT id);
  BOOL DestroyMenu();

  UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
  UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }
  UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(m_hMenu, item, flags); }
  int GetMenuString(UINT item, CString& text, UINT flags) const;
  CMenu* GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) { return ::AppendMenuA(m_hMenu, flags, id, text); }
  BOOL InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::InsertMenuA(m_hMenu, position, flags, id, text);
  }
  BOOL ModifyMenu(UINT position, UINT flags, UINT_PTR id = 0, LPCSTR text = nullptr) {
    return ::ModifyMenuA(m_hMenu, position, flags, id, text);
  }
  BOOL RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(m_hMenu, position, flags); }
  BOOL DeleteMenu(UINT position, UINT flags) { return ::DeleteMenu(m_hMenu, position, flags); }
  UINT EnableMenuItem(UINT item, UINT enable) { return static_cast<UINT>(::EnableMenuItem(m_hMenu, item, enable)); }
  UINT CheckMenuItem(UINT item, UINT check) { return static_cast<UINT>(::CheckMenuItem(m_hMenu, item, check)); }
  BOOL CheckMenuRadioItem(UINT first, UINT last, UINT item, UINT flags) {
    return ::CheckMenuRadioItem(m_hMenu, first, last, item, flags);
  }
  BOOL GetMenuItemInfo(UINT item, LPMENUITEMINFOA info, BOOL byPosition = FALSE) {
    return ::GetMenuItemInfoA(m_hMenu, item, byPosition, info);
  }
  BOOL SetMenuItemInfo(UINT item, LPCMENUITEMINFOA info, BOOL byPosition = FALSE) {
    return ::SetMenuItemInfoA(m_hMenu, item, byPosition, info);
  }
  BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rect = nullptr);

  HMENU m_hMenu = nullptr;
};

// The user-interface state of one command: a control of a dialog, an item of a bar, or an item
// of a menu (m_pMenu and the item's position m_nIndex; m_pSubMenu when the item opens a pop-up,
// whose state the first command of that pop-up decides).
class PEL_EXPORT CCmdUI {
 public:
  virtual ~CCmdUI() = default;
  virtual void Enable(BOOL on = TRUE);
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE);
  virtual void SetText(LPCSTR text);
  // Runs the target's update handler; without one, disables the item when the target has no
  // command handler either and `disableIfNoHandler` is set. TRUE when a handler ran.
  BOOL DoUpdate(CCmdTarget* target, BOOL disableIfNoHandler);
  void ContinueRouting() { m_bContinueRouting = TRUE; }

  UINT m_nID = 0;
  UINT m_nIndex = 0;
  CWnd* m_pOther = nullptr;
  CMenu* m_pMenu = nullptr;
  CMenu* m_pSubMenu = nullptr;
  CMenu* m_pParentMenu = nullptr;
  UINT m_nIndexMax = 0;
  BOOL m_bEnableChanged = FALSE;
  BOOL m_bContinueRouting = FALSE;
};

class CDataExchange;
struct CCreateContext;

class PEL_EXPORT CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  ~CWnd() override;

  // The object of a handle: its own (FromHandlePermanent, null when none) or a temporary one.
  static CWnd* FromHandle(HWND hwnd);
  CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
  BOOL SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
  void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
  static CWnd* FromHandlePermanent(HWND hwnd);
  // Frees temporary wrappers whose windows are gone (the application's idle time does it).
  static void DeleteTempMap();
  BOOL Attach(HWND hwnd);
  HWND Detach();
  // Routes a window made elsewhere (a dialog's control) through this object's message map.
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      CCreateContext* context = nullptr);
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int cx,
                        int cy, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                UINT id, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);

  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return GetSafeHwnd(); }

  // ---- window state
  DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  int SetDlgCtrlID(int id) { return static_cast<int>(::SetWindowLongA(m_hWnd, GWL_ID, id)); }
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  int GetWindowText(LPSTR buffer, int max) const { return ::GetWindowTextA(m_hWnd, buffer, max); }
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  void SetFont(HFONT font, BOOL redraw = TRUE) {
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), redraw);
  }
  HFONT GetFont() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  void MoveWindow(int x, int y, int cx, int cy, BOOL repaint = TRUE) { ::MoveWindow(m_hWnd, x, y, cx, cy, repaint); }
  void MoveWindow(LPCRECT r, BOOL repaint = TRUE) {
    MoveWindow(r->left, r->top, r->right - r->left, r->bottom - r->top, repaint);
  }
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  void GetClientRect(LPRECT r) const { ::GetClientRect(m_hWnd, r); }
  // Lays the visible children with ids first..last along their sides and gives child
  // `leftOver` the rest; reposQuery only tells the rest in `param`.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
  void RepositionBars(UINT first, UINT last, UINT leftOver, UINT flag = reposDefault, LPRECT param = nullptr,
                      LPCRECT client = nullptr, BOOL stretch = TRUE);
  void GetWindowRect(LPRECT r) const { ::GetWindowRect(m_hWnd, r); }
  void ClientToScreen(LPPOINT p) const { ::ClientToScreen(m_hWnd, p); }
  void ClientToScreen(LPRECT r) const;
  void ScreenToClient(LPPOINT p) const { ::ScreenToClient(m_hWnd, p); }
  void ScreenToClient(LPRECT r) const;
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  void InvalidateRect(LPCRECT r, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, r, erase); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
  static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
  CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CFrameWnd* GetParentFrame() const;
  CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
  CWnd* GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
  // The first window below this one with the id, depth first (only those with objects when
  // `onlyPermanent`).
  CWnd* GetDescendantWindow(int id, BOOL onlyPermanent = FALSE) const;
  BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
  HICON SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon)));
  }

  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
  }
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, msg, wParam, lParam);
  }
  // Sends a message to every child, and their children with `deep`.
  void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

  // ---- dialog items
  void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  int GetDlgItemText(int id, CString& text) const;
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
  }
  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

  // ---- data exchange and command state
  // FALSE when a check failed (the user was told; the focus is on the control).
  BOOL UpdateData(BOOL saveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
  // Asks `target` for the state of each child control with an id.
  void UpdateDialogControls(CCmdTarget* target, BOOL disableIfNoHandler);

  // ---- messages
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // After WM_NCDESTROY, once the handle is detached (windows created with `new` delete
  // themselves here).
  virtual void PostNcDestroy() {}
  // The message being handled, passed to the default procedure.
  LRESULT Default();

  // The base handlers: each passes its message on (derived classes hide them with their own).
  afx_msg int OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
  afx_msg void OnDestroy() { Default(); }
  afx_msg void OnNcDestroy() { Default(); }
  afx_msg void OnClose() { Default(); }
  afx_msg void OnPaint() { Default(); }
  afx_msg BOOL OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
  afx_msg void OnSize(UINT, int, int) { Default(); }
  afx_msg void OnMove(int, int) { Default(); }
  afx_msg void OnTimer(UINT_PTR) { Default(); }
  afx_msg void OnShowWindow(BOOL, UINT) { Default(); }
  afx_msg void OnEnable(BOOL) { Default(); }
  afx_msg void OnActivate(UINT, CWnd*, BOOL) { Default(); }
  afx_msg void OnSetFocus(CWnd*) { Default(); }
  afx_msg void OnKillFocus(CWnd*) { Default(); }
  afx_msg void OnLButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnLButtonDblClk(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonDown(UINT, CPoint) { Default(); }
  afx_msg void OnRButtonUp(UINT, CPoint) { Default(); }
  afx_msg void OnMouseMove(UINT, CPoint) { Default(); }
  afx_msg void OnKeyDown(UINT, UINT, UINT) { Default(); }
  afx_msg void OnKeyUp(UINT, UINT, UINT) { Default(); }
  afx_msg void OnChar(UINT, UINT, UINT) { Default(); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg void OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
  afx_msg HBRUSH OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
  afx_msg void OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
  afx_msg void OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
  afx_msg void OnSysCommand(UINT, LPARAM) { Default(); }
  afx_msg void OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
  afx_msg BOOL OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
  afx_msg BOOL OnCopyData(CWnd*, COPYDATASTRUCT*) { return static_cast<BOOL>(Default()); }
  afx_msg void OnContextMenu(CWnd*, CPoint) { Default(); }
  afx_msg void OnInitMenu(CMenu*) { Default(); }
  afx_msg void OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
  afx_msg void OnMenuSelect(UINT, UINT, HMENU) { Default(); }
  afx_msg BOOL OnQueryEndSession() { return static_cast<BOOL>(Default()); }
  afx_msg void OnEndSession(BOOL) { Default(); }

  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;  // the procedure a subclassed window had

  static LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  const AFX_MSGMAP* GetMessageMap() const override;
};

// The window procedure of the class library's own window classes.
PEL_EXPORT LRESULT CALLBACK AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A class name for windows of this library with the given look ("AfxWnd" style classes).
PEL_EXPORT LPCSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                                      HICON icon = nullptr);

// ---- data exchange

class PEL_EXPORT CDataExchange {
 public:
  CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}
  // The control of `id` (remembered for the checks that follow); throws when it is missing.
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last prepared control and throws CUserException.
  [[noreturn]] void Fail();

  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  HWND m_hWndLastControl = nullptr;
  BOOL m_bEditLastControl = FALSE;
};

PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, int& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, UINT& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, short& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, BYTE& value);
PEL_EXPORT void DDX_Text(CDataExchange* pDX, int id, double& value);
PEL_EXPORT void DDX_Check(CDataExchange* pDX, int id, int& value);
// `id` is the first radio button of its group; the value is the checked one's index, or -1.
PEL_EXPORT void DDX_Radio(CDataExchange* pDX, int id, int& value);
PEL_EXPORT void DDX_CBIndex(CDataExchange* pDX, int id, int& index);
PEL_EXPORT void DDX_CBString(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_LBIndex(CDataExchange* pDX, int id, int& index);
PEL_EXPORT void DDX_LBString(CDataExchange* pDX, int id, CString& value);
PEL_EXPORT void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// Saving: refuses a longer text; loading: limits the edit control to the count.
PEL_EXPORT void DDV_MaxChars(CDataExchange* pDX, const CString& value, int maxChars);
PEL_EXPORT void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
PEL_EXPORT void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);

// ---- dialogs

class PEL_EXPORT CDialog : public CWnd {
  DECLARE_DYNAMIC(CDialog)
 public:
  CDialog();
  explicit CDialog(UINT templateId, CWnd* parent = nullptr);
  explicit CDialog(LPCSTR templateName, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog modal over its parent (or the main window): IDOK, IDCANCEL, EndDialog's
  // value, or -1 when the template is missing or the dialog cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  BOOL Create(UINT templateId, CWnd* parent = nullptr);
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr);
  BOOL CreateIndirect(const void* dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);

  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

  void NextDlgCtrl() const;
  void PrevDlgCtrl() const;
  void GotoDlgCtrl(CWnd* control);
  void SetDefID(UINT id) { SendMessage(DM_SETDEFID, id, 0); }
  DWORD GetDefID() const { return static_cast<DWORD>(SendMessage(DM_GETDEFID, 0, 0)); }
  void MapDialogRect(LPRECT r) const { ::MapDialogRect(m_hWnd, r); }

  LPCSTR m_lpszTemplateName = nullptr;
  UINT m_nIDHelp = 0;
  CWnd* m_pParentWnd = nullptr;

  static INT_PTR CALLBACK AfxDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

 protected:
  const void* FindTemplate() const;
  afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// ---- property sheets

#ifndef ID_WIZFINISH
#define ID_WIZFINISH ID_PSFINISH
#endif

// A page of a property sheet: a child dialog made from its template when the sheet first
// shows it. Loading exchange at its first showing, saving exchange when it lets go.
class PEL_EXPORT CPropertyPage : public CDialog {
  DECLARE_DYNAMIC(CPropertyPage)
 public:
  explicit CPropertyPage(UINT templateId, UINT captionId = 0);
  explicit CPropertyPage(LPCSTR templateName, UINT captionId = 0);
  ~CPropertyPage() override;

  virtual BOOL OnSetActive();
  // FALSE keeps the page (its data did not pass the exchange).
  virtual BOOL OnKillActive();
  // FALSE refuses the OK or Apply; the base calls OnOK.
  virtual BOOL OnApply();
  virtual void OnReset();
  virtual BOOL OnQueryCancel();
  // 0 goes to the neighbour page, -1 stays, a template id goes to that page.
  virtual LRESULT OnWizardNext();
  virtual LRESULT OnWizardBack();
  // FALSE keeps the wizard open.
  virtual BOOL OnWizardFinish();
  // Pages neither end nor cancel anything themselves.
  void OnOK() override {}
  void OnCancel() override {}
  // Enables the sheet's Apply button (or, FALSE, withdraws this page's change).
  void SetModified(BOOL changed = TRUE);
  void CancelToClose();
  BOOL PreTranslateMessage(MSG*) override { return FALSE; }

  PROPSHEETPAGEA m_psp{};

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Init(LPCSTR templateName, UINT captionId);
  CString caption_;
  BOOL modified_ = FALSE;
  friend class CPropertySheet;
  static INT_PTR CALLBACK PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Pages shown under tabs (or, in wizard mode, one after another) with OK, Cancel and Apply.
class PEL_EXPORT CPropertySheet : public CWnd {
  DECLARE_DYNAMIC(CPropertySheet)
 public:
  CPropertySheet();
  explicit CPropertySheet(UINT captionId, CWnd* parent = nullptr, UINT selectPage = 0);
  explicit CPropertySheet(LPCSTR caption, CWnd* parent = nullptr, UINT selectPage = 0);
  ~CPropertySheet() override;

  void AddPage(CPropertyPage* page);
  void RemovePage(CPropertyPage* page);
  void RemovePage(int index);
  int GetPageCount() const { return static_cast<int>(pages_.size()); }
  CPropertyPage* GetPage(int index) const;
  int GetPageIndex(CPropertyPage* page) const;
  CPropertyPage* GetActivePage() const;
  int GetActiveIndex() const;
  BOOL SetActivePage(int index);
  BOOL SetActivePage(CPropertyPage* page);
  void SetTitle(LPCSTR title, UINT style = 0);
  void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
  void SetWizardButtons(DWORD flags);
  void SetFinishText(LPCSTR text);
  void PressButton(int button);
  void EndDialog(int result);
  CTabCtrl* GetTabControl() const;

  // IDOK (ID_WIZFINISH for a wizard), IDCANCEL, or -1 when the sheet cannot be made.
  virtual INT_PTR DoModal();
  // Modeless.
  BOOL Create(CWnd* parent = nullptr, DWORD style = (DWORD)-1, DWORD exStyle = 0);
  BOOL PreTranslateMessage(MSG* msg) override;

  PROPSHEETHEADERA m_psh{};

 private:
  INT_PTR Run(bool modeless);
  static int CALLBACK SheetCallback(HWND hwnd, UINT msg, LPARAM lParam);
  CString caption_;
  CWnd* parent_ = nullptr;
  std::vector<CPropertyPage*> pages_;
  std::vector<PROPSHEETPAGEA> records_;
};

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

// ---- control wrappers

class PEL_EXPORT CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HICON SetIcon(HICON icon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};

class PEL_EXPORT CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check)); }
  UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFF; }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
};

class PEL_EXPORT CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void LimitText(int max = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(max)); }
  void SetLimitText(UINT max) { SendMessage(EM_SETLIMITTEXT, max); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  void GetSel(int& start, int& end) const;
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  int LineIndex(int line = -1) const { return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line))); }
  int LineLength(int index = -1) const {
    return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
  }
  int GetLine(int line, LPSTR buffer, int max) const;
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
  void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<BYTE>(ch)); }
  BOOL CanUndo() const { return static_cast<BOOL>(SendMessage(EM_CANUNDO)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER); }
  void Clear() { SendMessage(WM_CLEAR); }
  void Copy() { SendMessage(WM_COPY); }
  void Cut() { SendMessage(WM_CUT); }
  void Paste() { SendMessage(WM_PASTE); }
};

class PEL_EXPORT CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  int InsertString(int index, LPCSTR text) {
    return Int(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  int DeleteString(UINT index) { return Int(LB_DELETESTRING, index); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return Int(LB_GETCOUNT); }
  int GetCurSel() const { return Int(LB_GETCURSEL); }
  int SetCurSel(int index) { return Int(LB_SETCURSEL, static_cast<WPARAM>(index)); }
  int GetSel(int index) const { return Int(LB_GETSEL, static_cast<WPARAM>(index)); }
  int SetSel(int index, BOOL select = TRUE) { return Int(LB_SETSEL, select, index); }
  int GetSelCount() const { return Int(LB_GETSELCOUNT); }
  int GetSelItems(int max, int* items) const { return Int(LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(items)); }
  int GetText(int index, LPSTR buffer) const {
    return Int(LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  }
  void GetText(int index, CString& text) const;
  int GetTextLen(int index) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(index)); }
  int FindString(int startAfter, LPCSTR text) const {
    return Int(LB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int SelectString(int startAfter, LPCSTR text) {
    return Int(LB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return Int(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
  int SetTopIndex(int index) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(index)); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

class PEL_EXPORT CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)); }
  int InsertString(int index, LPCSTR text) {
    return Int(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
  }
  int DeleteString(UINT index) { return Int(CB_DELETESTRING, index); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return Int(CB_GETCOUNT); }
  int GetCurSel() const { return Int(CB_GETCURSEL); }
  int SetCurSel(int index) { return Int(CB_SETCURSEL, static_cast<WPARAM>(index)); }
  int GetLBText(int index, LPSTR buffer) const {
    return Int(CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
  }
  void GetLBText(int index, CString& text) const;
  int GetLBTextLen(int index) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(index)); }
  int FindString(int startAfter, LPCSTR text) const {
    return Int(CB_FINDSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int FindStringExact(int startAfter, LPCSTR text) const {
    return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  int SelectString(int startAfter, LPCSTR text) {
    return Int(CB_SELECTSTRING, static_cast<WPARAM>(startAfter), reinterpret_cast<LPARAM>(text));
  }
  DWORD_PTR GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(index)));
  }
  int SetItemData(int index, DWORD_PTR data) {
    return Int(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data));
  }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  BOOL LimitText(int max) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(max))); }
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  BOOL SetEditSel(int start, int end) { return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end))); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

class PEL_EXPORT CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(lower), upper); }
  void GetRange(int& lower, int& upper) const;
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  int SetPos(int pos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(pos))); }
  int OffsetPos(int delta) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(delta))); }
  int SetStep(int step) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(step))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class PEL_EXPORT CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
};

// The common controls are wrapped by class name; their messages are sent through SendMessage
// with the constants of user/commctrl.h.
#ifndef WC_LISTVIEWA
#define WC_LISTVIEWA "SysListView32"
#endif
#ifndef WC_TREEVIEWA
#define WC_TREEVIEWA "SysTreeView32"
#endif
#ifndef WC_TABCONTROLA
#define WC_TABCONTROLA "SysTabControl32"
#endif

// An image list owned by its object (Attach/Detach hand a list over).
class PEL_EXPORT CImageList : public CObject {
  DECLARE_DYNAMIC(CImageList)
 public:
  CImageList() = default;
  ~CImageList() override { DeleteImageList(); }
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
  // From a bitmap resource cut into images `cx` wide; `mask` is the transparent colour.
  BOOL Create(UINT bitmapId, int cx, int grow, COLORREF mask);
  BOOL Attach(HIMAGELIST list);
  HIMAGELIST Detach();
  BOOL DeleteImageList();
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  operator HIMAGELIST() const { return m_hImageList; }
  int GetImageCount() const { return m_hImageList ? ImageList_GetImageCount(m_hImageList) : 0; }
  int Add(HBITMAP bitmap, HBITMAP mask) { return ImageList_Add(m_hImageList, bitmap, mask); }
  int Add(HBITMAP bitmap, COLORREF mask) { return ImageList_AddMasked(m_hImageList, bitmap, mask); }
  int Add(HICON icon) { return ImageList_ReplaceIcon(m_hImageList, -1, icon); }
  BOOL Replace(int image, HBITMAP bitmap, HBITMAP mask) { return ImageList_Replace(m_hImageList, image, bitmap, mask); }
  BOOL Remove(int image) { return ImageList_Remove(m_hImageList, image); }
  COLORREF SetBkColor(COLORREF c) { return ImageList_SetBkColor(m_hImageList, c); }
  COLORREF GetBkColor() const { return ImageList_GetBkColor(m_hImageList); }
  BOOL Draw(CDC* dc, int image, POINT pt, UINT style) {
    return ImageList_Draw(m_hImageList, image, dc->m_hDC, pt.x, pt.y, style);
  }
  HICON ExtractIcon(int image) { return ImageList_GetIcon(m_hImageList, image, ILD_NORMAL); }
  BOOL GetImageInfo(int image, IMAGEINFO* info) const { return ImageList_GetImageInfo(m_hImageList, image, info); }

  HIMAGELIST m_hImageList = nullptr;
};

// Wrappers of the list view, tree view and tab control over their messages. Text answers
// are read whole, however long.
class PEL_EXPORT CHeaderCtrl : public CWnd {
  DECLARE_DYNAMIC(CHeaderCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int GetItemCount() const { return Int(HDM_GETITEMCOUNT); }
  int InsertItem(int pos, HDITEMA* item) { return Int(HDM_INSERTITEMA, pos, item); }
  BOOL DeleteItem(int pos) { return Int(HDM_DELETEITEM, pos); }
  BOOL GetItem(int pos, HDITEMA* item) const { return Int(HDM_GETITEMA, pos, item); }
  BOOL SetItem(int pos, HDITEMA* item) { return Int(HDM_SETITEMA, pos, item); }
  BOOL GetItemRect(int index, LPRECT rect) const { return Int(HDM_GETITEMRECT, index, rect); }
  BOOL Layout(HDLAYOUT* layout) { return Int(HDM_LAYOUT, 0, layout); }
  int HitTest(HDHITTESTINFO* info) { return Int(HDM_HITTEST, 0, info); }
  int OrderToIndex(int order) const { return Int(HDM_ORDERTOINDEX, order); }
  // count -1: every item.
  BOOL GetOrderArray(int* array, int count = -1) const {
    return Int(HDM_GETORDERARRAY, count < 0 ? GetItemCount() : count, array);
  }
  BOOL SetOrderArray(int count, int* array) { return Int(HDM_SETORDERARRAY, count, array); }

 private:
  template <class T>
  int Int(UINT msg, WPARAM w, T* l) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(l)));
  }
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
};

class PEL_EXPORT CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // The column headings, a header control (null outside report mode's creation).
  CHeaderCtrl* GetHeaderCtrl() const;

  int InsertColumn(int col, const LVCOLUMNA* column) { return Int(LVM_INSERTCOLUMNA, col, column); }
  int InsertColumn(int col, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int col) { return Int(LVM_DELETECOLUMN, col); }
  int GetColumnWidth(int col) const { return Int(LVM_GETCOLUMNWIDTH, col); }
  BOOL SetColumnWidth(int col, int cx) { return Int(LVM_SETCOLUMNWIDTH, col, MAKELPARAM(cx, 0)); }
  BOOL GetColumn(int col, LVCOLUMNA* column) const { return Int(LVM_GETCOLUMNA, col, column); }
  BOOL SetColumn(int col, const LVCOLUMNA* column) { return Int(LVM_SETCOLUMNA, col, column); }

  int InsertItem(const LVITEMA* item) { return Int(LVM_INSERTITEMA, 0, item); }
  int InsertItem(int item, LPCSTR text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }
  int InsertItem(int item, LPCSTR text, int image) { return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0); }
  int InsertItem(UINT mask, int item, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL DeleteItem(int item) { return Int(LVM_DELETEITEM, item); }
  BOOL DeleteAllItems() { return Int(LVM_DELETEALLITEMS); }
  int GetItemCount() const { return Int(LVM_GETITEMCOUNT); }
  BOOL GetItem(LVITEMA* item) const { return Int(LVM_GETITEMA, 0, item); }
  BOOL SetItem(const LVITEMA* item) { return Int(LVM_SETITEMA, 0, item); }
  CString GetItemText(int item, int subItem) const;
  int GetItemText(int item, int subItem, LPSTR text, int size) const;
  BOOL SetItemText(int item, int subItem, LPCSTR text);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  UINT GetItemState(int item, UINT mask) const { return static_cast<UINT>(Int(LVM_GETITEMSTATE, item, mask)); }
  BOOL SetItemState(int item, UINT state, UINT mask);
  int GetNextItem(int item, int flags) const { return Int(LVM_GETNEXTITEM, item, MAKELPARAM(flags, 0)); }
  UINT GetSelectedCount() const { return static_cast<UINT>(Int(LVM_GETSELECTEDCOUNT)); }
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const { return Int(LVM_GETSELECTIONMARK); }
  int SetSelectionMark(int item) { return Int(LVM_SETSELECTIONMARK, 0, item); }
  BOOL EnsureVisible(int item, BOOL partialOk) { return Int(LVM_ENSUREVISIBLE, item, partialOk); }
  BOOL Scroll(CSize size) { return Int(LVM_SCROLL, size.cx, size.cy); }
  BOOL RedrawItems(int first, int last) { return Int(LVM_REDRAWITEMS, first, last); }
  BOOL Update(int item) { return Int(LVM_UPDATE, item); }
  int GetTopIndex() const { return Int(LVM_GETTOPINDEX); }
  int GetCountPerPage() const { return Int(LVM_GETCOUNTPERPAGE); }
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  int HitTest(LVHITTESTINFO* info) const { return Int(LVM_HITTEST, 0, info); }
  int HitTest(CPoint pt, UINT* flags = nullptr) const;
  int FindItem(LVFINDINFOA* find, int start = -1) const { return Int(LVM_FINDITEMA, start, find); }
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return Int(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare));
  }
  CImageList* SetImageList(CImageList* list, int kind);
  HIMAGELIST GetImageList(int kind) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
  }
  DWORD SetExtendedStyle(DWORD style) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  BOOL SetItemCount(int count) { return Int(LVM_SETITEMCOUNT, count); }
  COLORREF SetBkColor(COLORREF c) { return static_cast<COLORREF>(SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c))); }
  BOOL SetTextColor(COLORREF c) { return Int(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(c)); }
  BOOL SetTextBkColor(COLORREF c) { return Int(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c)); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};

class PEL_EXPORT CTreeCtrl : public CWnd {
  DECLARE_DYNAMIC(CTreeCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert) { return Item(TVM_INSERTITEMA, 0, insert); }
  HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM param, HTREEITEM parent, HTREEITEM after);
  BOOL DeleteItem(HTREEITEM item) { return Int(TVM_DELETEITEM, 0, item); }
  BOOL DeleteAllItems() { return Int(TVM_DELETEITEM, 0, TVI_ROOT); }
  BOOL Expand(HTREEITEM item, UINT code) { return Int(TVM_EXPAND, code, item); }
  UINT GetCount() const { return static_cast<UINT>(Int(TVM_GETCOUNT)); }
  UINT GetVisibleCount() const { return static_cast<UINT>(Int(TVM_GETVISIBLECOUNT)); }
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const { return Item(TVM_GETNEXTITEM, code, item); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  BOOL Select(HTREEITEM item, UINT code) { return Int(TVM_SELECTITEM, code, item); }
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  BOOL SelectSetFirstVisible(HTREEITEM item) { return Select(item, TVGN_FIRSTVISIBLE); }
  BOOL GetItem(TVITEMA* item) const { return Int(TVM_GETITEMA, 0, item); }
  BOOL SetItem(const TVITEMA* item) { return Int(TVM_SETITEMA, 0, item); }
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return static_cast<UINT>(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  BOOL EnsureVisible(HTREEITEM item) { return Int(TVM_ENSUREVISIBLE, 0, item); }
  HTREEITEM HitTest(TVHITTESTINFO* info) const { return Item(TVM_HITTEST, 0, info); }
  HTREEITEM HitTest(CPoint pt, UINT* flags = nullptr) const;
  BOOL SortChildren(HTREEITEM item) { return Int(TVM_SORTCHILDREN, 0, item); }
  CImageList* SetImageList(CImageList* list, int kind);
  HIMAGELIST GetImageList(int kind) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(kind)));
  }
  UINT GetIndent() const { return static_cast<UINT>(Int(TVM_GETINDENT)); }
  void SetIndent(UINT indent) { SendMessage(TVM_SETINDENT, indent); }
  int GetItemHeight() const { return Int(TVM_GETITEMHEIGHT); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
  HTREEITEM Item(UINT msg, WPARAM w, const void* p) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};

class PEL_EXPORT CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  LONG InsertItem(int item, const TCITEMA* tab) { return Int(TCM_INSERTITEMA, item, tab); }
  LONG InsertItem(int item, LPCSTR text, int image = -1);
  BOOL DeleteItem(int item) { return Int(TCM_DELETEITEM, item); }
  BOOL DeleteAllItems() { return Int(TCM_DELETEALLITEMS); }
  int GetItemCount() const { return Int(TCM_GETITEMCOUNT); }
  BOOL GetItem(int item, TCITEMA* tab) const { return Int(TCM_GETITEMA, item, tab); }
  BOOL SetItem(int item, const TCITEMA* tab) { return Int(TCM_SETITEMA, item, tab); }
  int GetCurSel() const { return Int(TCM_GETCURSEL); }
  int SetCurSel(int item) { return Int(TCM_SETCURSEL, item); }
  int GetCurFocus() const { return Int(TCM_GETCURFOCUS); }
  void SetCurFocus(int item) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(item)); }
  BOOL GetItemRect(int item, LPRECT rect) const { return Int(TCM_GETITEMRECT, item, rect); }
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
  int HitTest(TCHITTESTINFO* info) const { return Int(TCM_HITTEST, 0, info); }
  CImageList* SetImageList(CImageList* list);
  HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(TCM_GETIMAGELIST)); }

 private:
  int Int(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return static_cast<int>(SendMessage(msg, w, l)); }
  int Int(UINT msg, WPARAM w, const void* p) const {
    return static_cast<int>(SendMessage(msg, w, reinterpret_cast<LPARAM>(p)));
  }
};

// ---- frames, documents and views

struct CCreateContext {
  CRuntimeClass* m_pNewViewClass = nullptr;
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pNewDocTemplate = nullptr;
  CView* m_pLastView = nullptr;
  CFrameWnd* m_pCurrentFrame = nullptr;
};

#define AFX_IDW_PANE_FIRST 0xE900
// Bars of a frame: the frame's layout puts each bar of this range on the side it is docked at
// (or aligned to), the status bar at the bottom; the pane takes the rest.
#define AFX_IDW_CONTROLBAR_FIRST 0xE800
#define AFX_IDW_CONTROLBAR_LAST 0xE8FF
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_STATUS_BAR 0xE801
// The frame's sides a bar docks at (DockControlBar).
#define AFX_IDW_DOCKBAR_TOP 0xE81B
#define AFX_IDW_DOCKBAR_LEFT 0xE81C
#define AFX_IDW_DOCKBAR_RIGHT 0xE81D
#define AFX_IDW_DOCKBAR_BOTTOM 0xE81E
#define AFX_IDW_DOCKBAR_FLOAT 0xE81F
#define AFX_IDS_APP_TITLE 0xE000
#define AFX_IDS_IDLEMESSAGE 0xE001
#define ID_FILE_NEW 0xE100
#define ID_FILE_OPEN 0xE101
#define ID_FILE_CLOSE 0xE102
#define ID_FILE_SAVE 0xE103
#define ID_FILE_SAVE_AS 0xE104
#define ID_APP_EXIT 0xE141
#define ID_APP_ABOUT 0xE140
#define FWS_ADDTOTITLE 0x00008000L
#define WM_IDLEUPDATECMDUI 0x0363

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

class PEL_EXPORT CFrameWnd : public CWnd {
  DECLARE_DYNCREATE(CFrameWnd)
 public:
  CFrameWnd();
  ~CFrameWnd() override;

  BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW, const RECT& rect = rectDefault,
              CWnd* parent = nullptr, LPCSTR menuName = nullptr, DWORD exStyle = 0,
              CCreateContext* context = nullptr);
  // The title is the first part of string `resourceId` (up to its first '\n').
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                         CCreateContext* context = nullptr);
  virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
  CWnd* CreateView(CCreateContext* context, UINT id = AFX_IDW_PANE_FIRST);
  virtual void RecalcLayout(BOOL notify = TRUE);
  // The sides (CBRS_ALIGN_*) bars may dock at.
  void EnableDocking(DWORD style) { dockSides_ = style & CBRS_ALIGN_ANY; }
  // Docks a bar at the side `dockBarId` names (AFX_IDW_DOCKBAR_*), or at the first side both
  // allow (top, bottom, left, right); nothing when no side fits.
  void DockControlBar(CControlBar* bar, UINT dockBarId = 0, LPCRECT rect = nullptr);
  void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
  // Puts a bar in a small window of its own at `point` (screen), laid out as along the side
  // `style` names; its commands still reach this frame. DockControlBar brings it back.
  void FloatControlBar(CControlBar* bar, CPoint point, DWORD style = CBRS_ALIGN_TOP);
  virtual void ActivateFrame(int cmdShow = -1);
  virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
  virtual void OnUpdateFrameTitle(BOOL addToTitle);

  CView* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CView* view, BOOL notify = TRUE);
  virtual CDocument* GetActiveDocument();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
  void PostNcDestroy() override { delete this; }
  // The frame's accelerators (LoadFrame loads those of its resource id) come before the
  // window's own translation.
  BOOL PreTranslateMessage(MSG* msg) override;

  static const CRect rectDefault;
  CString m_strTitle;
  UINT m_nIDHelp = 0;
  CView* m_pViewActive = nullptr;
  HACCEL m_hAccelTable = nullptr;
  // Menu items whose command has no handler on the route are greyed as their pop-up opens.
  BOOL m_bAutoMenuEnable = TRUE;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnDestroy();
  afx_msg LRESULT OnIdleUpdateCmdUI(WPARAM, LPARAM);
  // Asks the command route for the state of each item of the pop-up about to open.
  afx_msg void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
  DECLARE_MESSAGE_MAP()

 private:
  CCreateContext* pendingContext_ = nullptr;
  DWORD dockSides_ = 0;
  unsigned docked_ = 0;
};

class PEL_EXPORT CView : public CWnd {
  DECLARE_DYNAMIC(CView)
 public:
  CView();
  ~CView() override;
  CDocument* GetDocument() const { return m_pDocument; }
  virtual void OnDraw(CDC* dc) = 0;
  virtual void OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject);
  virtual void OnActivateView(BOOL activate, CView* activated, CView* deactivated);
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  void PostNcDestroy() override { delete this; }

  CDocument* m_pDocument = nullptr;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnPaint();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()
  friend class CDocument;
};

class PEL_EXPORT CDocument : public CCmdTarget {
  DECLARE_DYNAMIC(CDocument)
 public:
  CDocument();
  ~CDocument() override;

  const CString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(LPCSTR title);
  const CString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(LPCSTR path, BOOL addToMru = TRUE);
  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  virtual BOOL IsModified() { return m_bModified; }
  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }

  void AddView(CView* view);
  void RemoveView(CView* view);
  POSITION GetFirstViewPosition() const { return m_viewList.GetHeadPosition(); }
  CView* GetNextView(POSITION& pos) const { return static_cast<CView*>(m_viewList.GetNext(pos)); }
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  virtual void DeleteContents() {}
  virtual BOOL OnNewDocument();
  // Loads through Serialize; a file that cannot be read is reported and FALSE returned.
  virtual BOOL OnOpenDocument(LPCSTR path);
  // Stores through Serialize under a temporary name, then moves it into place.
  virtual BOOL OnSaveDocument(LPCSTR path);
  virtual void OnCloseDocument();
  // Asks whether to save a modified document: FALSE when the user cancels.
  virtual BOOL SaveModified();
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  virtual BOOL DoFileSave();
  virtual void OnChangedViewList();
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* handlerInfo) override;

  CString m_strTitle;
  CString m_strPathName;
  CDocTemplate* m_pDocTemplate = nullptr;
  CPtrList m_viewList;
  BOOL m_bModified = FALSE;
  BOOL m_bAutoDelete = TRUE;
};

class PEL_EXPORT CDocTemplate : public CCmdTarget {
  DECLARE_DYNAMIC(CDocTemplate)
 public:
  enum DocStringIndex { windowTitle, docName, fileNewName, filterName, filterExt, regFileTypeId, regFileTypeName };
  CDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CDocTemplate() override;

  // The part of string resourceId (parts separated by '\n'); FALSE when empty.
  virtual BOOL GetDocString(CString& out, DocStringIndex index) const;
  virtual POSITION GetFirstDocPosition() const = 0;
  virtual CDocument* GetNextDoc(POSITION& pos) const = 0;
  virtual void AddDocument(CDocument* doc);
  virtual void RemoveDocument(CDocument* doc);
  virtual CDocument* CreateNewDocument();
  virtual CFrameWnd* CreateNewFrame(CDocument* doc, CFrameWnd* other);
  virtual void InitialUpdateFrame(CFrameWnd* frame, CDocument* doc, BOOL makeVisible = TRUE);
  // Null path: a new document. Null result when it cannot be made or opened.
  virtual CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) = 0;
  virtual void SetDefaultTitle(CDocument* doc) = 0;
  virtual void CloseAllDocuments(BOOL endSession);
  virtual BOOL SaveAllModified();

  UINT m_nIDResource;
  CRuntimeClass* m_pDocClass;
  CRuntimeClass* m_pFrameClass;
  CRuntimeClass* m_pViewClass;
  CString m_strDocStrings;
};

class PEL_EXPORT CSingleDocTemplate : public CDocTemplate {
  DECLARE_DYNAMIC(CSingleDocTemplate)
 public:
  CSingleDocTemplate(UINT resourceId, CRuntimeClass* docClass, CRuntimeClass* frameClass, CRuntimeClass* viewClass);
  ~CSingleDocTemplate() override;
  POSITION GetFirstDocPosition() const override;
  CDocument* GetNextDoc(POSITION& pos) const override;
  void AddDocument(CDocument* doc) override;
  void RemoveDocument(CDocument* doc) override;
  // Reuses the one document (and its frame) when there is one.
  CDocument* OpenDocumentFile(LPCSTR path, BOOL makeVisible = TRUE) override;
  void SetDefaultTitle(CDocument* doc) override;

  CDocument* m_pOnlyDoc = nullptr;
};

// A static splitter: a grid of panes (views) with bars between the columns and rows that the
// user drags. A column or row whose ideal size is below its minimum is hidden.
class PEL_EXPORT CSplitterWnd : public CWnd {
  DECLARE_DYNAMIC(CSplitterWnd)
 public:
  CSplitterWnd();
  ~CSplitterWnd() override;
  BOOL CreateStatic(CWnd* parent, int rows, int cols, DWORD style = WS_CHILD | WS_VISIBLE,
                    UINT id = AFX_IDW_PANE_FIRST);
  virtual BOOL CreateView(int row, int col, CRuntimeClass* viewClass, SIZE initSize, CCreateContext* context);
  int GetRowCount() const { return rows_; }
  int GetColumnCount() const { return cols_; }
  CWnd* GetPane(int row, int col) const;
  int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
  BOOL IsChildPane(CWnd* wnd, int* row, int* col);
  void SetColumnInfo(int col, int ideal, int minimum);
  void GetColumnInfo(int col, int& current, int& minimum) const;
  void SetRowInfo(int row, int ideal, int minimum);
  void GetRowInfo(int row, int& current, int& minimum) const;
  virtual void RecalcLayout();
  CWnd* GetActivePane(int* row = nullptr, int* col = nullptr);
  void SetActivePane(int row, int col, CWnd* wnd = nullptr);
  // A drag of a bar: hitTest is 100 + column for a column bar, 200 + row for a row bar.
  virtual void StartTracking(int hitTest);
  virtual void StopTracking(BOOL accept);
  // The bar at a client point (as StartTracking takes it), or 0.
  int HitTest(CPoint pt) const;

  int m_cxSplitter = 6;  // bar width
  int m_cySplitter = 6;

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT flags, CPoint pt);
  afx_msg void OnMouseMove(UINT flags, CPoint pt);
  afx_msg void OnLButtonUp(UINT flags, CPoint pt);
  DECLARE_MESSAGE_MAP()

 private:
  struct Track {
    int ideal = 0, minimum = 0, current = 0, start = 0;
  };
  static void Lay(std::vector<Track>& tracks, int total, int bar);
  int rows_ = 0, cols_ = 0;
  std::vector<Track> colInfo_, rowInfo_;
  int tracking_ = 0;     // the bar being dragged, or 0
  int trackOffset_ = 0;  // where in the bar the drag began
};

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
