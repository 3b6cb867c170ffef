#include "paint.h"

#include "user/user.h"

namespace boxkeeper {

HFONT GuiFont() {
  HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
  if (!font) font = GetStockObject(SYSTEM_FONT);
  return static_cast<HFONT>(font);
}

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  pel::gdi::UniqueBrush brush(CreateSolidBrush(colour));
  FillRect(dc, &r, brush.get());
}

HGDIOBJ BeginReportRow(const DRAWITEMSTRUCT& draw, HWND list, HFONT font) {
  const bool selected = (draw.itemState & ODS_SELECTED) != 0;
  const bool focused = ::GetFocus() == list;
  COLORREF ground = GetSysColor(COLOR_WINDOW), text = GetSysColor(COLOR_WINDOWTEXT);
  if (selected) {
    ground = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
    text = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  }
  Fill(draw.hDC, draw.rcItem, ground);
  SetBkMode(draw.hDC, TRANSPARENT);
  SetTextColor(draw.hDC, text);
  return SelectObject(draw.hDC, font);
}

}  // namespace boxkeeper
