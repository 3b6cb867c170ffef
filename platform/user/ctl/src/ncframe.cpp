// The frame of a window, drawn by the layer itself in the Windows 95 look: the outer border
// (WS_BORDER, a dialog frame, a sizing frame), the client and static edges, and the caption
// band with the small icon, the title and the system buttons in the active or inactive colour.
// The menu bar and the frame's scroll bars are drawn after it.
#include <string>

#include "common.h"

namespace {

void Band(HDC dc, const RECT& r, int color) { FillRect(dc, &r, GetSysColorBrush(color)); }

// Thickness of the outer frame, as the frame calculation reserves it.
int OuterFrame(DWORD style, DWORD ex) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (ex & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

// The caption's text font: the dialog font made bold.
HFONT CaptionFont() {
  static HFONT font = [] {
    LOGFONTA lf{};
    GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    return CreateFontIndirectA(&lf);
  }();
  return font;
}

HICON SmallIcon(HWND hwnd) {
  auto icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<HICON>(SendMessageA(hwnd, WM_GETICON, ICON_BIG, 0));
  if (!icon) icon = reinterpret_cast<HICON>(GetClassLongPtrA(hwnd, GCL_HICON));
  return icon;
}

void Caption(HWND hwnd, HDC dc, RECT band, DWORD style, DWORD ex) {
  const bool active = pel::ctl::CaptionActive(hwnd);
  // The caption metric holds a one-pixel line of the face colour under the band.
  RECT line{band.left, band.bottom - 1, band.right, band.bottom};
  Band(dc, line, COLOR_BTNFACE);
  band.bottom -= 1;
  Band(dc, band, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  const int bh = band.bottom - band.top - 4, bw = GetSystemMetrics(SM_CXSIZE) - 2;
  int right = band.right - 2;
  auto button = [&](UINT which, bool enabled, int gapAfter) {
    RECT b{right - bw, band.top + 2, right, band.top + 2 + bh};
    DrawFrameControl(dc, &b, DFC_CAPTION, which | (enabled ? 0 : DFCS_INACTIVE));
    right = b.left - gapAfter;
  };
  if (style & WS_SYSMENU) {
    button(DFCS_CAPTIONCLOSE, true, 2);
    if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX)) {
      button(IsZoomed(hwnd) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX, style & WS_MAXIMIZEBOX, 0);
      button(IsIconic(hwnd) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN, style & WS_MINIMIZEBOX, 2);
    } else if (ex & WS_EX_CONTEXTHELP) {
      button(DFCS_CAPTIONHELP, true, 2);
    }
  }
  int left = band.left + 2;
  if ((style & WS_SYSMENU) && !(ex & (WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW))) {
    if (HICON icon = SmallIcon(hwnd)) {
      const int side = GetSystemMetrics(SM_CXSMICON);
      DrawIconEx(dc, left, band.top + (band.bottom - band.top - side) / 2, icon, side, side, 0, nullptr, DI_NORMAL);
      left += side + 2;
    }
  }
  std::string title = pel::ctl::TextOf(hwnd);
  RECT text{left, band.top, right - 2, band.bottom};
  if (title.empty() || text.right <= text.left) return;
  HGDIOBJ old = SelectObject(dc, CaptionFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
  DrawTextA(dc, title.c_str(), static_cast<int>(title.size()), &text,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

}  // namespace

namespace pel::ctl {

bool CaptionActive(HWND hwnd) {
  HWND active = GetActiveWindow();
  return active == hwnd;
}

void DrawWindowFrame(HWND hwnd) {
  const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
  const DWORD ex = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE));
  const int outer = OuterFrame(style, ex);
  const bool captioned = (style & WS_CAPTION) == WS_CAPTION;
  if (!outer && !captioned && !(ex & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) return;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT win{};
  GetWindowRect(hwnd, &win);
  RECT r{0, 0, win.right - win.left, win.bottom - win.top};
  if (outer == 1) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  } else if (outer > 1) {
    // A raised edge, then the face (a dialog frame) or the border colour (a sizing frame).
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
    RECT in = r;
    InflateRect(&in, -2, -2);
    const int fill = (style & WS_THICKFRAME) ? (CaptionActive(hwnd) ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER)
                                             : COLOR_BTNFACE;
    for (int i = 2; i < outer; ++i) {
      FrameRect(dc, &in, GetSysColorBrush(fill));
      InflateRect(&in, -1, -1);
    }
  }
  InflateRect(&r, -outer, -outer);
  if (ex & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  }
  if (ex & WS_EX_STATICEDGE) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  if (captioned) {
    pel::user::NonClientRects nc{};
    if (pel::user::GetNonClientRects(hwnd, &nc) && !IsRectEmpty(&nc.caption)) Caption(hwnd, dc, nc.caption, style, ex);
  }
  ReleaseDC(hwnd, dc);
}

}  // namespace pel::ctl
