// The style pickers' line types, dash styles and fill patterns over paintkit's pens and
// pattern brushes.
#include <algorithm>

#include "paintkit/paintkit.h"

namespace {

struct LineType {
  int group, width, hollow;
  int runs[4];  // on, off, ...; empty: solid
};

// By line type 1..15; the groups are fixed, the looks tell the types apart.
const LineType kLineTypes[15] = {
    {1, 1, 0, {}},          // 1 thin solid
    {2, 2, 0, {}},          // 2 medium solid
    {3, 3, 0, {}},          // 3 thick solid
    {1, 1, 0, {6, 3}},      // 4 thin dashed
    {2, 2, 0, {6, 3}},      // 5 medium dashed
    {3, 3, 0, {6, 3}},      // 6 thick dashed
    {4, 1, 0, {1, 1}},      // 7 dotted
    {1, 1, 0, {6, 2, 1, 2}},   // 8 thin dash-dot
    {2, 2, 0, {6, 2, 2, 2}},   // 9 medium dash-dot
    {1, 1, 0, {12, 4}},     // 10 thin long dash
    {2, 2, 0, {12, 4}},     // 11 medium long dash
    {4, 1, 0, {1, 2}},      // 12 sparse dots
    {5, 3, 1, {}},          // 13 double
    {6, 5, 1, {}},          // 14 wide double
    {4, 1, 0, {2, 2}},      // 15 short dots
};

struct DashStyle {
  int count;
  int runs[6];
};
const DashStyle kDashStyles[7] = {
    {0, {}},                  // solid
    {2, {1, 1}},
    {2, {2, 2}},
    {4, {17, 1, 1, 1}},
    {6, {15, 1, 1, 1, 1, 1}},
    {4, {6, 2, 2, 2}},
    {2, {8, 4}},
};

// Rows of 8 pixels, the top first.
const BYTE kPatterns[7][8] = {
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88, 0x88},  // vertical
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // rising
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // falling
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},  // dots
};

PKPenRecord Solid(COLORREF color, int width) {
  PKPenRecord r{};
  r.color = color;
  r.width = width;
  r.dash = PKDash{-1, 0, 0, {}};
  return r;
}

}  // namespace

int PK_LineTypeGroup(int lineType) { return lineType >= 1 && lineType <= 15 ? kLineTypes[lineType - 1].group : 0; }

BOOL PK_LineTypePen(int lineType, int styleGroup, COLORREF color, PKPenRecord* out) {
  if (!out || PK_LineTypeGroup(lineType) == 0 || PK_LineTypeGroup(lineType) != styleGroup) return FALSE;
  const LineType& t = kLineTypes[lineType - 1];
  *out = Solid(color, t.width);
  out->reserved[0] = t.hollow;
  for (int i = 0; i < 4 && t.runs[i]; ++i) out->dash.runs[out->dash.count++] = t.runs[i];
  return TRUE;
}

BOOL PK_DashStylePen(int dashStyle, int widthCode, COLORREF color, PKPenRecord* out) {
  if (!out || dashStyle < 0 || dashStyle > 6 || widthCode < 1 || widthCode > 8) return FALSE;
  const DashStyle& d = kDashStyles[dashStyle];
  *out = Solid(color, widthCode);
  out->dash.count = d.count;
  std::copy(d.runs, d.runs + d.count, out->dash.runs);
  return TRUE;
}

PKOBJ PK_CreateFillPatternBrush(int pattern, COLORREF one, COLORREF zero) {
  if (pattern < 0 || pattern > 6) return nullptr;
  // Rows padded to 16 bits.
  BYTE bits[16] = {};
  for (int y = 0; y < 8; ++y) bits[y * 2] = kPatterns[pattern][y];
  PKPatternRecord r{8, 8, bits, one, zero};
  return PK_CreatePatternBrush(&r);
}
