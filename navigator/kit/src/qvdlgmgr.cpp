// The kit's dialog manager: keys, mouse, focus, the default push button, painting, colours,
// tooltips and help, all through the item interface.
#include <cstring>

#include "framekit/occ.h"
#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"

namespace pel::qvkit {
bool IsComboBox(HWND hwnd);
bool IsListBox(HWND hwnd);
}  // namespace pel::qvkit

namespace {

// Looks at the item's own style bits, not at its parents, and works without a window because the
// item answers for its style.
bool Usable(CQvDlgItem* i) {
  LONG s = i->GetWindowLong(GWL_STYLE);
  return (s & WS_VISIBLE) && !(s & WS_DISABLED);
}

// A null item gives 0, so callers can test the focus item's code without checking for null first.
LRESULT CodeOf(CQvDlgItem* i) { return i ? i->SendMessage(WM_GETDLGCODE, 0, 0) : 0; }

// Climbs while the dialog is a child and its parent is a kit dialog too, so a page and the dialog
// around it give the same result. Null gives null.
CQvDialog* TopDialog(CQvDialog* d) {
  while (d && (d->GetStyle() & WS_CHILD)) {
    CQvDialog* up = CQvDialog::FromWindow(::GetParent(d->m_hWnd));
    if (!up) break;
    d = up;
  }
  return d;
}

// The application's help file; its name is the program's with ".HLP".
CString HelpPath(CWinApp* app) {
  CString path = app && app->m_pszAppName ? app->m_pszAppName : "";
  // Without a program name the path stays empty and does not become a bare ".HLP".
  if (!path.IsEmpty()) path += ".HLP";
  return path;
}

bool IsPushItem(CQvDlgItem* i) { return CodeOf(i) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON); }

}  // namespace

// Returns FALSE for a missing dialog and for records shorter than 2 bytes; otherwise the result
// tells whether the records could be parsed or the controls made.
BOOL QvCreateContainerControls(HWND dialog, const void* tmpl, size_t tmplSize, const BYTE* records, size_t size) {
  if (!dialog || !records || size < 2) return FALSE;
  std::span<const uint8_t> t;
  if (tmpl) t = std::span<const uint8_t>(static_cast<const uint8_t*>(tmpl), tmplSize);
  // A dialog made with no template in hand has no outside controls to make; its records are
  // still checked.
  if (t.empty()) {
    std::vector<pel::com::DlgInitRecord> parsed;
    return SUCCEEDED(pel::com::ParseDlgInit(std::span<const uint8_t>(records, size), &parsed));
  }
  return SUCCEEDED(framekit::CreateContainerControls(dialog, t, std::span<const uint8_t>(records, size)));
}

// ---- focus

CQvDlgItem* QvSetFocusItem(CQvDlgItem* item) {
  // Swapped first, so code run by the messages below already sees the new focus item.
  CQvDlgItem* previous = QvSwapFocusItem(item);
  CQvDialog* oldDlg = previous ? previous->dialog_ : nullptr;
  CQvDialog* newDlg = item ? item->dialog_ : nullptr;
  // When the focus leaves for another top dialog, the old dialog notes its item, and
  // RestoreItemFocus gives the focus back later. A move within one top dialog is not noted.
  if (previous && TopDialog(oldDlg) != TopDialog(newDlg) && oldDlg) oldDlg->rememberedFocus_ = previous;
  // Windows sends no WM_KILLFOCUS to an item without a window, so it is sent here. It names the
  // new item's window, or the new dialog's window when that item is windowless too.
  if (previous && previous != item && !previous->GetSafeHwnd()) {
    HWND to = item ? (item->GetSafeHwnd() ? item->GetSafeHwnd() : (newDlg ? newDlg->m_hWnd : nullptr)) : nullptr;
    previous->SendMessage(WM_KILLFOCUS, reinterpret_cast<WPARAM>(to), 0);
  }
  // The dialog now has a current item; an older remembered one would pull the focus away at the
  // next activation.
  if (newDlg) newDlg->rememberedFocus_ = nullptr;
  // The real focus is still inside the previous item's window, so the default button keeps its
  // look.
  if (!item && previous && previous->GetSafeHwnd() && ::GetFocus() &&
      (::GetFocus() == previous->GetSafeHwnd() || ::IsChild(previous->GetSafeHwnd(), ::GetFocus())))
    return previous;
  if (item == previous) return previous;
  // An item that is a push button stands for itself; any other item stands for its dialog's
  // default button.
  auto buttonOf = [](CQvDlgItem* i) -> CQvDlgItem* {
    if (!i) return nullptr;
    if (IsPushItem(i)) return i;
    CQvDialog* d = i->dialog_;
    return d ? d->FindItem(d->defaultId_) : nullptr;
  };
  CQvDlgItem* oldButton = buttonOf(previous);
  CQvDlgItem* newButton = buttonOf(item);
  // With OK as the default, moving from an edit field to Cancel gives OK as the old button and
  // Cancel as the new one, so the default look moves to Cancel. Returning to the field moves it
  // back.
  if (oldButton != newButton) {
    if (oldButton && (CodeOf(oldButton) & DLGC_DEFPUSHBUTTON)) oldButton->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (newButton && (CodeOf(newButton) & DLGC_UNDEFPUSHBUTTON) && Usable(newButton))
      newButton->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  if (oldButton && oldButton->dialog_) ::UpdateWindow(TopDialog(oldButton->dialog_)->m_hWnd);
  // Painted separately only when it lies in another top dialog, as the call above has already
  // covered a shared one.
  if (newButton && newButton->dialog_ && (!oldButton || TopDialog(newButton->dialog_) != TopDialog(oldButton->dialog_)))
    ::UpdateWindow(TopDialog(newButton->dialog_)->m_hWnd);
  return previous;
}

// ---- lookups

CQvDlgItem* CQvDialog::FindItem(int id) {
  // An id of 0 finds nothing, and items marked 0x80 are passed over. With duplicate ids the first
  // in the list wins.
  if (!id || !m_hWnd) return nullptr;
  for (CQvDlgItem* i = first_; i; i = i->next_)
    if (!(i->setup_ & 0x80) && i->GetDlgCtrlID() == id) return i;
  return nullptr;
}

// Accepts a window only if its item belongs to this dialog, and shuts out the special handles, for
// which FromHandle would return a marker item.
CQvDlgItem* CQvDialog::ItemFromWindow(HWND hwnd) {
  CQvDlgItem* i = CQvDlgItem::FromHandle(hwnd);
  return i && i->dialog_ == this && hwnd && reinterpret_cast<intptr_t>(hwnd) > 1 ? i : nullptr;
}

bool CQvDialog::HoldsWindowlessFocus() {
  CQvDlgItem* focus = QvGetFocusItem();
  // For a windowless item the dialog window holds the real focus on its behalf.
  return focus && focus->dialog_ == this && !focus->GetSafeHwnd();
}

// Filter bit 1 skips hidden items, bit 2 disabled ones and bit 4 those the mouse passes through.
// The list runs from front to back, so the first hit is the topmost item. The point is in client
// coordinates.
CQvDlgItem* CQvDialog::HitTestItem(int x, int y, UINT filter) {
  for (CQvDlgItem* i = first_; i; i = i->next_) {
    LONG s = i->GetWindowLong(GWL_STYLE);
    if ((filter & 1) && !(s & WS_VISIBLE)) continue;
    if ((filter & 2) && (s & WS_DISABLED)) continue;
    if (filter & 4) {
      if (i->GetWindowLong(GWL_EXSTYLE) & WS_EX_TRANSPARENT) continue;
      // WM_NCHITTEST expects screen coordinates, unlike HitTest.
      POINT p{x, y};
      ::ClientToScreen(m_hWnd, &p);
      if (!i->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))) continue;
      if (i->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTTRANSPARENT) continue;
    }
    if (i->HitTest(x, y)) return i;
  }
  return nullptr;
}

// The dialog window takes the real mouse capture and capture_ says for which item. With null the
// capture is released only if the dialog has it, so another window's capture is not disturbed.
CQvDlgItem* CQvDialog::SetCaptureItem(CQvDlgItem* item) {
  CQvDlgItem* previous = capture_;
  capture_ = item;
  if (!item) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  } else if (::GetCapture() != m_hWnd) {
    ::SetCapture(m_hWnd);
  }
  return previous;
}

// The noted item counts only while the dialog really has the capture; otherwise the capturing
// window is looked up, and may turn out to be no item.
CQvDlgItem* CQvDialog::GetCaptureItem() {
  HWND c = ::GetCapture();
  if (c == m_hWnd) return capture_;
  return c ? CQvDlgItem::FromHandle(c) : nullptr;
}

// Relinks an item within the list, or takes it over from another dialog. A null position means the
// front; a null item, or an item placed after itself, changes nothing.
int CQvDialog::MoveItemAfter(CQvDlgItem* item, CQvDlgItem* after) {
  if (!item || item == after) return 1;
  // Must run while dialog_ still names the old dialog, whose list ends it may have to repair.
  item->Unlink();
  item->dialog_ = this;
  if (after == CQvDlgItem::Special(HWND_TOP) || after == CQvDlgItem::Special(HWND_TOPMOST) ||
      after == CQvDlgItem::Special(HWND_NOTOPMOST) || !after) {
    item->next_ = first_;
    if (first_) first_->prev_ = item;
    first_ = item;
    if (!last_) last_ = item;
  } else if (after == CQvDlgItem::Special(HWND_BOTTOM)) {
    AppendItem(item);
  } else {
    // The item named here must already be in this dialog's list, because last_ is updated on the
    // strength of its links.
    item->prev_ = after;
    item->next_ = after->next_;
    if (after->next_) after->next_->prev_ = item;
    else last_ = item;
    after->next_ = item;
  }
  return 1;
}

// ---- tab, groups, mnemonics

CQvDlgItem* CQvDialog::GetNextTabItem(CQvDlgItem* from, BOOL previous) {
  // Searches from the given item, or from the matching end of the list when it is null. The search
  // descends into nested kit dialogs and climbs out of them, so pages take part in one tab order.
  // The step limit ends a walk that finds no stop.
  CQvDlgItem* i = from;
  for (int guard = 0; guard < 100000; ++guard) {
    i = i ? (previous ? i->prev_ : i->next_) : (previous ? last_ : first_);
    if (!i) {
      if (!first_) return nullptr;
      // The end of the list: a page inside a kit dialog continues in its parent.
      if ((GetStyle() & WS_CHILD) && (GetExStyle() & WS_EX_CONTROLPARENT)) {
        // The parent goes on from the item that stands for this page, so focus leaves the page in
        // the right direction.
        if (CQvDialog* up = FromWindow(::GetParent(m_hWnd)))
          return up->GetNextTabItem(up->ItemFromWindow(m_hWnd), previous);
      }
      i = previous ? last_ : first_;
    }
    // A full round came back to the start, which is returned only if it is a tab stop itself.
    if (i == from) return from && Usable(from) && (from->GetWindowLong(GWL_STYLE) & WS_TABSTOP) ? from : nullptr;
    // With a null start the test above cannot end the round, so reaching the first visited item
    // again does.
    if (!from && guard > 0 && i == (previous ? last_ : first_)) return nullptr;
    if (i->setup_ & 0x80) continue;
    LONG s = i->GetWindowLong(GWL_STYLE);
    // A nested kit dialog is entered at its near end instead of being returned; a control parent
    // that is no kit dialog is returned itself.
    if (Usable(i) && (i->GetWindowLong(GWL_EXSTYLE) & WS_EX_CONTROLPARENT)) {
      if (CQvDialog* inner = FromWindow(i->GetSafeHwnd())) {
        if (CQvDlgItem* r = inner->GetNextTabItem(nullptr, previous)) return r;
        continue;
      }
      return i;
    }
    if (Usable(i) && (s & WS_TABSTOP)) return i;
  }
  return nullptr;
}

// WS_GROUP marks the first item of a group, and the walk wraps inside it. With A and D marked in
// A, B, C, D, going on from C gives A and going back from A gives C. Unusable items are skipped
// until the walk is back at its start. A null item gives the first in the list.
CQvDlgItem* CQvDialog::GetNextGroupItem(CQvDlgItem* item, BOOL previous) {
  if (!item) return first_;
  auto group = [](CQvDlgItem* i) { return (i->GetWindowLong(GWL_STYLE) & WS_GROUP) != 0; };
  auto groupStart = [&](CQvDlgItem* i) {
    while (i->prev_ && !group(i)) i = i->prev_;
    return i;
  };
  CQvDlgItem* i = item;
  do {
    if (!previous) {
      CQvDlgItem* n = i->next_ ? i->next_ : first_;
      i = (group(n) || n == first_) ? groupStart(i) : n;
    } else if (group(i) || i == first_) {
      CQvDlgItem* e = i;
      while (e->next_ && !group(e->next_)) e = e->next_;
      i = e;
    } else {
      i = i->prev_ ? i->prev_ : last_;
    }
  } while (i != item && !Usable(i));
  return i;
}

// When the dialog window has the focus, the kit's focus item is the current one. For a child
// window the climb to the dialog's direct child finds the item, for example from the edit inside a
// combo box.
CQvDlgItem* CQvDialog::CurrentItem(HWND target) {
  HWND focus = ::GetFocus();
  if (focus == m_hWnd) return QvGetFocusItem();
  if (focus && ::IsChild(m_hWnd, focus)) {
    HWND child = focus;
    while (child && ::GetParent(child) != m_hWnd) child = ::GetParent(child);
    return ItemFromWindow(child);
  }
  (void)target;
  return nullptr;
}

BOOL CQvDialog::OnTabKey(MSG* msg) {
  if (::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) & DLGC_WANTTAB) return FALSE;
  // For a windowless item the dialog window got the key, so the item is asked separately whether
  // it wants tabs.
  if (::GetFocus() == m_hWnd && (CodeOf(QvGetFocusItem()) & DLGC_WANTTAB)) return FALSE;
  CQvDlgItem* current = CurrentItem(msg->hwnd);
  if (!current) return FALSE;
  // A negative key state means Shift is held, which reverses the direction.
  CQvDlgItem* next = GetNextTabItem(current, GetKeyState(VK_SHIFT) < 0);
  if (next) QvGotoDlgCtrl(next);
  // Tab is used up even when there is nowhere to go.
  return TRUE;
}

BOOL CQvDialog::OnArrowKey(MSG* msg) {
  if ((msg->wParam == VK_UP || msg->wParam == VK_DOWN) && pel::qvkit::IsComboBox(msg->hwnd) &&
      !::SendMessageA(msg->hwnd, 0x0157, 0, 0)) {
    ::SendMessageA(msg->hwnd, 0x014F, TRUE, 0);
    return TRUE;
  }
  LRESULT code = ::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  // A key sent to the dialog window is meant for the windowless focus item, whose answer replaces
  // the dialog's own.
  if (msg->hwnd == m_hWnd) code = CodeOf(QvGetFocusItem());
  if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS)) return FALSE;
  CQvDlgItem* current = CurrentItem(msg->hwnd);
  if (!current) return FALSE;
  BOOL previous = msg->wParam == VK_LEFT || msg->wParam == VK_UP;
  CQvDlgItem* target = current;
  // Labels and unusable items are stepped over; returning to the start means the group has no
  // other choice, and the key is used up without effect.
  do {
    target = GetNextGroupItem(target, previous);
  } while (target != current && (!Usable(target) || (CodeOf(target) & DLGC_STATIC)));
  if (target == current) return TRUE;
  QvGotoDlgCtrl(target);
  // Moving onto a radio button with an arrow key also selects it.
  if (CodeOf(target) & DLGC_RADIOBUTTON) target->SendMessage(BM_CLICK, 0, 0);
  return TRUE;
}

// Looks first through the group of the starting item, then through the whole list from the item
// after it, with the start itself tested last. Items sharing a letter are therefore reached in
// turn on repeated presses.
CQvDlgItem* CQvDialog::FindMnemonicItem(CQvDlgItem* from, const MSG* msg) {
  auto qualifies = [&](CQvDlgItem* i) {
    if (!i || (i->setup_ & 0x80) || !Usable(i)) return false;
    LRESULT code = CodeOf(i);
    // An item that takes characters holds typed text, not a caption, so an ampersand in it is no
    // mnemonic.
    if (code & DLGC_WANTCHARS) return false;
    // A label with SS_NOPREFIX shows its ampersands literally.
    if ((code & DLGC_STATIC) && !(code & DLGC_BUTTON) && (i->GetWindowLong(GWL_STYLE) & SS_NOPREFIX)) return false;
    return i->MatchesMnemonic(msg) != FALSE;
  };
  if (from) {
    for (CQvDlgItem* i = GetNextGroupItem(from, FALSE); i && i != from; i = GetNextGroupItem(i, FALSE))
      if (qualifies(i)) return i;
  }
  // Without a start the last item stands in, which makes the first item the first one tested; an
  // empty list leaves it null and the loop does not run.
  CQvDlgItem* start = from ? from : last_;
  for (CQvDlgItem* i = start ? (start->next_ ? start->next_ : first_) : nullptr; i; i = i->next_ ? i->next_ : first_) {
    if (qualifies(i)) return i;
    if (i == start) break;
  }
  return nullptr;
}

void CQvDialog::ActivateMnemonicItem(CQvDlgItem* item, const MSG* msg) {
  CQvDlgItem* start = item;
  for (int guard = 0; item && guard < 1000; ++guard) {
    LRESULT code = CodeOf(item);
    CQvDlgItem* target = item;
    // A label cannot take the focus, so its letter acts on the next tab stop after it.
    if ((code & DLGC_STATIC) && !(code & DLGC_BUTTON)) target = GetNextTabItem(item, FALSE);
    if (target && Usable(target)) {
      LRESULT tcode = CodeOf(target);
      if (tcode & DLGC_BUTTON) {
        // A push button is clicked without moving the focus to it first.
        if (tcode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
          target->SendMessage(BM_CLICK, 0, 0);
        } else {
          target->SetFocus();
          CQvDlgItem* other = FindMnemonicItem(target, msg);
          // A check box or radio button is clicked only if no other item answers to the same
          // letter; with several, the key just moves the focus among them.
          if (!other || other == target) target->SendMessage(BM_CLICK, 0, 0);
        }
      } else {
        QvGotoDlgCtrl(target);
        if (HWND h = target->GetSafeHwnd()) {
          if (pel::qvkit::IsComboBox(h)) ::SendMessageA(h, 0x014F, TRUE, 0);
          else if (IQvCtrl* c = QvFindCtrlByHwnd(h)) c->OnMnemonic(const_cast<MSG*>(msg));
        }
      }
      return;
    }
    // The target was unusable, so the next item with the same letter is tried until the search
    // returns to where it began.
    item = FindMnemonicItem(item, msg);
    if (item == start) return;
  }
}

BOOL CQvDialog::OnMnemonicChar(MSG* msg) {
  // The space bar is a key for the focused control, not a mnemonic.
  if (msg->wParam == ' ') return FALSE;
  CQvDlgItem* current = nullptr;
  LRESULT code = 0;
  if (msg->hwnd == m_hWnd) {
    current = QvGetFocusItem();
    code = CodeOf(current);
  } else {
    HWND h = msg->hwnd;
    while (h && h != m_hWnd && !(current = ItemFromWindow(h))) h = ::GetParent(h);
    if (!current) return FALSE;
    code = ::SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
  }
  // A plain character is left to a control that takes characters. One typed with Alt arrives as
  // WM_SYSCHAR and is tried as a mnemonic in any case.
  if (msg->message == WM_CHAR && (code & (DLGC_WANTCHARS | DLGC_WANTALLKEYS))) return FALSE;
  CQvDlgItem* found = FindMnemonicItem(current, msg);
  // An unmatched letter beeps and is used up.
  if (!found) {
    MessageBeep(0);
    return TRUE;
  }
  // Message filter hooks see the key first; when one takes it, the item is not activated but the
  // key still counts as handled.
  if (!CallMsgFilterA(msg, MSGF_DIALOGBOX)) ActivateMnemonicItem(found, msg);
  return TRUE;
}

// ---- keys

BOOL CQvDialog::HandleDialogKey(MSG* msg) {
  // Turns Enter and Escape into commands and passes Tab and the arrow keys to their handlers. TRUE
  // means the key is used up, FALSE leaves it to the focused control.
  WPARAM key = msg->wParam;
  if (key == VK_CANCEL || key == VK_RETURN || key == VK_ESCAPE || key == 43) {
    LRESULT code = ::SendMessageA(msg->hwnd, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(msg));
    bool cancel = key == VK_CANCEL || key == VK_ESCAPE;
    // A control that wants all keys keeps Escape, and Enter too unless Alt is held.
    if (code & DLGC_WANTALLKEYS) {
      if (cancel || GetKeyState(VK_MENU) >= 0) return FALSE;
    }
    if (msg->hwnd != m_hWnd && !ItemFromWindow(msg->hwnd) && !FromWindow(msg->hwnd)) return FALSE;
    if (pel::qvkit::IsComboBox(msg->hwnd) && ::SendMessageA(msg->hwnd, 0x0157, 0, 0)) return FALSE;
    int id = IDCANCEL;
    if (!cancel) {
      CQvDlgItem* focus = QvGetFocusItem();
      LRESULT fcode = focus && focus->dialog_ == this ? CodeOf(focus) : 0;
      // A focused button with the default look wins over defaultId_, so Enter presses the button
      // that looks pressed by default.
      if ((fcode & DLGC_BUTTON) && (fcode & DLGC_DEFPUSHBUTTON)) {
        if (!Usable(focus)) return FALSE;
        id = focus->GetDlgCtrlID();
      } else {
        id = defaultId_;
      }
    }
    CQvDlgItem* target = FindItem(id);
    // A disabled button must not fire. A page inside another dialog hands the key up to its
    // parent; elsewhere the key is used up. An id without an item is not stopped here, so Escape
    // sends IDCANCEL even if there is no such button.
    if (target && (target->GetWindowLong(GWL_STYLE) & WS_DISABLED)) {
      if ((GetStyle() & WS_CHILD) && (GetExStyle() & WS_EX_CONTROLPARENT)) {
        HWND parent = ::GetParent(m_hWnd);
        int pid = IDCANCEL;
        if (!cancel) {
          LRESULT def = ::SendMessageA(parent, DM_GETDEFID, 0, 0);
          // The parent's answer holds the id in its low word, valid only if the high word is
          // DC_HASDEFID; otherwise IDOK is assumed.
          pid = HIWORD(def) == DC_HASDEFID ? LOWORD(def) : IDOK;
          HWND c = ::GetDlgItem(parent, pid);
          if (c && !::IsWindowEnabled(c)) return FALSE;
        }
        ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(pid, 0), 0);
      }
      return TRUE;
    }
    ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return TRUE;
  }
  // Arrow and tab keys pressed with Alt arrive as WM_SYSKEYDOWN and are left alone.
  if (msg->message != WM_KEYDOWN) return FALSE;
  if (key == VK_TAB) return OnTabKey(msg);
  if (key >= VK_LEFT && key <= VK_DOWN) return OnArrowKey(msg);
  return FALSE;
}

// Runs before a message is dispatched and takes those for this dialog or its children. The mouse
// is shown to the tooltip, then the dialog keys are tried, then characters as mnemonics; what is
// left goes to PreTranslateHook.
BOOL CQvDialog::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || !msg->hwnd || (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd))) return FALSE;
  switch (msg->message) {
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP:
      if (tooltip_) {
        // The tooltip sees the mouse as the window under the pointer has it.
        POINT screen{GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)};
        ::ClientToScreen(msg->hwnd, &screen);
        auto under = reinterpret_cast<HWND>(::SendMessageA(tooltip_, TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&screen)));
        if (!under) under = ::WindowFromPoint(screen);
        if (under == m_hWnd || (under && ::IsChild(m_hWnd, under))) {
          // A copy is relayed because the original must still reach its own window with its own
          // coordinates.
          MSG copy = *msg;
          POINT client = screen;
          ::ScreenToClient(under, &client);
          copy.hwnd = under;
          copy.lParam = MAKELPARAM(client.x, client.y);
          ::SendMessageA(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&copy));
        }
      }
      break;
  }
  if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && HandleDialogKey(msg)) return TRUE;
  // Characters end here whatever the answer, so PreTranslateHook does not see them.
  if (msg->message == WM_CHAR || msg->message == WM_SYSCHAR) return OnMnemonicChar(msg);
  return PreTranslateHook(msg);
}

// ---- painting, colours, tooltips, help

void CQvDialog::PaintWindowlessItems(HDC dc, const RECT& paint) {
  // Saved and restored around the painting because the clip region is narrowed below.
  int save = SaveDC(dc);
  IntersectClipRect(dc, paint.left, paint.top, paint.right, paint.bottom);
  for (CQvDlgItem* i = first_; i; i = i->next_) {
    HWND h = i->GetSafeHwnd();
    // Visible child windows are cut out of the clip region so that windowless items do not paint
    // over them. Transparent ones stay in, since they need the background drawn behind them.
    if (!h || !::IsWindowVisible(h) || (i->GetWindowLong(GWL_EXSTYLE) & WS_EX_TRANSPARENT)) continue;
    RECT r;
    ::GetWindowRect(h, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ::ScreenToClient(m_hWnd, &a);
    ::ScreenToClient(m_hWnd, &b);
    ExcludeClipRect(dc, a.x, a.y, b.x, b.y);
  }
  // Painted from the back of the list to the front, the reverse of the hit test, so the topmost
  // item ends up on top.
  for (CQvDlgItem* i = last_; i; i = i->prev_) i->Draw(dc, paint);
  RestoreDC(dc, save);
}

// The type is the offset from WM_CTLCOLORMSGBOX. For an item with a window the base procedure is
// called directly, because sending the message to the dialog would lead back here without end.
HBRUSH CQvDialog::CtlColorItem(HDC dc, CQvDlgItem* item, UINT type) {
  if (HWND h = item->GetSafeHwnd())
    return reinterpret_cast<HBRUSH>(CDialog::WindowProc(WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(h)));
  // A windowless item asks in the name of the dialog window, which WindowProc keeps out of its
  // item branch. A null answer falls back on the button face colour.
  HBRUSH b = reinterpret_cast<HBRUSH>(::SendMessageA(m_hWnd, WM_CTLCOLORMSGBOX + type, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(m_hWnd)));
  return b ? b : GetSysColorBrush(COLOR_BTNFACE);
}

// Created on first demand, so a dialog without tips has no tooltip window. OnNcDestroy destroys
// it.
HWND CQvDialog::GetToolTip() {
  if (!tooltip_ && m_hWnd) {
    tooltip_ = CreateWindowExA(0, TOOLTIPS_CLASSA, "", WS_POPUP, 0, 0, 0, 0, m_hWnd, nullptr, AfxGetInstanceHandle(), nullptr);
    if (tooltip_) {
      ::SendMessageA(tooltip_, TTM_ACTIVATE, TRUE, 0);
      ::SendMessageA(tooltip_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
    }
  }
  return tooltip_;
}

BOOL CQvDialog::SetItemContextHelpId(int id, DWORD helpId) {
  // The id 0xFFFF stands for the dialog itself.
  if (id == 0xFFFF) return ::SetWindowContextHelpId(m_hWnd, helpId);
  CQvDlgItem* item = FindItem(id);
  return item ? item->SetContextHelpId(helpId) : FALSE;
}

void CQvDialog::WinHelp(DWORD_PTR data, UINT command) {
  if (command != HELP_CONTEXT) {
    CWinApp* app = AfxGetApp();
    ::WinHelpA(m_hWnd, HelpPath(app), command, data);
    return;
  }
  // Open menus and mouse captures are cancelled before help comes up, first among the descendants,
  // then in the dialog and in whichever window still has the capture.
  SendMessageToDescendants(WM_CANCELMODE, 0, 0, TRUE);
  ::SendMessageA(m_hWnd, WM_CANCELMODE, 0, 0);
  HWND top = ::GetAncestor(m_hWnd, GA_ROOT);
  if (HWND c = ::GetCapture()) ::SendMessageA(c, WM_CANCELMODE, 0, 0);
  CWinApp* app = AfxGetApp();
  CString path = HelpPath(app) + ">proc1";
  if (!::WinHelpA(top, path, HELP_CONTEXT, data)) AfxMessageBox(61703);
}

BOOL CQvDialog::OnHelp() {
  CQvDialog* top = TopDialog(this);
  DWORD bit = top->contextHelpMode_ ? QVDLG_CAPTIONHELP : QVDLG_F1HELP;
  // With this kind of help switched off the request counts as handled.
  if (!(options_ & bit)) return TRUE;
  CQvDlgItem* item = nullptr;
  POINT screen{};
  if (top->contextHelpMode_) {
    // The item under the pointer, looked for inside nested kit dialogs too.
    if (!::GetCursorPos(&screen)) return FALSE;
    // When the hit item is itself a kit dialog, the search repeats inside it with the screen point
    // converted anew, so the innermost item decides.
    for (CQvDialog* d = this; d;) {
      POINT p = screen;
      ::ScreenToClient(d->m_hWnd, &p);
      item = d->HitTestItem(p.x, p.y, 1);
      CQvDialog* inner = item && item->GetSafeHwnd() ? FromWindow(item->GetSafeHwnd()) : nullptr;
      if (!inner || inner == d) break;
      d = inner;
    }
  } else {
    item = QvGetFocusItem();
    // The focus item counts if it belongs to this dialog or to one nested in it.
    if (item && item->dialog_ != this && !(item->dialog_ && ::IsChild(m_hWnd, item->dialog_->m_hWnd))) item = nullptr;
  }
  if (!item) return FALSE;
  DWORD id = item->GetContextHelpId();
  // Both 0 and -1 mean that the item has no help.
  if (id == 0 || id == static_cast<DWORD>(-1)) return FALSE;
  CWinApp* app = AfxGetApp();
  ::WinHelpA(m_hWnd, HelpPath(app), HELP_CONTEXTPOPUP, id);
  return TRUE;
}

BOOL CQvDialog::OnContextMenu(HWND window, POINT screen) {
  // While the dialog has the mouse captured, a context menu request is used up.
  if (!(options_ & QVDLG_RIGHTCLICKHELP) || ::GetCapture() == m_hWnd) return ::GetCapture() == m_hWnd;
  if (TopDialog(this)->contextHelpMode_ || !window) return FALSE;
  DWORD id = 0;
  if (window == m_hWnd) {
    POINT p = screen;
    ::ScreenToClient(m_hWnd, &p);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (!PtInRect(&client, p)) return FALSE;
    CQvDlgItem* item = HitTestItem(p.x, p.y, 1);
    if (!item) return (GetStyle() & WS_CHILD) != 0;  // a page stops here, a dialog passes on
    id = item->GetContextHelpId();
  } else {
    // Climbs from the clicked window towards the dialog until a help id turns up. Nested kit
    // dialogs do not contribute their own id, and a window counts only if the point lies inside
    // it.
    for (HWND h = window; h && h != m_hWnd && !id; h = ::GetParent(h)) {
      RECT r;
      ::GetWindowRect(h, &r);
      if (!FromWindow(h) && PtInRect(&r, screen)) id = ::GetWindowContextHelpId(h);
    }
  }
  if (!id || id == static_cast<DWORD>(-1)) return FALSE;
  WinHelp(id, HELP_CONTEXTPOPUP);
  return TRUE;
}

void CQvDialog::OnNcDestroy() {
  CQvDlgItem* focus = QvGetFocusItem();
  // The focus is given up while the items still exist, since QvSetFocusItem sends messages to
  // them.
  if (focus && focus->dialog_ == this) QvSetFocusItem(nullptr);
  QvForgetKitDialog(m_hWnd);
  for (CQvDlgItem* i = first_; i;) {
    CQvDlgItem* next = i->next_;
    // Windowless items get no WM_NCDESTROY of their own, so the dialog deletes them here. The next
    // pointer is read beforehand because the item is gone afterwards.
    if (!i->GetSafeHwnd()) delete i;
    i = next;
  }
  // Items that still have a window delete themselves later in WndProc. Without a dialog pointer
  // their Unlink no longer reaches into this dialog's list.
  for (CQvDlgItem* i = first_; i; i = i->next_) i->prev_ = nullptr, i->dialog_ = nullptr;
  first_ = last_ = capture_ = rememberedFocus_ = nullptr;
  if (tooltip_ && ::IsWindow(tooltip_)) ::DestroyWindow(tooltip_);
  tooltip_ = nullptr;
}

UINT QvDialogItemMessage() {
  // Registering the same name gives the same number throughout the session; the static keeps it
  // after the first call.
  static const UINT message = ::RegisterWindowMessageA("PelDialogItem");
  return message;
}

// The argument counts the items not marked 0x80, or is -1 for the focus item. In a list of one
// marked item, A and B, index 1 gives B. The answer has the id in its low word; 0 means no such
// item.
LRESULT CQvDialog::DescribeItem(WPARAM which, RECT* rect) {
  CQvDlgItem* item = nullptr;
  if (which == static_cast<WPARAM>(-1)) {
    item = QvGetFocusItem();
    if (item && item->dialog_ != this) item = nullptr;
  } else {
    WPARAM n = 0;
    for (CQvDlgItem* i = first_; i && !item; i = i->next_)
      if (!(i->setup_ & 0x80) && n++ == which) item = i;
  }
  if (!item) return 0;
  if (rect) item->GetWindowRect(rect);
  LRESULT flags = QVITEM_EXISTS;
  if (!item->GetSafeHwnd()) flags |= QVITEM_WINDOWLESS;
  if (Usable(item)) flags |= QVITEM_USABLE;
  if (Usable(item) && (item->GetWindowLong(GWL_STYLE) & WS_TABSTOP)) flags |= QVITEM_TABSTOP;
  if (item == QvGetFocusItem()) flags |= QVITEM_FOCUS;
  return flags | static_cast<WORD>(item->GetDlgCtrlID());
}

// The dialog's own commands (help, the help button) and the focus notices of its combo boxes;
// a double click on a radio button or a list item of a flagged item is taken as OK. True when
// the command is answered here.
bool CQvDialog::HandleKitCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == 0xE146) {
    OnHelp();
    return true;
  }
  if (LOWORD(wParam) == IDHELP && !lParam) {
    DWORD id = ::GetWindowContextHelpId(m_hWnd);
    if (id && id != static_cast<DWORD>(-1)) WinHelp(id, HELP_CONTEXT);
    return true;
  }
  auto from = reinterpret_cast<HWND>(lParam);
  WORD code = HIWORD(wParam);
  // Takes the part for combo boxes that WndProc leaves out. The result stays false, so the
  // notification still reaches the dialog's other handlers.
  if (from && pel::qvkit::IsComboBox(from)) {
    CQvDlgItem* item = ItemFromWindow(from);
    if (code == CBN_KILLFOCUS) {
      HWND now = ::GetFocus();
      if (!FromWindow(now) && !CQvDlgItem::FromHandle(now)) QvSetFocusItem(nullptr);
      ::SendMessageA(::GetParent(from), QVN_KILLFOCUS, LOWORD(wParam), 0);
      if (item) item->SaveImeState(from);
    } else if (code == CBN_SETFOCUS && item) {
      QvSetFocusItem(item);
      ::SendMessageA(::GetParent(from), QVN_SETFOCUS, LOWORD(wParam), 0);
      item->ApplyImeMode(from);
    }
  } else if (CQvDlgItem* item = FindItem(LOWORD(wParam)); item && (item->flags_ & 1)) {
    bool radio = (CodeOf(item) & DLGC_RADIOBUTTON) && code == BN_DOUBLECLICKED;
    // Notification codes are shared between control classes, so the code alone does not prove a
    // double click; the kind of control is checked with it.
    IQvCtrl* ctrl = from ? QvFindCtrlByHwnd(from) : nullptr;
    bool list = code == LBN_DBLCLK && from && (pel::qvkit::IsListBox(from) || (ctrl && ctrl->GetInputKind() == 4));
    // Posted, not sent, so the control finishes handling the double click before the dialog acts
    // on OK.
    if (radio || list) ::PostMessageA(m_hWnd, WM_COMMAND, IDOK, 0);
  }
  return false;
}

// A mouse message goes to the windowless item holding the capture, else to the one under the
// pointer (enabled and visible first); a right press also asks it for its context menu.
bool CQvDialog::RouteMouseToItem(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Read as signed values, since a captured mouse can lie left of or above the dialog.
  int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
  CQvDlgItem* target = capture_ && ::GetCapture() == m_hWnd ? capture_ : nullptr;
  // Filter 7 passes over items the mouse goes through; if that finds nothing, filter 3 accepts
  // them as well.
  if (!target) target = HitTestItem(x, y, 7);
  if (!target) target = HitTestItem(x, y, 3);
  if (target && !target->GetSafeHwnd()) {
    if (msg == WM_RBUTTONDOWN) {
      POINT p{x, y};
      ::ClientToScreen(m_hWnd, &p);
      target->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_hWnd), MAKELPARAM(p.x, p.y));
    }
    *result = target->SendMessage(msg, wParam, lParam);
    return true;
  }
  return false;
}

// The focus coming back to the dialog goes to the item it remembers, or stays with the dialog
// window while a windowless item holds it. True when the default handling must not run.
bool CQvDialog::RestoreItemFocus(UINT msg, WPARAM wParam) {
  if (msg == WM_SETFOCUS) {
    if (CQvDlgItem* r = rememberedFocus_) {
      // Cleared first because giving focus to a windowless item can bring WM_SETFOCUS back to this
      // dialog, which would find the same item again.
      rememberedFocus_ = nullptr;
      r->SetFocus();
      return true;
    }
    // A windowless item holds the focus through the dialog window: the layer's own restore
    // would hand it to the last focused child window instead.
    return HoldsWindowlessFocus();
  }
  if (LOWORD(wParam) != WA_INACTIVE && (HoldsWindowlessFocus() || (rememberedFocus_ && !rememberedFocus_->GetSafeHwnd()))) {
    // Moving the real focus to the dialog raises WM_SETFOCUS, which does the restoring; if it is
    // already there, no message would come, so the item is restored directly.
    if (::GetFocus() != m_hWnd) ::SetFocus(m_hWnd);
    else if (CQvDlgItem* r = rememberedFocus_) rememberedFocus_ = nullptr, r->SetFocus();
    return true;
  }
  return false;
}

LRESULT CQvDialog::HandleKillFocus(WPARAM wParam, LPARAM lParam) {
  LRESULT r = CDialog::WindowProc(WM_KILLFOCUS, wParam, lParam);
  auto to = reinterpret_cast<HWND>(wParam);
  // A focus change within the kit is left to the receiving window. Only a move to a window outside
  // it clears the focus item, and only if that item is ours.
  if (!FromWindow(to) && !CQvDlgItem::FromHandle(to)) {
    CQvDlgItem* focus = QvGetFocusItem();
    if (focus && focus->dialog_ == this) QvSetFocusItem(nullptr);
  }
  // An item may not go on holding the mouse once the dialog has lost the focus.
  if (capture_) {
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    capture_ = nullptr;
  }
  return r;
}

// The next or previous tab stop among the items, the parent's turn at the ends of a child
// dialog, or the item a window stands for.
LRESULT CQvDialog::HandleNextDlgCtl(WPARAM wParam, LPARAM lParam) {
  // A nonzero low word means wParam is a window handle; otherwise wParam is a direction, where
  // nonzero means backwards.
  if (LOWORD(lParam)) {
    if (CQvDlgItem* i = ItemFromWindow(reinterpret_cast<HWND>(wParam))) QvGotoDlgCtrl(i);
    return 0;
  }
  CQvDlgItem* focus = QvGetFocusItem();
  if (focus && focus->dialog_ == this) {
    CQvDlgItem* from = rememberedFocus_ ? rememberedFocus_ : focus;
    CQvDlgItem* i = from;
    do i = wParam ? i->prev_ : i->next_;
    while (i && !(i->GetWindowLong(GWL_STYLE) & WS_TABSTOP));
    if (!i) {
      if (GetStyle() & WS_CHILD) return ::SendMessageA(::GetParent(m_hWnd), WM_NEXTDLGCTL, wParam, lParam);
      i = wParam ? last_ : first_;
    }
    if (i) QvGotoDlgCtrl(i);
  } else if (CQvDlgItem* i = wParam ? last_ : first_) {
    QvGotoDlgCtrl(i);
  }
  return 0;
}

// The default push button moves: the old one loses the default look unless it holds the
// focus, the new one takes it.
LRESULT CQvDialog::HandleSetDefId(WPARAM wParam) {
  int id = static_cast<int>(wParam);
  if (id == defaultId_) return 1;
  CQvDlgItem* focus = QvGetFocusItem();
  CQvDlgItem* current = FindItem(defaultId_);
  // When the focused item is the current default button, both looks stay as they are and only the
  // id changes.
  if (!(focus && focus->dialog_ == this && focus == current)) {
    if (current && (CodeOf(current) & DLGC_BUTTON) && (CodeOf(current) & DLGC_DEFPUSHBUTTON))
      current->SendMessage(BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    CQvDlgItem* next = FindItem(id);
    if (next && (CodeOf(next) & DLGC_BUTTON) && (CodeOf(next) & DLGC_UNDEFPUSHBUTTON))
      next->SendMessage(BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  }
  // Stored last, because the search for the old button above needs the previous id.
  defaultId_ = id;
  return 1;
}

LRESULT CQvDialog::HandleParentNotify(WPARAM wParam, LPARAM lParam) {
  LRESULT r = CDialog::WindowProc(WM_PARENTNOTIFY, wParam, lParam);
  auto child = reinterpret_cast<HWND>(lParam);
  // The low word is the event and the high word the child's id. A window already known as an item
  // of this dialog is skipped.
  if (LOWORD(wParam) == WM_CREATE && child && !ItemFromWindow(child)) {
    // A window made later: an item left without a window takes it, else a new one.
    CQvDlgItemWindow* item = nullptr;
    for (CQvDlgItem* i = first_; i && !item; i = i->next_)
      if ((i->setup_ & 0x80) && !i->GetSafeHwnd()) item = dynamic_cast<CQvDlgItemWindow*>(i);
    if (item) {
      // Clearing the mark makes the item visible again to FindItem and the tab order.
      item->setup_ &= ~0x80;
      if (HIWORD(wParam)) item->id_ = HIWORD(wParam);
    } else {
      item = new CQvDlgItemWindow(this, HIWORD(wParam), 0, nullptr);
      AppendItem(item);
    }
    item->Attach(child);
  }
  return r;
}

// The caption's help button: context-help mode while the layer runs the command.
LRESULT CQvDialog::RunContextHelpCommand(WPARAM wParam, LPARAM lParam) {
  // OnHelp and OnContextMenu read this flag from the top dialog. It is reset on the exception path
  // too, or later help requests would still be taken for pointer help.
  contextHelpMode_ = TRUE;
  LRESULT r = 0;
  try {
    r = CDialog::WindowProc(WM_SYSCOMMAND, wParam, lParam);
  } catch (...) {
    contextHelpMode_ = FALSE;
    throw;
  }
  contextHelpMode_ = FALSE;
  return r;
}

// The dialog's message switch. A case that returns ends the message there; one that breaks lets it
// go on through the colour test to the base class.
LRESULT CQvDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Tested outside the switch because a registered message number is known only at run time and
  // cannot be a case label.
  if (msg == QvDialogItemMessage()) return DescribeItem(wParam, reinterpret_cast<RECT*>(lParam));
  LRESULT result = 0;
  switch (msg) {
    case QVN_KILLFOCUS: case QVN_SETFOCUS:
      return 0;
    case WM_INITDIALOG:
      return HandleInitDialog(wParam, lParam);
    case WM_SETFONT:
      font_ = reinterpret_cast<HFONT>(wParam);
      break;
    case WM_COMMAND:
      if (HandleKitCommand(wParam, lParam)) return 0;
      break;
    case WM_KEYDOWN: case WM_KEYUP: {
      CQvDlgItem* focus = QvGetFocusItem();
      // The dialog window receives the keys while a windowless item has the focus, so they are
      // passed on to that item.
      if (focus && focus->dialog_ == this && !focus->GetSafeHwnd() && Usable(focus)) return focus->SendMessage(msg, wParam, lParam);
      break;
    }
    case WM_MOUSEMOVE: case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: case WM_MBUTTONDOWN:
    case WM_MBUTTONUP: case WM_MBUTTONDBLCLK:
      if (RouteMouseToItem(msg, wParam, lParam, &result)) return result;
      break;
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT&, const RECT& area) { PaintWindowlessItems(dc, area); });
      return 0;
    case WM_SETFOCUS: case WM_ACTIVATE:
      if (RestoreItemFocus(msg, wParam)) return 0;
      break;
    case WM_KILLFOCUS:
      return HandleKillFocus(wParam, lParam);
    case WM_NEXTDLGCTL:
      return HandleNextDlgCtl(wParam, lParam);
    case DM_GETDEFID:
      // The same layout HandleDialogKey expects when a page asks its parent for the default id.
      return MAKELRESULT(defaultId_, DC_HASDEFID);
    case DM_SETDEFID:
      return HandleSetDefId(wParam);
    case WM_HELP:
      OnHelp();
      return TRUE;
    case WM_ENABLE:
      if (tooltip_) {
        ::EnableWindow(tooltip_, static_cast<BOOL>(wParam));
        ::SendMessageA(tooltip_, TTM_ACTIVATE, wParam, 0);
      }
      break;
    case WM_PALETTECHANGED: {
      LRESULT r = CDialog::WindowProc(msg, wParam, lParam);
      SendMessageToDescendants(msg, wParam, lParam, FALSE);
      return r;
    }
    case WM_CONTEXTMENU:
      if (OnContextMenu(reinterpret_cast<HWND>(wParam), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) return 0;
      break;
    case WM_PARENTNOTIFY:
      return HandleParentNotify(wParam, lParam);
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of wParam internally, so they are masked off before the
      // comparison.
      if ((wParam & 0xFFF0) >= 0xF180 && (wParam & 0xFFF0) <= 0xF18F) return RunContextHelpCommand(wParam, lParam);
      break;
    case WM_DESTROY:
      // The outside controls close while their windows still exist.
      framekit::ReleaseContainer(m_hWnd);
      break;
    case WM_NCDESTROY: {
      framekit::ReleaseContainer(m_hWnd);
      // Runs before the base class, which lets go of the window handle that the cleanup still
      // needs.
      OnNcDestroy();
      return CDialog::WindowProc(msg, wParam, lParam);
    }
  }
  if (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORMSGBOX + CTLCOLOR_STATIC) {
    CQvDlgItem* item = ItemFromWindow(reinterpret_cast<HWND>(lParam));
    // The dialog's own handle is left out: CtlColorItem uses it when asking for a windowless item,
    // and that request must reach the base class.
    if (item && reinterpret_cast<HWND>(lParam) != m_hWnd) return reinterpret_cast<LRESULT>(CtlColorItem(reinterpret_cast<HDC>(wParam), item, msg - WM_CTLCOLORMSGBOX));
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}
