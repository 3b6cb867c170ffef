// The spin pair: two arrow buttons drawn inside a host window, without a window of their own.
// The host hands it every message first; while a button is held the pair captures the mouse,
// repeats by a timer and tells the host by WM_COMMAND (QVSPIN_STEP1 / QVSPIN_STEP2 per step,
// QVSPIN_END when the press ends).
#pragma once

#include "gdi/gdi.h"
#include "user/user.h"

#define QVSPIN_STEP1 101  // the upper button of a vertical pair, the right one of a horizontal
#define QVSPIN_STEP2 102
#define QVSPIN_END 103

class CQvSpinPair {
 public:
  // State flags.
  static constexpr WORD kFirstPressed = 0x01, kSecondPressed = 0x02, kFirstHeld = 0x04, kSecondHeld = 0x08,
                        kTimerRunning = 0x10, kEnabledLook = 0x20;

  CQvSpinPair();
  virtual ~CQvSpinPair();

  // Refused when already attached, without a host, or for an orientation other than 0 (one
  // above the other) or 1 (side by side); a given inverted rectangle is not taken (0).
  virtual BOOL Attach(HWND host, UINT id, WORD orientation, const RECT* rect, UINT interval);
  virtual void Detach();
  // Whether the pair took the message; then `*result` holds the answer and the host stops.
  virtual BOOL HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnButtonDown(UINT keys, POINT pt, BOOL doubleClick);
  virtual BOOL OnButtonUp(UINT keys, POINT pt);
  virtual BOOL OnMouseMove(UINT keys, POINT pt);
  virtual BOOL OnTimer(UINT_PTR timerId);
  virtual void OnKillFocus();
  virtual void OnEnable();
  virtual void OnShowWindow(BOOL shown);
  virtual void Cancel();
  virtual void OnDestroy();
  // 0 outside the pair, 1 on the first button, 2 on the second.
  virtual int HitTest(POINT pt) const;
  virtual void GetFirstButtonRect(RECT* out) const;
  virtual void GetSecondButtonRect(RECT* out) const;
  virtual void RecalcArrowSize();
  // parts: 1 the first button, 2 the second, 3 both.
  virtual void Draw(HDC dc, int parts);

  void SetRect(const RECT& rect);
  void SetOrientation(WORD orientation);
  void SetArrowColor(COLORREF color) { arrowColor_ = color; }
  void SetFaceColor(COLORREF color) { faceColor_ = color; }
  void SetRepeatInterval(UINT ms);
  void SetEnabledLook(BOOL on);

  HWND Host() const { return host_; }
  UINT Id() const { return id_; }
  const RECT& Rect() const { return rect_; }
  WORD Orientation() const { return orientation_; }
  int ArrowSize() const { return arrowSize_; }
  WORD State() const { return state_; }
  UINT RepeatInterval() const { return interval_; }

 protected:
  // The code a button (1 or 2) sends in this orientation.
  UINT CodeOf(int button) const;
  void Send(UINT code);
  void StartTimer();
  void StopTimer();
  void ReleaseCaptureIfHeld();
  // Redraws one button (1, 2) or both (3) on the host's DC.
  void Redraw(int parts);
  int HeldButton() const;
  void SetPressed(int button, bool pressed);
  bool IsPressed(int button) const;
  void DrawButton(HDC dc, const RECT& r, int button);

  HWND host_ = nullptr;
  UINT id_ = 0;
  RECT rect_{0, 0, 0, 0};
  COLORREF arrowColor_;
  COLORREF faceColor_;
  UINT interval_ = 0;
  WORD orientation_ = 0;
  int arrowSize_ = 0;
  WORD state_ = 0;
};
