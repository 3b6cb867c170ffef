// The simple combo box: the edit engine in the top field, the owner-drawn list below.
#include "qvkit/qvstdcombo10.h"

#include <cstring>
#include <string>

#include "gdi/owned.h"
#include "ivralib/ivralib.h"
#include "qvkit/qvedittext.h"
#include "user/caret.h"
#include "user/dialogs.h"
#include "user/imm.h"
#include "user/user.h"

namespace {

int WideLen(const WCHAR* s) { return s ? static_cast<int>(std::char_traits<WCHAR>::length(s)) : 0; }

// Only A to Z are folded; other letters must match exactly even when case is ignored.
WCHAR ToLowerAscii(WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; }

// Code-unit order: below 0, 0 or above 0.
int CompareUnits(const WCHAR* a, const WCHAR* b) {
  // A null string sorts as an empty one. At the end of the shorter string its terminator, 0, is
  // compared, so "ab" comes before "abc".
  if (!a) a = u"";
  if (!b) b = u"";
  for (; *a && *a == *b; ++a, ++b) {
  }
  return *a == *b ? 0 : (*a < *b ? -1 : 1);
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

}  // namespace

// ------------------------------------------------------------------------------- the list

const WCHAR* CQvComboListWnd::ItemString(int index) const {
  if (!m_hWnd || index < 0 || index >= GetCount()) return nullptr;
  // The list is owner-drawn and keeps no strings of its own: the item data is the pointer to the
  // copy made by AddItem. Callers only borrow it, until the item is deleted.
  return reinterpret_cast<const WCHAR*>(GetItemData(index));
}

void CQvComboListWnd::DrawItem(LPDRAWITEMSTRUCT di) {
  const bool selected = di->itemState & ODS_SELECTED;
  const bool disabled = di->itemState & ODS_DISABLED;
  const int back = selected ? COLOR_HIGHLIGHT : COLOR_WINDOW;
  const int fore = selected ? COLOR_HIGHLIGHTTEXT : disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT;
  FillRect(di->hDC, &di->rcItem, GetSysColorBrush(back));
  // The empty list's focus item has no string.
  if (di->itemID == static_cast<UINT>(-1)) return;
  const auto* text = reinterpret_cast<const WCHAR*>(di->itemData);
  HTKCONTEXT tk = QvEditSharedContext();
  HTKFONT font = engine_ ? engine_->GetTkFont() : nullptr;
  // Without text, context or font the item keeps just its background, filled above.
  if (!text || !*text || !tk || !font) return;
  // The previous font, colour and mode are kept and put back in reverse order before TkEndDC, as
  // the context is shared.
  TkBeginDC(tk, di->hDC);
  HTKFONT old = TkSelectFont(tk, font);
  const COLORREF oldFore = TkSetTextColor(tk, GetSysColor(fore));
  const int mode = TkSetBkMode(tk, TK_TRANSPARENT);
  TkDrawRun(tk, di->rcItem.left + 2, di->rcItem.top, text, WideLen(text), nullptr);
  TkSetBkMode(tk, mode);
  TkSetTextColor(tk, oldFore);
  TkSelectFont(tk, old);
  TkEndDC(tk);
}

int CQvComboListWnd::CompareItem(LPCOMPAREITEMSTRUCT ci) {
  const auto* a = reinterpret_cast<const WCHAR*>(ci->itemData1);
  const auto* b = reinterpret_cast<const WCHAR*>(ci->itemData2);
  switch (sortMode_) {
    case 1: return CompareUnits(a, b);
    case 2: return CompareUnits(b, a);
    // Outside modes 1 and 2 the text plays no part: the item numbers decide, and the result is
    // never 0.
    default: return ci->itemID2 < ci->itemID1 ? 1 : -1;
  }
}

// Frees the array allocated by AddItem. The list box asks for this when an item is removed and
// when it is destroyed, so item data must come from new WCHAR[].
void CQvComboListWnd::DeleteItem(LPDELETEITEMSTRUCT di) { delete[] reinterpret_cast<WCHAR*>(di->itemData); }

LRESULT CQvComboListWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_IME_STARTCOMPOSITION: {
      // The composition shows where the combo's caret is, not in the list.
      POINT caret{0, 0};
      ::GetCaretPos(&caret);
      if (engine_) engine_->HideCaret();
      HWND combo = ::GetParent(m_hWnd);
      ::MapWindowPoints(combo, m_hWnd, &caret, 1);
      if (HIMC context = ImmGetContext(m_hWnd)) {
        COMPOSITIONFORM form{CFS_POINT, POINT{caret.x - 2, caret.y - 2}, RECT{0, 0, 0, 0}};
        ImmSetCompositionWindow(context, &form);
        ImmReleaseContext(m_hWnd, context);
      }
      break;
    }
    case WM_IME_COMPOSITION:
      // The finished text belongs in the edit field, so the combo handles the message and the
      // list's own processing is skipped.
      return ::SendMessageA(::GetParent(m_hWnd), msg, wParam, lParam);
    default: break;
  }
  return CListBox::WindowProc(msg, wParam, lParam);
}

// ------------------------------------------------------------------------------- the combo

PLStandardCombo10::PLStandardCombo10() : engine_(new CQvEditEngine(this)), list_(new CQvComboListWnd(engine_)) {}

PLStandardCombo10::~PLStandardCombo10() {
  // The list goes first: its items' strings are freed through its own object.
  delete list_;
  // The list was given this engine pointer and uses it when drawing, so the engine has to outlive
  // the list.
  delete engine_;
}

HFONT PLStandardCombo10::ParentFont() const {
  HWND parent = m_hWnd ? ::GetParent(m_hWnd) : nullptr;
  return parent ? reinterpret_cast<HFONT>(::SendMessageA(parent, WM_GETFONT, 0, 0)) : nullptr;
}

// editRect_ serves painting and hit testing while the engine has its own view size; both are set
// here so that they stay equal.
void PLStandardCombo10::SetEditRect(int width) {
  editRect_ = RECT{0, 0, width, itemHeight_ + 8};
  engine_->SetViewSize(editRect_.right, editRect_.bottom);
}

// Called both from WM_CREATE and when an existing window is bound. The list is created only if it
// has no window yet; the measuring and sizing can be repeated.
bool PLStandardCombo10::CreateSteps(int cx, int cy) {
  HFONT font = ParentFont();
  pel::gdi::WindowDC windowDc(m_hWnd);
  HDC dc = windowDc.get();
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  TEXTMETRICA tm{};
  ::GetTextMetricsA(dc, &tm);
  if (old) ::SelectObject(dc, old);
  // At least 1, because the height is divided by it below.
  itemHeight_ = tm.tmHeight > 0 ? static_cast<int>(tm.tmHeight) : 1;
  engine_->OnSetFont(font);
  // The height is rounded down to whole rows plus 12. With cy 150 and rows of 16, (150 - 12) / 16
  // = 8 rows, so 128 + 12 = 140. A cy of 12 or less gives 12.
  const int total = (cy - 12 > 0 ? (cy - 12) / itemHeight_ * itemHeight_ : 0) + 12;
  if (!list_->m_hWnd) {
    const RECT r{0, itemHeight_ + 8, cx, total};
    // The styles decide which messages come back: LBS_WANTKEYBOARDINPUT gives WM_VKEYTOITEM and
    // WM_CHARTOITEM, LBS_NOTIFY the LBN codes. LBS_SORT on an owner-drawn list without strings
    // makes it ask CompareItem for the order.
    if (!list_->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_WANTKEYBOARDINPUT | LBS_NOINTEGRALHEIGHT |
                           LBS_OWNERDRAWFIXED | LBS_SORT | LBS_NOTIFY,
                       r, this, QV_STDCOMBO_LIST_ID))
      return false;
    list_->ModifyStyleEx(0, WS_EX_CLIENTEDGE, SWP_FRAMECHANGED);
    list_->SetItemHeight(0, static_cast<UINT>(itemHeight_));
  }
  ::SetWindowPos(m_hWnd, nullptr, 0, 0, cx, total, SWP_NOMOVE | SWP_NOZORDER);
  SetEditRect(cx);
  Core().eventMask = 0xFF;
  return true;
}

void PLStandardCombo10::PreSubclassWindow() {
  // A bound window has no creation data: its present size stands in for it.
  RECT r{0, 0, 0, 0};
  ::GetWindowRect(m_hWnd, &r);
  CreateSteps(r.right - r.left, r.bottom - r.top);
  CQvCtrlWnd::PreSubclassWindow();
}

// Returns the position that sorting gave the item, or a negative value on failure. The text is
// copied, so the caller keeps its own; null is stored as an empty string.
int PLStandardCombo10::AddItem(const WCHAR* text) {
  if (!list_->m_hWnd) return LB_ERR;
  const int n = WideLen(text);
  auto* copy = new WCHAR[n + 1];
  if (n) std::memcpy(copy, text, n * sizeof(WCHAR));
  copy[n] = 0;
  const int at = static_cast<int>(list_->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(copy)));
  // A failed add leaves no item whose deletion would free the copy, so it is freed here.
  if (at < 0) delete[] copy;
  return at;
}

// Searches forward from start and wraps round once: with 5 items and start 3 the order is 3, 4, 0,
// 1, 2. Returns the first match, or -1 for null text, an empty list or a start out of range.
int PLStandardCombo10::FindListString(const WCHAR* text, int start, bool exact, bool caseSensitive) const {
  const int count = list_->m_hWnd ? list_->GetCount() : 0;
  if (!text || count <= 0 || start < 0 || start >= count) return -1;
  const int want = WideLen(text);
  for (int k = 0; k < count; ++k) {
    const int i = (start + k) % count;
    const WCHAR* item = list_->ItemString(i);
    const int have = WideLen(item);
    // Without exact, the text only has to be a prefix of the item. Skipping shorter items also
    // keeps the loop below within the item, including a null one, whose length counts as 0. Empty
    // text matches the start item.
    if (exact ? have != want : have < want) continue;
    int j = 0;
    while (j < want && (caseSensitive ? item[j] == text[j] : ToLowerAscii(item[j]) == ToLowerAscii(text[j]))) ++j;
    if (j == want) return i;
  }
  return -1;
}

void PLStandardCombo10::OnTextChanged() {
  FireEvent(QV_STDCOMBO_EVENT_CHANGE);
  if (!list_->m_hWnd) return;
  // LB_SETCURSEL sends no LBN_SELCHANGE, so lastSel_ is reset by hand. Otherwise picking the
  // former item again would look like no change.
  list_->SetCurSel(-1);
  lastSel_ = 0;
  WCHAR* text = engine_->GetText();
  const int start = list_->GetCurSel() < 0 ? 0 : list_->GetCurSel();
  const int hit = FindListString(text ? text : u"", start, false, true);
  delete[] text;
  // The best match is only scrolled to the top, not selected; without a match the list returns to
  // its start.
  list_->SetTopIndex(hit < 0 ? 0 : hit);
}

void PLStandardCombo10::OnSelChange() {
  // Selections are counted from 1 here, with 0 for none. Choosing the third item when nothing was
  // selected gives before = 0 and now = 3, and these two numbers go out with the event.
  const int now = list_->GetCurSel() + 1;
  if (now == lastSel_) return;
  const int before = lastSel_;
  // Stored before the text is set and the event fired, so a nested call for the same selection
  // returns early.
  lastSel_ = now;
  if (now == 0) {
    engine_->SetText(u"", 1);
  } else {
    const WCHAR* item = list_->ItemString(now - 1);
    engine_->SetText(item ? item : u"", 1);
    engine_->SelectAll();
  }
  static const BYTE kTypes[] = {VT_I4, VT_I4, 0};
  const QvEventArg args[] = {QvEventArg::Number(before), QvEventArg::Number(now)};
  FireEvent(QV_STDCOMBO_EVENT_SELCHANGE, kTypes, args);
}

UINT PLStandardCombo10::CommandMask() const { return QvEditCommandMask(engine_, true); }

bool PLStandardCombo10::RunCommand(UINT id) {
  const int result = QvRunEditCommand(engine_, id);
  // Only a result of 1 triggers the change handling; a negative result is reported as a command
  // that did not run.
  if (result == 1) OnTextChanged();
  return result >= 0;
}

void PLStandardCombo10::ShowContextMenu(LPARAM lParam) {
  POINT at = PointOf(lParam);
  // An lParam of -1 means the menu was asked for from the keyboard, so it opens at the centre of
  // the edit field. A mouse position is already in screen coordinates and needs no conversion.
  if (lParam == -1) {
    at = POINT{(editRect_.left + editRect_.right) / 2, (editRect_.top + editRect_.bottom) / 2};
    ::ClientToScreen(m_hWnd, &at);
  }
  QvTrackEditMenu(m_hWnd, at, CommandMask());
}

LRESULT PLStandardCombo10::CtrlOnMnemonic(MSG*) {
  engine_->SelectAll();
  return 0;
}

BOOL PLStandardCombo10::OnCommand(WPARAM wParam, LPARAM lParam) {
  // No control handle and a high word of 0 mark a menu command, such as one from the edit menu.
  if (lParam == 0 && HIWORD(wParam) == 0) {
    RunCommand(LOWORD(wParam));
  } else if (list_->m_hWnd && reinterpret_cast<HWND>(lParam) == list_->m_hWnd) {
    switch (HIWORD(wParam)) {
      case LBN_SELCHANGE: OnSelChange(); break;
      // While the list has the keyboard focus the engine is told that it has it too, since keys
      // pressed in the list are passed on to the field.
      case LBN_SETFOCUS:
        engine_->OnSetFocus();
        engine_->SelectAll();
        break;
      case LBN_KILLFOCUS: engine_->OnKillFocus(); break;
      default: break;
    }
  }
  return CQvCtrlWnd::OnCommand(wParam, lParam);
}

bool PLStandardCombo10::InEdit(LPARAM clientPoint) const {
  const POINT p = PointOf(clientPoint);
  return PtInRect(&editRect_, p) != 0;
}

LRESULT PLStandardCombo10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  auto base = [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); };
  // This has a meaning only for the focus messages, where wParam is the other window involved. For
  // other messages the value is not used.
  const bool fromList = list_->m_hWnd && reinterpret_cast<HWND>(wParam) == list_->m_hWnd;
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = base();
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      // Returning -1 from WM_CREATE makes the creation of the window fail.
      if (r == -1 || !cs || !CreateSteps(cs->cx, cs->cy)) return -1;
      return 0;
    }
    case WM_SIZE: {
      const LRESULT r = base();
      SetEditRect(LOWORD(lParam));
      return r;
    }
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT&) { engine_->Draw(dc, editRect_); });
      return 0;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        if (PtInRect(&editRect_, p)) {
          ::SetCursor(LoadCursorA(nullptr, IDC_IBEAM));
          return 1;
        }
      }
      return base();
    case WM_LBUTTONDOWN:
      if (InEdit(lParam)) engine_->OnLButtonDown(static_cast<UINT>(wParam), PointOf(lParam));
      return base();
    case WM_LBUTTONDBLCLK:
      if (InEdit(lParam)) engine_->OnLButtonDblClk(static_cast<UINT>(wParam), PointOf(lParam));
      return base();
    case WM_MOUSEMOVE:
      if (InEdit(lParam)) engine_->OnMouseMove(static_cast<UINT>(wParam), PointOf(lParam));
      return base();
    case WM_RBUTTONDOWN:
      if (InEdit(lParam) && ::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
      return base();
    case WM_MOUSEWHEEL: return 1;
    case WM_KEYDOWN:
      AfterEdit(engine_->OnKeyDown(static_cast<UINT>(wParam), static_cast<UINT>(lParam)));
      return base();
    case WM_CHAR:
      AfterEdit(engine_->OnChar(static_cast<UINT>(wParam), static_cast<UINT>(lParam)));
      return base();
    case WM_IME_CHAR:
      // Returning without the base call matters: default processing would turn this message into
      // WM_CHAR, and the character would be inserted twice.
      AfterEdit(engine_->InsertChar(static_cast<WCHAR>(wParam)));
      return 0;
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_IME_COMPOSITION: {
      HIMC context = ImmGetContext(m_hWnd);
      if (context && (lParam & GCS_RESULTSTR)) {
        auto* record = new IVRCOMPOSITION{};
        if (IvrGetCompositionRecord(context, lParam, record)) AfterEdit(engine_->InsertText(record->result));
        delete record;
        // The result text is already in the field. These bits, GCS_RESULTSTR among them, are
        // removed so that the base processing does not deliver it again as characters.
        lParam &= ~static_cast<LPARAM>(0x1E00);
      }
      if (context) ImmReleaseContext(m_hWnd, context);
      return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
    }
    case WM_INPUTLANGCHANGE:
      engine_->OnInputLangChange(static_cast<DWORD>(wParam), static_cast<DWORD>(lParam));
      return 0;
    case WM_SETFOCUS: {
      const LRESULT r = base();
      // The parent's font is fetched again each time the combo gains the focus, so a changed font
      // is picked up then.
      engine_->SetFont(ParentFont());
      engine_->OnSetFocus();
      // Coming back from the list keeps the text selection as it was. In the same way,
      // WM_KILLFOCUS below leaves the engine focused when the focus only moves to the list.
      if (!fromList) engine_->SelectAll();
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = base();
      if (!fromList) engine_->OnKillFocus();
      return r;
    }
    case WM_ENABLE: {
      const LRESULT r = base();
      engine_->SetEnabled(static_cast<int>(wParam));
      ::InvalidateRect(m_hWnd, nullptr, TRUE);
      return r;
    }
    case WM_CONTEXTMENU: {
      if (engine_->IsReadOnly()) return base();
      if (lParam == -1) {
        ShowContextMenu(lParam);
        return 0;
      }
      POINT p = PointOf(lParam);
      ::ScreenToClient(m_hWnd, &p);
      // The edit menu is for the field only; a click elsewhere in the combo gets the default
      // handling.
      if (!PtInRect(&editRect_, p)) return base();
      ShowContextMenu(lParam);
      return 0;
    }
    case WM_VKEYTOITEM:
      if (reinterpret_cast<HWND>(lParam) != list_->m_hWnd) return base();
      // The return value tells the list what to do: -1 lets it carry out its default action, -2
      // means the key has been dealt with. Navigation keys therefore move the selection, and other
      // keys go to the edit field.
      switch (LOWORD(wParam)) {
        case VK_BACK: AfterEdit(engine_->OnChar(VK_BACK, 1)); return -2;
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME: case VK_UP: case VK_DOWN: return -1;
        default: AfterEdit(engine_->OnKeyDown(LOWORD(wParam), 1)); return -2;
      }
    case WM_CHARTOITEM:
      if (reinterpret_cast<HWND>(lParam) != list_->m_hWnd) return base();
      // Backspace already reached the engine as a key.
      if (LOWORD(wParam) != VK_BACK) AfterEdit(engine_->OnChar(LOWORD(wParam), 1));
      // The list must not act on typed characters itself, as they have gone to the edit field.
      return -2;
    default: return base();
  }
}
