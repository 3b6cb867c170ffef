// The presentation's free-form shapes: vertices scaled into the anchor by division, a filled
// outline converted as trunc(v × 400 / 239) − 16384, and an unfilled outline drawn run by run
// (two-point straight runs as lines, longer ones as polylines, curve runs as Bezier paths
// unflattened), the start arrowhead on the first run and the end arrowhead on the last.
#include <cmath>
#include <vector>

#include "figmodel/figmodel.h"
#include "figmodel/records.h"
#include "helper.h"
#include "ppt97conv.h"

namespace slideconv {

namespace {

constexpr int32_t kMostVertices = 680;
constexpr uint8_t kCurve = 0x20;

int32_t ToFigure(int32_t v) { return static_cast<int32_t>(std::trunc(double(v) * 400.0 / 239.0)) - 16384; }

struct Run {
  bool curve = false;
  std::vector<figbuild::FigPoint> points;  // slide units; a curve: start, then c1, c2, end each
};

}  // namespace

int32_t CPptShapeReader::ReadFreeformShape(const PptRecord& container, const PptRecord& opt) {
  figbuild::CFigureBuilder& b = *builder;
  b.Reset();
  ResetProperties();
  if (int32_t r = ReadShapeProperties(opt.at, static_cast<uint32_t>(container.end() - opt.at)); r < 0) return r;
  ApplyPresentationProperties(0);
  if (!lastOpt || verticesSize == 0) return 0;
  // The arrays lie at the property record's end; the property walk kept only sizes that fit.
  const uint8_t* body = lastOpt + 8;
  uint64_t L = lastOptLength, V = verticesSize, G = segmentInfoSize, S = fillShadeColoursSize, B = fillBlipNameSize;
  if (V + G + S + B + 6 > L) return 0;
  const uint8_t* header = body + (L - V - G - S - B - 6);
  uint32_t count = Get16(header);
  if (count > V / 4) count = static_cast<uint32_t>(V / 4);
  if (count < 2 || count > static_cast<uint32_t>(kMostVertices)) return 0;
  std::vector<uint8_t> kinds;
  if (G >= 8)
    for (uint64_t i = 0; i + 4 <= G - 8; i += 4) kinds.push_back(body[L - G - S - B + 8 + i + 3]);

  const int32_t* a = anchor_;
  int32_t hw = static_cast<int32_t>((int64_t{a[2]} - a[0]) / 2), hh = static_cast<int32_t>((int64_t{a[3]} - a[1]) / 2);
  int32_t cx = a[0] + hw, cy = a[1] + hh;
  figbuild::CFigureBuilder::Bounds box{a[0], a[1], a[2], a[3]};
  int32_t rot = rotation;
  if ((rot >= 45 && rot <= 134) || (rot >= 225 && rot <= 314)) box = figbuild::QuarterTurn(cx, cy, hw, hh);
  double w = double(box.right) - box.left, h = double(box.bottom) - box.top;
  double sx = b.geoWidth != 0 ? w / b.geoWidth * 21600 : 0, sy = b.geoHeight != 0 ? h / b.geoHeight * 21600 : 0;
  auto vertex = [&](uint32_t i) {
    double x = Get16(header + 6 + 4 * i), y = Get16(header + 8 + 4 * i);
    return figbuild::FigPoint{static_cast<int32_t>(std::trunc(x / 21600 * sx)) + box.left,
                              static_cast<int32_t>(std::trunc(y / 21600 * sy)) + box.top};
  };
  // Runs of segments of one kind; a curve that needs vertices the shape does not have draws
  // nothing.
  std::vector<Run> runs;
  for (uint32_t v = 0, s = 0; v + 1 < count; ++s) {
    bool curve = (s < kinds.size() ? kinds[s] : 0) == kCurve;
    if (curve && v + 3 >= count) return 0;
    if (runs.empty() || runs.back().curve != curve) runs.push_back({curve, {vertex(v)}});
    for (uint32_t k = 1; k <= (curve ? 3u : 1u); ++k) runs.back().points.push_back(vertex(v + k));
    v += curve ? 3 : 1;
  }

  const int16_t startArrowIn = startArrow, endArrowIn = endArrow;
  const auto startSize = static_cast<uint8_t>(startArrowSize & 0xFF), endSize = static_cast<uint8_t>(endArrowSize & 0xFF);
  const auto turn = static_cast<int16_t>(rot != 0 ? 360 - rot : 0);
  const auto flips = static_cast<uint8_t>(((fspFlags_ & 0x40) ? 1 : 0) + ((fspFlags_ & 0x80) ? 2 : 0));
  // The shape's own fields before each emitter, which converts them in place.
  auto prepare = [&](bool first, bool last) {
    b.bounds = {SlideToSource(box.left), SlideToSource(box.top), SlideToSource(box.right), SlideToSource(box.bottom)};
    b.centreX = SlideToSource(cx), b.centreY = SlideToSource(cy);
    b.rotation = turn;
    b.flipFlags = flips;
    b.lineOn = lineOn != 0 ? 1 : 0;
    b.lineDashing = lineDashing;
    b.lineWidth = lineWidth;
    b.lineColour = lineColour;
    b.startArrow = first ? startArrowIn : 0, b.endArrow = last ? endArrowIn : 0;
    b.startArrowSize = first ? startSize : 5, b.endArrowSize = last ? endSize : 5;
  };
  std::vector<figbuild::FigPoint> out;
  if (b.filled) {
    // One closed outline in figure units, curves flattened by the figure model.
    for (const Run& r : runs) {
      size_t from = out.empty() ? 0 : 1;
      if (!r.curve) {
        for (size_t i = from; i < r.points.size(); ++i) out.push_back({ToFigure(r.points[i].x), ToFigure(r.points[i].y)});
        continue;
      }
      size_t anchors = (r.points.size() + 2) / 3;
      std::vector<uint8_t> rec(18 + 8 * r.points.size() + 8, 0);
      figrec::Put16(rec.data() + 2, figrec::kTypeBase + figrec::kBezier);
      figrec::Put16(rec.data() + 4, static_cast<uint32_t>(rec.size()));
      figrec::Put16(rec.data() + 16, static_cast<uint32_t>(anchors));
      auto fig = [&](size_t i) { return figbuild::FigPoint{ToFigure(r.points[i].x), ToFigure(r.points[i].y)}; };
      uint8_t* at = rec.data() + 18;
      for (size_t k = 0; k < anchors; ++k, at += 8) figrec::Put32(at, uint32_t(fig(3 * k).x)), figrec::Put32(at + 4, uint32_t(fig(3 * k).y));
      for (size_t k = 0; k + 1 < anchors; ++k, at += 16) {
        figbuild::FigPoint s0 = fig(3 * k), c1 = fig(3 * k + 1), c2 = fig(3 * k + 2), e = fig(3 * k + 3);
        figrec::Put32(at, uint32_t(c1.x - s0.x)), figrec::Put32(at + 4, uint32_t(c1.y - s0.y));
        figrec::Put32(at + 8, uint32_t(c2.x - e.x)), figrec::Put32(at + 12, uint32_t(c2.y - e.y));
      }
      int32_t wanted = static_cast<int32_t>(std::min<size_t>(10 * r.points.size(), kMostVertices));
      std::vector<figbuild::FigPoint> flat(static_cast<size_t>(wanted));
      uint16_t got = FigModelCurvePoints(b.figureModel, rec.data(), wanted, reinterpret_cast<int32_t*>(flat.data()));
      if (got > wanted) return 0;
      for (size_t i = from; i < got; ++i) out.push_back(flat[i]);
    }
    if (out.size() < 2 || out.size() > static_cast<size_t>(kMostVertices)) return 0;
    prepare(true, true);
    b.vertices = out.data(), b.vertexCount = static_cast<int32_t>(out.size());
    int ok = b.EmitFilledFreeform();
    b.vertices = nullptr, b.vertexCount = 0;
    return ok ? 0 : kPptFail;
  }
  b.filled = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    const Run& r = runs[i];
    bool first = i == 0, last = i + 1 == runs.size();
    prepare(first, last);
    int ok;
    if (!r.curve && r.points.size() == 2) {
      // A line takes its ends from the bounds.
      b.bounds = {SlideToSource(r.points[0].x), SlideToSource(r.points[0].y), SlideToSource(r.points[1].x),
                  SlideToSource(r.points[1].y)};
      ok = b.EmitLine();
    } else if (!r.curve) {
      out.clear();
      for (const figbuild::FigPoint& p : r.points) out.push_back({SlideToSource(p.x), SlideToSource(p.y)});
      b.vertices = out.data(), b.vertexCount = static_cast<int32_t>(out.size());
      ok = b.EmitFreeform();
    } else {
      ok = EmitCurveRun(r.points);
    }
    b.vertices = nullptr, b.vertexCount = 0;
    if (!ok) return kPptFail;
  }
  return 0;
}

int CPptShapeReader::EmitCurveRun(const std::vector<figbuild::FigPoint>& slidePoints) {
  figbuild::CFigureBuilder& b = *builder;
  if (slidePoints.size() < 4 || slidePoints.size() > static_cast<size_t>(figbuild::CFigureBuilder::kPointBuffer)) return 0;
  b.lineWidthPoints = b.lineWidth * (1.0 / 127) * 0.01;
  b.PrepareEmit();
  auto n = static_cast<int32_t>(slidePoints.size());
  figbuild::FigPoint* p = b.pointBufferB;
  for (int32_t i = 0; i < n; ++i) p[i] = {ToFigure(slidePoints[i].x), ToFigure(slidePoints[i].y)};
  b.FlipPoints(n, p);
  if (b.writer->recordMark == 0) b.SetInvisibleLine();
  if (b.startArrow == 0 && b.endArrow == 0) return b.EmitBezierPath(p, static_cast<uint16_t>(n), 0, 0);
  // The arrowheads from the absolute points, before the path makes its control points relative.
  std::vector<figbuild::FigPoint> ends(p, p + n);
  if (b.rotation != 0)
    b.RotatePoints(static_cast<uint16_t>(n), static_cast<uint16_t>(b.rotation), b.centreX, b.centreY, ends.data(),
                   ends.data());
  if (!b.writer->BeginGroup()) return 0;
  b.outerGroupOpen = 1;
  bool ok = b.EmitBezierPath(p, static_cast<uint16_t>(n), 0, 0) != 0;
  if (ok && b.startArrow) ok = b.EmitLineEnds(ends.data(), n, 0, 2) != 0;
  if (ok && b.endArrow) ok = b.EmitLineEnds(ends.data(), n, 1, 2) != 0;
  if (ok) {
    figbuild::FigPoint rect[2] = {{b.bounds.left, b.bounds.top}, {b.bounds.right, b.bounds.bottom}};
    b.writer->points = rect;
    b.writer->pointCount = 2;
    ok = b.writer->EndGroup() != 0;
    if (ok) b.outerGroupOpen = 0;
  }
  if (ok) return 1;
  b.failed = 1;
  if (b.outerGroupOpen) {
    figbuild::FigPoint zero[2] = {};
    b.writer->points = zero;
    b.writer->pointCount = 2;
    b.writer->EndGroup();
    b.outerGroupOpen = 0;
  }
  return 0;
}

}  // namespace slideconv
