// Vertical and horizontal scrolls: a plain box for adjust 0, otherwise five cubic figures in
// one group (the sheet and the parts of its two rolls), placed relative to the centre (adjust
// 5400, blended toward the box for other values) or to the box (no adjust value).
#include <climits>
#include <cmath>

#include "figbuild/figbuilder.h"
#include "shapefinish.h"

namespace figbuild {

namespace {

// One coordinate of a table: R, L, U, D relative to the centre by a fraction of the half sizes
// (E: D that reads .749 in the blend), r, l, u, d the edges, x, y a fraction of the box.
struct V {
  char k;
  // Value ignores this for r, l, u and d, so XR, XL, YU and YD carry 0.
  double f;
};
constexpr V R(double f) { return {'R', f}; }
constexpr V L(double f) { return {'L', f}; }
constexpr V U(double f) { return {'U', f}; }
constexpr V D(double f) { return {'D', f}; }
constexpr V E(double f) { return {'E', f}; }
constexpr V x(double f) { return {'x', f}; }
constexpr V y(double f) { return {'y', f}; }
constexpr V XR{'r', 0}, XL{'l', 0}, YU{'u', 0}, YD{'d', 0};

// One segment: 'S' the start anchor, 'L' a line, 'A' a quarter arc via its corner; the centre
// columns first, then the box columns.
struct Row {
  char kind;
  V ax, ay, vx, vy, bx, by, wx, wy;
};
// An 'S' or 'L' row has no corner, so the anchor is copied into those cells as a filler that Build
// doesn't read.
constexpr Row S(V a, V b, V c, V d) { return {'S', a, b, a, b, c, d, c, d}; }
constexpr Row Ln(V a, V b, V c, V d) { return {'L', a, b, a, b, c, d, c, d}; }
// The arguments run anchor then corner for the centre columns, then anchor then corner for the box
// columns. The corner is where the tangents at both ends of the arc cross.
constexpr Row Ar(V a, V b, V v, V w, V c, V d, V e, V f) { return {'A', a, b, v, w, c, d, e, f}; }

struct Figure {
  // Points at one of the constexpr tables, which live as long as the program, so a Figure can be
  // copied freely.
  const Row* rows;
  int32_t count;
  bool darker;
};

// Every table starts with one 'S' row and its last row returns to that same anchor in both column
// sets, so the path closes itself. With a half height of 1000, U(.498) puts the lower edge of this
// roll 498 above the centre, about a quarter of the height down. The box column y(.125) puts it an
// eighth down.
constexpr Row kV1[] = {
    S(L(.25), YU, x(.186), y(0)),
    Ln(R(.749), YU, x(.935), y(0)),
    Ar(XR, U(.749), XR, YU, x(1), y(.062), x(1), y(0)),
    Ar(R(.749), U(.498), XR, U(.498), x(.935), y(.125), x(1), y(.125)),
    Ln(L(.25), U(.498), x(.186), y(.125)),
    Ar(L(.003), U(.749), L(.003), U(.498), x(.249), y(.062), x(.249), y(.125)),
    Ar(L(.25), YU, L(.003), YU, x(.186), y(0), x(.249), y(0))};
// The curl inside the top roll. Its two arcs through L(.376), U(.623) are also walked, in the
// other direction, by kV3, so a changed anchor here has to change there too or the parts no longer
// meet.
constexpr Row kV2[] = {
    S(L(.003), U(.749), x(.249), y(.062)),
    Ar(L(.25), U(.498), L(.003), U(.498), x(.186), y(.125), x(.249), y(.125)),
    Ar(L(.376), U(.623), L(.376), U(.498), x(.156), y(.094), x(.156), y(.125)),
    Ar(L(.25), U(.749), L(.376), U(.749), x(.186), y(.062), x(.156), y(.062)),
    Ln(L(.003), U(.749), x(.249), y(.062))};
constexpr Row kV3[] = {
    S(R(.498), U(.498), x(.874), y(.125)),
    Ln(R(.498), D(.745), x(.874), y(.935)),
    Ar(R(.243), YD, R(.498), YD, x(.81), y(1), x(.874), y(1)),
    Ln(L(.749), YD, x(.062), y(1)),
    Ar(L(.501), E(.745), L(.501), YD, x(.125), y(.937), x(.125), y(1)),
    Ln(L(.501), U(.749), x(.125), y(.062)),
    Ar(L(.25), YU, L(.501), YU, x(.186), y(0), x(.125), y(0)),
    Ar(L(.003), U(.749), L(.003), YU, x(.249), y(.062), x(.249), y(0)),
    Ln(L(.25), U(.749), x(.186), y(.062)),
    Ar(L(.376), U(.623), L(.376), U(.749), x(.156), y(.094), x(.156), y(.062)),
    Ar(L(.25), U(.498), L(.376), U(.498), x(.186), y(.125), x(.156), y(.125)),
    Ln(R(.498), U(.498), x(.874), y(.125))};
// The left side is a half-round notch made of two arcs through L(.627), D(.623). kV5 runs along
// the same arcs and fills the notch, so the two tables must keep those cells in step.
constexpr Row kV4[] = {
    S(L(.501), D(.498), x(.125), y(.874)),
    Ln(L(.501), E(.745), x(.125), y(.937)),
    Ln(L(.749), E(.745), x(.062), y(.937)),
    Ar(L(.627), D(.623), L(.627), E(.745), x(.094), y(.906), x(.094), y(.937)),
    Ar(L(.749), D(.498), L(.627), D(.498), x(.062), y(.874), x(.094), y(.874)),
    Ln(L(.501), D(.498), x(.125), y(.874))};
constexpr Row kV5[] = {
    S(L(.749), D(.498), x(.062), y(.874)),
    Ar(L(.627), D(.623), L(.627), D(.498), x(.094), y(.906), x(.094), y(.874)),
    Ar(L(.749), D(.749), L(.627), D(.749), x(.062), y(.937), x(.094), y(.937)),
    Ln(L(.501), D(.749), x(.125), y(.937)),
    Ar(L(.749), YD, L(.501), YD, x(.062), y(1), x(.125), y(1)),
    Ar(XL, D(.745), XL, YD, x(0), y(.935), x(0), y(1)),
    Ar(L(.749), D(.498), XL, D(.498), x(.062), y(.874), x(0), y(.874))};

// The end of the right roll. Its two inner arcs and the short line at R(.751) are shared with kH2,
// which has the rest of the square between R(.5) and R(.751).
constexpr Row kH1[] = {
    S(R(.751), YU, x(.935), y(0)),
    Ar(XR, U(.751), XR, YU, x(1), y(.061), x(1), y(0)),
    Ar(R(.751), U(.5), XR, U(.5), x(.937), y(.125), x(1), y(.125)),
    Ln(R(.751), U(.751), x(.937), y(.062)),
    Ar(R(.625), U(.625), R(.751), U(.625), x(.906), y(.093), x(.937), y(.093)),
    Ar(R(.5), U(.751), R(.5), U(.625), x(.875), y(.061), x(.875), y(.093)),
    Ar(R(.751), YU, R(.5), YU, x(.935), y(0), x(.875), y(0))};
constexpr Row kH2[] = {
    S(R(.751), U(.751), x(.937), y(.062)),
    Ln(R(.751), U(.5), x(.937), y(.125)),
    Ln(R(.5), U(.5), x(.875), y(.125)),
    Ln(R(.5), U(.751), x(.875), y(.061)),
    Ar(R(.625), U(.625), R(.5), U(.625), x(.906), y(.093), x(.875), y(.093)),
    Ar(R(.751), U(.751), R(.751), U(.625), x(.937), y(.062), x(.937), y(.093))};
// With kV3 the longest table: 12 rows give 1 + 11 * 3 = 34 points, exactly the size of the work
// array in EmitScrollFigures. One more row needs a larger array.
constexpr Row kH3[] = {
    S(XR, U(.751), x(1), y(.061)),
    Ln(XR, D(.251), x(1), y(.809)),
    Ar(R(.751), D(.5), XR, D(.5), x(.935), y(.875), x(1), y(.875)),
    Ln(L(.5), D(.5), x(.125), y(.875)),
    Ln(L(.5), U(.251), x(.125), y(.186)),
    Ar(L(.625), U(.377), L(.5), U(.377), x(.092), y(.155), x(.125), y(.155)),
    Ar(L(.751), U(.251), L(.751), U(.377), x(.062), y(.186), x(.062), y(.155)),
    Ln(L(.751), U(0), x(.062), y(.249)),
    Ar(XL, U(.251), XL, U(0), x(0), y(.186), x(0), y(.249)),
    Ar(L(.751), U(.5), XL, U(.5), x(.061), y(.125), x(0), y(.125)),
    Ln(R(.751), U(.5), x(.937), y(.125)),
    Ar(XR, U(.751), XR, U(.5), x(1), y(.061), x(1), y(.125))};
constexpr Row kH4[] = {
    S(L(.625), U(.377), x(.092), y(.155)),
    Ar(L(.5), U(.251), L(.5), U(.377), x(.125), y(.186), x(.125), y(.155)),
    Ar(L(.751), U(0), L(.5), U(0), x(.062), y(.249), x(.125), y(.249)),
    Ln(L(.751), U(.251), x(.062), y(.186)),
    Ar(L(.625), U(.377), L(.751), U(.377), x(.092), y(.155), x(.062), y(.155))};
constexpr Row kH5[] = {
    S(L(.5), U(.251), x(.125), y(.186)),
    Ln(L(.5), D(.751), x(.125), y(.937)),
    Ar(L(.751), YD, L(.5), YD, x(.061), y(1), x(.125), y(1)),
    Ar(XL, D(.751), XL, YD, x(0), y(.937), x(0), y(1)),
    Ln(XL, U(.251), x(0), y(.186)),
    Ar(L(.751), U(0), XL, U(0), x(.062), y(.249), x(0), y(.249)),
    Ar(L(.5), U(.251), L(.5), U(0), x(.125), y(.186), x(.125), y(.249))};

// Taking the array by reference lets the compiler deduce N, so the count follows the table when
// rows are added or removed.
template <size_t N>
constexpr Figure F(const Row (&rows)[N], bool darker) {
  return {rows, static_cast<int32_t>(N), darker};
}
constexpr Figure kVertical[5] = {F(kV1, false), F(kV2, true), F(kV3, false), F(kV4, false), F(kV5, true)};
constexpr Figure kHorizontal[5] = {F(kH1, true), F(kH2, false), F(kH3, false), F(kH4, true), F(kH5, false)};

// At5400 and Blend read the centre columns, Default the box columns. The values travel through
// EmitScrollFigures as plain ints, since this type is local to the file.
enum class Variant { At5400, Blend, Default };

// A double truncated toward zero to a 32-bit coordinate (out-of-range values saturate).
int32_t T(double v) {
  // Written as a negated test so that NaN, which fails both comparisons, is caught as well. It
  // gives INT32_MIN, and the cast below never sees a value it cannot hold.
  if (!(v > -2147483648.0 && v < 2147483648.0)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}
// Adding as unsigned makes an overflow wrap around, where a signed overflow would be undefined.
int32_t Sum(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

// Turns table cells into coordinates for one variant. It keeps a reference to the builder and
// reads bounds, centre and sizes at each Value call, so the builder must outlive it and later
// changes to those fields show in the next figure.
class Evaluator {
 public:
  Evaluator(const CFigureBuilder& b, Variant v, bool horizontal) : b_(b), v_(v), horizontal_(horizontal) {
    // The share of the way from the centre layout to the box edge: adjust 2700 gives 0.5, 5400
    // gives 0. Above 5400 it turns negative and points move away from the edge.
    if (v == Variant::Blend) s_ = 1.0 - b.adjust[0] * (1.0 / 5400);
  }

  int32_t Value(V c) const {
    const auto& bd = b_.bounds;
    switch (c.k) {
      case 'R': return Blend(Sum(b_.centreX, T(c.f * b_.halfWidth)), bd.right);
      case 'L': return Blend(Sum(b_.centreX, Negated(T(c.f * b_.halfWidth))), bd.left);
      case 'U': return Blend(Sum(b_.centreY, Negated(T(c.f * b_.halfHeight))), bd.top);
      case 'D': return Blend(Sum(b_.centreY, T(c.f * b_.halfHeight)), bd.bottom);
      // In the blend this cell lands on the same height as a D(.749) cell, whatever fraction the
      // table gives.
      case 'E': return Blend(Sum(b_.centreY, T((v_ == Variant::Blend ? .749 : c.f) * b_.halfHeight)), bd.bottom);
      case 'r': return Sum(b_.centreX, b_.halfWidth);
      case 'l': return Sum(b_.centreX, Negated(b_.halfWidth));
      case 'u': {
        int32_t v = Sum(b_.centreY, Negated(b_.halfHeight));
        // Only the horizontal scroll blends its top edge. The result differs from v only where
        // centreY - halfHeight is not exactly bounds.top.
        return horizontal_ ? Blend(v, bd.top) : v;
      }
      case 'd': return Sum(b_.centreY, b_.halfHeight);
      case 'x': return Sum(bd.left, T(c.f * b_.shapeWidth));
      case 'y': return Sum(bd.top, T(c.f * b_.shapeHeight));
      default: return 0;
    }
  }

  // The figure's cubic path: start anchor, then per segment two control points and the anchor.
  int32_t Build(const Figure& f, FigPoint* out) const {
    bool box = v_ == Variant::Default;
    FigPoint p{};
    int32_t n = 0;
    for (int32_t i = 0; i < f.count; ++i) {
      const Row& r = f.rows[i];
      FigPoint q{Value(box ? r.bx : r.ax), Value(box ? r.by : r.ay)};
      if (r.kind == 'S') {
        out[n++] = q;
      } else if (r.kind == 'L') {
        // A straight line as a cubic: the control points sit on the two ends.
        out[n++] = q, out[n++] = p, out[n++] = q;
      } else {
        FigPoint v{Value(box ? r.wx : r.vx), Value(box ? r.wy : r.vy)};
        // Moving each end 0.56 of the way to the corner comes close to a quarter ellipse. From (0,
        // 0) to (10, 10) via (10, 0) the control points are (5, 0) and (10, 4), after truncation.
        out[n++] = Toward(p, v);
        out[n++] = Toward(q, v);
        out[n++] = q;
      }
      p = q;
    }
    return n;
  }

 private:
  // In a box 2000 high with its top at 0, U(.749) is 251. At adjust 2700 it moves by T(-251 * 0.5)
  // = -125 to 126, close to the 124 that the box column y(.062) gives. The difference is taken in
  // 64 bits so that it cannot overflow.
  int32_t Blend(int32_t v, int32_t edge) const {
    if (v_ != Variant::Blend) return v;
    return Sum(v, T(static_cast<double>(int64_t{edge} - v) * s_));
  }
  static int32_t Toward(int32_t a, int32_t corner) { return T(a + static_cast<double>(int64_t{corner} - a) * 0.56); }
  static FigPoint Toward(FigPoint a, FigPoint corner) { return {Toward(a.x, corner.x), Toward(a.y, corner.y)}; }

  const CFigureBuilder& b_;
  Variant v_;
  bool horizontal_;
  double s_ = 1.0;
};

}  // namespace

int CFigureBuilder::EmitScrollFigures(int variant, bool horizontal) {
  // Has to come before the loop, because Value reads the builder's sizes while the figures are
  // built.
  ComputeShapeSize();
  if (!writer->BeginGroup()) return 0;
  // Set only once BeginGroup has succeeded, so the flag never claims a group that was not opened.
  outerGroupOpen = 1;
  Evaluator eval(*this, static_cast<Variant>(variant), horizontal);
  const Figure* figures = horizontal ? kHorizontal : kVertical;
  FigPoint work[34] = {};
  for (int i = 0; i < 5; ++i) {
    int32_t n = eval.Build(figures[i], work);
    writer->color = lineColour;
    FinishGeneratorPoints(*this, work, n, true);
    if (writer->recordMark == 0) SetInvisibleLine();
    // The writer is given the address of the local array, which the next pass overwrites, so each
    // figure is emitted before the next is built.
    writer->points = work;
    writer->pointCount = static_cast<uint32_t>(n);
    writer->closure = 0;
    // The second and fifth vertical figures and the first and fourth horizontal ones take the
    // shaded colour. A failure stops the loop, leaving the remaining figures out.
    if (!EmitFilledOutline(&CFigureWriter::EmitBezier, figures[i].darker ? ShadeColor(fillColour, -2) : fillColour, false))
      return 0;
  }
  return EndOuterGroup(false);
}

// Both directions share this box, since without rolls they look the same. It is sent as an open
// polyline, so the first corner is repeated as a fifth point to draw the left side.
int CFigureBuilder::EmitScrollPlain() {
  FigPoint* box = pointBufferA;
  box[0] = {bounds.left, bounds.top};
  box[1] = {bounds.right, bounds.top};
  box[2] = {bounds.right, bounds.bottom};
  box[3] = {bounds.left, bounds.bottom};
  box[4] = box[0];
  FinishGeneratorPoints(*this, box, 5, false);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = box;
  writer->pointCount = 5;
  writer->closure = 0;
  return EmitFilledOutline(&CFigureWriter::EmitPolyline, fillColour, false);
}

int CFigureBuilder::EmitVerticalScroll() { return EmitScroll(false); }
int CFigureBuilder::EmitHorizontalScroll() { return EmitScroll(true); }
int CFigureBuilder::EmitVerticalScrollPlain() { return EmitScrollPlain(); }
// The entry points that name a variant don't look at adjust to choose it, and they skip the
// PrepareEmit call and pointCount reset that EmitScroll does first.
int CFigureBuilder::EmitVerticalScrollAt5400() { return EmitScrollFigures(static_cast<int>(Variant::At5400), false); }
int CFigureBuilder::EmitVerticalScrollBlend() { return EmitScrollFigures(static_cast<int>(Variant::Blend), false); }
int CFigureBuilder::EmitVerticalScrollDefault() { return EmitScrollFigures(static_cast<int>(Variant::Default), false); }
int CFigureBuilder::EmitHorizontalScrollPlain() { return EmitScrollPlain(); }
int CFigureBuilder::EmitHorizontalScrollAt5400() { return EmitScrollFigures(static_cast<int>(Variant::At5400), true); }
int CFigureBuilder::EmitHorizontalScrollBlend() { return EmitScrollFigures(static_cast<int>(Variant::Blend), true); }
int CFigureBuilder::EmitHorizontalScrollDefault() { return EmitScrollFigures(static_cast<int>(Variant::Default), true); }

int CFigureBuilder::EmitScroll(bool horizontal) {
  PrepareEmit();
  writer->pointCount = 0;
  int32_t a = adjust[0];
  if (a == 0) return EmitScrollPlain();
  // INT_MAX marks a missing adjust value and must be sorted out before Blend, where it would give
  // a share of about -397682 and throw the points far outside the box.
  Variant v = a == INT_MAX ? Variant::Default : a == 5400 ? Variant::At5400 : Variant::Blend;
  return EmitScrollFigures(static_cast<int>(v), horizontal);
}

// Any type other than 97 and 98 returns 0 before anything is prepared or emitted. The caller
// cannot tell this from a failed emit, which also gives 0.
int CFigureBuilder::BuildScroll(uint32_t shapeType) {
  if (shapeType == 97) return EmitVerticalScroll();
  if (shapeType == 98) return EmitHorizontalScroll();
  return 0;
}

}  // namespace figbuild
