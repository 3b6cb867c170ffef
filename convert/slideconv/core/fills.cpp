/*
 * Maps the fills of three source formats to one FillInputs record and copies that record into the
 * figure builder. A ConvertFill overload clears what a mapping owns, picks the colours, and has
 * SetStyle place the gradient style code in the flags; for gradients, a shade choice also says
 * whether the two colours trade places. ApplyFill is the last step and the only one that touches
 * the builder. Nothing is kept between calls, so the result rests on the input and on the flag
 * bits the caller's record already had.
 */
#include "fills.h"

#include "figbuild/figbuilder.h"

#include <utility>

namespace slideconv {

namespace {

constexpr uint32_t kPresets[16][2] = {
    {0x9B0000, 0x3296E6}, {0x1E0000, 0x17C4E8}, {0xFF9E5E, 0xF9EAFE}, {0xFF9B00, 0xFFEBFF},
    {0xC8E6F0, 0xA0BEC8}, {0x7896BE, 0x003C78}, {0xC88282, 0x82A082}, {0xC8FFE6, 0x286428},
    {0x8CBE1E, 0xC8641E}, {0x00F0F0, 0x000078}, {0xFF0080, 0xFF0080}, {0x91D2DC, 0x91D2DC},
    {0x14508C, 0x28AAE6}, {0xDEDEDE, 0x9E9E9E}, {0xEBE9E9, 0xDDD9D9}, {0x8C0000, 0xFF2B2B},
};

constexpr uint8_t kPp4Patterns[40] = {0,  0,  0,  33, 32, 26, 26, 25, 25, 7,  6,  10, 11, 9,
                                      8,  12, 13, 30, 32, 20, 18, 60, 2,  32, 37, 36, 36, 48,
                                      29, 33, 65, 61, 5,  4,  14, 15, 89, 17, 21, 0};
constexpr uint8_t kPpt95Patterns[40] = {0,  0,  26, 32, 73, 73, 16, 22, 7,  6,  10, 11, 9,  8,
                                        14, 15, 30, 31, 20, 18, 60, 2,  32, 37, 36, 27, 33, 29,
                                        68, 69, 61, 5,  4,  12, 13, 89, 69, 21, 21, 0};

constexpr uint32_t kWhite = 0xFFFFFF;

void Clear(FillInputs* out) {
  // The complement of 0x0FFD is 0xF002, so bit 1 and bits 12-15 outlive the reset: flags of 0xF00F
  // come out as 0xF002. All other fields return to their defaults.
  uint16_t kept = out->fillFlags & static_cast<uint16_t>(~kFillMapped);
  *out = FillInputs{};
  out->fillFlags = kept;
}

void SetStyle(FillInputs* out, uint16_t style, bool plainRule) {
  // The old code is masked out first because the new one is ORed in. Style 144 (0x90) lands as
  // 0x900, which Style() shifts back to 144.
  out->fillFlags = static_cast<uint16_t>((out->fillFlags & ~0x0FF0u) | (style & 0xFFu) << 4);
  // A two-colour gradient without a preset says so.
  if (plainRule && (style == 140 || style == 142)) {
    // This overwrites the preset number a caller stored before, so a real preset must be set
    // afterwards or be passed with plainRule false.
    out->gradientOn = 1;
    out->gradientPreset = kPlainGradient;
  }
}

struct Shade {
  uint16_t style;
  bool swap;
};

// PowerPoint 95's shade table by shade style and variant.
Shade Ppt95Shade(uint32_t style, uint32_t variant) {
  // Rows are shade styles, columns variants: style 1, variant 2 gives code 136 with the colours
  // swapped. The empty rows 0 and 6 are zero-initialised, so they give code 0 without a swap.
  static const Shade kTable[8][4] = {
      {},
      {{128, false}, {128, true}, {136, true}, {136, false}},
      {{130, false}, {130, true}, {138, true}, {138, false}},
      {{132, false}, {132, true}, {140, true}, {140, false}},
      {{134, true}, {134, false}, {142, true}, {142, false}},
      {{144, false}, {144, false}, {144, false}, {144, false}},
      {},
      {{144, false}, {144, true}, {0, false}, {0, false}},
  };
  // Both indices come from the source document, so this test has to precede the table access.
  if (style >= 8 || variant >= 4) return {0, false};
  return kTable[style][variant];
}

}  // namespace

bool PresetGradient(int index, SourceVersion version, uint32_t* first, uint32_t* second) {
  // The outputs stay untouched on failure. The PowerPoint 97 caller therefore reads its
  // uninitialised pair only after a true result, while the 95 caller presets its pair to 0.
  if (index < 0 || index >= 16) return false;
  *first = kPresets[index][0];
  *second = kPresets[index][1];
  if (index == 2 && version == SourceVersion::Ppt95) {
    *first = 0x000000;
    *second = 0xBE3CAA;
  }
  return true;
}

uint8_t Ppt95PatternSymbol(uint32_t index) { return index < 40 ? kPpt95Patterns[index] : 0; }
uint8_t Pp4PatternSymbol(uint32_t index) { return index < 40 ? kPp4Patterns[index] : 0; }

void ConvertFill(const Ppt97Fill& in, FillInputs* out) {
  Clear(out);
  uint32_t c1 = in.fillColor, c2 = in.fillBackColor;
  if (in.fillType == 1) {
    // Only the low byte becomes the symbol, and the top bit asks for a swap: 0x80000005 gives
    // symbol 5 with the colours exchanged.
    out->fillSymbol = static_cast<uint8_t>(in.pattern);
    out->fillFlags |= kFillTwoColour;
    if (in.pattern & 0x80000000u) std::swap(c1, c2);
  } else if (in.fillType >= 5 && in.fillType <= 7) {
    out->fillFlags |= kFillGradient | kFillTwoColour;
    uint32_t p1, p2;
    bool preset = PresetGradient(in.preset, SourceVersion::Ppt97, &p1, &p2);
    // The preset colours go in before any swap below, so focus and angle reorder them just as they
    // do the shape's own colours.
    if (preset) c1 = p1, c2 = p2;
    if (in.fillType == 5) {
      out->gradientOn = 1;
      out->gradientPreset = kPlainGradient;
      out->gradientKind = 5;
      uint32_t to = (in.fillToLeft ? 1u : 0u) | (in.fillToTop ? 2u : 0u) | (in.fillToRight ? 4u : 0u) |
                    (in.fillToBottom ? 8u : 0u);
      // Left and right together make 5 (variant 1), top and bottom 10 (variant 2), all four 15
      // (variant 3); any other mix falls to variant 0.
      out->gradientVariant = to == 5 ? 1 : to == 10 ? 2 : to == 15 ? 3 : 0;
      SetStyle(out, 144, false);
    } else if (in.fillType == 6) {
      out->gradientKind = 7;
      if (in.fillFocus == 0) {
        std::swap(c1, c2);
        out->gradientVariant = 2;
      }
      SetStyle(out, 144, false);
    } else {
      // One row per supported angle. The focus picks the column: 0, 50, -50, or the last one for
      // every other value.
      struct Row {
        int32_t degrees;
        uint8_t kind;
        Shade focus0, focus50, focusMinus50, other;
        uint8_t variant0, variant50, variantMinus50, variantOther;
      };
      static const Row kRows[4] = {
          {0, 2, {130, true}, {138, true}, {138, false}, {130, false}, 1, 2, 3, 0},
          {-135, 3, {132, true}, {140, false}, {140, true}, {132, false}, 1, 0, 2, 0},
          {-90, 1, {128, true}, {136, false}, {136, true}, {128, false}, 2, 0, 2, 0},
          {-45, 4, {134, true}, {142, false}, {142, true}, {134, false}, 0, 3, 2, 1},
      };
      const Row* row = nullptr;
      for (const Row& r : kRows)
        if (in.fillAngle == r.degrees * 65536) row = &r;
      // Angles must match exactly in 16.16 form, so -45 degrees is -2949120. Any other angle, 45
      // included, keeps the gradient flags but gets style 0, kind 0 and unswapped colours.
      if (!row) {
        SetStyle(out, 0, false);
      } else {
        out->gradientKind = row->kind;
        Shade s = in.fillFocus == 0 ? row->focus0 : in.fillFocus == 50 ? row->focus50
                  : in.fillFocus == -50 ? row->focusMinus50 : row->other;
        out->gradientVariant = in.fillFocus == 0 ? row->variant0 : in.fillFocus == 50 ? row->variant50
                               : in.fillFocus == -50 ? row->variantMinus50 : row->variantOther;
        // For example, angle 0 with focus 50 swaps the colours and gives style 138, kind 2 and
        // variant 2.
        if (s.swap) std::swap(c1, c2);
        SetStyle(out, s.style, !preset);
      }
    }
    // Must follow the branches above: fill type 5 has already written kPlainGradient, which the
    // preset number replaces here.
    if (preset) {
      out->gradientOn = 1;
      out->gradientPreset = static_cast<uint8_t>(in.preset);
    }
  }
  out->fillColour1 = c1;
  out->fillColour2 = c2;
  // Runs after the pattern branch, so the special symbol replaces a pattern's symbol; the colours
  // and other flags remain.
  if (in.fillOpacity != 0) {
    out->fillFlags |= kFillSpecial;
    out->fillSymbol = kSpecialSymbol;
  }
}

void ConvertFill(const Ppt95Fill& in, FillInputs* out) {
  Clear(out);
  out->fillColour1 = in.colours(in.colour1);
  out->fillColour2 = in.colours(in.colour2);
  // The raw shade fields are stored for every fill type, cut to their low byte, so a shadeValue of
  // -1 is kept as 255. SetStyle may later replace the preset.
  out->gradientVariant = static_cast<uint8_t>(in.shadeVariant);
  out->gradientPreset = static_cast<uint8_t>(in.shadeValue);
  out->gradientKind = static_cast<uint8_t>(in.shadeStyle);
  switch (in.fillType) {
    case 5: {
      out->fillFlags |= kFillGradient | kFillTwoColour;
      Shade s = Ppt95Shade(in.shadeStyle, in.shadeVariant);
      if (in.gradientMode == 0) {
        // One colour shaded toward white or black.
        uint32_t toward = in.shadeValue <= 0 ? kWhite : 0;
        SetStyle(out, s.style, true);
        // With shadeStyle 1, variant 1 and a positive shadeValue, the shade is 128 with a swap:
        // black becomes the first colour and the shape's colour the second.
        if (s.swap) {
          out->fillColour2 = out->fillColour1;
          out->fillColour1 = toward & 0xFFFFFF;
        } else {
          out->fillColour2 = toward & 0xFFFFFF;
        }
      } else if (in.gradientMode == 1) {
        // The test looks at the raw second colour, not the resolved one. The substitution has to
        // come before the swap, or it would replace the wrong end of the gradient.
        if (in.colour2 == 0 && in.defaultColour != kWhite) out->fillColour2 = in.defaultColour;
        SetStyle(out, s.style, true);
        if (s.swap) std::swap(out->fillColour1, out->fillColour2);
      } else if (in.gradientMode == 2) {
        uint32_t p1 = 0, p2 = 0;
        // A shadeValue outside 0 to 15 leaves both colours at 0, and the gradient is still
        // switched on.
        PresetGradient(in.shadeValue, SourceVersion::Ppt95, &p1, &p2);
        SetStyle(out, s.style, false);
        if (s.swap) std::swap(p1, p2);
        out->fillColour1 = p1 & 0xFFFFFF;
        out->fillColour2 = p2 & 0xFFFFFF;
        out->gradientOn = 1;
      }
      break;
    }
    case 4:
      out->fillFlags |= kFillTwoColour;
      // In a pattern fill shadeStyle is the pattern index, not a gradient style. Three of the
      // indices exchange foreground and background along with their symbol.
      if (in.shadeStyle == 2 || in.shadeStyle == 4 || in.shadeStyle == 22)
        std::swap(out->fillColour1, out->fillColour2);
      out->fillSymbol = Ppt95PatternSymbol(in.shadeStyle);
      break;
    case 3:
      out->fillFlags |= kFillSpecial;
      out->fillSymbol = kSpecialSymbol;
      break;
    case 2:
      out->fillColour1 = out->fillColour2 = in.defaultColour;
      break;
    default:
      break;
  }
}

void ConvertFill(const Pp4Fill& in, FillInputs* out) {
  uint32_t mode = (in.objectFlags >> 3) & 7;
  // Leaves before Clear, so an object without a fill mode keeps whatever the record held.
  if (mode == 0) return;
  Clear(out);
  out->fillColour1 = in.colours(in.colour1);
  out->fillColour2 = 0;
  out->fillColour3 = (in.schemeWord2 & 0xFF00) | (in.schemeWord1 >> 24 & 0xFF) << 16 | (in.schemeWord2 >> 24 & 0xFF);
  uint32_t h = in.shade;
  // Mode 4 without the extension bit or with a zero amount sets no gradient flags and stays a
  // plain fill in the first colour.
  if (mode == 4 && (in.extensionFlags & 2) && in.shadeAmount != 0) {
    out->fillFlags |= kFillGradient | kFillTwoColour;
    uint32_t v = h & 0xF;
    out->gradientVariant = static_cast<uint8_t>(v);
    out->gradientKind = static_cast<uint8_t>(h >> 4);
    uint16_t style = 0;
    bool shaded = h >= 16 && h <= 127;
    if (shaded) {
      bool firstPair = v <= 1;
      switch (h >> 4) {
        case 1: style = firstPair ? 130 : 138; break;
        case 2: style = firstPair ? 128 : 136; break;
        case 3: style = firstPair ? 132 : 140; break;
        case 4: style = firstPair ? 134 : 142; break;
        case 5: style = v == 0 || v == 3 ? 132 : 134; break;
        case 7: style = 144; break;
        default: style = 0; break;
      }
    }
    SetStyle(out, style, true);
    out->fillColour2 = in.shadeAmount < 0 ? 0 : kWhite;
    bool in64 = h >= 64 && h <= 79, in80 = h >= 80 && h <= 95;
    // By high nibble of the shade byte: 4 swaps on variants 0 and 2, 5 on variants 1 and 3, the
    // others on 1 and 2. So 0x40 and 0x53 swap, 0x41 and 0x52 do not.
    bool swap = (in64 && v == 0) || (!in64 && v == 1) || (in80 && v == 3) || (!in80 && v == 2);
    // A shade byte outside the shaded range keeps its colours as they are.
    if (shaded && swap) std::swap(out->fillColour1, out->fillColour2);
  } else if (mode == 3) {
    out->fillFlags |= kFillTwoColour;
    bool reversed = h == 3 || h == 5 || h == 7 || h == 23;
    // Both colours are resolved afresh here, since the second was set to 0 above.
    out->fillColour1 = in.colours(reversed ? in.colour2 : in.colour1);
    out->fillColour2 = in.colours(reversed ? in.colour1 : in.colour2);
    out->fillSymbol = Pp4PatternSymbol(h);
  }
}

void ApplyFill(const FillInputs& in, figbuild::CFigureBuilder* b) {
  // Later drawing code can test this field to tell a filled shape from an outline, so call this
  // only for shapes that have a fill.
  b->filled = 1;
  b->fillPattern = in.fillSymbol;
  b->fillFlags = in.fillFlags;
  b->gradientOn = in.gradientOn;
  b->gradientKind = in.gradientPreset;
  b->gradientStyle = in.gradientKind;
  b->gradientVariant = in.gradientVariant;
  b->fillColour = in.fillColour1;
  b->fillBackColour = in.fillColour2;
}

}  // namespace slideconv
