// The kit's numeric entry field: one integer or fixed-point value, right-aligned in a sunken
// field, typed digit by digit (with sign and decimal point) and stepped by a spin pair at the
// field's right end, whose auto-repeat slows at round numbers.
#pragma once

#include "qvkit/qvctrl.h"
#include "qvkit/qvspin.h"

#define QV_VALUEEVENT_CHANGE 1

class PLEditValue10 : public CQvCtrlWnd {
 public:
  // State flags.
  static constexpr WORD kCaret = 0x01, kPlus = 0x02, kStepped = 0x04, kRepeating = 0x08, kTyping = 0x10,
                        kLimit = 0x20, kFull = 0x40;

  PLEditValue10();
  ~PLEditValue10() override;

  // The value in units of 10^-Digit.
  int32_t Value() const;
  // The range: Min .. Max, or with OffsetInput -|Max| .. |Max|.
  void Range(int32_t* lo, int32_t* hi) const;
  // The text the field shows (at most 14 characters); may reset an entry that reads as zero.
  std::string DisplayText();
  void ClearEntry();
  CQvSpinPair& Spin() { return spin_; }
  const RECT& SpinRect() const { return spinRect_; }
  WORD State() const { return state_; }
  int Sign() const { return sign_; }
  int32_t StepValue() const { return step_; }

  HRESULT CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) override;
  HRESULT CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) override;
  HRESULT CtrlDoPropExchange(CQvPropReader& in) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PreSubclassWindow() override;

  // The spin pair's commands (codes 101, 102, 103).
  void OnSpinCommand(UINT code);
  // One key of WM_KEYDOWN.
  void OnKey(UINT vk);

 protected:
  void CompleteDecimals();
  void LimitToRange();
  // What both directions do first; true when a range of one value settled the step.
  bool StepBegin(int32_t lo, int32_t hi);
  bool StepToTen(bool up);
  bool StepWrapping(int64_t n, int32_t lo, int32_t hi);
  void StepUp(int32_t lo, int32_t hi);
  void StepDown(int32_t lo, int32_t hi);
  void SetValueRaw(int32_t v);
  void LayoutSpin();
  void Paint(HDC dc);
  void Redraw();
  void PlaceCaret();
  int CountDigits(int32_t v) const;
  void FireChange() { FireEvent(QV_VALUEEVENT_CHANGE); }

  WORD state_ = 0;
  RECT spinRect_{0, 0, 0, 0};
  CQvSpinPair spin_;
  int16_t typedDecimals_ = -1;
  int16_t leadingZeros_ = 0;
  int spinButton_ = 1;
  int changeEventDeter_ = 0;
  int offsetInput_ = 0;
  int autoStepChange_ = 0;
  int32_t max_ = 10000, min_ = 0;
  int32_t step_ = 1;
  int32_t stored_ = 0;
  int16_t figure_ = 9;
  int16_t sign_ = 0;
  int16_t digit_ = 0;
  int32_t initialStep_ = 1;
  int ambient_ = 1;
};
