// PLPopupMenuButton10: a push button that opens a popup menu below itself, shows its text with
// a drop-down arrow or a bitmap, stays pushed while the menu is open and reports the menu's life
// to its parent in WM_NOTIFY records.
#pragma once

#include "gdi/gdi.h"
#include "qvkit/qvbutton.h"
#include "qvkit/qvctrl.h"
#include "user/commctrl.h"
#include "user/ownedmenu.h"

#define QV_MENUBTN_INIT 0
#define QV_MENUBTN_COMMAND 1
#define QV_MENUBTN_SELECT 2
#define QV_MENUBTN_CHAR 3
#define QV_MENUBTN_DRAWITEM 4
#define QV_MENUBTN_MEASUREITEM 5

// The record's fields keep their order; handles and the two addresses take pointer-sized
// slots, so the record is wider than the 32-bit one.
struct QvMenuButtonNotify {
  NMHDR hdr;              // the button, its id, the code
  HMENU menu;             // the popup menu; for a selection the selected item's menu
  UINT_PTR item;          // command id or item
  UINT character;         // menu character
  UINT flags;             // selection flags
  DRAWITEMSTRUCT* drawItem;
  MEASUREITEMSTRUCT* measureItem;
};

class PLPopupMenuButton10 : public CQvCtrlWnd {
 public:
  PLPopupMenuButton10() = default;
  ~PLPopupMenuButton10() override;

  // Takes `menu` as the popup menu; the previous one when it was not owned, else null.
  HMENU SetPopupMenu(HMENU menu, bool owned);
  BOOL LoadPopupMenu(UINT id);
  BOOL LoadButtonBitmap(UINT id, bool repaint);
  HMENU PopupMenu() const { return popup_; }
  HBITMAP Bitmap() const { return bitmap_.bitmap; }
  bool MenuOpen() const { return open_; }
  UINT ButtonStyle() const { return style_; }
  int DefaultState() const { return default_; }
  void OpenMenu();
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void NotifyMenuInit();
  virtual void NotifyMenuCommand(UINT id);
  virtual void NotifyMenuSelect(UINT item, UINT flags, HMENU menu);
  virtual void NotifyMenuChar(UINT character, LRESULT* result);
  virtual void NotifyDrawItem(DRAWITEMSTRUCT* item);
  virtual void NotifyMeasureItem(MEASUREITEMSTRUCT* item);

 private:
  LRESULT Send(QvMenuButtonNotify& n, UINT code);
  void DestroyMenus();
  void SetStyle(UINT style);
  void Draw(HDC dc, const RECT& client);
  void DrawArrow(HDC dc, const RECT& square, bool enabled);
  bool TextMode() const { return !(style_ & 0x01); }
  bool SysColors() const { return (style_ & 0x21) == 0x21; }
  void Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }

  UINT style_ = 0;
  HMENU popup_ = nullptr;
  // What the button destroys: the loaded bar (its popup goes with it) or a popup given to it.
  pel::user::UniqueMenu owned_;
  bool open_ = false;
  int default_ = 0;
  QvBitmapSlot bitmap_;
};
