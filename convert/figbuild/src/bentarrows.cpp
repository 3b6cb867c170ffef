// Block arrows that bend or curve: the left-up and bent-up arrows, the bent arrow (a Bezier
// path), the circular arrow (flattened arcs) and the four curved arrows (a darker back band and
// the front band with the head, both Bezier paths).
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::kHalfGeo;
using kit::P;
using kit::Tr;

namespace {

using Box = kit::BlockBox;

// 16.16 degrees as 1/64 degree, a negative value a turn further.
uint16_t Sixtyfourths(int32_t v) {
  int32_t a = v / 1024;
  return static_cast<uint16_t>(a < 0 ? a + 23040 : a);
}

}  // namespace

int CFigureBuilder::BuildBentUpArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  Box a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, W = a.W, H = a.H;
  const double g1 = adjust[0], g2 = adjust[1], g3 = adjust[2];
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  auto put = [&](double x, double y) { p[n++] = P(x, y); };
  if (shapeCode == 1426) {
    const double e = g1 - g2 + 21600, v = T + a.y(g3), o = 21600 - g1;
    const double ex = L + a.x(e), q = L + a.x(g2), r = L + a.x(g3), s = T + a.y(g2), u = T + std::trunc(H * e * kGeo);
    put(ex, v), put(L + a.x(g1), v), put(R - std::trunc(o * W * kHalfGeo), T), put(R, v), put(q, v), put(q, s);
    put(r, s), put(r, B), put(L, B - std::trunc(H * o * kHalfGeo)), put(r, T + a.y(g1)), put(r, u), put(ex, u);
    put(ex, v);
  } else {
    const double o = 21600 - g1, half = o / 2;
    const double h = B - std::trunc(H * ((g2 - (half + g1)) * (21600 - g3) / half) * kGeo);
    const double e = L + a.x(g1 - g2 + 21600), w = T + a.y(g3), f = L + a.x(g2);
    put(L, B), put(L, h), put(e, h), put(e, w), put(L + a.x(g1), w), put(R - std::trunc(o * W * kHalfGeo), T);
    put(R, w), put(f, w), put(f, B), put(L, B);
  }
  kit::Turn(*this, p, n, a.extra, true);
  return EmitClosedPath(p, &n);
}

int CFigureBuilder::BuildBentArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  Box a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, W = a.W, H = a.H;
  const double e = T + std::trunc(H * 0.2814351851851852), g = T + std::trunc(H * 0.5628703703703704);
  const double c = L + a.x(adjust[0]), l = a.y(adjust[1]), m = L + std::trunc(W * (6079.0 - adjust[1]) / 10800);
  const double xy[28][2] = {{R, e}, {R, e}, {c, g}, {c, g}, {c, g}, {c, g - l}, {c, g - l}, {c, g - l},
                            {m, g - l}, {m, g}, {m, g}, {m, B}, {m, B}, {m, B}, {L, B}, {L, B},
                            {L, B}, {L, g}, {L, g}, {L, T + l}, {c, T + l}, {c, T + l}, {c, T + l}, {c, T},
                            {c, T}, {c, T}, {R, e}, {R, e}};
  FigPoint* p = pointBufferA;
  for (int i = 0; i < 28; ++i) p[i] = P(xy[i][0], xy[i][1]);
  return EmitBezierPath(p, 28, 0, fillColour);
}

int CFigureBuilder::BuildCircularArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  Box a(*this);
  const double L = a.L, T = a.T;
  const double W = a.W, H = a.H, aw = std::fabs(W), ah = std::fabs(H);
  const FigPoint c = P(L + std::trunc(W * 0.5), T + std::trunc(H * 0.5));
  const uint16_t a0 = Sixtyfourths(adjust[0]), a1 = Sixtyfourths(adjust[1]);
  const double g3 = adjust[2], j = 10800 - g3;
  FigPoint* out = pointBufferA;
  FigPoint* spare = pointBufferB;
  int32_t n = 0;
  // One arc of the outline, its angles refitted to the ellipse when the box is not square.
  auto arc = [&](uint16_t start, uint16_t end, double rx, double ry, FigPoint* to, int32_t* count) {
    int32_t x = Tr(rx), y = Tr(ry);
    if (aw != ah) FitArcAnglesToEllipse(c.x, c.y, &start, &end, x, y);
    return AppendArcPoints(count, to, kPointBuffer - 2, c, start, end, x, y);
  };
  auto lastOf = [&](uint16_t start, uint16_t end, double rx, double ry) {
    int32_t m = 0;
    if (!arc(start, end, rx, ry, spare, &m) || m < 1 || n >= kPointBuffer - 2) return false;
    out[n++] = spare[m - 1];
    return true;
  };
  const double s = (g3 - 10800) * kGeo + 0.38, z = (g3 - 10800) * kGeo + 0.5;
  const auto tipEnd = static_cast<uint16_t>(a1 + Tr(j * 0.0032407407407407406 + 10) * 64);
  const double tipX = std::trunc(aw * 0.5 - j * aw * kHalfGeo) + std::trunc(j * aw / 86400);
  const double tipY = std::trunc(ah * 0.5 - j * ah * kHalfGeo) + std::trunc(j * ah / 86400);
  bool ok = arc(a0, a1, std::trunc(aw * 0.5), std::trunc(ah * 0.5), out, &n) &&
            lastOf(a0, a1, std::trunc(aw * 0.62), std::trunc(ah * 0.62)) && lastOf(a0, tipEnd, tipX, tipY) &&
            lastOf(a0, a1, std::trunc(s * aw), std::trunc(s * ah));
  int32_t inner = 0;
  ok = ok && arc(a0, a1, std::trunc(z * aw), std::trunc(z * ah), spare, &inner) && n + inner + 1 <= kPointBuffer;
  if (!ok) return FinishFailed();
  for (int32_t i = inner - 1; i >= 0; --i) out[n++] = spare[i];
  out[n++] = out[0];
  for (int32_t i = 0; i < n; ++i) {
    if (flipFlags & 1) out[i].x = Tr(2.0 * c.x - out[i].x);
    if (flipFlags & 2) out[i].y = Tr(2.0 * c.y - out[i].y);
  }
  kit::Turn(*this, out, n, a.extra, true);
  return EmitClosedPath(out, &n);
}

int32_t CFigureBuilder::CurvedArrowEllipseY(double w, double h, double k, int variant) const {
  const double L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  const double g1 = adjust[0], g3 = adjust[2];
  double m = 0, s = 0, r = 0, d = 0;
  bool mirrored = false;
  if (variant == 1 || variant == 2) {
    m = B - h * (21600 - g1) * kHalfGeo;
    s = (m - (k / 2 + T)) / 2;
    m -= s;
    const double x3 = std::trunc(g3 * w * kGeo);
    r = variant == 1 ? std::fabs(R - L - x3) : std::fabs(x3);
    d = std::sqrt(s * s * (1 - r * r / (w * w)));
    mirrored = (flipFlags & 2) != 0;
  } else {
    m = R - (21600 - g1) * w * kHalfGeo;
    s = (m - (k / 2 + L)) / 2;
    m -= s;
    const double y3 = std::trunc(g3 * h * kGeo);
    r = variant == 3 ? std::fabs(y3) : std::fabs(T + y3 - B);
    d = std::sqrt(s * s * (1 - r * r / (h * h)));
    mirrored = (flipFlags & 1) != 0;
  }
  const int64_t base = Tr(m), off = Tr(d);
  const int64_t v = mirrored ? base - off : base + off;
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

int CFigureBuilder::BuildCurvedArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  Box a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, W = a.W, H = a.H;
  const double g1 = adjust[0], g2 = adjust[1], g3 = adjust[2];
  const bool horizontal = shapeCode == 1634 || shapeCode == 1650;
  const double D = horizontal ? H : W;
  const double b = (21600 - g1) * D;
  const double k = (g2 - 21600) * D / 10800 + b * kGeo;
  const double e0 = std::trunc(k * 0.5), t = std::trunc(k);
  const double far = horizontal ? B : R, near = horizontal ? T : L;
  const double e = static_cast<double>(Tr(far - std::trunc(b * kHalfGeo) - e0 - near) / 2);
  const double h = std::trunc(b * kGeo * 0.5);
  const int variant = shapeCode == 1634 ? 1 : shapeCode == 1650 ? 2 : shapeCode == 1666 ? 3 : 4;
  const double c = CurvedArrowEllipseY(W, H, k, variant);
  FigPoint* back = pointBufferA;
  FigPoint* front = pointBufferB;
  int32_t nb = 0, nf = 0;
  auto putB = [&](double x, double y) { back[nb++] = P(x, y); };
  auto putF = [&](double x, double y, int times = 1) {
    for (int i = 0; i < times; ++i) front[nf++] = P(x, y);
  };
  // The back band in the box's own orientation; the vertical arrows swap the axes.
  if (horizontal) {
    const double s = shapeCode == 1634 ? R : L, o = shapeCode == 1634 ? L : R;
    putB(s, T), putB(s, T), putB(s, T + t), putB(s, T + t), putB(s, T + t), putB(o, T + t), putB(o, T + e + t);
    putB(o, T + e + t), putB(o, T + e), putB(o, T + e), putB(o, T), putB(s, T), putB(s, T);
    const double w = B - std::trunc(b * kHalfGeo), p = w + e0 - t - T - e, q = w - e0 - T - e;
    const double v = shapeCode == 1634 ? R - a.x(21600 - g3) : L + a.x(g3);
    const double share = shapeCode == 1634 ? g3 : 21600 - g3;
    putF(s, w, 2), putF(v, c + h, 3), putF(v, c + e0, 3), putF(o, T + e + t + std::trunc(share * p * kGeo));
    putF(o, T + e + t, 2), putF(o, T + e, 2), putF(o, T + e + std::trunc(share * q * kGeo));
    putF(v, c - e0, 3), putF(v, c - h, 3), putF(s, w, 2);
  } else {
    const double s = shapeCode == 1666 ? T : B, o = shapeCode == 1666 ? B : T;
    putB(L, s), putB(L, s), putB(L + t, s), putB(L + t, s), putB(L + t, s), putB(L + t, o), putB(L + t + e, o);
    putB(L + t + e, o), putB(L + e, o), putB(L + e, o), putB(L, o), putB(L, s), putB(L, s);
    const double w = R - std::trunc(b * kHalfGeo), p = w + e0 - t - L - e, q = w - e0 - L - e;
    const double u = shapeCode == 1666 ? T + a.y(g3) : B - a.y(21600 - g3);
    const double share = shapeCode == 1666 ? 21600 - g3 : g3;
    putF(w, s, 2), putF(c + h, u, 3), putF(c + e0, u, 3), putF(t + e + L + std::trunc(share * p * kGeo), o);
    putF(t + e + L, o, 2), putF(e + L, o, 2), putF(e + L + std::trunc(share * q * kGeo), o);
    putF(c - e0, u, 3), putF(c - h, u, 3), putF(w, s, 2);
  }
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const uint32_t fill = fillColour;
  FillEffectsStash stash;
  auto emitBack = [&] {
    StashFillEffects(&stash, 0);
    int ok = EmitBezierPath(back, static_cast<uint16_t>(nb), 0, ShadeColor(fill, -2));
    StashFillEffects(&stash, 1);
    return ok;
  };
  auto emitFront = [&] { return EmitBezierPath(front, static_cast<uint16_t>(nf), 0, fill); };
  const bool backFirst = shapeCode == 1634 || shapeCode == 1682;
  int ok = backFirst ? emitBack() && emitFront() : emitFront() && emitBack();
  if (!ok) return FinishFailed();
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

}  // namespace figbuild
