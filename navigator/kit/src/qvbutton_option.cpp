// The picture option button.
#include "gdi/owned.h"
#include "mfc/afxwin.h"
#include "qvkit/qvbutton.h"
#include "qvkit/qvdraw.h"
#include "user/imm.h"
#include "user/user.h"

namespace {

// The border is one pixel thick and lies inside the rectangle, so a two-pixel frame takes a second
// call on a rectangle shrunk by one.
void Frame(HDC dc, const RECT& r, COLORREF c) {
  pel::gdi::UniqueBrush b(::CreateSolidBrush(c));
  ::FrameRect(dc, &r, b.get());
}

// Top-left in one colour, bottom-right in another, on the rectangle's outer pixels.
void Edge(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight) {
  // LineTo leaves out its end point, which is why the last line runs to left - 1. For a 10 by 10
  // rectangle at 0,0 the first pen goes from (0,9) up and across to (8,0), and the second covers
  // (9,0) to (9,9) and back to (0,9). The top-right and bottom-left corners thus end in the second
  // colour.
  pel::gdi::UniquePen a(::CreatePen(PS_SOLID, 1, topLeft)), b(::CreatePen(PS_SOLID, 1, bottomRight));
  // The old pen has to be selected back before the function ends, because the pens are deleted
  // there and a selected pen cannot be deleted properly.
  HGDIOBJ old = ::SelectObject(dc, a.get());
  ::MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  ::LineTo(dc, r.left, r.top);
  ::LineTo(dc, r.right - 1, r.top);
  ::SelectObject(dc, b.get());
  ::LineTo(dc, r.right - 1, r.bottom - 1);
  ::LineTo(dc, r.left - 1, r.bottom - 1);
  ::SelectObject(dc, old);
}

}  // namespace

PLPictureOptionButton10::~PLPictureOptionButton10() { FreePicture(); }

// Clears both forms of picture. The loader calls this before storing a new one, so a bitmap and an
// icon are not held together.
void PLPictureOptionButton10::FreePicture() {
  bitmap_.Free();
  icon_.reset();
}

// Kind 1 loads a bitmap and kind 2 an icon. Id 0 or another kind removes the picture and returns
// 1; a failed load returns 0 and keeps the current picture.
int PLPictureOptionButton10::LoadPicture(int kind, UINT id) {
  id &= 0xFFFF;
  if (id == 0 || (kind != 1 && kind != 2)) {
    FreePicture();
    Repaint();
    return 1;
  }
  LPCSTR name = MAKEINTRESOURCEA(id);
  if (kind == 1) {
    // Loading into a temporary slot keeps the old picture, bitmap or icon, until the new one is
    // known to exist; the move then hands over ownership together with the remembered id.
    QvBitmapSlot loaded;
    if (!loaded.Load(name, (style_ & 0x10) != 0)) return 0;
    FreePicture();
    bitmap_ = std::move(loaded);
  } else {
    HINSTANCE module = QvFindResourceModule(name, RT_ICON);  // the layer keeps a whole icon under RT_ICON
    if (module == reinterpret_cast<HINSTANCE>(-1)) return 0;
    HICON icon = ::LoadIconA(module, name);
    if (!icon) return 0;
    FreePicture();
    icon_.reset(icon);
  }
  Repaint();
  return 1;
}

void PLPictureOptionButton10::OnClicked(int) {
  // A click on a checked option changes nothing, since an option is cleared by choosing another
  // one in its group.
  if (checked_) return;
  // Has to be set before UncheckGroup, which returns at once for an unchecked button. The base
  // class notifies the parent after this, so the parent sees the whole group up to date.
  checked_ = true;
  UncheckGroup();
  Repaint();
}

// Clears the other options of the group and moves the tab stop here. The group runs from the
// nearest sibling at or before this one with WS_GROUP up to the next one that has it: with A
// (group), B, C, D (group), checking C clears A and B and stops at D.
void PLPictureOptionButton10::UncheckGroup() {
  if (!checked_) return;
  HWND first = m_hWnd;
  while (first && !(::GetWindowLongA(first, GWL_STYLE) & WS_GROUP)) first = ::GetWindow(first, GW_HWNDPREV);
  // With no group start before this window there is no group to walk, and neither checks nor tab
  // stops are touched.
  if (!first) return;
  for (HWND w = first; w; w = ::GetWindow(w, GW_HWNDNEXT)) {
    if (w != first && (::GetWindowLongA(w, GWL_STYLE) & WS_GROUP)) break;
    if (w == m_hWnd) continue;
    // Siblings are recognised by their dialog code, so other kinds of option button in the group
    // are cleared as well. A sibling of this class that is unchecked this way calls UncheckGroup
    // too, but that returns at once because it is no longer checked.
    if ((::SendMessageA(w, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) && ::SendMessageA(w, BM_GETCHECK, 0, 0)) {
      ::SendMessageA(w, BM_SETCHECK, 0, 0);
      ::SetWindowLongA(w, GWL_STYLE, ::GetWindowLongA(w, GWL_STYLE) & ~WS_TABSTOP);
    }
  }
  ::SetWindowLongA(m_hWnd, GWL_STYLE, ::GetWindowLongA(m_hWnd, GWL_STYLE) | WS_TABSTOP);
}

// Computes both rectangles from the current window size, picture and caption; a missing picture or
// caption has size 0. Style bit 0x01 puts them side by side, otherwise one above the other, and
// 0x02 swaps their order.
void PLPictureOptionButton10::Layout(RECT* picture, RECT* text) {
  RECT r{};
  ::GetClientRect(m_hWnd, &r);
  int W = r.right - r.left, H = r.bottom - r.top;
  int pw = 0, ph = 0;
  if (bitmap_.bitmap || icon_) {
    if (style_ & 0x08) {
      // A fixed size is taken as the whole picture area, without the four pixels added for the
      // frame below.
      pw = fixedW_, ph = fixedH_;
    } else {
      if (bitmap_.bitmap) {
        BITMAP bm{};
        ::GetObjectA(bitmap_.bitmap, sizeof bm, &bm);
        pw = bm.bmWidth, ph = bm.bmHeight;
        // With 0x04 set and 0x10 clear, half the bitmap's width is used. A 32 by 16 bitmap gives
        // 16 by 16, and 20 by 20 once the frame is added.
        if (pw > 0 && ph > 0 && (style_ & 0x14) == 0x04) pw /= 2;
      } else {
        ICONINFO info{};
        BITMAP bm{};
        if (::GetIconInfo(icon_.get(), &info)) {
          // GetIconInfo creates new bitmaps that the caller must delete; the owning wrappers do so
          // on every way out of the block.
          pel::gdi::UniqueBitmap color(info.hbmColor), mask(info.hbmMask);
          if (::GetObjectA(color.get(), sizeof bm, &bm)) pw = bm.bmWidth, ph = bm.bmHeight;
        }
      }
      // Leaves two pixels on each side, which DrawPictureFrame takes off again before it draws the
      // picture.
      if (pw > 0 && ph > 0) pw += 4, ph += 4;
    }
  }
  int tw = 0, th = 0;
  char buffer[512];
  int n = ::GetWindowTextA(m_hWnd, buffer, sizeof buffer);
  if (n > 0) {
    pel::gdi::WindowDC windowDc(m_hWnd);
    HDC dc = windowDc.get();
    HFONT font = Font();
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    // DT_CALCRECT measures without drawing, so the button's font has to be selected first for the
    // size to match what Draw will show.
    RECT calc{0, 0, 0, 0};
    ::DrawTextA(dc, buffer, n, &calc, DT_CALCRECT | DT_SINGLELINE);
    if (old) ::SelectObject(dc, old);
    tw = calc.right - calc.left, th = calc.bottom - calc.top;
  }
  if (style_ & 0x01) {
    int textTop = r.top + (H - th) / 2;
    if (!(style_ & 0x02)) {
      *picture = RECT{r.left, r.top + (H - ph) / 2, r.left + pw, r.top + (H - ph) / 2 + ph};
      *text = RECT{picture->right + spacing_, textTop, r.right, textTop + th};
    } else {
      *picture = RECT{r.right - pw, r.top + (H - ph) / 2, r.right, r.top + (H - ph) / 2 + ph};
      // The text takes the room from the left edge to the spacing before the picture.
      *text = RECT{r.left, textTop, picture->left - spacing_, textTop + th};
    }
  } else {
    int left = r.left + (W - tw) / 2, pictureLeft = r.left + (W - pw) / 2;
    if (style_ & 0x02) {
      // A caption stays four pixels from the edge. With no caption that gap is dropped, while the
      // spacing to the picture still applies.
      int top = th ? r.top + 4 : r.top;
      *text = RECT{left, top, r.right, top + th};
      *picture = RECT{pictureLeft, text->bottom + spacing_, pictureLeft + pw, text->bottom + spacing_ + ph};
    } else {
      // Places the text first and the picture above it. With height 50, text height 13, spacing 4
      // and picture height 20, the text starts at 50 - 4 - 13 = 33 and the picture spans 9 to 29.
      int top = th ? r.bottom - 4 - th : r.bottom - th;
      *text = RECT{left, top, r.right, top + th};
      *picture = RECT{pictureLeft, text->top - spacing_ - ph, pictureLeft + pw, text->top - spacing_};
    }
  }
}

// Draws the frame for the state, then the picture in what is left. For a 20 by 20 area at 0,0 the
// picture gets 2,2 to 18,18; while pushed it gets 3,3 to 18,18, which shifts it with the press. A
// pushed look takes precedence over a checked one.
void PLPictureOptionButton10::DrawPictureFrame(HDC dc, RECT r, bool highlight) {
  bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  RECT outer = r;
  if (checked_ && !pushed_) {
    COLORREF c = ::GetSysColor(enabled ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT);
    Frame(dc, r, c);
    RECT in = r;
    ::InflateRect(&in, -1, -1);
    Frame(dc, in, c);
    r = in;
  } else if (pushed_) {
    r.left += 1, r.top += 1;
    Edge(dc, r, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNFACE));
    ::InflateRect(&r, -1, -1);
    Edge(dc, r, ::GetSysColor(COLOR_3DDKSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    ::SetPixel(dc, r.right - 1, r.top, ::GetSysColor(COLOR_3DDKSHADOW));
    ::SetPixel(dc, r.left, r.bottom - 1, ::GetSysColor(COLOR_3DDKSHADOW));
  } else {
    r.left += 2, r.top += 2;
    Edge(dc, r, ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNSHADOW));
    ::OffsetRect(&r, -1, -1);
    Edge(dc, r, ::GetSysColor(COLOR_BTNHIGHLIGHT), ::GetSysColor(COLOR_3DDKSHADOW));
  }
  ::InflateRect(&r, -1, -1);
  if (highlight) {
    // A checked picture already has its own frame on these pixels, so the extra one is for the
    // unchecked state.
    if (!checked_) Frame(dc, outer, ::GetSysColor(COLOR_HIGHLIGHT));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::DrawFocusRect(dc, &r);
  }
  if (bitmap_.bitmap) {
    UINT flags = (style_ & 0x08) ? 0x01 : 0x04;
    // Bit 0x10 takes precedence over 0x04, matching Layout, which halves the width only when 0x10
    // is clear. Style 0x14 on a disabled button gives 0x04 | 0x30 = 0x34.
    if (style_ & 0x10) flags |= enabled ? 0x10 : 0x30;
    else if (style_ & 0x04) flags |= 0x08;
    CDC cdc;
    cdc.Attach(dc);
    QvDrawBitmap(&cdc, r, bitmap_.bitmap, flags);
    cdc.Detach();
  } else if (icon_) {
    ::DrawIconEx(dc, r.left, r.top, icon_.get(), r.right - r.left, r.bottom - r.top, 0, nullptr, DI_NORMAL);
  }
}

void PLPictureOptionButton10::Draw(HDC dc, const RECT& client) {
  HBRUSH face = ::GetSysColorBrush(COLOR_BTNFACE);
  ::FillRect(dc, &client, face);
  HFONT font = Font();
  HGDIOBJ oldFont = font ? ::SelectObject(dc, font) : nullptr;
  RECT picture{}, text{};
  Layout(&picture, &text);
  char buffer[512];
  int n = ::GetWindowTextA(m_hWnd, buffer, sizeof buffer);
  bool focused = ::GetFocus() == m_hWnd;
  // Decides where focus is shown: around the caption if there is one with room to draw, otherwise
  // on the picture.
  bool textShown = n > 0 && !::IsRectEmpty(&text);
  if (textShown) {
    QvDrawWindowText(m_hWnd, dc, text, DT_SINGLELINE);
    if (focused) {
      RECT extent{0, 0, 0, 0};
      ::DrawTextA(dc, buffer, n, &extent, DT_CALCRECT | DT_SINGLELINE);
      // The focus rectangle follows the measured text rather than the layout rectangle, which can
      // reach to the window's right edge; the next test stops it three pixels past that rectangle.
      RECT f{text.left - 2, text.top - 1, text.left + (extent.right - extent.left) + 3,
             text.top + (extent.bottom - extent.top) + 2};
      if (f.right > text.right + 3) f.right = text.right + 3;
      ::SetTextColor(dc, ::GetSysColor(COLOR_BTNFACE));
      ::SetBkColor(dc, RGB(0, 0, 0));
      ::DrawFocusRect(dc, &f);
    }
  }
  if ((bitmap_.bitmap || icon_) && !::IsRectEmpty(&picture))
    DrawPictureFrame(dc, picture, !textShown && focused && !pushed_);
  if (oldFont) ::SelectObject(dc, oldFont);
}

LRESULT PLPictureOptionButton10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  // Runs at creation. A low style word of 64 or more is ignored and the preset style stays. The
  // tab stop is removed because UncheckGroup gives it to whichever option becomes checked, so Tab
  // enters the group there.
  auto setUp = [this] {
    LONG style = ::GetWindowLongA(m_hWnd, GWL_STYLE);
    if (LOWORD(style) < 64) style_ = LOWORD(style);
    if (style & WS_TABSTOP) ::SetWindowLongA(m_hWnd, GWL_STYLE, style & ~WS_TABSTOP);
  };
  if (QvCreateOrPaint(m_hWnd, msg, [&] { return CQvButtonBase::WindowProc(msg, wParam, lParam); }, setUp,
                      [this](HDC dc, const RECT& rc) { Draw(dc, rc); }, answer))
    return answer;
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: {
      // The base class handles the change first, and for lost focus or enabling it also drops a
      // press, so the repaint shows the settled state.
      LRESULT r = CQvButtonBase::WindowProc(msg, wParam, lParam);
      Repaint();
      return r;
    }
    // The radio code is what UncheckGroup looks for in siblings; without it this button would be
    // passed over when another one is checked.
    case WM_GETDLGCODE: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case WM_SYSCOLORCHANGE: {
      LRESULT r = CQvButtonBase::WindowProc(msg, wParam, lParam);
      // A repaint is needed only if the bitmap was really fetched again; icons and bitmaps loaded
      // without 0x10 are left alone.
      if ((style_ & 0x10) && bitmap_.Reload()) Repaint();
      return r;
    }
    case WM_SETTEXT: Repaint(); break;
    case BM_GETCHECK: return checked_ ? 1 : 0;
    case BM_SETCHECK: {
      // Only the value 1 checks the button; 0 and the indeterminate value 2 both uncheck it.
      bool on = wParam == 1;
      if (on != checked_) {
        checked_ = on;
        // When the button is being unchecked this returns at once, so clearing an option neither
        // disturbs its siblings nor moves the tab stop.
        UncheckGroup();
        Repaint();
      }
      return 0;
    }
    case BM_CLICK:
      // Goes through BM_SETCHECK so that the group is updated before the parent hears of the
      // click. The notification is sent even if the option was already checked.
      WindowProc(BM_SETCHECK, 1, 0);
      NotifyClicked();
      return 0;
    case BM_SETIMAGE: return LoadPicture(static_cast<int>(wParam), LOWORD(lParam));
    case WM_STYLECHANGED: {
      bool disabled = false;
      // The tab-stop changes made by this class also arrive here, but WS_TABSTOP lies in the high
      // word, so they leave the low style bits as they were.
      style_ = QvChangedStyle(wParam, lParam, style_, 64, &disabled);
      if (disabled) Repaint();
      break;
    }
    default: break;
  }
  return CQvButtonBase::WindowProc(msg, wParam, lParam);
}
