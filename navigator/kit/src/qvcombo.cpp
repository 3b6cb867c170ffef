// The editable combo: an edit engine in the field over the shared combo base.
#include <algorithm>
#include <cstring>

#include "ivralib/ivralib.h"
#include "qvkit/qvcombo.h"
#include "qvkit/qvedittext.h"
#include "sundries32/sundries32.h"
#include "user/clipboard.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/menus.h"
#include "user/messages.h"
#include "user/user.h"

namespace {
// Joins a text field, run by engine_, to a drop-down list held in popup_ and keeps the two in
// step. Typed text goes through OnEditChange, which looks for a matching item; a chosen item goes
// through OnSelChange, which puts its text into the field. Mouse input is shared out by hit area
// between the engine, the base class and default handling, while keys reach the engine or the base
// according to the state of the list. The bits in editState_ record typing and fresh focus, those
// in state_ the life of the open list, and CloseDropList settles both.
POINT PointOf(LPARAM l) { return POINT{static_cast<short>(LOWORD(l)), static_cast<short>(HIWORD(l))}; }
const WCHAR kEmpty[] = {0};
}  // namespace

PLCombo10::PLCombo10() : engine_(new CQvEditEngine(this)) {
  engine_->SetBorderStyle(0);
  popup_ = new CQvDropListWnd(this, nullptr);
  static_cast<CQvDropListPainter*>(List()->Painter())->focusMark = 0;
}

PLCombo10::~PLCombo10() {
  delete engine_;
  delete popup_;
  popup_ = nullptr;
}

// ------------------------------------------------------------------------------- text and items

WCHAR* PLCombo10::GetText() const {
  // The caller owns the array and frees it with delete[], which is why even an empty field gives a
  // new one-character array and not a shared constant.
  WCHAR* text = engine_->GetText();
  if (text) return text;
  auto* empty = new WCHAR[1];
  empty[0] = 0;
  return empty;
}

std::u16string PLCombo10::Text() const {
  WCHAR* t = GetText();
  std::u16string s(t);
  delete[] t;
  return s;
}

void PLCombo10::SetText(const WCHAR* text) { engine_->SetText(text ? text : kEmpty, 1); }

// Position counts from 1, the returned index from 0. Position 3 in a list of five goes in at index
// 2, and a position past the end appends. Position 0 or less gives -1.
int PLCombo10::InsertItem(const WCHAR* text, int position) {
  CQvDropListView* list = List();
  if (position <= 0 || !list || !list->Model()) return -1;
  auto* item = new CqvDropListTextItem(text ? text : kEmpty);
  const int count = list->Model()->GetCount();
  if (position - 1 < count)
    list->InsertItemAt(item, position - 1);
  else
    list->AddItem(item, count);
  // The first item of an empty list becomes the selection directly. OnSelChange would overwrite
  // the field's text and fire an event.
  if (list->Model()->GetCount() == 1 && !GetSelItem()) {
    SetSelItem(item);
    list->SetCurItem(item);
  }
  // The font has to be there before the text is measured for widest_.
  popup_->MakeTextFont();
  list->MeasureItem(item->Text(), widest_);
  return list->Model()->IndexOf(item);
}

int PLCombo10::AddString(const WCHAR* text) { return InsertItem(text, GetCount() + 1); }

void PLCombo10::RemoveItem(int position) {
  if (position < 1 || position > GetCount()) return;
  // Runs before the deletion, because the item to leave out is named by its index in the list as
  // it still stands.
  List()->UpdateWidestExcept(widest_, position - 1, 0);
  List()->DeleteItem(position - 1);
}

void PLCombo10::Clear() {
  if (!List()) return;
  // The selection is dropped before the items go, so that it never refers to a removed one.
  SetSelItem(nullptr);
  List()->RemoveAll();
  widest_ = 0;
}

// Here n counts from 1, and 0 asks for no selection; the list itself is addressed with n - 1.
void PLCombo10::SelectByNumber(int n) {
  if (!List() || n < 0 || n > GetCount()) return;
  popup_->SetCurNumber(n - 1);
  CqvListItem* r = List()->ListModel()->FindByIndex(n - 1);
  if (r != GetSelItem()) {
    OnSelChange(GetSelItem(), r);
  } else if (!List()->IsCurItemSelected()) {
    // The item is already the selection, but its highlight is gone, for example after typing. Null
    // as the old item makes OnSelChange treat this as a change, so text and event come again.
    OnSelChange(nullptr, r);
    List()->SetCurItemSelected(true);
  }
}

void PLCombo10::SelectByIndex(int position) {
  if (IsListEmpty() || position < 0 || position > GetCount()) return;
  popup_->SetCurNumber(position);
  SelectByNumber(position + 1);
}

void PLCombo10::SetDroppedState(int on) {
  if ((on != 0) == IsOpen()) return;
  if (on)
    OpenDropList();
  else
    CloseDropList(ChangedBit(), 0);
}

CqvListItem* PLCombo10::FindItemByText(const WCHAR* text) {
  CQvDropListView* list = List();
  if (!list || IsListEmpty()) return nullptr;
  // The search begins at the current item, or at the head when there is none.
  CqvListItem* start = list->Current() ? list->Current() : list->Model()->GetHeadItem();
  return list->FindString(text, start, false, true);
}

// Gives 0 outside the control, 1 over the text, 2 over the drop button and 3 elsewhere inside. The
// button is tested first, so it wins where it overlaps the text.
int PLCombo10::HitTestArea(int x, int y) {
  if (!Inside(x, y)) return 0;
  if (GetDropButton()->HitTest(POINT{x, y})) return 2;
  const RECT t = engine_->GetTextRect();
  if (x >= t.left && x < t.right && y >= t.top && y < t.bottom) return 1;
  return 3;
}

// ------------------------------------------------------------------------------- typing

void PLCombo10::OnEditChange() {
  // OnCloseUp reads this mark if the list is open: it then reports no item, but a change.
  editState_ |= kTyped;
  if (m_hWnd) FireEvent(QV_COMBOEVENT_CHANGE);
  if (!IsOpen()) return;
  CQvDropListView* list = List();
  WCHAR* text = GetText();
  CqvListItem* s = FindItemByText(text);
  delete[] text;
  // Only the list follows the typing. OnSelChange is left out, since it would replace the text
  // while the user is still writing it.
  if (s != list->Current()) list->OnCurrentChange(list->Current(), s, TRUE);
  if (list->IsCurItemSelected() != (s != nullptr)) {
    list->SetCurItemSelected(s != nullptr);
    list->InvalidateItem(list->Current(), FALSE);
  }
  if (s) EnsureListCurrentVisible();
}

// Brings list and field into agreement before the list shows. A matching item lends the field its
// own text and becomes the selection; without a match the selection is dropped and the text stays.
// The event comes last, so its handler sees the settled state.
void PLCombo10::OnBeforeDropDown() {
  CQvDropListView* list = List();
  WCHAR* text = GetText();
  CqvListItem* r = FindItemByText(text);
  delete[] text;
  CqvListItem* s = list->Current();
  if (r) {
    // Needed even when the match is already current, because OnSelChange below runs only for a
    // different item.
    SetText(list->Text(r)->Text());
    list->SetCurItemSelected(true);
    if (r != s) {
      list->OnCurrentChange(s, r, TRUE);
      OnSelChange(s, r);
    }
    engine_->SelectAll();  // after the choice, whose text replaces the field's selection
  } else {
    list->SetCurItemSelected(false);
    if (s) {
      list->OnCurrentChange(s, nullptr, FALSE);
      SetSelItem(nullptr);
    }
  }
  FireEvent(QV_COMBOEVENT_DROPDOWN);
}

// The order shows in the event: its handler finds the new text in the field, but GetSelItem still
// gives the old item until the last line.
void PLCombo10::OnSelChange(CqvListItem* o, CqvListItem* n) {
  SetText(n ? List()->Text(n)->Text() : kEmpty);
  if (o != n) {
    static const BYTE kTypes[] = {VT_I4, VT_I4, 0};
    // Event numbers count from 1, so the item at index 2 is reported as 3.
    const QvEventArg args[] = {QvEventArg::Number(NumberOf(o) + 1), QvEventArg::Number(NumberOf(n) + 1)};
    FireEvent(QV_COMBOEVENT_SELCHANGE, kTypes, args);
  }
  editState_ &= ~kTyped;
  state_ |= kChanged;
  SetSelItem(n);
}

int PLCombo10::GetDropHeight() {
  const int h = List()->ListLayout()->GetItemHeight();
  if (h < 0) return 0;
  const int n = GetCount();
  // An empty list still gets one row, and a long one stops at lineLimit_: 20 items of height 16
  // with a limit of 8 give 128, plus the two frame parts.
  return h * (n ? std::min(n, lineLimit_) : 1) + GetListFrame3() + GetListFrame4();
}

void PLCombo10::ShowDropList(int x, int y, int width, int height) {
  // Typing done before the list opens must not count as typing in it when OnCloseUp looks at the
  // mark.
  editState_ &= ~kTyped;
  CQvComboBase::ShowDropList(x, y, width, height);
}

// Commit 1 takes the list's current item as the choice; any other value returns the list to the
// selection it had. The list is hidden and its open bits cleared before OnSelChange or OnCloseUp
// can fire events, so handlers find it closed.
void PLCombo10::CloseDropList(int notify, int commit) {
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
  CQvDropListView* list = List();
  if (!popup_ || !list) return;
  popup_->Hide();
  state_ &= ~(kOpen | kNotYetOver);
  CqvListItem* cur = list->Current();
  bool committed = commit == 1;
  if (IsListEmpty()) {
    notify = 0;
    committed = false;
  } else if (!cur) {
    committed = false;  // typed text that matches no item stays in the field
  } else if (!committed) {
    // The user may have moved through the list without choosing, so the current item goes back to
    // the selected one.
    if (CqvListItem* chosen = GetSelItem()) list->OnCurrentChange(cur, chosen, TRUE);
  } else if (!(state_ & kEscaped)) {
    // A different item is a normal choice and reports both numbers.
    if (GetSelItem() != cur) {
      OnSelChange(GetSelItem(), cur);
    } else if (Text() != list->Text(cur)->text) {
      OnSelChange(nullptr, cur);  // edited away from the chosen item: its text comes back
    }
  }
  // Comes after the choice is settled. OnSelChange has cleared kTyped by then, so a committed item
  // is reported by its number and not as typed text.
  OnCloseUp(notify);
  state_ &= ~(kChanged | kEscaped);
  ReleaseDropButton();
  if (!IsListEmpty() && cur && list->IsCurItemSelected() && committed) engine_->SelectAll();
  // Cleared only now, because OnCloseUp still needed it.
  editState_ &= ~kTyped;
}

void PLCombo10::OnCloseUp(int notify) {
  CQvDropListView* list = List();
  if (!list) return;
  const bool typed = (editState_ & kTyped) != 0;
  // Typed text, an empty list or a missing highlight all mean that no item is reported; the event
  // then carries 0. Otherwise an index of 2 goes out as 3.
  const int n = typed || IsListEmpty() || !list->IsCurItemSelected() ? -1 : GetCurSel();
  if (typed && !IsListEmpty()) notify = 1;
  static const BYTE kTypes[] = {VT_I4, VT_BOOL, 0};
  // A VT_BOOL holds true as -1, not 1.
  const QvEventArg args[] = {QvEventArg::Number(n < 0 ? 0 : n + 1), QvEventArg::Number(notify ? -1 : 0)};
  FireEvent(QV_COMBOEVENT_CLOSEUP, kTypes, args);
}

LRESULT PLCombo10::CtrlOnMnemonic(MSG*) {
  if (!IsOpen()) OpenDropList();
  engine_->SelectAll();
  return 0;
}

// ------------------------------------------------------------------------------- window

int PLCombo10::OnCreate(CREATESTRUCTA* create) {
  if (CQvComboBase::OnCreate(create) == -1) return -1;
  Core().eventMask = 0xFF;
  HFONT font = ParentFont();
  RECT c;
  ::GetClientRect(m_hWnd, &c);
  // Leaves the width of a scroll bar free at the right, as OnSize does: a client width of 120 and
  // a scroll bar of 17 leave 103 for the text.
  engine_->SetViewSize(c.right - GetSystemMetrics(SM_CXVSCROLL), c.bottom);
  engine_->SetFont(font);
  List()->listFont = font;
  return 0;
}

LRESULT PLCombo10::OnSize(UINT type, int cx, int cy) {
  const LRESULT r = CQvComboBase::OnSize(type, cx, cy);
  engine_->SetViewSize(cx - GetSystemMetrics(SM_CXVSCROLL), cy);
  return r;
}

void PLCombo10::Draw(HDC dc, const RECT& rect, const RECT& clip) {
  // The text is drawn first, so whatever the base paints lies over it.
  engine_->Draw(dc, rect);
  CQvComboBase::Draw(dc, rect, clip);
}

LRESULT PLCombo10::OnSetFocus(HWND previous) {
  // Unlike the base, the input method stays on: the field takes text.
  const LRESULT r = Default(WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
  engine_->SetFont(ParentFont());
  engine_->OnSetFocus();
  engine_->SelectAll();
  // While this is set, OnMouseMove keeps moves from the engine, so that the click that brought the
  // focus does not drag away the selection just made.
  editState_ |= kNewFocus;
  return r;
}

LRESULT PLCombo10::OnKillFocus(HWND next) {
  const LRESULT r = Default(WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
  // The list closes without a commit, so leaving the control keeps the earlier selection.
  if (IsOpen()) CloseDropList(ChangedBit(), 0);
  engine_->OnKillFocus();
  return r;
}

LRESULT PLCombo10::OnLButtonDown(UINT flags, int x, int y) {
  // Cleared before the click is handled. If handling it brings the focus, OnSetFocus sets the bit
  // again and it lasts until the button is released.
  editState_ &= ~kNewFocus;
  switch (HitTestArea(x, y)) {
    case 1:
      engine_->OnLButtonDown(flags, POINT{x, y});
      // The engine has placed the caret by now; with the list open the base must see the click as
      // well.
      return IsOpen() ? CQvComboBase::OnLButtonDown(flags, x, y) : DefaultMouse(WM_LBUTTONDOWN, flags, x, y);
    case 3: return DefaultMouse(WM_LBUTTONDOWN, flags, x, y);
    default: return CQvComboBase::OnLButtonDown(flags, x, y);
  }
}

LRESULT PLCombo10::OnLButtonDblClk(UINT flags, int x, int y) {
  switch (HitTestArea(x, y)) {
    case 1:
      engine_->OnLButtonDblClk(flags, POINT{x, y});
      return DefaultMouse(WM_LBUTTONDBLCLK, flags, x, y);
    case 3: return DefaultMouse(WM_LBUTTONDBLCLK, flags, x, y);
    default: return CQvComboBase::OnLButtonDblClk(flags, x, y);
  }
}

LRESULT PLCombo10::OnLButtonUp(UINT flags, int x, int y) {
  editState_ &= ~kNewFocus;
  if (IsOpen()) List()->StopScrollTimers();
  const int a = HitTestArea(x, y);
  const LRESULT r = a == 1 || a == 3 ? DefaultMouse(WM_LBUTTONUP, flags, x, y) : CQvComboBase::OnLButtonUp(flags, x, y);
  // Handling the release can end the capture, but an open list needs it to go on receiving the
  // mouse outside the window.
  if (IsOpen()) ::SetCapture(m_hWnd);
  return r;
}

LRESULT PLCombo10::OnRButtonDown(UINT flags, int x, int y) {
  editState_ &= ~kNewFocus;
  const int a = HitTestArea(x, y);
  // With the list closed, a right click on the text takes the focus first, so that a menu command
  // acts on the focused field.
  if (a == 1 && !IsOpen()) {
    if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
    return DefaultMouse(WM_RBUTTONDOWN, flags, x, y);
  }
  if (a == 3) return DefaultMouse(WM_RBUTTONDOWN, flags, x, y);
  return CQvComboBase::OnRButtonDown(flags, x, y);
}

LRESULT PLCombo10::OnMouseMove(UINT flags, int x, int y) {
  if (IsOpen() && (flags & MK_LBUTTON) && !(state_ & kNotYetOver) && popup_->m_hWnd) {
    // The timers work on the list, so the point goes from this window's coordinates through the
    // screen to the popup's.
    POINT p{x, y};
    ::ClientToScreen(m_hWnd, &p);
    ::ScreenToClient(popup_->m_hWnd, &p);
    List()->TrackScrollTimers(p.x, p.y);
  }
  if (!(editState_ & kNewFocus)) engine_->OnMouseMove(flags, POINT{x, y});
  const int a = HitTestArea(x, y);
  return a == 1 || a == 3 ? DefaultMouse(WM_MOUSEMOVE, flags, x, y) : CQvComboBase::OnMouseMove(flags, x, y);
}

// An open list with a highlight gets its keys from the base alone. Otherwise the engine goes
// first, and the list keys, Return and Escape go on to the base as well.
LRESULT PLCombo10::OnKeyDown(UINT vk, UINT repeat, UINT flags) {
  const bool listKey = vk == VK_PRIOR || vk == VK_NEXT || vk == VK_UP || vk == VK_DOWN || vk == VK_F4;
  CQvDropListView* list = List();
  if (IsOpen() && !IsListEmpty() && listKey) {
    if (list->IsCurItemSelected()) return CQvComboBase::OnKeyDown(vk, repeat, flags);
    // With nothing highlighted there is no place to move from, so any of the five list keys picks
    // the first item.
    CqvListItem* first = list->Model()->GetHeadItem();
    OnSelChange(nullptr, first);
    list->OnCurrentChange(nullptr, first, FALSE);
    list->SetCurItemSelected(true);
    list->InvalidateItemArea(FALSE);
    return Default(WM_KEYDOWN, vk, MAKELPARAM(repeat, flags));
  }
  // The engine answers 1 when the key changed the text, as Delete can.
  if (engine_->OnKeyDown(vk, MAKELPARAM(repeat, flags)) == 1) {
    OnEditChange();
    editState_ &= ~kNewFocus;
  }
  if (listKey || vk == VK_RETURN || vk == VK_ESCAPE) return CQvComboBase::OnKeyDown(vk, repeat, flags);
  return Default(WM_KEYDOWN, vk, MAKELPARAM(repeat, flags));
}

// ------------------------------------------------------------------------------- edit commands

UINT PLCombo10::CommandMask() const {
  // (The engine has no password character, so no field is a password field.)
  return QvEditCommandMask(engine_, true);
}

bool PLCombo10::RunCommand(UINT id) {
  // A negative result means that the id is no edit command, and 1 that the text changed; other
  // results need no follow-up.
  const int result = QvRunEditCommand(engine_, id);
  if (result < 0) return false;
  if (result == 1) OnEditChange();
  return true;
}

void PLCombo10::ShowContextMenu(LPARAM lParam) {
  POINT at = PointOf(lParam);
  // The menu was asked for by keyboard and has no point, so it opens at the window's middle: edges
  // 100 and 300 give 200.
  if (lParam == -1) {
    RECT r;
    ::GetWindowRect(m_hWnd, &r);
    at = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  QvTrackEditMenu(m_hWnd, at, CommandMask());
}

LRESULT PLCombo10::OnImeComposition(WPARAM w, LPARAM l) {
  HIMC context = ImmGetContext(m_hWnd);
  if (context && (l & GCS_RESULTSTR)) {
    auto* record = new IVRCOMPOSITION{};
    if (IvrGetCompositionRecord(context, l, record)) Changed(engine_->InsertText(record->result));
    delete record;
    // The finished text is already in the field. Left in the flags, it would come back from the
    // default handling as WM_IME_CHAR and be inserted twice.
    l &= ~static_cast<LPARAM>(0x1E00);
  }
  if (context) ImmReleaseContext(m_hWnd, context);
  return Default(WM_IME_COMPOSITION, w, l);
}

// ------------------------------------------------------------------------------- dispatch

HRESULT PLCombo10::CtrlGetProperty(DISPID id, VARTYPE vt, QvPropValue* out) {
  if (id == 9) {
    out->value = GetListCount();
    return S_OK;
  }
  if (id == QV_DISPID_TEXT) {
    out->text = CString(TextToAnsi(Text().c_str()).c_str());
    return S_OK;
  }
  return CQvComboBase::CtrlGetProperty(id, vt, out);
}

HRESULT PLCombo10::CtrlSetProperty(DISPID id, VARTYPE vt, const QvPropValue& in) {
  std::u16string text;
  if (id == 21 || id == QV_DISPID_TEXT) {
    // Text that cannot be converted is refused before either property is touched.
    if (!TextFromAnsi(reinterpret_cast<LPARAM>(static_cast<LPCSTR>(in.text)), &text)) return E_INVALIDARG;
    if (id == 21)
      SetPermitString(text.c_str());
    else
      SetText(text.c_str());
    return S_OK;
  }
  return CQvComboBase::CtrlSetProperty(id, vt, in);
}

HRESULT PLCombo10::CtrlInvoke(DISPID id, WORD flags, VARTYPE retType, QvPropValue* ret, const BYTE* argTypes,
                              const QvPropValue* args) {
  // Only three methods are handled here; property access and other ids go to the base.
  if (flags != DISPATCH_METHOD || (id != 7 && id != 8 && id != 17))
    return CQvComboBase::CtrlInvoke(id, flags, retType, ret, argTypes, args);
  switch (id) {
    case 7:
      if (args) RemoveItem(args[0].value);
      break;
    case 8: Clear(); break;
    default: {
      std::u16string text;
      if (!args || !TextFromAnsi(reinterpret_cast<LPARAM>(static_cast<LPCSTR>(args[0].text)), &text))
        return E_INVALIDARG;
      SetText(text.c_str());
      break;
    }
  }
  return S_OK;
}

// ------------------------------------------------------------------------------- messages

LRESULT PLCombo10::ComboMessage(UINT msg, WPARAM w, LPARAM l) {
  // Taken before any change. Messages count items from 0, while RemoveItem, InsertItem and
  // SelectByNumber count from 1, hence the + 1 in the calls below.
  const int count = GetCount();
  const int at = static_cast<int>(w);
  std::u16string text;
  switch (msg) {
    case CB_ADDSTRING: return TextFromAnsi(l, &text) ? AddString(text.c_str()) : -1;
    case QV_CB_ADDSTRINGW: return AddString(reinterpret_cast<const WCHAR*>(l));
    case CB_DELETESTRING:
      if (at < 0 || at >= count) return -1;
      RemoveItem(at + 1);
      // The count dates from before the removal, so one less is what remains.
      return count - 1;
    // Answers with the list's current item, which can differ from the selection while the user
    // moves through an open list.
    case CB_GETCURSEL: return List()->Current() ? List()->Model()->IndexOf(List()->Current()) : -1;
    case CB_GETEDITSEL: {
      CQvEditLine* line = engine_->LineAt(engine_->GetCaretLine());
      // Without a valid selection in the caret's line both ends are reported as 0.
      const bool any = line && line->selStart >= 0 && line->selEnd >= line->selStart;
      const WORD start = any ? static_cast<WORD>(line->selStart) : 0, end = any ? static_cast<WORD>(line->selEnd) : 0;
      if (w) *reinterpret_cast<WORD*>(w) = start;
      if (l) *reinterpret_cast<WORD*>(l) = end;
      // The start goes into the low word: 2 and 5 give 0x00050002.
      return any ? MAKELONG(start, end) : 0;
    }
    case CB_GETITEMHEIGHT: {
      int h = -1;
      // Index -1 asks for the field and not an item: a client height of 24 gives 20. Valid item
      // indexes share one height.
      if (at == -1) {
        RECT c;
        ::GetClientRect(m_hWnd, &c);
        h = c.bottom - c.top - 4;
      } else if (at >= 0 && at < count) {
        h = List()->ListLayout()->GetItemHeight();
      }
      return h < 0 ? -1 : h;
    }
    case CB_GETTOPINDEX:
      // This query can scroll: the selected item is brought into view first, and the answer is the
      // top item after that.
      if (GetSelItem()) List()->Layout()->EnsureVisible(GetSelItem());
      return List()->Layout()->FirstVisible() ? List()->Model()->IndexOf(List()->Layout()->FirstVisible()) : -1;
    case CB_INSERTSTRING:
      // Index -1 appends and an index equal to the count is allowed as the end; anything beyond is
      // refused.
      if (at < -1 || at > count || !TextFromAnsi(l, &text)) return -1;
      return at == -1 ? AddString(text.c_str()) : InsertItem(text.c_str(), at + 1);
    case CB_LIMITTEXT: SetLimitText(at); return 1;
    case CB_RESETCONTENT: Clear(); return 0;
    case CB_SELECTSTRING: {
      const int found = FindFrom(w, l, false, true);
      if (found >= 0) SetText(List()->Text(List()->ListModel()->FindByIndex(found))->Text());
      return found;
    }
    case CB_SETCURSEL:
      if (at < -1 || at >= count) return -1;
      // Index -1 becomes number 0, which clears the selection.
      SelectByNumber(at + 1);
      return at;
    case CB_SETEDITSEL: {
      // Each end is a 16-bit word, so -1 arrives as 0xFFFF and has to be turned back before the
      // engine sees it.
      const int start = LOWORD(l) == 0xFFFF ? -1 : LOWORD(l);
      const int end = HIWORD(l) == 0xFFFF ? -1 : HIWORD(l);
      return engine_->SetSel(start, end);
    }
    case CB_SETTOPINDEX: {
      CqvListItem* item = List()->ListModel()->FindByIndex(at);
      return item && List()->Layout()->EnsureVisible(item) ? 0 : -1;
    }
    case CB_SHOWDROPDOWN: SetDroppedState(at); return 1;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: return FindFrom(w, l, msg == CB_FINDSTRINGEXACT, true);
    default: {
      LRESULT r = 0;
      // Messages that the shared handler does not take go to the default handling.
      if (CommonComboMessage(msg, w, l, &r)) return r;
      return Default(msg, w, l);
    }
  }
}

LRESULT PLCombo10::OnMessage(UINT msg, WPARAM w, LPARAM l) {
  if ((msg >= CB_GETEDITSEL && msg <= CB_SETTOPINDEX) || msg == QV_CB_ADDSTRINGW) return ComboMessage(msg, w, l);
  switch (msg) {
    case WM_INPUTLANGCHANGE:
      engine_->OnInputLangChange(static_cast<DWORD>(w), static_cast<DWORD>(l));
      return 0;
    case WM_CONTEXTMENU: {
      // A read-only field or a switched-off menu leaves the message to the base.
      if (!contextMenu_ || engine_->IsReadOnly()) break;
      if (l == -1) {
        ShowContextMenu(l);
        return 0;
      }
      // The message gives screen coordinates and the hit test wants client ones; the menu still
      // gets the original point.
      POINT p = PointOf(l);
      ::ScreenToClient(m_hWnd, &p);
      if (HitTestArea(p.x, p.y) == 1) {
        ShowContextMenu(l);
        return 0;
      }
      break;
    }
    case WM_COMMAND: {
      // Menu commands have a zero lParam and a zero high word; this keeps out control
      // notifications and accelerators.
      if (l == 0 && HIWORD(w) == 0) RunCommand(LOWORD(w));
      return Default(msg, w, l);
    }
    case WM_SETCURSOR: {
      POINT p;
      ::GetCursorPos(&p);
      ::ScreenToClient(m_hWnd, &p);
      const bool text = LOWORD(l) == HTCLIENT && HitTestArea(p.x, p.y) == 1;
      HCURSOR cursor = LoadCursorA(nullptr, text ? IDC_IBEAM : IDC_ARROW);
      if (!cursor) break;
      ::SetCursor(cursor);
      // A nonzero answer stops further handling, which could set another cursor.
      return 1;
    }
    case WM_CHAR:
      // Escape also arrives as a character after its key message and must not enter the text.
      if (w != VK_ESCAPE) Changed(engine_->OnChar(static_cast<UINT>(w), static_cast<UINT>(l)));
      return Default(msg, w, l);
    case WM_IME_CHAR: {
      // The message ends here, because default handling would turn it into WM_CHAR and insert the
      // character again.
      const int r = engine_->InsertChar(static_cast<WCHAR>(w));
      Changed(r);
      return r;
    }
    case WM_IME_COMPOSITION: return OnImeComposition(w, l);
    case WM_ENABLE: {
      const LRESULT r = Default(msg, w, l);
      engine_->SetEnabled(static_cast<int>(w));
      Repaint();
      return r;
    }
    default: break;
  }
  return CQvComboBase::OnMessage(msg, w, l);
}
