// The emission steps between the generators and the writer: coordinate conversion, line
// mappings, rotation, bounds, point clean-up, closed and Bezier paths, shading.
#include <cmath>
#include <cstring>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "shapefinish.h"

namespace figbuild {

// Maps a source coordinate to figure units. Kind 8 scales by 0.4, so 40960 becomes 0. Other kinds
// shift by half the page first: with a page width of 12000, v = 0 gives 6000 * 5 / 3 - 16384 =
// -6384. The 64-bit half keeps the multiplication by 5 from overflowing.
int32_t CFigureBuilder::ToFigureX(int32_t v) const {
  if (sourceKind == 8) return static_cast<int32_t>(std::trunc(0.4 * v)) - 16384;
  int64_t half = static_cast<uint32_t>(pageWidth) >> 1;
  return static_cast<int32_t>((v + half) * 5 / 3 - 16384);
}

int32_t CFigureBuilder::ToFigureY(int32_t v) const {
  if (sourceKind == 8) return static_cast<int32_t>(std::trunc(0.4 * v)) - 16384;
  int64_t half = static_cast<uint32_t>(pageHeight) >> 1;
  return static_cast<int32_t>((v + half) * 5 / 3 - 16384);
}

// Rewrites bounds and centre in place, so it must run once per shape; a second pass would scale
// converted values again. Kinds other than 4, 7 and 8 pass through untouched, and the result is 1
// either way.
int CFigureBuilder::ConvertShapeCoordinates() {
  if (sourceKind != 4 && sourceKind != 7 && sourceKind != 8) return 1;
  bounds.left = ToFigureX(bounds.left);
  bounds.right = ToFigureX(bounds.right);
  bounds.top = ToFigureY(bounds.top);
  bounds.bottom = ToFigureY(bounds.bottom);
  centreX = ToFigureX(centreX);
  centreY = ToFigureY(centreY);
  if (writer) {
    writer->lineStyle = MapLineStyle();
    writer->lineWidth = MapLineWidth();
  }
  // Brings the angle to the scale RotatePoints works in, where 5760 is a full turn: 90 becomes
  // 1440.
  if (sourceKind == 8) rotation = static_cast<int16_t>(rotation * 16);
  return 1;
}

uint16_t CFigureBuilder::MapLineStyle() const {
  static const uint16_t kind4[7] = {0, 0, 1, 1, 1, 2, 3};
  static const uint16_t kind7[7] = {0, 1, 1, 2, 3, 0, 0};
  static const uint16_t kind8[7] = {1, 2, 0, 3, 4, 0, 0};
  // Guards the seven-entry tables; a dash code outside them falls back to 0.
  if (lineDashing < 0 || lineDashing > 6) return 0;
  switch (sourceKind) {
    case 4: return kind4[lineDashing];
    case 7: return kind7[lineDashing];
    case 8: return kind8[lineDashing];
    default: return 0;
  }
}

uint16_t CFigureBuilder::MapLineWidth() const {
  static const uint16_t codes[6] = {1, 24, 48, 64, 96, 128};
  switch (sourceKind) {
    // Kind 7 counts its widths from 0 and kind 4 from 1, so a width of 2 means 48 for the former
    // and 24 for the latter. Anything outside the table becomes 1.
    case 7: return lineWidth >= 0 && lineWidth <= 5 ? codes[lineWidth] : 1;
    case 4: return lineWidth >= 1 && lineWidth <= 6 ? codes[lineWidth - 1] : 1;
    case 8: {
      // Converts by calculation instead of by table and drops the fraction: 12700 gives 14.11 and
      // is stored as 14.
      double w = static_cast<double>(static_cast<uint32_t>(lineWidth)) * (1.0 / 127) * 0.01 * 0.352777 * 40;
      return static_cast<uint16_t>(static_cast<uint32_t>(w));
    }
    default: return 1;
  }
}

// Starts a shape on the writer. It converts the coordinates, so generators call it before reading
// bounds, and it clears the line extension and end flags so that nothing from an earlier shape
// carries over.
void CFigureBuilder::PrepareEmit() {
  ConvertShapeCoordinates();
  // A zero here marks a shape without a line; the emission steps test it and then call
  // SetInvisibleLine.
  writer->recordMark = static_cast<uint32_t>(lineOn);
  writer->color = lineColour;
  writer->lineExtension = nullptr;
  writer->endFlags = nullptr;
  writer->endFlagCount = 0;
}

void CFigureBuilder::SetInvisibleLine() {
  uint16_t words[3] = {1, 0, 0};
  std::memcpy(noLineStyle, words, sizeof noLineStyle);
  noLineStyleLength = 6;
  // The writer receives a pointer into this builder, so the style bytes have to stay unchanged
  // until the record is written.
  writer->lineExtension = noLineStyle;
  writer->fillBlockCount = 1;
  // Setting the mark also stops a later path of the same shape from coming here again; the
  // extension stays in place for it.
  writer->recordMark = 1;
}

void CFigureBuilder::RotatePoints(uint16_t count, uint16_t angle, int32_t cx, int32_t cy, const FigPoint* source,
                                  FigPoint* target) const {
  // Turns the angle into the model's direction, in quarter steps of the angle unit: 1440 gives
  // (5760 - 1440) * 4 = 17280.
  auto d = static_cast<int16_t>(static_cast<uint16_t>((5760 - angle) * 4));
  int64_t c = FigModelCosine(d), s = FigModelSine(d);
  for (uint16_t i = 0; i < count; ++i) {
    int64_t dx = int64_t{source[i].x} - cx, dy = int64_t{source[i].y} - cy;
    // The division by 16384 undoes the scale of the sine and cosine. Both results are computed
    // before the store, so source and target may be the same array.
    auto x = static_cast<int32_t>(cx + (dx * c - dy * s) / 16384);
    auto y = static_cast<int32_t>(cy + (dx * s + dy * c) / 16384);
    target[i] = {x, y};
  }
}

void CFigureBuilder::ExtendBounds(const FigPoint* points, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (points[i].x < drawingBounds.minX) drawingBounds.minX = points[i].x;
    if (points[i].y < drawingBounds.minY) drawingBounds.minY = points[i].y;
    if (points[i].x > drawingBounds.maxX) drawingBounds.maxX = points[i].x;
    if (points[i].y > drawingBounds.maxY) drawingBounds.maxY = points[i].y;
  }
}

// Drops neighbours that are equal and keeps equal points further apart, so A A B B A becomes A B A
// and the closing point survives. A list of identical points shrinks to one.
void CFigureBuilder::RemoveDuplicatePoints(FigPoint* points, int32_t* count) {
  if (*count <= 0) return;
  int32_t kept = 1;
  for (int32_t i = 1; i < *count; ++i)
    if (!(points[i] == points[kept - 1])) points[kept++] = points[i];
  *count = kept;
}

// Loads the fill fields into the writer and replaces its points and colour. It therefore has to
// follow the outline's emission, and a later outline must set points and line colour again. An
// all-zero bounds rectangle is refused with 0, which callers treat as failure.
int CFigureBuilder::PrepareFillAttributes() {
  if (bounds.left == 0 && bounds.top == 0 && bounds.right == 0 && bounds.bottom == 0) return 0;
  writer->fillKind = fillPattern;
  writer->fillBlockCount = fillBlockCount;
  writer->fillPattern = fillPatternWord;
  writer->fillFlags = fillFlags;
  writer->color = fillColour;
  writer->color2 = fillBackColour;
  // A gradient block belongs to the fill that set it up, never to a later plain fill.
  writer->fillData = nullptr;
  writer->fillDataSize = 0;
  zeroPoints_[0] = zeroPoints_[1] = {0, 0};
  writer->points = zeroPoints_;
  writer->pointCount = 2;
  return 1;
}

void CFigureBuilder::CloseMarkedContainers() {
  // A container end needs two points for its rectangle; after a failure the list may be
  // anything, so the ends get the zero points and always close.
  if (fillGroupOpen) {
    if (!writer->points || writer->pointCount < 2) {
      writer->points = zeroPoints_;
      writer->pointCount = 2;
    }
    if (writer->fillDataSize != 0 && !writer->fillData) writer->fillDataSize = 0;
    writer->EndFillGroup();
    // Lowered whatever the result of the end call, so a repeated clean-up does not close the
    // container twice. The fill group goes first because it lies inside the outer group.
    fillGroupOpen = 0;
  }
  if (outerGroupOpen) {
    if (!writer->points || writer->pointCount < 2) {
      writer->points = zeroPoints_;
      writer->pointCount = 2;
    }
    writer->EndGroup();
    outerGroupOpen = 0;
  }
}

// Emits the polygon and, for a filled shape, its fill group. The points and the caller's count are
// changed by the duplicate removal. On failure it closes the outer group too, so a caller must not
// go on adding parts to that group.
int CFigureBuilder::EmitClosedPath(FigPoint* points, int32_t* count) {
  RemoveDuplicatePoints(points, count);
  writer->points = points;
  writer->pointCount = static_cast<uint32_t>(*count);
  writer->closure = 2;
  if (writer->recordMark == 0) SetInvisibleLine();
  if (!filled) {
    if (writer->EmitPolygon()) return 1;
    failed = 1;
  } else {
    if (writer->BeginFillGroup()) fillGroupOpen = 1;
    if (!writer->EmitPolygon()) {
      // The gradient is set after PrepareFillAttributes, which clears fillData and would otherwise
      // wipe it.
      failed = 1;
    } else if (PrepareFillAttributes() && (!gradientOn || SetGradientFill()) && writer->EndFillGroup()) {
      fillGroupOpen = 0;
      return 1;
    }
  }
  CloseMarkedContainers();
  return 0;
}

// Works in place: afterwards the handles are offsets, so the same buffer cannot be rotated or
// emitted again as if it held positions.
int CFigureBuilder::EmitBezierPath(FigPoint* points, uint16_t count, int16_t extraAngle, uint32_t partFill) {
  if (extraAngle != 0) RotatePoints(count, static_cast<uint16_t>(extraAngle), centreX, centreY, points, points);
  if (rotation != 0) {
    // Rotation has to come before the offset step, since an offset turned about the shape's centre
    // would make no sense.
    RotatePoints(count, static_cast<uint16_t>(rotation), centreX, centreY, points, points);
    ExtendBounds(points, count);
  }
  for (int k = 0; k < count / 3; ++k) {
    // Offsets between coordinates far apart wrap as the stored 32-bit values do.
    FigPoint& a = points[3 * k + 1];
    // The first handle is stored relative to the anchor before it and the second relative to the
    // one after it. Along x, 100, 130, 180, 200 becomes 100, 30, -20, 200.
    a.x = Less(a.x, points[3 * k].x);
    a.y = Less(a.y, points[3 * k].y);
    // Skips the second handle when the list ends before its closing anchor.
    if (3 * k + 3 < count) {
      FigPoint& b = points[3 * k + 2];
      b.x = Less(b.x, points[3 * k + 3].x);
      b.y = Less(b.y, points[3 * k + 3].y);
    }
  }
  writer->points = points;
  writer->pointCount = count;
  writer->color = lineColour;
  return EmitFilledOutline(&CFigureWriter::EmitBezier, partFill, true);
}

// Adds the heads, then ends the fill group and the outer group. When a step fails, the flags of
// the containers still open stay set, so CloseMarkedContainers can end them.
bool CFigureBuilder::EndLineWithArrowheads(const FigPoint* line, int32_t n) {
  bool ok = true;
  for (int end = 0; ok && end < 2; ++end) {
    if ((end ? endArrow : startArrow) == 0) continue;
    EmitArrowhead(end, line, n);
    ok = writer->EmitPolyline() != 0;
  }
  if (ok) ok = PrepareFillAttributes() && writer->EndFillGroup();
  if (ok) {
    fillGroupOpen = 0;
    SetGroupRect();
    ok = writer->EndGroup() != 0;
    if (ok) outerGroupOpen = 0;
  }
  return ok;
}

int CFigureBuilder::EmitFilledShape(int (CFigureWriter::*emit)()) {
  if (!filled) return (writer.get()->*emit)() ? 1 : FinishFailed();
  if (!writer->BeginFillGroup()) return FinishFailed();
  fillGroupOpen = 1;
  if (!(writer.get()->*emit)() || !PrepareFillAttributes() || !writer->EndFillGroup()) return FinishFailed();
  fillGroupOpen = 0;
  return 1;
}

// The rectangle is set before the end record is written, and the flag falls only after the writer
// accepts it, so a refusal leaves the group marked for closing.
int CFigureBuilder::EndOuterGroup(bool refusalFails) {
  SetGroupRect();
  if (!writer->EndGroup()) return RefusedOutline(refusalFails);
  outerGroupOpen = 0;
  return 1;
}

int CFigureBuilder::RefusedOutline(bool fails) {
  if (fails) failed = 1;
  CloseMarkedContainers();
  return 0;
}

// The caller must have set the writer's points and line colour. refusalFails decides whether a
// refused outline also sets failed; a refused fill group closes the containers without setting it.
int CFigureBuilder::EmitFilledOutline(int (CFigureWriter::*emit)(), uint32_t fill, bool refusalFails) {
  if (!filled) {
    if ((writer.get()->*emit)()) return 1;
    return RefusedOutline(refusalFails);
  }
  if (!writer->BeginFillGroup()) {
    CloseMarkedContainers();
    return 0;
  }
  fillGroupOpen = 1;
  if (!(writer.get()->*emit)()) return RefusedOutline(refusalFails);
  uint32_t saved = fillColour;
  // PrepareFillAttributes reads fillColour, so a part's own colour is swapped in for that call and
  // put back on success and failure alike.
  fillColour = fill;
  int ok = PrepareFillAttributes() && writer->EndFillGroup();
  fillColour = saved;
  if (!ok) {
    CloseMarkedContainers();
    return 0;
  }
  fillGroupOpen = 0;
  return 1;
}

uint32_t CFigureBuilder::ShadeColor(uint32_t colour, int16_t steps) {
  if (steps == 0) return colour;
  // Steps of -2 subtract 34: a channel of 200 becomes 166 and one of 20 stops at 0. The mask keeps
  // the amount in a byte, so 15 steps give 255 but 16 wrap round to 16.
  int32_t c = (17 * (steps < 0 ? -steps : steps)) & 0xFF;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    int32_t v = static_cast<int32_t>((colour >> shift) & 0xFF);
    v = steps < 0 ? (v < c ? 0 : v - c) : (v + c > 255 ? 255 : v + c);
    out |= static_cast<uint32_t>(v) << shift;
  }
  // Holds the three low bytes alone; with steps of 0 the colour is returned early, top byte
  // included.
  return out;
}

void CFigureBuilder::InitEllipseRecord(uint8_t* record) const {
  record[0] = static_cast<uint8_t>(lineOn);
  figrec::Put16(record + 2, figrec::kTypeBase + figrec::kEllipse);
  figrec::Put32(record + 10, lineColour);
  // Replaces the low seven bits with the line style and keeps the other bits of the word, so the
  // record must be initialised before the call.
  figrec::Put16(record + 6, (figrec::U16(record + 6) & ~0x7Fu) | (MapLineStyle() & 0x7F));
  figrec::Put16(record + 8, MapLineWidth());
}

// Mirrors on both axes when both bits are set. The box generators call it after turning the
// points.
void CFigureBuilder::FlipPoints(int32_t count, FigPoint* points) {
  if (flipFlags & 1) MirrorX(points, count);
  if (flipFlags & 2) MirrorY(points, count);
}

}  // namespace figbuild
