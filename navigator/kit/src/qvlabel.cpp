// The bitmap, multi-bitmap and DIB labels.
#include "qvkit/qvlabel.h"

#include <algorithm>

#include "mfc/afxwin.h"
#include "qvkit/qvdraw.h"
#include "user/imm.h"
#include "user/user.h"

namespace {

// The notification is sent synchronously, with the control ID in the low word of wParam, the code
// in the high word and the label's handle in lParam. A window without a parent sends nothing.
void NotifyParent(HWND self, UINT code) {
  if (HWND parent = ::GetParent(self))
    ::SendMessageA(parent, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(self), code), reinterpret_cast<LPARAM>(self));
}

// Returns the width and stores the height through h. A null handle or a failed query gives 0 for
// both.
int BitmapWidth(HBITMAP b, int* h) {
  BITMAP bm{};
  if (!b || !::GetObjectA(b, sizeof bm, &bm)) return *h = 0;
  *h = bm.bmHeight;
  return bm.bmWidth;
}

}  // namespace

// True means the message was recognised, not finished: both callers still pass it on to
// CQvCtrlWnd. The limit is exclusive, so with 256 a low style word of 0x180 is refused and style_
// keeps its value.
bool CQvLabelMouse::LabelMessage(HWND self, UINT msg, WPARAM wParam, LPARAM lParam, UINT limit) {
  const UINT style = style_;
  switch (msg) {
    case WM_CREATE: {
      UINT low = LOWORD(::GetWindowLongA(self, GWL_STYLE));
      if (low < limit) style_ = low;
      ImmAssociateContext(self, nullptr);
      return true;
    }
    case WM_STYLECHANGED: style_ = QvChangedStyle(wParam, lParam, style_, limit); return true;
    case WM_LBUTTONDOWN:
      ::SetCapture(self);
      // Capture brings the button-up here even when the pointer has left the label, and held_
      // records that the press began here.
      held_ = true;
      return true;
    case WM_LBUTTONUP:
      if (held_) {
        RECT rc{};
        ::GetClientRect(self, &rc);
        // The coordinates are signed: a release to the left of the label gives a negative x, which
        // fails PtInRect and so is no click.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // The press is ended before capture is released and the parent notified, because both can
        // run other code that sends messages back to this label.
        held_ = false;
        if (::GetCapture() == self) ::ReleaseCapture();
        if ((style & 0x80) && ::PtInRect(&rc, p)) MouseClicked(self);
      }
      return true;
    // The second press sets neither held_ nor capture, so the button-up that follows a double
    // click does not report another click.
    case WM_LBUTTONDBLCLK:
      if (style & 0x80) MouseDoubleClicked(self);
      return true;
    // Dropping the press here means that a button-up arriving later is not taken for a click.
    case WM_CANCELMODE:
      if (held_) {
        held_ = false;
        if (::GetCapture() == self) ::ReleaseCapture();
      }
      return true;
    default: return false;
  }
}

void CQvLabelMouse::MouseClicked(HWND self) { NotifyParent(self, STN_CLICKED); }
void CQvLabelMouse::MouseDoubleClicked(HWND self) { NotifyParent(self, STN_DBLCLK); }

// Centres the image on both axes, then lets the first matching bit move one axis. In a 100 by 50
// area a 40 by 20 image starts at (30, 15); bit 0x10 moves it to (60, 15). With 0x08 and 0x20 both
// set, only the left alignment applies. An image larger than the area gets a start outside it and
// hangs over both sides.
RECT CQvLabelMouse::Place(const RECT& r, int w, int h, UINT style) {
  int x = r.left + (r.right - r.left - w) / 2, y = r.top + (r.bottom - r.top - h) / 2;
  if (style & 0x08) x = r.left;
  else if (style & 0x20) y = r.top;
  else if (style & 0x10) x = r.right - w;
  else if (style & 0x40) y = r.bottom - h;
  return RECT{x, y, x + w, y + h};
}

// The parent picks the brush in reply to WM_CTLCOLORSTATIC and keeps it, so it is not deleted
// here. Without a parent or a brush the background stays as it was.
void CQvLabelMouse::FillBackground(HWND self, HDC dc, const RECT& client) {
  HWND parent = ::GetParent(self);
  auto brush = parent ? reinterpret_cast<HBRUSH>(::SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                                reinterpret_cast<LPARAM>(self)))
                      : nullptr;
  if (brush) ::FillRect(dc, &client, brush);
}

// ---- the label base

CQvLabelBase::CQvLabelBase() { Core().eventMask |= QV_EVENT_NOFOCUS; }

// Reports a click without testing style bit 0x80, which a mouse click needs.
void CQvLabelBase::NotifyLabelClicked() { NotifyParent(m_hWnd, STN_CLICKED); }
void CQvLabelBase::NotifyLabelDoubleClicked() { NotifyParent(m_hWnd, STN_DBLCLK); }

LRESULT CQvLabelBase::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // WM_CREATE is held back because the base class must process it before the label reads its
  // style. The limit of 512 lets bit 0x100 through, which Draw tests.
  if (msg != WM_CREATE && LabelMessage(m_hWnd, msg, wParam, lParam, 512)) return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      LabelMessage(m_hWnd, msg, wParam, lParam, 512);
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      // The enabled state changes the drawing flags only when SysColors() is set, so other labels
      // need no repaint here.
      if (SysColors()) Repaint();
      return r;
    }
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& rc) { Draw(dc, rc); });
      return 0;
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}

void CQvLabelBase::Draw(HDC dc, const RECT& rc) {
  // Filled before the early return, so a label with no bitmap, or with style bit 0x01, still shows
  // the parent's background.
  FillBackground(m_hWnd, dc, rc);
  HBITMAP b = GetLabelBitmap();
  if (!b || (style_ & 0x01)) return;
  // True when bit 0x02 is set and 0x100 is clear: 0x02 passes, 0x102 does not.
  bool masked = (style_ & 0x102) == 0x02;
  UINT flags = (style_ & 0x04) ? 0x03 : 0x02;
  if (SysColors()) flags |= ::IsWindowEnabled(m_hWnd) ? 0x10 : 0x30;
  if (masked) flags |= 0x08;
  RECT target = rc;
  if (!(style_ & 0x04)) {
    int h = 0, w = BitmapWidth(b, &h);
    // A masked bitmap is placed at half its width, so one of 64 by 32 gets a target of 32 by 32.
    // With bit 0x04 this step is skipped and the target is the whole client area.
    target = Place(rc, masked ? w / 2 : w, h, style_);
  }
  CDC cdc;
  cdc.Attach(dc);
  QvDrawBitmap(&cdc, target, b, flags);
  // The CDC must give the handle back, or its destructor would delete a device context that the
  // paint code still owns.
  cdc.Detach();
}

// ---- one bitmap

int PLBitmapLabel10::LoadBitmap(UINT id) {
  // Resource IDs have 16 bits. The high word is dropped before the zero test, so 0x10000 also
  // clears the label.
  id &= 0xFFFF;
  if (id == 0) {
    bitmap_.Free();
    Repaint();
    return 1;
  }
  if (!bitmap_.Load(MAKEINTRESOURCEA(id), SysColors())) return 0;
  Repaint();
  return 1;
}

LRESULT PLBitmapLabel10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // Here lParam carries a resource ID rather than a bitmap handle, and the result is 1 or 0
    // rather than the previous image.
    case BM_SETIMAGE: return LoadBitmap(static_cast<UINT>(lParam));
    case WM_SYSCOLORCHANGE: {
      LRESULT r = CQvLabelBase::WindowProc(msg, wParam, lParam);
      if (SysColors() && bitmap_.Reload()) Repaint();
      return r;
    }
    default: break;
  }
  return CQvLabelBase::WindowProc(msg, wParam, lParam);
}

// ---- a list of bitmaps

int PLMultiBitmapLabel10::AddLabelBitmap(HBITMAP bitmap, bool repaint, bool owned) {
  if (images_.empty()) images_.reserve(10);
  QvBitmapSlot slot;
  slot.bitmap = bitmap;
  // Only an owned bitmap is handed to the slot's owner; a borrowed one must outlive its slot.
  if (owned) slot.owner.reset(bitmap);
  images_.push_back(std::move(slot));
  // current_ counts from 1, so after a clear the first bitmap added is the one on view, and adding
  // a second needs no repaint.
  if (repaint && Count() == current_) Repaint();
  return 1;
}

void PLMultiBitmapLabel10::SetLabelImage(int index, bool repaint) {
  if (index == current_ || index < 1 || index > Count()) return;
  current_ = index;
  if (repaint) Repaint();
}

int PLMultiBitmapLabel10::ClearLabelImages(bool repaint) {
  images_.clear();
  current_ = 1;
  if (repaint) Repaint();
  return 1;
}

// Appends to the list without clearing it, and accepts the bounds in either order. An ID that
// fails to load is skipped and turns the result to 0, but the others stay: loading 10 to 12 into
// an empty list without 11 puts 12 at position 2.
int PLMultiBitmapLabel10::LoadRange(UINT first, UINT last) {
  first &= 0xFFFF, last &= 0xFFFF;
  if (first > last) std::swap(first, last);
  int all = 1;
  for (UINT id = first; id <= last; ++id) {
    QvBitmapSlot slot;
    if (!slot.Load(MAKEINTRESOURCEA(id), SysColors())) {
      all = 0;
      continue;
    }
    if (images_.empty()) images_.reserve(10);
    images_.push_back(std::move(slot));
  }
  Repaint();
  return all;
}

LRESULT PLMultiBitmapLabel10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_SETIMAGE: return LoadRange(static_cast<UINT>(wParam), static_cast<UINT>(lParam));
    case WM_SYSCOLORCHANGE: {
      LRESULT r = CQvLabelBase::WindowProc(msg, wParam, lParam);
      if (SysColors()) {
        // The whole list is reloaded, not just the image on view, because SetLabelImage later
        // switches images without loading.
        for (auto& image : images_) image.Reload();
        Repaint();
      }
      return r;
    }
    default: break;
  }
  return CQvLabelBase::WindowProc(msg, wParam, lParam);
}

// ---- a DIB

PLDIBLabel10::PLDIBLabel10() { Core().eventMask |= QV_EVENT_NOFOCUS; }

PLDIBLabel10::~PLDIBLabel10() = default;

int PLDIBLabel10::LoadDib(UINT id) {
  id &= 0xFFFF;
  if (id == 0) {
    dib_ = nullptr;
    palette_.reset();
    // InvalidateRect with a null window would redraw every window on the desktop, so a label that
    // has no window yet just keeps the new state for its first paint.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 1;
  }
  const BITMAPINFO* info = QvLockDibResource(MAKEINTRESOURCEA(id));
  // Nothing has been changed at this point, so a failed load leaves the old image and palette in
  // place.
  if (!info) return 0;
  palette_.reset(QvCreateDibPalette(info));
  dib_ = info;
  if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
  return 1;
}

void PLDIBLabel10::Draw(HDC dc, const RECT& rc) {
  FillBackground(m_hWnd, dc, rc);
  if (dib_ && !(style_ & 0x01)) {
    UINT flags = (style_ & 0x04) ? 0x03 : 0x02;
    if (style_ & 0x02) flags |= 0x08;
    if (::GetForegroundWindow() != ::GetParent(m_hWnd)) flags |= 0x80;
    RECT target = rc;
    if (!(style_ & 0x04)) {
      int w = dib_->bmiHeader.biWidth, h = dib_->bmiHeader.biHeight;
      // A top-down DIB stores a negative height; placement needs its size, so -100 becomes 100.
      if (h < 0) h = -h;
      target = Place(rc, (style_ & 0x02) ? w / 2 : w, h, style_);
    }
    CDC cdc;
    cdc.Attach(dc);
    QvDrawDib(&cdc, target, dib_, palette_.get(), flags);
    cdc.Detach();
  }
  ++paints;
}

LRESULT PLDIBLabel10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // With a limit of 256, bit 0x100 cannot reach style_, which is why Draw tests 0x02 alone for the
  // half-width case.
  if (msg != WM_CREATE && LabelMessage(m_hWnd, msg, wParam, lParam, 256)) return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
  switch (msg) {
    case WM_CREATE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      LabelMessage(m_hWnd, msg, wParam, lParam, 256);
      return r;
    }
    case BM_SETIMAGE: return LoadDib(static_cast<UINT>(lParam));
    case WM_PALETTECHANGED:
      // wParam names the window that changed the palette. Answering its own change could make the
      // label repaint and realize its palette again and again.
      if (reinterpret_cast<HWND>(wParam) != m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
      break;
    case WM_PAINT:
      QvPaintClient(m_hWnd, [this](HDC dc, const RECT& rc) { Draw(dc, rc); });
      return 0;
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}
