// The bases of the kit controls that live in a standard list box or combo box: a dialog
// template names the control's class id, the item becomes a system list or combo box with an
// owner-draw style, and an object of one of these bases is bound to it. The object draws the
// items, keeps the control's state, answers properties and fires events to the dialog.
#pragma once

#include <cstdint>

#include "paintkit/paintkit.h"
#include "qvkit/qvctrl.h"
#include "user/controls.h"

// The reflected command notification a parent hands a bound control.
#define QV_WM_REFLECT_COMMAND (WM_REFLECT_BASE + WM_COMMAND)
#define QV_WM_REFLECT_CTLCOLOR (WM_REFLECT_BASE + WM_CTLCOLOR)

// The height of a line of the font (the default control font when null).
int QvFontTextHeight(HFONT font);
// Whether the system reports a version whose combo boxes draw the old, taller selection field
// (NT 3.x).
bool QvOldComboField();
// The colours of an owner-drawn item under the kit's rules: selected, not selected, disabled.
struct QvItemColours {
  COLORREF back, fore;
};
QvItemColours QvListItemColours(bool enabled, bool selected);
QvItemColours QvComboItemColours(bool enabled, bool selected, bool oldField);
// The item rectangle with its right and bottom edges, filled.
void QvFillItem(HDC dc, const RECT& rc, COLORREF colour);
// A dotted focus rectangle, drawn inverting; `grow` widens it on every side.
void QvItemFocus(HDC dc, RECT rc, int grow = 0);

// One paintkit context shared by every object of a type: made with the first, destroyed with
// the last.
class CQvSharedPaintContext {
 public:
  PKCTX Acquire();
  void Release();
  PKCTX Get() const { return ctx_; }

 private:
  PKCTX ctx_ = nullptr;
  int users_ = 0;
};

// What the two bases share: binding, the property exchange's version, the reflected messages.
class CQvStdCtrlBase : public CQvCtrlWnd {
 public:
  explicit CQvStdCtrlBase(uint32_t version, DWORD eventMask);

  // The version this type exchanges, and the one the loaded record carried.
  uint32_t Version() const { return version_; }
  uint32_t StoredVersion() const { return storedVersion_; }
  int TextHeight() const;
  // Whether items draw as enabled: the window and the item state both say so.
  bool DrawnEnabled(const DRAWITEMSTRUCT* di) const;

  void PreSubclassWindow() override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;

 protected:
  // The type's set-up when the window is made or bound: item heights, initial items.
  virtual void CreateSetup() {}
  // A reflected notification code of the window's own WM_COMMAND.
  virtual void OnNotifyCode(WORD) {}
  virtual void DrawItem(DRAWITEMSTRUCT*) {}
  // FALSE: the window keeps the height it asked with.
  virtual BOOL MeasureItem(MEASUREITEMSTRUCT*) { return FALSE; }
  // The reflected WM_CTLCOLOR: FALSE leaves it to the parent.
  virtual BOOL CtlColor(HDC, LRESULT*) { return FALSE; }
  // The type's own persisted properties, after the stock ones; read only from a record of the
  // type's version. A value that the properties could never have set fails the load.
  virtual HRESULT LoadOwnProps(CQvPropReader&) { return S_OK; }
  virtual void StoreOwnProps(CQvPropWriter&) {}
  // After the properties were loaded (from any version).
  virtual void AfterLoad() {}
  // Default window handling of a message (the system control's).
  LRESULT SystemProc(UINT msg, WPARAM wParam, LPARAM lParam) { return CWnd::DefWindowProc(msg, wParam, lParam); }
  // Fires an event with 32-bit integer arguments.
  void FireInts(DISPID id, std::initializer_list<int> values);
  // Fires (index, text) and optionally a boolean after them.
  void FireIndexText(DISPID id, int index, const char* text, int flag = -1);

 private:
  void SwitchImeOff();
  uint32_t version_;
  uint32_t storedVersion_ = 0;
};

class CQvStdListCtrl : public CQvStdCtrlBase {
 public:
  explicit CQvStdListCtrl(uint32_t version) : CQvStdCtrlBase(version, 0xFF) {}

 protected:
  // The item height becomes the font's text height.
  void SetItemHeightFromFont();
  int CurSel() const { return int(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
  int Count() const { return int(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
};

class CQvStdComboCtrl : public CQvStdCtrlBase {
 public:
  explicit CQvStdComboCtrl(uint32_t version, int visibleRows = 7)
      : CQvStdCtrlBase(version, 0x800000FD), visibleRows_(visibleRows) {}
  bool OldField() const { return oldField_; }

 protected:
  // Item and field heights from the font, the old-field flag, the height for the visible rows.
  void SetComboMetrics();
  int CurSel() const { return int(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
  int Count() const { return int(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
  bool Dropped() const { return ::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  CString ItemText(int index) const;
  // The focus rectangle of an item, one pixel larger with the old field.
  void ComboFocus(HDC dc, const RECT& rc) const { QvItemFocus(dc, rc, oldField_ ? 1 : 0); }

 private:
  int visibleRows_;
  bool oldField_ = false;
};

// The text of a list box or combo box item (empty when there is none).
CString QvListItemText(HWND list, int index);
CString QvComboItemText(HWND combo, int index);
