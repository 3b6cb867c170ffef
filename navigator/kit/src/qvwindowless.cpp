/*
 * Implements dialog items that have no window of their own: labels, pictures, buttons and group
 * boxes are rectangles painted on, and driven through, the dialog's single window.
 * QvCreateWindowlessItem picks the class from a template entry, the constructor copies the entry,
 * and AttachWindow turns its dialog units into pixels once the dialog's window exists. From then
 * on messages arrive through a virtual SendMessage, change style_, state_ or the image, and
 * invalidate the item's rectangle in the dialog. Painting happens later, when Draw is called with
 * the dialog's device context. Without a dialog window the state still changes but nothing is
 * invalidated or sent.
 */
#include "qvkit/qvwindowless.h"

#include <cstring>

#include "gdi/owned.h"
#include "win32/codepage.h"
#include "win32/system.h"

namespace {

// Converts template text to code page 932 bytes, since the items keep and draw their text through
// the ANSI calls. Text that cannot be converted becomes an empty string instead of an error.
CString Narrow(const std::u16string& s) {
  auto bytes = pel::cp932::FromUtf16(s);
  return CString(bytes ? bytes->c_str() : "");
}

// The top bit of GetVersion is set on the 9x line and clear on NT systems.
bool Windows9x() { return (GetVersion() & 0x80000000) != 0; }

}  // namespace

// ---- the common part

CQvDlgItemWindowless::CQvDlgItemWindowless(CQvDialog* dialog, const QvDlgTemplateItem& item)
    : CQvDlgItem(dialog, item.id, 3), style_(item.style), exStyle_(item.exStyle), helpId_(item.helpId) {
  // A template id of -1 is 0xFFFF on the 9x systems only.
  if (static_cast<WORD>(item.id) == 0xFFFF && !item.extended) id_ = Windows9x() ? 0xFFFF : static_cast<DWORD>(-1);
  // Still in dialog units here. AttachWindow maps it to pixels, so geometry read before that is
  // not in client coordinates.
  rect_ = RECT{item.x, item.y, item.x + item.cx, item.y + item.cy};
  // Class and title are each either an ordinal or a string. The string is read only when the
  // ordinal is 0, so a nonzero ordinal leaves the matching text empty.
  classOrdinal_ = QvTemplateEntryOrdinal(item.cls);
  if (!classOrdinal_) class_ = Narrow(QvTemplateEntryText(item.cls));
  titleOrdinal_ = QvTemplateEntryOrdinal(item.title);
  if (!titleOrdinal_) text_ = Narrow(QvTemplateEntryText(item.title));
  // The creation data is copied, so the item does not depend on the template's memory afterwards.
  if (item.dataLength) data_.assign(item.data, item.data + item.dataLength);
  if (dialog && dialog->m_hWnd) font_ = dialog->font_;
}

CQvDlgItemWindowless::~CQvDlgItemWindowless() = default;

HWND CQvDlgItemWindowless::DialogWindow() const { return dialog_ ? dialog_->m_hWnd : nullptr; }

// Converts rect_ in place, so it must run once per item: a second call would scale pixels as if
// they were dialog units. The font is the dialog's own, or whatever its window reports through
// WM_GETFONT when font_ there is null.
BOOL CQvDlgItemWindowless::AttachWindow() {
  if (HWND dlg = DialogWindow()) {
    MapDialogRect(dlg, &rect_);
    font_ = dialog_->font_ ? dialog_->font_ : reinterpret_cast<HFONT>(::SendMessageA(dlg, WM_GETFONT, 0, 0));
  }
  return CQvDlgItem::AttachWindow();
}

void CQvDlgItemWindowless::Repaint(BOOL erase) {
  if (HWND dlg = DialogWindow()) ::InvalidateRect(dlg, &rect_, erase);
}

void CQvDlgItemWindowless::Draw(HDC, const RECT&) {}

// rect_ is in dialog client pixels, and so are x and y. PtInRect leaves out the right and bottom
// edges, so neighbours that share an edge never both match. A disabled item still hits; a hidden
// one does not.
BOOL CQvDlgItemWindowless::HitTest(int x, int y) {
  POINT p{x, y};
  return (style_ & WS_VISIBLE) && PtInRect(&rect_, p);
}

void CQvDlgItemWindowless::GetToolInfo(TOOLINFOA* info) {
  info->uId = id_;
  info->rect = rect_;
}

BOOL CQvDlgItemWindowless::MatchesMnemonic(const MSG* msg) { return QvTextMatchesMnemonic(text_, msg); }

LONG CQvDlgItemWindowless::GetWindowLong(int index) {
  switch (index) {
    case GWL_EXSTYLE: return static_cast<LONG>(exStyle_);
    case GWL_STYLE: return static_cast<LONG>(style_);
    case GWL_ID: return static_cast<LONG>(id_);
  }
  return 0;
}

LONG CQvDlgItemWindowless::SetWindowLong(int index, LONG value) {
  switch (index) {
    case GWL_EXSTYLE: exStyle_ = static_cast<DWORD>(value), Repaint(); break;
    case GWL_STYLE: style_ = static_cast<DWORD>(value), Repaint(); break;
    // Only the low 16 bits are kept, because WM_COMMAND carries the id in the low word of wParam:
    // 0x12345 is stored as 0x2345.
    case GWL_ID: id_ = static_cast<DWORD>(value) & 0xFFFF; break;
  }
  return 0;
}

BOOL CQvDlgItemWindowless::SetContextHelpId(DWORD id) {
  DWORD old = helpId_;
  helpId_ = id;
  return static_cast<BOOL>(old);
}

void CQvDlgItemWindowless::GetClientRect(RECT* r) { *r = RECT{0, 0, rect_.right - rect_.left, rect_.bottom - rect_.top}; }

// r is relative to the item, so it is shifted by the item's corner before it reaches the dialog.
// For an item at (10, 20), the rectangle (0, 0, 5, 5) becomes (10, 20, 15, 25). A null r means the
// whole item.
void CQvDlgItemWindowless::InvalidateRect(const RECT* r, BOOL erase) {
  HWND dlg = DialogWindow();
  if (!dlg) return;
  RECT at = r ? *r : rect_;
  if (r) OffsetRect(&at, rect_.left, rect_.top);
  ::InvalidateRect(dlg, &at, erase);
}

// max counts the terminator, and the result does not. With max 4, "hello" is copied as "hel" and 3
// is returned. A null buffer or a max of 0 or less writes nothing.
int CQvDlgItemWindowless::GetWindowText(LPSTR buffer, int max) {
  if (!buffer || max <= 0) return 0;
  int n = std::min(text_.GetLength(), max - 1);
  memcpy(buffer, static_cast<const char*>(text_), n);
  buffer[n] = 0;
  return n;
}

void CQvDlgItemWindowless::SetWindowText(LPCSTR text) {
  text_ = text ? text : "";
  Repaint();
}

// Goes through the virtual SendMessage rather than changing style_ here, so a derived class sees
// WM_ENABLE. Nothing is sent when the state already matches. The result is 1 when the item was
// enabled before the call.
BOOL CQvDlgItemWindowless::EnableWindow(BOOL enable) {
  BOOL was = !(style_ & WS_DISABLED);
  if (was != (enable != 0)) {
    SendMessage(WM_ENABLE, enable, 0);
  }
  return was;
}

// Moves the focus to this item and returns the item that had it. With no dialog window, a disabled
// dialog, or the focus already here, nothing changes and the current focus item is returned.
CQvDlgItem* CQvDlgItemWindowless::SetFocus() {
  HWND dlg = DialogWindow();
  CQvDlgItem* current = QvGetFocusItem();
  if (!dlg || !IsWindowEnabled(dlg) || current == this) return current;
  HWND had = ::GetFocus();
  // The focus item is switched first because ::SetFocus sends its messages before it returns, so
  // the dialog's handlers already find this item as the focus.
  CQvDlgItem* previous = QvSetFocusItem(this);
  if (had != dlg) {
    dialog_->rememberedFocus_ = nullptr;
    ::SetFocus(dlg);
  }
  // An item has no window that the system could notify, so its WM_SETFOCUS is sent by hand, with
  // the window that had the focus before as wParam.
  SendMessage(WM_SETFOCUS, reinterpret_cast<WPARAM>(had), 0);
  return previous;
}

BOOL CQvDlgItemWindowless::SetWindowPlacement(const WINDOWPLACEMENT* p) {
  // Only a structure with the exact length and no flags is accepted; anything else returns 0 and
  // changes nothing.
  if (!p || p->length != sizeof(WINDOWPLACEMENT) || p->flags) return 0;
  DWORD oldStyle = style_;
  RECT old = rect_;
  // There is no minimised or maximised state: a nonzero showCmd means visible, and 0 (SW_HIDE)
  // means hidden.
  style_ = p->showCmd ? style_ | WS_VISIBLE : style_ & ~WS_VISIBLE;
  rect_ = p->rcNormalPosition;
  HWND dlg = DialogWindow();
  // After a move both places need painting, the old one to uncover the dialog and the new one to
  // show the item. If only the visibility changed, one repaint is enough.
  if (dlg && !EqualRect(&old, &rect_)) {
    ::InvalidateRect(dlg, &old, TRUE);
    ::InvalidateRect(dlg, &rect_, TRUE);
  } else if (oldStyle != style_) {
    Repaint();
  }
  return 1;
}

BOOL CQvDlgItemWindowless::GetWindowPlacement(WINDOWPLACEMENT* p) {
  if (!p) return 0;
  *p = WINDOWPLACEMENT{};
  // With the length filled in and the flags zero, the result can be handed straight back to
  // SetWindowPlacement.
  p->length = sizeof(WINDOWPLACEMENT);
  p->showCmd = (style_ & WS_VISIBLE) ? SW_SHOW : 0;
  p->rcNormalPosition = rect_;
  return 1;
}

BOOL CQvDlgItemWindowless::ShowWindow(int cmd) {
  DWORD old = style_;
  style_ = cmd ? style_ | WS_VISIBLE : style_ & ~WS_VISIBLE;
  if (old != style_) Repaint();
  return 1;
}

// Follows the system call's flags, but on rect_, style_ and the dialog's item list. Once the
// z-order argument is accepted the call returns 1.
BOOL CQvDlgItemWindowless::SetWindowPos(CQvDlgItem* after, int x, int y, int cx, int cy, UINT flags) {
  if (!(flags & SWP_NOZORDER)) {
    bool special = after == CQvDlgItem::Special(HWND_TOP) || after == CQvDlgItem::Special(HWND_BOTTOM) ||
                   after == CQvDlgItem::Special(HWND_TOPMOST) || after == CQvDlgItem::Special(HWND_NOTOPMOST);
    // Apart from the special markers, after must be an item of the same dialog. The refusal comes
    // before any change, so a failed call leaves position, size and visibility as they were.
    if (!special && (!after || after->dialog_ != dialog_)) return 0;
    if (dialog_) dialog_->MoveItemAfter(this, after);
  }
  RECT old = rect_;
  // The move comes first and shifts all four edges, so the size survives SWP_NOSIZE, and the
  // resize then measures from the new corner. Moving (10, 10, 30, 20) to (50, 60) gives (50, 60,
  // 70, 70); with a size of 100 by 40 it ends as (50, 60, 150, 100).
  if (!(flags & SWP_NOMOVE)) OffsetRect(&rect_, x - rect_.left, y - rect_.top);
  if (!(flags & SWP_NOSIZE)) rect_.right = rect_.left + cx, rect_.bottom = rect_.top + cy;
  if (flags & SWP_HIDEWINDOW) style_ &= ~WS_VISIBLE;
  // Tested after SWP_HIDEWINDOW, so showing wins if both flags are given.
  if (flags & SWP_SHOWWINDOW) style_ |= WS_VISIBLE;
  HWND dlg = DialogWindow();
  if (dlg && !(flags & SWP_NOREDRAW)) {
    // The old area is invalidated only if the rectangle changed. The new one always is, which is
    // how a style change made through ModifyBits gets repainted.
    if (!EqualRect(&old, &rect_)) ::InvalidateRect(dlg, &old, TRUE);
    ::InvalidateRect(dlg, &rect_, TRUE);
  }
  return 1;
}

// Gives screen coordinates by mapping both corners. Without a dialog window the result stays in
// the coordinates of rect_.
void CQvDlgItemWindowless::GetWindowRect(RECT* r) {
  *r = rect_;
  if (HWND dlg = DialogWindow()) {
    POINT a{r->left, r->top}, b{r->right, r->bottom};
    ClientToScreen(dlg, &a);
    ClientToScreen(dlg, &b);
    *r = RECT{a.x, a.y, b.x, b.y};
  }
}

// Shared by both style words. A bit in both remove and add ends up set, because add is applied
// last. The result is 0 when nothing changed, and then nothing is repainted.
BOOL CQvDlgItemWindowless::ModifyBits(DWORD& bits, DWORD remove, DWORD add, UINT flags) {
  DWORD now = (bits & ~remove) | add;
  if (now == bits) return 0;
  bits = now;
  // 0x17 includes the no-size, no-move and no-z-order bits, so the zeros and the null item are
  // ignored and just the caller's flags take effect. With flags 0 the bits change without a
  // repaint.
  if (flags) SetWindowPos(nullptr, 0, 0, 0, 0, flags | 0x17);
  return 1;
}

BOOL CQvDlgItemWindowless::ModifyStyle(DWORD remove, DWORD add, UINT flags) { return ModifyBits(style_, remove, add, flags); }

BOOL CQvDlgItemWindowless::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  return ModifyBits(exStyle_, remove, add, flags);
}

// Sets the item up from arguments instead of a template, so everything a template may have filled
// in is reset. The rectangle is taken as pixels and must not pass through AttachWindow's mapping.
// A class given as an atom is stored as an empty name.
BOOL CQvDlgItemWindowless::CreateEx(DWORD exStyle, LPCSTR cls, LPCSTR title, DWORD style, int x, int y, int cx, int cy,
                                    HWND parent, UINT id, LPVOID) {
  AttachToDialog(parent, static_cast<int>(id));
  class_ = cls && !IS_INTRESOURCE(cls) ? cls : "";
  classOrdinal_ = 0;
  text_ = title ? title : "";
  titleOrdinal_ = 0;
  style_ = style, exStyle_ = exStyle;
  rect_ = RECT{x, y, x + cx, y + cy};
  helpId_ = 0;
  data_.clear();
  Repaint();
  return 1;
}

BOOL CQvDlgItemWindowless::DestroyWindow() {
  // The window and rectangle are copied first, because after the delete no member may be read. The
  // item must therefore have been made with new, as QvCreateWindowlessItem does, and the caller's
  // pointer is dead on return.
  HWND dlg = DialogWindow();
  RECT r = rect_;
  delete this;
  if (dlg) ::InvalidateRect(dlg, &r, TRUE);
  return 1;
}

// Stands in for a window procedure. The derived classes handle their own messages and pass the
// rest here; a message unknown here as well returns 0.
LRESULT CQvDlgItemWindowless::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND dlg = DialogWindow();
  switch (msg) {
    case WM_SETFOCUS:
      // The dialog is told by item id, since there is no window handle to pass.
      if (dlg) ::SendMessageA(dlg, QVN_SETFOCUS, id_, 0);
      ApplyImeMode(dlg);
      return 0;
    case WM_KILLFOCUS:
      if (dlg) ::SendMessageA(dlg, QVN_KILLFOCUS, id_, 0);
      SaveImeState(dlg);
      return 0;
    case WM_ENABLE: {
      DWORD old = style_;
      style_ = wParam ? style_ & ~WS_DISABLED : style_ | WS_DISABLED;
      if (old != style_) Repaint();
      return 0;
    }
    case WM_SETTEXT:
      SetWindowText(reinterpret_cast<LPCSTR>(lParam));
      return 1;
    case WM_MOUSEACTIVATE:
      return 1;
    case WM_GETTEXT:
      return GetWindowText(reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
      return text_.GetLength();
    case WM_SETFONT: {
      HFONT old = font_;
      font_ = reinterpret_cast<HFONT>(wParam);
      if (lParam) Repaint();
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_CONTEXTMENU:
      // Handed to the dialog, because an item without a window has no default procedure that would
      // pass it up to a parent.
      return dlg ? ::SendMessageA(dlg, WM_CONTEXTMENU, wParam, lParam) : 0;
    case WM_NCHITTEST: {
      // This message carries screen coordinates, hence the conversion. The mouse messages of the
      // button are compared with rect_ directly.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (dlg) ScreenToClient(dlg, &p);
      return PtInRect(&rect_, p) ? 1 : 0;
    }
  }
  return 0;
}

// Lets the dialog choose the background, as for a system static control. The result may be null,
// so callers test it before filling.
HBRUSH CQvDlgItemWindowless::Background(HDC dc) {
  return dialog_ ? dialog_->CtlColorItem(dc, this, CTLCOLOR_STATIC) : nullptr;
}

void CQvDlgItemWindowless::DrawItemText(HDC dc, RECT r, UINT format) {
  // With no font of its own the item draws in whatever font the context holds, and nothing is put
  // back. Called from the button's Draw, this selects the same font again, so restoring it leaves
  // the button's font in place.
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
  if (style_ & WS_DISABLED) {
    // Disabled text gets an engraved look: a highlight copy one pixel down and right, then the
    // grey text over it. The order matters, since the grey must cover the highlight where they
    // overlap.
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    int mode = SetBkMode(dc, TRANSPARENT);
    RECT moved = r;
    OffsetRect(&moved, 1, 1);
    DrawTextA(dc, text_, -1, &moved, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawTextA(dc, text_, -1, &r, format);
    SetTextColor(dc, old);
    SetBkMode(dc, mode);
  } else {
    DrawTextA(dc, text_, -1, &r, format);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// ---- the static

CQvWindowlessStatic::~CQvWindowlessStatic() { SetImage(0xFFFFFFFF, nullptr, false); }

// image_ packs the image type in its low four bits and an ownership bit, 0x1000; 0xFFFFFFFF means
// none. An owned bitmap is deleted here, so its handle is never returned. Otherwise the caller
// gets the previous handle back, but only if it was of the same type as the new one: replacing a
// bitmap with an icon returns null.
HANDLE CQvWindowlessStatic::SetImage(DWORD type, HANDLE handle, bool owned) {
  HANDLE previous = imageHandle_;
  DWORD oldType = image_ & 0xF;
  if (image_ != 0xFFFFFFFF && (image_ & 0x1000) && imageHandle_) {
    if (oldType == IMAGE_BITMAP) DeleteObject(static_cast<HGDIOBJ>(imageHandle_));
    previous = nullptr;
  }
  bool wasType = image_ != 0xFFFFFFFF && oldType == (type & 0xF);
  // Types above 3 clear the image. Their value must not be stored, because the low bits would
  // later be read as a type.
  if (type > 3) {
    image_ = 0xFFFFFFFF;
    imageHandle_ = nullptr;
  } else {
    image_ = type | (owned ? 0x1000 : 0);
    imageHandle_ = handle;
  }
  Repaint();
  return wasType ? previous : nullptr;
}

BOOL CQvWindowlessStatic::AttachWindow() {
  BOOL r = CQvDlgItemWindowless::AttachWindow();
  DWORD type = style_ & SS_TYPEMASK;
  // A title ordinal names an icon or bitmap resource, taken from the dialog's module, or the
  // application's when the dialog has none. A failed load leaves the item without an image.
  if (titleOrdinal_ && (type == SS_ICON || type == SS_BITMAP)) {
    HINSTANCE module = dialog_ && dialog_->module_ ? dialog_->module_ : AfxGetResourceHandle();
    if (type == SS_ICON) {
      // Type 1 (icon) with the ownership bit. SetImage deletes just bitmaps, as icons from
      // LoadIcon are shared and need no destroying.
      if (HICON icon = LoadIconA(module, MAKEINTRESOURCEA(titleOrdinal_))) image_ = 0x1001, imageHandle_ = icon;
    } else if (HBITMAP bmp = LoadBitmapA(module, MAKEINTRESOURCEA(titleOrdinal_))) {
      image_ = 0x1000, imageHandle_ = bmp;
    }
  }
  return r;
}

LRESULT CQvWindowlessStatic::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCHITTEST:
      // Labels and pictures never take the mouse, whatever the position.
      return HTTRANSPARENT;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETICON:
      // Images set by message are not owned, so the sender must keep the handle valid while it is
      // shown and free it afterwards.
      return reinterpret_cast<LRESULT>(SetImage(IMAGE_ICON, reinterpret_cast<HANDLE>(wParam), false));
    case STM_GETICON:
      return image_ != 0xFFFFFFFF && (image_ & 0xF) == IMAGE_ICON ? reinterpret_cast<LRESULT>(imageHandle_) : 0;
    case STM_SETIMAGE:
      return reinterpret_cast<LRESULT>(SetImage(wParam <= 3 ? static_cast<DWORD>(wParam) : 0xFFFFFFFF,
                                                reinterpret_cast<HANDLE>(lParam), false));
    case STM_GETIMAGE:
      return image_ != 0xFFFFFFFF && (image_ & 0xF) == wParam ? reinterpret_cast<LRESULT>(imageHandle_) : 0;
  }
  return CQvDlgItemWindowless::SendMessage(msg, wParam, lParam);
}

void CQvWindowlessStatic::Draw(HDC dc, const RECT& paint) {
  RECT meet;
  // rect_ and paint are both in dialog client coordinates; an item outside the area being painted
  // is skipped.
  if (!(style_ & WS_VISIBLE) || !IntersectRect(&meet, &rect_, &paint)) return;
  DWORD type = style_ & SS_TYPEMASK;
  bool bitmap = image_ != 0xFFFFFFFF && (image_ & 0xF) == IMAGE_BITMAP && imageHandle_;
  switch (type) {
    case SS_LEFT: case SS_CENTER: case SS_RIGHT: case SS_SIMPLE: case SS_LEFTNOWORDWRAP: {
      HBRUSH brush = Background(dc);
      if (exStyle_ & WS_EX_TRANSPARENT) SetBkMode(dc, TRANSPARENT);
      else if (brush) FillRect(dc, &rect_, brush);
      UINT format = (style_ & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS) : (DT_WORDBREAK | DT_EXPANDTABS);
      if (style_ & SS_NOPREFIX) format |= DT_NOPREFIX;
      if (type == SS_CENTER) format |= DT_CENTER;
      if (type == SS_RIGHT) format |= DT_RIGHT;
      if (type == SS_LEFTNOWORDWRAP) format |= DT_SINGLELINE;
      int mode = SetBkMode(dc, TRANSPARENT);
      DrawItemText(dc, rect_, format);
      SetBkMode(dc, mode);
      return;
    }
    case SS_ICON:
      if (image_ != 0xFFFFFFFF && (image_ & 0xF) == IMAGE_ICON && imageHandle_) {
        int x = rect_.left, y = rect_.top;
        if (style_ & SS_CENTERIMAGE) {
          int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
          x += (rect_.right - rect_.left - cx) / 2, y += (rect_.bottom - rect_.top - cy) / 2;
        }
        DrawIcon(dc, x, y, static_cast<HICON>(imageHandle_));
      }
      return;
    case SS_BLACKRECT: case SS_GRAYRECT: case SS_WHITERECT:
    case SS_BLACKFRAME: case SS_GRAYFRAME: case SS_WHITEFRAME:
      // A filled or framed rectangle that has been given a bitmap is drawn as a bitmap instead, by
      // falling through to the next case.
      if (!bitmap) {
        int which = type == SS_BLACKRECT || type == SS_BLACKFRAME ? BLACK_BRUSH
                    : type == SS_GRAYRECT || type == SS_GRAYFRAME ? GRAY_BRUSH : WHITE_BRUSH;
        auto brush = static_cast<HBRUSH>(GetStockObject(which));
        // The three filled types have the lowest values, 4 to 6, and the frames follow at 7 to 9,
        // so one comparison separates them.
        if (type <= SS_WHITERECT) FillRect(dc, &rect_, brush);
        else FrameRect(dc, &rect_, brush);
        return;
      }
      [[fallthrough]];
    case SS_BITMAP: {
      FillRect(dc, &rect_, GetSysColorBrush(COLOR_BTNFACE));
      if (!bitmap) return;
      BITMAP bm{};
      GetObjectA(imageHandle_, sizeof bm, &bm);
      int x = rect_.left, y = rect_.top;
      // Centres by half the spare space: a bitmap 40 wide in an item 100 wide starts 30 pixels in.
      if (style_ & SS_CENTERIMAGE) x += (rect_.right - rect_.left - bm.bmWidth) / 2, y += (rect_.bottom - rect_.top - bm.bmHeight) / 2;
      pel::gdi::MemoryDC memOwner(CreateCompatibleDC(dc));
      HDC mem = memOwner.get();
      HGDIOBJ old = SelectObject(mem, imageHandle_);
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap must leave the memory context before that is destroyed, because a bitmap can be
      // selected into just one context at a time and the next paint selects it again.
      SelectObject(mem, old);
      return;
    }
    case SS_ETCHEDHORZ: case SS_ETCHEDVERT: case SS_ETCHEDFRAME: {
      RECT r = rect_;
      DrawEdge(dc, &r, EDGE_ETCHED, type == SS_ETCHEDHORZ ? BF_TOP : type == SS_ETCHEDVERT ? BF_LEFT : BF_RECT);
      return;
    }
  }
}

// ---- the button

BOOL CQvWindowlessButton::AttachWindow() {
  // The low two bits of state_ hold the check value 0 to 2, 4 means pressed and 8 means focused.
  // BM_GETCHECK and BM_GETSTATE return these bits as they are.
  state_ = 0;
  return CQvDlgItemWindowless::AttachWindow();
}

void CQvWindowlessButton::RepaintState() {
  // A group box looks the same in every state, so nothing needs painting.
  if (Type() == BS_GROUPBOX) return;
  Repaint(IsPush() ? FALSE : TRUE);
}

void CQvWindowlessButton::Push() {
  // Held keys repeat WM_KEYDOWN, and this test keeps the repeats from repainting.
  if (state_ & 4) return;
  state_ |= 4;
  RepaintState();
}

// Completes a click, and does so only if the button is still pressed. When the mouse is dragged
// off, WM_MOUSEMOVE clears the pressed bit, so letting go outside ends here with no check change
// and no command.
void CQvWindowlessButton::Release() {
  if (!(state_ & 4)) return;
  DWORD check = state_ & 3;
  state_ &= ~DWORD(7);
  switch (Type()) {
    case BS_AUTOCHECKBOX: check = check ? 0 : 1; break;
    // As the kit has it: 0, 2, 1 and back to 0 (the system control goes 0, 1, 2).
    case BS_AUTO3STATE: check = check == 0 ? 2 : check == 2 ? 1 : 0; break;
    case BS_AUTORADIOBUTTON:
      // Finds the radio group by walking back to the nearest item with WS_GROUP, then forward
      // until the next one. The search stops at the first other checked radio button, as a group
      // is expected to hold one at most. Clicking a button that is already checked changes
      // nothing.
      if (!check && dialog_) {
        CQvDlgItem* start = this;
        while (start->prev_ && !(start->GetWindowLong(GWL_STYLE) & WS_GROUP)) start = start->prev_;
        for (CQvDlgItem* it = start; it; it = it->next_) {
          if (it != start && (it->GetWindowLong(GWL_STYLE) & WS_GROUP)) break;
          if (it != this && (it->SendMessage(WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) && it->SendMessage(BM_GETCHECK, 0, 0)) {
            it->SendMessage(BM_SETCHECK, 0, 0);
            break;
          }
        }
        check = 1;
        // The tab stop follows the check: BM_SETCHECK with 0 took it from the old button, and this
        // one gets it, so Tab lands on the chosen button.
        style_ |= WS_TABSTOP;
      }
      break;
  }
  state_ |= check | (state_ & 8);
  RepaintState();
  // The command goes last, after the new state is stored and painted, so its handler reads the new
  // check value. Nothing here touches the item after the send, which matters because a handler may
  // destroy it.
  if (HWND dlg = DialogWindow()) {
    ::UpdateWindow(dlg);
    ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED), 0);
  }
}

LRESULT CQvWindowlessButton::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  DWORD type = Type();
  HWND dlg = DialogWindow();
  switch (msg) {
    case WM_GETDLGCODE:
      switch (type) {
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_RADIOBUTTON: case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
        case BS_GROUPBOX: return DLGC_STATIC;
        case BS_CHECKBOX: case BS_AUTOCHECKBOX: case BS_3STATE: case BS_AUTO3STATE: return DLGC_BUTTON;
      }
      return 0;
    case BM_GETCHECK: return state_ & 3;
    case BM_GETSTATE: return state_ & 0x0F;
    case BM_GETIMAGE: case BM_SETIMAGE: return 0;
    case BM_SETCHECK: {
      DWORD v = static_cast<DWORD>(wParam);
      // Values are clamped to what the type can show: 5 becomes 2 on a three-state button and 1 on
      // a check box or radio button. Push buttons and group boxes ignore the message.
      if (type == BS_3STATE || type == BS_AUTO3STATE) {
        if (v > 2) v = 2;
      } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
        if (v > 1) v = 1;
        if (type == BS_AUTORADIOBUTTON) style_ = v ? style_ | WS_TABSTOP : style_ & ~WS_TABSTOP;
      } else {
        return 0;
      }
      if ((state_ & 3) != v) {
        state_ = (state_ & ~DWORD(3)) | v;
        RepaintState();
      }
      return 0;
    }
    case BM_SETSTYLE:
      // Only the button's own low word is replaced; the high word holds window styles such as
      // WS_VISIBLE and must survive.
      if ((style_ & 0xFFFF) != (wParam & 0xFFFF)) style_ = (style_ & 0xFFFF0000) | (wParam & 0xFFFF);
      if (lParam) Repaint(IsPush() ? FALSE : TRUE);
      return 0;
    case BM_CLICK:
      // Focus comes before the press, and Release needs the pressed bit that Push sets.
      SetFocus();
      Push();
      Release();
      return 0;
    case WM_SETFOCUS:
      state_ |= 8;
      RepaintState();
      return CQvDlgItemWindowless::SendMessage(msg, wParam, lParam);
    case WM_KILLFOCUS:
      // Losing the focus cancels a press under way. With the capture and the pressed bit gone, the
      // mouse-up or key-up that follows no longer counts as a click.
      if (dialog_ && dialog_->GetCaptureItem() == this) dialog_->SetCaptureItem(nullptr);
      state_ &= ~DWORD(0xC);
      RepaintState();
      return CQvDlgItemWindowless::SendMessage(msg, wParam, lParam);
    case WM_KEYDOWN:
      // The space bar is ignored while the mouse holds the button, so the two ways of pressing do
      // not mix.
      if (wParam == VK_SPACE && !(dialog_ && dialog_->GetCaptureItem() == this)) Push();
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) Release();
      return 0;
    case WM_LBUTTONDBLCLK:
      // With BS_NOTIFY the second click is reported as a double click. Without it, it counts as
      // another press, so fast clicking loses none.
      if (style_ & BS_NOTIFY) {
        if (dlg) {
          ::UpdateWindow(dlg);
          ::SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(id_, BN_DOUBLECLICKED), 0);
        }
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN:
      if (type == BS_GROUPBOX) return 0;
      if (dialog_) dialog_->SetCaptureItem(this);
      SetFocus();
      Push();
      return 0;
    case WM_MOUSEMOVE:
      if (dialog_ && dialog_->GetCaptureItem() == this) {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        bool inside = PtInRect(&rect_, p);
        // The button looks pressed only while the captured mouse is over it. Toggling just on a
        // change avoids a repaint for each move.
        if (inside != ((state_ & 4) != 0)) {
          state_ ^= 4;
          RepaintState();
        }
      }
      return 0;
    case WM_LBUTTONUP:
      // The capture is given up before Release, whose command handler may open another window or
      // destroy this item.
      if (dialog_ && dialog_->GetCaptureItem() == this) dialog_->SetCaptureItem(nullptr);
      Release();
      return 0;
    case WM_NCHITTEST:
      // The inside of a group box lets the mouse through, so the items it encloses can be reached.
      if (type == BS_GROUPBOX) return CQvDlgItemWindowless::SendMessage(msg, wParam, lParam) ? HTTRANSPARENT : 0;
      break;
  }
  return CQvDlgItemWindowless::SendMessage(msg, wParam, lParam);
}

void CQvWindowlessButton::Draw(HDC dc, const RECT& paint) {
  RECT meet;
  if (!(style_ & WS_VISIBLE) || !IntersectRect(&meet, &rect_, &paint)) return;
  DWORD type = Type();
  bool disabled = (style_ & WS_DISABLED) != 0, pushed = (state_ & 4) != 0;
  HGDIOBJ oldFont = font_ ? SelectObject(dc, font_) : nullptr;
  int mode = SetBkMode(dc, TRANSPARENT);
  auto align = [&](bool push) {
    UINT f = DT_SINGLELINE;
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it serves as the mask too. With neither bit
    // set, push buttons centre their text and the other types keep it left. Vertically, both bits
    // or neither mean the middle.
    DWORD h = style_ & BS_CENTER;
    if (h == BS_LEFT) f |= DT_LEFT;
    else if (h == BS_RIGHT) f |= DT_RIGHT;
    else if (h == BS_CENTER || (h == 0 && push)) f |= DT_CENTER;
    DWORD v = style_ & (BS_TOP | BS_BOTTOM);
    f |= v == BS_TOP ? DT_TOP : v == BS_BOTTOM ? DT_BOTTOM : DT_VCENTER;
    return f;
  };
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
    RECT r = rect_;
    // The default button has a dark frame one pixel wide, and the rest is drawn inside it.
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW));
      InflateRect(&r, -1, -1);
    }
    if (!pushed || disabled) {
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (disabled ? DFCS_INACTIVE : 0));
    } else {
      FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
      RECT in = r;
      InflateRect(&in, -1, -1);
      FillRect(dc, &in, GetSysColorBrush(COLOR_BTNFACE));
    }
    RECT t{r.left + 1, r.top + 2, r.right - 1, r.bottom - 2};
    // The caption moves with the press, down and right by one pixel.
    if (pushed) OffsetRect(&t, 1, 1);
    COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawItemText(dc, t, align(true));
    SetTextColor(dc, old);
    if ((state_ & 8) && !disabled) {
      RECT f = rect_;
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE ||
             type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
    HBRUSH brush = Background(dc);
    if (!(exStyle_ & WS_EX_TRANSPARENT) && brush) FillRect(dc, &rect_, brush);
    // Centres the 13-pixel mark on the item's height: for an item from 0 to 20, 21 / 2 is 10, less
    // 7 gives 3, so the mark covers 3 to 16.
    int top = rect_.top + (rect_.bottom - rect_.top + 1) / 2 - 7;
    RECT glyph{rect_.left, top, rect_.left + 13, top + 13};
    DWORD check = state_ & 3;
    UINT kind = (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) ? DFCS_BUTTONRADIO
                : ((type == BS_3STATE || type == BS_AUTO3STATE) && check == 2) ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK;
    DrawFrameControl(dc, &glyph, DFC_BUTTON,
                     kind | (disabled ? DFCS_INACTIVE : 0) | (check ? DFCS_CHECKED : 0) | (pushed ? DFCS_PUSHED : 0));
    RECT t{rect_.left + 18, rect_.top, rect_.right, rect_.bottom - 1};
    DrawItemText(dc, t, align(false));
    if ((state_ & 8) && !disabled) {
      RECT m = t;
      // Measures the text so that the focus frame fits it rather than the whole item. The frame is
      // two pixels wider on each side, then cut to the text area so it cannot touch the mark.
      DrawTextA(dc, text_, -1, &m, align(false) | DT_CALCRECT);
      RECT f{m.left - 2, m.top, m.right + 2, m.bottom};
      IntersectRect(&f, &f, &t);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_GROUPBOX) {
    SIZE m{};
    GetTextExtentPoint32A(dc, "M", 1, &m);
    int save = SaveDC(dc);
    // The caption is drawn first and its area is then cut out of the clip region, so the frame
    // drawn afterwards has a gap there. RestoreDC removes that clip again; without it, later items
    // drawn in the same context would be clipped too.
    if (!(style_ & (BS_ICON | BS_BITMAP)) && text_.GetLength()) {
      RECT t{rect_.left + 10, rect_.top, rect_.right - 10, rect_.bottom};
      SIZE ext{};
      GetTextExtentPoint32A(dc, text_, text_.GetLength(), &ext);
      DWORD h = style_ & BS_CENTER;
      // Between side margins of 10 pixels: in a box from 0 to 200, a centred caption 40 wide
      // starts at (10 + 190 - 40) / 2 = 80.
      int x = h == BS_RIGHT ? t.right - ext.cx : h == BS_CENTER ? (t.left + t.right - ext.cx) / 2 : t.left;
      RECT back{x - 2, t.top, x + ext.cx + 2, t.top + ext.cy};
      HBRUSH brush = Background(dc);
      if (!(exStyle_ & WS_EX_TRANSPARENT) && brush) FillRect(dc, &back, brush);
      RECT tr{x, t.top, x + ext.cx, t.top + ext.cy};
      DrawItemText(dc, tr, DT_SINGLELINE | DT_LEFT | DT_TOP);
      ExcludeClipRect(dc, back.left, back.top, back.right, back.bottom);
    }
    // The top edge runs through the middle of the caption line: with a text height of 16 it lies 8
    // pixels below the item's top.
    RECT frame{rect_.left, rect_.top + m.cy / 2, rect_.right, rect_.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RestoreDC(dc, save);
  }
  SetBkMode(dc, mode);
  if (oldFont) SelectObject(dc, oldFont);
}

// Returns a new item, or null when the entry's class or style is not handled here. On success the
// entry's size is set to 0; a refused entry is left unchanged.
CQvDlgItem* QvCreateWindowlessItem(CQvDialog* dialog, QvDlgTemplateItem* item) {
  WORD cls = QvTemplateEntryOrdinal(item->cls);
  CQvDlgItem* made = nullptr;
  // In a dialog template, class 0x80 is the button and 0x82 the static control.
  if (cls == 0x80) {
    DWORD type = item->style & 0xF;
    // Refuses owner-drawn buttons and those with icon, bitmap, push-like, multi-line or flat
    // styles, which the button's Draw does not paint.
    if (type != BS_USERBUTTON && type != BS_OWNERDRAW && !(item->style & 0xB0C0))
      made = new CQvWindowlessButton(dialog, *item);
  } else if (cls == 0x82) {
    DWORD type = item->style & 0x1F;
    if (type != SS_USERITEM && type != SS_OWNERDRAW && type != SS_ENHMETAFILE) {
      // Set before the constructor copies the style, so Draw centres pictures and puts text on a
      // single line in the middle of the item.
      item->style |= SS_CENTERIMAGE;
      made = new CQvWindowlessStatic(dialog, *item);
    }
  }
  if (made) item->size = 0;
  return made;
}
