// The kit's owner-painted push buttons: one press-and-release logic (mouse and space bar with
// capture, the pushed look, BN_CLICKED / BN_DOUBLECLICKED to the parent), the bitmap and DIB
// buttons with four picture slots (normal, pushed or toggled, focused, disabled) and the picture
// option button. All are made from dialog templates by window class.
#pragma once

#include <string>

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "qvkit/qvctrl.h"

// The module that holds a resource: the resource module, the program's own, then the process.
HINSTANCE QvFindResourceModule(LPCSTR name, LPCSTR type);

// The window's text in its font (WM_GETFONT), transparent, in COLOR_BTNTEXT; disabled, first
// moved by (1, 1) in COLOR_BTNHIGHLIGHT and then in COLOR_GRAYTEXT. False for empty text.
bool QvDrawWindowText(HWND window, HDC dc, const RECT& rect, UINT format);
// A push button's focus rectangle: the client rectangle inset, `text` colour on black.
void QvDrawPushFocus(HDC dc, RECT client, int inset, COLORREF text);

// The low word of a WM_STYLECHANGED's new window style when it is below `limit` (else
// `current`); *disabledChanged tells whether WS_DISABLED changed.
UINT QvChangedStyle(WPARAM which, LPARAM lParam, UINT current, UINT limit, bool* disabledChanged = nullptr);

// A DIB resource: the header, its colour table and the bits; null when missing or when the
// header does not fit the resource.
const BITMAPINFO* QvLockDibResource(LPCSTR name);

// A bitmap loaded from a resource, with the name kept for reloading in the system colours.
struct QvBitmapSlot {
  HBITMAP bitmap = nullptr;
  pel::gdi::UniqueBitmap owner;  // holds `bitmap` when the slot owns it
  bool named = false;
  std::string name;  // a string resource name
  UINT id = 0;       // an integer one
  QvBitmapSlot() = default;
  QvBitmapSlot(QvBitmapSlot&& o) noexcept { *this = std::move(o); }
  QvBitmapSlot& operator=(QvBitmapSlot&& o) noexcept;
  void Free();
  // Loads the resource (system colours mapped in when `sysColors`), replacing the slot on
  // success; the name is kept only with `sysColors`. False leaves the slot as it was.
  bool Load(LPCSTR resource, bool sysColors);
  // Reloads a named slot in the current system colours; false when there is nothing to reload.
  bool Reload();
  LPCSTR Name() const { return id ? MAKEINTRESOURCEA(id) : name.c_str(); }
};

class CQvButtonBase : public CQvCtrlWnd {
 public:
  CQvButtonBase() = default;
  bool Pushed() const { return pushed_; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void OnPushedChanged() {}
  virtual void OnClicked(int /*shift*/) {}
  virtual bool WantsDoubleClick() { return false; }
  virtual void NotifyClicked() { Notify(BN_CLICKED); }
  virtual void NotifyDoubleClicked() { Notify(BN_DOUBLECLICKED); }
  void SetPushed(bool on);
  void Reset();
  void Notify(UINT code);
  void Repaint() {
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  bool InClient(LPARAM lParam) const;
  static int Shift() { return ::GetKeyState(VK_SHIFT) < 0 ? 1 : 0; }
  // The image slot to draw: 3 disabled, 1 pushed or toggled, 2 focused, else 0.
  static int ChooseSlot(bool enabled, bool pushed, bool toggled, bool focused);

  bool pushed_ = false;
  DWORD held_ = 0, doubleClicked_ = 0;
};

// Shared by the bitmap and DIB buttons: the default-button role, the toggled state and the
// style bit that gives up the role and the focus.
class CQvPictureButton : public CQvButtonBase {
 public:
  bool Toggled() const { return toggled_; }
  int DefaultState() const { return default_; }
  UINT ButtonStyle() const { return style_; }
  // The slot that drawing shows (the chosen one, else 0); -1 when that is empty too.
  int ShownSlot();
  BOOL PreTranslateMessage(MSG* msg) override;

 protected:
  CQvPictureButton(UINT limit, UINT noDefault, UINT toggle) : limit_(limit), noDefault_(noDefault), toggle_(toggle) {}
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void SetStyle(UINT style);
  virtual bool SlotFilled(int slot) const = 0;
  virtual void Draw(HDC dc, const RECT& client) = 0;
  void OnPushedChanged() override { Repaint(); }
  void OnClicked(int) override;
  bool ToggledLook() const { return !pushed_ && (style_ & toggle_) && toggled_; }
  // The background and the frame; returns the face. `dither` with the toggled look.
  RECT DrawFace(HDC dc, const RECT& client, bool dither, bool frame);

  UINT style_ = 0;
  int default_ = 0;
  bool toggled_ = false;

 private:
  UINT limit_, noDefault_, toggle_;
};

class PLBitmapButton10 : public CQvPictureButton {
 public:
  PLBitmapButton10() : CQvPictureButton(128, 0x10, 0x04) {}
  HBITMAP SlotBitmap(int slot) const { return slot >= 0 && slot < 4 ? slots_[slot].bitmap : nullptr; }
  // BM_SETIMAGE: 1 when loaded (id 0 empties the slot), 0 otherwise.
  int LoadSlot(int slot, UINT id);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool SlotFilled(int slot) const override { return slots_[slot].bitmap != nullptr; }
  void Draw(HDC dc, const RECT& client) override;

 private:
  void DrawText(HDC dc, const RECT& client);
  QvBitmapSlot slots_[4];
};

class PLDIBButton10 : public CQvPictureButton {
 public:
  PLDIBButton10() : CQvPictureButton(32, 0x08, 0x04) {}
  ~PLDIBButton10() override;
  const BITMAPINFO* SlotDib(int slot) const { return slot >= 0 && slot < 4 ? slots_[slot] : nullptr; }
  HPALETTE Palette() const { return palette_.get(); }
  int LoadSlot(int slot, UINT id);
  int paints = 0;  // completed paints, for a look at what repaints

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool SlotFilled(int slot) const override { return slots_[slot] != nullptr; }
  void Draw(HDC dc, const RECT& client) override;

 private:
  const BITMAPINFO* slots_[4] = {};
  pel::gdi::OwnedObject<HPALETTE> palette_;
};

// A radio-style button with a picture (bitmap or icon) and its text; the checked one of a group
// (between two WS_GROUP marks) frames its picture and carries WS_TABSTOP.
class PLPictureOptionButton10 : public CQvButtonBase {
 public:
  PLPictureOptionButton10() = default;
  ~PLPictureOptionButton10() override;
  bool Checked() const { return checked_; }
  UINT ButtonStyle() const { return style_; }
  // The owner's settings (no message sets them).
  void SetFixedPictureSize(int w, int h) { fixedW_ = w, fixedH_ = h; }
  void SetSpacing(int pixels) { spacing_ = pixels; }
  // The layout in client coordinates.
  void Layout(RECT* picture, RECT* text);
  int LoadPicture(int kind, UINT id);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  virtual void UncheckGroup();
  void OnPushedChanged() override { Repaint(); }
  void OnClicked(int) override;
  bool WantsDoubleClick() override { return true; }

 private:
  void Draw(HDC dc, const RECT& client);
  void DrawPictureFrame(HDC dc, RECT r, bool highlight);
  void FreePicture();
  HFONT Font() const { return reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0)); }
  UINT style_ = 0;
  int fixedW_ = 0, fixedH_ = 0, spacing_ = 4;
  bool checked_ = false;
  QvBitmapSlot bitmap_;
  pel::gdi::UniqueIcon icon_;
};
