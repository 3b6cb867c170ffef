// The cloud callout: a traced cloud outline, eleven inner arcs and three thought bubbles running
// from the cloud's edge towards the tip.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "figbuild/figbuilder.h"
#include "figmodel/figmodel.h"

namespace figbuild {

namespace {

// The cloud in a 2270-unit square, x then y.
constexpr int16_t kCloudBody[] = {
    205, 754, 183, 758, 163, 765, 143, 775, 124, 787, 106, 801, 89, 817, 73, 835, 59, 855, 46, 877, 34, 900, 24, 924,
    16, 950, 9, 977, 4, 1005, 1, 1034, 0, 1064, 1, 1085, 2, 1105, 8, 1145, 17, 1183, 30, 1219, 47, 1253, 66, 1283,
    88, 1310, 100, 1322, 113, 1333, 112, 1330, 98, 1352, 85, 1376, 75, 1401, 66, 1428, 59, 1455, 54, 1484, 51, 1513,
    50, 1542, 51, 1574, 55, 1604, 60, 1634, 68, 1663, 78, 1690, 89, 1715, 102, 1739, 117, 1761, 133, 1781, 151, 1799,
    170, 1815, 190, 1828, 211, 1838, 233, 1846, 256, 1850, 279, 1852, 292, 1852, 305, 1850, 304, 1852, 318, 1883,
    334, 1913, 351, 1942, 369, 1968, 388, 1993, 409, 2016, 430, 2037, 452, 2056, 475, 2073, 499, 2087, 524, 2100,
    550, 2111, 576, 2119, 602, 2125, 629, 2129, 656, 2130, 683, 2129, 710, 2125, 737, 2119, 764, 2110, 790, 2099,
    815, 2085, 840, 2069, 864, 2051, 864, 2052, 877, 2077, 890, 2100, 905, 2122, 921, 2142, 937, 2161, 955, 2179,
    972, 2195, 991, 2210, 1010, 2223, 1030, 2234, 1051, 2244, 1071, 2252, 1093, 2259, 1114, 2263, 1136, 2266, 1158,
    2267, 1187, 2265, 1216, 2261, 1243, 2253, 1270, 2242, 1297, 2228, 1322, 2212, 1346, 2193, 1369, 2172, 1391, 2148,
    1411, 2122, 1430, 2093, 1447, 2063, 1462, 2031, 1476, 1996, 1488, 1961, 1497, 1923, 1498, 1926, 1516, 1940, 1535,
    1953, 1555, 1964, 1575, 1972, 1595, 1979, 1616, 1984, 1637, 1987, 1658, 1988, 1674, 1988, 1689, 1986, 1704, 1983,
    1719, 1980, 1748, 1970, 1776, 1956, 1802, 1939, 1827, 1918, 1851, 1895, 1872, 1869, 1892, 1840, 1909, 1808, 1925,
    1774, 1938, 1739, 1948, 1701, 1956, 1662, 1960, 1621, 1962, 1579, 1961, 1578, 1993, 1570, 2025, 1558, 2055, 1542,
    2083, 1523, 2110, 1500, 2135, 1475, 2159, 1447, 2180, 1416, 2199, 1383, 2217, 1348, 2232, 1310, 2244, 1271, 2254,
    1230, 2261, 1187, 2266, 1144, 2267, 1099, 2266, 1059, 2262, 1020, 2256, 981, 2248, 943, 2238, 907, 2225, 871,
    2210, 837, 2193, 804, 2192, 804, 2202, 768, 2209, 731, 2214, 692, 2215, 654, 2214, 622, 2211, 591, 2206, 560,
    2200, 530, 2192, 501, 2182, 474, 2170, 447, 2157, 422, 2143, 399, 2127, 377, 2110, 356, 2092, 338, 2073, 321,
    2053, 307, 2031, 295, 2009, 285, 2010, 285, 2005, 255, 1998, 225, 1989, 197, 1979, 171, 1967, 146, 1953, 122,
    1939, 101, 1922, 81, 1905, 63, 1887, 47, 1867, 33, 1847, 21, 1826, 12, 1804, 6, 1782, 1, 1759, 0, 1745, 1, 1731,
    2, 1717, 5, 1704, 8, 1677, 18, 1652, 32, 1627, 50, 1605, 70, 1583, 95, 1564, 122, 1565, 123, 1548, 95, 1528, 71,
    1507, 50, 1485, 32, 1460, 18, 1435, 8, 1423, 5, 1409, 2, 1396, 1, 1383, 0, 1367, 1, 1351, 3, 1335, 7, 1320, 12,
    1305, 19, 1290, 27, 1276, 36, 1262, 47, 1249, 59, 1237, 72, 1225, 86, 1214, 101, 1204, 118, 1194, 135, 1178, 173,
    1179, 178, 1158, 153, 1136, 131, 1113, 112, 1088, 96, 1063, 84, 1037, 75, 1010, 70, 982, 68, 963, 69, 944, 72,
    925, 76, 907, 82, 889, 90, 872, 99, 855, 110, 838, 123, 823, 137, 808, 152, 793, 169, 780, 187, 767, 206, 755,
    226, 745, 248, 735, 271, 734, 273, 713, 258, 692, 245, 670, 233, 648, 224, 625, 217, 602, 211, 579, 208, 555,
    207, 537, 208, 519, 210, 501, 213, 484, 217, 466, 222, 450, 229, 433, 236, 417, 245, 401, 255, 386, 265, 357,
    289, 330, 317, 305, 348, 282, 383, 261, 420, 244, 459, 229, 502, 217, 546, 208, 592, 203, 640, 201, 689, 202,
    722, 204, 754, 205, 752};
// Each of the eleven arcs has one end on a point of the body outline; this one starts at (113,
// 1333), for example. If the outline is moved, the matching arc end has to move with it.
constexpr int16_t kCloudArc1[] = {
    113, 1333, 126, 1343, 140, 1352, 154, 1359, 168, 1365, 183, 1370, 198, 1373, 213, 1375, 228, 1376, 237, 1376,
    246, 1375};
constexpr int16_t kCloudArc2[] = {305, 1850, 320, 1847, 335, 1843, 350, 1837, 363, 1830};
constexpr int16_t kCloudArc3[] = {829, 1961, 836, 1985, 845, 2008, 864, 2052};
constexpr int16_t kCloudArc4[] = {1497, 1923, 1502, 1899, 1506, 1874, 1510, 1833, 1511, 1823};
constexpr int16_t kCloudArc5[] = {
    1962, 1579, 1962, 1576, 1961, 1547, 1959, 1518, 1955, 1489, 1950, 1461, 1944, 1434, 1936, 1407, 1926, 1382, 1916,
    1357, 1904, 1334, 1891, 1311, 1877, 1290, 1862, 1270, 1846, 1251, 1829, 1234, 1810, 1219, 1791, 1205};
constexpr int16_t kCloudArc6[] = {2116, 944, 2139, 914, 2160, 880, 2178, 843, 2192, 804};
constexpr int16_t kCloudArc7[] = {2014, 363, 2014, 349, 2014, 346, 2013, 315, 2010, 285};
constexpr int16_t kCloudArc8[] = {1564, 122, 1553, 142, 1542, 163, 1534, 184, 1526, 207};
constexpr int16_t kCloudArc9[] = {1178, 173, 1172, 190, 1167, 208, 1159, 246};
constexpr int16_t kCloudArc10[] = {802, 344, 786, 307, 770, 306, 752, 289, 734, 273};
constexpr int16_t kCloudArc11[] = {204, 754, 209, 805, 216, 829};
// BuildCloudCallout passes 296 as a literal, so a change in the table's length must stop the build
// rather than read past its end.
static_assert(sizeof kCloudBody / sizeof kCloudBody[0] == 2 * 296);

// The count is in points, half the number of table values.
struct Arc {
  const int16_t* points;
  int32_t count;
};
// Works on the array itself, since a pointer would not carry its size: kCloudArc2 has 10 values
// and so gets a count of 5.
#define CLOUD_ARC(a) {a, static_cast<int32_t>(sizeof a / sizeof a[0] / 2)}
constexpr Arc kCloudArcs[] = {CLOUD_ARC(kCloudArc1), CLOUD_ARC(kCloudArc2), CLOUD_ARC(kCloudArc3),
                              CLOUD_ARC(kCloudArc4), CLOUD_ARC(kCloudArc5), CLOUD_ARC(kCloudArc6),
                              CLOUD_ARC(kCloudArc7), CLOUD_ARC(kCloudArc8), CLOUD_ARC(kCloudArc9),
                              CLOUD_ARC(kCloudArc10), CLOUD_ARC(kCloudArc11)};
#undef CLOUD_ARC

// This is 1 / 2270, so a table value of 2270 falls on the far edge of the box. In a box 1000 wide,
// x = 205 gives 90.3 and is truncated to 90.
constexpr long double kScale = 0.0004405286343612335L;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
// The limits keep the cast to 64 bits defined and leave enough room to add a 32-bit coordinate
// before Wrap cuts the sum down.
int64_t Trunc(long double v) { return static_cast<int64_t>(std::fmax(std::fmin(std::trunc(v), 9e18L), -9e18L)); }

}  // namespace

// Emits the body, the inner arcs and the bubbles as one group, in that order. A failure after the
// group is begun leaves through FinishFailed, with outerGroupOpen still set.
int CFigureBuilder::BuildCloudCallout() {
  PrepareEmit();
  if (writer->recordMark == 0) SetInvisibleLine();
  int16_t extra = 0;
  int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  // Code 9 has no special case there, so the general orientation rules alone apply. The call may
  // change rotation, which is why it comes before any point is turned.
  NormalizeBlockOrientation(9, &extra, &L, &T, &R, &B);
  const long double W = static_cast<long double>(bounds.right) - bounds.left;
  const long double H = static_cast<long double>(bounds.bottom) - bounds.top;
  if (!writer->BeginGroup()) return 0;
  outerGroupOpen = 1;
  // Maps count table points into the box, starting from its left and top edges. The output buffer
  // must hold count points.
  auto scaled = [&](const int16_t* table, int32_t count, FigPoint* out) {
    for (int32_t i = 0; i < count; ++i)
      out[i] = {Wrap(bounds.left + Trunc(W * table[2 * i] * kScale)),
                Wrap(bounds.top + Trunc(H * table[2 * i + 1] * kScale))};
  };
  FigPoint* body = pointBufferA;
  scaled(kCloudBody, 296, body);
  if (!EmitPartPolygon(body, 296, 0, fillColour)) return FinishFailed();
  ExtendBounds(body, 296);
  for (const Arc& a : kCloudArcs) {
    // The same buffer is refilled for each arc, so every arc has to be emitted before the next one
    // is scaled.
    FigPoint* line = pointBufferB;
    scaled(a.points, a.count, line);
    if (rotation != 0)
      RotatePoints(static_cast<uint16_t>(a.count), static_cast<uint16_t>(rotation), centreX, centreY, line, line);
    writer->points = line;
    writer->pointCount = static_cast<uint32_t>(a.count);
    writer->color = lineColour;
    // The arcs stay open; closing them would draw chords across the cloud.
    writer->closure = 0;
    if (!writer->EmitPolyline()) return FinishFailed();
  }
  // The bubbles, from the edge of the box's ellipse towards the tip.
  FigPoint M{Wrap(L + Trunc(W * 0.5L)), Wrap(T + Trunc(H * 0.5L))};
  // The first two adjust values place the tip in 21600ths of the box: 1350 on a width of 1600 is
  // 100 units from the left. Values below 0 or above 21600 put it outside.
  FigPoint G{Wrap(L + Trunc(adjust[0] * W / 21600)), Wrap(T + Trunc(adjust[1] * H / 21600))};
  int32_t from[2] = {M.x, M.y}, to[2] = {G.x, G.y};
  uint16_t t = FigModelDirection(from, to);
  FigPoint* edge = pointBufferB;
  int32_t n = 0;
  auto rx = static_cast<int32_t>(Trunc(std::fabs(W) * 0.5L)), ry = static_cast<int32_t>(Trunc(std::fabs(H) * 0.5L));
  // Just the first point of this arc is used: the place where the ellipse inscribed in the box
  // meets the direction of the tip. It stands in for the cloud's uneven edge as the start of the
  // bubbles. The arcs above are finished with pointBufferB by now, so it can be used again.
  if (!AppendArcPoints(&n, edge, kPointBuffer, M, t, 23040, rx, ry) || n < 1) return FinishFailed();
  FigPoint E = edge[0];
  // along is the share of the way from the edge point to the tip, and size gives the radii as
  // shares of the box's width and height. In a box 1000 wide the horizontal radii are 83, 55 and
  // 28, so the bubbles shrink towards the tip.
  struct Bubble {
    double along, size;
  } bubbles[3] = {{0.2857142857142857, 0.08359064843405381}, {0.7, 0.05580061755624173}, {1, 0.028010586678429643}};
  FigPoint last{};
  int32_t lastRx = 0, lastRy = 0;
  for (const Bubble& b : bubbles) {
    // The last bubble takes the tip itself, so its centre does not depend on rounding. For the
    // first, an edge x of 0 and a tip x of 1000 give 285.
    FigPoint c = b.along == 1 ? G
                              : FigPoint{Wrap(E.x + Trunc((static_cast<long double>(G.x) - E.x) * b.along)),
                                         Wrap(E.y + Trunc((static_cast<long double>(G.y) - E.y) * b.along))};
    // Turns just the copy in c. E and G stay unturned, because the next bubbles are still placed
    // between them.
    if (rotation != 0) RotatePoints(1, static_cast<uint16_t>(rotation), centreX, centreY, &c, &c);
    lastRx = static_cast<int32_t>(Trunc(std::fabs(W) * b.size));
    lastRy = static_cast<int32_t>(Trunc(std::fabs(H) * b.size));
    if (!EmitFullEllipse(c, lastRx, lastRy, 0, fillColour)) return FinishFailed();
    last = c;
  }
  // The upper left corner of the last bubble's box is added to the bounds. This has to happen
  // before SetGroupRect for the group's rectangle to take it in.
  FigPoint corner{Wrap(int64_t{last.x} - lastRx), Wrap(int64_t{last.y} - lastRy)};
  ExtendBounds(&corner, 1);
  SetGroupRect();
  if (!writer->EndGroup()) return FinishFailed();
  // Cleared once the writer has ended the group, so the flags no longer report an open one.
  outerGroupOpen = fillGroupOpen = 0;
  return 1;
}

}  // namespace figbuild
