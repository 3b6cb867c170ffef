// The button base and the bitmap and DIB buttons.
#include "qvkit/qvbutton.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "mfc/afxwin.h"
#include "mfc/string.h"
#include "qvkit/qvdraw.h"
#include "user/imm.h"
#include "user/user.h"

// Turns mouse, space-bar and focus messages into button behaviour, and finds, checks and holds the
// pictures the buttons show. The base class keeps the pushed, held and double-click state; the
// picture layer adds toggling, default-button handling and the drawn face; the bitmap and DIB
// classes supply four picture slots and the final drawing. Input changes the state first, and
// painting later picks a slot from that state. On a mouse or space-bar release the control's own
// click handling runs before the parent is notified, so the parent finds a toggle already
// switched. Since the parent may destroy the window while it is being notified, those paths test
// the handle again before they go on.
HINSTANCE QvFindResourceModule(LPCSTR name, LPCSTR type) {
  // The program by its handle, not null: LoadIcon and LoadCursor take a null module with an
  // integer id for a stock picture.
  HINSTANCE candidates[] = {AfxGetResourceHandle(), AfxGetInstanceHandle(), GetModuleHandleA(nullptr)};
  for (HINSTANCE m : candidates)
    if (m && ::FindResourceA(m, name, type)) return m;
  return reinterpret_cast<HINSTANCE>(-1);
}

// Returns a pointer to a checked header with its colour table and pixels behind it, or null when
// the resource is absent or its header does not fit its size. The caller owns nothing and must not
// free the result.
const BITMAPINFO* QvLockDibResource(LPCSTR name) {
  HINSTANCE module = QvFindResourceModule(name, RT_BITMAP);
  if (module == reinterpret_cast<HINSTANCE>(-1)) return nullptr;
  HRSRC found = ::FindResourceA(module, name, RT_BITMAP);
  HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  auto* bytes = loaded ? static_cast<const BYTE*>(::LockResource(loaded)) : nullptr;
  size_t size = found ? ::SizeofResource(module, found) : 0;
  if (!bytes) return nullptr;
  // The resources here keep the whole file: its 14-byte file header comes first.
  // That leaves the header unaligned: it is read from an aligned copy, made once for the
  // resource and kept as long as the resource.
  if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    static std::mutex lock;
    // The map is keyed by the resource's address, so a second request for the same picture finds
    // the first copy. Map nodes do not move when others are added, so pointers handed out earlier
    // stay valid. The mutex covers both the lookup and the filling.
    static std::map<const BYTE*, std::vector<uint32_t>> copies;
    std::lock_guard<std::mutex> guard(lock);
    auto& copy = copies[bytes];
    size -= 14;
    if (copy.empty()) {
      // Rounds up to whole 32-bit words, which gives the header its alignment: 42 bytes need 42 /
      // 4 + 1 = 11 words, or 44 bytes.
      copy.resize(size / 4 + 1);
      std::memcpy(copy.data(), bytes + 14, size);
    }
    bytes = reinterpret_cast<const BYTE*>(copy.data());
  }
  // The size must cover the fixed header before any field is read, because the checks below take
  // their numbers from it.
  if (size < sizeof(BITMAPINFOHEADER)) return nullptr;
  auto* info = reinterpret_cast<const BITMAPINFO*>(bytes);
  const BITMAPINFOHEADER& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > size || h.biWidth <= 0 || h.biHeight == 0) return nullptr;
  // A zero colour count means a full table for the depth: 4 bits give 1 << 4 = 16 entries, while
  // depths above 8 have no table.
  uint64_t colours = h.biClrUsed ? h.biClrUsed : h.biBitCount <= 8 ? 1u << h.biBitCount : 0;
  if (h.biCompression == 3) colours += 3;  // the bit-field masks
  // Rows are padded to 32 bits and computed in 64 bits so that a large width cannot wrap. A 24-bit
  // row of 10 pixels has 240 bits: (240 + 31) / 32 = 8 words, or 32 bytes.
  uint64_t stride = ((uint64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  // A negative height marks a top-down picture; widening it before the sign change keeps the
  // smallest int from overflowing.
  uint64_t rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
  if (colours > 256 + 3 || h.biSize + colours * 4 + (h.biCompression == 0 ? stride * rows : 0) > size) return nullptr;
  return info;
}

// Takes over the bitmap and leaves the source empty. Without the self test, Free would destroy the
// very bitmap that is about to be moved.
QvBitmapSlot& QvBitmapSlot::operator=(QvBitmapSlot&& o) noexcept {
  if (this == &o) return *this;
  Free();
  owner = std::move(o.owner);
  bitmap = o.bitmap, named = o.named, name = std::move(o.name), id = o.id;
  // The raw handle is a second view of what the owner holds, so it has to be cleared along with
  // the move; a cleared named flag also keeps the source from reloading.
  o.bitmap = nullptr, o.named = false, o.id = 0;
  return *this;
}

void QvBitmapSlot::Free() {
  owner.reset();
  bitmap = nullptr, named = false, id = 0;
  name.clear();
}

// Replaces the slot's picture, and on failure leaves the old one in place, because Free runs after
// the new bitmap has been obtained. With sysColors the resource's id or name is remembered so that
// Reload can fetch it again.
bool QvBitmapSlot::Load(LPCSTR resource, bool sysColors) {
  HINSTANCE module = QvFindResourceModule(resource, RT_BITMAP);
  if (module == reinterpret_cast<HINSTANCE>(-1)) return false;
  HBITMAP b = sysColors ? QvLoadBitmapResource(module, resource) : ::LoadBitmapA(module, resource);
  if (!b) return false;
  Free();
  bitmap = b;
  owner.reset(b);
  if (sysColors) {
    named = true;
    // An integer resource is a number packed into the pointer and must not be read as text, so it
    // is kept as an id and strings are copied.
    if (IS_INTRESOURCE(resource)) id = static_cast<UINT>(reinterpret_cast<uintptr_t>(resource));
    else name = resource;
  }
  return true;
}

// Does nothing for a slot that was loaded without sysColors. The name is copied first because Load
// calls Free, which clears the member before the new name is stored from the pointer.
bool QvBitmapSlot::Reload() {
  if (!named) return false;
  std::string keepName = name;
  UINT keepId = id;
  return Load(keepId ? MAKEINTRESOURCEA(keepId) : keepName.c_str(), true);
}

// Works out the control's style bits after WM_STYLECHANGED. A low word at or above the limit is
// ignored: with a limit of 64, 0x11 is taken but 0x50 (80) leaves the current style. An
// extended-style change also returns the current value.
UINT QvChangedStyle(WPARAM which, LPARAM lParam, UINT current, UINT limit, bool* disabledChanged) {
  auto* s = reinterpret_cast<const STYLESTRUCT*>(lParam);
  if (disabledChanged) *disabledChanged = false;
  if (!s || which != static_cast<WPARAM>(GWL_STYLE)) return current;
  // The exclusive or leaves a bit set where old and new differ, so this reports a switch in either
  // direction.
  if (disabledChanged) *disabledChanged = ((s->styleOld ^ s->styleNew) & WS_DISABLED) != 0;
  UINT low = LOWORD(s->styleNew);
  return low < limit ? low : current;
}

// Draws the window's caption with the window's own font and returns false when there is no text.
// The buffer holds 511 characters and the terminator, so a longer caption is cut.
bool QvDrawWindowText(HWND window, HDC dc, const RECT& rect, UINT format) {
  char text[512];
  int n = ::GetWindowTextA(window, text, sizeof text);
  if (n <= 0) return false;
  HFONT font = reinterpret_cast<HFONT>(::SendMessageA(window, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
  int mode = ::SetBkMode(dc, TRANSPARENT);
  RECT r = rect;
  if (!::IsWindowEnabled(window)) {
    // A disabled caption is drawn twice: a highlight copy one pixel right and down, then the grey
    // text over it, which gives the engraved look. The order matters, as the grey must end on top.
    RECT moved = r;
    ::OffsetRect(&moved, 1, 1);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::DrawTextA(dc, text, n, &moved, format);
    ::SetTextColor(dc, ::GetSysColor(COLOR_GRAYTEXT));
  } else {
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
  }
  ::DrawTextA(dc, text, n, &r, format);
  ::SetBkMode(dc, mode);
  if (old) ::SelectObject(dc, old);
  return true;
}

// The rectangle is passed by value, so shrinking it by the inset does not affect the caller. The
// colours set here stay selected in the device context afterwards.
void QvDrawPushFocus(HDC dc, RECT client, int inset, COLORREF text) {
  ::InflateRect(&client, -inset, -inset);
  ::SetTextColor(dc, text);
  ::SetBkColor(dc, RGB(0, 0, 0));
  ::DrawFocusRect(dc, &client);
}

// ---- the press-and-release logic

void CQvButtonBase::SetPushed(bool on) {
  // Repeated calls with the same state stop here, so OnPushedChanged runs once per real change
  // even though mouse moves call this constantly.
  if (pushed_ == on) return;
  pushed_ = on;
  OnPushedChanged();
}

// Abandons a press without a click: the button pops up and the held and double-click bits go, so a
// later release finds nothing to complete. Capture is given up only if this window has it.
void CQvButtonBase::Reset() {
  SetPushed(false);
  held_ = doubleClicked_ = 0;
  if (m_hWnd && ::GetCapture() == m_hWnd) ::ReleaseCapture();
}

// Sends WM_COMMAND with the control id in the low word and the code in the high word. The send is
// synchronous, so the parent's handler has finished, and may have destroyed this window, by the
// time it returns.
void CQvButtonBase::Notify(UINT code) {
  HWND parent = ::GetParent(m_hWnd);
  int id = ::GetDlgCtrlID(m_hWnd);
  if (parent) ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(m_hWnd));
}

bool CQvButtonBase::InClient(LPARAM lParam) const {
  RECT rc{};
  ::GetClientRect(m_hWnd, &rc);
  // The coordinates are signed: with the mouse captured, a point 3 pixels left of the window
  // arrives as 0xFFFD and must be read as -3, not 65533.
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return ::PtInRect(&rc, p) != FALSE;
}

// Maps the state to a slot: 0 normal, 1 pushed or toggled, 2 focused, 3 disabled. The tests run by
// priority, so a disabled button that is also toggled gives 3.
int CQvButtonBase::ChooseSlot(bool enabled, bool pushed, bool toggled, bool focused) {
  if (!enabled) return 3;
  if (pushed || toggled) return 1;
  return focused ? 2 : 0;
}

LRESULT CQvButtonBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Kept in a local so that the tests after a callback need not read a member of an object that
  // may be gone.
  HWND self = m_hWnd;
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      // Detaches the input method from the window, so that key presses such as the space bar are
      // not taken for text composition.
      ImmAssociateContext(m_hWnd, nullptr);
      return r;
    }
    case WM_LBUTTONDOWN:
      if (InClient(lParam) && !pushed_) SetPushed(true);
      // Capture keeps moves and the release coming here when the pointer leaves the window; bit 0
      // of held_ records that the left button started it.
      if (!held_) ::SetCapture(m_hWnd);
      held_ |= 1;
      doubleClicked_ &= ~1u;
      if (!::IsWindow(self)) return 0;
      break;
    case WM_MOUSEMOVE:
      // While the press is held, the pushed look follows the pointer: dragging off pops the button
      // up, dragging back pushes it again.
      if ((held_ & 1) && ::GetCapture() == m_hWnd) SetPushed(InClient(lParam));
      break;
    case WM_LBUTTONUP:
      if (pushed_) SetPushed(false);
      if (held_ & 1) {
        held_ &= ~1u;
        // A release outside the client area cancels the press, with neither OnClicked nor a
        // notification.
        if (InClient(lParam)) {
          OnClicked(Shift());
          if (!::IsWindow(self)) return 0;
          // When double clicks are wanted, the second press has already been reported, so its
          // release is not reported as another click. The sequence is down, up (clicked),
          // double-click (double clicked), up (nothing sent). OnClicked still runs for both
          // releases.
          if (!((doubleClicked_ & 1) && WantsDoubleClick())) {
            // Capture is dropped before the parent is told, so a handler that opens a window or
            // dialog does not run with the mouse still bound to this button.
            if (!held_ && ::GetCapture() == m_hWnd) ::ReleaseCapture();
            NotifyClicked();
            if (!::IsWindow(self)) return 0;
          }
        }
      }
      doubleClicked_ &= ~1u;
      if (!held_ && ::GetCapture() == m_hWnd) ::ReleaseCapture();
      break;
    case WM_LBUTTONDBLCLK:
      if (InClient(lParam) && !pushed_) SetPushed(true);
      ::SetCapture(m_hWnd);
      held_ |= 1;
      // Marks the release that follows as the end of a double click; line of control returns to
      // the WM_LBUTTONUP case, which clears the bit.
      doubleClicked_ |= 1;
      if (WantsDoubleClick()) {
        NotifyDoubleClicked();
        if (!::IsWindow(self)) return 0;
      }
      break;
    case WM_KEYDOWN:
      // Auto-repeat sends many key-downs, and the pushed test lets the first one act. The capture
      // test keeps the space bar from interfering with a mouse press in progress.
      if (wParam == VK_SPACE && !pushed_ && ::GetCapture() != m_hWnd) SetPushed(true);
      break;
    case WM_KEYUP:
      if (wParam == VK_SPACE && pushed_ && ::GetCapture() != m_hWnd) {
        SetPushed(false);
        OnClicked(Shift());
        if (!::IsWindow(self)) return 0;
        NotifyClicked();
        if (!::IsWindow(self)) return 0;
      }
      break;
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_CANCELMODE: {
      // The base class handles the message first, then the press is dropped, so a button that
      // loses focus or is disabled in mid-press does not click later.
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      Reset();
      return r;
    }
    case WM_GETDLGCODE: return DLGC_BUTTON;
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}

// ---- what the bitmap and DIB buttons share

int CQvPictureButton::ShownSlot() {
  bool focused = ::GetFocus() == m_hWnd;
  int slot = ChooseSlot(::IsWindowEnabled(m_hWnd) != FALSE, pushed_, (style_ & toggle_) && toggled_, focused);
  if (!SlotFilled(slot)) slot = 0;
  return SlotFilled(slot) ? slot : -1;
}

void CQvPictureButton::SetStyle(UINT style) {
  UINT old = style_;
  style_ = style;
  // Compares old and new bits so that unrelated style changes keep the toggle state and the
  // default-button state. Turning toggling on or off starts from the untoggled state.
  if ((old ^ style) & toggle_) toggled_ = false;
  if ((old ^ style) & noDefault_) {
    default_ = 0;
    DWORD& mask = Core().eventMask;
    // Keeps the event mask in step with the no-default style bit; both have to change together.
    mask = (style & noDefault_) ? (mask | QV_EVENT_NOFOCUS) : (mask & ~QV_EVENT_NOFOCUS);
  }
}

void CQvPictureButton::OnClicked(int) {
  if (style_ & toggle_) {
    toggled_ = !toggled_;
    Repaint();
  }
}

BOOL CQvPictureButton::PreTranslateMessage(MSG* msg) {
  // Enter on the default button notifies the parent without going through the pushed state.
  // Returning TRUE consumes the key, so it is not dispatched a second time.
  if (default_ == 1 && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    NotifyClicked();
    return TRUE;
  }
  return CQvButtonBase::PreTranslateMessage(msg);
}

// Paints background and frame and returns the rectangle left for the picture. The halftone is used
// for a toggled look with dithering; otherwise the parent is asked for its button brush, and a
// null brush leaves the background unpainted.
RECT CQvPictureButton::DrawFace(HDC dc, const RECT& client, bool dither, bool frame) {
  CDC cdc;
  cdc.Attach(dc);
  if (dither && ToggledLook()) {
    QvFillHalftone(&cdc, client, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNHIGHLIGHT));
  } else if (HWND parent = ::GetParent(m_hWnd)) {
    auto brush = reinterpret_cast<HBRUSH>(
        ::SendMessageA(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd)));
    if (brush) ::FillRect(dc, &client, brush);
  }
  RECT face = client;
  if (frame) {
    UINT flags = pushed_ ? 0x15 : ToggledLook() ? 0x19 : 0x11;
    QvDrawEdgeFrame(&cdc, &face, flags);
    // Moves the face one pixel right and down for the pushed and toggled frames, so the picture
    // travels with the edge.
    if (flags != 0x11) ::OffsetRect(&face, 1, 1);
  }
  // The context belongs to the caller; without Detach the wrapper's destructor would delete it.
  cdc.Detach();
  return face;
}

LRESULT CQvPictureButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvButtonBase::WindowProc(msg, wParam, lParam);
      UINT low = LOWORD(::GetWindowLongA(m_hWnd, GWL_STYLE));
      if (low < limit_) {
        // Inverting makes every bit differ from the new style: with low = 4, style_ becomes
        // 0xFFFFFFFB and the exclusive or in SetStyle is all ones, so both of its branches run.
        style_ = ~low;  // so the core bit follows the first style
        SetStyle(low);
      }
      ImmAssociateContext(m_hWnd, nullptr);
      return r;
    }
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& rc) { Draw(dc, rc); });
      return 0;
    case WM_GETDLGCODE:
      if (style_ & noDefault_) return DLGC_BUTTON;
      // These codes tell the dialog manager that the button can be the default one; it then moves
      // that role about with BM_SETSTYLE.
      return default_ == 1 ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BM_CLICK:
      NotifyClicked();
      return 0;
    case BM_SETSTYLE:
      if (style_ & noDefault_) return 0;
      // The low four bits carry the button type, and 1 is the default push button that
      // PreTranslateMessage and the drawing test for.
      default_ = static_cast<int>(wParam & 0x0F);
      if (lParam) Repaint();
      return 0;
    case WM_STYLECHANGED: {
      bool disabled = false;
      UINT low = QvChangedStyle(wParam, lParam, style_, limit_, &disabled);
      if (low != style_) SetStyle(low);
      if (disabled) Repaint();
      break;
    }
    default: break;
  }
  return CQvButtonBase::WindowProc(msg, wParam, lParam);
}

// ---- the bitmap button

int PLBitmapButton10::LoadSlot(int slot, UINT id) {
  if (slot < 0 || slot > 3) return 0;
  if (id == 0) {
    slots_[slot].Free();
    Repaint();
    return 1;
  }
  if (!slots_[slot].Load(MAKEINTRESOURCEA(id & 0xFFFF), (style_ & 0x20) != 0)) return 0;
  Repaint();
  return 1;
}

void PLBitmapButton10::DrawText(HDC dc, const RECT& client) {
  CDC cdc;
  cdc.Attach(dc);
  bool toggled = (style_ & 0x04) && toggled_;
  RECT inner = client;
  // The state is packed into bits: a pushed default button that is not toggled gives 1 + 4 + 2 =
  // 7.
  QvDrawButtonFrame(&cdc, &inner, 1 | (pushed_ ? 4 : 0) | (default_ == 1 ? 2 : 0) | (toggled ? 8 : 0));
  cdc.Detach();
  if (pushed_) ::OffsetRect(&inner, 1, 1);
  else inner.right -= 1, inner.bottom -= 1;
  QvDrawWindowText(m_hWnd, dc, inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  if (::IsWindowEnabled(m_hWnd) && ::GetFocus() == m_hWnd)
    QvDrawPushFocus(dc, client, default_ == 1 ? 4 : 3, ::GetSysColor(toggled ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE));
}

void PLBitmapButton10::Draw(HDC dc, const RECT& client) {
  if (style_ & 0x08) return DrawText(dc, client);
  RECT face = DrawFace(dc, client, (style_ & 0x21) != 0, !(style_ & 0x40));
  int slot = ShownSlot();
  if (slot < 0) return;
  UINT flags = 0;
  bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  if (style_ & 0x20) {
    // A disabled button with its own picture in slot 3 is drawn like an enabled one; otherwise
    // ShownSlot has fallen back to slot 0 and the flags ask for 0x30. Style 0x22, disabled, with
    // slot 3 empty and no toggled look gives 0x30 | 0x01 = 0x31.
    if (enabled || slots_[3].bitmap) flags |= 0x10;
    else flags |= 0x30;
    if (ToggledLook()) flags |= 0x40;
  } else if (style_ & 0x01) {
    flags |= 0x08;
  }
  flags |= (style_ & 0x02) ? 0x01 : 0x04;
  CDC cdc;
  cdc.Attach(dc);
  QvDrawBitmap(&cdc, face, slots_[slot].bitmap, flags);
  cdc.Detach();
}

LRESULT PLBitmapButton10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS: {
      LRESULT r = CQvPictureButton::WindowProc(msg, wParam, lParam);
      Repaint();
      return r;
    }
    case WM_KILLFOCUS:
    case WM_ENABLE: {
      // The base call resets the press first, so the repaint shows the final state.
      LRESULT r = CQvPictureButton::WindowProc(msg, wParam, lParam);
      Repaint();
      return r;
    }
    case WM_SYSCOLORCHANGE: {
      LRESULT r = CQvPictureButton::WindowProc(msg, wParam, lParam);
      if (style_ & 0x20) {
        // Slots loaded with system colours are fetched again in the new colours; one that fails to
        // reload keeps its old bitmap.
        for (auto& s : slots_) s.Reload();
        Repaint();
      }
      return r;
    }
    case WM_SETTEXT:
      if (style_ & 0x08) Repaint();
      break;
    // Here wParam is the slot number and lParam a resource id, not the image type and handle of
    // the standard message.
    case BM_SETIMAGE: return LoadSlot(static_cast<int>(wParam), LOWORD(lParam));
    default: break;
  }
  return CQvPictureButton::WindowProc(msg, wParam, lParam);
}

// ---- the DIB button

PLDIBButton10::~PLDIBButton10() = default;

// The slots hold borrowed pointers into resource data, so replacing or clearing one frees nothing.
// A failed lookup leaves the slot as it was.
int PLDIBButton10::LoadSlot(int slot, UINT id) {
  if (slot < 0 || slot > 3) return 0;
  if (id == 0) {
    slots_[slot] = nullptr;
    Repaint();
    return 1;
  }
  const BITMAPINFO* info = QvLockDibResource(MAKEINTRESOURCEA(id & 0xFFFF));
  if (!info) return 0;
  if (slot == 0) {
    // The palette comes from the normal picture and is used to draw whichever slot is shown.
    palette_.reset(QvCreateDibPalette(info));
  }
  slots_[slot] = info;
  Repaint();
  return 1;
}

void PLDIBButton10::Draw(HDC dc, const RECT& client) {
  RECT face = DrawFace(dc, client, (style_ & 0x01) != 0, !(style_ & 0x10));
  int slot = ShownSlot();
  if (slot >= 0) {
    UINT flags = (style_ & 0x02) ? 0x01 : 0x04;
    if (style_ & 0x01) flags |= 0x08;
    // Adds 0x80 while the parent is not the foreground window, so the same button can be drawn
    // with different flags as activation changes.
    if (::GetForegroundWindow() != ::GetParent(m_hWnd)) flags |= 0x80;
    CDC cdc;
    cdc.Attach(dc);
    QvDrawDib(&cdc, face, slots_[slot], palette_.get(), flags);
    cdc.Detach();
  }
  ++paints;
}

LRESULT PLDIBButton10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette; skipping this window's own change avoids
      // repainting in answer to itself.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) Repaint();
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = CQvPictureButton::WindowProc(msg, wParam, lParam);
      if (pushed_ || toggled_ || slots_[2]) Repaint();
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = CQvPictureButton::WindowProc(msg, wParam, lParam);
      Repaint();
      return r;
    }
    case BM_SETIMAGE: return LoadSlot(static_cast<int>(wParam), LOWORD(lParam));
    default: break;
  }
  return CQvPictureButton::WindowProc(msg, wParam, lParam);
}
