// The shape reader: the property table, fills and gradients, the per-shape handlers and the
// free forms, from hand-made records.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "figbuild/shapereader.h"
#include "figfixture.h"
#include "officeart.h"
#include "win32/eventlog.h"

namespace {

using figbuild::CShapeReader;
using figbuild::FigPoint;
using figbuild::kShapeFail;
using officeart::Bytes;
using figtest::U16;

// A reader whose generator call records the per-shape block the handler left.
class Recorder : public CShapeReader {
 public:
  using CShapeReader::CShapeReader;
  struct Seen {
    uint32_t type = 0;
    bool filledFreeform = false;
    figbuild::CFigureBuilder::Bounds bounds{};
    int32_t cx = 0, cy = 0;
    int16_t rotation = 0;
    uint8_t flipFlags = 0;
    int32_t flipH = 0, flipV = 0, filled = 0, shapeCode = 0;
    int32_t adjust[10] = {};
    std::vector<FigPoint> vertices;
  };
  std::vector<Seen> seen;
  bool draw = false;

  int CallGenerator(uint32_t type, bool filledFreeform) override {
    Seen s;
    auto& b = *builder;
    s.type = type, s.filledFreeform = filledFreeform, s.bounds = b.bounds, s.cx = b.centreX, s.cy = b.centreY;
    s.rotation = b.rotation, s.flipFlags = b.flipFlags, s.flipH = b.flipH, s.flipV = b.flipV, s.filled = b.filled;
    s.shapeCode = b.shapeCode;
    std::copy(b.adjust, b.adjust + 10, s.adjust);
    if (b.vertices) s.vertices.assign(b.vertices, b.vertices + b.vertexCount);
    seen.push_back(s);
    return draw ? CShapeReader::CallGenerator(type, filledFreeform) : 1;
  }
};

class Reader : public figtest::BuilderPage {
 protected:
  void SetUp() override {
    BuilderPage::SetUp();
    Open(8);
    reader = std::make_unique<Recorder>(builder.get());
  }
  int32_t Props(const Bytes& opt) { return reader->ReadShapeProperties(opt.data(), static_cast<uint32_t>(opt.size())); }
  // One shape: its container of FSP, property table and anchor 1 (10, 20, 111, 61) unless told.
  int32_t Shape(uint16_t type, uint32_t flags, const Bytes& opt, bool withAnchor = true) {
    reader->anchors.clear();
    if (withAnchor) reader->anchors.push_back({7, anchor[0], anchor[1], anchor[2], anchor[3]});
    Bytes c = officeart::Container({officeart::Fsp(type, 7, flags), opt});
    return reader->ReadShape(c.data() + 8, static_cast<uint32_t>(c.size() - 8));
  }
  const Recorder::Seen& Last() { return reader->seen.back(); }

  std::unique_ptr<Recorder> reader;
  int32_t anchor[4] = {10, 20, 111, 61};
};

TEST_F(Reader, PropertyEntriesAsTheTableStoresThem) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, uint32_t>> props;
    int32_t CShapeReader::*field;
    int32_t want;
  };
  const Case cases[] = {
      {"fill booleans both", {{0x01BF, 0x00100010}}, &CShapeReader::filled, 1},
      {"fill use bit only", {{0x01BF, 0x00100000}}, &CShapeReader::filled, 0},
      {"fill booleans none", {{0x01BF, 0x00000000}}, &CShapeReader::filled, 1},
      {"fill bit without use", {{0x01BF, 0x00000010}}, &CShapeReader::filled, 0},
      {"line booleans both", {{0x01FF, 0x00080008}}, &CShapeReader::lineOn, 1},
      {"line use bit only", {{0x01FF, 0x00080000}}, &CShapeReader::lineOn, 0},
      {"line booleans none", {{0x01FF, 0x00000000}}, &CShapeReader::lineOn, 1},
      {"line bit without use", {{0x01FF, 0x00000008}}, &CShapeReader::lineOn, 1},
      {"adjust 8", {{0x014E, 77}}, nullptr, 77},
      {"text id", {{0x0080, 1234}}, &CShapeReader::hasText, 1},
      {"inset", {{0x0081, 5}}, &CShapeReader::textInsetLeft, 5},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Props(officeart::Opt(c.props)), 0) << c.what;
    EXPECT_EQ(c.field ? reader.get()->*c.field : reader->adjust[7], c.want) << c.what;
  }
  struct Short {
    uint32_t value;
    int16_t rotation;
  } rotations[] = {{0xFFA58000u, 269}, {400u << 16, 400}, {45u << 16, 45}, {0xFFFF0000u, 359}};
  for (const Short& r : rotations) {
    ASSERT_EQ(Props(officeart::Opt({{0x0004, r.value}})), 0);
    EXPECT_EQ(reader->rotation, r.rotation) << std::hex << r.value;
  }
  ASSERT_EQ(Props(officeart::Opt({{0x018F, 0x10000}, {0x018D, 0x8000}})), 0);
  EXPECT_EQ(reader->fillToFlags, 4u);
  ASSERT_EQ(Props(officeart::Opt({{0x0142, 1000}, {0x0143, 0}})), 0);
  EXPECT_EQ(builder->geoWidth, 1000);
  EXPECT_EQ(builder->geoHeight, 0);
  EXPECT_EQ(reader->adjust[8], figbuild::kAdjustAbsent);
  EXPECT_EQ(reader->textInsetTop, 46800);
}

TEST_F(Reader, DashArrowheadAndArrowSizeCodes) {
  const int16_t dashes[12] = {2, 0, 0, 0, 0, 0, 1, 1, 3, 3, 4, 0};
  for (uint32_t v = 0; v < 12; ++v) {
    ASSERT_EQ(Props(officeart::Opt({{0x01CE, v}})), 0);
    EXPECT_EQ(reader->lineDashing, dashes[v]) << v;
  }
  const int16_t heads[7] = {0, 4, 7, 3, 2, 8, 0};
  for (uint32_t v = 0; v < 7; ++v) {
    ASSERT_EQ(Props(officeart::Opt({{0x01D0, v}, {0x01D1, v}})), 0);
    EXPECT_EQ(reader->startArrow, heads[v]) << v;
    EXPECT_EQ(reader->endArrow, heads[v]) << v;
  }
  ASSERT_EQ(Props(officeart::Opt({{0x01D5, 2}})), 0);
  EXPECT_EQ(reader->endArrowSize, 6);
  EXPECT_EQ(reader->startArrowSize, 5);
  ASSERT_EQ(Props(officeart::Opt({{0x01D2, 0}})), 0);
  EXPECT_EQ(reader->startArrowSize, 2);
  EXPECT_EQ(reader->endArrowSize, 5);
  ASSERT_EQ(Props(officeart::Opt({{0x01D4, 2}, {0x01D5, 0}})), 0);
  EXPECT_EQ(reader->endArrowSize, 7);
}

TEST_F(Reader, MixColorAndTheBackColourFlagByte) {
  EXPECT_EQ(CShapeReader::MixColor(1, 128, 0xFF8040), 0x804020u);  // 255, 128, 64 -> 128, 64, 32
  EXPECT_EQ(CShapeReader::MixColor(1, 255, 0x123456), 0x123456u);
  EXPECT_EQ(CShapeReader::MixColor(2, 255, 0x123456), 0x123456u);
  EXPECT_EQ(CShapeReader::MixColor(1, 0, 0x123456), 0x000000u);
  EXPECT_EQ(CShapeReader::MixColor(2, 0, 0x123456), 0xFFFFFFu);
  ASSERT_EQ(Props(officeart::Opt({{0x0181, 0xFF8040}, {0x0183, 0x108001F0}})), 0);
  EXPECT_EQ(reader->fillBackColour, 0x804020u);
  ASSERT_EQ(Props(officeart::Opt({{0x0183, 0x10FFFF00}})), 0);
  EXPECT_EQ(reader->fillBackColour, 0x888888u);
  ASSERT_EQ(Props(officeart::Opt({{0x0183, 0x08123456}, {0x0181, 0xAB123456}})), 0);
  EXPECT_EQ(reader->fillBackColour, 0x123456u);
  EXPECT_EQ(reader->fillColour, 0x123456u);
}

Bytes Utf16(const std::u16string& s, bool nul = true) {
  Bytes b;
  for (char16_t c : s) officeart::Put16(b, c);
  if (nul) officeart::Put16(b, 0);
  return b;
}

TEST_F(Reader, PatternNamesAndPresetShadesFromTheComplexParts) {
  struct {
    std::u16string name;
    int32_t code;
  } names[] = {{u"5%", 28}, {u"50%", static_cast<int32_t>(0x80000010)}, {u"ひし形 (強調)", 69},
               {u"格子 (大)", 20}, {u"縦線 (破線)", 27}, {u"50", 0}, {u"", 0}};
  for (const auto& n : names) {
    Bytes name = Utf16(n.name);
    ASSERT_EQ(Props(officeart::Opt({{0xC187, static_cast<uint32_t>(name.size())}}, name)), 0);
    EXPECT_EQ(reader->fillPatternCode, n.code);
    EXPECT_EQ(CShapeReader::GetFillPatternCode(n.name.c_str()), n.code);
  }
  // A name without its NUL ends with the record.
  Bytes cut = Utf16(u"10%", false);
  ASSERT_EQ(Props(officeart::Opt({{0xC187, static_cast<uint32_t>(cut.size())}}, cut)), 0);
  EXPECT_EQ(reader->fillPatternCode, 32);

  Bytes first;  // the first 46-byte entry
  for (uint32_t v : {5u, 8u, 8u}) officeart::Put16(first, v);
  const uint32_t stops[5][2] = {{0x820000, 0}, {0x8F0066, 19661}, {0x6600BA, 42598}, {0x0000FF, 58982}, {0x0082FF, 65536}};
  for (const auto& s : stops) officeart::Put32(first, s[0]), officeart::Put32(first, s[1]);
  ASSERT_EQ(first.size(), 46u);
  ASSERT_EQ(Props(officeart::Opt({{0xC197, 46}}, first)), 0);
  EXPECT_EQ(reader->presetShade, 0);
  first[10] ^= 1;
  EXPECT_EQ(CShapeReader::MatchPresetShade(first.data(), 46), 100);
  Bytes any(78, 0xEE);
  ASSERT_EQ(Props(officeart::Opt({{0xC197, 78}}, any)), 0);
  EXPECT_EQ(reader->presetShade, 13);
  EXPECT_EQ(CShapeReader::MatchPresetShade(any.data(), 86), 17);
  EXPECT_EQ(CShapeReader::MatchPresetShade(any.data(), 31), 100);
}

TEST_F(Reader, TheEntryWalkStaysInsideItsRecord) {
  // A vertex array of size value 40 ends the walk 46 bytes before the end: an entry-shaped
  // fill colour inside the complex part is not read.
  Bytes tail(46, 0);
  tail[0] = 0x81, tail[1] = 0x01, tail[2] = 0x11;
  ASSERT_EQ(Props(officeart::Opt({{0xC145, 40}}, tail)), 0);
  EXPECT_EQ(reader->verticesSize, 40u);
  EXPECT_EQ(reader->fillColour, 0xFFFFFFu);
  // A complex size beyond the record is not taken; the walk goes on.
  ASSERT_EQ(Props(officeart::Opt({{0xC146, 0xFFFFFFF0}, {0x01C0, 0x0000FF}})), 0);
  EXPECT_EQ(reader->segmentInfoSize, 0u);
  EXPECT_EQ(reader->lineColour, 0x0000FFu);
  ASSERT_EQ(Props(officeart::Opt({{0xC197, 7}}, Bytes(6, 0))), 0);  // one byte short
  EXPECT_EQ(reader->fillShadeColoursSize, 0u);
  // An entry cut by the record's end, and a length beyond the bytes there.
  Bytes opt = officeart::Opt({{0x01C0, 0x00FF00}, {0x01CB, 12700}});
  opt.resize(opt.size() - 2);
  officeart::Bytes fixed = opt;
  fixed[4] = static_cast<uint8_t>(opt.size() - 8);
  ASSERT_EQ(Props(fixed), 0);
  EXPECT_EQ(reader->lineColour, 0x00FF00u);
  EXPECT_EQ(reader->lineWidth, 9525);
  opt[4] = 0xFF, opt[5] = 0xFF;
  ASSERT_EQ(Props(opt), 0);
  EXPECT_EQ(reader->lineColour, 0x00FF00u);
  // Another record type leaves the set as it was.
  reader->lineWidth = 1;
  Bytes other = officeart::Fsp(1, 1);
  EXPECT_EQ(Props(other), kShapeFail);
  EXPECT_EQ(reader->lineWidth, 1);
  EXPECT_EQ(reader->ReadShapeProperties(other.data(), 4), kShapeFail);
}

// A preset shape whose outline was edited carries the custom geometry's arrays ahead of its
// plain properties, as LibreOffice writes them: the sizes leave out each array's 6-byte header,
// and the segment array has no blip flag. Their bytes are never read as entries (an array header
// of 4 elements of 2 bytes reads as a rotation of 2).
TEST_F(Reader, CustomGeometryArraysAreNotReadAsEntries) {
  Bytes parts;
  auto array = [&](uint16_t count, uint16_t size, uint8_t fill) {
    for (uint16_t v : {count, count, size}) officeart::Put16(parts, v);
    parts.insert(parts.end(), size_t{count} * size, fill);
  };
  array(3, 8, 0x01);  // vertices
  array(4, 2, 0x00);  // segments
  array(4, 12, 0x47);  // handles
  array(4, 2, 0x04);   // guides
  const std::vector<std::pair<uint16_t, uint32_t>> props = {
      {0x0142, 21600}, {0x0143, 21600}, {0xC145, 24}, {0x8146, 8}, {0x0147, 5000},
      {0xC155, 48},    {0xC156, 8},     {0x0181, 0x00CF9F72}, {0x01BF, 0x00100010}};
  ASSERT_EQ(Props(officeart::Opt(props, parts)), 0);
  EXPECT_EQ(reader->rotation, 0);
  EXPECT_EQ(reader->adjust[0], 5000);
  EXPECT_EQ(reader->adjust[1], figbuild::kAdjustAbsent);
  EXPECT_EQ(reader->fillColour, 0xCF9F72u);
  EXPECT_EQ(reader->filled, 1);
  EXPECT_EQ(reader->verticesSize, 24u);
  EXPECT_EQ(reader->segmentInfoSize, 8u);
}

TEST_F(Reader, FillAttributesAndGradientCodes) {
  struct Case {
    const char* what;
    int32_t type, angle, focus;
    uint32_t toFlags;
    uint16_t code;
    uint8_t style, variant;
    bool exchanged;
    int32_t gradientOn;
    uint8_t kind;
  };
  const Case cases[] = {
      {"linear 0 focus 100", 7, 0, 100, 0, 0x82, 2, 0, false, 0, 0},
      {"linear 0 focus 0", 7, 0, 0, 0, 0x82, 2, 1, true, 0, 0},
      {"linear 0 focus 50", 7, 0, 50, 0, 0x8A, 2, 2, true, 0, 0},
      {"linear 0 focus -50", 7, 0, -50, 0, 0x8A, 2, 3, false, 0, 0},
      {"-135 focus 50", 7, static_cast<int32_t>(0xFF790000), 50, 0, 0x8C, 3, 0, false, 1, 100},
      {"-135 focus -50", 7, static_cast<int32_t>(0xFF790000), -50, 0, 0x8C, 3, 2, true, 1, 100},
      {"-90 focus 0", 7, static_cast<int32_t>(0xFFA60000), 0, 0, 0x80, 1, 2, true, 0, 0},
      {"-45 focus 20", 7, static_cast<int32_t>(0xFFD30000), 20, 0, 0x86, 4, 1, false, 0, 0},
      {"other angle", 7, 30 << 16, 0, 0, 0, 0, 0, false, 0, 0},
      {"shade corners 5", 5, 0, 0, 5, 0x90, 5, 1, false, 1, 100},
      {"shade corners 15", 5, 0, 0, 15, 0x90, 5, 3, false, 1, 100},
      {"shade centre focus 0", 6, 0, 0, 0, 0x90, 7, 2, true, 0, 0},
  };
  for (const Case& c : cases) {
    builder->Reset();
    ASSERT_EQ(Props(officeart::Opt({{0x0180, static_cast<uint32_t>(c.type)},
                                    {0x0181, 0x0000FF},
                                    {0x0183, 0x00FF00},
                                    {0x018B, static_cast<uint32_t>(c.angle)},
                                    {0x018C, static_cast<uint32_t>(c.focus)},
                                    {0x018D, c.toFlags & 1 ? 0x10000u : 0},
                                    {0x018E, c.toFlags & 2 ? 0x10000u : 0},
                                    {0x018F, c.toFlags & 4 ? 0x10000u : 0},
                                    {0x0190, c.toFlags & 8 ? 0x10000u : 0}})),
              0);
    ASSERT_EQ(reader->SetBuilderFill(), 1);
    EXPECT_EQ((builder->fillFlags >> 4) & 0xFF, c.code) << c.what;
    EXPECT_EQ(builder->fillFlags & 0xC, 0xC) << c.what;
    EXPECT_EQ(builder->gradientStyle, c.style) << c.what;
    EXPECT_EQ(builder->gradientVariant, c.variant) << c.what;
    EXPECT_EQ(builder->fillColour, c.exchanged ? 0x00FF00u : 0x0000FFu) << c.what;
    EXPECT_EQ(builder->gradientOn, c.gradientOn) << c.what;
    EXPECT_EQ(builder->gradientKind, c.kind) << c.what;
  }
  // A pattern whose code has bit 31 reaches the builder exchanged; the reader keeps its own.
  Bytes name = Utf16(u"50%");
  ASSERT_EQ(Props(officeart::Opt({{0x0180, 1}, {0x0181, 0x0000FF}, {0x0183, 0x00FF00},
                                  {0xC187, static_cast<uint32_t>(name.size())}},
                                 name)),
            0);
  reader->SetBuilderFill();
  EXPECT_EQ(builder->fillPattern, 0x10);
  EXPECT_EQ(builder->fillFlags & 0x8, 0x8);
  EXPECT_EQ(builder->fillColour, 0x00FF00u);
  EXPECT_EQ(builder->fillBackColour, 0x0000FFu);
  EXPECT_EQ(reader->fillColour, 0x0000FFu);
  // A shade array recognised as preset 2 takes the word processor's colours.
  Bytes preset;
  for (uint32_t v : {4u, 8u, 8u}) officeart::Put16(preset, v);
  for (auto s : {std::pair<uint32_t, uint32_t>{0xFF9E5E, 0}, {0xFFC285, 26214}, {0xEBD6C4, 45875}, {0xFAEBFF, 65536}})
    officeart::Put32(preset, s.first), officeart::Put32(preset, s.second);
  ASSERT_EQ(Props(officeart::Opt({{0x0180, 7}, {0xC197, 38}}, preset)), 0);
  EXPECT_EQ(reader->presetShade, 2);
  reader->SetBuilderFill();
  EXPECT_EQ(builder->gradientOn, 1);
  EXPECT_EQ(builder->gradientKind, 2);
  EXPECT_EQ(builder->fillBackColour, 0xFF9E5Eu);  // angle 0, focus 0: exchanged
  EXPECT_EQ(builder->fillColour, 0xF9EAFEu);
  // Any opacity makes the special fill, whatever the type.
  for (uint32_t type : {0u, 1u, 7u}) {
    ASSERT_EQ(Props(officeart::Opt({{0x0180, type}, {0x0182, 0x8000}})), 0);
    reader->SetBuilderFill();
    EXPECT_EQ(builder->fillFlags & 1, 1) << type;
    EXPECT_EQ(builder->fillPattern, 16) << type;
  }
}

TEST_F(Reader, FindChildRecordStopsAtItsLength) {
  Bytes a = officeart::Record(0, 0xF00F, Bytes(16, 0)), b = officeart::Opt({{0x01C0, 1}});
  Bytes both = a;
  both.insert(both.end(), b.begin(), b.end());
  const uint8_t* found = nullptr;
  EXPECT_EQ(CShapeReader::FindChildRecord(both.data(), &found, 0xF00B, static_cast<uint32_t>(both.size())), 1);
  EXPECT_EQ(found, both.data() + a.size());
  EXPECT_EQ(CShapeReader::FindChildRecord(both.data(), &found, 0xF00B, static_cast<uint32_t>(a.size())), 0);
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(CShapeReader::FindChildRecord(both.data(), &found, 0xF00B, static_cast<uint32_t>(a.size() + 7)), 0);
}

TEST_F(Reader, BoxCentreRotationAndFlips) {
  // Anchor (10, 20, 111, 61) at 90 degrees: hw 50, hh 20, centre (60, 40).
  ASSERT_EQ(Shape(22, 0, officeart::Opt({{0x0004, 90u << 16}})), 0);
  EXPECT_EQ(Last().bounds.left, 40);
  EXPECT_EQ(Last().bounds.top, -10);
  EXPECT_EQ(Last().bounds.right, 80);
  EXPECT_EQ(Last().bounds.bottom, 90);
  EXPECT_EQ(Last().cx, 60);
  EXPECT_EQ(Last().cy, 40);
  EXPECT_EQ(Last().rotation, 270);
  struct {
    uint32_t r;
    bool turned;
  } edges[] = {{44, false}, {45, true}, {134, true}, {135, false}, {224, false}, {225, true}, {314, true}, {315, false}};
  for (const auto& e : edges) {
    ASSERT_EQ(Shape(22, 0, officeart::Opt({{0x0004, e.r << 16}})), 0);
    EXPECT_EQ(Last().bounds.left == 40, e.turned) << e.r;
  }
  anchor[0] = 0, anchor[1] = 0, anchor[2] = 5, anchor[3] = 3;
  ASSERT_EQ(Shape(22, 0, officeart::Opt({})), 0);
  EXPECT_EQ(Last().cx, 2);
  EXPECT_EQ(Last().cy, 1);
  anchor[0] = 5, anchor[2] = 0;  // left beyond right: a negative half truncates toward zero
  ASSERT_EQ(Shape(22, 0, officeart::Opt({})), 0);
  EXPECT_EQ(Last().cx, 3);
  anchor[0] = 10, anchor[1] = 20, anchor[2] = 111, anchor[3] = 61;

  // Ellipse: swapped box, flip flag 1, rotation 30 kept under one flip, 330 without.
  ASSERT_EQ(Shape(3, 0x40, officeart::Opt({{0x0004, 30u << 16}})), 0);
  EXPECT_EQ(Last().flipFlags, 1);
  EXPECT_EQ(Last().bounds.left, 111);
  EXPECT_EQ(Last().bounds.right, 10);
  EXPECT_EQ(Last().rotation, 30);
  ASSERT_EQ(Shape(3, 0, officeart::Opt({{0x0004, 30u << 16}})), 0);
  EXPECT_EQ(Last().rotation, 330);
  // Flowcharts: the decision always takes 360 - r, the process keeps r under one flip.
  ASSERT_EQ(Shape(110, 0x40, officeart::Opt({{0x0004, 30u << 16}})), 0);
  EXPECT_EQ(Last().rotation, 330);
  EXPECT_EQ(Last().shapeCode, 1762);
  ASSERT_EQ(Shape(109, 0x40, officeart::Opt({{0x0004, 30u << 16}})), 0);
  EXPECT_EQ(Last().rotation, 30);
  // Rectangle flipped both ways: flags 3, box unchanged.
  ASSERT_EQ(Shape(1, 0xC0, officeart::Opt({})), 0);
  EXPECT_EQ(Last().flipFlags, 3);
  EXPECT_EQ(Last().bounds.left, 10);
  ASSERT_EQ(Last().vertices.size(), 5u);
  EXPECT_EQ(Last().vertices[2], (FigPoint{111, 61}));
  // A seal: flipH and flipV, and the flip flags stay as the shape before left them.
  builder->flipFlags = 2;
  ASSERT_EQ(Shape(58, 0xC0, officeart::Opt({})), 0);
  EXPECT_EQ(Last().flipFlags, 2);
  EXPECT_EQ(Last().flipH, 1);
  EXPECT_EQ(Last().flipV, 1);
  EXPECT_EQ(Last().shapeCode, 58 * 16 + 2);
}

TEST_F(Reader, AdjustDefaultsAndFillByRow) {
  const int32_t A = figbuild::kAdjustAbsent;
  struct Case {
    uint16_t type;
    std::vector<int32_t> want;
  } cases[] = {
      {83, {5400, 8100, 2700, 9450}},
      {99, {11796480, 0, 5350, 5400}},
      {13, {16000, 5400, 5400, 5400}},
      {182, {6480, 8640, 6170, 5400}},
      {42, {-10000, 24000, -3600, 5290, -1800, 5290, 23400, 5290}},
      {180, {-1800, 24000, -1800, 5290, -1800, 5290, 23400, 5290}},
      {49, {23400, 24000, 25200, 21600, 25200, 5290, 23400, 5290}},
      {62, {A, 25900}},
      {19, {-5898240, 0, 0, 21600}},
      {36, {10800, 10800, A}},
      {5, {10800}},
      {10, {6326}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Shape(c.type, 0, officeart::Opt({})), 0) << c.type;
    for (size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(Last().adjust[i], c.want[i]) << c.type << " slot " << i;
  }
  ASSERT_EQ(Shape(83, 0, officeart::Opt({{0x0148, 1}})), 0);
  EXPECT_EQ(Last().adjust[1], 1);
  EXPECT_EQ(Last().adjust[0], 5400);
  // Lines and connectors are never filled; the others follow their properties.
  for (uint16_t type : {20, 32, 33}) {
    ASSERT_EQ(Shape(type, 0, officeart::Opt({{0x01BF, 0x00100010}})), 0) << type;
    EXPECT_EQ(Last().filled, 0) << type;
  }
  ASSERT_EQ(Shape(1, 0, officeart::Opt({})), 0);
  EXPECT_EQ(Last().filled, 1);
  ASSERT_EQ(Shape(1, 0, officeart::Opt({{0x01BF, 0x00100000}})), 0);
  EXPECT_EQ(Last().filled, 0);
}

TEST_F(Reader, ShapesThatAreNotDrawn) {
  size_t before = reader->seen.size();
  for (uint16_t type : {129, 75, 14, 150, 201, 202}) EXPECT_EQ(Shape(type, 0, officeart::Opt({})), 0) << type;
  EXPECT_EQ(Shape(1, 0, officeart::Opt({}), false), 0);  // no anchor
  EXPECT_EQ(reader->seen.size(), before);
  // Not an FSP record; a container too short for one.
  Bytes notFsp = officeart::Opt({});
  notFsp[0] = 0x12;
  EXPECT_EQ(reader->ReadShape(notFsp.data(), static_cast<uint32_t>(notFsp.size())), kShapeFail);
  Bytes fsp = officeart::Fsp(1, 7);
  EXPECT_EQ(reader->ReadShape(fsp.data(), 12), kShapeFail);
  // Without a property table the shape has its defaults and an outline.
  reader->anchors = {{7, 0, 0, 100, 100}};
  ASSERT_EQ(reader->ReadShape(fsp.data(), static_cast<uint32_t>(fsp.size())), 0);
  EXPECT_EQ(builder->lineOn, 1);
  EXPECT_EQ(builder->lineWidth, 9525);
  // An FSP whose length runs past its container looks for no property table.
  Bytes c = officeart::Container({officeart::Fsp(1, 7), officeart::Opt({{0x01C0, 0xFF}})});
  c[8 + 4] = 0xF0;
  ASSERT_EQ(reader->ReadShape(c.data() + 8, static_cast<uint32_t>(c.size() - 8)), 0);
  EXPECT_EQ(builder->lineColour, 0u);
}

// ---- Free forms.

class Freeform : public Reader {
 protected:
  int32_t Draw(const std::vector<std::pair<uint16_t, uint16_t>>& v, const std::vector<uint8_t>& kinds, bool fill,
               std::vector<std::pair<uint16_t, uint32_t>> more = {}) {
    auto f = officeart::Freeform(v, kinds);
    more.push_back({0x01BF, fill ? 0x00100010u : 0x00100000u});
    f.props.insert(f.props.begin(), more.begin(), more.end());
    return Shape(0, 0, officeart::Opt(f.props, f.parts));
  }
};

TEST_F(Freeform, ScaledIntoTheBoxInDoublePrecision) {
  anchor[0] = 0, anchor[1] = 0, anchor[2] = 1000, anchor[3] = 1000;
  ASSERT_EQ(Draw({{10800, 0}, {2160, 21600}, {21600, 10800}}, {0, 0, 0}, false), 0);
  const auto& v = Last().vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0].x, 500);
  EXPECT_EQ(v[1].x, 99);  // 99.99999999999999 truncates
  EXPECT_EQ(v[1].y, 1000);
  EXPECT_FALSE(Last().filledFreeform);
  // geoWidth 0 puts every x at the box's left.
  ASSERT_EQ(Draw({{10800, 0}, {2160, 21600}}, {0, 0}, false, {{0x0142, 0}}), 0);
  EXPECT_EQ(Last().vertices[0].x, 0);
  EXPECT_EQ(Last().vertices[1].x, 0);
}

TEST_F(Freeform, StraightRunsFilledInFigureUnitsUnfilledAsTheyAre) {
  anchor[0] = 100, anchor[1] = 200, anchor[2] = 100 + 21600, anchor[3] = 200 + 21600;
  std::vector<std::pair<uint16_t, uint16_t>> v;
  for (uint16_t i = 0; i < 10; ++i) v.push_back({static_cast<uint16_t>(i * 1000), static_cast<uint16_t>(i * 500)});
  ASSERT_EQ(Draw(v, std::vector<uint8_t>(10, 0), true), 0);
  ASSERT_TRUE(Last().filledFreeform);
  ASSERT_EQ(Last().vertices.size(), 10u);
  EXPECT_EQ(Last().vertices[3], (FigPoint{static_cast<int32_t>(0.4 * 3100) - 16384, static_cast<int32_t>(0.4 * 1700) - 16384}));
  ASSERT_EQ(Draw(v, std::vector<uint8_t>(10, 0), false), 0);
  EXPECT_EQ(Last().vertices[3], (FigPoint{3100, 1700}));
}

TEST_F(Freeform, CurvesAreFlattenedAndLimitsHold) {
  anchor[0] = 0, anchor[1] = 0, anchor[2] = 21600, anchor[3] = 21600;
  // One cubic: four vertices, a curve item for the first three, a straight one for the last.
  ASSERT_EQ(Draw({{0, 0}, {0, 1000}, {1000, 1000}, {1000, 0}}, {0x20, 0}, false), 0);
  EXPECT_EQ(Last().vertices.size(), 40u);  // 4 run points x 10 below 68 vertices
  EXPECT_EQ(Last().vertices.front(), (FigPoint{0, 0}));
  EXPECT_EQ(Last().vertices.back(), (FigPoint{1000, 0}));
  // The points asked per run point fall with the shape's vertex count: 9 from 68 on, 2 from 227.
  for (uint16_t count : {67, 68, 226, 227}) {
    std::vector<std::pair<uint16_t, uint16_t>> v;
    for (uint16_t i = 0; i < count; ++i) v.push_back({static_cast<uint16_t>(i * 20), static_cast<uint16_t>(i % 4)});
    ASSERT_EQ(Draw(v, {0x20, 0}, false), 0) << count;
    size_t per = count < 68 ? 10 : count < 75 ? 9 : count < 227 ? 3 : 2;
    EXPECT_EQ(Last().vertices.size(), 4 * per + (count - 3)) << count;  // the cubic, then one straight run
  }
  // A curve item at the last vertex, and no segment items at all, stay inside the arrays.
  size_t before = reader->seen.size();
  EXPECT_EQ(Draw({{0, 0}, {10, 10}}, {0x20}, false), 0);
  EXPECT_EQ(reader->seen.size(), before);
  ASSERT_EQ(Draw({{0, 0}, {10, 10}, {20, 0}}, {}, false), 0);
  EXPECT_EQ(Last().vertices.size(), 3u);
  // Two curve runs of 398 and 404 points (2 per run point from 227 vertices on) whose second
  // needs vertices the shape does not have: nothing is drawn, filled or not.
  std::vector<std::pair<uint16_t, uint16_t>> many;
  for (uint16_t i = 0; i < 401; ++i) many.push_back({static_cast<uint16_t>(i * 10), static_cast<uint16_t>(i % 2 * 100)});
  std::vector<uint8_t> kinds(66, 0x20);
  kinds.push_back(0);
  kinds.insert(kinds.end(), 68, 0x20);
  before = reader->seen.size();
  EXPECT_EQ(Draw(many, kinds, true), 0);
  EXPECT_EQ(reader->seen.size(), before);
  EXPECT_EQ(reader->filled, 0);
  // Two whole curve runs of 199 vertices flatten to 398 points each, more than the list holds:
  // the shape is drawn unfilled instead, each run held to its share of the list.
  many.resize(398);
  kinds.assign(66, 0x20);
  kinds.push_back(0);
  kinds.insert(kinds.end(), 66, 0x20);
  EXPECT_EQ(Draw(many, kinds, true), 0);
  ASSERT_EQ(reader->seen.size(), before + 1);
  EXPECT_EQ(reader->filled, 0);
  EXPECT_FALSE(Last().filled);
  EXPECT_LE(Last().vertices.size(), 680u);
  EXPECT_GE(Last().vertices.size(), 398u);  // at least every vertex's place
}

TEST_F(Freeform, MoreThan680VerticesDrawNothingAndAreLogged) {
  anchor[0] = 0, anchor[1] = 0, anchor[2] = 21600, anchor[3] = 21600;
  for (uint16_t n : {680, 681}) {
    std::vector<std::pair<uint16_t, uint16_t>> v;
    for (uint16_t i = 0; i < n; ++i) v.push_back({i, static_cast<uint16_t>(i % 3)});
    size_t before = reader->seen.size();
    ASSERT_EQ(Draw(v, std::vector<uint8_t>(n, 0), true), 0);
    EXPECT_EQ(reader->seen.size(), before) << n;  // 680 points fill the list: nothing is drawn
  }
  std::ifstream log(pel::win32::EventLogPath());
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("free-form shape of 681 vertices not drawn"), std::string::npos);
  // 679 straight vertices are drawn, filled.
  std::vector<std::pair<uint16_t, uint16_t>> v;
  for (uint16_t i = 0; i < 679; ++i) v.push_back({i, static_cast<uint16_t>(i % 3)});
  ASSERT_EQ(Draw(v, std::vector<uint8_t>(679, 0), true), 0);
  EXPECT_TRUE(Last().filledFreeform);
  EXPECT_EQ(Last().vertices.size(), 679u);
}

TEST_F(Freeform, DrawnByTheBuilder) {
  reader->draw = true;
  anchor[0] = 0, anchor[1] = 0, anchor[2] = 21600, anchor[3] = 21600;
  ASSERT_EQ(Draw({{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, {0, 0, 0, 0}, true, {{0x01D1, 1}}), 0);
  ASSERT_EQ(Draw({{0, 0}, {1000, 0}, {1000, 1000}}, {0, 0, 0}, false), 0);
  auto r = Records();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(U16(r[0], 2), 0x600B);  // fill, outline and the end triangle
  auto m = figtest::Members(r[0]);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(U16(m[0], 2), 0x600A);
  EXPECT_EQ(U16(m[1], 2), 0x6006);
  EXPECT_EQ(U16(m[2], 2), 0x600A);
  EXPECT_EQ(U16(r[1], 2), 0x6006);
  EXPECT_EQ(U16(r[1], 16), 3);
}

}  // namespace
