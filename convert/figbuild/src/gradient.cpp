// The gradient block of a shaded fill: its axis and up to seven colour stops, from the 25
// preset stop tables or the shape's two colours.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "figbuild/figbuilder.h"
#include "figmodel/records.h"

namespace figbuild {

namespace {

// One colour list with two sets of positions: colour i sits at normal[i] or, reversed, at
// reversed[i]. The second set is not always 100 minus the first (entry 13 pairs 20 with 71), so
// both are stored.
struct Preset {
  uint8_t stops;
  uint32_t colours[7];
  uint8_t normal[7];
  uint8_t reversed[7];
};

// Presets 3 and 7 (and numbers above 24) take the shape's own colour: stops 0 marks them.
const Preset kPresets[25] = {
    {1, {0x0000FF}, {95}, {5}},
    {1, {0x500AAA}, {80}, {20}},
    {1, {0xFF0000}, {80}, {20}},
    {0, {}, {99}, {1}},
    {1, {0xCDEBF5}, {70}, {30}},
    {1, {0x144696}, {70}, {30}},
    {1, {0xE6C6C6}, {70}, {30}},
    {0, {}, {99}, {1}},
    {1, {0xC8C80A}, {30}, {70}},
    {1, {0x0000FF}, {70}, {30}},
    {3, {0xB49628, 0x2DE6DC, 0x2364C8}, {20, 55, 80}, {80, 45, 20}},
    {3, {0x50A0BE, 0x8CD2D2, 0x50A0BE}, {30, 45, 70}, {70, 55, 30}},
    {6, {0x28AAE6, 0x14508C, 0x28AAE6, 0x14508C, 0x28AAE6, 0x14508C}, {15, 30, 45, 60, 75, 90}, {90, 75, 60, 45, 30, 15}},
    {7,
     {0x323232, 0xF0F0F0, 0x828282, 0xC8C8C8, 0xC8C8C8, 0x323232, 0xF0F0F0},
     {20, 25, 45, 52, 65, 75, 80},
     {71, 70, 65, 52, 45, 21, 20}},
    {3, {0x968989, 0xE0DCDC, 0x968989}, {30, 45, 85}, {85, 45, 30}},
    {6, {0xFF2B2B, 0x8C0000, 0xFF2B2B, 0x8C0000, 0xFF2B2B, 0x8C0000}, {15, 30, 45, 60, 75, 90}, {90, 75, 60, 45, 30, 15}},
    {1, {0xFF0000}, {70}, {30}},
    {6, {0xB98F76, 0xFEFEFE, 0x283180, 0x4F53C0, 0xD3D9EA, 0x212B59}, {10, 52, 58, 70, 95, 98}, {90, 48, 42, 30, 5, 2}},
    {4, {0x4AAFF8, 0xF0E6FD, 0x4A09C4, 0x843DB4}, {20, 63, 70, 82}, {82, 70, 63, 20}},
    {4, {0xFFCC99, 0xFF6699, 0xFF98CB, 0xFFCC99}, {20, 38, 60, 80}, {80, 60, 38, 20}},
    {5, {0xCCCB00, 0xF09693, 0x92662E, 0xC93532, 0xFD6E12}, {15, 48, 60, 70, 82}, {82, 70, 60, 48, 15}},
    {4, {0xEFE6FD, 0x7DC5FA, 0x7DA9FA, 0x9CD4FB}, {20, 35, 62, 85}, {85, 62, 35, 20}},
    {3, {0x306CFF, 0x00FCFF, 0x8FA301}, {25, 50, 80}, {80, 50, 25}},
    {3, {0x2B92BD, 0xA5DEF7, 0x175E83}, {20, 62, 70}, {70, 62, 20}},
    {5, {0x646464, 0xC8C8C8, 0xFFFFFF, 0xB4B4B4, 0x323232}, {20, 45, 63, 68, 70}, {70, 68, 63, 45, 20}},
};

// Replaces bits 4 to 11 and keeps the rest: code 0x24 turns 0xF00F into 0xF24F.
void SetStyleCode(CFigureWriter* w, uint16_t code) {
  w->fillFlags = static_cast<uint16_t>((w->fillFlags & ~0x0FF0u) | (code & 0xFF) << 4);
}

}  // namespace

// Style 5 is never reversed here, because SetGradientFill expresses its variants through the axis
// instead.
int CFigureBuilder::IsGradientReversed() const {
  switch (gradientVariant) {
    case 0: return gradientStyle == 4 ? 1 : 0;
    case 1: return gradientStyle == 4 || gradientStyle == 5 ? 0 : 1;
    case 2: return gradientStyle == 5 ? 0 : 1;
    default: return 0;
  }
}

// Writes the stops as 6-byte entries from offset 34, a 16-bit position and a 32-bit colour.
// gradientValue must be non-null and have room for 76 bytes, the size with 7 stops. Numbers
// outside 0 to 24 use entry 3.
void CFigureBuilder::SetGradientPreset(int preset, bool reversed) {
  uint8_t* b = gradientValue;
  const Preset* p = preset >= 0 && preset <= 24 ? &kPresets[preset] : &kPresets[3];
  uint32_t stops = p->stops ? p->stops : 1;
  for (uint32_t i = 0; i < stops; ++i) {
    uint32_t colour = p->stops ? p->colours[i] : (reversed ? fillColour : fillBackColour);
    figrec::Put16(b + 34 + 6 * i, reversed ? p->reversed[i] : p->normal[i]);
    figrec::Put32(b + 36 + 6 * i, colour);
  }
  // Preset 10 has 3 stops: the count field gets 5 and the size 34 + 18 = 52, which SetGradientFill
  // reads back.
  figrec::Put16(b + 32, stops + 2);
  figrec::Put16(b + 2, 34 + 6 * stops);
  if (preset == 14) writer->color = 0xFFFFFF;
}

// Foot of the perpendicular from (e, f) to the line through (a, b) and (c, d), found by
// intersecting the line with its normal: for (0, 0), (4, 4) and the point (4, 0), slope 1 and
// intercept 0 give h = -4 / -2 = 2, so (2, 2).
FigPoint CFigureBuilder::PerpendicularFoot(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) {
  // A line that is level or upright has no finite slope (or its normal has none): the foot is
  // then plain to see, and the formula would divide by zero.
  if (c == a) return {c, f};
  if (d == b) return {e, b};
  double g = static_cast<double>(d - b) / static_cast<double>(c - a);
  double k = b - c * g;
  double h = (k - (e / g + f)) / (-1 / g - g);
  return {static_cast<int32_t>(std::trunc(h)), static_cast<int32_t>(std::trunc(k + g * h))};
}

int CFigureBuilder::SetGradientFill() {
  // This pair leaves the writer's fill fields as they are and still counts as success, as does a
  // missing gradientValue.
  if (sourceKind == 8 && gradientKind == 2) return 1;
  if (!gradientValue) return 1;
  uint8_t* b = gradientValue;
  writer->fillBlockCount = 1;
  int32_t w = std::abs(bounds.right - bounds.left), h = std::abs(bounds.bottom - bounds.top);
  FigPoint centre{w / 2, h / 2};
  // Clears the axis bytes as well, so a style that sets no axis below leaves zeros and not the
  // values of an earlier fill.
  std::memset(b + 4, 0, 24);
  figrec::Put16(b + 32, 3);
  figrec::Put16(b, 2);
  SetGradientPreset(gradientKind, IsGradientReversed() != 0);

  FigPoint axis[2] = {};
  bool set = false, turn = false;
  if (gradientStyle == 5) {
    SetStyleCode(writer.get(), 0x24);
    set = true;
    switch (gradientVariant) {
      case 0: axis[0] = {0, 0}, axis[1] = {w, h}, turn = true; break;
      case 1: axis[0] = {w, 0}, axis[1] = {0, h}, turn = true; break;
      case 2: axis[0] = {0, h}, axis[1] = {w, 0}; break;
      default: axis[0] = {w, h}, axis[1] = {0, 0}; break;
    }
  } else if ((gradientStyle == 3 || gradientStyle == 4) && rotation == 0 && gradientVariant >= 2) {
    SetStyleCode(writer.get(), 0x22);
    set = true;
    axis[0] = centre;
    axis[1] = gradientStyle == 3 ? PerpendicularFoot(w, 0, 0, h, centre.x, centre.y)
                                 : PerpendicularFoot(0, 0, w, h, centre.x, centre.y);
  }
  if (set) {
    // Only variants 0 and 1 of style 5 turn with the shape, about the box centre; the style 3 and
    // 4 axes are made for rotation 0 alone.
    if (turn && rotation != 0) RotatePoints(2, static_cast<uint16_t>(rotation), centre.x, centre.y, axis, axis);
    figrec::Put32(b + 4, static_cast<uint32_t>(axis[0].x));
    figrec::Put32(b + 8, static_cast<uint32_t>(axis[0].y));
    figrec::Put32(b + 12, static_cast<uint32_t>(axis[1].x));
    figrec::Put32(b + 16, static_cast<uint32_t>(axis[1].y));
  }
  writer->fillData = b;
  // The size must be read after SetGradientPreset has written it.
  writer->fillDataSize = figrec::U16(b + 2);
  return 1;
}

}  // namespace figbuild
