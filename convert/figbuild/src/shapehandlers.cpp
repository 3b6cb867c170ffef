// The per-shape handlers: one pattern, a row per shape family (flip mode, rotation rule,
// outline, arrows, fill, adjust defaults), and the dispatcher that picks the row by type.
#include <climits>

#include "figbuild/shapereader.h"
#include "figmodel/records.h"

namespace figbuild {

namespace {

using figrec::U16;
using figrec::U32;

// How a shape's two flip bits (0x40 and 0x80 of the FSP flags) reach the builder. H sets flipH and
// flipV, S swaps the edges of the box and also records flipFlags, F records flipFlags alone and
// leaves the mirroring to the generator.
enum class Flip : uint8_t { S, F, H };
// R1 stores 360 - r whatever the flips are. R2 keeps r itself when exactly one of the two flips is
// set, and R3 picks between the two by the record word. R2 and R3 read flipFlags, so they are
// paired only with Flip::S rows, which set it first.
enum class Rot : uint8_t { R1, R2, R3 };
// None leaves the builder's vertices as they are, One stores a null list with a count of 1, and
// Box stores the five points of a closed rectangle.
enum class Outline : uint8_t { None, One, Box };
// None does not touch shapeCode, Word stores the first 16 bits of the FSP record, Fixed stores the
// constant of the row.
enum class Code : uint8_t { None, Word, Fixed };
constexpr int32_t kRaw = INT32_MIN;  // adjust slot copied as it is

// One shape type's settings. Rows are built afresh by FindRow and returned by value; name points
// at a string literal, so it outlives the row.
struct HandlerRow {
  const char* name;
  Code code;
  int32_t fixedCode;
  Flip flip;
  Rot rot;
  Outline outline;
  int arrows;  // 0 not stored, 1 copied, 2 none (start and end 0, sizes 5)
  bool fill;
  int slots;   // adjust slots the row stores
  int32_t defaults[8];
};

// The length of the defaults list becomes the slot count, so an empty list means the row stores no
// adjust values. The copy has no bound of its own: a list must not exceed the eight places of
// defaults.
HandlerRow Row(const char* name, Code code, int32_t fixed, Flip f, Rot r, Outline o, int arrows, bool fill,
               std::initializer_list<int32_t> defaults) {
  HandlerRow row{name, code, fixed, f, r, o, arrows, fill, static_cast<int>(defaults.size()), {}};
  int i = 0;
  for (int32_t d : defaults) row.defaults[i++] = d;
  return row;
}

}  // namespace

// The box turned a quarter about its centre; far outside the page the values wrap as the
// 32-bit coordinates they are.
CFigureBuilder::Bounds QuarterTurn(int32_t cx, int32_t cy, int32_t hw, int32_t hh) {
  // The sums are made in 64 bits and then cut to 32, so no signed addition overflows. Example: a
  // box 0,0 to 100,40 has centre 50,20 and half sizes 50 and 20, and becomes 30,-30 to 70,70.
  auto w = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  return {w(int64_t{cx} - hh), w(int64_t{cy} - hw), w(int64_t{cx} + hh), w(int64_t{cy} + hw)};
}

namespace {

bool In(uint32_t t, uint32_t lo, uint32_t hi) { return t >= lo && t <= hi; }

// Adjust defaults of the block arrows (slots 0 to 3).
void BlockArrowDefaults(uint32_t t, int32_t* d) {
  const int32_t* row = nullptr;
  static const int32_t kDefault[4] = {16000, 5400, 5400, 5400};
  // Each row names two separate types, not a range: {102, 105} leaves 103 and 104 to the next row.
  // A row for a single type repeats it.
  static const struct {
    uint32_t types[2];
    int32_t v[4];
  } kRows[] = {
      {{66, 68}, {5400, 5400, 5400, 5400}},   {{69, 69}, {4350, 5400, 5400, 5400}},
      {{70, 70}, {5400, 4350, 5400, 5400}},   {{76, 76}, {6400, 8620, 4304, 5400}},
      {{77, 79}, {7200, 5400, 3600, 8100}},   {{78, 80}, {14400, 5400, 18000, 8100}},
      {{81, 82}, {5400, 5400, 2700, 8100}},   {{83, 83}, {5400, 8100, 2700, 9450}},
      {{89, 89}, {9200, 18450, 6088, 5400}},  {{90, 90}, {9200, 18512, 7400, 5400}},
      {{91, 91}, {15000, 2909, 5400, 5400}},  {{99, 99}, {11796480, 0, 5350, 5400}},
      {{102, 105}, {13000, 19350, 14400, 5400}}, {{103, 104}, {13000, 19350, 7280, 5400}},
      {{182, 182}, {6480, 8640, 6170, 5400}},
  };
  // No type occurs in two rows, so the order of the table does not matter. Keep it so when adding
  // one, as the loop does not stop at a match and the last would win.
  for (const auto& r : kRows)
    if (t == r.types[0] || t == r.types[1]) row = r.v;
  for (int i = 0; i < 4; ++i) d[i] = row ? row[i] : kDefault[i];
}

// Looks up single types in the switch, then tries the ranges. It writes to out only when it
// returns true, and a type without a row, such as 129, gives false, which ReadShape turns into a
// skipped shape and not an error.
bool FindRow(uint32_t t, HandlerRow* out) {
  using C = Code;
  using O = Outline;
  const Flip F = Flip::F, S = Flip::S, H = Flip::H;
  const Rot R1 = Rot::R1, R2 = Rot::R2;
  switch (t) {
    // The one row that uses Outline::Box and the fixed "no arrows" setting.
    case 1: *out = Row("Rectangle", C::None, 0, F, R1, O::Box, 2, true, {}); return true;
    case 3: *out = Row("Ellipse", C::None, 0, S, R2, O::One, 0, true, {}); return true;
    case 4: *out = Row("Diamond", C::Fixed, 0, F, R1, O::One, 0, true, {}); return true;
    case 5: *out = Row("IsocelesTriangle", C::Fixed, 1, F, R1, O::One, 0, true, {10800}); return true;
    case 6: *out = Row("RightTriangle", C::Fixed, 2, F, R1, O::One, 0, true, {}); return true;
    case 7: *out = Row("Parallelogram", C::Fixed, 3, F, R1, O::One, 0, true, {5400}); return true;
    case 8: *out = Row("Trapezoid", C::Fixed, 4, F, R1, O::One, 0, true, {5400}); return true;
    case 9: *out = Row("Hexagon", C::Fixed, 5, F, R1, O::One, 0, true, {5400}); return true;
    case 10: *out = Row("Octagon", C::Fixed, 6, F, R1, O::One, 0, true, {6326}); return true;
    case 11: *out = Row("Plus", C::Fixed, 7, F, R1, O::One, 0, true, {5400}); return true;
    case 2: *out = Row("RoundRectangle", C::Fixed, 4094, F, R1, O::One, 0, true, {2700}); return true;
    case 12: case 71: case 72:
      *out = Row(t == 12 ? "Star" : "IrregularSeal", C::Word, 0, H, R1, O::None, 0, true, {});
      return true;
    // A kRaw slot passes on what the property table held, even when that is the absent mark, so
    // the generator has to deal with a missing value itself.
    case 187: case 58: case 59: case 92: case 60:
      *out = Row("Seal", C::Word, 0, H, R1, O::None, 0, true, {kRaw});
      return true;
    case 97: case 98: *out = Row("Scroll", C::Word, 0, H, R1, O::None, 0, true, {kRaw}); return true;
    case 64: case 188: case 54: case 53:
      *out = Row(t == 64 ? "Wave" : t == 188 ? "DoubleWave" : "Ribbon", C::Word, 0, H, R1, O::None, 0, true,
                 {kRaw, kRaw});
      return true;
    case 108: case 107:
      *out = Row("EllipseRibbon", C::Word, 0, H, R1, O::None, 0, true, {kRaw, kRaw, kRaw});
      return true;
    case 61: case 63:
      *out = Row(t == 61 ? "WedgeRectCallout" : "WedgeEllipseCallout", C::Word, 0, H, R1, O::None, 0, true,
                 {kRaw, kRaw});
      return true;
    // Only the second slot has a fallback here; the first is handed over raw.
    case 62: *out = Row("WedgeRRectCallout", C::Word, 0, H, R1, O::None, 0, true, {kRaw, 25900}); return true;
    case 56: *out = Row("Pentagon", C::None, 0, F, R1, O::One, 0, true, {}); return true;
    case 22: *out = Row("Can", C::None, 0, F, R1, O::One, 0, true, {5400}); return true;
    case 16: *out = Row("Cube", C::None, 0, F, R1, O::One, 0, true, {5400}); return true;
    case 84: *out = Row("Bevel", C::None, 0, F, R1, O::One, 0, true, {2592}); return true;
    case 65: *out = Row("FoldedCorner", C::None, 0, F, R1, O::One, 0, true, {19008}); return true;
    case 96: *out = Row("SmileyFace", C::None, 0, F, R1, O::One, 0, true, {17496}); return true;
    case 23: *out = Row("Donut", C::None, 0, F, R1, O::One, 0, true, {5400}); return true;
    case 57: *out = Row("NoSmoking", C::None, 0, F, R1, O::One, 0, true, {2592}); return true;
    case 95: *out = Row("BlockArc", C::None, 0, F, R1, O::One, 0, true, {11796480, 5400}); return true;
    case 74: *out = Row("Heart", C::None, 0, F, R1, O::One, 0, true, {}); return true;
    case 73: *out = Row("LightningBolt", C::None, 0, F, R1, O::One, 0, true, {}); return true;
    case 183: *out = Row("Sun", C::None, 0, F, R1, O::One, 0, true, {5400}); return true;
    case 184: *out = Row("Moon", C::None, 0, F, R1, O::One, 0, true, {10800}); return true;
    case 21: *out = Row("Plaque", C::None, 0, F, R1, O::One, 0, true, {3672}); return true;
    case 19: *out = Row("Arc", C::None, 0, F, R1, O::One, 1, true, {-5898240, 0, 0, 21600}); return true;
    case 185: *out = Row("BracketPair", C::None, 0, F, R1, O::One, 0, true, {3672}); return true;
    case 186: *out = Row("BracePair", C::None, 0, F, R1, O::One, 0, true, {1728}); return true;
    case 85: case 86:
      *out = Row(t == 85 ? "LeftBracket" : "RightBracket", C::None, 0, F, R1, O::One, 1, true, {1728});
      return true;
    case 87: case 88:
      *out = Row(t == 87 ? "LeftBrace" : "RightBrace", C::None, 0, F, R1, O::One, 1, true, {1728, 10800});
      return true;
    case 106: *out = Row("CloudCallout", C::Word, 0, S, R2, O::None, 0, true, {1400, 25900}); return true;
    case 32: *out = Row("StraightConnector", C::Word, 0, F, R1, O::None, 1, false, {}); return true;
    case 20: *out = Row("Line", C::None, 0, F, R1, O::None, 1, false, {}); return true;
    default: break;
  }
  if (In(t, 189, 200)) {
    *out = Row("ActionButton", C::Word, 0, S, R2, O::None, 0, true, {1350});
    return true;
  }
  if (In(t, 109, 128) || In(t, 130, 135) || t == 176 || t == 177) {
    *out = Row("Flowchart", C::Word, 0, S, Rot::R3, O::One, 0, true, {});
    return true;
  }
  // Types 41 to 52 run in groups of three, so 41, 44, 47 and 50 take the first default list, 42
  // the second and 43 the third. Types 178 to 181 all take the first.
  if (In(t, 41, 52) || In(t, 178, 181)) {
    *out = Row("LineCallout", C::Word, 0, S, R2, O::None, 1, true, {});
    static const int32_t kCallout[3][8] = {{-1800, 24000, -1800, 5290, -1800, 5290, 23400, 5290},
                                           {-10000, 24000, -3600, 5290, -1800, 5290, 23400, 5290},
                                           {23400, 24000, 25200, 21600, 25200, 5290, 23400, 5290}};
    int which = t >= 178 ? 0 : static_cast<int>((t - 41) % 3);
    // The defaults come from a table and not from a braced list, so the slot count that Row would
    // have derived must be set by hand.
    out->slots = 8;
    for (int i = 0; i < 8; ++i) out->defaults[i] = kCallout[which][i];
    return true;
  }
  if (In(t, 33, 40)) {
    bool bent = t <= 36;
    *out = Row(bent ? "BentConnector" : "CurvedConnector", C::Word, 0, F, R1, O::None, 1, false, {});
    // Both families map to the same 2 to 5: 33 and 37 give 2, 36 and 40 give 5. A 2 keeps the row
    // above with no adjust slots, and each step up adds one.
    uint32_t n = bent ? t - 31 : t - 35;  // 2 to 5
    // The name is read from the row being replaced; that works because Row builds its result
    // completely before it is assigned.
    if (n == 3) *out = Row(out->name, C::Word, 0, F, R1, O::None, 1, false, {10800});
    if (n == 4) *out = Row(out->name, C::Word, 0, F, R1, O::None, 1, false, {10800, 10800});
    if (n == 5) *out = Row(out->name, C::Word, 0, F, R1, O::None, 1, false, {10800, 10800, kRaw});
    return true;
  }
  // Types in this list that have no line in the block arrow table, such as 13 or 67, get its
  // general defaults.
  if (t == 13 || t == 15 || t == 55 || In(t, 66, 70) || In(t, 76, 83) || In(t, 89, 91) || t == 93 || t == 94 ||
      t == 99 || In(t, 101, 105) || t == 182) {
    *out = Row("BlockArrow", C::Word, 0, S, R2, O::None, 0, true, {});
    out->slots = 4;
    BlockArrowDefaults(t, out->defaults);
    return true;
  }
  return false;
}

}  // namespace

// Type 0 is answered first because freeforms have no row. An unknown type gives an empty string,
// never null.
const char* CShapeReader::HandlerName(uint32_t shapeType) {
  if (shapeType == 0) return "Freeform";
  HandlerRow row{};
  return FindRow(shapeType, &row) ? row.name : "";
}

// Prepares a builder for a shape that has no FSP record to read. It leaves flips, rotation, bounds
// and fill alone, so the caller has to supply those. For type 61 the shape code becomes 61 * 16 +
// 2 = 978.
bool CShapeReader::ApplyHandlerDefaults(uint32_t shapeType, CFigureBuilder& b) {
  HandlerRow row{};
  if (!FindRow(shapeType, &row)) return false;
  // The shape code a file's FSP would carry: the type as its instance, record version 2.
  if (row.code == Code::Word) b.shapeCode = static_cast<int32_t>((shapeType << 4) | 2);
  if (row.code == Code::Fixed) b.shapeCode = row.fixedCode;
  if (row.outline == Outline::One) {
    b.vertices = nullptr;
    b.vertexCount = 1;
  }
  if (row.arrows == 2) {
    b.startArrow = b.endArrow = 0;
    b.startArrowSize = b.endArrowSize = 5;
  }
  // Values the caller has already put into the builder win; a slot whose default is kRaw stays
  // marked absent.
  for (int i = 0; i < row.slots; ++i)
    if (b.adjust[i] == kAdjustAbsent && row.defaults[i] != kRaw) b.adjust[i] = row.defaults[i];
  if (shapeType == 3) {
    b.arcStart = 0;
    b.arcEnd = 360;
  }
  return true;
}

// The first anchor with the id wins. Without a match the four outputs keep what they held, so test
// the result before using them.
bool CShapeReader::GetShapeAnchorRect(uint32_t shapeId, int32_t* left, int32_t* top, int32_t* right,
                                      int32_t* bottom) {
  for (const ShapeAnchor& a : anchors)
    if (a.shapeId == shapeId) {
      *left = a.left, *top = a.top, *right = a.right, *bottom = a.bottom;
      return true;
    }
  return false;
}

int CShapeReader::CallGenerator(uint32_t shapeType, bool filledFreeform) {
  if (shapeType == 0) return filledFreeform ? builder->EmitFilledFreeform() : builder->EmitFreeform();
  return builder->DispatchShape(shapeType);
}

// The builder and the properties are reset before the input is checked, so even a failed call
// leaves nothing of the previous shape in the properties. The drawing bounds start inverted, the
// usual empty box for collecting minima and maxima.
int32_t CShapeReader::ReadShape(const uint8_t* fsp, uint32_t toEnd) {
  if (builder) {
    builder->Reset();
    builder->drawingBounds = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  }
  ResetProperties();
  // 16 bytes are the 8-byte record header plus the id at offset 8 and the flags at offset 12, the
  // least the code below reads.
  if (!builder || !fsp || toEnd < 16) return kShapeFail;
  // The upper 12 bits of the first word hold the shape type, the lower 4 the record version.
  uint32_t type = U16(fsp) >> 4;
  if (type == 0) return ReadFreeform(fsp, toEnd);
  HandlerRow row{};
  if (type > 200 || !FindRow(type, &row)) return 0;
  return HandleShape(fsp, toEnd, type);
}

// Finds the property table among the records that follow the FSP and reads it. If there is none,
// the defaults set by ResetProperties stand and the call still succeeds; only a table that cannot
// be read gives a negative result.
int32_t CShapeReader::ReadPropertiesAfter(const uint8_t* fsp, uint32_t toEnd) {
  // The FSP record's own length is what the container says it can be, no more.
  uint64_t fspLength = U32(fsp + 4);
  const uint8_t* opt = nullptr;
  // The length was widened to 64 bits, so adding 8 to a huge value cannot wrap and pass this test.
  // Example: with toEnd 100 and an FSP length of 8, 84 bytes are left to search.
  if (fspLength + 8 <= toEnd) {
    auto rest = static_cast<uint32_t>(toEnd - fspLength - 8);
    if (FindChildRecord(fsp + 8 + fspLength, &opt, kRecordOpt, rest)) {
      auto available = static_cast<uint32_t>(fsp + toEnd - opt);
      int32_t r = ReadShapeProperties(opt, available);
      if (r < 0) return r;
      return 0;
    }
  }
  lineOn = 1;
  return 0;
}

// Fills the builder from the record, the property table and the anchor, then runs the generator.
// The order matters: rotation comes from the properties, the box depends on the rotation, and the
// stored rotation depends on the flips. The builder must be set, which ReadShape checks.
int32_t CShapeReader::HandleShape(const uint8_t* fsp, uint32_t toEnd, uint32_t type) {
  HandlerRow row{};
  if (!FindRow(type, &row)) return 0;
  if (toEnd < 16 || U16(fsp + 2) != kRecordFsp) return kShapeFail;
  CFigureBuilder& b = *builder;
  uint16_t word = U16(fsp);
  uint32_t id = U32(fsp + 8);
  uint8_t flags = fsp[12];
  if (row.flip == Flip::H) {
    b.flipH = (flags & 0x40) ? 1 : 0;
    b.flipV = (flags & 0x80) ? 1 : 0;
  }
  if (int32_t r = ReadPropertiesAfter(fsp, toEnd); r < 0) return r;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  // A shape without an anchor has no place on the page; it is skipped with 0, the same result as
  // for a shape that was drawn.
  if (!GetShapeAnchorRect(id, &left, &top, &right, &bottom)) return 0;
  // The differences are taken in 64 bits because the edges may lie more than 32 bits apart.
  // Halving drops the odd unit: a width of 101 gives a half width of 50.
  int32_t hw = static_cast<int32_t>((int64_t{right} - left) / 2), hh = static_cast<int32_t>((int64_t{bottom} - top) / 2);
  int32_t cx = left + hw, cy = top + hh;
  int32_t r = rotation;
  CFigureBuilder::Bounds box{left, top, right, bottom};
  // For angles nearer to a quarter turn than to upright, the anchor's width and height change
  // places. 45 and 134 fall inside the range, 44 and 135 do not.
  if ((r >= 45 && r <= 134) || (r >= 225 && r <= 314)) box = QuarterTurn(cx, cy, hw, hh);
  if (row.flip == Flip::S) {
    b.flipFlags = 0;
    // The swap comes after the quarter turn, so it acts on the turned box. A flipped box is left
    // with its left edge greater than its right, or its top greater than its bottom.
    if (flags & 0x40) std::swap(box.left, box.right), b.flipFlags |= 1;
    if (flags & 0x80) std::swap(box.top, box.bottom), b.flipFlags |= 2;
  } else if (row.flip == Flip::F) {
    b.flipFlags = static_cast<uint8_t>(((flags & 0x40) ? 1 : 0) + ((flags & 0x80) ? 2 : 0));
  }
  b.bounds = box;
  b.centreX = cx;
  b.centreY = cy;
  if (row.code == Code::Word) b.shapeCode = word;
  if (row.code == Code::Fixed) b.shapeCode = row.fixedCode;
  if (row.outline == Outline::One) {
    b.vertices = nullptr;
    b.vertexCount = 1;
  } else if (row.outline == Outline::Box) {
    // The fifth point repeats the first to close the outline. The points live in a member because
    // the builder keeps only a pointer to them, which must still hold when the generator runs.
    box_[0] = {box.left, box.top}, box_[1] = {box.right, box.top}, box_[2] = {box.right, box.bottom};
    box_[3] = {box.left, box.bottom}, box_[4] = {box.left, box.top};
    b.vertices = box_;
    b.vertexCount = 5;
  }
  b.lineOn = lineOn != 0 ? 1 : 0;
  b.lineDashing = lineDashing;
  b.lineWidth = lineWidth;
  b.lineColour = lineColour;
  if (row.arrows == 1) {
    b.startArrow = startArrow;
    b.endArrow = endArrow;
    b.startArrowSize = static_cast<uint8_t>(startArrowSize & 0xFF);
    b.endArrowSize = static_cast<uint8_t>(endArrowSize & 0xFF);
  } else if (row.arrows == 2) {
    b.startArrow = b.endArrow = 0;
    b.startArrowSize = b.endArrowSize = 5;
  }
  // The direction of turning is reversed: 90 becomes 270. Zero is kept apart so that it does not
  // turn into 360, which the generators would take for a rotation.
  int32_t turned = r != 0 ? 360 - r : 0;
  // One flip reverses the turn, two cancel out. With r = 30, flipFlags 1 or 2 gives 30, while 0 or
  // 3 gives 330.
  int32_t kept = r == 0 ? 0 : (b.flipFlags == 1 || b.flipFlags == 2) ? r : 360 - r;
  switch (row.rot) {
    case Rot::R1: b.rotation = static_cast<int16_t>(turned); break;
    case Rot::R2: b.rotation = static_cast<int16_t>(kept); break;
    case Rot::R3: {
      // These words are types 110, 117, 127, 128 and 176 with record version 2, for example 110 *
      // 16 + 2 = 1762. The whole word is compared, version bits included.
      bool own = word == 1762 || word == 1874 || word == 2034 || word == 2050 || word == 2818;
      b.rotation = static_cast<int16_t>(own ? turned : kept);
      break;
    }
  }
  // The file's value wins over the row's default. Slots beyond the row's count are not written.
  for (int i = 0; i < row.slots; ++i)
    b.adjust[i] = row.defaults[i] == kRaw || adjust[i] != kAdjustAbsent ? adjust[i] : row.defaults[i];
  if (row.fill) {
    b.filled = filled != 0 ? 1 : 0;
    // The fill attributes are worked out only for a filled shape. This call may also exchange the
    // reader's own two colours, so it belongs here once per shape.
    if (b.filled) SetBuilderFill();
  }
  if (type == 3) {
    b.arcStart = 0;
    b.arcEnd = 360;
  }
  // The generator's nonzero for success becomes 0, and its 0 becomes kShapeFail.
  return CallGenerator(type, false) ? 0 : kShapeFail;
}

}  // namespace figbuild
