// The drop-down gradation and hatching selects (see qvdropselect.h).
#include <algorithm>

#include "qvkit/qvdropselect.h"
#include "qvkit/qvgradedit.h"
#include "qvkit/qvpalstore.h"
#include "user/controls.h"

namespace {

// Argument types of the changed event, closed by a zero; their order and number must match the
// args arrays passed with them.
const BYTE kTwoLongs[] = {VT_I4, VT_I4, 0};
// The second argument is an automation boolean, whose true value is -1, and OnCloseUp passes it
// that way.
const BYTE kClosedTypes[] = {VT_I4, VT_BOOL, 0};


}  // namespace

// A set top bit marks a system colour whose index is the low byte, so 0x8000000F becomes
// GetSysColor(15). Other values are plain RGB and lose their top byte.
COLORREF QvResolveColor(COLORREF c) {
  return (c & 0x80000000u) ? ::GetSysColor(static_cast<int>(c & 0xFF)) : c & 0xFFFFFF;
}

// Only the line width is put back at the end. Outline, fill style and line colour stay changed in
// ctx, so a caller that draws on must set them again, as DrawCell does for its frame.
void QvDrawFillHighlight(PKCTX ctx, const RECT& cell) {
  int width = PK_SetLineWidth(ctx, 2);
  PK_SetOutline(ctx, 1);
  PK_SetFillStyle(ctx, PK_FILL_NONE);
  PK_SetLineColor(ctx, ::GetSysColor(COLOR_HIGHLIGHT));
  PK_Rectangle(ctx, cell.left + 2, cell.top + 2, cell.right - 1, cell.bottom - 1);
  PK_SetLineWidth(ctx, width);
}

// Returns false when none of the four sizes has bits, which lets the caller draw its fallback
// instead.
bool QvDrawStoredPattern(PKCTX ctx, const CxplHatchingPattern& p, const RECT& r, COLORREF fore, COLORREF back) {
  if (const CQvPatternBits* eight = p.GetBits(8); eight && eight->GetSize()) {
    eight->Draw(ctx, r, fore, back);
    return true;
  }
  // Without an 8-pixel version the smallest larger one is reduced to 8. The resizing is done on a
  // local object, because p is the stored pattern and is const.
  for (int side : {16, 24, 32}) {
    const CQvPatternBits* bits = p.GetBits(side);
    if (!bits || !bits->GetSize()) continue;
    CQvPatternBits small(*bits);
    small.Resize(8);
    small.Draw(ctx, r, fore, back);
    return true;
  }
  return false;
}

CQvFillSelect::CQvFillSelect(int rows, int columns, int width, int height) {
  Core().eventMask = 0xFD;
  // The grid asks its owner for the cell count, which the subclass cannot answer yet.
  Grid()->SetOwner(nullptr);
  Grid()->SetRows(rows);
  Grid()->SetColumns(columns);
  Grid()->SetCellWidth(width);
  Grid()->SetCellHeight(height);
  Grid()->SetOwner(this);
}

void CQvFillSelect::OnDropDown() { FireEvent(QV_FILLSELECT_OPENING); }

// Events carry the numbers from NumberOf, not cell indices. In the hatching select's view 1, for
// example, a change from cell 0 to cell 2 is reported as 91 and 93.
void CQvFillSelect::OnSelChange(int old, int now) {
  const QvEventArg args[] = {QvEventArg::Number(NumberOf(old)), QvEventArg::Number(NumberOf(now))};
  FireEvent(QV_FILLSELECT_CHANGED, kTwoLongs, args);
}

void CQvFillSelect::OnCloseUp(int index, bool changed) {
  const QvEventArg args[] = {QvEventArg::Number(NumberOf(index)), QvEventArg::Number(changed ? -1 : 0)};
  FireEvent(QV_FILLSELECT_CLOSED, kClosedTypes, args);
}

void CQvFillSelect::DrawPopupBackground(HDC dc, const RECT& rect) { ::FillRect(dc, &rect, ::GetSysColorBrush(COLOR_BTNFACE)); }

// The entry is drawn one pixel inside the cell, which leaves room for the frame drawn last. If
// DrawEntry fails, the inner area is filled with the button colour so that no old pixels stay
// behind.
void CQvFillSelect::DrawCell(HDC dc, int index, const RECT& rect, bool selected) {
  PKCTX ctx = Context(dc);
  if (!ctx) return;
  RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  if (!DrawEntry(ctx, index, inner, true)) ::FillRect(dc, &inner, ::GetSysColorBrush(COLOR_BTNFACE));
  if (selected) QvDrawFillHighlight(ctx, rect);
  // Set again because DrawEntry and the highlight change the same context settings; the hatching
  // select, for one, turns the outline off.
  PK_SetOutline(ctx, 1);
  PK_SetFillStyle(ctx, PK_FILL_NONE);
  PK_SetLineColor(ctx, ::GetSysColor(COLOR_BTNFACE));
  PK_Rectangle(ctx, rect.left, rect.top, rect.right, rect.bottom);
}

void CQvFillSelect::DrawValue(HDC dc, const RECT& r) {
  PKCTX ctx = Context(dc);
  // The range test comes before DrawEntry, so an index of -1 (no selection) or one past the end
  // never reaches it. Each failure leads to the question box.
  if (current_ < 0 || current_ >= GetCellCount() || !ctx || !DrawEntry(ctx, current_, r, false))
    DrawQuestionBox(dc, r);
  DrawFocusFrame(dc, r);
}

void CQvFillSelect::RepaintAll() {
  RepaintValue();
  if (IsOpen()) ::InvalidateRect(Grid()->m_hWnd, nullptr, FALSE);
}

// Closes the popup first, as its cells are about to change, then recounts and pulls the selection
// back into range. With current_ at 93 and 90 cells left, 89 is selected; with no cells left, -1.
void CQvFillSelect::Refresh() {
  if (IsOpen()) CloseUp(atOpen_, false);
  Grid()->Recount();
  int count = GetCellCount();
  if (current_ >= count) SetCurSel(count - 1, false);
  RepaintValue();
}

HRESULT CQvFillSelect::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                  const QvPropValue* args) {
  // The flags must be exactly DISPATCH_METHOD; a call that combines it with another flag goes to
  // the base class.
  if (flags != DISPATCH_METHOD || id != QV_DISPID_REFRESH)
    return CQvDropSelectBase::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  Refresh();
  return S_OK;
}

// S_FALSE means that the id is not a layout property, and the caller goes on to its own switch.
// The four properties have consecutive ids from first: 1 to 4 for gradations, 2 to 5 for
// hatchings.
HRESULT CQvFillSelect::GetLayout(DISPID first, DISPID id, QvPropValue* out) {
  CQvCellGrid* g = Grid();
  switch (id - first) {
    case 0: out->value = g->GetRows(); return S_OK;
    case 1: out->value = g->GetColumns(); return S_OK;
    case 2: out->value = g->GetCellWidth(); return S_OK;
    case 3: out->value = g->GetCellHeight(); return S_OK;
    default: return S_FALSE;
  }
}

HRESULT CQvFillSelect::SetLayout(DISPID first, DISPID id, int32_t v) {
  // The id is tested before the value. Otherwise a zero or negative value for some other property
  // would be answered with S_OK below and never reach its own case.
  if (id < first || id > first + 3) return S_FALSE;
  // Values that are not positive, and changes while the popup is open, are ignored but still
  // reported as handled.
  if (v <= 0 || IsOpen()) return S_OK;
  CQvCellGrid* g = Grid();
  switch (id - first) {
    case 0: g->SetRows(v); break;
    case 1: g->SetColumns(v); break;
    case 2: g->SetCellWidth(v); break;
    default: g->SetCellHeight(v); break;
  }
  return S_OK;
}

// ---- gradations

PLDropDownGradationSelect10::PLDropDownGradationSelect10() : CQvFillSelect(4, 3, 48, 36) {
  colors_.SetStartColor(0);
  colors_.SetEndColor(RGB(255, 255, 255));
  QvCheckGradationVersion(&list_);
  // Set directly, so no change event is fired during construction.
  if (list_.GetCount() > 0) current_ = 0;
}

// The list entry supplies only the shape (type, angle and centre point); the colours come from a
// separate table. False for an index without an entry makes the callers draw their fallback.
bool PLDropDownGradationSelect10::DrawEntry(PKCTX ctx, int index, const RECT& r, bool inPopup) {
  const CxplGradation* g = list_.GetAt(index);
  if (!g) return false;
  // The popup shows every shape plainly, black to white; the value area in the select's colours.
  static const CQvTransitionColorTable plain;
  QvGradationRecord record;
  QvBuildGradationRecord(&record, inPopup ? plain : colors_, g->GetType(), g->GetAngle(), g->GetPointX(),
                         g->GetPointY());
  return QvDrawGradation(ctx, r, record) != FALSE;
}

// The first entry of the new list becomes current whatever was selected before, or -1 if the list
// is empty. A null list or an open popup leaves everything as it was.
void PLDropDownGradationSelect10::SetList(const CxplGradationTable* list) {
  if (!list || IsOpen()) return;
  int old = current_;
  list_.Assign(*list);
  current_ = list_.GetCount() ? 0 : -1;
  Grid()->Recount();
  Grid()->SetCurCell(current_);
  RepaintValue();
  // Compares indices, not contents: a new list fires nothing if entry 0 was current and is again.
  // Going from index 4 to 0 reports 5 and 1.
  if (old != current_) {
    const QvEventArg args[] = {QvEventArg::Number(old + 1), QvEventArg::Number(current_ + 1)};
    FireEvent(QV_FILLSELECT_CHANGED, kTwoLongs, args);
  }
}

void PLDropDownGradationSelect10::SetColors(const CQvTransitionColorTable* colors) {
  if (!colors) return;
  colors_.Copy(*colors);
  RepaintAll();
}

HRESULT PLDropDownGradationSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (GetLayout(1, id, out) == S_OK) return S_OK;
  switch (id) {
    case 5: out->value = current_ + 1; return S_OK;
    case 6: out->value = static_cast<int32_t>(colors_.GetStartColor()); return S_OK;
    case 7: out->value = static_cast<int32_t>(colors_.GetEndColor()); return S_OK;
    // The addresses do not fit a 32-bit value: hosts take them typed (GetList, GetColors).
    case 8:
    case 9: return E_NOTIMPL;
    default: return CQvFillSelect::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLDropDownGradationSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  if (SetLayout(1, id, v) == S_OK) return S_OK;
  switch (id) {
    case 5:
      // The property counts from 1, and 0 clears the selection by passing -1 on. Numbers outside 0
      // to the cell count are ignored, still with S_OK.
      if (v >= 0 && v <= GetCellCount() && v - 1 != current_) SetCurSel(v - 1, true);
      return S_OK;
    case 6:
      // Repaints only if the colour differs and the table accepted it.
      if (colors_.GetStartColor() != static_cast<COLORREF>(v) && colors_.SetStartColor(static_cast<COLORREF>(v)))
        RepaintAll();
      return S_OK;
    case 7:
      if (colors_.GetEndColor() != static_cast<COLORREF>(v) && colors_.SetEndColor(static_cast<COLORREF>(v)))
        RepaintAll();
      return S_OK;
    case 8:
    case 9: return E_NOTIMPL;
    default: return CQvFillSelect::CtrlSetProperty(id, vt, in);
  }
}

// ---- hatching patterns

PLDropDownHatchingPatternSelect10::PLDropDownHatchingPatternSelect10() : CQvFillSelect(4, 4, 32, 32) {
  if (GetCellCount() > 0) current_ = 0;
}

// View 0 shows the 90 built-in patterns, view 1 only the stored ones, view 2 the built-in ones
// followed by the stored ones.
int PLDropDownHatchingPatternSelect10::GetCellCount() {
  switch (GetView()) {
    case 0: return 90;
    case 1: return patterns_.GetCount();
    default: return 90 + patterns_.GetCount();
  }
}

// A pattern keeps its number in whichever view it appears: 1 to 90 are built in, stored ones start
// at 91. The first stored pattern is cell 0 in view 1 and cell 90 in view 2, and both give 91. 0
// means no pattern.
int PLDropDownHatchingPatternSelect10::NumberOf(int index) {
  if (index < 0 || index >= GetCellCount()) return 0;
  return GetView() == 1 ? index + 91 : index + 1;
}

bool PLDropDownHatchingPatternSelect10::DrawEntry(PKCTX ctx, int index, const RECT& r, bool inPopup) {
  int n = NumberOf(index);
  if (n <= 0) return false;
  // The popup draws black on white. The value area uses the control's own colours, which may be
  // system colour indices and so are resolved first.
  COLORREF first = inPopup ? 0 : QvResolveColor(Core().foreColor), second = inPopup ? RGB(255, 255, 255) : QvResolveColor(Core().backColor);
  PK_SetLineColor(ctx, ::GetSysColor(COLOR_BTNFACE));
  PK_SetOutline(ctx, 0);
  if (n > 90) {
    const CxplHatchingPattern* p = patterns_.GetAt(n - 91);
    return p && QvDrawStoredPattern(ctx, *p, r, first, second);
  }
  // Built-in numbers 1 to 90 become fill styles 16 to 105.
  PK_SetFillStyle(ctx, n + 15);
  // Ties the pattern to the corner of its own rectangle, so its phase does not depend on where the
  // cell lies.
  PK_SetPatternOrigin(ctx, r.left, r.top);
  PK_SetFillColor(ctx, first);
  PK_SetFillColor2(ctx, second);
  PK_Rectangle(ctx, r.left, r.top, r.right + 1, r.bottom + 1);
  return true;
}

void PLDropDownHatchingPatternSelect10::SetPatterns(const CxplHatchingPatternTable* patterns) {
  if (!patterns || IsOpen()) return;
  // Must be read before the table is replaced, since NumberOf checks the index against the current
  // cell count.
  int remembered = NumberOf(current_);
  patterns_.Assign(*patterns);
  current_ = GetCellCount() ? 0 : -1;
  Grid()->Recount();
  Grid()->SetCurCell(current_);
  RepaintValue();
  // The event is fired only if a stored pattern was selected. In view 2 with 95 selected it
  // reports 95 and 1.
  if (remembered > 90) {
    const QvEventArg args[] = {QvEventArg::Number(remembered), QvEventArg::Number(NumberOf(current_))};
    FireEvent(QV_FILLSELECT_CHANGED, kTwoLongs, args);
  }
}

// Reads the one 32-bit value that WriteExtra writes. A failed read leaves the view alone, and
// SetView ignores a value above 2.
bool PLDropDownHatchingPatternSelect10::ReadExtra(CQvPropReader& in) {
  uint32_t view = 0;
  if (!in.U32(&view)) return false;
  SetView(static_cast<int32_t>(view));
  return true;
}

void PLDropDownHatchingPatternSelect10::WriteExtra(CQvPropWriter& out) { out.U32(static_cast<uint32_t>(GetView())); }

void PLDropDownHatchingPatternSelect10::SetView(int view) {
  if (view < 0 || view > 2 || view == GetView()) return;
  // The view occupies the low two bits of state_; the other bits are kept.
  state_ = (state_ & ~3u) | static_cast<DWORD>(view);
  Refresh();
}

HRESULT PLDropDownHatchingPatternSelect10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (GetLayout(2, id, out) == S_OK) return S_OK;
  switch (id) {
    case 1: return E_NOTIMPL;  // typed: GetPatterns
    case 7: out->value = GetView(); return S_OK;
    case 8: out->value = GetCellCount(); return S_OK;
    case 9: out->value = NumberOf(current_); return S_OK;
    default: return CQvFillSelect::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLDropDownHatchingPatternSelect10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  const int32_t v = in.value;
  if (SetLayout(2, id, v) == S_OK) return S_OK;
  switch (id) {
    case 1: return E_NOTIMPL;
    case 7: SetView(v); return S_OK;
    case 8: return DISP_E_MEMBERNOTFOUND;  // read only
    case 9: {
      // Turns a pattern number into a cell index. In view 1, 91 gives cell 0 and 90 gives -1,
      // which clears the selection; in the other views 0 does that.
      int index = GetView() == 1 ? v - 91 : v - 1;
      if (index >= -1 && index < GetCellCount() && index != current_) SetCurSel(index, true);
      return S_OK;
    }
    case QV_DISPID_FORECOLOR:
    case QV_DISPID_BACKCOLOR: {
      // The base class stores the colour, so the old one is kept to see whether it changed. Only
      // the value area is repainted, because the popup does not use these colours.
      COLORREF before = id == QV_DISPID_FORECOLOR ? Core().foreColor : Core().backColor;
      HRESULT hr = CQvFillSelect::CtrlSetProperty(id, vt, in);
      if ((id == QV_DISPID_FORECOLOR ? Core().foreColor : Core().backColor) != before) RepaintValue();
      return hr;
    }
    default: return CQvFillSelect::CtrlSetProperty(id, vt, in);
  }
}
