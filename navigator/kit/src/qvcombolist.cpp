// The drop-down list control: a combo that cannot be typed into.
#include "gdi/owned.h"
#include "qvkit/qvcombo.h"
#include "user/messages.h"
#include "user/user.h"

PLDropDownList10::PLDropDownList10() {
  state_ = 0;
  // The popup object lives as long as the control, so items can be added before there is any
  // window.
  popup_ = new CQvDropListWnd(this, nullptr);
  List()->SetCurItemSelected(true);
  Core().SetPersistsVersion(true);
}

PLDropDownList10::~PLDropDownList10() {
  delete popup_;
  // The base destructor still runs after this one, and the null keeps it from seeing a deleted
  // popup.
  popup_ = nullptr;
}

// ------------------------------------------------------------------------------- items

int PLDropDownList10::Added(CqvDropListTextItem* item) {
  CQvDropListView* list = List();
  if (list->Model()->GetCount() == 1 && !GetSelItem()) {
    list->SetSelectionItem(item);
    list->SetCurItem(item);
  }
  // The font has to exist before the text is measured.
  popup_->MakeTextFont();
  list->MeasureItem(item->Text(), widest_);
  // The position is read back from the model and not taken from the place that was asked for.
  return list->Model()->IndexOf(item) + 1;
}

// Returns 0 on failure. The message handlers subtract 1, which turns a position into an index from
// 0 and a failure into -1. A null text adds an empty item.
int PLDropDownList10::AddString(const WCHAR* text) {
  CQvDropListView* list = List();
  if (!list || !list->Model()) return 0;
  auto* item = new CqvDropListTextItem(text ? text : u"");
  list->AddItem(item, list->Model()->GetCount());
  return Added(item);
}

// n counts from 1. In a list of three, n = 2 inserts before index 1, while n = 9 is past the end
// and appends.
int PLDropDownList10::InsertItem(const WCHAR* text, int n) {
  CQvDropListView* list = List();
  if (n <= 0 || !list || !list->Model()) return 0;
  auto* item = new CqvDropListTextItem(text ? text : u"");
  const int count = list->Model()->GetCount();
  if (n - 1 < count)
    list->InsertItemAt(item, n - 1);
  else
    list->AddItem(item, count);
  return Added(item);
}

void PLDropDownList10::RemoveItem(int n) {
  if (!List()) return;
  // This comes before the deletion, because it is told the item's index, which after the deletion
  // would mean the next item.
  List()->UpdateWidestExcept(widest_, n - 1, 0);
  List()->DeleteItem(n - 1);
  Repaint();
}

// n counts from 1, and 0 passes the check as index -1. An n out of range, or an empty list,
// returns 0 and changes nothing. CB_SETCURSEL with 2 calls this with 3 and answers 3 - 1 = 2.
int PLDropDownList10::SelectByNumber(int n) {
  const int count = GetCount();
  if (n < 0 || n > count || !count) return 0;
  popup_->SetCurNumber(n - 1);
  CqvListItem* item = List()->ListModel()->FindByIndex(n - 1);
  // The event is raised only when the selection really changes, so choosing the same item again
  // stays silent.
  if (item != GetSelItem()) OnSelChange(GetSelItem(), item);
  Repaint();
  return n;
}

std::u16string PLDropDownList10::GetItemText(int n) {
  if (n < 1 || n > GetCount()) return std::u16string();
  CqvListItem* item = List()->ListModel()->FindByIndex(n - 1);
  return item ? List()->Text(item)->text : std::u16string();
}

void PLDropDownList10::SetDroppedState(int on) {
  // Any nonzero value counts as open, and asking for the state the list already has does nothing.
  if ((on != 0) == IsOpen()) return;
  if (on)
    OpenDropList();
  else
    CloseDropList(ChangedBit(), 0);
}

// ------------------------------------------------------------------------------- persistence

HRESULT PLDropDownList10::CtrlDoPropExchange(CQvPropReader& in) {
  HRESULT hr = CQvCtrlWnd::CtrlDoPropExchange(in);
  if (FAILED(hr)) return hr;
  uint32_t sorted = 0;
  uint8_t ambient = 1;
  // Both values are read before either is applied, so a stream that ends early leaves the sort
  // order and the ambient flag as they were. The order and sizes must match CtrlStorePropExchange.
  if (!in.U32(&sorted) || !in.U8(&ambient)) return E_FAIL;
  SetSortMode(static_cast<int>(sorted));  // unknown orders are ignored there
  ambient_ = ambient != 0;
  return S_OK;
}

HRESULT PLDropDownList10::CtrlStorePropExchange(CQvPropWriter& out) {
  HRESULT hr = CQvCtrlWnd::CtrlStorePropExchange(out);
  if (FAILED(hr)) return hr;
  out.U32(static_cast<uint32_t>(List()->GetSortMode()));
  out.U8(static_cast<uint8_t>(ambient_));
  return S_OK;
}

// ------------------------------------------------------------------------------- the base's hooks

void PLDropDownList10::CloseDropList(int notify, int commit) {
  CQvComboBase::CloseDropList(notify, commit);
  // The field's colours depend on whether the list is open, so both opening and closing need a
  // repaint.
  Repaint();
}

void PLDropDownList10::OpenDropList() {
  CQvComboBase::OpenDropList();
  Repaint();
}

// Unlike the base, this takes the line height from the list's layout and not from the field. With
// items 13 high, 20 of them and a limit of 8, the result is 13 * 8 = 104 plus the frames.
int PLDropDownList10::GetDropHeight() {
  const int h = List()->ListLayout()->GetItemHeight();
  if (h < 0) return 0;
  const int n = GetCount();
  return h * (n ? std::min(n, lineLimit_) : 1) + GetListFrame3() + GetListFrame4();
}

void PLDropDownList10::OnBeforeDropDown() { FireEvent(QV_DROPLISTEVENT_DROPDOWN); }

void PLDropDownList10::OnCloseUp(int notify) {
  // The zero ends the list of argument types. The event carries the highlighted item counted from
  // 1, with 0 for none, and a VT_BOOL, whose true is -1.
  static const BYTE kTypes[] = {VT_I4, VT_BOOL, 0};
  CqvListItem* cur = IsListEmpty() ? nullptr : List()->Current();
  const QvEventArg args[] = {QvEventArg::Number(NumberOf(cur) + 1), QvEventArg::Number(notify ? -1 : 0)};
  FireEvent(QV_DROPLISTEVENT_CLOSEUP, kTypes, args);
}

void PLDropDownList10::OnSelChange(CqvListItem* o, CqvListItem* n) {
  // The selection is stored before the event fires, so a handler that asks for it gets the new
  // one.
  SetSelItem(n);
  FireSelChange(NumberOf(o), NumberOf(n));
}

// A move from index 0 to 2 fires with 1 and 3, and a first choice fires with 0 as the old number.
// Equal numbers fire nothing, yet kChanged is set in either case.
void PLDropDownList10::FireSelChange(int oldNumber, int newNumber) {
  if (oldNumber != newNumber) {
    static const BYTE kTypes[] = {VT_I4, VT_I4, 0};
    const QvEventArg args[] = {QvEventArg::Number(oldNumber + 1), QvEventArg::Number(newNumber + 1)};
    FireEvent(QV_DROPLISTEVENT_SELCHANGE, kTypes, args);
  }
  state_ |= kChanged;
  Repaint();
}

LRESULT PLDropDownList10::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const bool paging = vk == VK_PRIOR || vk == VK_NEXT || vk == VK_UP || vk == VK_DOWN || vk == VK_F4;
  // When the highlighted item is not yet marked as selected, the first of these keys only selects
  // it and doesn't move. The next key finds the mark set and goes to the base.
  if (IsOpen() && paging && !List()->IsCurItemSelected()) {
    OnSelChange(nullptr, List()->Current());
    List()->SetCurItemSelected(true);
    return Default(WM_KEYDOWN, vk, MAKELPARAM(repeat, flags));
  }
  if (!IsOpen() && !IsListEmpty() && (vk == VK_LEFT || vk == VK_RIGHT)) {
    ChooseNeighbour(vk == VK_RIGHT);
    Repaint();
    return Default(WM_KEYDOWN, vk, MAKELPARAM(repeat, flags));
  }
  return CQvComboBase::OnKeyDown(vk, repeat, flags);
}

LRESULT PLDropDownList10::OnSetFocus(HWND previous) {
  const LRESULT r = CQvComboBase::OnSetFocus(previous);
  Repaint();
  return r;
}

LRESULT PLDropDownList10::OnKillFocus(HWND next) {
  const LRESULT r = CQvComboBase::OnKillFocus(next);
  Repaint();
  return r;
}

int PLDropDownList10::OnCreate(CREATESTRUCTA* create) {
  if (CQvComboBase::OnCreate(create) == -1) return -1;
  List()->listFont = ParentFont();
  UpdateButtonColors();
  Core().eventMask = 0xFD;
  return 0;
}

// ------------------------------------------------------------------------------- drawing

COLORREF PLDropDownList10::GetFieldBackColor() {
  if (m_hWnd && !::IsWindowEnabled(m_hWnd)) return GetSysColor(COLOR_BTNFACE);
  // An open combo shows the plain window colour even with the focus; the highlight returns to the
  // field when the list closes.
  if (m_hWnd && ::GetFocus() == m_hWnd && !IsOpen()) return GetSysColor(COLOR_HIGHLIGHT);
  return GetSysColor(COLOR_WINDOW);
}

COLORREF PLDropDownList10::GetFieldTextColor() {
  if (m_hWnd && !::IsWindowEnabled(m_hWnd)) return GetSysColor(COLOR_GRAYTEXT);
  if (m_hWnd && ::GetFocus() == m_hWnd && GetSelItem() && !IsOpen()) return GetSysColor(COLOR_HIGHLIGHTTEXT);
  return GetSysColor(COLOR_WINDOWTEXT);
}

void PLDropDownList10::Draw(HDC dc, const RECT& rect, const RECT& clip) {
  QvListFillSolid(dc, rect, GetFieldBackColor());
  // The clip regions selected below would otherwise stay in the caller's DC; RestoreDC at the end
  // undoes them.
  const int saved = SaveDC(dc);
  pel::gdi::UniqueRegion whole(CreateRectRgnIndirect(&rect));
  SelectClipRgn(dc, whole.get());
  CQvComboBase::Draw(dc, rect, clip);
  const RECT f = GetFieldRect();
  // The field rectangle is relative to the control, so the corner of the drawn area is added to
  // it.
  const int ox = rect.left, oy = rect.top;
  pel::gdi::UniqueRegion field(CreateRectRgn(f.left - 1 + ox, f.top - 1 + oy, f.right - 1 + ox, f.bottom + 1 + oy));
  SelectClipRgn(dc, field.get());
  RECT t{f.left + ox, f.top + oy, f.right + ox - 2, f.bottom + oy - 1};
  const bool focusMark = !IsOpen() && m_hWnd && ::GetFocus() == m_hWnd;
  if (CqvListItem* chosen = GetSelItem()) {
    popup_->MakeTextFont();
    static_cast<CQvDropListPainter*>(List()->Painter())
        ->DrawTextIn(dc, t, List()->Text(chosen)->Text(), GetFieldTextColor(), GetFieldBackColor());
    if (focusMark) {
      pel::gdi::UniqueBrush window(CreateSolidBrush(GetSysColor(COLOR_WINDOW)));
      const RECT outline{t.left - 1, t.top - 1, t.right, t.bottom};
      FrameRect(dc, &outline, window.get());
    }
  }
  // DrawFocusRect inverts pixels, so drawing it twice would erase it. The fill at the start of
  // each Draw gives it a fresh background. The mark is drawn even when no item is chosen.
  if (focusMark) DrawFocusRect(dc, &t);
  RestoreDC(dc, saved);
}

// ------------------------------------------------------------------------------- messages

LRESULT PLDropDownList10::ComboMessage(UINT msg, WPARAM w, LPARAM l) {
  const int count = GetCount();
  const int at = static_cast<int>(w);
  std::u16string text;
  switch (msg) {
    case CB_ADDSTRING: return TextFromAnsi(l, &text) ? AddString(text.c_str()) - 1 : -1;
    case QV_CB_ADDSTRINGW: return AddString(reinterpret_cast<const WCHAR*>(l)) - 1;
    case CB_DELETESTRING:
      if (at < 0 || at >= count) return -1;
      RemoveItem(at + 1);
      return GetCount();
    case CB_GETCURSEL: return GetCurSel();
    case CB_GETITEMHEIGHT:
      if (at == 0) return List()->ListLayout()->GetItemHeight();
      // An index of -1 asks for the height of the field and not of a list line.
      if (at == -1) {
        const RECT f = GetFieldRect();
        return f.bottom - f.top + 1;
      }
      return -1;
    case CB_GETTOPINDEX: return count && GetSelItem() ? List()->Model()->IndexOf(GetSelItem()) : -1;
    case CB_INSERTSTRING:
      if (!TextFromAnsi(l, &text)) return -1;
      return (at == -1 ? AddString(text.c_str()) : InsertItem(text.c_str(), at + 1)) - 1;
    case CB_RESETCONTENT:
      if (count) {
        List()->RemoveAll();
        SetSelItem(nullptr);
        // Without this the width of the removed texts would still go into the next GetDropWidth.
        widest_ = 0;
        Repaint();
      }
      return 0;
    case CB_SELECTSTRING: {
      const int found = FindFrom(w, l, false);
      // The index found is selected through SelectByNumber, so the change event fires as it does
      // for CB_SETCURSEL.
      return found < 0 ? -1 : SelectByNumber(found + 1) - 1;
    }
    case CB_SETCURSEL: return SelectByNumber(at + 1) - 1;
    case CB_SETTOPINDEX:
      if (at < 0 || at >= count) return -1;
      SetSelItem(List()->ListModel()->FindByIndex(at));
      return 0;
    case CB_SHOWDROPDOWN: SetDroppedState(static_cast<int>(w)); return 1;
    default: {
      LRESULT r = 0;
      if (CommonComboMessage(msg, w, l, &r)) return r;
      return Default(msg, w, l);
    }
  }
}

LRESULT PLDropDownList10::OnMessage(UINT msg, WPARAM w, LPARAM l) {
  // The whole range of combo messages goes to ComboMessage, which passes those it has no case for
  // to the shared queries and then to the default handling.
  if ((msg >= CB_GETEDITSEL && msg <= CB_SETTOPINDEX) || msg == QV_CB_ADDSTRINGW) return ComboMessage(msg, w, l);
  switch (msg) {
    case WM_TIMER:
      if (List()) List()->OnTimer(w);
      return Default(msg, w, l);
    case WM_IME_CHAR: Repaint(); return 1;
    case WM_ENABLE: {
      // The default handling comes first, and the repaint then picks its colours by the enabled
      // state.
      const LRESULT r = Default(msg, w, l);
      Repaint();
      return r;
    }
    default: return CQvComboBase::OnMessage(msg, w, l);
  }
}
