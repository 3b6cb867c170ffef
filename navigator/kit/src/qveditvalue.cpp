// The numeric entry field: the typed value model, its keys, the spin commands and the drawing.
#include "qvkit/qveditvalue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "gdi/owned.h"
#include "user/caret.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/placement.h"
#include "user/user.h"

namespace {

// Virtual-key codes of the numeric keypad. Keys of the main block vary with the keyboard layout
// and go through IsKeyFor instead.
constexpr UINT kNumpad0 = 0x60, kAdd = 0x6B, kSubtract = 0x6D, kDecimal = 0x6E;

bool IsKeyFor(UINT vk, char ch) {
  const SHORT scan = VkKeyScanA(ch);
  // The low byte is the key and the high byte the shift state, which is dropped, so the key
  // matches with or without Shift. -1 means the layout has no key for the character.
  return scan != -1 && static_cast<UINT>(scan & 0xFF) == vk;
}

// Zero and negative exponents give 1. The decimals in use stay at 8 or below, well within 64 bits.
int64_t Pow10(int n) {
  int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

PLEditValue10::PLEditValue10() {
  Core().backColor = 0x00FFFFFF;
  Core().foreColor = 0;
  Core().eventMask = 0xFD;
  Core().SetPersistsVersion(true);
}

// Detaches the spin pair while the window object it belongs to still exists.
PLEditValue10::~PLEditValue10() { spin_.Detach(); }

// ------------------------------------------------------------------------------- the model

int PLEditValue10::CountDigits(int32_t v) const {
  // Widened first because the smallest 32-bit integer has no positive counterpart in 32 bits. Zero
  // counts as no digits at all, which DisplayText and OnKey rely on.
  int64_t a = std::llabs(static_cast<int64_t>(v));
  int n = 0;
  while (a) ++n, a /= 10;
  return n;
}

int32_t PLEditValue10::Value() const {
  // `stored_` holds the digits typed so far and `typedDecimals_` how many of them follow the
  // point, -1 while no point was typed. The result is in units of the last decimal place: with two
  // decimals, "1.5" is stored as 15 with 1 and gives 150, and "12" gives 1200.
  const int typed = std::max<int>(typedDecimals_, 0);
  return Clamp32(static_cast<int64_t>(stored_) * Pow10(digit_ - typed));
}

// Offset input ignores `min_` and makes the range symmetric around zero, whatever the sign of
// `max_`: both 50 and -50 give -50 to 50.
void PLEditValue10::Range(int32_t* lo, int32_t* hi) const {
  if (!offsetInput_) {
    *lo = min_;
    *hi = max_;
  } else if (max_ >= 1) {
    *lo = -max_;
    *hi = max_;
  } else {
    *lo = max_;
    *hi = -max_;
  }
}

// Takes a value already in units of the last decimal place and marks all decimals as present.
// `sign_` is left to the caller.
void PLEditValue10::SetValueRaw(int32_t v) {
  stored_ = v;
  typedDecimals_ = digit_;
}

void PLEditValue10::ClearEntry() {
  sign_ = 0;
  leadingZeros_ = 0;
  stored_ = 0;
  // -1 says that no point has been typed, which is different from 0, a point with nothing after it
  // yet. kTyping is not touched here, so callers that start an entry set it themselves.
  typedDecimals_ = -1;
  state_ &= ~(kPlus | kFull);
  Redraw();
}

void PLEditValue10::CompleteDecimals() {
  if (digit_ <= 0 || typedDecimals_ >= digit_) return;
  // With two decimals, 15 typed as "1.5" lacks one place and becomes 150; 12 without a point lacks
  // both and becomes 1200. Value() reads the same before and after, unless the result has to be
  // clamped.
  const int missing = typedDecimals_ < 0 ? digit_ : digit_ - typedDecimals_;
  stored_ = Clamp32(static_cast<int64_t>(stored_) * Pow10(missing));
  typedDecimals_ = digit_;
}

void PLEditValue10::LimitToRange() {
  int32_t lo, hi;
  Range(&lo, &hi);
  const int32_t v = Value();
  SetValueRaw(std::clamp(v, lo, hi));
}

// Builds the text and also updates the typing state, the zero count and the full flag. That is why
// it is called even where the string is not used.
std::string PLEditValue10::DisplayText() {
  std::string out;
  if (sign_ == 2) out += '+';
  if (sign_ == 1) out += '-';
  // A complete zero is shown as a bare 0 and turned back into a fresh entry, so that the next
  // digit starts a new number. A sign already put in this string stays in it but is gone from the
  // next one.
  if (stored_ == 0 && typedDecimals_ == digit_) {
    out += '0';
    sign_ = 0;
    typedDecimals_ = -1;
    stored_ = 0;
    state_ |= kTyping;
    leadingZeros_ = 0;
    state_ &= ~kFull;
    return out;
  }
  // Zeros are needed so that a digit stands before the point. With two decimals typed, 5 gets two
  // zeros, "005", and becomes "0.05"; 15 gets one and becomes "0.15"; 150 needs none.
  const int digits = CountDigits(stored_);
  if (digit_ == 0)
    leadingZeros_ = stored_ == 0 ? 1 : 0;
  else if (stored_ == 0)
    leadingZeros_ = typedDecimals_ < 0 ? 1 : typedDecimals_ + 1;
  else
    leadingZeros_ = digits > digit_ ? 0 : std::max(0, typedDecimals_ - digits + 1);
  std::string body(static_cast<size_t>(leadingZeros_), '0');
  if (stored_ != 0) body += std::to_string(std::llabs(static_cast<int64_t>(stored_)));
  // The point is counted from the right. With `typedDecimals_` at 0 it goes at the end, so "15."
  // shows that the point was accepted.
  if (digit_ > 0 && typedDecimals_ >= 0 && static_cast<size_t>(typedDecimals_) <= body.size())
    body.insert(body.size() - static_cast<size_t>(typedDecimals_), 1, '.');
  out += body;
  // OnKey checks this flag and starts over on the next digit: with three figures, typing 4 after
  // 123 gives 4.
  if (digits == figure_)
    state_ |= kFull;
  else
    state_ &= ~kFull;
  if (out.size() > 14) out.resize(14);
  return out;
}

// ------------------------------------------------------------------------------- keys

void PLEditValue10::OnKey(UINT vk) {
  // The first key after the focus arrives replaces the value shown instead of adding to it, since
  // WM_SETFOCUS clears kTyping.
  auto startTyping = [&] {
    if (!(state_ & kTyping)) {
      ClearEntry();
      state_ |= kTyping;
    }
  };
  if (vk == kSubtract || IsKeyFor(vk, '-')) {
    // Minus is ignored when no negative value could be reached.
    if (!offsetInput_ && min_ >= 0) return;
    startTyping();
    sign_ = sign_ == 1 ? 0 : 1;
    state_ &= ~kPlus;
    // Zero cannot carry a sign, so until a digit is typed the minus lives only in `sign_`; the
    // digit step below then subtracts.
    if (stored_) stored_ = -stored_;
    Redraw();
    return;
  }
  // Besides the keypad's plus, this accepts the key that types ';', which carries the plus sign on
  // Japanese keyboards.
  if (vk == kAdd || IsKeyFor(vk, ';')) {
    startTyping();
    if (sign_ == 2) {
      sign_ = 0;
    } else if (offsetInput_) {
      // Plus after minus turns the typed number positive, since `stored_` carries the sign itself.
      if (sign_ == 1 && stored_) stored_ = -stored_;
      sign_ = 2;
    }
    // kPlus mirrors the plus sign for the spin code, which rewrites `sign_` after each step.
    if (sign_ == 2)
      state_ |= kPlus;
    else
      state_ &= ~kPlus;
    Redraw();
    return;
  }
  if (vk == kDecimal || IsKeyFor(vk, '.')) {
    if (digit_ <= 0) return;
    startTyping();
    // A second point changes nothing, because decimals already counted are kept.
    if (typedDecimals_ < 0) typedDecimals_ = 0;
    Redraw();
    return;
  }
  if (vk == VK_BACK || vk == VK_HOME || vk == VK_DELETE) {
    // Backspace clears the whole entry and not just the last digit.
    ClearEntry();
    return;
  }
  int d = -1;
  if (vk >= '0' && vk <= '9') d = static_cast<int>(vk - '0');
  if (vk >= kNumpad0 && vk <= kNumpad0 + 9) d = static_cast<int>(vk - kNumpad0);
  if (d < 0) return;
  if (!(state_ & kTyping) || (state_ & kFull)) {
    ClearEntry();
    state_ |= kTyping;
  }
  if (digit_ > 0) {
    if (typedDecimals_ < 0) {
      // The places before the point are limited to figures minus decimals. With 5 and 2 that is
      // three, so a fourth digit starts a new number.
      if (stored_ != 0 && CountDigits(stored_) == figure_ - digit_) ClearEntry();
    } else if (typedDecimals_ < digit_) {
      ++typedDecimals_;
    } else {
      // All decimals are in, so this digit becomes the first of a new entry.
      ClearEntry();
    }
  }
  // Digits are added away from zero: -12 followed by 3 gives -120 - 3 = -123. Computed in 64 bits,
  // then clamped to the 32-bit range.
  const int64_t next = static_cast<int64_t>(stored_) * 10 + (sign_ == 1 ? -d : d);
  stored_ = Clamp32(next);
  Redraw();
}

// ------------------------------------------------------------------------------- spin

bool PLEditValue10::StepBegin(int32_t lo, int32_t hi) {
  // SetFocus runs WM_SETFOCUS before returning, and its DisplayText call may reset a complete zero
  // to "no point typed". The next line puts the decimals back so that the step counts in the right
  // units.
  if (m_hWnd && ::GetFocus() != m_hWnd && ::IsWindowEnabled(m_hWnd)) ::SetFocus(m_hWnd);
  if (digit_ > 0 && typedDecimals_ < 0) typedDecimals_ = digit_;
  // With equal limits only one value is possible. kLimit stops the repeat, and true tells the
  // caller that the step is finished.
  if (lo == hi) {
    SetValueRaw(lo);
    state_ |= kLimit | kStepped;
    return true;
  }
  return false;
}

// A first press with automatic step change goes to the next multiple of ten the way the value
// moves, held inside the limits.
bool PLEditValue10::StepToTen(bool up) {
  // Applies to the first step of a press; once kRepeating is set, the normal step takes over.
  if ((state_ & kRepeating) || !autoStepChange_) return false;
  const int32_t v = Value();
  int64_t n;
  // A negative step reverses the buttons, so the direction comes from both. Rising, 23 and 20 both
  // go to 30; falling, 23 goes to 20 and 20 goes to 10, since a value already on a ten must still
  // move.
  if ((step_ > 0) == up)
    n = (v / 10 + 1) * 10LL;
  else
    n = ((v % 10 == 0 ? v - 1LL : v) / 10) * 10;
  if (n >= max_) n = max_, state_ |= kLimit;
  if (n <= min_) n = min_, state_ |= kLimit;
  SetValueRaw(Clamp32(n));
  return true;
}

// Without offset input a step past one limit wraps to the other.
bool PLEditValue10::StepWrapping(int64_t n, int32_t lo, int32_t hi) {
  // False hands the step back to the caller's own offset rules; true means the value has been set,
  // wrapped or not. With limits 0 and 100, 105 becomes 0 and -5 becomes 100.
  if (offsetInput_) return false;
  if (n < lo)
    SetValueRaw(hi);
  else if (n > hi)
    SetValueRaw(lo);
  else
    SetValueRaw(Clamp32(n)), state_ |= kStepped;
  return true;
}

void PLEditValue10::StepUp(int32_t lo, int32_t hi) {
  if (StepBegin(lo, hi) || StepToTen(true)) return;
  const int32_t v = Value();
  // Summed in 64 bits so that a step near the ends of the 32-bit range cannot overflow.
  const int64_t n = static_cast<int64_t>(v) + step_;
  // Reaching a limit sets kLimit, which halts the repeat until release. A value that already sits
  // on the limit does not set it, so a new press can wrap. Both ends are tested because the step
  // may be negative.
  if ((v < hi && n >= hi) || (v > lo && n <= lo)) state_ |= kLimit;
  if (StepWrapping(n, lo, hi)) return;
  const bool plus = (state_ & kPlus) != 0;
  if (n < lo)
    SetValueRaw(hi);
  else if (n > hi)
    SetValueRaw(1);
  else if (n * v <= 0 && step_ > 0 && plus)
    sign_ = 2;
  else if (n * v <= 0 && step_ < 0 && !plus)
    SetValueRaw(hi);
  else
    SetValueRaw(Clamp32(n)), state_ |= kStepped;
}

void PLEditValue10::StepDown(int32_t lo, int32_t hi) {
  if (StepBegin(lo, hi) || StepToTen(false)) return;
  const int32_t v = Value();
  // Same scheme as StepUp with the step subtracted, so a negative step counts upwards here.
  const int64_t n = static_cast<int64_t>(v) - step_;
  if ((v > lo && n <= lo) || (v < hi && n >= hi)) state_ |= kLimit;
  if (StepWrapping(n, lo, hi)) return;
  const bool plus = (state_ & kPlus) != 0;
  // A positive product means that the step stayed on one side of zero. Stepping 5 down from 3
  // gives -2 and a product of -6; without a plus sign the value then goes to the upper limit.
  if (n * v > 0) {
    if (n > hi)
      SetValueRaw(lo);
    else if (n < lo)
      SetValueRaw(hi);
    else
      SetValueRaw(Clamp32(n)), state_ |= kStepped;
  } else if (step_ < 0 && plus) {
    sign_ = 2;
  } else if (step_ > 0 && !plus) {
    SetValueRaw(hi);
  } else {
    SetValueRaw(Clamp32(n)), state_ |= kStepped;
  }
}

void PLEditValue10::OnSpinCommand(UINT code) {
  const int32_t before = stored_;
  const int16_t beforeDecimals = typedDecimals_;
  // Steps count in units of the last decimal place, so a half-typed entry is filled up first.
  // Release clears kLimit instead, otherwise the block below would be skipped and the run never
  // reset.
  if (code != QVSPIN_END)
    CompleteDecimals();
  else
    state_ &= ~kLimit;
  if (!(state_ & kLimit)) {
    int32_t lo, hi;
    // Differs from Range for an offset entry without a sign: its lower end is 1, so that stepping
    // below 1 counts as leaving the range.
    if (!offsetInput_)
      lo = min_, hi = max_;
    else if (max_ > 0)
      lo = sign_ == 0 ? 1 : -max_, hi = max_;
    else
      lo = max_, hi = -max_;
    if (code == QVSPIN_STEP1 || code == QVSPIN_STEP2) {
      const bool first = !(state_ & kRepeating);
      if (code == QVSPIN_STEP1) {
        StepUp(lo, hi);
        state_ |= kStepped;
      } else {
        StepDown(lo, hi);
      }
      const int32_t v = Value();
      // Taken from the new value before Redraw, because DisplayText prints the sign from this
      // field.
      sign_ = v < 0 ? 1 : ((state_ & kPlus) ? 2 : 0);
      Redraw();
      // Repeats run at 50 but pause at 500 on round values. With automatic change and a step of 1,
      // a press at 20 goes to 30 and raises the step to 10; 40 to 90 follow at 50, and 100 waits
      // 500 again.
      UINT interval = 500;
      if (first) {
        state_ |= kRepeating;
        if (v % 10 == 0 && autoStepChange_ && step_ == 1) step_ = 10;
      } else if (v % 10 != 0) {
        interval = 50;
      } else if (autoStepChange_ && step_ == 1) {
        step_ = 10;
      } else if (autoStepChange_ && step_ == 10 && initialStep_ == 1) {
        interval = v % 100 ? 50 : 500;
      }
      spin_.SetRepeatInterval(interval);
    } else if (code == QVSPIN_END) {
      state_ &= ~(kRepeating | kLimit | kStepped);
      // The automatic change may have raised `step_` to 10 during the press, so release restores
      // the configured one.
      step_ = initialStep_;
    }
  }
  const bool changed = stored_ != before || (typedDecimals_ != beforeDecimals && Value() != before);
  // With `changeEventDeter_` set there is a single Change at release, whether or not the value
  // moved. Otherwise each step that changed something fires its own, and release fires none.
  if (changeEventDeter_ ? code == QVSPIN_END : changed && code != QVSPIN_END) FireChange();
}

// ------------------------------------------------------------------------------- dispatch

HRESULT PLEditValue10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  int32_t lo, hi;
  Range(&lo, &hi);
  switch (id) {
    case 0:
    // Clamped on the way out, because a number still being typed may lie outside the limits until
    // the focus leaves.
    case 5: out->value = std::clamp(Value(), lo, hi); return S_OK;
    case 1: out->value = max_; return S_OK;
    case 2: out->value = min_; return S_OK;
    case 3: out->value = spinButton_; return S_OK;
    case 4: out->value = step_; return S_OK;
    case 10: out->value = autoStepChange_; return S_OK;
    case 19: out->value = changeEventDeter_; return S_OK;
    case 22: out->value = sign_; return S_OK;
    case 23: out->value = offsetInput_; return S_OK;
    case 24: out->value = figure_; return S_OK;
    case 25: out->value = digit_; return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLEditValue10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  int32_t lo, hi;
  Range(&lo, &hi);
  switch (id) {
    case 0:
    case 5:
      // The value is in units of the last decimal place: 150 means 1.50 with two decimals. One
      // outside the limits is ignored and S_OK is still returned.
      if (v == Value() || v < lo || v > hi) return S_OK;
      SetValueRaw(v);
      sign_ = v < 0 ? 1 : 0;
      Redraw();
      return S_OK;
    case 1:
      // A limit with too many digits, or one that would cross the other limit, is ignored. To go
      // from 0..10 to 20..30, set the maximum first; a minimum of 20 is refused while the maximum
      // is 10.
      if (v == max_ || CountDigits(v) > figure_ || v < min_) return S_OK;
      max_ = v;
      Redraw();
      return S_OK;
    case 2:
      if (v == min_ || CountDigits(v) > figure_ || v > max_) return S_OK;
      min_ = v;
      Redraw();
      return S_OK;
    case 3:
      if (spinButton_ != v) {
        spinButton_ = v;
        if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      }
      return S_OK;
    // Both are set because the end of a spin run copies `initialStep_` back into `step_`.
    case 4: step_ = initialStep_ = v; return S_OK;
    case 10: autoStepChange_ = v; return S_OK;
    case 19: changeEventDeter_ = v; return S_OK;
    case 22: return DISP_E_MEMBERNOTFOUND;  // read only
    case 23: offsetInput_ = v; return S_OK;
    case 24:
      if (v == figure_ || v < 1 || v > 9) return S_OK;
      figure_ = static_cast<int16_t>(v);
      Redraw();
      return S_OK;
    case 25:
      // Keeping decimals below figures leaves at least one place before the point. The entry is
      // cleared because the same stored digits would mean a different number.
      if (v != digit_ && v >= 0 && v <= 8 && v < figure_) {
        digit_ = static_cast<int16_t>(v);
        ClearEntry();
      }
      return S_OK;
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLEditValue10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  uint8_t ambient, autoStep, deter, offset, spin;
  uint16_t figure, digit, sign;
  uint32_t value, mn, mx, step;
  if (!in.U8(&ambient) || !in.U8(&autoStep) || !in.U8(&deter) || !in.U8(&offset) || !in.U16(&figure) ||
      !in.U16(&digit) || !in.U32(&value) || !in.U32(&mn) || !in.U32(&mx) || !in.U32(&step) || !in.U16(&sign) ||
      !in.U8(&spin))
    return E_FAIL;
  // A field that could never have been set through the properties is a damaged record.
  if (figure < 1 || figure > 9 || digit > 8 || digit >= figure || sign > 2) return E_FAIL;
  // This class's fields are assigned only from here on, after the whole record has been read and
  // checked, so a refused record leaves them as they were.
  ambient_ = ambient != 0;
  autoStepChange_ = autoStep != 0;
  changeEventDeter_ = deter != 0;
  offsetInput_ = offset != 0;
  figure_ = static_cast<int16_t>(figure);
  digit_ = static_cast<int16_t>(digit);
  stored_ = static_cast<int32_t>(value);
  min_ = static_cast<int32_t>(mn);
  max_ = static_cast<int32_t>(mx);
  step_ = initialStep_ = static_cast<int32_t>(step);
  sign_ = static_cast<int16_t>(sign);
  spinButton_ = spin != 0;
  // The saved value is in units of the last decimal place, so all decimals count as typed. This
  // must be set before DisplayText reads it.
  typedDecimals_ = digit_;
  DisplayText();  // the leading zeros
  spin_.SetEnabledLook(m_hWnd ? ::IsWindowEnabled(m_hWnd) : TRUE);
  return S_OK;
}

// ------------------------------------------------------------------------------- window

void PLEditValue10::PreSubclassWindow() {
  // Without an input context the digit keys arrive as themselves. With an active IME, WM_KEYDOWN
  // would carry VK_PROCESSKEY, which OnKey ignores.
  ImmAssociateContext(m_hWnd, nullptr);
  Core().fontHandle = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  CQvCtrlWnd::PreSubclassWindow();
}

void PLEditValue10::LayoutSpin() {
  // An empty rectangle gives the pair a width of zero, so Paint, PlaceCaret and the cursor test
  // need no special case when there is no spin button.
  spinRect_ = RECT{0, 0, 0, 0};
  if (!spinButton_ || !m_hWnd) {
    spin_.Detach();
    return;
  }
  RECT k, w;
  ::GetClientRect(m_hWnd, &k);
  ::GetWindowRect(m_hWnd, &w);
  const int height = k.bottom - k.top;
  // Zero or negative: half the height that the window's borders add around the client area. A
  // client of 20 in a window of 24 gives -2.
  const int b = (height - (w.bottom - w.top)) / 2;
  if (k.right - k.left > height - 3) {
    // In a wide field the pair is a square at the right edge. A client of 100 by 20 without
    // borders gives left 82, top 2, right 99 and bottom 19, so 17 each way. A narrow field gives
    // it the full width instead.
    spinRect_.left = k.right - (height - 3) + b - 1;
    spinRect_.top = k.top + b + 2;
  } else {
    spinRect_.left = k.left + b + 1;
    spinRect_.top = k.top + b + 3;
  }
  spinRect_.right = k.right - b - 1;
  spinRect_.bottom = k.bottom - b - 1;
  // Painting happens during a press too (each step redraws the value): an attached pair keeps
  // its press and only takes the new rectangle, or the repeat would end at the first step.
  if (spin_.Host() == m_hWnd)
    spin_.SetRect(spinRect_);
  else {
    spin_.Detach();
    spin_.Attach(m_hWnd, 0, 0, &spinRect_, 50);
  }
  // Set at every layout, and so at every paint, which lets the arrows follow the enabled state and
  // the system colours.
  spin_.SetArrowColor(GetSysColor(::IsWindowEnabled(m_hWnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  spin_.SetFaceColor(GetSysColor(COLOR_BTNFACE));
}

void PLEditValue10::Redraw() {
  DisplayText();  // keeps the digits-full flag current even unseen
  // UpdateWindow paints at once, so each step of a held button is seen. Erasing is not requested
  // because Paint fills the background itself.
  if (m_hWnd) {
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
  }
}

void PLEditValue10::Paint(HDC dc) {
  RECT k;
  ::GetClientRect(m_hWnd, &k);
  const bool enabled = ::IsWindowEnabled(m_hWnd);
  const COLORREF back = GetSysColor(enabled ? COLOR_WINDOW : COLOR_3DFACE);
  pel::gdi::UniqueBrush backBrush(CreateSolidBrush(back));
  FillRect(dc, &k, backBrush.get());
  auto line = [&](int x0, int y0, int x1, int y1, int color) {
    pel::gdi::UniquePen pen(CreatePen(PS_SOLID, 1, GetSysColor(color)));
    HGDIOBJ old = SelectObject(dc, pen.get());
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    // The pen must be out of the device context before it is deleted at the end of the lambda.
    SelectObject(dc, old);
  };
  auto frame = [&](RECT r, int topLeft, int bottomRight) {
    // LineTo leaves out its end point, so this line stops one pixel short of the corner and the
    // next one draws it.
    line(r.left, r.bottom - 1, r.left, r.top, topLeft);
    line(r.left, r.top, r.right, r.top, topLeft);
    line(r.right - 1, r.top + 1, r.right - 1, r.bottom, bottomRight);
    line(r.left + 1, r.bottom - 1, r.right, r.bottom - 1, bottomRight);
  };
  frame(k, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
  RECT inner{k.left + 1, k.top + 1, k.right - 1, k.bottom - 1};
  frame(inner, COLOR_3DDKSHADOW, COLOR_BTNFACE);
  line(inner.right - 1, inner.top, inner.right - 1, inner.bottom, COLOR_3DDKSHADOW);
  if (spinButton_) spin_.Draw(dc, 3);

  const int spinWidth = spinRect_.right - spinRect_.left;
  RECT area{k.left + 3, k.top + 3, k.right - spinWidth - 2, k.bottom - 3};
  FillRect(dc, &area, backBrush.get());
  const std::string text = DisplayText();
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ oldFont = font ? SelectObject(dc, font) : nullptr;
  SIZE size{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The text is right-aligned against the spin pair. PlaceCaret works from the same offsets, so
  // the two must change together.
  const int x = k.right - spinWidth - size.cx - 2;
  const int y = k.top + (k.bottom - k.top - size.cy) / 2 + 1;
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, back);
  SetBkMode(dc, OPAQUE);
  TextOutA(dc, x, y, text.c_str(), static_cast<int>(text.size()));
  if (oldFont) SelectObject(dc, oldFont);
}

void PLEditValue10::PlaceCaret() {
  if (!(state_ & kCaret) || !m_hWnd || !::IsWindowEnabled(m_hWnd)) return;
  const std::string text = DisplayText();
  pel::gdi::WindowDC windowDc(m_hWnd);
  HDC dc = windowDc.get();
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE all{0, 0}, last{0, 0};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &all);
  // DisplayText always returns at least one digit, so there is a last character. The caret is made
  // as wide as that character and covers it, which is why it is created anew each time.
  GetTextExtentPoint32A(dc, text.c_str() + text.size() - 1, 1, &last);
  if (old) SelectObject(dc, old);
  RECT k;
  ::GetClientRect(m_hWnd, &k);
  const int spinWidth = spinRect_.right - spinRect_.left;
  ::DestroyCaret();
  ::CreateCaret(m_hWnd, nullptr, last.cx, last.cy);
  ::SetCaretPos(k.right - spinWidth - 2 - last.cx, k.top + (k.bottom - k.top - all.cy) / 2 + 1);
  ::ShowCaret(m_hWnd);
}

LRESULT PLEditValue10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The spin pair sees every message first, and one that it handles does not reach the switch
  // below.
  if (spin_.HandleMessage(msg, wParam, lParam, &result)) return result;
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = base();
      ImmAssociateContext(m_hWnd, nullptr);
      return r;
    }
    case WM_PAINT: {
      // The order matters: Paint and PlaceCaret both use `spinRect_`, which this call works out.
      LayoutSpin();
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT&) { Paint(dc); });
      PlaceCaret();
      return 0;
    }
    case WM_SETFOCUS: {
      const LRESULT r = base();
      state_ |= kCaret;
      // Makes the next key start a new number instead of extending the one shown.
      state_ &= ~kTyping;
      PlaceCaret();
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = base();
      const int32_t before = Value();
      ::DestroyCaret();
      CompleteDecimals();
      // Limits are enforced when the focus leaves and not while typing, as a number may pass
      // through values below the minimum on its way: with a minimum of 10, typing 25 starts at 2.
      LimitToRange();
      if (Value() == 0) sign_ = 0;
      // Cleared before Redraw, whose immediate WM_PAINT calls PlaceCaret and would otherwise
      // create the caret again in a window without focus.
      state_ &= ~kCaret;
      Redraw();
      if (Value() != before) FireChange();
      return r;
    }
    case WM_KEYDOWN: {
      const int32_t before = stored_;
      OnKey(static_cast<UINT>(wParam));
      const LRESULT r = base();
      // Compares the stored digits, so typing the point alone fires nothing.
      if (stored_ != before) FireChange();
      PlaceCaret();
      return r;
    }
    case WM_LBUTTONDOWN:
      if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
      return base();
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == m_hWnd) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        // While a step run is on, the arrow cursor stays even when the pointer slips off the
        // buttons.
        if (state_ & kStepped) {
          ::SetCursor(LoadCursorA(nullptr, IDC_ARROW));
          return 1;
        }
        if (LOWORD(lParam) == HTCLIENT) {
          const bool onSpin = p.x >= spinRect_.left && p.x < spinRect_.right && p.y >= spinRect_.top &&
                              p.y < spinRect_.bottom;
          ::SetCursor(LoadCursorA(nullptr, onSpin ? IDC_ARROW : IDC_IBEAM));
          return 1;
        }
      }
      return base();
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case WM_GETTEXT: {
      if (wParam == 0 || !lParam) return 0;
      const std::string text = DisplayText();
      // The size includes the terminator, so one byte less is available for text. A size of zero
      // was turned away above, and the subtraction cannot wrap.
      const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(DisplayText().size());
    case WM_COMMAND:
      // The high word carries the spin code, and StepUp or StepDown runs from there. The base
      // class is not called for any WM_COMMAND.
      if (LOWORD(wParam) == 0 && lParam == 0) OnSpinCommand(HIWORD(wParam));
      return 0;
    default: return base();
  }
}
