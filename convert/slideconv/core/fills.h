// The fill of a source shape as the figure builder's fill inputs, one mapping per source
// format (PowerPoint 97, 95 and 4); the gradient style codes and preset gradients are common.
#pragma once

#include <cstdint>

namespace figbuild {
class CFigureBuilder;
}

namespace slideconv {

// Bits of `fillFlags`; bits 4-11 hold the gradient style code, the others are kept.
constexpr uint16_t kFillSpecial = 0x1, kFillGradient = 0x4, kFillTwoColour = 0x8;
constexpr uint16_t kFillMapped = 0x0FFD;  // what a mapping clears
constexpr uint8_t kSpecialSymbol = 16;
constexpr uint8_t kPlainGradient = 100;  // `gradientPreset` of a two-colour gradient

struct FillInputs {
  uint8_t fillSymbol = 0;
  uint16_t fillFlags = 0;
  int32_t gradientOn = 0;
  uint8_t gradientPreset = 0, gradientKind = 0, gradientVariant = 0;
  uint32_t fillColour1 = 0, fillColour2 = 0, fillColour3 = 0;

  uint16_t Style() const { return static_cast<uint16_t>((fillFlags >> 4) & 0xFF); }
};

enum class SourceVersion { Ppt97, Ppt95, Pp4 };
// The two colours of preset gradient `index` (0 to 15; index 2 differs by version); false past
// the table.
bool PresetGradient(int index, SourceVersion version, uint32_t* first, uint32_t* second);
// The fill symbols of the pattern indices (40 entries each); 0 past the table.
uint8_t Ppt95PatternSymbol(uint32_t index);
uint8_t Pp4PatternSymbol(uint32_t index);

// PowerPoint 97: the OfficeArt fill properties the shape reader read.
struct Ppt97Fill {
  uint32_t fillType = 0;
  uint32_t fillColor = 0, fillBackColor = 0;
  uint32_t fillOpacity = 0;
  int32_t fillAngle = 0;  // 16.16 fixed degrees
  int32_t fillFocus = 0;
  bool fillToLeft = false, fillToTop = false, fillToRight = false, fillToBottom = false;
  uint32_t pattern = 0;
  int32_t preset = -1;  // the preset matching fillShadeColors, -1 without
};
void ConvertFill(const Ppt97Fill& in, FillInputs* out);

// Colours as the slide's colour table gives them; null: the value is the colour.
struct ColourResolver {
  uint32_t (*resolve)(const void* context, uint32_t raw) = nullptr;
  const void* context = nullptr;
  uint32_t operator()(uint32_t raw) const { return resolve ? resolve(context, raw) : raw; }
};

// PowerPoint 95: the shape's fill fields, its colours unresolved.
struct Ppt95Fill {
  uint32_t fillType = 0;
  uint32_t shadeStyle = 0, shadeVariant = 0;
  int32_t shadeValue = 0;
  uint32_t gradientMode = 0;
  uint32_t colour1 = 0, colour2 = 0, colour3 = 0;
  uint32_t defaultColour = 0;  // the reader's
  ColourResolver colours;
};
void ConvertFill(const Ppt95Fill& in, FillInputs* out);

// PowerPoint 4: the object's flags, shade byte and colour indices.
struct Pp4Fill {
  uint32_t objectFlags = 0;  // bits 3-5: fill mode
  uint8_t shade = 0;
  uint32_t colour1 = 0, colour2 = 0;
  uint32_t schemeWord1 = 0, schemeWord2 = 0;
  uint32_t extensionFlags = 0;  // bit 1: the shade amount is present
  int32_t shadeAmount = 0;
  ColourResolver colours;
};
void ConvertFill(const Pp4Fill& in, FillInputs* out);

// The fill inputs into the builder's fill fields (symbol the pattern, preset the builder's
// gradient kind, kind its style); the builder's shape becomes filled.
void ApplyFill(const FillInputs& in, figbuild::CFigureBuilder* b);

}  // namespace slideconv
