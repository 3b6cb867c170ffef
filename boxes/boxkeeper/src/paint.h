// What the manager's panes draw alike: the default GUI font, a filled rectangle, and the start
// of an owner-drawn report row.
#pragma once

#include "gdi/gdi.h"
#include "gdi/owned.h"
#include "user/controls.h"

namespace boxkeeper {

// The default GUI font, else the system font.
HFONT GuiFont();
void Fill(HDC dc, const RECT& r, COLORREF colour);
// Fills the row and sets its text colour: a selected row is in the highlight colours while its
// list has the focus, else on the button face; the list's font is selected (the old one is
// returned).
HGDIOBJ BeginReportRow(const DRAWITEMSTRUCT& draw, HWND list, HFONT font);

}  // namespace boxkeeper
