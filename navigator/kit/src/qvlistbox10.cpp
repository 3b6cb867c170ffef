// The list box control: the view's content, selection and layout reached through the system
// list box messages (0-based display positions) and the kit control interface (1-based numbers
// in order of addition).
#include "qvkit/qvlistbox10.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "qvkit/qvlist.h"
#include "qvkit/qvpersist.h"
#include "qvkit/qvutil.h"
#include "user/controls.h"
#include "user/imm.h"
#include "user/dialogs.h"
#include "user/user.h"

namespace {

// Shift-JIS in, UTF-16 out; false for no text or a failed conversion.
bool Wide(const char* text, std::u16string* out) {
  // A null pointer fails, but an empty string succeeds: the conversion counts the terminator, so
  // "" gives n = 1 and an empty result with true. Callers that need a non-empty text test for that
  // themselves.
  if (!text) return false;
  // The first call has no buffer and only measures. With length -1 the count includes the
  // terminator, so "AB" gives n = 3 and the final resize cuts the string back to 2.
  const int n = MultiByteToWideChar(932, 0, text, -1, nullptr, 0);
  if (n <= 0) return false;
  out->assign(size_t(n), u'\0');
  if (MultiByteToWideChar(932, 0, text, -1, reinterpret_cast<LPWSTR>(out->data()), n) <= 0) return false;
  out->resize(size_t(n - 1));
  return true;
}

// Null, empty and unconvertible text all come back as an empty string, so callers cannot tell them
// apart. n <= 1 covers both a failure (0) and a lone terminator (1).
std::string Narrow(const WCHAR* text) {
  std::string out;
  if (!text || !*text) return out;
  const int n = WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return out;
  out.assign(size_t(n), '\0');
  WideCharToMultiByte(932, 0, reinterpret_cast<LPCWSTR>(text), -1, out.data(), n, nullptr, nullptr);
  out.resize(size_t(n - 1));
  return out;
}

// Stored as the first word of the property data; loading compares it for equality, so no other
// value leads to the list's own fields.
constexpr uint32_t kExchangeVersion = 0x10000;

// A null item counts as not enabled, which lets callers pass the result of Current() or ItemOfId()
// without testing it first.
bool Enabled(CqvListItem* item) { return item && (static_cast<CQvListBoxItem*>(item)->state & QVLI_SELECTABLE); }

}  // namespace

// Bit 2 of state means the left button went down in the list and has not come up. Moves reach the
// view while it is set. The result is true for an ignored move as well, so the caller still treats
// the message as dealt with.
bool QvListPressMessage(CQvListView& view, UINT msg, WPARAM wParam, LPARAM lParam, DWORD& state) {
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  switch (msg) {
    case WM_LBUTTONDOWN:
      state |= 2;
      view.OnLButtonDown(UINT(wParam), x, y);
      return true;
    case WM_MOUSEMOVE:
      if (state & 2) view.OnMouseMove(UINT(wParam), x, y);
      return true;
    case WM_LBUTTONUP:
      // The bit goes off before the view is told, so code run from OnLButtonUp already sees the
      // press as ended.
      state &= ~2u;
      view.OnLButtonUp();
      return true;
    default: return false;
  }
}

// One message scrolls by the system setting, whatever the size of the wheel delta; just its sign
// is used. With a setting of 3, deltas of -120 and -240 both move three lines down.
void QvScrollByWheel(CQvScrollBarPair* bars, WPARAM wParam) {
  const int lines = QvGetWheelScrollLines();
  const bool down = short(HIWORD(wParam)) < 0;
  // A setting of -1 asks for a page per notch instead of a number of lines.
  if (lines == -1) {
    if (down) bars->PageDown();
    else bars->PageUp();
    return;
  }
  // The limit of 1000 bounds the loop when the system setting is very large.
  for (int i = 0; i < std::abs(lines) && i < 1000; ++i) {
    if (down) bars->LineDown();
    else bars->LineUp();
  }
}

// The notification goes in the high word and the control's number in the low one: LBN_DBLCLK is 2,
// so control 5 sends 0x00020005. SendMessage returns after the parent has handled it; without a
// parent nothing is sent.
void QvNotifyListDblClk(HWND control) {
  if (HWND parent = ::GetParent(control))
    ::SendMessageA(parent, WM_COMMAND, WPARAM((LBN_DBLCLK << 16) | (::GetDlgCtrlID(control) & 0xFFFF)),
                   reinterpret_cast<LPARAM>(control));
}

// The view is built with no window, so items and properties can be set before one exists.
// SetUpWindow hands it the handle later.
PLListBox10::PLListBox10() : view_(nullptr, this) {
  Core().backColor = 0x80000005;
  Core().foreColor = 0x80000008;
}

// Runs when the window is created and again when properties are loaded into a live window, so each
// step must bear repeating.
void PLListBox10::SetUpWindow() {
  view_.SetHwnd(m_hWnd);
  // A null input context turns the input method editor off for this window.
  ImmAssociateContext(m_hWnd, nullptr);
  // The widest item is measured afresh here, which takes in items added before the window existed.
  if ((view_.flags & QVLB_AUTOEXTENT) && view_.Count()) view_.SetContentWidth(WidestItem());
  Core().eventMask = 0xFF;
  if (HWND parent = ::GetParent(m_hWnd))
    CQvListBoxOwner::SetFont(reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)));
}

void PLListBox10::Repaint() {
  if (m_hWnd) view_.InvalidateItemArea(TRUE);
}

// The ids are 0-based in order of addition and go out 1-based: a change from 0 to 2 fires (1, 3).
// A negative id on either side fires nothing here; SelectionShown reports changes from or to no
// item.
void PLListBox10::CurrentChanged(int oldId, int newId) {
  if (m_hWnd && oldId >= 0 && newId >= 0) {
    // The type list ends with a zero, the same form in which CtrlInvoke counts its arguments.
    const BYTE types[] = {VT_I4, VT_I4, 0};
    QvEventArg args[] = {QvEventArg::Number(oldId + 1), QvEventArg::Number(newId + 1)};
    FireEvent(QV_LBEVENT_SELCHANGE, types, args);
  }
}

void PLListBox10::SelectionShown(CQvListBoxItem* item, bool on) {
  // The highlight going on or off is told as a change from or to no item.
  if (!m_hWnd || !item) return;
  // For the item with index 2, highlight on fires (0, 3) and highlight off fires (3, 0).
  const BYTE types[] = {VT_I4, VT_I4, 0};
  const int n = item->index + 1;
  QvEventArg args[] = {QvEventArg::Number(on ? 0 : n), QvEventArg::Number(on ? n : 0)};
  FireEvent(QV_LBEVENT_SELCHANGE, types, args);
}

// The new state travels as a VT_BOOL, where true is -1 and not 1. The item must not be null, since
// it is read without a test.
void PLListBox10::CheckChanging(CQvListBoxItem* item, int state) {
  if (!m_hWnd) return;
  const BYTE types[] = {VT_I4, VT_BOOL, 0};
  QvEventArg args[] = {QvEventArg::Number(item->index + 1), QvEventArg::Number(state ? -1 : 0)};
  FireEvent(QV_LBEVENT_CHECKCHANGING, types, args);
}

void PLListBox10::CheckChanged(CQvListBoxItem* item) {
  if (!m_hWnd) return;
  const BYTE types[] = {VT_I4, 0};
  QvEventArg args[] = {QvEventArg::Number(item->index + 1)};
  FireEvent(QV_LBEVENT_CHECKCHANGED, types, args);
}

void PLListBox10::TypeAheadChanged(const WCHAR* text) {
  if (!m_hWnd || !(view_.flags & QVLB_TYPEAHEAD)) return;
  // Kept in a named local because the event argument is made from its pointer, which has to stay
  // valid until FireEvent returns.
  const std::string ansi = Narrow(text);
  const BYTE types[] = {VT_BSTR, 0};
  QvEventArg args[] = {QvEventArg::Text(ansi.c_str())};
  FireEvent(QV_LBEVENT_SEARCHTEXTCHANGE, types, args);
}

// Returns null for null text. The list owns the returned item: removing it or clearing the list
// ends the pointer's life.
CQvListBoxItem* PLListBox10::AddItem(const WCHAR* text) {
  if (!text) return nullptr;
  auto* item = new CQvListBoxItem(text);
  // Must be read before the item is added, since the count is at least 1 afterwards.
  const bool first = view_.Count() == 0;
  view_.AddSorted(item);
  if (first && !view_.Current()) {
    // The first item is current without the highlight until someone chooses it.
    view_.OnCurrentChange(nullptr, item, FALSE);
    // While this is set, LB_GETSEL and LB_GETANCHORINDEX answer as if nothing were current. A
    // button press, a key or a selection made by message or property clears it.
    implicitCurrent_ = true;
  }
  return item;
}

CQvListBoxItem* PLListBox10::InsertItem(const WCHAR* text, int position) {
  // The position is 1-based in display order and may be one past the end: with 3 items, 1 to 4 are
  // accepted, and 0 or 5 gives null.
  if (!text || position - 1 < 0 || position - 1 > view_.Count()) return nullptr;
  // Inserting at the end goes through AddItem, so an insert into an empty list also sets up the
  // first current item.
  if (position - 1 == view_.Count()) return AddItem(text);
  auto* item = new CQvListBoxItem(text);
  if (view_.SortMode())
    view_.InsertSorted(item, position - 1);
  else
    view_.InsertAt(item, position - 1);
  return item;
}

// The answer is the item's number in order of addition, not its place on screen; the two differ in
// a sorted list. It is 0 when there is no enabled current item or the highlight is off, except in
// check mode 2, where the current item counts without a highlight.
int PLListBox10::ListIndex() {
  CqvListItem* current = view_.Current();
  if (!view_.Count() || !Enabled(current)) return 0;
  if (!(view_.flags & QVLB_SHOWSEL) && view_.CheckMode() != 2) return 0;
  return current->index + 1;
}

void PLListBox10::Clear() {
  view_.ResetContent();
  // With no items left there is no implied current item; the next AddItem sets the mark again.
  implicitCurrent_ = false;
}

// ------------------------------------------------------------------------------- dispatch

HRESULT PLListBox10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  // Switches are read as 0 or 1 whatever bit they occupy in the flags. Ids not listed go to the
  // base control.
  switch (id) {
    case 1: out->value = view_.SortMode(); return S_OK;
    case 2: out->value = view_.Layout()->GetColumns(); return S_OK;
    case 3: out->value = view_.Layout()->GetRows(); return S_OK;
    case 4: out->value = (view_.flags & QVLB_HSCROLL) ? 1 : 0; return S_OK;
    case 5: out->value = (view_.flags & QVLB_VSCROLL) ? 1 : 0; return S_OK;
    case 7: out->value = (view_.flags & QVLB_AUTOEXTENT) ? 1 : 0; return S_OK;
    case 9: out->value = static_cast<CQvListBoxLayout*>(view_.Layout())->fixedRows ? 1 : 0; return S_OK;
    case 13: out->value = view_.hOffset; return S_OK;
    case 6: out->text = Narrow(view_.GetEmptyText()).c_str(); return S_OK;
    case 8: out->value = view_.CheckMode(); return S_OK;
    case 12: {
      CQvListLayout* layout = view_.Layout();
      // Three kinds of answer: 0 when the layout has no cells, -1 when there are cells but no
      // first visible item, otherwise that item's 1-based number.
      if (!layout->GetCellCount()) out->value = 0;
      else out->value = layout->FirstVisible() ? layout->FirstVisible()->index + 1 : -1;
      return S_OK;
    }
    case 11: out->value = (view_.flags & QVLB_TYPEAHEAD) ? 1 : 0; return S_OK;
    case 14: out->value = ListIndex(); return S_OK;
    case 15: out->value = view_.Count(); return S_OK;
    default: return CQvCtrlWnd::CtrlGetProperty(id, vt, out);
  }
}

HRESULT PLListBox10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  // Values out of range, or not allowed in the present mode, are ignored with S_OK, so a caller
  // must read the property back to learn whether a put took effect.
  const int v = in.value;
  switch (id) {
    case 1:
      if (v >= 0 && v <= 2 && v != view_.SortMode()) {
        view_.SetSortMode(v);
        view_.Sort();
        Repaint();
      }
      return S_OK;
    case 2:
      // The column count is locked while the automatic extent is on. SetHorizontalScroll refuses
      // the opposite case, so several columns and a scrolling extent do not meet.
      if (v > 0 && v != view_.Layout()->GetColumns() && !(view_.flags & QVLB_AUTOEXTENT)) {
        view_.Layout()->SetColumns(v);
        view_.OnSize();
        Repaint();
      }
      return S_OK;
    case 3:
      // The row count can be set while fixedRows is on; otherwise the put is ignored.
      if (v > 0 && v != view_.Layout()->GetRows() && static_cast<CQvListBoxLayout*>(view_.Layout())->fixedRows) {
        view_.Layout()->SetRows(v);
        view_.OnSize();
        Repaint();
      }
      return S_OK;
    case 4: SetScrollBarSwitch(QVLB_HSCROLL, v != 0); return S_OK;
    case 5: SetScrollBarSwitch(QVLB_VSCROLL, v != 0); return S_OK;
    case 7: SetHorizontalScroll(v != 0); return S_OK;
    case 9: {
      auto* layout = static_cast<CQvListBoxLayout*>(view_.Layout());
      // Both sides are reduced to true or false first, so putting 5 over 1 is no change and causes
      // no new layout.
      if ((layout->fixedRows != 0) != (v != 0)) {
        layout->fixedRows = v ? 1 : 0;
        view_.RefreshLayout();
      }
      return S_OK;
    }
    case 12:
      if (CQvListBoxItem* item = view_.ItemOfId(v - 1)) ScrollToTop(item);
      return S_OK;
    case 13: {
      const RECT area = view_.GetItemArea();
      // The offset is zero or negative, and the content's right edge may not move inside the area.
      // With content 300 wide and an area of 200, -100 passes (300 >= 300) and -101 is ignored
      // (300 < 301).
      if ((view_.flags & QVLB_AUTOEXTENT) && v <= 0 && view_.contentWidth >= area.right - area.left - v)
        view_.SetScrollOffset(v);
      return S_OK;
    }
    case 6: {
      std::u16string text;
      const bool has = Wide(static_cast<LPCSTR>(in.text), &text);
      const WCHAR* old = view_.GetEmptyText();
      // Setting the same text again is skipped. Text that is null or cannot be converted removes
      // the present one.
      if (!old || !has || text != old) view_.SetEmptyText(has ? text.c_str() : nullptr);
      return S_OK;
    }
    case 8: {
      const int old = view_.CheckMode();
      if (v < 0 || v > 3 || v == old) return S_OK;
      // The selection is dropped while the old mode is still in force, and the range ends are
      // forgotten with it, so nothing chosen under one mode carries over to the next.
      view_.DeselectAll();
      view_.anchor = view_.extent = nullptr;
      // The check-box column comes or goes: the picture starts again at its left edge.
      if (!old || !v) view_.SetScrollOffset(0);
      view_.SetCheckMode(v);
      if (old && v && view_.Current()) view_.InvalidateItem(view_.Current(), TRUE);
      return S_OK;
    }
    case 11:
      view_.flags = v ? view_.flags | QVLB_TYPEAHEAD : view_.flags & ~QVLB_TYPEAHEAD;
      return S_OK;
    case 14: {
      if (!view_.Count()) return S_OK;
      // Zero asks for no selection, which check mode 2 does not accept: the lowest value taken
      // there is 1. Negative values are ignored in each mode.
      if (v < (view_.CheckMode() == 2 ? 1 : 0)) return S_OK;
      if (v == 0) {
        view_.ShowSelection(0, nullptr);
        return S_OK;
      }
      CQvListBoxItem* item = view_.ItemOfId(v - 1);
      // A disabled or unknown item leaves the present selection as it is.
      if (!Enabled(item)) return S_OK;
      view_.SetCurIndex(v - 1);
      implicitCurrent_ = false;
      return S_OK;
    }
    // The count can be read but not set; a put is accepted without effect.
    case 15: return S_OK;
    default: return CQvCtrlWnd::CtrlSetProperty(id, vt, in);
  }
}

HRESULT PLListBox10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                                const QvPropValue* args) {
  // The arguments the member reads (a put's value last): fewer given is refused before any is read.
  const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
  int need = 0;
  switch (id) {
    case 17: case 19: case 20: case 21: need = 1; break;
    case 23: case 25: case 27: case 29: need = put ? 2 : 1; break;
    // The arguments are the item number and the column, followed by the text on a put.
    case 24: need = put ? 3 : 2; break;
    default: break;
  }
  // A null type list counts as no arguments. More arguments than needed are accepted.
  int given = 0;
  while (argTypes && argTypes[given]) ++given;
  if (need && (given < need || !args)) return DISP_E_BADPARAMCOUNT;
  switch (id) {
    case 16: Clear(); return S_OK;
    case 17:
      if (args) {
        CQvListBoxItem* item = view_.ItemOfId(args[0].value - 1);
        if (item) {
          // This deletes the item, so it must not be touched afterwards; what follows asks the
          // view alone.
          view_.RemoveItem(item);
          if (!view_.Count()) implicitCurrent_ = false;
        }
      }
      return S_OK;
    case 19:
      if (args && ret) {
        const int p = args[0].value - 1;
        // Turns a 1-based display position into the item's number in order of addition. With 3
        // items, position 4 gives -1 and position 0 gives 0.
        ret->value = p >= view_.Count() ? -1 : p < 0 ? 0 : view_.GetItemIdAt(p) + 1;
      }
      return S_OK;
    case 20: {
      if (!ret) return S_OK;
      std::u16string text;
      // Missing or unconvertible text answers -1, while an empty text or one with no match answers
      // 0.
      if (!args || !Wide(static_cast<LPCSTR>(args[0].text), &text)) {
        ret->value = -1;
        return S_OK;
      }
      CQvListBoxItem* found = text.empty() ? nullptr : view_.FindPrefix(text.c_str(), view_.ItemAt(0), true, true);
      ret->value = found ? found->index + 1 : 0;
      return S_OK;
    }
    case 27: {
      if (!args) return E_INVALIDARG;
      CQvListBoxItem* item = view_.ItemOfId(args[0].value - 1);
      if (flags & DISPATCH_PROPERTYGET) {
        if (ret) ret->value = item && (item->state & QVLI_CHECKED) ? 1 : 0;
        return S_OK;
      }
      const DWORD want = args[1].value ? QVLI_CHECKED : 0;
      // The bit is stored even when check mode is 0, in which case nothing is redrawn. It is
      // written directly here, without going through CheckChanging or CheckChanged.
      if (item && (item->state & QVLI_CHECKED) != want) {
        item->state = (item->state & ~DWORD(QVLI_CHECKED)) | want;
        if (view_.CheckMode()) view_.InvalidateItem(item, TRUE);
      }
      return S_OK;
    }
    case 23: {
      if (!args) return E_INVALIDARG;
      CQvListBoxItem* item = view_.ItemOfId(args[0].value - 1);
      if (flags & DISPATCH_PROPERTYGET) {
        if (ret) ret->value = Enabled(item) ? 1 : 0;
        return S_OK;
      }
      if (item) SetItemEnabled(item, args[1].value != 0);
      return S_OK;
    }
    case 25: {
      if (!args) return E_INVALIDARG;
      CQvListBoxItem* item = view_.ItemOfId(args[0].value - 1);
      if (flags & DISPATCH_PROPERTYGET) {
        if (ret) ret->text = item ? Narrow(item->GetText(0)).c_str() : "";
        return S_OK;
      }
      std::u16string text;
      // Text that is null or cannot be converted leaves the item's text unchanged; an empty string
      // is a valid new text.
      if (item && Wide(static_cast<LPCSTR>(args[1].text), &text)) {
        item->SetText(text.c_str(), 0);
        TextChanged(item);
      }
      return S_OK;
    }
    case 18:
      if (m_hWnd) view_.ScrollCurrentIntoView();
      return S_OK;
    case 21:
      // A new column goes after the existing ones. A negative position or one already in use is
      // ignored, so columns added here stay distinct.
      if (args && args[0].value >= 0 && ColumnIndexOf(args[0].value) < 0)
        view_.SetColumnPos(args[0].value, view_.ColumnCount());
      return S_OK;
    case 24: {
      if (!args) return E_INVALIDARG;
      CQvListBoxItem* item = view_.ItemOfId(args[0].value - 1);
      const int column = args[1].value;
      // Columns run from 1 to ColumnCount() inclusive, because text 0 is the item's main text,
      // which member 25 handles.
      const bool good = item && column >= 1 && column <= view_.ColumnCount();
      if (flags & DISPATCH_PROPERTYGET) {
        if (ret) ret->text = good ? Narrow(item->GetText(column)).c_str() : "";
        return S_OK;
      }
      std::u16string text;
      if (good && Wide(static_cast<LPCSTR>(args[2].text), &text)) {
        item->SetText(text.c_str(), column);
        TextChanged(item);
      }
      return S_OK;
    }
    case 29: {
      if (!args) return E_INVALIDARG;
      const int index = args[0].value, count = view_.ColumnCount();
      if (flags & DISPATCH_PROPERTYGET) {
        // Reading accepts 1 to count - 1; index 0 is not exposed and answers -1, like any index
        // out of range.
        if (ret) ret->value = index >= 1 && index < count ? view_.columns[index] : -1;
        return S_OK;
      }
      const int x = args[1].value;
      // Writing also accepts index == count, which adds a column just as member 21 does. With 3
      // columns, index 2 can be read, while index 3 can be written but reads as -1 beforehand.
      if (index >= 1 && index <= count && x >= 0 && ColumnIndexOf(x) < 0) view_.SetColumnPos(x, index);
      return S_OK;
    }
    case 30:
      view_.ResetColumns();
      Repaint();
      return S_OK;
    default: return CQvCtrlWnd::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  }
}

// The layout has to move first, so that the scroll bar and the repaint that follow work from the
// new top.
void PLListBox10::ScrollToTop(CQvListBoxItem* item) {
  view_.Layout()->EnsureVisible(item);
  view_.UpdateVScroll();
  Repaint();
}

// Looks for an exact match; callers use -1 to mean that the position is free.
int PLListBox10::ColumnIndexOf(int x) const {
  const int count = view_.ColumnCount();
  for (int i = 0; i < count; ++i)
    if (view_.columns[i] == x) return i;
  return -1;
}

// Measures every item, so the cost grows with the list. An empty list gives 0.
int PLListBox10::WidestItem() {
  auto* model = static_cast<CQvListBoxModel*>(view_.Model());
  int w = 0;
  for (int i = 0; i < view_.Count(); ++i) w = std::max(w, model->ItemWidth(view_.ItemAt(i)));
  return w;
}

void PLListBox10::TextChanged(CQvListBoxItem* item) {
  const int w = static_cast<CQvListBoxModel*>(view_.Model())->ItemWidth(item);
  // The extent grows here but does not shrink. At 120, a new width of 150 raises it to 150, while
  // 90 leaves it at 120 until SetHorizontalScroll or SetUpWindow measures the whole list again.
  if ((view_.flags & QVLB_AUTOEXTENT) && w > view_.contentWidth) {
    view_.SetContentWidth(w);
    view_.UpdateVScroll();
    view_.ScrollBars()->Reposition();
    Repaint();
    return;
  }
  view_.InvalidateItem(item, TRUE);
}

void PLListBox10::SetScrollBarSwitch(DWORD bit, bool on) {
  if (((view_.flags & bit) != 0) == on) return;
  view_.flags = on ? view_.flags | bit : view_.flags & ~bit;
  CQvScrollBarPair* bars = view_.ScrollBars();
  // Taken after the flag changes but before either bar is updated, so the later comparisons show
  // whether a bar really came or went.
  const int shown = bars->Shown();
  if (bit == QVLB_HSCROLL) {
    view_.UpdateHScroll();
    // A bar that appears or goes changes the room left for the other one, so the other is
    // recomputed too, provided it is switched on.
    if (bars->Shown() != shown && (view_.flags & QVLB_VSCROLL)) view_.UpdateVScroll();
  } else {
    view_.UpdateVScroll();
    if (bars->Shown() != shown && (view_.flags & QVLB_HSCROLL)) view_.UpdateHScroll();
  }
  if (bars->Shown() != shown) bars->Reposition();
  Repaint();
}

void PLListBox10::SetHorizontalScroll(bool on) {
  // A list with several columns has no automatic extent, so the request is ignored there, to
  // switch off as well as on.
  if (view_.Layout()->GetColumns() > 1) return;
  const DWORD flags = view_.flags;
  const int width = view_.contentWidth, offset = view_.hOffset;
  view_.flags = on ? flags | QVLB_AUTOEXTENT : flags & ~DWORD(QVLB_AUTOEXTENT);
  if (on) {
    // Measured even when the switch was already on, so putting the property again brings an extent
    // that has become too wide back to the widest item.
    view_.contentWidth = WidestItem();
  } else {
    view_.contentWidth = 0;
    view_.SetScrollOffset(0);
  }
  // The flags, width and offset saved above decide whether anything changed; if not, the bars and
  // the picture are left alone.
  if (view_.flags == flags && view_.contentWidth == width && view_.hOffset == offset) return;
  view_.UpdateHScroll();
  view_.UpdateVScroll();
  view_.ScrollBars()->Reposition();
  Repaint();
}

void PLListBox10::SetItemEnabled(CQvListBoxItem* item, bool on) {
  // The bit is written before the checks below, which therefore see the item's new state.
  item->state = on ? item->state | QVLI_SELECTABLE : item->state & ~DWORD(QVLI_SELECTABLE);
  CqvListItem* current = view_.Current();
  if (!on && item == current) {
    const int p = view_.Position(item);
    int before = -1, after = -1;
    // Each search walks outward from the item and stops at its first enabled neighbour. From
    // position 5 with 3 and 7 enabled, both are 2 away and 7 is taken; with 4 and 7 enabled, 4 is
    // taken.
    for (int i = p - 1; i >= 0 && before < 0; --i)
      if (Enabled(view_.ItemAt(i))) before = i;
    for (int i = p + 1; i < view_.Count() && after < 0; ++i)
      if (Enabled(view_.ItemAt(i))) after = i;
    // The nearer enabled neighbour, the later one on a tie.
    const int next = before < 0 ? after : after < 0 ? before : (p - before < after - p ? before : after);
    // The neighbour becomes current with the highlight, unlike the FALSE that AddItem passes. With
    // no enabled item left, the highlight is taken off, except in check mode 2, where nothing
    // moves.
    if (next >= 0) {
      view_.OnCurrentChange(current, view_.ItemAt(next), TRUE);
    } else if (view_.CheckMode() != 2) {
      view_.ShowSelection(0, nullptr);
    }
    return;
  }
  // When the current item is disabled and not highlighted, the item just enabled takes its place.
  // If the current item is the one being enabled, it already passes Enabled() and is simply
  // redrawn.
  if (on && current && !(view_.flags & QVLB_SHOWSEL) && !Enabled(current)) {
    view_.OnCurrentChange(current, item, TRUE);
    return;
  }
  view_.InvalidateItem(item, TRUE);
}

HRESULT PLListBox10::CtrlDoPropExchange(CQvPropReader& in) {
  // The fields are read in their stored order: version, the stock properties, then the list's own.
  // Moving a read shifts every value after it.
  uint32_t version = 0;
  if (!in.U32(&version)) return E_FAIL;
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  // Another version carries the stock properties alone.
  if (FAILED(hr) || version != kExchangeVersion) return hr;
  // The list's own fields are first read into locals, so data that ends early fails before any of
  // them is applied.
  uint32_t flags = 0, stateWord = 0, textLength = 0, columns = 0, lines = 0;
  uint8_t priority = 0;
  if (!in.U32(&flags) || !in.U32(&stateWord) || !in.U8(&priority) || !in.U32(&textLength)) return E_FAIL;
  // The message's length comes from the data: never read past what is there.
  if (textLength > in.left()) return E_FAIL;
  std::string message(textLength, '\0');
  if (!in.Bytes(message.data(), textLength) || !in.U32(&columns) || !in.U32(&lines)) return E_FAIL;
  state = stateWord;
  auto* layout = static_cast<CQvListBoxLayout*>(view_.Layout());
  layout->fixedRows = priority ? 1 : 0;
  // Zero is ignored, and so is a stored value above the int range, which turns negative in the
  // cast.
  if (int(lines) > 0) layout->SetRows(int(lines));
  if (int(columns) > 0) layout->SetColumns(int(columns));
  view_.SetSortMode(int(flags & QVLB_SORTMASK));
  view_.flags = (view_.flags & ~QVLB_TYPEAHEAD) | (flags & QVLB_TYPEAHEAD);
  // The check mode sits two bits up in the flags word: mode 2 is stored as 8, and 8 >> 2 gives 2
  // again.
  view_.SetCheckMode(int((flags & QVLB_CHECKMASK) >> 2));
  // Has to follow SetColumns, because the automatic extent is taken over for a single column
  // alone.
  if (layout->GetColumns() <= 1) view_.flags = (view_.flags & ~QVLB_AUTOEXTENT) | (flags & QVLB_AUTOEXTENT);
  // Depends in turn on the extent flag just set: without an automatic extent the stored horizontal
  // bar switch is not applied.
  if (view_.flags & QVLB_AUTOEXTENT) view_.flags = (view_.flags & ~QVLB_HSCROLL) | (flags & QVLB_HSCROLL);
  view_.flags = (view_.flags & ~QVLB_VSCROLL) | (flags & QVLB_VSCROLL);
  std::u16string text;
  // An empty or unconvertible message leaves the present empty text in place.
  if (textLength && Wide(message.c_str(), &text)) view_.SetEmptyText(text.c_str());
  // With a live window, the extent must be measured and the layout sized again for the loaded
  // settings. Otherwise SetUpWindow does its part at creation.
  if (m_hWnd) {
    SetUpWindow();
    view_.OnSize();
  }
  return S_OK;
}

HRESULT PLListBox10::CtrlStorePropExchange(CQvPropWriter& out) {
  // A storing exchange writes nothing of the list's own.
  out.U32(kExchangeVersion);
  return CQvCtrlWnd::CtrlStorePropExchange(out);
}

BOOL PLListBox10::PreTranslateMessage(MSG* msg) {
  // Return acts as a double click on the current item, whether or not that item is highlighted.
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && view_.Current()) {
    // A message loop nested in the host's handler (a dialog it opened) took the key's place.
    const uint64_t taken = pel::user::RetrievedMessageCount();
    const BYTE types[] = {VT_I4, 0};
    QvEventArg args[] = {QvEventArg::Number(view_.Current()->index + 1)};
    FireEvent(QV_LBEVENT_DBLCLICK, types, args);
    // If the count has moved, messages were fetched during the event and the key is reported as
    // used up. If it has not, the key goes on to the base control.
    if (pel::user::RetrievedMessageCount() != taken) return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

// ------------------------------------------------------------------------------- window

void PLListBox10::Draw(HDC dc, const RECT& rect, const RECT& clip) {
  if (m_hWnd) {
    // Items added before the window sit in no cell yet.
    CQvListLayout* layout = view_.Layout();
    // An empty first cell while the list has items shows that the layout has not been filled;
    // bringing the head item into view fills it before painting.
    if (view_.Count() && layout->HasCells() && !layout->GetCell(0)->item)
      layout->EnsureVisible(view_.Model()->GetHeadItem());
    view_.Paint(dc, rect, clip);
    return;
  }
  // Without a window there is just a blank background and a border, with no items. The clip is
  // removed at the end so that the caller's device context does not keep it.
  QvListFillSolid(dc, rect, ::GetSysColor(COLOR_WINDOW));
  view_.Painter()->SetClip(dc, &rect);
  view_.Painter()->DrawBorder(dc, rect);
  view_.Painter()->SetClip(dc, nullptr);
}

LRESULT PLListBox10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Runs the base handling with the same arguments. The branches below differ in whether they call
  // it before or after the view's own work, so the order in each one matters.
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  // List messages are answered first; the ones ListMessage does not know come back with handled
  // false and go to the base.
  if ((msg >= LB_ADDSTRING && msg <= LB_ITEMFROMPOINT) || msg == QV_LB_ADDSTRINGW) {
    bool handled = true;
    LRESULT r = ListMessage(msg, wParam, lParam, &handled);
    if (handled) return r;
    return base();
  }
  // Must stand before the next call, which takes WM_LBUTTONDOWN and returns: a press is a
  // deliberate choice and ends the implied current item.
  if (msg == WM_LBUTTONDOWN) implicitCurrent_ = false;
  if (QvListPressMessage(view_, msg, wParam, lParam, state)) return base();
  LRESULT answer = 0;
  if (QvCreateOrPaint(m_hWnd, msg, base, [this] { SetUpWindow(); },
                      [this](HDC dc, const RECT& client, const RECT& area) { Draw(dc, client, area); }, answer))
    return answer;
  switch (msg) {
    // The base handles the new size first, since its result is an argument of the call that lets
    // the view follow.
    case WM_SIZE: return QvListSized(view_, base());
    case WM_KEYDOWN:
      implicitCurrent_ = false;
      view_.OnKeyDown(UINT(wParam));
      return base();
    case WM_CHAR:
      view_.OnChar(WCHAR(wParam));
      return base();
    case WM_GETDLGCODE: {
      // Arrow keys are always asked for, characters when type-ahead is on. Of the base's answer
      // just the wish for characters is kept.
      LRESULT own = DLGC_WANTARROWS | ((view_.flags & QVLB_TYPEAHEAD) ? DLGC_WANTCHARS : 0);
      return own | (base() & DLGC_WANTCHARS);
    }
    case WM_LBUTTONDBLCLK:
      // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
      // the press bit is set here for the moves and the release that follow.
      state |= 2;
      if (view_.CheckMode()) {
        view_.OnLButtonDblClk(UINT(wParam), x, y);
      } else if (LOWORD(ItemFromPoint(lParam)) < view_.Count() && !HIWORD(ItemFromPoint(lParam))) {
        if (view_.Current()) {
          const BYTE types[] = {VT_I4, 0};
          QvEventArg args[] = {QvEventArg::Number(view_.Current()->index + 1)};
          FireEvent(QV_LBEVENT_DBLCLICK, types, args);
        }
        QvNotifyListDblClk(m_hWnd);
      }
      return base();
    case WM_VSCROLL:
    case WM_HSCROLL:
      view_.ScrollBars()->OnScroll(msg == WM_VSCROLL, LOWORD(wParam), short(HIWORD(wParam)));
      return base();
    case WM_MOUSEWHEEL: QvScrollByWheel(view_.ScrollBars(), wParam); return 1;
    case WM_TIMER:
      view_.OnTimer(wParam);
      return base();
    case WM_KILLFOCUS: {
      LRESULT r = base();
      // A press cannot continue without the focus: clearing the bit stops later moves from being
      // passed on as a drag, and OnCancel ends what the view had begun.
      state &= ~2u;
      view_.OnCancel();
      if (view_.Current()) view_.InvalidateItem(view_.Current(), TRUE);
      return r;
    }
    case WM_SETFOCUS: {
      LRESULT r = base();
      if (view_.Current()) view_.InvalidateItem(view_.Current(), TRUE);
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = base();
      CQvScrollBarPair* bars = view_.ScrollBars();
      const RECT area = view_.GetItemArea();
      if (HWND bar = bars->GetScrollBar(1)) EnableScrollBar(bar, SB_CTL, wParam ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
      if (HWND bar = bars->GetScrollBar(2)) {
        // Enabling the control does not by itself enable the horizontal arrows; the content must
        // also be wider than the area. The result is kept in hArrows.
        view_.hArrows = wParam && area.right - area.left < view_.contentWidth ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH;
        EnableScrollBar(bar, SB_CTL, view_.hArrows);
      }
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    default: return base();
  }
}

// ------------------------------------------------------------------------------- messages

int PLListBox10::Find(WPARAM start, LPARAM text, bool exact) {
  const int count = view_.Count();
  const int s = int(start);
  // A start of -1 means from the beginning. Other starts must be existing positions, or the search
  // answers -1.
  if (s < -1 || s >= count) return -1;
  std::u16string wide;
  if (!Wide(reinterpret_cast<const char*>(text), &wide) || wide.empty() || !count) return -1;
  // The search begins after the start item and goes round from the last to the first: with 5
  // items, start 1 begins at 2 and start 4 begins at 0.
  const int from = (s == -1 || s == count - 1) ? 0 : s + 1;
  CQvListBoxItem* found = view_.FindPrefix(wide.c_str(), view_.ItemAt(from), exact, false);
  return found ? view_.Position(found) : -1;
}

// Answers 1 when the item lies in the rows shown, 0 when it does not and -1 when refused; a
// refused position also empties the rectangle. Position -1, and position 0 in an empty list, are
// accepted and computed without an item.
int PLListBox10::ItemRect(int p, RECT* rect) {
  if (!rect) return -1;
  const int count = view_.Count();
  if (!(p == -1 || (p == 0 && !count) || (p >= 0 && p < count))) {
    ::SetRectEmpty(rect);
    return -1;
  }
  auto* layout = static_cast<CQvListBoxLayout*>(view_.Layout());
  const int h = layout->rowHeight;
  int w = layout->columnWidth;
  const RECT area = view_.GetItemArea();
  // When the content is wider than the area, the rectangle covers the full scrolled width plus 2
  // instead of the column width.
  if ((view_.flags & QVLB_AUTOEXTENT) && area.right - area.left < view_.contentWidth) w = view_.contentWidth + 2;
  const int c = std::max(1, layout->GetColumns());
  int result = 0, column = 0;
  if (!count || p == -1) {
    // Position -1 gives the row just above the top, in the last column, with result 0. Position 0
    // in an empty list gives the first cell with result 1.
    rect->top = p * h;
    result = p >= 0 ? 1 : 0;
    column = p == -1 ? c - 1 : p % c;
  } else {
    CqvListItem* first = layout->FirstVisible();
    const int t = first ? view_.Position(first) : 0;
    result = (p >= t && p < t + layout->GetRows() * c) ? 1 : 0;
    // Rows are counted from the first visible item. With that at 4, two columns and a row height
    // of 16, position 7 gives (7 - 4) / 2 = 1, so top is 16, and 7 % 2 = 1 puts it in the second
    // column.
    rect->top = ((p - t) / c) * h;
    column = p % c;
  }
  rect->bottom = rect->top + h;
  rect->left = column * w;
  rect->right = rect->left + w;
  return result;
}

LRESULT PLListBox10::ItemFromPoint(LPARAM point) {
  // The low word is a position and a high word of 1 means the point is outside the items. An empty
  // list answers with the high word alone.
  if (!view_.Count()) return 0x10000;
  const RECT area = view_.GetItemArea();
  // 16-bit words kept unsigned, as the system list box reads them.
  const int x = int(WORD(LOWORD(point) + area.left)) - area.left;
  // The sum wraps at 16 bits before the top is taken off again. With area.top 2, a y of -1 becomes
  // 65537, wraps to 1 and ends as -1, while -5 becomes 65533 and ends as 65531, far below the
  // list.
  const int y = int(WORD(HIWORD(point) + area.top)) - area.top;
  CQvListLayout* layout = view_.Layout();
  const int cells = layout->GetCellCount();
  for (int i = 0; i < cells; ++i) {
    const QvListCell* cell = layout->GetCell(i);
    if (cell->item && x >= cell->rect.left && x < cell->rect.right && y >= cell->rect.top && y < cell->rect.bottom)
      return view_.Position(cell->item);
  }
  double best = -1;
  int nearest = -1;
  for (int i = 0; i < cells; ++i) {
    const QvListCell* cell = layout->GetCell(i);
    if (!cell->item) break;
    auto gap = [](int v, int lo, int hi) { return v >= lo && v <= hi ? 0 : std::min(std::abs(hi - v), std::abs(lo - v)); };
    const double dx = gap(x, cell->rect.left, cell->rect.right), dy = gap(y, cell->rect.top, cell->rect.bottom);
    // Squared distances are enough for comparing: a point 10 to the right of a cell and 5 below it
    // scores 125. The strict comparison below keeps the earlier cell on a tie.
    const double d = dx * dx + dy * dy;
    if (best < 0 || d < best) {
      best = d;
      nearest = view_.Position(cell->item);
    }
  }
  // With item 3 nearest, the answer is 0x10003.
  return nearest < 0 ? 0x10000 : 0x10000 | nearest;
}

LRESULT PLListBox10::ListMessage(UINT msg, WPARAM w, LPARAM l, bool* handled) {
  // Taken before the message acts, so a branch that adds or removes items must ask the view again
  // for the new count.
  const int count = view_.Count();
  const int at = int(w);
  const int mode = view_.CheckMode();
  const bool valid = at >= 0 && at < count;
  std::u16string text;
  switch (msg) {
    case LB_ADDSTRING: {
      // The answer is the position after sorting, which need not be the end of the list; -1 means
      // that no item was made.
      CQvListBoxItem* item = Wide(reinterpret_cast<const char*>(l), &text) ? AddItem(text.c_str()) : nullptr;
      return item ? view_.Position(item) : -1;
    }
    case QV_LB_ADDSTRINGW: {
      CQvListBoxItem* item = AddItem(reinterpret_cast<const WCHAR*>(l));
      return item ? view_.Position(item) : -1;
    }
    case LB_INSERTSTRING: {
      // Takes the position of an existing item: with 3 items, 0 to 2 are accepted, and -1 or 3
      // answers -1.
      if (!valid || !Wide(reinterpret_cast<const char*>(l), &text)) return -1;
      CQvListBoxItem* item = InsertItem(text.c_str(), at + 1);
      return item ? view_.Position(item) : -1;
    }
    case LB_DELETESTRING: {
      if (!valid) return -1;
      CQvListBoxItem* item = view_.ItemAt(at);
      view_.RemoveItem(item);  // the model deletes it
      if (!view_.Count()) implicitCurrent_ = false;
      return view_.Count();
    }
    case LB_RESETCONTENT: Clear(); return 0;
    case LB_GETCOUNT: return count;
    // The length is in Shift-JIS bytes, not characters, and leaves out the terminator. LB_GETTEXT
    // writes one byte more than this.
    case LB_GETTEXTLEN: return valid ? LRESULT(Narrow(view_.ItemAt(at)->GetText(0)).size()) : -1;
    case LB_GETTEXT: {
      // The buffer cannot be probed here: callers size it from LB_GETTEXTLEN; a null one is refused.
      if (!valid || !l) return -1;
      const std::string ansi = Narrow(view_.ItemAt(at)->GetText(0));
      std::memcpy(reinterpret_cast<char*>(l), ansi.c_str(), ansi.size() + 1);
      return LRESULT(ansi.size());
    }
    case LB_FINDSTRING: return Find(w, l, false);
    case LB_FINDSTRINGEXACT: return Find(w, l, true);
    case LB_SELECTSTRING: {
      const int found = Find(w, l, false);
      if (found < 0) return -1;
      CQvListBoxItem* item = view_.ItemAt(found);
      // A disabled match is still returned to the caller but does not become current.
      if (Enabled(item)) {
        view_.SetCurIndex(item->index);
        view_.ScrollCurrentIntoView();
        implicitCurrent_ = false;
      }
      return found;
    }
    case LB_SETCURSEL: {
      // Refused in every check mode, where LB_SETSEL works on the check marks instead.
      if (mode) return -1;
      // Taking the selection off answers -1 even though it worked, as the system list box does.
      if (at == -1) {
        view_.ShowSelection(0, nullptr);
        return -1;
      }
      if (!valid || !Enabled(view_.ItemAt(at))) return -1;
      view_.SetCurIndex(view_.ItemAt(at)->index);
      view_.ScrollCurrentIntoView();
      implicitCurrent_ = false;
      return at;
    }
    case LB_GETCURSEL:
      // In a check mode this is the current item's position, highlighted or not, and 0 for an
      // empty list. Without check boxes the highlight must be on.
      if (mode) return !count ? 0 : view_.Current() ? view_.Position(view_.Current()) : -1;
      return view_.Current() && (view_.flags & QVLB_SHOWSEL) ? view_.Position(view_.Current()) : -1;
    case LB_GETSEL:
      if (!valid) return -1;
      if (mode) return (view_.ItemAt(at)->state & QVLI_CHECKED) ? 1 : 0;
      return view_.ItemAt(at) == view_.Current() && !implicitCurrent_ ? 1 : 0;
    case LB_SETSEL: {
      // The position is in lParam and the new state in wParam. Position -1 is refused, so this
      // message does not set all items at once.
      const int p = int(l);
      if (!mode || p < 0 || p >= count) return -1;
      CQvListBoxItem* item = view_.ItemAt(p);
      const DWORD want = w ? QVLI_CHECKED : 0;
      if ((item->state & QVLI_CHECKED) != want) {
        item->state = (item->state & ~DWORD(QVLI_CHECKED)) | want;
        view_.InvalidateItem(item, TRUE);
      }
      return 0;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!mode) return -1;
      if (!count) return 0;
      int first, last;
      bool on;
      if (msg == LB_SELITEMRANGE) {
        first = LOWORD(l);
        last = HIWORD(l);
        if (first > last) std::swap(first, last);
        on = w != 0;
      } else {
        first = int(w);
        last = int(l);
        // The order of the two ends carries the state: 2 then 5 checks items 2 to 5, while 5 then
        // 2 unchecks the same items.
        on = last >= first;
        if (!on) std::swap(first, last);
        first = std::max(first, 0);
        last = std::max(last, 0);
      }
      // Both ends are pulled back to the last item, so a range wholly past the end still acts on
      // that one: with 5 items, 8 to 9 becomes 4 to 4.
      first = std::min(first, count - 1);
      last = std::min(last, count - 1);
      for (int i = first; i <= last; ++i) {
        CQvListBoxItem* item = view_.ItemAt(i);
        const DWORD want = on ? QVLI_CHECKED : 0;
        if ((item->state & QVLI_CHECKED) != want) {
          item->state = (item->state & ~DWORD(QVLI_CHECKED)) | want;
          view_.InvalidateItem(item, TRUE);
        }
      }
      return 0;
    }
    case LB_GETSELCOUNT: {
      if (!mode) return -1;
      int n = 0;
      for (int i = 0; i < count; ++i) n += (view_.ItemAt(i)->state & QVLI_CHECKED) ? 1 : 0;
      return n;
    }
    case LB_GETSELITEMS: {
      // As LB_GETTEXT: a null buffer is refused; callers size it from LB_GETSELCOUNT.
      if (!mode || (at > 0 && !l) || at < 0) return -1;
      auto* out = reinterpret_cast<int*>(l);
      int n = 0;
      for (int i = 0; i < count && n < at; ++i)
        if (view_.ItemAt(i)->state & QVLI_CHECKED) out[n++] = i;
      return n;
    }
    case LB_GETTOPINDEX: {
      CqvListItem* first = view_.Layout()->FirstVisible();
      return first ? view_.Position(first) : 0;
    }
    case LB_SETTOPINDEX:
      if (!valid) return -1;
      ScrollToTop(view_.ItemAt(at));
      return 0;
    case LB_GETITEMRECT: return ItemRect(at, reinterpret_cast<RECT*>(l));
    case LB_GETITEMHEIGHT: return static_cast<CQvListBoxLayout*>(view_.Layout())->rowHeight;
    case LB_GETHORIZONTALEXTENT: {
      if (!(view_.flags & QVLB_AUTOEXTENT)) return 0;
      const RECT area = view_.GetItemArea();
      const int width = area.right - area.left;
      // With content 300 wide in an area of 200 the answer is 300 - 200 + 2 = 102, the part out of
      // view and not the full width.
      return width < view_.contentWidth ? view_.contentWidth - width + 2 : 0;
    }
    case LB_SETANCHORINDEX:
      if (!valid) return -1;
      // The anchor is held as an item, not a number, so the position reported for it follows the
      // item when others are added before it.
      view_.anchor = view_.ItemAt(at);
      return 0;
    case LB_GETANCHORINDEX:
      if (view_.anchor) return view_.Position(view_.anchor);
      return view_.Current() && !implicitCurrent_ ? view_.Position(view_.Current()) : -1;
    case LB_SETCARETINDEX: return -1;
    case LB_GETCARETINDEX: return view_.Current() ? view_.Position(view_.Current()) : -1;
    case LB_ITEMFROMPOINT: return ItemFromPoint(l);
    // Tells WindowProc to pass the message on; the 0 returned with it is not used.
    default: *handled = false; return 0;
  }
}
