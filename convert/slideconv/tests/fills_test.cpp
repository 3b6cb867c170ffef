// The three source fill mappings, the gradient style codes, presets and pattern tables.
#include <gtest/gtest.h>

#include "fills.h"

namespace {

using namespace slideconv;

// No byte value occurs twice across the two colours, so a swap of the pair or of bytes within one
// shows up in a comparison.
constexpr uint32_t kA = 0x102030, kB = 0x405060;
// Adds 0xC00000 to the raw value: raw 1 becomes 0xC00001. An expected colour therefore shows
// whether it went through the resolver or was copied as it stood. The context pointer is ignored,
// which is why kTable can carry nullptr.
uint32_t Resolve(const void*, uint32_t raw) { return 0xC00000u + raw; }
const ColourResolver kTable{Resolve, nullptr};

// The expected result of one mapping. The cases fill it by position, so a change in the order of
// these members changes the meaning of each row below.
struct Want {
  uint16_t style;
  uint16_t flagBits;  // bits 0-3
  uint8_t variant;
  int32_t gradientOn;
  uint8_t preset;
  uint32_t c1, c2;
  uint8_t symbol;
};

// Compares with EXPECT, so one wrong field doesn't hide the others. Of fillFlags it looks at the
// low four bits only, and it leaves out gradientKind and fillColour3; the tests check those
// themselves.
void Check(const FillInputs& f, const Want& w) {
  EXPECT_EQ(f.Style(), w.style);
  EXPECT_EQ(f.fillFlags & 0xF, w.flagBits);
  EXPECT_EQ(f.gradientVariant, w.variant);
  EXPECT_EQ(f.gradientOn, w.gradientOn);
  EXPECT_EQ(f.gradientPreset, w.preset);
  EXPECT_EQ(f.fillColour1, w.c1);
  EXPECT_EQ(f.fillColour2, w.c2);
  EXPECT_EQ(f.fillSymbol, w.symbol);
}

TEST(Fills, PowerPoint97) {
  auto linear = [](int32_t degrees, int32_t focus, int32_t preset = -1) {
    Ppt97Fill f;
    f.fillType = 7;
    f.fillColor = kA;
    f.fillBackColor = kB;
    // The angle is 16.16 fixed point, so -135 degrees is stored as -8847360. Multiplying keeps
    // negative angles right.
    f.fillAngle = degrees * 65536;
    f.fillFocus = focus;
    f.preset = preset;
    return f;
  };
  Ppt97Fill radial;
  radial.fillType = 5;
  radial.fillColor = kA;
  radial.fillBackColor = kB;
  // The shape, pattern and picture fills below are copies of this one and keep its four side flags
  // and its colours, so their results must come from fillType and the fields changed after the
  // copy.
  radial.fillToLeft = radial.fillToTop = radial.fillToRight = radial.fillToBottom = true;
  Ppt97Fill shape = radial;
  shape.fillType = 6;
  shape.fillFocus = 0;
  Ppt97Fill pattern = radial;
  pattern.fillType = 1;
  pattern.pattern = 0x80000012u;
  Ppt97Fill picture = radial;
  picture.fillType = 0;
  picture.fillOpacity = 1;
  // In the rows, the sign of the focus decides the swap at 0 degrees: 50 gives variant 2 with kB
  // first, -50 gives variant 3 with kA first. At -45 degrees the focus also picks the style: 50
  // gives 142 with gradientOn 1 and preset 100, while 20 gives 134 with both at 0. A real preset
  // number replaces 100 and brings its own colours.
  struct Case {
    const char* what;
    Ppt97Fill in;
    Want want;
    uint8_t kind;
  } cases[] = {
      {"0 degrees, focus 50", linear(0, 50), {138, 0xC, 2, 0, 0, kB, kA, 0}, 2},
      {"0 degrees, focus 0", linear(0, 0), {130, 0xC, 1, 0, 0, kB, kA, 0}, 2},
      {"0 degrees, focus -50", linear(0, -50), {138, 0xC, 3, 0, 0, kA, kB, 0}, 2},
      {"-135 degrees, focus 50", linear(-135, 50), {140, 0xC, 0, 1, 100, kA, kB, 0}, 3},
      {"-90 degrees, focus -50", linear(-90, -50), {136, 0xC, 2, 0, 0, kB, kA, 0}, 1},
      {"-45 degrees, focus 50", linear(-45, 50), {142, 0xC, 3, 1, 100, kA, kB, 0}, 4},
      {"-45 degrees, focus 20", linear(-45, 20), {134, 0xC, 1, 0, 0, kA, kB, 0}, 4},
      {"another angle", linear(30, 50), {0, 0xC, 0, 0, 0, kA, kB, 0}, 0},
      {"preset 2", linear(0, 20, 2), {130, 0xC, 0, 1, 2, 0xFF9E5E, 0xF9EAFE, 0}, 2},
      {"preset 2 with style 140 keeps its preset", linear(-135, 50, 2), {140, 0xC, 0, 1, 2, 0xFF9E5E, 0xF9EAFE, 0}, 3},
      {"fill to all four sides", radial, {144, 0xC, 3, 1, 100, kA, kB, 0}, 5},
      {"shape gradient with focus 0", shape, {144, 0xC, 2, 0, 0, kB, kA, 0}, 7},
      {"pattern with the top bit", pattern, {0, 0x8, 0, 0, 0, kB, kA, 0x12}, 0},
      {"opacity", picture, {0, 0x1, 0, 0, 0, kA, kB, 16}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillInputs f;
    f.fillFlags = 0xF002;  // bits outside the mapping stay
    // Starts at a nonzero value so that the zero expected below proves that the conversion wrote
    // the field.
    f.fillColour3 = 7;
    ConvertFill(c.in, &f);
    EXPECT_EQ(f.fillFlags & 0xF002, 0xF002);
    EXPECT_EQ(f.fillColour3, 0u);
    // Drops the seeded bits once they have been seen to survive, since bit 1 lies inside the four
    // bits that Check compares. For a gradient, 0xF00E becomes 0x000C.
    f.fillFlags &= 0x0FFD;
    Check(f, c.want);
    EXPECT_EQ(f.gradientKind, c.kind);
  }
}

TEST(Fills, PowerPoint95) {
  auto shade = [](uint32_t mode, uint32_t style, uint32_t variant, int32_t value) {
    Ppt95Fill f;
    f.fillType = 5;
    f.gradientMode = mode;
    f.shadeStyle = style;
    f.shadeVariant = variant;
    f.shadeValue = value;
    f.colour1 = 1;
    f.colour2 = 2;
    // Expected back as 0x123456 and not as 0xD23456: the default colour does not pass through the
    // resolver, unlike colour1 and colour2.
    f.defaultColour = 0x123456;
    f.colours = kTable;
    return f;
  };
  Ppt95Fill twoDefault = shade(1, 1, 0, 0);
  // A raw colour2 of 0 selects the default colour; resolving it would give 0xC00000 instead.
  twoDefault.colour2 = 0;
  Ppt95Fill pattern = shade(0, 2, 0, 0);
  pattern.fillType = 4;
  Ppt95Fill special = shade(0, 0, 0, 0);
  special.fillType = 3;
  Ppt95Fill plain = shade(0, 0, 0, 0);
  plain.fillType = 2;
  const uint32_t r1 = 0xC00001, r2 = 0xC00002;
  // With gradientMode 0 the second colour comes from shadeValue: 0 gives white and 5 gives black.
  // Mode 1 uses both colours, and mode 2 takes shadeValue as the preset number. The swap depends
  // on style and variant, so style 1 with variant 1 puts white first.
  struct Case {
    const char* what;
    Ppt95Fill in;
    Want want;
  } cases[] = {
      {"preset 2", shade(2, 5, 0, 2), {144, 0xC, 0, 1, 2, 0x000000, 0xBE3CAA, 0}},
      {"preset with style 140: no plain gradient", shade(2, 3, 3, 4), {140, 0xC, 3, 1, 4, 0xC8E6F0, 0xA0BEC8, 0}},
      {"shade style 6", shade(1, 6, 0, 0), {0, 0xC, 0, 0, 0, r1, r2, 0}},
      {"one colour toward white, swapped", shade(0, 1, 1, 0), {128, 0xC, 1, 0, 0, 0xFFFFFF, r1, 0}},
      {"one colour toward black", shade(0, 3, 3, 5), {140, 0xC, 3, 1, 100, r1, 0, 0}},
      {"two colours, swapped", shade(1, 2, 2, 9), {138, 0xC, 2, 0, 9, r2, r1, 0}},
      {"two colours, the default for colour 2", twoDefault, {128, 0xC, 0, 0, 0, r1, 0x123456, 0}},
      {"pattern style 2 swaps", pattern, {0, 0x8, 0, 0, 0, r2, r1, 26}},
      {"special fill", special, {0, 0x1, 0, 0, 0, r1, r2, 16}},
      {"plain colour", plain, {0, 0x0, 0, 0, 0, 0x123456, 0x123456, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillInputs f;
    ConvertFill(c.in, &f);
    Check(f, c.want);
    // The kind is the shade style unchanged, whatever the fill type; the pattern row, which is no
    // gradient, still yields 2.
    EXPECT_EQ(f.gradientKind, c.in.shadeStyle);
  }
}

TEST(Fills, PowerPoint4) {
  auto fill = [](uint32_t mode, uint8_t h, int32_t amount = 1) {
    Pp4Fill f;
    // The mode sits above the low three bits, which are all set here to show that they don't
    // disturb it: mode 4 gives 0x27.
    f.objectFlags = mode << 3 | 0x7;
    // For a gradient the high half of the byte is the style and the low half the variant, so 0x44
    // is style 4, variant 4. In mode 3 the same byte is the pattern number.
    f.shade = h;
    f.colour1 = 1;
    f.colour2 = 2;
    // The third colour is put together from three separate bytes: 0xAB from the top of the first
    // word, then 0xEF from bits 8-15 and 0xCD from the top of the second, giving 0xABEFCD.
    f.schemeWord1 = 0xAB000000;
    f.schemeWord2 = 0xCD00EF00;
    f.extensionFlags = 2;
    f.shadeAmount = amount;
    f.colours = kTable;
    return f;
  };
  Pp4Fill noAmount = fill(4, 0x21);
  // Without the flag value 2 the shade amount of 1 doesn't count, and the fill ends up with no
  // gradient flags although its mode is 4.
  noAmount.extensionFlags = 0;
  const uint32_t r1 = 0xC00001, r2 = 0xC00002;
  // The sign of the shade amount picks the second colour: 1 gives white, -3 gives black. Style 5
  // covers the bytes 0x50 to 0x5F and splits by variant: 0x53 gives style 132 with the colours
  // swapped, 0x52 gives 134 with them kept.
  struct Case {
    const char* what;
    Pp4Fill in;
    Want want;
  } cases[] = {
      {"style 2, variant 1 swaps", fill(4, 0x21), {128, 0xC, 1, 0, 0, 0xFFFFFF, r1, 0}},
      {"style 4, variant 4 toward black", fill(4, 0x44, -3), {142, 0xC, 4, 1, 100, r1, 0, 0}},
      {"style 5, variant 3 in 80 to 95 swaps", fill(4, 0x53), {132, 0xC, 3, 0, 0, 0xFFFFFF, r1, 0}},
      {"style 5, variant 2 in 80 to 95 keeps", fill(4, 0x52), {134, 0xC, 2, 0, 0, r1, 0xFFFFFF, 0}},
      {"style 7", fill(4, 0x70), {144, 0xC, 0, 0, 0, r1, 0xFFFFFF, 0}},
      {"a shade byte below 16 keeps its colours", fill(4, 0x01), {0, 0xC, 1, 0, 0, r1, 0xFFFFFF, 0}},
      {"no shade amount: no gradient", noAmount, {0, 0x0, 0, 0, 0, r1, 0, 0}},
      {"pattern 5 takes the colours reversed", fill(3, 5), {0, 0x8, 0, 0, 0, r2, r1, 26}},
      {"pattern 4", fill(3, 4), {0, 0x8, 0, 0, 0, r1, r2, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FillInputs f;
    ConvertFill(c.in, &f);
    Check(f, c.want);
    EXPECT_EQ(f.fillColour3, 0xABEFCDu);  // scheme bytes in their places
  }
  // Mode 0 must leave the symbol alone, so a value set beforehand has to survive the call.
  FillInputs untouched;
  untouched.fillSymbol = 3;
  ConvertFill(fill(0, 0x21), &untouched);
  EXPECT_EQ(untouched.fillSymbol, 3);
}

TEST(Fills, PresetsAndPatternTables) {
  const uint32_t want[16][2] = {
      {0x9B0000, 0x3296E6}, {0x1E0000, 0x17C4E8}, {0xFF9E5E, 0xF9EAFE}, {0xFF9B00, 0xFFEBFF},
      {0xC8E6F0, 0xA0BEC8}, {0x7896BE, 0x003C78}, {0xC88282, 0x82A082}, {0xC8FFE6, 0x286428},
      {0x8CBE1E, 0xC8641E}, {0x00F0F0, 0x000078}, {0xFF0080, 0xFF0080}, {0x91D2DC, 0x91D2DC},
      {0x14508C, 0x28AAE6}, {0xDEDEDE, 0x9E9E9E}, {0xEBE9E9, 0xDDD9D9}, {0x8C0000, 0xFF2B2B},
  };
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(PresetGradient(i, SourceVersion::Ppt97, &a, &b));
    EXPECT_EQ(a, want[i][0]);
    EXPECT_EQ(b, want[i][1]);
    ASSERT_TRUE(PresetGradient(i, SourceVersion::Ppt95, &a, &b));
    // Preset 2 is the one entry that differs between the two source versions.
    EXPECT_EQ(a, i == 2 ? 0u : want[i][0]);
    EXPECT_EQ(b, i == 2 ? 0xBE3CAAu : want[i][1]);
  }
  uint32_t a, b;
  // Presets run from 0 to 15; the neighbours on both sides must be refused.
  EXPECT_FALSE(PresetGradient(16, SourceVersion::Ppt97, &a, &b));
  EXPECT_FALSE(PresetGradient(-1, SourceVersion::Ppt97, &a, &b));
  // Index 38 still has a symbol in both tables, while 0, 39 and 40 give 0.
  struct Pattern {
    uint32_t index;
    uint8_t pp4, ppt95;
  } patterns[] = {{0, 0, 0},    {3, 33, 32},  {21, 60, 2}, {27, 48, 29},
                  {36, 89, 69}, {38, 21, 21}, {39, 0, 0},  {40, 0, 0}};
  for (const Pattern& p : patterns) {
    SCOPED_TRACE(p.index);
    EXPECT_EQ(Pp4PatternSymbol(p.index), p.pp4);
    EXPECT_EQ(Ppt95PatternSymbol(p.index), p.ppt95);
  }
}

}  // namespace
