// Block arrows with straight edges: the simple and multi-way arrows, the striped arrow, the
// arrow callouts and the U-turn arrow, and the dispatch of every block arrow to its family.
#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"
#include "shapekit.h"

namespace figbuild {

using kit::kGeo;
using kit::P;
using kit::Tr;

namespace {

using ArrowBox = kit::BlockBox;

int Outline(CFigureBuilder& b, FigPoint* p, int32_t n, int16_t extra) {
  kit::Turn(b, p, n, extra, true);
  return b.EmitClosedPath(p, &n);
}

}  // namespace

int CFigureBuilder::BuildBlockArrow() {
  switch (shapeCode) {
    case 210: case 1058: case 1074: case 1090: return BuildSimpleArrow();
    case 242: case 882: case 1106: case 1122: case 1218: case 1506: case 2914: return BuildMultiArrow();
    case 1490: return BuildStripedArrow();
    case 1234: case 1250: case 1266: case 1282: case 1298: case 1314: case 1330: return BuildArrowCallout();
    case 1618: return BuildUturnArrow();
    case 1426: case 1442: return BuildBentUpArrow();
    case 1458: return BuildBentArrow();
    case 1586: return BuildCircularArrow();
    case 1634: case 1650: case 1666: case 1682: return BuildCurvedArrow();
    default: return 1;  // nothing to draw is no failure
  }
}

int CFigureBuilder::BuildSimpleArrow() {
  static const struct {
    int32_t code;
    int16_t xy[7][2];
  } kTables[] = {
      {210, {{500, 0}, {1000, 500}, {500, 1000}, {500, 762}, {0, 762}, {0, 238}, {500, 238}}},
      {1058, {{500, 0}, {0, 500}, {500, 1000}, {500, 762}, {1000, 762}, {1000, 238}, {500, 238}}},
      {1090, {{0, 500}, {500, 0}, {1000, 500}, {762, 500}, {762, 1000}, {238, 1000}, {238, 500}}},
      {1074, {{1000, 500}, {500, 1000}, {0, 500}, {238, 500}, {238, 0}, {762, 0}, {762, 500}}},
  };
  const int16_t(*table)[2] = nullptr;
  for (const auto& t : kTables)
    if (t.code == shapeCode) table = t.xy;
  if (!table) return 0;
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  ArrowBox a(*this);
  const int32_t L = a.L, T = a.T, R = a.R, B = a.B;
  // The table scales with the turned box as single-precision sizes.
  const double w = static_cast<float>(static_cast<double>(R) - L), h = static_cast<float>(static_cast<double>(B) - T);
  FigPoint* p = pointBufferA;
  for (int i = 0; i < 7; ++i) p[i] = P(L + std::trunc(w * (table[i][0] * kit::kMilli)), T + std::trunc(table[i][1] * kit::kMilli * h));
  const int32_t g1 = adjust[0], g2 = adjust[1];
  const double f = a.W * g2 * kGeo;
  auto setX = [&](std::initializer_list<int> at, double v) {
    for (int i : at) p[i].x = Tr(v);
  };
  auto setY = [&](std::initializer_list<int> at, double v) {
    for (int i : at) p[i].y = Tr(v);
  };
  switch (shapeCode) {
    case 210: case 1058:
      if (g1 != 10800) setX({0, 2, 3, 6}, a.W * g1 * kGeo + L);
      if (g2 != 5400) setY({5, 6}, a.H * g2 * kGeo + T), setY({3, 4}, B - a.H * g2 * kGeo);
      break;
    case 1090:
      setY({0, 2, 3, 6}, a.H * g1 * kGeo + T);
      if (g2 != 5400) setX({5, 6}, f + L), setX({3, 4}, R - f);
      break;
    default:
      if (g1 != 10800) setY({0, 2, 3, 6}, a.H * g1 * kGeo + T);
      if (g2 != 5400) setX({3, 4}, f + L), setX({5, 6}, R - f);
      break;
  }
  p[7] = p[0];
  return Outline(*this, p, 8, a.extra);
}

int CFigureBuilder::BuildMultiArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  ArrowBox a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, W = a.W, H = a.H, xm = a.xm, ym = a.ym;
  const int32_t g1 = adjust[0], g2 = adjust[1], g3 = adjust[2];
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  auto put = [&](double x, double y) { p[n++] = P(x, y); };
  switch (shapeCode) {
    case 242:
      put(L, T), put(L + a.x(g1), T), put(R, ym), put(L + a.x(g1), B), put(L, B), put(L, T);
      break;
    case 882:
      put(L, T), put(L + a.x(g1), T), put(R, ym), put(L + a.x(g1), B), put(L, B), put(R - a.x(g1), ym), put(L, T);
      break;
    case 1106: {
      const double s = a.x(g1), t = a.y(g2);
      put(L, ym), put(L + s, T), put(L + s, T + t), put(R - s, T + t), put(R - s, T), put(R, ym), put(R - s, B);
      put(R - s, B - t), put(L + s, B - t), put(L + s, B), put(L, ym);
      break;
    }
    case 1122: {
      const double s = a.x(g1), t = a.y(g2);
      put(xm, T), put(R, T + t), put(R - s, T + t), put(R - s, B - t), put(R, B - t), put(xm, B), put(L, B - t);
      put(L + s, B - t), put(L + s, T + t), put(L, T + t), put(xm, T);
      break;
    }
    case 1506: {
      const double s = a.x(g1), t = a.y(g2);
      const double m = std::trunc(W * (10800.0 - g2) / 10800 * (21600.0 - g1) * kGeo);
      put(L, T + t), put(L + s, T + t), put(L + s, T), put(R, ym), put(L + s, B), put(L + s, B - t), put(L, B - t);
      put(L + m, ym), put(L, T + t);
      break;
    }
    case 1218: {
      const double a1 = a.x(g1), b1 = a.y(g1), a2 = a.x(g2), c3 = a.y(g3), a3 = a.x(g3);
      const double d = std::trunc((10800.0 - g2) * H * kGeo);
      const double X = xm + std::trunc(W * (10800.0 - g3) * kGeo);
      const double w = xm - std::trunc((10800.0 - g2) * W * kGeo);
      put(xm, T), put(R - a1, T + c3), put(R - a2, T + c3), put(R - a2, ym - d), put(X, ym - d), put(X, T + b1);
      put(R, ym), put(X, B - b1), put(X, ym + d), put(R - a2, ym + d), put(R - a2, B - c3), put(R - a1, B - c3);
      put(xm, B), put(L + a1, B - c3), put(w, B - c3), put(w, ym + d), put(L + a3, ym + d), put(L + a3, B - b1);
      put(L, ym), put(L + a3, T + b1), put(L + a3, ym - d), put(w, ym - d), put(w, T + c3), put(L + a1, T + c3);
      put(xm, T);
      break;
    }
    case 2914: {
      const double k = (g1 != 0 ? g1 + 9500.0 : 10800.0) / 10800;
      const double s1 = a.x(g1), a2 = a.x(g2), t3 = T + a.y(g3);
      const double z = std::trunc(H * k * (10800.0 - g1) * kGeo);
      const double u = B - std::trunc(H * (10800.0 - g2) * k * kGeo) - z;
      const double c = std::trunc(W * (g3 / k) * kGeo);
      const double v = B - z + std::trunc((10800.0 - g2) * k * H * kGeo);
      put(xm, T), put(R - s1, t3), put(R - a2, t3), put(R - a2, u), put(R - c, u), put(R - c, B - 2 * z);
      put(R, B - z), put(R - c, B), put(R - c, v), put(L + c, v), put(L + c, B), put(L, B - z), put(L + c, B - 2 * z);
      put(L + c, u), put(L + a2, u), put(L + a2, t3), put(L + s1, t3), put(xm, T);
      break;
    }
    default: return 0;
  }
  return Outline(*this, p, n, a.extra);
}

int CFigureBuilder::BuildStripedArrow() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  ArrowBox a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, W = a.W;
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  const double b = a.y(adjust[1]), head = L + a.x(adjust[0]);
  auto stripe = [&](double from, double to, FigPoint* p) {
    p[0] = P(from, T + b), p[1] = P(to, T + b), p[2] = P(to, B - b), p[3] = P(from, B - b), p[4] = p[0];
  };
  FigPoint* p = pointBufferA;
  const double c = L + std::trunc(W * 0.156);
  stripe(L, L + std::trunc(W * 0.031), p);
  stripe(L + std::trunc(W * 0.063), L + std::trunc(W * 0.125), p + 5);
  FigPoint* arrow = p + 10;
  arrow[0] = P(c, T + b), arrow[1] = P(head, T + b), arrow[2] = P(head, T), arrow[3] = P(R, a.ym), arrow[4] = P(head, B);
  arrow[5] = P(head, B - b), arrow[6] = P(c, B - b), arrow[7] = arrow[0];
  const int32_t parts[3][2] = {{0, 5}, {5, 5}, {10, 8}};
  for (const auto& part : parts) {
    if (!EmitPartPolygon(p + part[0], part[1], a.extra, fillColour)) return FinishFailed();
    if (rotation != 0) ExtendBounds(p + part[0], part[1]);
  }
  fillGroupOpen = 0;
  return kit::EndGroup(*this) ? 1 : FinishFailed();
}

int CFigureBuilder::BuildArrowCallout() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  ArrowBox a(*this);
  const double L = a.L, T = a.T, R = a.R, B = a.B, xm = a.xm, ym = a.ym;
  const int32_t g1 = adjust[0], g2 = adjust[1], g3 = adjust[2], g4 = adjust[3];
  FigPoint* p = pointBufferA;
  int32_t n = 0;
  auto put = [&](double x, double y) { p[n++] = P(x, y); };
  switch (shapeCode) {
    case 1234: case 1250: {
      const double s = L + a.x(g1), q = L + a.x(g3), m = a.y(g4), k = a.y(g2);
      const double back = shapeCode == 1234 ? R : L, tip = shapeCode == 1234 ? L : R;
      put(back, T), put(s, T), put(s, T + m), put(q, T + m), put(q, T + k), put(tip, ym), put(q, B - k), put(q, B - m);
      put(s, B - m), put(s, B), put(back, B), put(back, T);
      break;
    }
    case 1266: case 1282: {
      const double s = T + a.y(g1), c = T + a.y(g3), h = a.x(g4), k = a.x(g2);
      const double back = shapeCode == 1266 ? B : T, tip = shapeCode == 1266 ? T : B;
      put(L, back), put(L, s), put(L + h, s), put(L + h, c), put(L + k, c), put(xm, tip), put(R - k, c), put(R - h, c);
      put(R - h, s), put(R, s), put(R, back), put(L, back);
      break;
    }
    case 1298: {
      const double w = a.x(g1), t = a.x(g3), m = a.y(g4), k = a.y(g2);
      put(R - w, T), put(L + w, T), put(L + w, T + m), put(L + t, T + m), put(L + t, T + k), put(L, ym);
      put(L + t, B - k), put(L + t, B - m), put(L + w, B - m), put(L + w, B), put(R - w, B), put(R - w, B - m);
      put(R - t, B - m), put(R - t, B - k), put(R, ym), put(R - t, T + k), put(R - t, T + m), put(R - w, T + m);
      put(R - w, T);
      break;
    }
    case 1314: {
      const double e = a.y(g1), c = a.x(g4), s = a.y(g3), k = a.x(g2);
      put(L, B - e), put(L, T + e), put(L + c, T + e), put(L + c, T + s), put(L + k, T + s), put(xm, T);
      put(R - k, T + s), put(R - c, T + s), put(R - c, T + e), put(R, T + e), put(R, B - e), put(R - c, B - e);
      put(R - c, B - s), put(R - k, B - s), put(xm, B), put(L + k, B - s), put(L + c, B - s), put(L + c, B - e);
      put(L, B - e);
      break;
    }
    case 1330: {
      const double X1 = L + a.x(g1), Y1 = T + a.y(g1), X2 = L + a.x(g2), Y2 = T + a.y(g2);
      const double X3 = L + a.x(g3), Y3 = T + a.y(g3), X4 = L + a.x(g4), Y4 = T + a.y(g4);
      const double r1 = R - a.x(g1), r2 = R - a.x(g2), r3 = R - a.x(g3), r4 = R - a.x(g4);
      const double b1 = B - a.y(g1), b2 = B - a.y(g2), b3 = B - a.y(g3), b4 = B - a.y(g4);
      put(X1, Y4), put(X1, Y1), put(X4, Y1), put(X4, Y3), put(X2, Y3), put(xm, T), put(r2, Y3), put(r4, Y3);
      put(r4, Y1), put(r1, Y1), put(r1, Y4), put(r3, Y4), put(r3, Y2), put(R, ym), put(r3, b2), put(r3, b4);
      put(r1, b4), put(r1, b1), put(r4, b1), put(r4, b3), put(r2, b3), put(xm, B), put(X2, b3), put(X4, b3);
      put(X4, b1), put(X1, b1), put(X1, b4), put(X3, b4), put(X3, b2), put(L, ym), put(X3, Y2), put(X3, Y4);
      put(X1, Y4);
      break;
    }
    default: return 0;
  }
  return Outline(*this, p, n, a.extra);
}

int CFigureBuilder::BuildUturnArrow() {
  static const int16_t kTable[57][2] = {
      {1646, 1496}, {2268, 870}, {1957, 870}, {1952, 779}, {1938, 693}, {1913, 612}, {1879, 531}, {1841, 454},
      {1787, 382}, {1734, 315}, {1671, 253}, {1598, 196}, {1520, 148}, {1442, 105}, {1355, 67},  {1262, 38},
      {1170, 19},  {1073, 5},   {971, 0},    {874, 5},    {777, 19},   {684, 38},   {592, 72},   {510, 105},
      {427, 153},  {354, 201},  {286, 258},  {223, 325},  {165, 392},  {116, 464},  {77, 545},   {43, 626},
      {19, 707},   {4, 798},    {0, 889},    {0, 2266},   {641, 2266}, {641, 870},  {646, 817},  {665, 770},
      {689, 727},  {728, 688},  {772, 655},  {820, 631},  {879, 617},  {937, 612},  {1020, 612}, {1078, 617},
      {1136, 631}, {1185, 655}, {1228, 688}, {1267, 727}, {1292, 770}, {1311, 817}, {1316, 870}, {1020, 870},
      {1646, 1496}};
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  const double L = bounds.left, T = bounds.top;
  const double W = static_cast<double>(bounds.right) - L, H = static_cast<double>(bounds.bottom) - T;
  constexpr double kUnit = 0.0004405286343612335;  // 1/2270
  FigPoint* p = pointBufferA;
  for (int i = 0; i < 57; ++i) p[i] = P(L + std::trunc(W * kTable[i][0] * kUnit), T + std::trunc(H * kTable[i][1] * kUnit));
  if (!EmitPartPolygon(p, 57, 0, fillColour)) return 0;
  if (rotation != 0) ExtendBounds(p, 57);
  return 1;
}

}  // namespace figbuild
