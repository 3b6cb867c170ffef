// A writer that logs what a generator hands it: each primitive with its points, colour and the
// containers around it, each container end with its fill attributes. The emit numbered
// `refuseAt` (from 0) is refused, to follow a generator's unwinding.
#pragma once

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "figbuild/figbuilder.h"

namespace shapelog {

using figbuild::FigPoint;
using V = std::vector<FigPoint>;

// The generators' factors, for the expected values worked out in the tests.
constexpr double kGeo = 0.000046296296296296294;  // 1/21600
inline const double kMilli = static_cast<double>(0.001f);
inline int32_t Tr(double v) { return static_cast<int32_t>(std::trunc(v)); }

struct Entry {
  std::string op;               // line, ellipse, polyline, polygon, bezier, group, fill, endgroup, endfill
  std::vector<FigPoint> points;
  uint32_t color = 0;           // line colour of a primitive; fill colour at endfill
  uint16_t fillFlags = 0;       // at endfill
  uint32_t recordMark = 0;
  uint32_t closure = 0;
  bool inGroup = false, inFill = false;
  bool invisibleLine = false;   // a line extension was handed over
};

class Log : public figbuild::CFigureWriter {
 public:
  std::vector<Entry> entries;
  int refuseAt = -1;
  int emits = 0;
  bool group = false, fill = false;

  int Init() override { return 1; }
  int OpenPage(int, uint32_t, uint32_t*) override { return 1; }
  int SetPageInfo(uint32_t, uint32_t*, int32_t) override { return 1; }
  void ClosePage(uint32_t, uint32_t*) override {}
  int Save() override { return 1; }
  void FreeAll() override {}
  int BeginGroup() override { return Container(&group, true, "group"); }
  int BeginFillGroup() override { return Container(&fill, true, "fill"); }
  int EndGroup() override { return Container(&group, false, "endgroup"); }
  int EndFillGroup() override { return Container(&fill, false, "endfill"); }
  bool GroupIsOpen() const override { return group; }
  bool FillGroupIsOpen() const override { return fill; }
  int EmitLine() override { return Primitive("line"); }
  int EmitEllipse() override { return Primitive("ellipse"); }
  int EmitPolyline() override { return Primitive("polyline"); }
  int EmitPolygon() override { return Primitive("polygon"); }
  int EmitBezier() override { return Primitive("bezier"); }

  std::vector<Entry> Of(const std::string& op) const {
    std::vector<Entry> out;
    for (const auto& e : entries)
      if (e.op == op) out.push_back(e);
    return out;
  }
  // The calls in order, one word each.
  std::string Ops() const {
    std::string s;
    for (const auto& e : entries) s += (s.empty() ? "" : " ") + e.op;
    return s;
  }

 private:
  int Container(bool* flag, bool open, const char* op) {
    if (*flag == open) return 0;
    *flag = open;
    Note(op);
    return 1;
  }
  int Primitive(const char* op) {
    if (emits++ == refuseAt) return 0;
    Note(op);
    return 1;
  }
  // A container's points are the bounds it closes with.
  void Note(const char* op) {
    entries.push_back({op, std::vector<FigPoint>(points, points + (points ? pointCount : 0)), color, fillFlags,
                       recordMark, closure, group, fill, lineExtension != nullptr});
  }
};

// A builder drawing into a Log, with the shape already in figure units (kind 0 converts
// nothing), a line and no fill.
struct Fixture : ::testing::Test {
  Log* log = nullptr;
  std::unique_ptr<figbuild::CFigureBuilder> b;

  void Shape(int32_t l, int32_t t, int32_t r, int32_t bottom, std::initializer_list<int32_t> adjust = {}) {
    log = new Log;
    b = std::make_unique<figbuild::CFigureBuilder>(std::unique_ptr<figbuild::CFigureWriter>(log));
    b->sourceKind = 0;
    b->bounds = {l, t, r, bottom};
    b->centreX = static_cast<int32_t>((int64_t{l} + r) / 2);
    b->centreY = static_cast<int32_t>((int64_t{t} + bottom) / 2);
    b->lineOn = 1;
    b->lineColour = 0x111111;
    int i = 0;
    for (int32_t v : adjust) b->adjust[i++] = v;
    b->drawingBounds = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  }
  void Fill(uint32_t colour) {
    b->filled = 1;
    b->fillColour = colour;
  }
  bool BoundsUntouched() const { return b->drawingBounds.minX == INT32_MAX && b->drawingBounds.maxX == INT32_MIN; }
};

// Absolute anchors and controls of a Bezier list whose controls are relative to their anchors.
inline std::vector<FigPoint> Absolute(const std::vector<FigPoint>& p) {
  std::vector<FigPoint> out = p;
  for (size_t k = 0; 3 * k + 3 < p.size(); ++k) {
    out[3 * k + 1] = {p[3 * k + 1].x + p[3 * k].x, p[3 * k + 1].y + p[3 * k].y};
    out[3 * k + 2] = {p[3 * k + 2].x + p[3 * k + 3].x, p[3 * k + 2].y + p[3 * k + 3].y};
  }
  return out;
}

}  // namespace shapelog

namespace figbuild {
inline std::ostream& operator<<(std::ostream& os, const FigPoint& p) { return os << "(" << p.x << "," << p.y << ")"; }
}  // namespace figbuild
