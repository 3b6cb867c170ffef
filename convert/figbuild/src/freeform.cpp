// The free-form handler: the shape's own vertices and segments, scaled into its anchor box,
// curve runs flattened by the figure model, at most 680 points.
#include <algorithm>
#include <cmath>
#include <string>

#include "figbuild/shapereader.h"
#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "vessel/kinds.h"
#include "vessel/vessel.h"
#include "win32/eventlog.h"

namespace figbuild {

namespace {

using figrec::U16;
using figrec::U32;

constexpr int32_t kMaxPoints = 680;
constexpr int32_t kWork = 700;
constexpr uint8_t kCurve = 0x20;

void LogTooManyVertices(uint32_t count) {
  HANDLE log = RegisterEventSourceA(nullptr, "figbuild");
  if (!log) return;
  std::string text = "free-form shape of " + std::to_string(count) + " vertices not drawn (at most 680)";
  LPCSTR strings[] = {text.c_str()};
  ReportEventA(log, EVENTLOG_WARNING_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
  DeregisterEventSource(log);
}

// The thresholds keep the whole list under 680 points: a shape of 67 vertices asks for 670, and
// one of 68 drops to 9 each, or 612. From 340 vertices on even the factor 2 reaches the limit, and
// FreeformRun clamps the product.
int32_t PointsPerRunPoint(uint32_t n) {
  if (n < 68) return 10;
  if (n < 75) return 9;
  if (n < 85) return 8;
  if (n < 97) return 7;
  if (n < 114) return 6;
  if (n < 136) return 5;
  if (n < 170) return 4;
  if (n < 227) return 3;
  return 2;
}

// Maps a coordinate to the units of a filled figure, dropping the fraction toward zero before the
// offset: 1001 gives 400 - 16384 = -15984.
int32_t ToFigure(int32_t c) { return static_cast<int32_t>(std::trunc(c * 0.4)) - 16384; }

}  // namespace

// 1: the points are in `out`; 0: the shape does not fit (or its segments run past the last
// vertex); negative: the curve value could not be made.
int32_t CShapeReader::FreeformRun(bool filledMode, uint32_t count, const uint16_t* xy, const uint8_t* kinds,
                                  uint32_t kindCount, int32_t left, int32_t top, FigPoint* out, int32_t* outCount,
                                  bool squeeze) {
  auto kindOf = [&](uint32_t s) -> uint8_t { return s < kindCount ? kinds[s] : 0; };  // missing items: straight
  std::vector<FigPoint>& p = freeform_;
  p.assign(count + 1, FigPoint{});
  FigPoint work[kWork];
  // r counts the points in the current run, n those already in `out`, and m is 0 at a run's start,
  // 1 inside a straight run and 2 inside a curve run.
  int32_t r = 0, n = 0, m = 0;
  uint32_t s = 0;
  uint8_t k = kindOf(0);
  auto vertex = [&](uint32_t i) { return FigPoint{int32_t{xy[2 * i]} + left, int32_t{xy[2 * i + 1]} + top}; };
  auto put = [&](const FigPoint& q) { return r < static_cast<int32_t>(p.size()) ? (p[r++] = q, true) : false; };
  auto conv = [&](FigPoint q) { return filledMode ? FigPoint{ToFigure(q.x), ToFigure(q.y)} : q; };
  for (uint32_t i = 0; i < count; ++i) {
    if (!put(vertex(i))) return 0;
    uint8_t t = kindOf(s);
    // A curve item takes two more vertices, its control points; its end point is read as the next
    // step's vertex. With m at 1 the item belongs to the run that follows, so its vertices must
    // wait until the straight run has been flushed.
    if (t == kCurve && m != 1) {
      if (i + 2 >= count) return 0;  // a curve that needs vertices the shape does not have
      if (!put(vertex(i + 1)) || !put(vertex(i + 2))) return 0;
      i += 2;
    }
    bool last = i == count - 1;
    if (!last && t == k) {
      m = k == kCurve ? 2 : 1;
      ++s;
      continue;
    }
    if (k == kCurve) {
      for (int32_t j = 0; j < r; ++j) work[j] = conv(p[j]);
      // A run of 4 points has 2 anchors, at indexes 0 and 3, and one of 7 has 3; the two points
      // between neighbouring anchors are controls.
      int32_t anchors = (r + 2) / 3;
      uint32_t size = static_cast<uint32_t>(r) * 8 + 26;
      void* value = nullptr;
      if (VesselCreateValue(1, VESSEL_BIN, size, &value) < 0 || !value) return -1;
      auto* v = static_cast<uint8_t*>(value);
      figrec::Put16(v + 2, figrec::kTypeBase + figrec::kBezier);
      figrec::Put16(v + 4, size);
      figrec::Put16(v + 16, static_cast<uint32_t>(anchors));
      uint8_t* at = v + 18;
      for (int32_t a = 0; a < anchors; ++a, at += 8) {
        figrec::Put32(at, static_cast<uint32_t>(work[3 * a].x));
        figrec::Put32(at + 4, static_cast<uint32_t>(work[3 * a].y));
      }
      for (int32_t a = 0; a + 1 < anchors; ++a, at += 16) {
        const FigPoint &s0 = work[3 * a], &c1 = work[3 * a + 1], &c2 = work[3 * a + 2], &e = work[3 * a + 3];
        // Controls are stored as offsets, the first from the segment's start and the second from
        // its end: start 0, controls 10 and 20, end 30 become +10 and -10.
        figrec::Put32(at, static_cast<uint32_t>(c1.x - s0.x));
        figrec::Put32(at + 4, static_cast<uint32_t>(c1.y - s0.y));
        figrec::Put32(at + 8, static_cast<uint32_t>(c2.x - e.x));
        figrec::Put32(at + 12, static_cast<uint32_t>(c2.y - e.y));
      }
      int64_t wanted = int64_t{r} * PointsPerRunPoint(count);
      if (wanted > kMaxPoints) wanted = kMaxPoints;
      // The outline that replaces an abandoned filled one asks each run for no more than its
      // share of the list (never fewer points than the run has), so that it fits.
      if (squeeze) wanted = std::min<int64_t>(wanted, std::max<int64_t>(r, int64_t{r} * (kMaxPoints - 80) / count));
      uint16_t got = FigModelCurvePoints(builder->figureModel, v, static_cast<int32_t>(wanted),
                                         reinterpret_cast<int32_t*>(work));
      bool fits = got <= wanted && n + got <= kMaxPoints;
      if (fits)
        for (uint16_t j = 0; j < got; ++j) out[n++] = work[j];
      VesselFreeValue(value);
      if (!fits) return 0;
    } else {
      if (n + r > kMaxPoints) return 0;
      for (int32_t j = 0; j < r; ++j) out[n++] = conv(p[j]);
    }
    // Reaching the limit exactly is refused too, so a finished list has at most 679 points.
    if (n >= kMaxPoints) return 0;
    if (last) {
      *outCount = n;
      return 1;
    }
    // Step back so that the vertex which ended this run is read again as the start of the next;
    // joints therefore appear twice in `out`. s stays put, since the item just looked at opens the
    // new run.
    --i;
    r = 0;
    m = 0;
    k = t;
  }
  return 0;
}

int32_t CShapeReader::ReadFreeform(const uint8_t* fsp, uint32_t toEnd) {
  if (!builder || !fsp || toEnd < 16 || U16(fsp + 2) != kRecordFsp) return kShapeFail;
  CFigureBuilder& b = *builder;
  uint32_t id = U32(fsp + 8);
  uint8_t flags = fsp[12];
  lastOpt = nullptr;
  lastOptLength = 0;
  if (int32_t r = ReadPropertiesAfter(fsp, toEnd); r < 0) return r;
  if (verticesSize == 0 && segmentInfoSize == 0) return 0;
  if (!lastOpt) return 0;

  // The arrays lie at the record's end; the property walk only kept sizes that fit in it.
  const uint8_t* body = lastOpt + 8;
  uint64_t L = lastOptLength, V = verticesSize, G = segmentInfoSize, S = fillShadeColoursSize, B = fillBlipNameSize;
  if (V == 0 || V + G + S + B + 6 > L) return 0;
  const uint8_t* header = body + (L - V - G - S - B - 6);
  uint32_t count = U16(header);
  if (count > V / 4) count = static_cast<uint32_t>(V / 4);  // no more points than the array holds
  std::vector<uint16_t> xy(2 * size_t{count});
  for (uint32_t i = 0; i < 2 * count; ++i) xy[i] = U16(header + 6 + 2 * i);
  std::vector<uint8_t> kinds;
  if (G >= 8) {
    const uint8_t* items = body + (L - G - S - B) + 8;
    // Takes the last byte of every four-byte step; a tail shorter than four bytes is ignored. A
    // size G of 22 leaves 14 bytes and yields 3 kinds.
    for (uint64_t i = 0; i + 4 <= G - 8; i += 4) kinds.push_back(items[i + 3]);
  }

  int32_t left = 0, top = 0, right = 0, bottom = 0;
  if (!GetShapeAnchorRect(id, &left, &top, &right, &bottom)) return 0;
  int32_t hw = static_cast<int32_t>((int64_t{right} - left) / 2), hh = static_cast<int32_t>((int64_t{bottom} - top) / 2);
  int32_t cx = left + hw, cy = top + hh;
  int32_t rot = rotation;
  CFigureBuilder::Bounds box{left, top, right, bottom};
  // Scaling and b.bounds both follow this box, while the centre stays that of the anchor. A
  // rotation of 90 takes the QuarterTurn box, 135 keeps the anchor's.
  if ((rot >= 45 && rot <= 134) || (rot >= 225 && rot <= 314)) box = QuarterTurn(cx, cy, hw, hh);
  double w = static_cast<double>(box.right) - box.left, h = static_cast<double>(box.bottom) - box.top;
  // A zero geometry width gives scale 0, which puts every vertex on the box's left edge, instead
  // of a division by zero.
  double sx = b.geoWidth != 0 ? w / b.geoWidth * 21600 : 0;
  double sy = b.geoHeight != 0 ? h / b.geoHeight * 21600 : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // The constant is 1/21600 and cancels the factor in sx: with a geometry width of 21600 and a
    // box 400 wide, 5000 becomes 92.
    xy[2 * i] = static_cast<uint16_t>(static_cast<int64_t>(std::trunc(xy[2 * i] * 0.000046296296296296294 * sx)));
    xy[2 * i + 1] =
        static_cast<uint16_t>(static_cast<int64_t>(std::trunc(xy[2 * i + 1] * 0.000046296296296296294 * sy)));
  }
  if (count < 1 || count > static_cast<uint32_t>(kMaxPoints)) {
    if (count > static_cast<uint32_t>(kMaxPoints)) LogTooManyVertices(count);
    return 0;
  }

  FigPoint out[kWork];
  int32_t n = 0;
  bool filledMode = filled != 0, abandoned = false;
  int32_t got = 0;
  if (filledMode) {
    got = FreeformRun(true, count, xy.data(), kinds.data(), static_cast<uint32_t>(kinds.size()), box.left, box.top,
                      out, &n);
    if (got < 0) return got;
    // A filled outline that does not fit is drawn as a bare outline instead; `abandoned` makes the
    // second pass ask for fewer curve points.
    if (got == 0) filled = 0, filledMode = false, abandoned = true;
  }
  if (!filledMode) {
    n = 0;
    got = FreeformRun(false, count, xy.data(), kinds.data(), static_cast<uint32_t>(kinds.size()), box.left,
                      box.top, out, &n, abandoned);
    if (got <= 0) return got < 0 ? got : 0;
  }

  // `out` is local to this call, so the builder's pointer to it is cleared again before returning.
  b.vertices = out;
  b.vertexCount = n;
  b.bounds = box;
  b.centreX = cx;
  b.centreY = cy;
  b.startArrow = startArrow;
  b.endArrow = endArrow;
  b.startArrowSize = static_cast<uint8_t>(startArrowSize & 0xFF);
  b.endArrowSize = static_cast<uint8_t>(endArrowSize & 0xFF);
  b.lineOn = lineOn != 0 ? 1 : 0;
  b.lineDashing = lineDashing;
  b.lineWidth = lineWidth;
  b.lineColour = lineColour;
  b.rotation = static_cast<int16_t>(rot != 0 ? 360 - rot : 0);
  b.flipFlags = static_cast<uint8_t>(((flags & 0x40) ? 1 : 0) + ((flags & 0x80) ? 2 : 0));
  int ok;
  if (filledMode) {
    b.filled = 1;
    SetBuilderFill();
    ok = CallGenerator(0, true);
  } else {
    b.filled = 0;
    ok = CallGenerator(0, false);
  }
  b.vertices = nullptr;
  b.vertexCount = 0;
  return ok ? 0 : kShapeFail;
}

}  // namespace figbuild
