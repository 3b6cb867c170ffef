// Brackets and braces: open lines of quarter arcs, in pairs around the box or single, with a
// fill region behind them whose edge is invisible; the singles carry line ends.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::P;
using kit::Tr;

namespace {

constexpr int32_t kRoom = 2500;  // eight arcs of at most 255 points and the closing one

// A quarter arc by its centre and its angles at 64 to the degree. A reversed arc is walked from
// its end angle back to its start, which the inward bends of a brace need for the line to stay
// continuous.
struct Arc {
  double x, y;
  uint16_t from, to;
  bool reversed;
};

constexpr uint16_t k90 = 5760, k180 = 11520, k270 = 17280, k360 = 23040;

// Appends behind the *n points already in the list, so a second call continues the same outline.
// One slot of kRoom is held back for the closing point. Reversed arcs are also handed
// pointBufferB, so the list must not live there.
int AppendArcs(CFigureBuilder& b, const Arc* arcs, int count, int32_t rx, int32_t ry, FigPoint* list, int32_t* n) {
  for (int i = 0; i < count; ++i) {
    const Arc& a = arcs[i];
    int ok = a.reversed ? kit::AppendReversedArc(b, n, list, kRoom - 1, b.pointBufferB, P(a.x, a.y), a.from, a.to, rx, ry)
                        : b.AppendArcPoints(n, list, kRoom - 1, P(a.x, a.y), a.from, a.to, rx, ry);
    if (!ok) return 0;
  }
  return 1;
}

// The fill region behind the open lines: a closed copy drawn with an invisible edge.
int FillBehind(CFigureBuilder& b, const FigPoint* list, int32_t n, FigPoint* copy) {
  // The copy needs room for n + 1 points and n must be at least 1. The list itself stays open,
  // because the visible line is drawn from it afterwards.
  std::copy(list, list + n, copy);
  copy[n] = list[0];
  int32_t m = n + 1;
  b.writer->recordMark = 0;
  int ok = b.EmitClosedPath(copy, &m);
  // Runs whether or not the path was emitted, so that the line drawn next does not inherit the
  // zero recordMark set for the fill.
  kit::RestoreLineSettings(b);
  return ok;
}

// Duplicates are removed in place, but n is a local copy: the caller's count is not updated and
// may be too large for p afterwards.
int OpenLine(CFigureBuilder& b, FigPoint* p, int32_t n) {
  CFigureBuilder::RemoveDuplicatePoints(p, &n);
  b.writer->points = p;
  b.writer->pointCount = static_cast<uint32_t>(n);
  b.writer->color = b.lineColour;
  if (b.writer->recordMark == 0) b.SetInvisibleLine();
  b.writer->closure = 0;
  if (b.writer->EmitPolyline()) return 1;
  b.failed = 1;
  return 0;
}

}  // namespace

// Both pairs: the left and the right part built into one list, turned and flipped together.
static int BuildPair(CFigureBuilder& b, bool braces) {
  b.PrepareEmit();
  const double L = b.bounds.left, T = b.bounds.top, R = b.bounds.right, B = b.bounds.bottom;
  const double W = std::fabs(R - L), H = std::fabs(B - T);
  if (!b.writer->BeginGroup()) return 0;
  b.outerGroupOpen = 1;
  FigPoint* list = b.pointBufferA;
  // pointBufferA is divided into four lists of kRoom points, so it has to hold 10000 points for a
  // pair.
  FigPoint* left = list + kRoom;
  FigPoint* right = left + kRoom;
  FigPoint* copy = right + kRoom;
  int32_t n = 0, nl = 0;
  const int32_t g1 = b.adjust[0];
  if (g1 != 0) {
    const double q = std::trunc(std::min(W, H) * kGeo * g1);
    // The middle is found from whole units, rounding down: a height of 101 puts it 50 below the
    // top.
    const double mid = T + static_cast<double>(static_cast<int64_t>(H) / 2);
    // The left part runs upwards and the right part downwards, so that together they go clockwise
    // round the box and closing the list gives the fill region. For a box of 100 by 200 with q =
    // 10, the left bracket passes (10, 200), (0, 190), (0, 10) and (10, 0), and the right one
    // starts at (90, 0).
    const Arc bracketL[2] = {{L + q, B - q, k90, k180, false}, {L + q, T + q, k180, k270, false}};
    const Arc bracketR[2] = {{R - q, T + q, k270, k360, false}, {R - q, B - q, 0, k90, false}};
    // The brace's stem stands at L + q and its point at L. With L = 0, T = 0, B = 200 and q = 10
    // the line passes (20, 200), (10, 190), (10, 110), (0, 100), (10, 90), (10, 10) and (20, 0).
    // The two middle arcs are reversed to make that path continuous.
    const Arc braceL[4] = {{L + 2 * q, B - q, k90, k180, false}, {L, mid + q, k270, k360, true},
                           {L, mid - q, 0, k90, true}, {L + 2 * q, T + q, k180, k270, false}};
    const Arc braceR[4] = {{R - 2 * q, T + q, k270, k360, false}, {R, mid - q, k90, k180, true},
                           {R, mid + q, k180, k270, true}, {R - 2 * q, B - q, 0, k90, false}};
    const int32_t r = Tr(q);
    if (!AppendArcs(b, braces ? braceL : bracketL, braces ? 4 : 2, r, r, list, &n)) return 0;
    // Remembers where the left part ends, so that the list can be split again once it has been
    // turned and flipped as a whole.
    nl = n;
    if (!AppendArcs(b, braces ? braceR : bracketR, braces ? 4 : 2, r, r, list, &n)) return 0;
  } else {
    // Without rounding the pair is just the two upright sides. Points 0 and 1 are the left side
    // and points 2 and 3 the right one, which is why the loop below steps by two.
    list[0] = P(L, B), list[1] = P(L, T), list[2] = P(R, T), list[3] = P(R, B), list[4] = list[0];
    n = 5;
  }
  kit::Turn(b, list, n, 0, true);
  b.FlipPoints(n, list);
  std::copy(list, list + n, left);
  // The square list already ends with its first point, so 4 is passed and FillBehind adds the
  // closing point itself.
  if (b.filled && !FillBehind(b, list, g1 != 0 ? n : 4, copy)) return 0;
  if (g1 == 0) {
    for (int part = 0; part < 2; ++part) {
      b.writer->points = list + 2 * part;
      b.writer->pointCount = 2;
      b.writer->color = b.lineColour;
      if (b.writer->recordMark == 0) b.SetInvisibleLine();
      b.writer->closure = 0;
      if (!b.writer->EmitLine()) return b.failed = 1, 0;
    }
  } else {
    // The right part gets its own list before OpenLine removes duplicates from the left part in
    // place.
    std::copy(left + nl, left + n, right);
    if (!OpenLine(b, left, nl) || !OpenLine(b, right, n - nl)) return 0;
  }
  return kit::EndGroup(b);
}

int CFigureBuilder::BuildBracketPair() { return BuildPair(*this, false) ? 1 : FinishFailed(); }
int CFigureBuilder::BuildBracePair() { return BuildPair(*this, true) ? 1 : FinishFailed(); }

// The singles: one outline from two arcs (brackets) or four (braces), kind 85 to 88.
static int BuildSingle(CFigureBuilder& b, int kind) {
  b.lineWidthPoints = b.lineWidth * (1.0 / 127) * 0.01;
  b.PrepareEmit();
  const double L = b.bounds.left, T = b.bounds.top, R = b.bounds.right, B = b.bounds.bottom;
  const double W = std::fabs(R - L), H = std::fabs(B - T);
  const bool decorated = b.startArrow != 0 || b.endArrow != 0;
  // A group is needed when more than the bare line is emitted, that is with a fill or line ends. A
  // plain bracket or brace goes out ungrouped.
  if (b.filled || decorated) {
    if (!b.writer->BeginGroup()) return 0;
    b.outerGroupOpen = 1;
  }
  FigPoint* list = b.pointBufferA;
  FigPoint* copy = list + kRoom;
  FigPoint* ends = copy + kRoom;
  int32_t n = 0;
  const int32_t g1 = b.adjust[0];
  int ok = 0;
  if (kind == 85 || kind == 86) {
    // A single bracket uses the full width as its horizontal radius, with the arc centres on the
    // open side; the adjust value affects just the vertical radius.
    const double ry = std::trunc(H * kGeo * g1);
    const Arc left[2] = {{R, B - ry, k90, k180, false}, {R, T + ry, k180, k270, false}};
    const Arc right[2] = {{L, T + ry, k270, k360, false}, {L, B - ry, 0, k90, false}};
    ok = AppendArcs(b, kind == 85 ? left : right, 2, Tr(W), Tr(ry), list, &n);
  } else {
    const double unit = H * kGeo;
    // adjust[1] places the point along the height and t is the vertical radius around it. With T =
    // 0, B = 200, W = 40, t = 10 and m = 100, the left brace passes (40, 200), (20, 190), (20,
    // 110), (0, 100), (20, 90), (20, 10) and (40, 0).
    const double t = std::trunc(g1 * unit), m = T + b.adjust[1] * unit;
    const double lo = std::trunc(m + t), hi = std::trunc(m - t);
    const Arc left[4] = {{R, B - t, k90, k180, false}, {L, lo, k270, k360, true}, {L, hi, 0, k90, true},
                         {R, T + t, k180, k270, false}};
    const Arc right[4] = {{L, B - t, 0, k90, true}, {R, lo, k180, k270, false}, {R, hi, k90, k180, false},
                          {L, T + t, k270, k360, true}};
    ok = AppendArcs(b, kind == 87 ? left : right, 4, static_cast<int32_t>(static_cast<int64_t>(W) / 2), Tr(t), list, &n);
  }
  // An empty list must stop here, because FillBehind reads its first point.
  if (!ok || n == 0) return 0;
  kit::Turn(b, list, n, 0, true);
  b.FlipPoints(n, list);
  if (b.filled && !FillBehind(b, list, n, copy)) return 0;
  // Done here as well as in OpenLine because this call updates n, and the line ends below need the
  // count that matches the shortened list.
  CFigureBuilder::RemoveDuplicatePoints(list, &n);
  if (!OpenLine(b, list, n)) return 0;
  if (decorated) {
    // The line ends go from the top end of the outline to its bottom end.
    for (int32_t i = 0; i < n; ++i) ends[i] = kind == 86 ? list[i] : list[n - 1 - i];
    // Kind 86 is the one built from top to bottom; 85, 87 and 88 run upwards and are therefore
    // read backwards into ends.
    const int pointsKind = g1 != 0 ? 2 : 1;
    if (b.startArrow && !b.EmitLineEnds(ends, n, 0, pointsKind)) return 0;
    if (b.endArrow && !b.EmitLineEnds(ends, n, 1, pointsKind)) return 0;
  }
  return b.outerGroupOpen ? kit::EndGroup(b) : 1;
}

int CFigureBuilder::BuildLeftBracket() { return BuildSingle(*this, 85) ? 1 : FinishFailed(); }
int CFigureBuilder::BuildRightBracket() { return BuildSingle(*this, 86) ? 1 : FinishFailed(); }
int CFigureBuilder::BuildLeftBrace() { return BuildSingle(*this, 87) ? 1 : FinishFailed(); }
int CFigureBuilder::BuildRightBrace() { return BuildSingle(*this, 88) ? 1 : FinishFailed(); }

}  // namespace figbuild
