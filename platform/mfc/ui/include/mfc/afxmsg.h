// Message map entries of controls' notifications and of the window messages.
#pragma once

#include "mfc/afxfwd.h"

// ---- message maps

#define ON_CONTROL(code, id, fn) PEL_MSG_ENTRY(WM_COMMAND, code, id, id, p_->fn())
// One handler serves the ids first to last, so it is told which one sent the message: WM_COMMAND
// carries the id in the low word of wParam and the notification code in the high word.
#define ON_CONTROL_RANGE(code, first, last, fn) \
  PEL_MSG_ENTRY(WM_COMMAND, code, first, last, p_->fn(LOWORD(c_.wParam)))
// BN_CLICKED is 0, the code a menu command carries as well, so the code alone does not tell a
// button from a menu item of the same id.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
// EN_UPDATE comes before the edit control shows the altered text, EN_CHANGE after it.
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
// Sent for the user's choice, not when the program selects an item with CB_SETCURSEL.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
// Notification codes are mostly negative numbers held in a UINT, and the cast keeps their low 16
// bits: NM_CLICK, -2, is 0xFFFFFFFE and becomes 0xFFFE. The extra pointer must lead to an
// AFX_NOTIFY here. The handler answers through pResult; its return value is not used.
#define ON_NOTIFY(code, id, fn)                                   \
  PEL_MSG_ENTRY(WM_NOTIFY, (WORD)(code), id, id,                 \
                p_->fn(static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.extra)->pResult))
// As ON_NOTIFY, but the handler gets the sender's id first, since one function serves the whole
// range.
#define ON_NOTIFY_RANGE(code, first, last, fn)                                                       \
  PEL_MSG_ENTRY(WM_NOTIFY, (WORD)(code), first, last,                                               \
                p_->fn((UINT) static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR->idFrom,                   \
                       static_cast<AFX_NOTIFY*>(c_.extra)->pNMHDR, static_cast<AFX_NOTIFY*>(c_.extra)->pResult))

// The coordinates are signed. With the mouse captured, a point left of the client area may have x
// = -5, which a plain LOWORD would turn into 65531.
#define PEL_PT(l) CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))
// The handler's result goes back to the window's creation: 0 lets it go on, -1 makes it fail.
#define ON_WM_CREATE() PEL_MSG_ENTRY(WM_CREATE, 0, 0, 0, c_.result = p_->OnCreate(reinterpret_cast<LPCREATESTRUCT>(c_.lParam)))
#define ON_WM_DESTROY() PEL_MSG_ENTRY(WM_DESTROY, 0, 0, 0, p_->OnDestroy())
// The last message a window gets, after its children are gone; WM_DESTROY comes while they still
// exist.
#define ON_WM_NCDESTROY() PEL_MSG_ENTRY(WM_NCDESTROY, 0, 0, 0, p_->OnNcDestroy())
#define ON_WM_CLOSE() PEL_MSG_ENTRY(WM_CLOSE, 0, 0, 0, p_->OnClose())
#define ON_WM_PAINT() PEL_MSG_ENTRY(WM_PAINT, 0, 0, 0, p_->OnPaint())
// A nonzero result says the background is done; zero leaves it marked for erasing.
#define ON_WM_ERASEBKGND() \
  PEL_MSG_ENTRY(WM_ERASEBKGND, 0, 0, 0, c_.result = p_->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(c_.wParam))))
#define ON_WM_SIZE() \
  PEL_MSG_ENTRY(WM_SIZE, 0, 0, 0, p_->OnSize((UINT)c_.wParam, (short)LOWORD(c_.lParam), (short)HIWORD(c_.lParam)))
// The casts to short keep the sign: a window at x = -8 sends 0xFFF8, which must not be read as
// 65528.
#define ON_WM_MOVE() PEL_MSG_ENTRY(WM_MOVE, 0, 0, 0, p_->OnMove((short)LOWORD(c_.lParam), (short)HIWORD(c_.lParam)))
#define ON_WM_TIMER() PEL_MSG_ENTRY(WM_TIMER, 0, 0, 0, p_->OnTimer((UINT_PTR)c_.wParam))
#define ON_WM_SHOWWINDOW() PEL_MSG_ENTRY(WM_SHOWWINDOW, 0, 0, 0, p_->OnShowWindow((BOOL)c_.wParam, (UINT)c_.lParam))
#define ON_WM_ENABLE() PEL_MSG_ENTRY(WM_ENABLE, 0, 0, 0, p_->OnEnable((BOOL)c_.wParam))
// The low word of wParam is the activation state, the high word is nonzero for a minimized window.
// The other window's handle may be null.
#define ON_WM_ACTIVATE()                                                                              \
  PEL_MSG_ENTRY(WM_ACTIVATE, 0, 0, 0,                                                                \
                p_->OnActivate(LOWORD(c_.wParam), CWnd::FromHandle(reinterpret_cast<HWND>(c_.lParam)), \
                               (BOOL)HIWORD(c_.wParam)))
// The window passed is the one losing the focus; for WM_KILLFOCUS it is the one gaining it. Either
// handle may be null.
#define ON_WM_SETFOCUS() PEL_MSG_ENTRY(WM_SETFOCUS, 0, 0, 0, p_->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))))
#define ON_WM_KILLFOCUS() \
  PEL_MSG_ENTRY(WM_KILLFOCUS, 0, 0, 0, p_->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam))))
#define ON_WM_LBUTTONDOWN() PEL_MSG_ENTRY(WM_LBUTTONDOWN, 0, 0, 0, p_->OnLButtonDown((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_LBUTTONUP() PEL_MSG_ENTRY(WM_LBUTTONUP, 0, 0, 0, p_->OnLButtonUp((UINT)c_.wParam, PEL_PT(c_.lParam)))
// Sent only to windows whose class has CS_DBLCLKS, in place of the second WM_LBUTTONDOWN.
#define ON_WM_LBUTTONDBLCLK() \
  PEL_MSG_ENTRY(WM_LBUTTONDBLCLK, 0, 0, 0, p_->OnLButtonDblClk((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_RBUTTONDOWN() PEL_MSG_ENTRY(WM_RBUTTONDOWN, 0, 0, 0, p_->OnRButtonDown((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_RBUTTONUP() PEL_MSG_ENTRY(WM_RBUTTONUP, 0, 0, 0, p_->OnRButtonUp((UINT)c_.wParam, PEL_PT(c_.lParam)))
#define ON_WM_MOUSEMOVE() PEL_MSG_ENTRY(WM_MOUSEMOVE, 0, 0, 0, p_->OnMouseMove((UINT)c_.wParam, PEL_PT(c_.lParam)))
// The low word of lParam is the repeat count, the high word the scan code and flags. Bit 30 of
// lParam, set when the key was already down, is therefore 0x4000 in the last argument.
#define ON_WM_KEYDOWN() \
  PEL_MSG_ENTRY(WM_KEYDOWN, 0, 0, 0, p_->OnKeyDown((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
#define ON_WM_KEYUP() PEL_MSG_ENTRY(WM_KEYUP, 0, 0, 0, p_->OnKeyUp((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
// Here wParam is a character code, not a virtual key as in WM_KEYDOWN.
#define ON_WM_CHAR() PEL_MSG_ENTRY(WM_CHAR, 0, 0, 0, p_->OnChar((UINT)c_.wParam, LOWORD(c_.lParam), HIWORD(c_.lParam)))
// The thumb position has only 16 bits: 100000 arrives as 34464, so longer ranges need
// GetScrollInfo. The handle in lParam is null for the window's own scroll bar. The
// reinterpret_cast also compiles where CScrollBar is only declared.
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
// The handler returns nothing, so a second statement in the entry reports the message as
// processed.
#define ON_WM_DRAWITEM() \
  PEL_MSG_ENTRY(WM_DRAWITEM, 0, 0, 0, p_->OnDrawItem((int)c_.wParam, reinterpret_cast<LPDRAWITEMSTRUCT>(c_.lParam)); c_.result = TRUE)
// The handler answers by writing the item's size into the structure, which the sender reads
// afterwards.
#define ON_WM_MEASUREITEM()                                                                   \
  PEL_MSG_ENTRY(WM_MEASUREITEM, 0, 0, 0,                                                      \
                p_->OnMeasureItem((int)c_.wParam, reinterpret_cast<LPMEASUREITEMSTRUCT>(c_.lParam)); \
                c_.result = TRUE)
// The system uses the low four bits of wParam itself, so a handler masks with 0xFFF0 before
// comparing: 0xF012 becomes 0xF010, SC_MOVE.
#define ON_WM_SYSCOMMAND() PEL_MSG_ENTRY(WM_SYSCOMMAND, 0, 0, 0, p_->OnSysCommand((UINT)c_.wParam, c_.lParam))
// The handler changes the limits in place. This message can arrive before WM_CREATE, so it must
// not count on what OnCreate sets up.
#define ON_WM_GETMINMAXINFO() \
  PEL_MSG_ENTRY(WM_GETMINMAXINFO, 0, 0, 0, p_->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(c_.lParam)))
// The low word is the hit-test code, the high word the mouse message. A nonzero result stops
// further processing, so the cursor the handler set stays.
#define ON_WM_SETCURSOR()                                                                                         \
  PEL_MSG_ENTRY(WM_SETCURSOR, 0, 0, 0,                                                                           \
                c_.result = p_->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), LOWORD(c_.lParam), \
                                            HIWORD(c_.lParam)))
// The data belongs to the sender and is valid only during the call; a handler copies what it wants
// to keep.
#define ON_WM_COPYDATA()                                                                                   \
  PEL_MSG_ENTRY(WM_COPYDATA, 0, 0, 0,                                                                     \
                c_.result = p_->OnCopyData(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)),           \
                                           reinterpret_cast<COPYDATASTRUCT*>(c_.lParam)))
// The point is in screen coordinates. A menu asked for from the keyboard gives (-1, -1), so the
// handler must choose a place itself.
#define ON_WM_CONTEXTMENU() \
  PEL_MSG_ENTRY(WM_CONTEXTMENU, 0, 0, 0, p_->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(c_.wParam)), PEL_PT(c_.lParam)))
#define ON_WM_INITMENU() PEL_MSG_ENTRY(WM_INITMENU, 0, 0, 0, p_->OnInitMenu(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam))))
#define ON_WM_INITMENUPOPUP()                                                                               \
  PEL_MSG_ENTRY(WM_INITMENUPOPUP, 0, 0, 0,                                                                 \
                p_->OnInitMenuPopup(CMenu::FromHandle(reinterpret_cast<HMENU>(c_.wParam)), LOWORD(c_.lParam), \
                                    (BOOL)HIWORD(c_.lParam)))
// The menu is passed as a bare handle. Flags of 0xFFFF with a null handle mean that the menu has
// closed.
#define ON_WM_MENUSELECT() \
  PEL_MSG_ENTRY(WM_MENUSELECT, 0, 0, 0, p_->OnMenuSelect(LOWORD(c_.wParam), HIWORD(c_.wParam), reinterpret_cast<HMENU>(c_.lParam)))
// A result of FALSE asks for the session not to end; WM_ENDSESSION then tells the outcome in
// wParam.
#define ON_WM_QUERYENDSESSION() PEL_MSG_ENTRY(WM_QUERYENDSESSION, 0, 0, 0, c_.result = p_->OnQueryEndSession())
#define ON_WM_ENDSESSION() PEL_MSG_ENTRY(WM_ENDSESSION, 0, 0, 0, p_->OnEndSession((BOOL)c_.wParam))

// These follow the order of the messages WM_CTLCOLORMSGBOX (0x0132) to WM_CTLCOLORSTATIC (0x0138),
// so each equals its message less 0x0132: WM_CTLCOLORDLG, 0x0136, matches 4.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6
