// The popup menu button.
#include "qvkit/qvmenubutton.h"

#include <utility>

#include "gdi/owned.h"
#include "mfc/afxwin.h"
#include "qvkit/qvdraw.h"
#include "user/imm.h"
#include "user/menus.h"
#include "user/user.h"

PLPopupMenuButton10::~PLPopupMenuButton10() { DestroyMenus(); }

void PLPopupMenuButton10::DestroyMenus() {
  owned_.reset();
  popup_ = nullptr;
}

HMENU PLPopupMenuButton10::SetPopupMenu(HMENU menu, bool owned) {
  if (!::IsMenu(menu) || menu == popup_) return nullptr;
  HMENU previous = owned_ ? nullptr : popup_;
  DestroyMenus();
  popup_ = menu;
  if (owned) owned_.reset(menu);
  return previous;
}

BOOL PLPopupMenuButton10::LoadPopupMenu(UINT id) {
  id &= 0xFFFF;
  if (id == 0) {
    DestroyMenus();
    return TRUE;
  }
  LPCSTR name = MAKEINTRESOURCEA(id);
  HINSTANCE module = QvFindResourceModule(name, RT_MENU);
  if (module == reinterpret_cast<HINSTANCE>(-1)) return FALSE;
  pel::user::UniqueMenu bar(::LoadMenuA(module, name));
  if (!bar) return FALSE;
  HMENU popup = ::GetSubMenu(bar.get(), 0);
  if (!popup) return FALSE;
  DestroyMenus();
  owned_ = std::move(bar), popup_ = popup;
  return TRUE;
}

BOOL PLPopupMenuButton10::LoadButtonBitmap(UINT id, bool repaint) {
  id &= 0xFFFF;
  if (id == 0) bitmap_.Free();
  else if (!bitmap_.Load(MAKEINTRESOURCEA(id), SysColors())) return FALSE;
  if (repaint) Repaint();
  return TRUE;
}

void PLPopupMenuButton10::SetStyle(UINT style) {
  UINT old = style_;
  style_ = style;
  if ((old ^ style) & 0x08) {
    default_ = 0;
    DWORD& mask = Core().eventMask;
    mask = (style & 0x08) ? (mask | QV_EVENT_NOFOCUS) : (mask & ~QV_EVENT_NOFOCUS);
  }
}

void PLPopupMenuButton10::OpenMenu() {
  if (!popup_ || open_ || ::GetMenuItemCount(popup_) <= 0) return;
  open_ = true;
  Repaint();
  ::UpdateWindow(m_hWnd);
  // The display gives a menu the input only when its owner is in the foreground.
  ::SetForegroundWindow(m_hWnd);
  RECT wr{};
  ::GetWindowRect(m_hWnd, &wr);
  ::TrackPopupMenu(popup_, TPM_LEFTBUTTON, wr.left, wr.bottom, 0, m_hWnd, &wr);
}

LRESULT PLPopupMenuButton10::Send(QvMenuButtonNotify& n, UINT code) {
  n.hdr.hwndFrom = m_hWnd;
  n.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
  n.hdr.code = code;
  HWND parent = ::GetParent(m_hWnd);
  return parent ? ::SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, reinterpret_cast<LPARAM>(&n)) : 0;
}

void PLPopupMenuButton10::NotifyMenuInit() {
  QvMenuButtonNotify n{};
  n.menu = popup_;
  Send(n, QV_MENUBTN_INIT);
}

void PLPopupMenuButton10::NotifyMenuCommand(UINT id) {
  QvMenuButtonNotify n{};
  n.menu = popup_, n.item = id;
  Send(n, QV_MENUBTN_COMMAND);
}

void PLPopupMenuButton10::NotifyMenuSelect(UINT item, UINT flags, HMENU menu) {
  QvMenuButtonNotify n{};
  n.menu = menu, n.item = item, n.flags = flags;
  Send(n, QV_MENUBTN_SELECT);
}

void PLPopupMenuButton10::NotifyMenuChar(UINT character, LRESULT* result) {
  QvMenuButtonNotify n{};
  n.menu = popup_, n.character = character;
  *result = Send(n, QV_MENUBTN_CHAR);
}

void PLPopupMenuButton10::NotifyDrawItem(DRAWITEMSTRUCT* item) {
  QvMenuButtonNotify n{};
  n.menu = popup_, n.drawItem = item;
  Send(n, QV_MENUBTN_DRAWITEM);
}

void PLPopupMenuButton10::NotifyMeasureItem(MEASUREITEMSTRUCT* item) {
  QvMenuButtonNotify n{};
  n.menu = popup_, n.measureItem = item;
  Send(n, QV_MENUBTN_MEASUREITEM);
}

BOOL PLPopupMenuButton10::PreTranslateMessage(MSG* msg) {
  if (default_ == 1 && msg->hwnd == m_hWnd && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    OpenMenu();
    return TRUE;
  }
  return CQvCtrlWnd::PreTranslateMessage(msg);
}

void PLPopupMenuButton10::DrawArrow(HDC dc, const RECT& square, bool enabled) {
  int cx = (square.left + square.right) / 2, cy = (square.top + square.bottom) / 2;
  if (open_) ++cx, ++cy;
  int tip = cy + 1;  // one pixel below the middle
  pel::gdi::UniquePen pen(::CreatePen(PS_SOLID, 1, ::GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT)));
  HGDIOBJ old = ::SelectObject(dc, pen.get());
  for (int row = 0; row < 5; ++row) {  // 1, 3, 5, 7, 9 pixels from the tip up
    int y = tip - row, half = row;
    ::MoveToEx(dc, cx - half, y, nullptr);
    ::LineTo(dc, cx + half + 1, y);
  }
  pel::gdi::UniquePen white(::CreatePen(PS_SOLID, 1, RGB(255, 255, 255)));
  ::SelectObject(dc, white.get());
  ::MoveToEx(dc, cx + 1, tip, nullptr);
  ::LineTo(dc, cx + 6, tip - 5);
  ::SelectObject(dc, old);
}

void PLPopupMenuButton10::Draw(HDC dc, const RECT& client) {
  CDC cdc;
  cdc.Attach(dc);
  bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
  if (TextMode()) {
    RECT inner = client;
    QvDrawButtonFrame(&cdc, &inner, 1 | (open_ ? 4 : 0) | (default_ == 1 ? 2 : 0));
    if (open_) ::OffsetRect(&inner, 1, 1);
    else inner.right -= 1, inner.bottom -= 1;
    int w = client.right - client.left, h = client.bottom - client.top;
    if (w > h) {
      RECT square{client.right - h, client.top, client.right, client.bottom};
      inner.right = square.left;
      DrawArrow(dc, square, enabled);
    }
    QvDrawWindowText(m_hWnd, dc, inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (enabled && ::GetFocus() == m_hWnd)
      QvDrawPushFocus(dc, client, default_ == 1 ? 4 : 3, ::GetSysColor(COLOR_BTNFACE));
  } else {
    if (HWND parent = ::GetParent(m_hWnd)) {
      auto brush = reinterpret_cast<HBRUSH>(
          ::SendMessageA(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(m_hWnd)));
      if (brush) ::FillRect(dc, &client, brush);
    }
    RECT face = client;
    QvDrawEdgeFrame(&cdc, &face, open_ ? 0x15 : 0x11);
    if (open_) ::OffsetRect(&face, 1, 1);
    if (bitmap_.bitmap) {
      UINT flags = (style_ & 0x04) ? 0x01 : 0x04;
      if (style_ & 0x20) flags |= enabled ? 0x10 : 0x30;
      else if (style_ & 0x02) flags |= 0x08;
      QvDrawBitmap(&cdc, face, bitmap_.bitmap, flags);
    }
  }
  cdc.Detach();
}

LRESULT PLPopupMenuButton10::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT answer = 0;
  auto setUp = [this] {
    UINT low = LOWORD(::GetWindowLongA(m_hWnd, GWL_STYLE));
    if (low < 64) {
      style_ = ~low & 0x08;  // so the core bit follows the first style
      SetStyle(low);
    }
  };
  if (QvCreateOrPaint(m_hWnd, msg, [&] { return CQvCtrlWnd::WindowProc(msg, wParam, lParam); }, setUp,
                      [this](HDC dc, const RECT& rc) { Draw(dc, rc); }, answer))
    return answer;
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      if (TextMode()) Repaint();
      return r;
    }
    case WM_ENABLE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      if (TextMode() || SysColors()) Repaint();
      return r;
    }
    case WM_LBUTTONDOWN: {
      RECT rc{};
      ::GetClientRect(m_hWnd, &rc);
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      if (::PtInRect(&rc, p)) {
        HWND self = m_hWnd;
        if (!(style_ & 0x08)) ::SetFocus(m_hWnd);
        OpenMenu();
        if (!::IsWindow(self)) return 0;
      }
      break;
    }
    case WM_KEYUP:
      if (wParam == VK_SPACE || wParam == VK_DOWN) OpenMenu();
      break;
    case BM_CLICK:
      ::SetFocus(m_hWnd);
      OpenMenu();
      return 0;
    case WM_GETDLGCODE:
      if (style_ & 0x08) return DLGC_BUTTON | DLGC_WANTARROWS;
      return default_ == 1 ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_WANTARROWS
                           : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTARROWS;
    case WM_INITMENUPOPUP: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      if (reinterpret_cast<HMENU>(wParam) == popup_) NotifyMenuInit();
      return r;
    }
    case WM_MENUSELECT: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      UINT flags = HIWORD(wParam);
      HMENU menu = reinterpret_cast<HMENU>(lParam);
      if (flags == 0xFFFF && !menu) {
        open_ = false;
        Repaint();
        return r;
      }
      if (style_ & 0x10) NotifyMenuSelect(LOWORD(wParam), flags, menu);
      return r;
    }
    case WM_MENUCHAR:
      if (style_ & 0x10) {
        LRESULT result = 0;
        NotifyMenuChar(LOWORD(wParam), &result);
        return result;
      }
      break;
    case WM_DRAWITEM:
      NotifyDrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_MEASUREITEM:
      NotifyMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == 0 && lParam == 0) {
        HWND self = m_hWnd;
        NotifyMenuCommand(LOWORD(wParam));
        if (!::IsWindow(self)) return 0;
        if (open_) {
          open_ = false;
          Repaint();
        }
      }
      break;
    case WM_SETTEXT:
      if (TextMode()) Repaint();
      break;
    case WM_SYSCOLORCHANGE: {
      LRESULT r = CQvCtrlWnd::WindowProc(msg, wParam, lParam);
      if (SysColors() && bitmap_.Reload()) Repaint();
      return r;
    }
    case BM_SETIMAGE: {
      BOOL ok = TRUE;
      if (lParam) ok = LoadPopupMenu(static_cast<UINT>(lParam)) && ok;
      if (wParam) ok = LoadButtonBitmap(static_cast<UINT>(wParam), true) && ok;
      return ok ? 1 : 0;
    }
    case BM_SETSTYLE:
      if (style_ & 0x08) return 0;
      default_ = static_cast<int>(wParam & 0x0F);
      if (lParam) Repaint();
      return 0;
    case WM_STYLECHANGED: {
      bool disabled = false;
      UINT low = QvChangedStyle(wParam, lParam, style_, 64, &disabled);
      if (low != style_) SetStyle(low);
      if (disabled && (TextMode() || (style_ & 0x20))) Repaint();
      break;
    }
    default: break;
  }
  return CQvCtrlWnd::WindowProc(msg, wParam, lParam);
}
