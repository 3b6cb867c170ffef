// What the generators share: arcs flattened by the figure model, the stash of fill effects, the
// whole ellipse, and the decorations at the ends of open lines.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"

namespace figbuild {

namespace {

// Fits a radius into the record's 16-bit field: the sign is dropped and 40000 becomes 32767.
// Negating in 64 bits also covers the lowest 32-bit value.
int16_t Radius16(int32_t r) {
  int64_t v = r < 0 ? -int64_t{r} : r;
  return static_cast<int16_t>(std::min<int64_t>(v, 32767));
}

// Same formula as the kind 8 branch of MapLineWidth, so a change to one has to be made in both;
// 12700 gives 14.
uint16_t Kind8LineWidth(int32_t emu) {
  double w = static_cast<double>(static_cast<uint32_t>(emu)) * (1.0 / 127) * 0.01 * 0.352777 * 40;
  return static_cast<uint16_t>(static_cast<uint32_t>(w));
}

}  // namespace

// Describes the arc as an ellipse record, has the figure model flatten it and appends the result
// at *count. Angles run to 23040 for a whole turn. An arc that does not fit returns 0 and appends
// nothing; one that flattens to no points returns 1, so callers who need points must check the
// count.
int CFigureBuilder::AppendArcPoints(int32_t* count, FigPoint* points, int32_t capacity, FigPoint centre,
                                    uint16_t start, uint16_t end, int32_t radiusX, int32_t radiusY) {
  uint8_t record[34] = {};
  InitEllipseRecord(record);
  figrec::Put32(record + 16, static_cast<uint32_t>(centre.x));
  figrec::Put32(record + 20, static_cast<uint32_t>(centre.y));
  figrec::Put16(record + 24, static_cast<uint16_t>(Radius16(radiusX)));
  figrec::Put16(record + 26, static_cast<uint16_t>(Radius16(radiusY)));
  figrec::Put16(record + 28, start);
  figrec::Put16(record + 30, end);
  figrec::Put16(record + 32, 0);
  figrec::Put16(record + 4, FigModelRecordLength(figureModel, record, 0));
  alignas(4) uint8_t flat[2048];
  int32_t got = FigModelFlattenEllipse(figureModel, record, flat, 40, 512);
  // The points start after 4 bytes and take 8 bytes each, so the buffer holds at most (2048 - 4) /
  // 8 = 255 of them.
  got = std::clamp(got, 0, static_cast<int32_t>((sizeof flat - 4) / 8));
  // capacity is the size of the whole list, not the free rest, which lets several arcs share one
  // buffer and one counter.
  if (*count < 0 || got > capacity - *count) return 0;
  for (int32_t i = 0; i < got; ++i)
    points[*count + i] = {figrec::I32(flat + 4 + 8 * i), figrec::I32(flat + 8 + 8 * i)};
  *count += got;
  return 1;
}

// Mode 0 saves the effects and switches to a plain fill; mode 1 puts them back. A restore needs an
// earlier save into the same stash. Flags of 0x5C are kept as pattern bit 1, gradient bit 1 and
// style code 5, become 0 meanwhile and return as 0x5C. The fill colour is not covered, so callers
// save that themselves.
void CFigureBuilder::StashFillEffects(FillEffectsStash* stash, int mode) {
  if (mode == 0) {
    stash->patternOrGradient = (fillFlags >> 3) & 1;
    stash->gradient = (fillFlags >> 2) & 1;
    stash->styleCode = (fillFlags >> 4) & 0xFF;
    stash->gradientOn = static_cast<uint32_t>(gradientOn);
    stash->variant = gradientVariant;
    stash->preset = gradientKind;
    stash->style = gradientStyle;
    stash->fillKind = fillPattern;
    gradientOn = 0;
    gradientVariant = gradientKind = gradientStyle = 0;
    fillPattern = 0;
    // Clears bits 2 to 11, the ones saved above, and leaves the rest of the word alone.
    fillFlags &= static_cast<uint16_t>(~0x0FFCu);
  } else if (mode == 1) {
    fillFlags = static_cast<uint16_t>((fillFlags & ~0x0FFCu & 0xFFFFu) | (stash->patternOrGradient & 1) << 3 |
                                      (stash->gradient & 1) << 2 | (stash->styleCode & 0xFF) << 4);
    gradientOn = static_cast<int32_t>(stash->gradientOn);
    gradientVariant = stash->variant;
    gradientKind = stash->preset;
    gradientStyle = stash->style;
    fillPattern = stash->fillKind;
  }
}

int CFigureBuilder::EmitFullEllipse(FigPoint centre, int32_t radiusX, int32_t radiusY, int32_t, uint32_t fill) {
  writer->color = lineColour;
  writer->radiusX = radiusX;
  writer->radiusY = radiusY;
  // The writer gets a pointer, so the centre is copied from the parameter into a member that
  // outlives this call.
  partPoint_[0] = centre;
  writer->points = partPoint_;
  writer->pointCount = 1;
  // Uses the same conversion as RotatePoints, so the ellipse turns with outlines that were rotated
  // point by point.
  writer->rotation = static_cast<uint16_t>((5760 - rotation) * 4);
  writer->startAngle = 0;
  writer->endAngle = static_cast<int16_t>(23040);
  return EmitFilledOutline(&CFigureWriter::EmitEllipse, fill, true);
}

// ---- Line-end decorations.

void CFigureBuilder::GetLineEndSize(uint8_t code, double* length, double* halfWidth) const {
  double w = lineWidthPoints;
  double b = w < 1.5 ? 2.0 : w < 3.0 ? 3.1 : w < 4.5 ? 4.2 : w < 6.0 ? 5.2 : w;
  *length = b * (code == 1 || code == 4 || code == 7 ? 20.42 : code == 2 || code == 5 || code == 8 ? 40.84 : 61.26);
  *halfWidth = b * (code >= 1 && code <= 3 ? 10.15 : code >= 4 && code <= 6 ? 17.255 : 30.45);
}

// Builds the decoration in lineEnd_ and points the writer at it. The start and end of a line share
// that buffer, so one must be emitted before the other is built. An unknown kind or fewer than two
// points gives an empty list and still returns 1.
int CFigureBuilder::BuildLineEndShape(int end, int pointsKind, const FigPoint* points, int32_t count, double length,
                                      double halfWidth) {
  lineEndCount_ = 0;
  int16_t kind = end ? endArrow : startArrow;
  if (points && count >= 2) {
    // In a Bezier list every third point is an anchor and the ones between are handles, which
    // EmitBezierPath turns into offsets. The direction is therefore taken from anchor to anchor,
    // with the step limited for short lists.
    int32_t step = std::min(pointsKind == 2 ? 3 : 1, count - 1);
    FigPoint e = end ? points[count - 1] : points[0];
    FigPoint other = end ? points[count - 1 - step] : points[step];
    int32_t from[2] = {e.x, e.y}, to[2] = {other.x, other.y};
    uint16_t c = FigModelDirection(from, to);
    // Capped before the cast, because a double beyond the 32-bit range cannot be converted.
    auto half = static_cast<int32_t>(std::min(std::trunc(length * 0.5), 1e9));
    auto w = static_cast<int32_t>(std::min(std::trunc(halfWidth), 1e9));
    int32_t t = e.x, o = e.y;
    // Ends far outside the page wrap as stored coordinates do.
    auto at = [](int32_t base, int64_t d) { return static_cast<int32_t>(static_cast<uint32_t>(base + d)); };
    FigPoint* p = lineEnd_;
    int32_t n = 0;
    switch (kind) {
      case 2:
        AppendArcPoints(&n, p, 512, e, 0, static_cast<uint16_t>(23040), half, w);
        break;
      case 3:
        // The shapes are laid out as if the line ran from its end toward positive x, and are
        // turned into the real direction afterwards.
        p[0] = {at(t, half), o}, p[1] = {t, at(o, w)}, p[2] = {at(t, -half), o}, p[3] = {t, at(o, -w)};
        p[4] = p[0];
        n = 5;
        break;
      case 4:
        p[0] = {at(t, -half), o}, p[1] = {at(t, half), at(o, w)}, p[2] = {at(t, half), at(o, -w)}, p[3] = p[0];
        n = 4;
        break;
      case 7: {
        auto notch = static_cast<int32_t>(std::min(std::trunc(0.2 * length), 1e9));
        p[0] = {at(t, -half), o}, p[1] = {at(t, half), at(o, w)}, p[2] = {at(t, notch), o};
        p[3] = {at(t, half), at(o, -w)}, p[4] = p[0];
        n = 5;
        break;
      }
      case 8: {
        auto l = static_cast<int32_t>(std::min(std::trunc(length), 1e9));
        // Three points with the tip on the line's end and both wings reaching back along the line;
        // the other straight-sided shapes are placed around the end instead.
        p[0] = {at(t, l), at(o, w)}, p[1] = {t, o}, p[2] = {at(t, l), at(o, -w)};
        n = 3;
        break;
      }
      default: break;
    }
    if (kind != 2 && n > 0)
      RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>((23040 - c) / 4), t, o, p, p);
    lineEndCount_ = n;
  }
  writer->lineStyle = 0;
  writer->points = lineEnd_;
  writer->pointCount = static_cast<uint32_t>(lineEndCount_);
  writer->closure = 2;
  if (kind == 8) {
    writer->lineWidth = Kind8LineWidth(lineWidth);
    if (lineOn) {
      lineEndFlags_[0] = lineEndFlags_[1] = 1;
      writer->endFlags = lineEndFlags_;
      writer->endFlagCount = 2;
    } else {
      writer->endFlags = nullptr;
      writer->endFlagCount = 0;
    }
  } else {
    writer->lineWidth = 1;
    writer->endFlags = nullptr;
    writer->endFlagCount = 0;
  }
  return 1;
}

// Draws the decoration for one end, inside a fill group of its own when it is solid. Kind 8 is an
// open outline and gets no fill. A return of 0 can leave fillGroupOpen set, which tells
// CloseMarkedContainers what to end.
int CFigureBuilder::EmitLineEnds(const FigPoint* points, int32_t count, int end, int pointsKind) {
  int16_t kind = end ? endArrow : startArrow;
  bool solid = lineOn && kind != 8;
  if (solid) {
    if (!writer->BeginFillGroup()) return 0;
    fillGroupOpen = 1;
  }
  double length = 0, half = 0;
  GetLineEndSize(end ? endArrowSize : startArrowSize, &length, &half);
  if (!BuildLineEndShape(end, pointsKind, points, count, length, half) || !writer->EmitPolyline()) {
    failed = 1;
    return 0;
  }
  // Must precede PrepareFillAttributes, which points the writer at two zero points and would
  // stretch the bounds to the origin.
  ExtendBounds(writer->points, static_cast<int32_t>(writer->pointCount));
  if (solid) {
    if (!PrepareFillAttributes()) return 0;
    // PrepareFillAttributes has just stored the shape's fill colour; a solid decoration takes the
    // line's colour instead.
    writer->color = lineColour;
    if (!writer->EndFillGroup()) return 0;
    fillGroupOpen = 0;
  }
  return 1;
}

// Prepares a head of fixed size in lineEnd_ and leaves the emission to the caller. Kinds other
// than 1 to 5 give an empty point list, yet the result is still 1.
int CFigureBuilder::BuildArrowHead(uint8_t atEnd, int pointsKind, const FigPoint* points, int32_t count) {
  static const int32_t kTable[4][4][8] = {
      // notched, diamond, small notched, triangle; four points each
      {{0, 0, 200, 60, 180, 0, 200, -60}, {0, 60, 60, 0, 0, -60, -60, 0}, {0, 0, 100, 40, 92, 0, 100, -40},
       {0, 0, 200, 60, 200, 0, 200, -60}},
      {{0, 0, 248, 76, 224, 0, 248, -76}, {0, 80, 80, 0, 0, -80, -80, 0}, {0, 0, 140, 56, 120, 0, 140, -56},
       {0, 0, 248, 76, 248, 0, 248, -76}},
      {{0, 0, 328, 104, 296, 0, 328, -104}, {0, 100, 100, 0, 0, -100, -100, 0}, {0, 0, 192, 80, 160, 0, 192, -80},
       {0, 0, 328, 104, 328, 0, 328, -104}},
      {{0, 0, 416, 128, 368, 0, 416, -128}, {0, 128, 128, 0, 0, -128, -128, 0}, {0, 0, 256, 112, 224, 0, 256, -112},
       {0, 0, 416, 128, 416, 0, 416, -128}},
  };
  static const int32_t kRadius[4] = {52, 68, 92, 116};
  // Selects one of the four sizes, so a larger style code is capped to the last row.
  int d = std::min<int>(MapLineStyle(), 3);
  // The builder's own fill colours are overwritten and not put back here, so a fill prepared after
  // this call comes out in the line colour.
  fillColour = fillBackColour = lineColour;
  writer->lineStyle = 0;
  FigPoint e{}, other{};
  if (pointsKind == 0 || !points || count < 2) {
    // Without a usable point list the line is taken as the diagonal of bounds, from left top to
    // right bottom.
    FigPoint a{bounds.left, bounds.top}, b{bounds.right, bounds.bottom};
    e = atEnd ? b : a;
    other = atEnd ? a : b;
  } else {
    int32_t step = std::min(pointsKind == 2 ? 3 : 1, count - 1);
    e = atEnd ? points[count - 1] : points[0];
    other = atEnd ? points[count - 1 - step] : points[step];
  }
  int32_t from[2] = {e.x, e.y}, to[2] = {other.x, other.y};
  uint16_t c = FigModelDirection(from, to);
  int16_t kind = atEnd ? endArrow : startArrow;
  int32_t n = 0;
  if (kind == 2) {
    AppendArcPoints(&n, lineEnd_, 512, e, 0, static_cast<uint16_t>(23040), kRadius[d], kRadius[d]);
  } else if (kind == 1 || kind == 3 || kind == 4 || kind == 5) {
    // Maps kinds 1, 3, 4 and 5 to the columns of kTable; a new kind needs an entry here and in the
    // test above.
    int column = kind == 1 ? 0 : kind == 3 ? 1 : kind == 4 ? 2 : 3;
    const int32_t* row = kTable[d][column];
    auto at = [](int32_t base, int64_t d) { return static_cast<int32_t>(static_cast<uint32_t>(base + d)); };
    for (int i = 0; i < 4; ++i) lineEnd_[i] = {at(e.x, row[2 * i]), at(e.y, row[2 * i + 1])};
    lineEnd_[4] = lineEnd_[0];
    n = 5;
    // The table rows also extend along positive x from the line's end, so the head is turned about
    // that end to follow the line.
    RotatePoints(5, static_cast<uint16_t>((23040 - c) / 4), e.x, e.y, lineEnd_, lineEnd_);
  }
  lineEndCount_ = n;
  writer->points = lineEnd_;
  writer->pointCount = static_cast<uint32_t>(n);
  writer->closure = 2;
  return 1;
}

}  // namespace figbuild
