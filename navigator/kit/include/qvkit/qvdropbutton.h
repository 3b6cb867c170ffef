// The combos' drop button: draws itself at the right of the field and tracks presses on it,
// telling the window it is attached to with WM_COMMAND codes 101 (drawn pressed) and 102
// (released).
#pragma once

#include "gdi/gdi.h"
#include "win32/types.h"

class CQvDropButton {
 public:
  static constexpr UINT kPressed = 101, kReleased = 102;
  CQvDropButton() = default;
  virtual ~CQvDropButton() { Detach(); }
  CQvDropButton(const CQvDropButton&) = delete;
  CQvDropButton& operator=(const CQvDropButton&) = delete;

  virtual void Attach(HWND window, UINT id, const RECT& rect);
  virtual void Detach();
  // Offers a message of the attached window; non-zero when the button handled it.
  virtual int HandleMessage(UINT msg, WPARAM w, LPARAM l, LRESULT* result);
  virtual int OnLButtonDown(UINT flags, POINT pt, bool doubleClick);
  virtual int OnLButtonUp(UINT flags, POINT pt);
  virtual int OnMouseMove(UINT flags, POINT pt);
  virtual void OnKillFocus() { Release(); }
  virtual void OnEnable(BOOL) { Release(); }
  virtual void Release();
  virtual void OnDestroy() { Detach(); }
  virtual bool HitTest(POINT pt) const;
  virtual int GetArrowSize() const;
  virtual void Draw(HDC dc);

  RECT GetRect() const { return rect_; }
  void SetRect(const RECT& r) {
    if (r.right >= r.left && r.bottom >= r.top) rect_ = r;
  }
  bool Pressed() const { return state_ & 0x1; }
  bool Capturing() const { return state_ & 0x2; }
  COLORREF arrowColor = 0, faceColor = 0;

 protected:
  void Notify(UINT code);
  void Redraw();
  HWND window_ = nullptr;
  UINT id_ = 0;
  RECT rect_{};
  unsigned short state_ = 0;
  bool coloursSet_ = false;
};
