// The kit's two combos over one base: the field with its sunken frame and drop button, the
// drop-down list popup, where it opens and how wide, the mouse and key rules while it is open,
// and committing or cancelling the choice when it closes. PLCombo10 has an edit field on an
// edit engine; PLDropDownList10 only shows the chosen item. Both answer the system combo-box
// messages with 0-based positions; their events carry 1-based item numbers (0 for none).
#pragma once

#include <string>

#include "qvkit/qvctrl.h"
#include "qvkit/qvdropbutton.h"
#include "qvkit/qvdroplistwnd.h"
#include "qvkit/qvedit.h"
#include "user/imm.h"

#define QV_COMBO_BUTTON_ID 1001
// The system combo box's wide add (not in the Win32 list).
#define QV_CB_ADDSTRINGW 0x0500

class CQvComboBase : public CQvCtrlWnd, public CQvDropListEvents {
 public:
  static constexpr DWORD kOpen = 0x001;
  static constexpr DWORD kNotYetOver = 0x010;  // the pointer has not been over the open list yet
  static constexpr DWORD kChanged = 0x080;     // the selection changed while the list was open
  static constexpr DWORD kEscaped = 0x100;     // the open list was cancelled with Escape

  CQvComboBase();
  ~CQvComboBase() override;

  CQvDropListWnd* Popup() const { return popup_; }
  CQvDropListView* List() const { return popup_ ? popup_->View() : nullptr; }
  DWORD State() const { return state_; }
  bool IsOpen() const { return (state_ & kOpen) != 0; }
  int Widest() const { return widest_; }
  int LineLimit() const { return lineLimit_; }
  void SetLineLimit(int lines);

  LRESULT CtrlOnMnemonic(MSG* msg) override;

  virtual void DrawFieldFrame(HDC dc, const RECT& rect, const RECT& clip);
  virtual void UpdateButtonColors();
  virtual bool HasMoreItemsThanLines() { return GetCount() > lineLimit_; }
  virtual void ShowDropList(int x, int y, int width, int height);
  virtual void CloseDropList(int notify, int commit);
  virtual void OnFieldButtonDown(UINT, UINT, int, int) {}
  virtual int GetLeftFrame() { return 3; }
  virtual int GetTopFrame() { return 3; }
  virtual int GetRightFrame() { return 2; }
  virtual int GetBottomFrame() { return 2; }
  virtual int GetListFrame1() { return 1; }
  virtual int GetListFrame2() { return 1; }
  virtual int GetListFrame3() { return 1; }
  virtual int GetListFrame4() { return 1; }
  virtual CQvDropButton* GetDropButton();
  virtual void EnsureListCurrentVisible();
  virtual LRESULT OnGetDlgCode() { return DLGC_WANTARROWS; }
  virtual int GetDropWidth();
  virtual int GetDropHeight();
  virtual void SetSelItem(CqvListItem* item);
  virtual CqvListItem* GetSelItem();
  virtual void OpenDropList();
  virtual void OnBeforeDropDown() {}
  virtual void OnAfterDropDown() {}
  virtual void OnCloseUp(int) {}
  virtual void OnSelChange(CqvListItem*, CqvListItem*) { state_ |= kChanged; }
  virtual LRESULT OnMButtonUp(UINT flags, int x, int y);
  virtual LRESULT OnLButtonDown(UINT flags, int x, int y);
  virtual LRESULT OnLButtonUp(UINT flags, int x, int y);
  virtual LRESULT OnRButtonDown(UINT flags, int x, int y);
  virtual LRESULT OnRButtonUp(UINT flags, int x, int y);
  virtual LRESULT OnMouseMove(UINT flags, int x, int y);
  virtual LRESULT OnLButtonDblClk(UINT flags, int x, int y);
  virtual LRESULT OnKeyDown(UINT vk, UINT repeat, UINT flags);
  virtual LRESULT OnSetFocus(HWND previous);
  virtual LRESULT OnKillFocus(HWND next);
  virtual LRESULT OnSize(UINT type, int cx, int cy);
  virtual void Draw(HDC dc, const RECT& rect, const RECT& clip);
  // Without creation data (a subclassed window) the default creation is not run again.
  virtual int OnCreate(CREATESTRUCTA* create);
  virtual void OnListEnter(CqvListItem* o, CqvListItem* n, int changed);
  virtual void OnListEscape(int value);
  virtual void OnListMove(CqvListItem* o, CqvListItem* n, int changed);
  virtual void OnListClick(CqvListItem* o, CqvListItem* n, int changed);
  virtual void ToggleDropList();

  // The list's notifications (through the popup).
  void NotifyEnter(CqvListItem* o, CqvListItem* n, int c) override { OnListEnter(o, n, c); }
  void NotifyEscape(int v) override { OnListEscape(v); }
  void NotifyUp(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyDown(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyLeft(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyRight(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyPageUp(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyPageDown(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyHome(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyEnd(CqvListItem* o, CqvListItem* n, int c) override { OnListMove(o, n, c); }
  void NotifyClick(CqvListItem* o, CqvListItem* n, int c) override { OnListClick(o, n, c); }

  RECT GetFieldRect();
  RECT GetButtonRect();
  int GetCount() const { return popup_ ? popup_->GetCount() : 0; }
  bool IsListEmpty() const { return GetCount() == 0; }
  int GetCurSel();
  RECT GetDropRect() const { return dropRect_; }
  // The item's insertion number (its number in the events), -1 for none.
  int NumberOf(CqvListItem* item);
  // WM_SYSKEYDOWN: Alt with Up or Down opens and closes the list.
  LRESULT OnSysKeyDown(WPARAM w, LPARAM l);
  // Scrolls the list's rows by the wheel's lines (a page for -1), never its selection.
  LRESULT OnMouseWheel(WPARAM w);

  BOOL PreTranslateMessage(MSG* msg) override;
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
  void PreSubclassWindow() override;

 protected:
  // The message map: the subclasses take their own messages, then hand the rest to the base.
  virtual LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l);
  LRESULT Default(UINT msg, WPARAM w, LPARAM l) { return CQvCtrlWnd::WindowProc(msg, w, l); }
  LRESULT DefaultMouse(UINT msg, UINT flags, int x, int y) { return Default(msg, flags, MAKELPARAM(x, y)); }
  bool Inside(int x, int y) const;
  // A point of the control's client area over the open list, in the popup's client coordinates.
  bool OverList(int x, int y, POINT* inList) const;
  // A press or double click of the left button (they differ only outside the field).
  LRESULT Press(UINT msg, UINT flags, int x, int y);
  // The button is released as by a release over it (only a pressed one redraws).
  void ReleaseDropButton();
  int ChangedBit() const { return (state_ & kChanged) ? 1 : 0; }
  // The closed list's Left and Right: the item before or after the chosen one, going round.
  void ChooseNeighbour(bool next);
  void Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  HFONT ParentFont() const;
  // A system combo-box message's text (Shift-JIS) as UTF-16; false for none.
  static bool TextFromAnsi(LPARAM text, std::u16string* out);
  static std::string TextToAnsi(const char16_t* text);
  // The messages both combos answer alike; false when `msg` is not one of them.
  bool CommonComboMessage(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  // CB_FINDSTRING and CB_FINDSTRINGEXACT from the item after `start` (-1: the first), going
  // round once; -1 for a bad start, a missing text or no match. With `emptyExact` an empty
  // text finds only an empty item (the list's own search rule).
  int FindFrom(WPARAM start, LPARAM text, bool exact, bool emptyExact = false);

  CQvDropListWnd* popup_ = nullptr;  // made and deleted by the subclass
  int widest_ = 0;
  int lineLimit_ = 7;
  RECT dropRect_{};
  CQvDropButton* button_ = nullptr;
  HIMC savedContext_ = nullptr;
  DWORD state_ = 0;
};

#define QV_COMBOEVENT_SELCHANGE 2
#define QV_COMBOEVENT_DROPDOWN 3
#define QV_COMBOEVENT_CLOSEUP 4
#define QV_COMBOEVENT_CHANGE 5

// The editable combo: typing moves the open list's highlight to the first item that begins
// with the text; choosing an item puts its text into the field.
class PLCombo10 : public CQvComboBase {
 public:
  static constexpr DWORD kTyped = 0x1;      // typed since the last choice
  static constexpr DWORD kNewFocus = 0x8;   // focus newly received

  PLCombo10();
  ~PLCombo10() override;

  CQvEditEngine* Engine() { return engine_; }
  DWORD EditState() const { return editState_; }
  void SetContextMenu(int on) { contextMenu_ = on; }

  int GetListCount() const { return GetCount(); }
  // The field's text (never null; the caller deletes it).
  WCHAR* GetText() const;
  std::u16string Text() const;
  void SetText(const WCHAR* text);
  void SetPermitString(const WCHAR* text) { engine_->SetPermitString(text); }
  void SetLimitText(int n) { engine_->SetLimitText(n); }
  // 1-based position; a position past the count appends. The new item's position, -1 for a
  // position below 1.
  int InsertItem(const WCHAR* text, int position);
  int AddString(const WCHAR* text);
  void RemoveItem(int position);
  void Clear();
  void SelectByNumber(int n);
  void SetDroppedState(int on);
  virtual void SelectByIndex(int position);
  virtual void OnEditChange();
  virtual CqvListItem* FindItemByText(const WCHAR* text);
  // 0 outside the client area, 2 on the drop button, 1 on the text, 3 elsewhere.
  int HitTestArea(int x, int y);

  LRESULT CtrlOnMnemonic(MSG* msg) override;
  int CtrlGetInputKind() override { return 2; }
  HRESULT CtrlDoPropExchange(CQvPropReader&) override { return S_OK; }
  HRESULT CtrlStorePropExchange(CQvPropWriter&) override { return S_OK; }
  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                     const QvPropValue* args) override;

  void ShowDropList(int x, int y, int width, int height) override;
  void CloseDropList(int notify, int commit) override;
  LRESULT OnGetDlgCode() override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  int GetDropHeight() override;
  void OnBeforeDropDown() override;
  void OnCloseUp(int notify) override;
  void OnSelChange(CqvListItem* o, CqvListItem* n) override;
  LRESULT OnLButtonDown(UINT flags, int x, int y) override;
  LRESULT OnLButtonUp(UINT flags, int x, int y) override;
  LRESULT OnRButtonDown(UINT flags, int x, int y) override;
  LRESULT OnMouseMove(UINT flags, int x, int y) override;
  LRESULT OnLButtonDblClk(UINT flags, int x, int y) override;
  LRESULT OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  LRESULT OnSetFocus(HWND previous) override;
  LRESULT OnKillFocus(HWND next) override;
  LRESULT OnSize(UINT type, int cx, int cy) override;
  void Draw(HDC dc, const RECT& rect, const RECT& clip) override;
  int OnCreate(CREATESTRUCTA* create) override;

  // The edit commands' popup (menu resource 32000); whether a command ran.
  UINT CommandMask() const;
  bool RunCommand(UINT id);

 protected:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override;
  LRESULT ComboMessage(UINT msg, WPARAM w, LPARAM l);
  void ShowContextMenu(LPARAM at);
  LRESULT OnImeComposition(WPARAM w, LPARAM l);
  void Changed(int result) {
    if (result == 1) OnEditChange();
  }

  DWORD editState_ = 0;
  int contextMenu_ = 1;
  CQvEditEngine* engine_;
};

#define QV_DROPLISTEVENT_DROPDOWN 2
#define QV_DROPLISTEVENT_CLOSEUP 5
#define QV_DROPLISTEVENT_SELCHANGE 6

// The selection-only combo: every move in the open list chooses its item at once.
class PLDropDownList10 : public CQvComboBase {
 public:
  PLDropDownList10();
  ~PLDropDownList10() override;

  // 1-based results and positions, 0 for none or failure.
  int AddString(const WCHAR* text);
  int InsertItem(const WCHAR* text, int n);
  void RemoveItem(int n);
  int SelectByNumber(int n);
  std::u16string GetItemText(int n);
  void SetDroppedState(int on);
  void SetSortMode(int mode) {
    if (List()) List()->SetSortMode(mode);
  }
  int Ambient() const { return ambient_; }

  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  HRESULT CtrlStorePropExchange(CQvPropWriter& out) override;

  void CloseDropList(int notify, int commit) override;
  void OpenDropList() override;
  int GetDropHeight() override;
  void OnBeforeDropDown() override;
  void OnCloseUp(int notify) override;
  void OnSelChange(CqvListItem* o, CqvListItem* n) override;
  LRESULT OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
  LRESULT OnSetFocus(HWND previous) override;
  LRESULT OnKillFocus(HWND next) override;
  void Draw(HDC dc, const RECT& rect, const RECT& clip) override;
  int OnCreate(CREATESTRUCTA* create) override;
  virtual void FireSelChange(int oldNumber, int newNumber);
  virtual COLORREF GetFieldBackColor();
  virtual COLORREF GetFieldTextColor();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override;
  LRESULT ComboMessage(UINT msg, WPARAM w, LPARAM l);
  // Both adds: the item made, placed and measured; its 1-based position.
  int Added(CqvDropListTextItem* item);
  int ambient_ = 1;
};
