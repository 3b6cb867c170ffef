// Menus and accelerator tables: the item model of menu bars and pop-up menus, loading them from
// the resource tables, a window's menu, and turning accelerator keys into WM_COMMAND. Lives in
// pelctl beside the dialogs, since it reads the key state the control library keeps.
#pragma once

#include <vector>

#include "user/resources.h"
#include "user/user.h"

#define MF_INSERT 0x0000
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_UNCHECKED 0x0000
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
#define MF_UNHILITE 0x0000
#define MF_HILITE 0x0080
#define MF_DEFAULT 0x1000
#define MF_RIGHTJUSTIFY 0x4000
#define MFT_RADIOCHECK 0x0200
#define MF_USECHECKBITMAPS 0x0200

#define WM_INITMENU 0x0116
#define WM_UNINITMENUPOPUP 0x0125

#define MFT_STRING MF_STRING
#define MFT_BITMAP MF_BITMAP
#define MFT_MENUBARBREAK MF_MENUBARBREAK
#define MFT_MENUBREAK MF_MENUBREAK
#define MFT_OWNERDRAW MF_OWNERDRAW
#define MFT_SEPARATOR MF_SEPARATOR
#define MFT_RIGHTJUSTIFY MF_RIGHTJUSTIFY
#define MFS_GRAYED 0x0003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
#define MFS_HILITE MF_HILITE
#define MFS_ENABLED MF_ENABLED
#define MFS_UNCHECKED MF_UNCHECKED
#define MFS_UNHILITE MF_UNHILITE
#define MFS_DEFAULT MF_DEFAULT
#define MIIM_STATE 0x0001
#define MIIM_ID 0x0002
#define MIIM_SUBMENU 0x0004
#define MIIM_CHECKMARKS 0x0008
#define MIIM_TYPE 0x0010
#define MIIM_DATA 0x0020
#define MIIM_STRING 0x0040
#define MIIM_BITMAP 0x0080
#define MIIM_FTYPE 0x0100

// WM_MENUCHAR answers (high word): the menu closes, runs or selects the item in the low word.
#define MNC_IGNORE 0
#define MNC_CLOSE 1
#define MNC_EXECUTE 2
#define MNC_SELECT 3

// cbSize may stop before hbmpItem, as older callers fill it.
typedef struct tagMENUITEMINFOA {
  UINT cbSize;
  UINT fMask;
  UINT fType;
  UINT fState;
  UINT wID;
  HMENU hSubMenu;
  HBITMAP hbmpChecked;
  HBITMAP hbmpUnchecked;
  ULONG_PTR dwItemData;
  LPSTR dwTypeData;  // the text (MFT_STRING), or the bitmap (MFT_BITMAP)
  UINT cch;
  HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-ups it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// `item` is the command id, or with MF_POPUP the pop-up's HMENU; `text` is CP932.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, LPCSTR text);
// RemoveMenu leaves a pop-up alive; DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// The item's values the mask asks for. A text is copied to dwTypeData (cch bytes with its end)
// and cch set to its length; without a buffer only cch is set.
BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// Before the item (a position past the end, or an id not found, appends).
BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// Sets or clears MF_HILITE on an item of the window's menu bar and draws the bar.
BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT hilite);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// -1 for a pop-up, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int max, UINT flags);
// The MF_ state; for a pop-up the item count in the high byte. (UINT)-1 for no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// The previous MF_CHECKED / MF_ENABLED-MF_GRAYED-MF_DISABLED state, or (DWORD)-1.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Checks `check` with a radio mark and unchecks the others of first..last.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
// From a menu template (the RT_MENU resource's bytes) or a resource.
HMENU LoadMenuIndirectA(const void* menuTemplate);
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU GetMenu(HWND hwnd);
// Gives the window its menu bar: the client area shrinks by the bar and the frame is redrawn.
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);

// Sends WM_COMMAND (HIWORD 1) for a key-down matching the table and reports it taken.
int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg);

#define LoadMenu LoadMenuA
#define AppendMenu AppendMenuA
#define InsertMenu InsertMenuA
#define ModifyMenu ModifyMenuA
#define GetMenuString GetMenuStringA
#define LoadMenuIndirect LoadMenuIndirectA
#define CreateAcceleratorTable CreateAcceleratorTableA
#define TranslateAccelerator TranslateAcceleratorA
#define GetMenuItemInfo GetMenuItemInfoA
#define SetMenuItemInfo SetMenuItemInfoA
#define InsertMenuItem InsertMenuItemA
#define MENUITEMINFO MENUITEMINFOA

namespace pel::ctl {
// The item text a mnemonic picks: the character after a single '&', lower-cased, or 0.
int MenuMnemonic(const char* text);
// Where each item of a window's menu bar sits, in window coordinates (GetWindowDC's).
std::vector<RECT> MenuBarItemRects(HWND hwnd);
// The bar item under a screen point, or -1.
int MenuBarItemAt(HWND hwnd, POINT screen);
// Drops the bar item's pop-up below it (WM_INITMENU first), as a click on the bar does, and
// runs it until a choice or a dismissal; Left and Right move to the neighbouring bar menus. An
// item of the bar without a pop-up sends its command at once. False for no such item.
bool OpenMenuBarItem(HWND frame, int position);
}  // namespace pel::ctl

#define TPM_LEFTALIGN 0x0000
#define TPM_LEFTBUTTON 0x0000
#define TPM_RIGHTBUTTON 0x0002
#define TPM_CENTERALIGN 0x0004
#define TPM_RIGHTALIGN 0x0008
#define TPM_TOPALIGN 0x0000
#define TPM_VCENTERALIGN 0x0010
#define TPM_BOTTOMALIGN 0x0020
#define TPM_HORIZONTAL 0x0000
#define TPM_VERTICAL 0x0040
#define TPM_NONOTIFY 0x0080
#define TPM_RETURNCMD 0x0100
typedef struct tagTPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
} TPMPARAMS, *LPTPMPARAMS;
// Shows `menu` as a pop-up window at the screen point and runs its loop until an item is chosen
// (mouse or keys: arrows, Enter, Esc, a mnemonic) or it is dismissed. The choice goes to `owner`
// as WM_COMMAND, or with TPM_RETURNCMD is returned; 0 when nothing was chosen. The TPM_ flags
// place the point at the menu's left, centre or right and top, middle or bottom; a menu that
// would leave the screen moves back onto it, out of the way of params->rcExclude where given.
// An item holding a pop-up opens it beside itself (click, Enter, Right; Left or Esc closes it);
// owner-drawn items are measured and drawn by the owner (WM_MEASUREITEM, WM_DRAWITEM).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);
// The pop-up window's class name.
#define POPUPMENU_CLASS "#32768"
