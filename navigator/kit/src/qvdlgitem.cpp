// Dialog items: the common interface, the item of a child window with its subclassing, data
// exchange bindings and the input-method modes.
#include <cstring>

#include "qvkit/qvctrl.h"
#include "qvkit/qvdialog.h"
#include "qvkit/qvmap.h"
#include "win32/codepage.h"

namespace {

using ItemMap = CQvHashMap<HWND, CQvDlgItemWindow*, CQvHandleTraits<HWND>>;
// Ties a window to its item: Attach adds the entry, the item's destructor removes it, and WndProc
// and FromHandle read it. As a static inside the function, the map is built on first use.
ItemMap& DlgItemMap() {
  static ItemMap map;
  return map;
}

// The item that holds the focus in the kit's own sense. It is kept apart from ::GetFocus because a
// windowless item has no handle that Windows could report. The pointer does not own the item; the
// item's destructor clears it.
CQvDlgItem* g_focusItem = nullptr;
// Bit 31 says the input method is open and the lower 31 bits are the conversion mode, so
// 0x80010001 is open with mode 0x10001, and the initial 1 is closed.
DWORD g_imeState = 1;
// Fallback input context that ApplyImeMode lends to a window without one; while null, it is
// fetched from that window's parent.
HIMC g_dialogContext = nullptr;

// The four stand-ins of SetWindowPos's special handles.
struct SpecialItem : CQvDlgItemWindow {
  // These items have neither dialog nor window. MoveItemAfter compares their addresses to
  // recognise a position in the order.
  SpecialItem() : CQvDlgItemWindow(nullptr, 0, 0, nullptr) {}
};
SpecialItem g_special[4];

bool IsClass(HWND hwnd, const char* cls) {
  // Zeroed first, so a failed GetClassNameA leaves an empty name that matches none of the classes
  // asked for.
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  return _stricmp(name, cls) == 0;
}

// Tells Attach which windows keep their input mode although they have no context yet; other
// windows without a context are put in mode 3.
bool IsTextInput(HWND hwnd) {
  if (IsClass(hwnd, "ComboBox") || IsClass(hwnd, "Edit") || IsClass(hwnd, "SysTreeView32") ||
      IsClass(hwnd, "SysListView32"))
    return true;
  IQvCtrl* ctrl = QvFindCtrlByHwnd(hwnd);
  return ctrl && ctrl->GetInputKind() == 2;
}

}  // namespace

DWORD QvGetImeState() { return g_imeState; }

// Sets the remembered state without touching a window; an item whose mode falls back on that state
// picks it up at its next ApplyImeMode. Mode 5 gives low[1], stored as 0x80020001, and mode 105
// gives high[1], stored as 0x80070001. Modes outside both ranges store 1, which is closed.
void QvSetDefaultImeState(int mode) {
  static const DWORD low[] = {0x10001, 0x20001, 0x40001, 0x30001, 0x50001};
  static const DWORD high[] = {0x60001, 0x70001, 0x90001, 0x80001, 0xA0001};
  if (mode >= 4 && mode <= 8) g_imeState = low[mode - 4] | 0x80000000;
  else if (mode >= 104 && mode <= 108) g_imeState = high[mode - 104] | 0x80000000;
  else g_imeState = 1;
}

namespace pel::qvkit {
void SetDialogInputContext(HIMC context) { g_dialogContext = context; }
HIMC DialogInputContext() { return g_dialogContext; }
bool IsComboBox(HWND hwnd) { return hwnd && IsClass(hwnd, "ComboBox"); }
bool IsListBox(HWND hwnd) { return hwnd && IsClass(hwnd, "ListBox"); }
}  // namespace pel::qvkit

CQvDlgItem* QvGetFocusItem() { return g_focusItem; }

// A bare exchange that sends no messages. QvSetFocusItem builds the notices and the default button
// handling on top of it.
CQvDlgItem* QvSwapFocusItem(CQvDlgItem* item) {
  CQvDlgItem* previous = g_focusItem;
  g_focusItem = item;
  return previous;
}

// ---- the interface

CQvDlgItem::CQvDlgItem(CQvDialog* dialog, DWORD id, WORD imeMode) : id_(id), imeMode_(imeMode), dialog_(dialog) {}

// Clears the bound reference and the focus pointer so neither dangles. The focus is cleared
// directly, since QvSetFocusItem would send messages to the item being destroyed.
CQvDlgItem::~CQvDlgItem() {
  if (ref_) ref_->item = nullptr;
  if (g_focusItem == this) g_focusItem = nullptr;
  Unlink();
}

BOOL CQvDlgItem::AttachWindow() {
  switch (GetDlgCtrlID()) {
    case IDOK: SetContextHelpId(0xB95ED581); break;
    case IDCANCEL: SetContextHelpId(0xB95ED582); break;
    case IDHELP: SetContextHelpId(0xB95ED583); break;
  }
  setup_ |= 1;
  return TRUE;
}

// The item must come from the heap, and the caller may not use it afterwards.
int CQvDlgItem::Delete() {
  delete this;
  return 1;
}

// The special handles are the small integers 0, 1, -1 and -2 cast to a window handle, hence the
// comparison as integers. A null handle equals HWND_TOP and so gives an item, not null.
CQvDlgItem* CQvDlgItem::Special(HWND which) {
  intptr_t v = reinterpret_cast<intptr_t>(which);
  if (v == 0) return &g_special[0];
  if (v == 1) return &g_special[1];
  if (v == -1) return &g_special[2];
  if (v == -2) return &g_special[3];
  return nullptr;
}

// Because a null handle yields a special item, a caller that needs a real window must rule null
// out itself, as ItemFromWindow does.
CQvDlgItem* CQvDlgItem::FromHandle(HWND hwnd) {
  if (CQvDlgItem* s = Special(hwnd)) return s;
  CQvDlgItemWindow* item = nullptr;
  return DlgItemMap().Lookup(hwnd, item) ? item : nullptr;
}

// Closes the gap in the dialog's list but leaves dialog_ set. The comparisons with first_ and
// last_ keep an item that was never listed from changing the ends, and clearing the links makes a
// second call harmless.
void CQvDlgItem::Unlink() {
  if (!dialog_) {
    prev_ = next_ = nullptr;
    return;
  }
  if (prev_) prev_->next_ = next_;
  else if (dialog_->first_ == this) dialog_->first_ = next_;
  if (next_) next_->prev_ = prev_;
  else if (dialog_->last_ == this) dialog_->last_ = prev_;
  prev_ = next_ = nullptr;
}

void CQvDlgItem::AttachToDialog(HWND parent, int id) {
  CQvDialog* dlg = CQvDialog::FromWindow(parent);
  // Must come before dialog_ changes, because Unlink repairs the ends of the list that dialog_
  // points to.
  Unlink();
  dialog_ = dlg;
  id_ = static_cast<DWORD>(id);
  if (dlg) dlg->AppendItem(this);
}

namespace {
// Text data of an extension record: a string resource, a counted text, or a terminated one
// (length 0: the terminator ends it, within the `avail` bytes that can be read). Returns the
// bytes used; the text goes to `out` (ANSI) or `wide`.
DWORD ExtensionText(DWORD length, DWORD avail, const BYTE* data, bool utf16, std::string* out, std::u16string* wide) {
  WORD first = 0, second = 0;
  if (avail >= 4) memcpy(&first, data, 2), memcpy(&second, data + 2, 2);
  // A first word of 0xFFFF makes the second word a string resource id: the bytes FF FF 64 00 load
  // string 100. With a length of 0 such a record uses 4 bytes.
  if (avail >= 4 && first == 0xFFFF) {
    char buffer[1024];
    int n = LoadStringA(AfxGetResourceHandle(), second, buffer, sizeof buffer);
    if (utf16) *wide = pel::cp932::ToUtf16(std::string(buffer, n)).value_or(u"");
    else out->assign(buffer, n);
    return length ? length : 4;
  }
  if (!utf16) {
    // A last byte that is not zero means the count alone ends the text: length 3 with "abc" takes
    // all three bytes. Length 4 with "abc" and its zero goes on to the terminated case below.
    if (length && data[length - 1]) {
      out->assign(reinterpret_cast<const char*>(data), length);
      return length;
    }
    // Terminated: a length of 0 leaves the text's own end to say how far the record goes.
    size_t n = strnlen(reinterpret_cast<const char*>(data), avail);
    out->assign(reinterpret_cast<const char*>(data), n);
    return length ? length : static_cast<DWORD>(n + 1);
  }
  size_t chars = length / 2;
  // A length of 1 holds no whole UTF-16 unit, and at(chars - 1) would then index before the data.
  if (length && !chars) return length;
  auto at = [&](size_t i) {
    char16_t c;
    // Copied bytewise because the record need not be aligned for 16-bit reads.
    memcpy(&c, data + i * 2, 2);
    return c;
  };
  if (length && at(chars - 1)) {
    for (size_t i = 0; i < chars; ++i) wide->push_back(at(i));
    return length;
  }
  size_t bound = length ? chars : avail / 2;
  size_t n = 0;
  while (n < bound && at(n)) wide->push_back(at(n)), ++n;
  return length ? length : static_cast<DWORD>((n + 1) * 2);
}
}  // namespace

// Applies one record and returns the bytes it used. The bound matters when the length is 0, where
// a text record is measured by its terminator. Fixed-size kinds skip a record that is too short
// but still return its length.
DWORD CQvDlgItem::ApplyExtension(WORD kind, DWORD length, const BYTE* data, DWORD bound) {
  DWORD avail = length ? length : bound;
  std::string text;
  std::u16string wide;
  DWORD a = 0, b = 0;
  switch (kind) {
    case 0xC000:
      if (length >= 2) memcpy(&imeMode_, data, 2);
      return length;
    case 0xC001:
      if (length >= 4) memcpy(&a, data, 4), SetContextHelpId(a);
      return length;
    case 0xC002: case 0xC004: case 0xC005: {
      DWORD used = ExtensionText(length, avail, data, false, &text, nullptr);
      if (kind == 0xC002) SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      else if (kind == 0xC004) SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
      else SetToolTipText(text.c_str(), FALSE);
      return used;
    }
    case 0xC009: {
      DWORD used = ExtensionText(length, avail, data, true, nullptr, &wide);
      SendMessage(0x0500, 0, reinterpret_cast<LPARAM>(wide.c_str()));
      return used;
    }
    case 0xC003:
      if (length == 4) {
        WORD w1, w2;
        memcpy(&w1, data, 2), memcpy(&w2, data + 2, 2);
        SendMessage(BM_SETIMAGE, w1, w2);
      }
      return length;
    case 0xC006: case 0xC007:
      if (length >= 8) {
        memcpy(&a, data, 4), memcpy(&b, data + 4, 4);
        // The first value holds the style bits to remove, the second those to add.
        if (kind == 0xC006) ModifyStyle(a, b, 0);
        else ModifyStyleEx(a, b, 0);
      }
      return length;
    case 0xC008:
      if (length >= 4) {
        WORD on, off;
        memcpy(&on, data, 2), memcpy(&off, data + 2, 2);
        // Removal comes last, so a bit in both words ends up clear: flags 0 with on 3 and off 1
        // gives 2.
        flags_ = static_cast<WORD>((flags_ | on) & ~off);
      }
      return length;
  }
  return length;
}

void CQvDlgItem::SetToolTipText(LPCSTR text, BOOL centred) {
  // The text is kept in the item even when there is no dialog or tooltip, and lpszText points into
  // this copy, not into the caller's buffer.
  tip_ = text ? text : "";
  HWND tooltip = dialog_ ? dialog_->GetToolTip() : nullptr;
  if (!tooltip) return;
  TOOLINFOA info{};
  info.cbSize = TTTOOLINFOA_V1_SIZE;  // the first version's record (40 bytes with 32-bit pointers)
  info.hwnd = dialog_->m_hWnd;
  info.lpszText = const_cast<LPSTR>(tip_.c_str());
  GetToolInfo(&info);
  if (centred) info.uFlags |= TTF_CENTERTIP;
  ::SendMessageA(tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

// Brings the input method into the state the item asks for when it gets the focus. Modes 200 to
// 299 act as the mode 200 lower and also remember the conversion: 205 becomes 5, sets 0x20001 and
// stores 0x80020001 in g_imeState.
void CQvDlgItem::ApplyImeMode(HWND window) {
  if (!window) return;
  HWND focus = ::GetFocus();
  // In a compound control the focus sits in an inner window, and that window's context is the one
  // that counts.
  if (focus && IsChild(window, focus)) window = focus;
  HIMC context = ImmGetContext(window);
  // Mode 3 wants no input method, so a missing context is left missing.
  if (!context && imeMode_ != 3) {
    if (!g_dialogContext) {
      HWND up = GetParent(window);
      g_dialogContext = up ? ImmGetContext(up) : nullptr;
    }
    if (g_dialogContext) ImmAssociateContext(window, g_dialogContext), context = ImmGetContext(window);
  }
  int m = imeMode_;
  bool remember = m >= 200 && m < 300;
  if (remember) m -= 200;
  auto conversion = [&](DWORD mode) {
    if (context) ImmSetConversionStatus(context, mode, 0), ImmSetOpenStatus(context, TRUE);
    if (remember) g_imeState = mode | 0x80000000;
  };
  static const DWORD low[] = {0x10001, 0x20001, 0x40001, 0x30001, 0x50001};
  static const DWORD high[] = {0x60001, 0x70001, 0x90001, 0x80001, 0xA0001};
  if (m == 1) {
    if (context) ImmSetOpenStatus(context, TRUE);
  } else if (m == 2) {
    if (context) ImmSetOpenStatus(context, FALSE);
  } else if (m == 3 && !remember) {
    // Without an associated context the window takes no input method at all.
    ImmAssociateContext(window, nullptr);
  } else if (m >= 4 && m <= 8) {
    conversion(low[m - 4]);
  } else if (m >= 104 && m <= 108) {
    conversion(high[m - 104]);
  } else if (m != 3) {
    // The remaining modes, 0 among them, take over the shared state, so the setting follows the
    // user from field to field. SaveImeState is the other half.
    if (context) {
      ImmSetOpenStatus(context, (g_imeState & 0x80000000) != 0);
      ImmSetConversionStatus(context, g_imeState & 0x7FFFFFFF, 0);
    }
  }
  if (context) ImmReleaseContext(window, context);
}

void CQvDlgItem::SaveImeState(HWND window) {
  // An item with a mode of its own must not overwrite the state shared by the mode 0 items.
  if (!window || !IsWindow(window) || imeMode_ != 0) return;
  HIMC context = ImmGetContext(window);
  if (!context) return;
  DWORD conversion = 0, sentence = 0;
  ImmGetConversionStatus(context, &conversion, &sentence);
  g_imeState = conversion | (ImmGetOpenStatus(context) ? 0x80000000 : 0);
  ImmReleaseContext(window, context);
}

// ---- the item of a child window

CQvDlgItemWindow::CQvDlgItemWindow(CQvDialog* dialog, DWORD id, WORD imeMode, CWnd* created)
    : CQvDlgItem(dialog, id, imeMode), created_(created) {}

CQvDlgItemWindow::~CQvDlgItemWindow() {
  if (created_) {
    // Detaching first keeps the CWnd destructor from destroying a window that is still alive.
    if (created_->m_hWnd && IsWindow(created_->m_hWnd)) created_->Detach();
    delete created_;
    created_ = nullptr;
  }
  if (hwnd_) DlgItemMap().RemoveKey(hwnd_);
}

// Finds the control by id in the dialog and takes it over. When none is found, the item is marked
// 0x80, which FindItem and the tab order skip and HandleParentNotify may later fill with a new
// window.
BOOL CQvDlgItemWindow::AttachWindow() {
  HWND dlg = dialog_ ? dialog_->m_hWnd : nullptr;
  HWND found = dlg ? ::GetDlgItem(dlg, static_cast<int>(id_)) : nullptr;
  // Compared as a WORD so that an id stored as 0xFFFF and one stored as 0xFFFFFFFF both count as
  // -1.
  if (found && static_cast<WORD>(id_) == 0xFFFF) {
    // Several controls may carry -1: each item takes the next one without an item.
    while (found && (static_cast<WORD>(::GetDlgCtrlID(found)) != 0xFFFF || CQvDlgItem::FromHandle(found)))
      found = GetWindow(found, GW_HWNDNEXT);
  }
  if (!found) {
    setup_ |= 0x80;  // dead: deleted once the init data ran
    return FALSE;
  }
  Attach(found);
  return CQvDlgItem::AttachWindow();
}

void CQvDlgItemWindow::Attach(HWND hwnd) {
  hwnd_ = hwnd;
  // The CWnd subclasses before the kit does, so WndProc sees each message first and oldProc_ leads
  // on to the CWnd's procedure.
  if (created_ && !created_->m_hWnd) created_->SubclassWindow(hwnd);
  oldProc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WndProc)));
  HIMC context = ImmGetContext(hwnd);
  if (!context && !IsTextInput(hwnd)) imeMode_ = 3;
  if (context) ImmReleaseContext(hwnd, context);
  DlgItemMap().SetAt(hwnd, this);
}

// The point is in the dialog's client coordinates, the same as a child's rcNormalPosition.
// PtInRect leaves out the right and bottom edges.
BOOL CQvDlgItemWindow::HitTest(int x, int y) {
  if (!::IsWindowVisible(hwnd_)) return FALSE;
  WINDOWPLACEMENT p{};
  p.length = sizeof p;
  ::GetWindowPlacement(hwnd_, &p);
  POINT pt{x, y};
  return PtInRect(&p.rcNormalPosition, pt);
}

void CQvDlgItemWindow::GetToolInfo(TOOLINFOA* info) {
  info->uFlags |= TTF_IDISHWND;
  info->uId = reinterpret_cast<UINT_PTR>(hwnd_);
}

// The first single ampersand decides. In "Save && &Close" the doubled one is skipped and C is
// compared. Both bytes of a two-byte character are stepped over, and an ampersand at the very end
// is ignored.
BOOL QvTextMatchesMnemonic(const char* s, const MSG* msg) {
  size_t n = strlen(s);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    if (s[i] != '&') continue;
    if (s[i + 1] == '&') {
      ++i;
      continue;
    }
    // The low byte is the virtual key and the high byte the shift state, so comparing low bytes
    // makes 'c' match 'C'. A result of -1 means no key types the character.
    SHORT a = VkKeyScanA(s[i + 1]), b = VkKeyScanA(static_cast<char>(msg->wParam));
    return a != -1 && LOBYTE(a) == LOBYTE(b);
  }
  return FALSE;
}

BOOL CQvDlgItemWindow::MatchesMnemonic(const MSG* msg) {
  CString text;
  GetWindowText(text);
  return QvTextMatchesMnemonic(text, msg);
}

void CQvDlgItemWindow::GetWindowText(CString& out) {
  int n = ::GetWindowTextLengthA(hwnd_);
  char* p = out.GetBuffer(n + 1);
  int got = ::GetWindowTextA(hwnd_, p, n + 1);
  // The real count is used because GetWindowTextLengthA may report more than the text holds.
  out.ReleaseBuffer(got);
}

CQvDlgItem* CQvDlgItemWindow::SetFocus() {
  // Read beforehand, since ::SetFocus runs WndProc before it returns and that changes g_focusItem.
  CQvDlgItem* previous = g_focusItem;
  ::SetFocus(hwnd_);
  return previous;
}

BOOL CQvDlgItemWindow::SetWindowPos(CQvDlgItem* after, int x, int y, int cx, int cy, UINT flags) {
  // The order is carried out in the dialog's item list, which also holds windowless items; the
  // window call then only moves and sizes.
  if (!(flags & SWP_NOZORDER)) {
    if (dialog_) dialog_->MoveItemAfter(this, after);
    flags |= SWP_NOZORDER;
  }
  return ::SetWindowPos(hwnd_, nullptr, x, y, cx, cy, flags);
}

namespace {
// Removes before it adds, so a bit in both masks ends up set: 5 without 4 and with 2 gives 3.
// Returns FALSE when nothing changes, and with flags of 0 skips the SetWindowPos that would
// refresh the frame.
BOOL ModifyStyleOf(HWND h, int index, DWORD remove, DWORD add, UINT flags) {
  DWORD old = static_cast<DWORD>(GetWindowLongA(h, index)), now = (old & ~remove) | add;
  if (now == old) return FALSE;
  SetWindowLongA(h, index, static_cast<LONG>(now));
  if (flags) ::SetWindowPos(h, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}
}  // namespace

BOOL CQvDlgItemWindow::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  return ModifyStyleOf(hwnd_, GWL_STYLE, remove, add, flags);
}

BOOL CQvDlgItemWindow::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyStyleOf(hwnd_, GWL_EXSTYLE, remove, add, flags);
}

BOOL CQvDlgItemWindow::CreateEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                                HWND parent, UINT id, LPVOID param) {
  AttachToDialog(parent, static_cast<int>(id));
  HWND h = CreateWindowExA(exStyle, cls, title, style, x, y, cx, cy, parent,
                           reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), AfxGetInstanceHandle(), param);
  if (!h) return FALSE;
  Attach(h);
  return TRUE;
}

// Every attached window's messages pass here. Focus changes are handled before the old procedure
// runs, the item order after it. A combo box is left out because its inner window can hold the
// focus; HandleKitCommand follows its notifications instead.
LRESULT CALLBACK CQvDlgItemWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CQvDlgItemWindow* item = nullptr;
  if (!DlgItemMap().Lookup(hwnd, item)) return DefWindowProcA(hwnd, msg, wParam, lParam);
  bool combo = pel::qvkit::IsComboBox(hwnd);
  // True when the window is a nested kit dialog, which leaves becoming the focus item to the items
  // inside it.
  bool kitDialog = CQvDialog::FromWindow(hwnd) != nullptr;
  HWND parent = GetParent(hwnd);
  if (msg == WM_SETFOCUS && !kitDialog && !combo) {
    QvSetFocusItem(item);
    if (parent) ::SendMessageA(parent, QVN_SETFOCUS, item->GetDlgCtrlID(), 0);
    item->ApplyImeMode(hwnd);
  } else if (msg == WM_KILLFOCUS && !combo) {
    auto to = reinterpret_cast<HWND>(wParam);
    // When the focus goes to another kit window, that window sets the focus item itself.
    if (!CQvDialog::FromWindow(to) && !CQvDlgItem::FromHandle(to)) QvSetFocusItem(nullptr);
    if (!kitDialog) {
      if (parent) ::SendMessageA(parent, QVN_KILLFOCUS, item->GetDlgCtrlID(), 0);
      item->SaveImeState(hwnd);
    }
  }
  WNDPROC old = item->oldProc_;
  LRESULT r = old ? CallWindowProcA(old, hwnd, msg, wParam, lParam) : DefWindowProcA(hwnd, msg, wParam, lParam);
  if (msg == WM_WINDOWPOSCHANGED && lParam) {
    auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    CQvDialog* dlg = item->dialog_;
    if (dlg && DlgItemMap().Lookup(hwnd, item) && !(pos->flags & SWP_NOZORDER)) {
      intptr_t after = reinterpret_cast<intptr_t>(pos->hwndInsertAfter);
      // Windowless items take no part in the window order, so the tests below look for the nearest
      // neighbour that has a window.
      auto windowed = [](CQvDlgItem* i) { return i->GetSafeHwnd() != nullptr; };
      // The item moves to the front only if one with a window stands before it; otherwise it is
      // already the top window and its place among windowless items is kept.
      if (after == 0 || after == -1 || after == -2) {
        for (CQvDlgItem* i = item->prev_; i; i = i->prev_)
          if (windowed(i)) {
            dlg->MoveItemAfter(item, CQvDlgItem::Special(HWND_TOP));
            break;
          }
      } else if (after == 1) {
        for (CQvDlgItem* i = item->next_; i; i = i->next_)
          if (windowed(i)) {
            dlg->MoveItemAfter(item, CQvDlgItem::Special(HWND_BOTTOM));
            break;
          }
      } else if (CQvDlgItem* other = CQvDlgItem::FromHandle(pos->hwndInsertAfter)) {
        // Take the list A, W, B with W windowless: when B is placed after A, the next windowed
        // item after A is already B, so W keeps its place.
        CQvDlgItem* firstAfter = other->next_;
        while (firstAfter && !windowed(firstAfter)) firstAfter = firstAfter->next_;
        if (firstAfter != item) dlg->MoveItemAfter(item, other);
      }
    }
  }
  // The fresh lookup tells whether the item still exists after the old procedure ran. A windowed
  // item ends with its window.
  if (msg == WM_NCDESTROY && DlgItemMap().Lookup(hwnd, item)) delete item;
  return r;
}

// ---- data exchange and focus

void QvDDX_ItemRef(CDataExchange* dx, int id, CQvDlgItemRef& ref) {
  // Binds once: a reference that already has an item is left alone, so repeated data exchange
  // costs nothing.
  if (ref.item || !dx) return;
  auto* dlg = CQvDialog::FromWindow(dx->m_pDlgWnd ? dx->m_pDlgWnd->m_hWnd : nullptr);
  CQvDlgItem* item = dlg ? dlg->FindItem(id) : nullptr;
  if (!item) return;
  ref.item = item;
  // The back pointer lets the item's destructor clear the reference.
  item->ref_ = &ref;
}

void QvGotoDlgCtrl(CQvDlgItem* item) {
  if (!item) return;
  // Entering an edit field selects its whole text, as the dialog keyboard convention has it.
  if (item->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) item->SendMessage(EM_SETSEL, 0, -1);
  item->SetFocus();
}
