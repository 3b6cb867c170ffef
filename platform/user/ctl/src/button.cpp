// The "Button" class: push buttons, check boxes, radio buttons, group boxes and owner-drawn
// buttons.
#include "common.h"

namespace {

// State of one button, attached at WM_NCCREATE and detached at WM_NCDESTROY. The font and image
// handles are borrowed: nothing here deletes them. captured is set by a mouse press only, so it
// tells a real mouse click from a press with the space bar.
struct Button {
  UINT check = BST_UNCHECKED;
  bool pushed = false, focused = false, captured = false;
  HFONT font = nullptr;
  HANDLE image = nullptr;
};

// Read from the window each time, not cached, because BM_SETSTYLE can change the type of a living
// button.
DWORD TypeOf(HWND hwnd) { return GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK; }

bool IsRadio(DWORD t) { return t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD t) { return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE; }
bool IsPush(DWORD t) { return t == BS_PUSHBUTTON || t == BS_DEFPUSHBUTTON || t == BS_USERBUTTON; }

void Paint(HWND hwnd, Button* b, HDC dc) {
  DWORD style = GetWindowLongA(hwnd, GWL_STYLE);
  DWORD type = style & BS_TYPEMASK;
  RECT r;
  GetClientRect(hwnd, &r);
  HBRUSH brush = pel::ctl::ControlBrush(hwnd, dc, WM_CTLCOLORBTN, COLOR_BTNFACE);
  if (type == BS_OWNERDRAW) {
    // The parent draws the whole button. The structure lives on the stack, so it has to be sent,
    // not posted. This path returns before a font is selected, so there is nothing to restore.
    DRAWITEMSTRUCT di{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, 0, hwnd, dc, r, 0};
    if (b->pushed) di.itemState |= ODS_SELECTED;
    if (b->focused) di.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) di.itemState |= ODS_DISABLED;
    SendMessageA(GetParent(hwnd), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, pel::ctl::FontOr(b->font));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, pel::ctl::TextColour(hwnd));
  std::string text = pel::ctl::TextOf(hwnd);
  if (IsPush(type) || (style & BS_PUSHLIKE)) {
    RECT face = r;
    if (type == BS_DEFPUSHBUTTON) {
      FrameRect(dc, &face, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
      // Keeps the face inside the black frame, which DrawFrameControl would otherwise paint over.
      InflateRect(&face, -1, -1);
    }
    // A check box or radio button with BS_PUSHLIKE comes here too and looks pressed for as long as
    // it is checked.
    UINT state = DFCS_BUTTONPUSH | ((b->pushed || b->check == BST_CHECKED) ? DFCS_PUSHED : 0);
    DrawFrameControl(dc, &face, DFC_BUTTON, state);
    if (b->image && (style & (BS_BITMAP | BS_ICON))) {
      // Icons are centred as 32 by 32: a client area 75 wide puts x at 21. Bitmaps are centred by
      // their own size below.
      int x = (r.right - 32) / 2, y = (r.bottom - 32) / 2;
      if (style & BS_ICON) {
        DrawIcon(dc, x, y, static_cast<HICON>(b->image));
      } else {
        BITMAP bm{};
        GetObjectA(b->image, sizeof bm, &bm);
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, b->image);
        BitBlt(dc, (r.right - bm.bmWidth) / 2, (r.bottom - bm.bmHeight) / 2, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        // The bitmap belongs to the caller, so it is taken out of the memory DC before that is
        // deleted.
        SelectObject(mem, old);
        DeleteDC(mem);
      }
    } else {
      RECT tr = face;
      if (b->pushed) OffsetRect(&tr, 1, 1);
      DrawTextA(dc, text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    if (b->focused) {
      RECT fr = face;
      InflateRect(&fr, -3, -3);
      DrawFocusRect(dc, &fr);
    }
  } else if (type == BS_GROUPBOX) {
    FillRect(dc, &r, brush);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The frame starts at half the text height, so its top line runs through the middle of the
    // title: a height of 16 starts it at 8.
    RECT frame{r.left, r.top + tm.tmHeight / 2, r.right, r.bottom};
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    if (!text.empty()) {
      SIZE sz{};
      GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &sz);
      RECT tr{8, 0, 8 + sz.cx + 4, tm.tmHeight};
      // Wipes the piece of frame behind the title, with two pixels to spare on each side of the
      // text.
      FillRect(dc, &tr, brush);
      OffsetRect(&tr, 2, 0);
      DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_SINGLELINE);
    }
  } else {
    FillRect(dc, &r, brush);
    int box = 13;
    bool left = style & BS_LEFTTEXT;
    // In a client area of 100 by 20, BS_LEFTTEXT puts the box at x 87 to 100 and y 3 to 16, with
    // text from 0 to 83. Without it the box is at 0 to 13 and the text starts at 17.
    RECT br{left ? r.right - box : 0, (r.bottom - box) / 2, 0, 0};
    br.right = br.left + box, br.bottom = br.top + box;
    UINT state = (IsRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | (b->check ? DFCS_CHECKED : 0) |
                 (b->pushed ? DFCS_PUSHED : 0) | (b->check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : 0) |
                 (IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE);
    DrawFrameControl(dc, &br, DFC_BUTTON, state);
    RECT tr{left ? 0 : box + 4, 0, left ? r.right - box - 4 : r.right, r.bottom};
    DrawTextA(dc, text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (b->focused && !text.empty()) {
      // Around the text as drawn (its mnemonic marks taken out), one pixel clear of it on
      // every side, and inside the control.
      RECT ext{0, 0, tr.right - tr.left, 0};
      DrawTextA(dc, text.c_str(), -1, &ext, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
      const int top = (r.bottom - ext.bottom) / 2;
      RECT fr{tr.left - 1, top - 1, tr.left + std::min<LONG>(ext.right, tr.right - tr.left) + 1, top + ext.bottom + 1};
      IntersectRect(&fr, &fr, &r);
      DrawFocusRect(dc, &fr);
    }
  }
  SelectObject(dc, oldFont);
}

// No erase is asked for, and WM_ERASEBKGND returns 1: painting fills the background itself, which
// avoids flicker.
void Redraw(HWND hwnd) { InvalidateRect(hwnd, nullptr, FALSE); }

// An automatic radio button checks itself and clears the others of its group.
void CheckInGroup(HWND hwnd) {
  HWND parent = GetParent(hwnd);
  SendMessageA(hwnd, BM_SETCHECK, BST_CHECKED, 0);
  if (!parent) return;
  // The walk through the group wraps round, so it ends on coming back to hwnd. Group members may
  // be other kinds of control, so they are asked by message before being cleared, and those
  // already unchecked are left alone.
  for (HWND c = GetNextDlgGroupItem(parent, hwnd, FALSE); c && c != hwnd; c = GetNextDlgGroupItem(parent, c, FALSE)) {
    if ((SendMessageA(c, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) && SendMessageA(c, BM_GETCHECK, 0, 0))
      SendMessageA(c, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

// The new check state is set before BN_CLICKED, so the parent's handler reads the new value. The
// notification comes last because that handler may destroy the window and b with it. A
// BS_AUTO3STATE button steps 0, 1, 2 and back to 0.
void Clicked(HWND hwnd, Button* b) {
  DWORD type = TypeOf(hwnd);
  if (type == BS_AUTOCHECKBOX) SendMessageA(hwnd, BM_SETCHECK, b->check ? BST_UNCHECKED : BST_CHECKED, 0);
  if (type == BS_AUTO3STATE) SendMessageA(hwnd, BM_SETCHECK, (b->check + 1) % 3, 0);
  if (type == BS_AUTORADIOBUTTON) CheckInGroup(hwnd);
  pel::ctl::Notify(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Button* b = pel::ctl::StateOf<Button>(hwnd);
  // Messages can arrive before WM_NCCREATE and after WM_NCDESTROY, when no state is attached.
  if (!b && msg != WM_NCCREATE) return DefWindowProcA(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      pel::ctl::Attach(hwnd, new Button);
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_NCDESTROY:
      pel::ctl::Detach<Button>(hwnd);
      return 0;
    case WM_GETDLGCODE: {
      DWORD type = TypeOf(hwnd);
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPush(type)) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      // A group box reports itself as static, so the dialog code does not treat it as a button.
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      return DLGC_BUTTON;
    }
    case WM_SETFONT:
      b->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(hwnd);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(b->font);
    case WM_SETTEXT: {
      // The default procedure stores the text first; the repaint then reads the new one.
      LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
      Redraw(hwnd);
      return r;
    }
    case WM_ENABLE:
      Redraw(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      return pel::ctl::Paint(hwnd, [&](HDC dc) { Paint(hwnd, b, dc); });
    case WM_SETFOCUS:
      b->focused = true;
      Redraw(hwnd);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) pel::ctl::Notify(hwnd, BN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      b->focused = false;
      // Losing the focus cancels a press made with the space bar: the WM_KEYUP that follows finds
      // pushed false and does not click.
      if (b->pushed) b->pushed = false;
      Redraw(hwnd);
      if (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY) pel::ctl::Notify(hwnd, BN_KILLFOCUS);
      return 0;
    case WM_NCHITTEST:
      // A group box frames other controls: the pointer passes through it to them.
      if (TypeOf(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK: {
      DWORD type = TypeOf(hwnd);
      // These types report the double click and take no capture, so the release that follows is
      // ignored. For the others the second press counts as an ordinary one, so two quick clicks
      // toggle a check box twice.
      if (IsRadio(type) || type == BS_OWNERDRAW || (GetWindowLongA(hwnd, GWL_STYLE) & BS_NOTIFY)) {
        pel::ctl::Notify(hwnd, BN_DOUBLECLICKED);
        return 0;
      }
      [[fallthrough]];
    }
    case WM_LBUTTONDOWN:
      if (TypeOf(hwnd) == BS_GROUPBOX) return 0;
      SetFocus(hwnd);
      SetCapture(hwnd);
      b->captured = true;
      b->pushed = true;
      Redraw(hwnd);
      return 0;
    case WM_LBUTTONUP: {
      // A release without a press that began on this button is not a click.
      if (!b->captured) return 0;
      b->captured = false;
      ReleaseCapture();
      RECT r;
      GetClientRect(hwnd, &r);
      // The coordinates are signed: with the mouse captured, a release left of or above the button
      // gives negative values. Releasing outside cancels the click.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      bool inside = PtInRect(&r, p);
      b->pushed = false;
      Redraw(hwnd);
      if (inside) Clicked(hwnd, b);
      return 0;
    }
    case WM_KEYDOWN:
      // The key only presses the button; the click comes with WM_KEYUP, so auto-repeat does not
      // click again.
      if (wParam == VK_SPACE && TypeOf(hwnd) != BS_GROUPBOX) b->pushed = true, Redraw(hwnd);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && b->pushed) {
        b->pushed = false;
        Redraw(hwnd);
        Clicked(hwnd, b);
      }
      return 0;
    case BM_CLICK:
      if (!IsWindowEnabled(hwnd)) return 0;
      // Runs the same path as the mouse, focus change included. The release carries lParam 0, the
      // point (0, 0), which lies inside any client area that is not empty.
      SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
      SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK:
      return b->check;
    case BM_SETCHECK: {
      DWORD type = TypeOf(hwnd);
      UINT v = static_cast<UINT>(wParam);
      // Only three-state types can hold the indeterminate value; for the rest it becomes checked.
      if (v == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) v = BST_CHECKED;
      if (!IsRadio(type) && !IsCheck(type) && !(GetWindowLongA(hwnd, GWL_STYLE) & BS_PUSHLIKE)) return 0;
      if (v > BST_INDETERMINATE) return 0;
      if (b->check != v) b->check = v, Redraw(hwnd);
      // A checked radio button is a tab stop; its unchecked fellows are not.
      if (type == BS_AUTORADIOBUTTON) {
        LONG style = static_cast<LONG>(GetWindowLongA(hwnd, GWL_STYLE));
        SetWindowLongA(hwnd, GWL_STYLE, v ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP));
      }
      return 0;
    }
    case BM_GETSTATE:
      // The check value 0 to 2 fills the low bits and the flags sit above it: checked (1) with
      // focus (8) gives 9.
      return b->check | (b->pushed ? BST_PUSHED : 0) | (b->focused ? BST_FOCUS : 0);
    case BM_SETSTATE:
      b->pushed = wParam != 0;
      Redraw(hwnd);
      return 0;
    case BM_SETSTYLE: {
      LONG style = static_cast<LONG>(GetWindowLongA(hwnd, GWL_STYLE));
      // The button's own styles are the low 16 bits. The window styles in the high half, such as
      // WS_VISIBLE, must survive.
      SetWindowLongA(hwnd, GWL_STYLE, (style & ~0xFFFF) | static_cast<LONG>(wParam & 0xFFFF));
      if (lParam) Redraw(hwnd);
      return 0;
    }
    case BM_SETIMAGE: {
      HANDLE old = b->image;
      b->image = reinterpret_cast<HANDLE>(lParam);
      Redraw(hwnd);
      // The previous image goes back to the caller, which remains responsible for it.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(b->image);
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace pel::ctl {
// Without CS_DBLCLKS the window would never receive WM_LBUTTONDBLCLK.
void RegisterButton() { RegisterControl(WC_BUTTONA, ButtonProc, CS_DBLCLKS | CS_PARENTDC); }
}  // namespace pel::ctl
