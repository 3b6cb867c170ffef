// The shape's property table (its defaults, colours, dashes, arrowheads, pattern names and
// preset shades) and the fill attributes it gives the builder.
#include <cmath>
#include <cstring>

#include "figbuild/shapereader.h"
#include "figmodel/records.h"

namespace figbuild {

namespace {

using figrec::I32;
using figrec::U16;
using figrec::U32;

constexpr double kReciprocal255 = 0.00392156862745098;

// Values not listed, 1 to 5 among them, give 0. The reset value of lineDashing, 2, is what a
// stored 0 gives.
int16_t DashCode(uint32_t v) {
  switch (v) {
    case 0: return 2;
    case 6: case 7: return 1;
    case 8: case 9: return 3;
    case 10: return 4;
    default: return 0;
  }
}

int16_t ArrowCode(uint32_t v) {
  switch (v) {
    case 1: return 4;
    case 2: return 7;
    case 3: return 3;
    case 4: return 2;
    case 5: return 8;
    default: return 0;
  }
}

// Packs two sizes of 0 to 2 into one number from 1 to 9. Anything else, including the -1 of a
// missing property, counts as 1, so a pair of unknowns gives 3 + 1 + 1 = 5, the reset value.
int16_t ArrowSize(int32_t width, int32_t length) {
  int w = width == 0 ? 0 : width == 2 ? 2 : 1;
  int l = length == 0 ? 0 : length == 2 ? 2 : 1;
  return static_cast<int16_t>(3 * w + l + 1);
}

// The low byte of code is the pattern number; the top bit asks SetBuilderFill to exchange the two
// colours. So "70%", 0x80000049, is pattern 73 like "20%", with the colours the other way round.
struct Pattern {
  const char16_t* name;
  uint32_t code;
};
// The bound must equal the number of entries: a shorter list would leave null names at the end,
// and GetFillPatternCode builds a string_view from each.
const Pattern kPatterns[48] = {
    {u"5%", 28}, {u"10%", 32}, {u"20%", 73}, {u"25%", 22}, {u"30%", 23}, {u"40%", 25},
    {u"50%", 0x80000010}, {u"60%", 0x80000016}, {u"70%", 0x80000049}, {u"75%", 0x8000001A},
    {u"80%", 0x8000001A}, {u"90%", 0x80000020},
    {u"右下がり対角線", 7}, {u"右上がり対角線", 6}, {u"右下がり対角線 (反転)", 3}, {u"右上がり対角線 (反転)", 2},
    {u"右下がり対角線 (太)", 9}, {u"右上がり対角線 (太)", 8}, {u"縦線", 14}, {u"横線", 15},
    {u"縦線 (反転)", 10}, {u"横線 (反転)", 11}, {u"縦線 (太)", 12}, {u"横線 (太)", 13},
    {u"右下がり対角線 (破線)", 37}, {u"右上がり対角線 (破線)", 36}, {u"横線 (破線)", 33}, {u"縦線 (破線)", 27},
    {u"紙ふぶき (小)", 31}, {u"紙ふぶき (大)", 30},
    {u"大波", 29}, {u"小波", 55}, {u"れんが (斜め)", 61}, {u"れんが (横)", 60}, {u"網目", 56},
    {u"編み込み", 0x8000004C}, {u"切り込み", 72}, {u"格子 (点)", 20}, {u"ひし形 (点)", 68}, {u"うろこ", 62},
    {u"ざらざら", 86}, {u"球", 64}, {u"格子 (小)", 18}, {u"格子 (大)", 20}, {u"市松模様 (小)", 69},
    {u"市松模様 (大)", 89}, {u"ひし形 (枠のみ)", 21}, {u"ひし形 (強調)", 69},
};

// The stored preset shade arrays: size, result, stops (colour, position).
struct Shade {
  // size is the whole array in bytes, a 6-byte header and 8 bytes for each stop: three stops make
  // 30, eight make 70. The stops table and the buffer in ShadeEquals both end at eight.
  uint32_t size;
  uint16_t allocated;
  int32_t result;
  uint32_t stops[8][2];
  uint16_t count;
};
// Several rows share a size, so the size narrows the search and the bytes decide.
const Shade kShades[] = {
    {30, 4, 7, {{0xCFEBDD, 0}, {0x6EB89C, 32768}, {0x136B15, 65536}}, 3},
    {30, 4, 4, {{0xD1EFFF, 0}, {0xD5EBF0, 42598}, {0x9FC3D1, 65536}}, 3},
    {38, 8, 2, {{0xFF9E5E, 0}, {0xFFC285, 26214}, {0xEBD6C4, 45875}, {0xFAEBFF, 65536}}, 4},
    {38, 8, 8, {{0xA8D403, 0}, {0xE0D621, 16384}, {0xE68700, 49152}, {0xBF5C00, 65536}}, 4},
    {38, 8, 9, {{0x00F2FF, 0}, {0x007AFF, 29491}, {0x0003FF, 45875}, {0x08084D, 65536}}, 4},
    {38, 8, 6, {{0xC48884, 0}, {0xFFDED4, 34734}, {0xFFDED4, 54395}, {0x94AB96, 65536}}, 4},
    {38, 8, 5, {{0x9CB1D6, 0}, {0x6C9ED4, 19661}, {0x2855A6, 45875}, {0x123066, 65536}}, 4},
    {46, 8, 0, {{0x820000, 0}, {0x8F0066, 19661}, {0x6600BA, 42598}, {0x0000FF, 58982}, {0x0082FF, 65536}}, 5},
    {46, 8, 16, {{0x000000, 0}, {0x8C120A, 26214}, {0xC71C18, 45875}, {0xD40570, 57672}, {0x913D8C, 65536}}, 5},
    {46, 8, 22, {{0x9933FF, 0}, {0x3366FF, 16384}, {0x00FFFF, 32768}, {0x8FA701, 49152}, {0xFF6633, 65536}}, 5},
    {54, 8, 1,
     {{0x000000, 0}, {0x400000, 13107}, {0x400040, 32768}, {0x40008F, 49152}, {0x0073F2, 58982}, {0x00BFFF, 65536}},
     6},
    {54, 8, 19,
     {{0xFFCCCC, 0}, {0xFFCC99, 11796}, {0xFF6699, 23593}, {0xFF99CC, 39977}, {0xFFCC99, 53740}, {0xFFCCCC, 65536}},
     6},
    {54, 8, 21,
     {{0xC7EAFB, 0}, {0xF2E7FE, 11796}, {0x7DC7FA, 23593}, {0x7DA9FB, 39977}, {0x9CD4FB, 53740}, {0xF2E7FE, 65536}},
     6},
    {54, 8, 11,
     {{0xACDCE6, 0}, {0x8AD7E6, 7864}, {0x4CACC7, 19661}, {0x8AD7E6, 29491}, {0x4CACC7, 50463}, {0xACDCE6, 65536}},
     6},
    {54, 8, 14,
     {{0xFFFFFF, 0}, {0xE6E6E6, 4588}, {0x96847D, 20972}, {0xE6E6E6, 30802}, {0x96847D, 55706}, {0xE6E6E6, 65536}},
     6},
    {62, 8, 20,
     {{0xFF9933, 0}, {0xCCCC00, 10486}, {0xFF9999, 30802}, {0x92672E, 39322}, {0xCC3333, 46531}, {0xFF7011, 53084},
      {0x996600, 65536}},
     7},
    {62, 8, 10,
     {{0xAB03A6, 0}, {0xFB1908, 13763}, {0x488D1A, 22938}, {0x00FFFF, 34079}, {0x173FEE, 47841}, {0x6617E8, 57672},
      {0xAB03A6, 65536}},
     7},
    {70, 12, 18,
     {{0xCB9FFC, 0}, {0x49B0F8, 8520}, {0x49B0F8, 13763}, {0xF2E7FE, 41288}, {0xA052F9, 43909}, {0x4908C5, 45220},
      {0x853EB4, 53740}, {0x49B0F8, 65536}},
     8},
    {70, 12, 23,
     {{0xAEE4FB, 0}, {0x2A92BD, 8520}, {0x2A92BD, 13763}, {0xAEE4FB, 41288}, {0x2A92BD, 43909}, {0x175E83, 45220},
      {0x4989A2, 53740}, {0xB7E3FA, 65536}},
     8},
    {70, 12, 12,
     {{0x005682, 0}, {0x00A8FF, 8520}, {0x005682, 18350}, {0x00A8FF, 28180}, {0x005682, 38011}, {0x00A8FF, 47186},
      {0x005682, 57016}, {0x00A8FF, 65536}},
     8},
    {70, 12, 24,
     {{0xCBCBCB, 0}, {0x5F5F5F, 8520}, {0x5F5F5F, 13763}, {0xFFFFFF, 41288}, {0xB2B2B2, 43909}, {0x292929, 45220},
      {0x777777, 53740}, {0xEAEAEA, 65536}},
     8},
    {70, 12, 15,
     {{0x820000, 0}, {0xFF4700, 8520}, {0x820000, 18350}, {0xFF4700, 28180}, {0x820000, 38011}, {0xFF4700, 47186},
      {0x820000, 57016}, {0xFF4700, 65536}},
     8},
};

// Lays the row out as a file would store it (stop count, allocated count, element size 8, then
// colour and position pairs) and compares the bytes. The array must hold s.size bytes, which
// MatchPresetShade ensures by comparing the sizes first.
bool ShadeEquals(const Shade& s, const uint8_t* a) {
  uint8_t want[70] = {};
  figrec::Put16(want, s.count);
  figrec::Put16(want + 2, s.allocated);
  figrec::Put16(want + 4, 8);
  for (uint16_t i = 0; i < s.count; ++i) {
    figrec::Put32(want + 6 + 8 * i, s.stops[i][0]);
    figrec::Put32(want + 10 + 8 * i, s.stops[i][1]);
  }
  return std::memcmp(want, a, s.size) == 0;
}

// Preset gradient colours of a shape with a shade-colour array, for the word processor.
const uint32_t kPresetColours[16][2] = {
    {0x9B0000, 0x3296E6}, {0x1E0000, 0x17C4E8}, {0xFF9E5E, 0xF9EAFE}, {0xFF9B00, 0xFFEBFF},
    {0xC8E6F0, 0xA0BEC8}, {0x7896BE, 0x003C78}, {0xC88282, 0x82A082}, {0xC8FFE6, 0x286428},
    {0x8CBE1E, 0xC8641E}, {0x00F0F0, 0x000078}, {0xFF0080, 0xFF0080}, {0x91D2DC, 0x91D2DC},
    {0x14508C, 0x28AAE6}, {0xDEDEDE, 0x9E9E9E}, {0xEBE9E9, 0xDDD9D9}, {0x8C0000, 0xFF2B2B},
};

}  // namespace

// Sets every property to the value it has when the table does not mention it. ReadShape calls it
// for shapes without a table, and ReadShapeProperties calls it again so that nothing carries over
// from an earlier one.
void CShapeReader::ResetProperties() {
  verticesSize = segmentInfoSize = fillBlipNameSize = fillShadeColoursSize = 0;
  startArrow = endArrow = 0;
  startArrowSize = endArrowSize = 5;
  lineDashing = 2;
  lineWidth = 9525;
  lineColour = 0;
  lineOn = 1;
  fillAngle = fillFocus = 0;
  fillToFlags = 0;
  presetShade = 0;
  // A separate mark is needed because 0 is a valid adjust value; HandleShape puts the row's
  // default only where the mark is still there.
  for (int32_t& a : adjust) a = kAdjustAbsent;
  filled = 1;
  fillType = 0;
  fillColour = fillBackColour = 0xFFFFFF;
  fillPatternCode = 0;
  rotation = 0;
  fillOpacity = 0;
  textInsetLeft = textInsetRight = 90000;
  textInsetTop = textInsetBottom = 46800;
  wrapText = anchorText = textFlow = textFlags = hasText = 0;
}

// Works on each of the three colour bytes. Function 1 scales toward black, any other function
// moves toward white, and a smaller amount means a stronger change. With amount 128, a byte of 200
// becomes 200 * 128 / 255 = 100 under function 1 and 200 + 55 * 127 / 255 = 227 otherwise, both
// truncated.
uint32_t CShapeReader::MixColor(uint8_t function, uint8_t amount, uint32_t base) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    double c = static_cast<double>((base >> shift) & 0xFF);
    double v = function == 1 ? c * amount * kReciprocal255 : c + (255 - c) * (255 - amount) * kReciprocal255;
    out |= (static_cast<uint32_t>(std::trunc(v)) & 0xFF) << shift;
  }
  return out;
}

// The whole name must match. Null and unknown names give 0. Codes with the top bit set come back
// negative, so callers test that bit after a cast to unsigned.
int32_t CShapeReader::GetFillPatternCode(const char16_t* name) {
  if (!name) return 0;
  for (const Pattern& p : kPatterns)
    if (std::u16string_view(p.name) == std::u16string_view(name)) return static_cast<int32_t>(p.code);
  return 0;
}

int32_t CShapeReader::MatchPresetShade(const uint8_t* array, uint32_t size) {
  // These two sizes are recognised by length alone, even before the null test. They would be ten
  // and nine stops, more than a Shade row can hold.
  if (size == 86) return 17;
  if (size == 78) return 13;
  if (!array) return 100;
  for (const Shade& s : kShades)
    if (s.size == size && ShadeEquals(s, array)) return s.result;
  // 100 stands for a shade array that matches no preset; MapGradient passes it on as the gradient
  // kind.
  return 100;
}

// Reads the table in one pass over its 6-byte entries, then settles what needs several entries or
// the data behind them: arrow sizes, pattern name and preset shade. A record that is null, too
// short or of another type is refused before any property is changed.
int32_t CShapeReader::ReadShapeProperties(const uint8_t* record, uint32_t available) {
  if (!record || available < 8 || U16(record + 2) != kRecordOpt) return kShapeFail;
  ResetProperties();
  // Only the bytes that are there: a length beyond them is cut to them.
  uint32_t length = U32(record + 4);
  // The subtraction cannot wrap, since at least 8 bytes were required above.
  if (length > available - 8) length = available - 8;
  // This is a pointer into the caller's buffer, not a copy; it is good only as long as that buffer
  // lives.
  lastOpt = record;
  lastOptLength = length;
  const uint8_t* body = record + 8;
  // Width and length of an arrowhead come as separate entries, so they are collected here and
  // joined after the walk. -1 means that no entry was seen.
  int32_t startW = -1, startL = -1, endW = -1, endL = -1;
  // The record's instance counts its entries. When the count fits, the walk reads exactly that
  // many: every complex part (custom geometry's vertices, guides, handles and text rectangles,
  // a shape's name) lies behind them, and writers differ in whether an array's size counts its
  // 6-byte header, so sizes alone cannot tell where the entries end. Without a usable count
  // every complex size lowers the limit, known or not.
  const uint32_t count = U16(record) >> 4;
  // Example: a length of 40 with a count of 5 gives 30 bytes of entries and leaves 10 bytes of
  // room for complex data.
  const bool counted = count != 0 && uint64_t{count} * 6 <= length;
  uint32_t limit = counted ? count * 6 : length;
  uint32_t room = counted ? length - limit : length;
  // A complex part that would not fit in the record is not the record's: the property is taken
  // as absent, so nothing is later read outside the record.
  auto complex = [&](uint32_t offset, uint32_t size, uint32_t extra, uint32_t* field) {
    uint64_t need = uint64_t{size} + extra;
    if (counted) {
      // The size alone must fit. The extra header bytes are then taken off as far as there is
      // room, since the stored size may already include them.
      if (size > room) return;
      if (field) *field = size;
      room -= need < room ? static_cast<uint32_t>(need) : room;
      return;
    }
    // The data must lie behind the current entry. The loop guarantees 6 bytes from offset, so the
    // subtraction does not wrap, and the lowered limit never falls below the next entry.
    if (need > limit - (offset + 6)) return;
    if (field) *field = size;
    limit -= static_cast<uint32_t>(need);
  };
  // The limit is tested afresh on each turn because, without a usable count, complex() lowers it
  // during the walk. Fewer than 6 remaining bytes are not an entry and end the loop.
  for (uint32_t offset = 0; offset < limit && limit - offset >= 6; offset += 6) {
    uint16_t id = U16(body + offset);
    uint32_t v = U32(body + offset + 2);
    auto s = static_cast<int32_t>(v);
    // The blip flag means nothing on an array: some writers set it on the segment array, some
    // do not.
    if ((id & 0x8000) && (id & 0x3FFF) == 0x0146) id = 0xC146;
    switch (id) {
      case 0x0004: {
        // The upper half of the value holds whole degrees and the fraction in the lower half is
        // dropped. Negative angles are brought up by one turn: -90 becomes 270.
        auto deg = static_cast<int16_t>(v >> 16);
        rotation = static_cast<int16_t>(deg < 0 ? deg + 360 : deg);
        break;
      }
      case 0x0080: hasText = 1; break;
      case 0x0081: textInsetLeft = s; break;
      case 0x0082: textInsetTop = s; break;
      case 0x0083: textInsetRight = s; break;
      case 0x0084: textInsetBottom = s; break;
      case 0x0085: wrapText = s; break;
      case 0x0087: anchorText = s; break;
      case 0x0088: textFlow = s; break;
      case 0x00BF: textFlags = s; break;
      // The geometry size goes straight to the builder; it has no field in the reader and so
      // ResetProperties does not restore it.
      case 0x0142: if (builder) builder->geoWidth = s; break;
      case 0x0143: if (builder) builder->geoHeight = s; break;
      case 0x0180: fillType = s; break;
      case 0x0181: fillColour = v & 0xFFFFFF; break;
      case 0x0182: fillOpacity = s; break;
      case 0x0183: {
        // A top byte of 0x10 means a colour derived from the fill colour, not a literal one.
        // Example: 0x108001F0 gives function 1 and amount 128, so a fill colour of 0x0000C8 yields
        // 0x000064. It uses the fill colour read so far, which is white if entry 0x0181 has not
        // come yet.
        uint8_t b0 = v & 0xFF, b1 = (v >> 8) & 0xFF, b2 = (v >> 16) & 0xFF, b3 = v >> 24;
        if (b3 == 0x10)
          fillBackColour = b0 == 0 ? 0x888888 : MixColor(b1, b2, fillColour);
        else
          fillBackColour = v & 0xFFFFFF;
        break;
      }
      case 0x018B: fillAngle = s; break;
      case 0x018C: fillFocus = s; break;
      // Each of these four entries sets its own bit, and only for the exact value 0x10000.
      // MapGradient looks for the sums 5, 10 and 15.
      case 0x018D: if (v == 0x10000) fillToFlags |= 1; break;
      case 0x018E: if (v == 0x10000) fillToFlags |= 2; break;
      case 0x018F: if (v == 0x10000) fillToFlags |= 4; break;
      case 0x0190: if (v == 0x10000) fillToFlags |= 8; break;
      case 0x01BF: {
        bool f = (v & 0x10) != 0, u = (v & 0x100000) != 0;
        // The shape is filled when both bits agree: 0x100010 and 0 fill it, while 0x100000 or 0x10
        // alone do not.
        filled = f == u ? 1 : 0;
        break;
      }
      case 0x01C0: lineColour = v & 0xFFFFFF; break;
      case 0x01CB: lineWidth = s; break;
      case 0x01CE: lineDashing = DashCode(v); break;
      case 0x01D0: startArrow = ArrowCode(v); break;
      case 0x01D1: endArrow = ArrowCode(v); break;
      case 0x01D2: startW = s; break;
      case 0x01D3: startL = s; break;
      case 0x01D4: endW = s; break;
      case 0x01D5: endL = s; break;
      case 0x01FF: {
        bool l = (v & 0x08) != 0, use = (v & 0x080000) != 0;
        // The line is off only when the 0x080000 bit is set without 0x08; a value with neither bit
        // leaves it on.
        lineOn = l ? 1 : (use ? 0 : 1);
        break;
      }
      // The vertex array is given 6 bytes on top of its size, for a header the size may leave out.
      case 0xC145: complex(offset, v, 6, &verticesSize); break;
      case 0xC146: complex(offset, v, 0, &segmentInfoSize); break;
      case 0xC187: complex(offset, v, 0, &fillBlipNameSize); break;
      case 0xC197: complex(offset, v, 0, &fillShadeColoursSize); break;
      // Complex entries of unknown kinds still have to be counted, or the room left for later ones
      // would be wrong. Ids 0x0147 to 0x014E fill adjust slots 0 to 7, and other plain entries are
      // ignored.
      default:
        if (id & 0x8000)
          complex(offset, v, 0, nullptr);
        else if (id >= 0x0147 && id <= 0x014E)
          adjust[id - 0x0147] = s;
        break;
    }
  }
  // One of the two is enough; the missing one counts as the middle size. A width of 2 alone gives
  // 6 + 1 + 1 = 8.
  if (startW != -1 || startL != -1) startArrowSize = ArrowSize(startW, startL);
  if (endW != -1 || endL != -1) endArrowSize = ArrowSize(endW, endL);
  // The name and the shade array are each located by counting back from here. complex() accepts no
  // size larger than the record's data, so the start stays inside the body.
  const uint8_t* end = body + length;
  if (fillBlipNameSize != 0) {
    // The name ends at its NUL or at the record's end, whichever comes first.
    std::u16string name;
    const uint8_t* p = end - fillBlipNameSize;
    // Stops before an odd last byte, so a 2-byte read never passes the end.
    for (uint32_t i = 0; i + 1 < fillBlipNameSize; i += 2) {
      auto c = static_cast<char16_t>(U16(p + i));
      if (c == 0) break;
      name.push_back(c);
    }
    fillPatternCode = GetFillPatternCode(name.c_str());
  }
  if (fillShadeColoursSize != 0) presetShade = MatchPresetShade(end - fillShadeColoursSize);
  return 0;
}

// Walks records lying side by side, stepping over each body without looking into it, and stops at
// the first of the wanted type. Only the header of the found record is known to lie within length;
// its body may claim more, so the reader has to cut it, as ReadShapeProperties does.
int CShapeReader::FindChildRecord(const uint8_t* first, const uint8_t** found, uint16_t type, uint32_t length) {
  *found = nullptr;
  if (!first) return 0;
  uint64_t at = 0;
  while (at + 8 <= length) {
    const uint8_t* r = first + at;
    if (U16(r + 2) == type) {
      *found = r;
      return 1;
    }
    // The position is 64 bits wide, so a huge stored length ends the loop and does not wrap back
    // to an earlier record.
    at += 8 + uint64_t{U32(r + 4)};
  }
  return 0;
}

// Turns fill type, angle and focus into a gradient code with its kind, style and variant. It also
// changes the reader's fillColour and fillBackColour, so a second call for the same shape may
// exchange them back.
uint16_t CShapeReader::MapGradient(int32_t* gradientOn, uint8_t* kind, uint8_t* style, uint8_t* variant) {
  *gradientOn = 0;
  *kind = *style = *variant = 0;
  bool shaded = fillShadeColoursSize != 0;
  // Only shades 0 to 15 have a pair of colours in the table. Higher results, 100 among them, keep
  // the colours from the file. This precedes the exchanges below, which then act on the preset
  // pair.
  if (shaded && presetShade >= 0 && presetShade <= 15) {
    fillColour = kPresetColours[presetShade][0];
    fillBackColour = kPresetColours[presetShade][1];
  }
  auto exchange = [this] { std::swap(fillColour, fillBackColour); };
  uint16_t code = 0;
  bool fifty = fillFocus == 50 || fillFocus == -50;
  if (fillType == 5) {
    code = 0x90;
    *gradientOn = 1;
    *kind = 100;
    *style = 5;
    *variant = fillToFlags == 5 ? 1 : fillToFlags == 10 ? 2 : fillToFlags == 15 ? 3 : 0;
  } else if (fillType == 6) {
    code = 0x90;
    *style = 7;
    if (fillFocus == 0) {
      exchange();
      *variant = 2;
    }
  } else {
    // The cast lets negative stored angles match the unsigned constants.
    switch (static_cast<uint32_t>(fillAngle)) {
      case 0:
        *style = 2;
        code = fifty ? 0x8A : 0x82;
        // The focus picks the variant and whether the colours change places. Focus 0 gives 0x82,
        // variant 1, exchanged; 50 gives 0x8A, variant 2, exchanged; -50 gives 0x8A, variant 3, as
        // stored; 100 gives 0x82, variant 0, as stored.
        if (fillFocus == 0 || fillFocus == 50) {
          *variant = code == 0x82 ? 1 : 2;
          exchange();
        } else {
          *variant = code == 0x82 ? 0 : 3;
        }
        break;
      case 0xFF790000:
        *style = 3;
        code = fifty ? 0x8C : 0x84;
        if (fillFocus == 0 || fillFocus == -50) {
          *variant = code == 0x84 ? 1 : 2;
          exchange();
        }
        break;
      case 0xFFA60000:
        *style = 1;
        code = fifty ? 0x88 : 0x80;
        if (fillFocus == 0 || fillFocus == -50) {
          *variant = 2;
          exchange();
        }
        break;
      case 0xFFD30000:
        *style = 4;
        code = fifty ? 0x8E : 0x86;
        // Here -50, and not 50, goes with the exchange: it gives 0x8E with variant 2, while 50
        // gives 0x8E with variant 3 and the colours as stored.
        if (fillFocus == 0 || fillFocus == -50) {
          *variant = code == 0x86 ? 0 : 2;
          exchange();
        } else {
          *variant = code == 0x86 ? 1 : 3;
        }
        break;
      // Any other angle leaves code, style and variant at 0.
      default: break;
    }
  }
  // Comes last so that the matched shade replaces the kind of 100 set for fill type 5.
  if (shaded) {
    *gradientOn = 1;
    *kind = static_cast<uint8_t>(presetShade);
  }
  return code;
}

// Clears the builder's old fill first, then sets a pattern, a gradient or, for other fill types,
// just the two colours.
int CShapeReader::SetBuilderFill() {
  CFigureBuilder& b = *builder;
  b.fillPattern = 0;
  // Drops the opacity bit, the 0x4 and 0x8 bits and the 8-bit gradient code at bits 4 to 11. The
  // remaining bits belong to others and are kept.
  b.fillFlags &= static_cast<uint16_t>(~(0x1u | 0x4u | 0x8u | 0xFF0u));
  b.gradientOn = 0;
  b.gradientKind = b.gradientStyle = b.gradientVariant = 0;
  b.fillColour = fillColour;
  b.fillBackColour = fillBackColour;
  if (fillType == 1) {
    b.fillPattern = static_cast<uint8_t>(fillPatternCode & 0xFF);
    b.fillFlags |= 0x8;
    if (static_cast<uint32_t>(fillPatternCode) & 0x80000000u) {
      b.fillColour = fillBackColour;
      b.fillBackColour = fillColour;
    }
  } else if (fillType >= 5 && fillType <= 7) {
    b.fillFlags |= 0x4 | 0x8;
    int32_t on = 0;
    uint8_t kind = 0, style = 0, variant = 0;
    uint16_t code = MapGradient(&on, &kind, &style, &variant) & 0xFF;
    // The code sits four bits up: 0x8C is stored as 0x8C0.
    b.fillFlags = static_cast<uint16_t>((b.fillFlags & ~0xFF0u) | (code << 4));
    b.gradientOn = on;
    b.gradientKind = kind;
    b.gradientStyle = style;
    b.gradientVariant = variant;
    // For these two codes the gradient is switched on with kind 100 even though the file gave no
    // shade array. With an array, MapGradient has already set both.
    if ((code == 0x8C || code == 0x8E) && fillShadeColoursSize == 0) {
      b.gradientOn = 1;
      b.gradientKind = 100;
    }
    // Copied a second time because MapGradient may have exchanged the colours or replaced them by
    // a preset pair.
    b.fillColour = fillColour;
    b.fillBackColour = fillBackColour;
  }
  // Stands after the pattern branch so that its pattern 16 replaces any other; 0 means that no
  // opacity was given.
  if (fillOpacity != 0) {
    b.fillFlags |= 0x1;
    b.fillPattern = 16;
  }
  return 1;
}

}  // namespace figbuild
