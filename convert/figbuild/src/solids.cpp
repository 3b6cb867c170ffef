// Box shapes that imitate a lit solid (cube, bevel, can: faces shaded lighter or darker), the
// folded corner (a page with a darker turned-down corner) and the plaque (concave corners).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::P;
using kit::Tr;

namespace {

// Holds the shape's box as doubles, from which the generators derive their corner points. It has
// to be built after PrepareEmit, because that call converts bounds in place and earlier values
// would be in the source's units. W and H are absolute, so a box given right to left still has a
// positive size while L and R keep their order. Members initialise in declaration order, so W and
// H may rely on the four edges.
struct Sizes {
  double L, T, R, B, W, H;
  explicit Sizes(const CFigureBuilder& b)
      : L(b.bounds.left), T(b.bounds.top), R(b.bounds.right), B(b.bounds.bottom), W(std::fabs(R - L)), H(std::fabs(B - T)) {}
};

// One four-cornered face before turning and mirroring. Positive steps lighten the fill, negative
// ones darken it and 0 leaves it alone; ShadeColor moves a channel by 17 per step.
struct Face {
  int16_t steps;
  FigPoint p[4];
};

}  // namespace

// Draws the faces in order inside one group, each shaded by its steps when the shape is
// filled; only the last face keeps the shape's pattern or gradient. A failed face leaves the
// fill colour and the fill effects as the shape had them.
static int DrawFaces(CFigureBuilder& b, const Face* faces, int count, FigPoint* work) {
  if (!b.writer->BeginGroup()) return 0;
  b.outerGroupOpen = 1;
  const uint32_t fill = b.fillColour;
  CFigureBuilder::FillEffectsStash stash;
  bool stashed = false;
  for (int i = 0; i < count; ++i) {
    for (int k = 0; k < 4; ++k) work[k] = faces[i].p[k];
    work[4] = work[0];
    // Reset for each face, since EmitClosedPath lowers the count when neighbouring points
    // coincide, as they do when the depth is 0.
    int32_t n = 5;
    kit::Turn(b, work, n, 0, true);
    b.FlipPoints(n, work);
    // Takes pattern and gradient away before the first face and returns them just before the last
    // one, so the faces in between are plain shaded colours.
    if (i == 0) b.StashFillEffects(&stash, 0), stashed = true;
    if (i == count - 1) b.StashFillEffects(&stash, 1), stashed = false;
    if (b.filled) b.fillColour = CFigureBuilder::ShadeColor(fill, faces[i].steps);
    // Needed on each pass: PrepareFillAttributes leaves the fill colour in writer->color after the
    // previous face.
    b.writer->color = b.lineColour;
    int ok = b.EmitClosedPath(work, &n);
    b.fillColour = fill;
    if (!ok) {
      // EmitClosedPath has already closed the open containers on failure, so just the stashed
      // effects are left to give back.
      if (stashed) b.StashFillEffects(&stash, 1);
      return 0;
    }
  }
  if (stashed) b.StashFillEffects(&stash, 1);
  return kit::EndGroup(b);
}

int CFigureBuilder::BuildCube() {
  PrepareEmit();
  const Sizes s(*this);
  // The depth is taken from the shorter side. With a box from 0 to 100 both ways and d = 25, the
  // front face spans 0 to 75 across and 25 to 100 down.
  const double d = std::trunc(std::min(s.W, s.H) * kGeo * adjust[0]);
  const double L = s.L, T = s.T, R = s.R, B = s.B;
  const Face faces[3] = {
      {1, {P(L + d, T), P(R, T), P(R - d, T + d), P(L, T + d)}},
      {-2, {P(R - d, T + d), P(R, T), P(R, B - d), P(R - d, B)}},
      {0, {P(L, T + d), P(R - d, T + d), P(R - d, B), P(L, B)}},
  };
  // At 21600 the front face is dropped. The side face is then the last one drawn and takes over
  // the pattern or gradient.
  return DrawFaces(*this, faces, adjust[0] == 21600 ? 2 : 3, pointBufferA) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildBevel() {
  PrepareEmit();
  const Sizes s(*this);
  const double d = std::trunc(std::min(s.W, s.H) * kGeo * adjust[0]);
  const double L = s.L, T = s.T, R = s.R, B = s.B;
  const Face faces[5] = {
      {1, {P(L, T), P(R, T), P(R - d, T + d), P(L + d, T + d)}},
      {-4, {P(R - d, T + d), P(R, T), P(R, B), P(R - d, B - d)}},
      {-2, {P(L + d, B - d), P(R - d, B - d), P(R, B), P(L, B)}},
      {2, {P(L, T), P(L + d, T + d), P(L + d, B - d), P(L, B)}},
      {0, {P(L + d, T + d), P(R - d, T + d), P(R - d, B - d), P(L + d, B - d)}},
  };
  // In a box that is square to within one unit, 10800 leaves out the centre. The left face then
  // comes last and keeps the pattern or gradient.
  const bool noCentre = std::fabs(s.W - s.H) <= 1 && adjust[0] == 10800;
  return DrawFaces(*this, faces, noCentre ? 4 : 5, pointBufferA) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildCan() {
  PrepareEmit();
  const Sizes s(*this);
  // Halves whole units and drops the remainder: edges 10 and 111 give rx = 50 and cx = 60. The
  // centre uses the signed difference, so it also falls inside a box whose edges are swapped.
  const auto rx = static_cast<int32_t>(static_cast<int64_t>(s.W) / 2);
  const int32_t ry = Tr(s.H * kGeo * adjust[0] * 0.5);
  const double cx = s.L + static_cast<double>(static_cast<int64_t>(s.R - s.L) / 2);
  const FigPoint top = P(cx, s.T + ry), bottom = P(cx, s.B - ry);
  FigPoint* lid = pointBufferA;
  FigPoint* body = pointBufferB;
  int32_t nl = 0, nb = 0;
  FigPoint spare[300];
  // The arcs get kRoom - 1 as their capacity, which keeps a slot free for the closing point added
  // below.
  constexpr int32_t kRoom = 700;
  bool ok = AppendArcPoints(&nl, lid, kRoom - 1, top, 0, 23040, rx, ry) && nl > 0;
  // Both arcs cover the same span, 0 to 11520. Taking the first in reverse lets the outline run
  // one way along the lid and back along the bottom instead of crossing itself.
  ok = ok && kit::AppendReversedArc(*this, &nb, body, kRoom - 1, spare, top, 0, 11520, rx, ry) &&
       AppendArcPoints(&nb, body, kRoom - 1, bottom, 0, 11520, rx, ry) && nb > 0;
  if (!ok) return FinishFailed();
  lid[nl++] = lid[0];
  body[nb++] = body[0];
  // The group is opened after both outlines exist, so a failed arc leaves no container behind.
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const uint32_t fill = fillColour;
  FillEffectsStash stash;
  const struct {
    FigPoint* p;
    int32_t n;
    int16_t steps;
  } faces[2] = {{lid, nl, 1}, {body, nb, 0}};
  for (int i = 0; i < 2; ++i) {
    int32_t n = faces[i].n;
    kit::Turn(*this, faces[i].p, n, 0, true);
    FlipPoints(n, faces[i].p);
    StashFillEffects(&stash, i == 0 ? 0 : 1);
    if (filled) fillColour = ShadeColor(fill, faces[i].steps);
    writer->color = lineColour;
    int drawn = EmitClosedPath(faces[i].p, &n);
    fillColour = fill;
    if (!drawn) {
      // For the body the effects were already restored before drawing, so just a failed lid has to
      // return them.
      if (i == 0) StashFillEffects(&stash, 1);
      return 0;
    }
  }
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildFoldedCorner() {
  PrepareEmit();
  const Sizes s(*this);
  const double L = s.L, T = s.T, R = s.R, B = s.B, g1 = adjust[0];
  const double gh = s.H * kGeo, mw = s.W * kGeo;
  const double G = T + std::trunc(g1 * gh), A = L + std::trunc(g1 * mw);
  const double Wf = s.W - g1 * mw, Hf = s.H - g1 * gh;
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  FigPoint* page = pointBufferA;
  page[0] = P(L, T), page[1] = P(R, T), page[2] = P(R, G), page[3] = P(A, B), page[4] = P(L, B), page[5] = page[0];
  int32_t n = 6;
  kit::Turn(*this, page, n, 0, true);
  FlipPoints(n, page);
  writer->color = lineColour;
  if (!EmitClosedPath(page, &n)) return 0;
  // Places the inner tip of the fold as a fraction of what remains beside the cut. With Wf = 200,
  // J lies 144 units left of R.
  const double J = R - std::trunc(Wf * 0.7200046080294914), I = B - std::trunc(Hf * 0.9399998120000376);
  FigPoint* fold = pointBufferB;
  const FigPoint rg = P(R, G), ab = P(A, B), ji = P(J, I);
  // Ten points make three Bezier segments. The first two have their handles on their end points
  // and so are straight, from rg to ab and from ab to ji; the third curves back to rg.
  fold[0] = rg, fold[1] = rg, fold[2] = ab, fold[3] = ab, fold[4] = ab, fold[5] = ji, fold[6] = ji;
  fold[7] = P(J + std::trunc(Wf * 0.04), I + std::trunc(Hf * 0.2));
  fold[8] = P(R - std::trunc(Wf * 0.14), G + std::trunc(Hf * 0.16));
  fold[9] = rg;
  kit::ReadyBezier(*this, fold, 10, false);
  // The corner keeps its darker plain fill once drawn; a failed one gives the shape's back.
  const uint32_t fill = fillColour;
  FillEffectsStash stash;
  // Gives back colour and effects under the same test that stashed them, because an unfilled shape
  // has nothing in the stash.
  auto fail = [&] {
    if (filled) fillColour = fill, StashFillEffects(&stash, 1);
    return FinishFailed();
  };
  if (filled) {
    StashFillEffects(&stash, 0);
    fillColour = ShadeColor(fill, -3);
    if (!writer->BeginFillGroup()) return fail();
    fillGroupOpen = 1;
  }
  writer->color = lineColour;
  writer->points = fold;
  writer->pointCount = 10;
  if (!writer->EmitBezier()) return fail();
  if (filled) {
    if (!PrepareFillAttributes() || !writer->EndFillGroup()) return fail();
    fillGroupOpen = 0;
  }
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildPlaque() {
  PrepareEmit();
  const Sizes s(*this);
  const double L = s.L, T = s.T, R = s.R, B = s.B;
  // Radius of the corner arcs, from the shorter side. An adjust value of 0 takes the plain
  // rectangle branch below instead of asking for arcs of no size.
  const int32_t d = Tr(std::trunc(std::min(s.W, s.H) * kGeo * adjust[0]));
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  if (adjust[0] != 0) {
    FigPoint spare[300];
    const struct {
      // Each corner is the centre of its own quarter arc, 5760 out of 23040. The straight edges
      // come from joining the end of one arc to the start of the next.
      double x, y;
      uint16_t from, to;
    } corners[4] = {{L, T, 0, 5760}, {R, T, 5760, 11520}, {R, B, 11520, 17280}, {L, B, 17280, 23040}};
    for (const auto& c : corners)
      if (!kit::AppendReversedArc(*this, &n, p, 700, spare, P(c.x, c.y), c.from, c.to, d, d)) return FinishFailed();
    if (n == 0) return FinishFailed();
  } else {
    p[0] = P(L, T), p[1] = P(R, T), p[2] = P(R, B), p[3] = P(L, B);
    n = 4;
  }
  p[n] = p[0];
  ++n;
  kit::Turn(*this, p, n, 0, true);
  FlipPoints(n, p);
  writer->color = lineColour;
  return EmitClosedPath(p, &n);
}

}  // namespace figbuild
