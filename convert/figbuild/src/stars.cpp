// Stars, seals and explosions: a fixed outline in a 1000 x 1000 box, scaled to the shape; the
// five regular seals move their inner points with adjust value 1.
#include <climits>
#include <cmath>

#include "figbuild/figbuilder.h"
#include "shapefinish.h"

namespace figbuild {

namespace {

// A point in thousandths of the box, x to the right and y downward. In the kSeal tables even
// entries are tips and odd entries are inner points; ScaleStarOutline depends on that alternation
// when it replaces the odd ones.
struct T { int16_t x, y; };

constexpr T kIrregularSeal1[] = {
    {670, 0}, {654, 244}, {850, 202}, {772, 336}, {976, 374}, {812, 482}, {998, 612}, {777, 597},
    {839, 837}, {648, 668}, {612, 912}, {486, 690}, {391, 998}, {355, 722}, {220, 812}, {261, 640},
    {5, 672}, {171, 542}, {0, 396}, {214, 350}, {17, 105}, {337, 292}, {385, 105}, {498, 267}};
constexpr T kIrregularSeal2[] = {
    {683, 0}, {671, 266}, {832, 145}, {757, 300}, {1000, 305}, {786, 433}, {845, 521}, {757, 567},
    {873, 721}, {677, 662}, {690, 802}, {563, 735}, {536, 871}, {456, 802}, {402, 911}, {348, 838},
    {226, 999}, {221, 842}, {59, 823}, {153, 709}, {0, 593}, {182, 533}, {54, 381}, {248, 360},
    {208, 166}, {395, 293}, {449, 85}, {530, 199}};
constexpr T kStar[] = {{498, 0}, {614, 380}, {997, 380}, {687, 618}, {803, 998},
                       {498, 765}, {192, 998}, {309, 619}, {0, 380}, {380, 380}};
constexpr T kSeal4[] = {{497, 0}, {585, 408}, {997, 497}, {585, 585}, {497, 997}, {408, 585}, {0, 497}, {408, 408}};
constexpr T kSeal8[] = {{499, 0},   {646, 146}, {853, 146},  {853, 353}, {1000, 499}, {853, 645},
                        {853, 853}, {646, 853}, {499, 1000}, {353, 853}, {146, 853},  {146, 646},
                        {0, 499},   {146, 353}, {146, 146},  {353, 146}};
constexpr T kSeal16[] = {{499, 0},   {572, 131}, {689, 37},  {707, 187}, {852, 145}, {810, 291}, {961, 307},
                         {867, 425}, {999, 499}, {867, 572}, {961, 690}, {810, 707}, {852, 852}, {707, 810},
                         {690, 961}, {571, 866}, {499, 999}, {425, 866}, {308, 961}, {290, 810}, {145, 852},
                         {187, 708}, {37, 690},  {131, 572}, {0, 499},   {131, 425}, {37, 307},  {187, 291},
                         {145, 145}, {291, 187}, {308, 38},  {426, 131}};
constexpr T kSeal24[] = {
    {498, 0},   {547, 127}, {627, 16},  {641, 153}, {747, 66},  {725, 201}, {850, 145}, {796, 270},
    {931, 248}, {845, 355}, {981, 369}, {870, 450}, {999, 498}, {870, 547}, {982, 628}, {845, 642},
    {932, 749}, {796, 727}, {852, 852}, {726, 796}, {748, 932}, {642, 846}, {628, 983}, {547, 871},
    {498, 999}, {449, 871}, {368, 983}, {354, 845}, {248, 931}, {270, 796}, {144, 851}, {201, 726},
    {64, 748},  {151, 641}, {15, 628},  {126, 547}, {0, 498},   {127, 449}, {16, 369},  {152, 354},
    {66, 248},  {201, 271}, {145, 145}, {270, 201}, {248, 65},  {355, 152}, {369, 16},  {449, 127}};
constexpr T kSeal32[] = {
    {497, 0},   {533, 124}, {594, 7},   {606, 138}, {689, 35},  {674, 167}, {775, 82},  {735, 207},
    {852, 143}, {787, 260}, {913, 219}, {828, 321}, {960, 306}, {856, 389}, {988, 400}, {871, 461},
    {997, 498}, {871, 534}, {988, 594}, {856, 606}, {960, 689}, {828, 674}, {913, 775}, {786, 735},
    {852, 852}, {736, 787}, {776, 914}, {674, 828}, {688, 960}, {606, 857}, {595, 988}, {534, 871},
    {497, 998}, {460, 871}, {400, 988}, {388, 856}, {306, 960}, {321, 828}, {219, 913}, {260, 787},
    {143, 852}, {207, 735}, {82, 775},  {167, 674}, {35, 689},  {138, 606}, {7, 595},   {124, 534},
    {0, 497},   {125, 460}, {7, 400},   {138, 389}, {35, 306},  {167, 321}, {82, 220},  {208, 260},
    {144, 144}, {260, 208}, {220, 82},  {321, 167}, {306, 35},  {389, 138}, {400, 7},   {460, 125}};

// Sines of the inner points' directions in the first quarter, increasing.
constexpr double kSines4[] = {0.708};
constexpr double kSines8[] = {0.382, 0.924};
// Needs one entry per inner point in a quarter, a fourth of the spike count. Since the directions
// are evenly spread, reading the list backwards yields the cosines: 0.195 pairs with 0.98 and
// 0.555 with 0.831.
constexpr double kSines16[] = {0.195, 0.555, 0.831, 0.98};
constexpr double kSines24[] = {0.13, 0.382, 0.608, 0.793, 0.923, 0.991};
constexpr double kSines32[] = {0.098, 0.29, 0.471, 0.634, 0.773, 0.881, 0.956, 0.995};

// Describes one fixed outline. The pointers refer to the constant tables above, so copies are
// cheap and own nothing.
struct Outline {
  const T* points;
  int32_t count;
  const double* sines;  // null: the adjust value is ignored
  int32_t spikes;
};

template <size_t N>
constexpr Outline Of(const T (&t)[N], const double* sines = nullptr) {
  // Spikes are half the points because tips and inner points alternate: the 16 entries of kSeal8
  // give 8.
  return {t, static_cast<int32_t>(N), sines, static_cast<int32_t>(N / 2)};
}

// Returns false for a type without an outline here and leaves out as it was, so callers test the
// result before using it.
bool OutlineOf(uint32_t shapeType, Outline* out) {
  switch (shapeType) {
    case 71: *out = Of(kIrregularSeal1); return true;
    case 72: *out = Of(kIrregularSeal2); return true;
    case 12: *out = Of(kStar); return true;
    case 187: *out = Of(kSeal4, kSines4); return true;
    case 58: *out = Of(kSeal8, kSines8); return true;
    case 59: *out = Of(kSeal16, kSines16); return true;
    case 92: *out = Of(kSeal24, kSines24); return true;
    case 60: *out = Of(kSeal32, kSines32); return true;
    default: return false;
  }
}

// Products of a coordinate span and a fraction, in extended precision, truncated toward zero;
// the sum wraps as the 32-bit coordinate it is stored in.
int32_t Scaled(long double v) {
  // Written as a negated range test so that a NaN is caught as well; it ends up as INT32_MIN.
  // Values beyond the 32-bit range are clamped, since converting them directly would be undefined.
  if (!(v > -2147483648.0L && v < 2147483648.0L)) return v > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}
// The scale is the double nearest a thousandth, widened: the products themselves are extended.
constexpr long double kThousandth = 0.001;

// Adds as unsigned because signed overflow is undefined in C++, while the coordinate is meant to
// wrap.
int32_t Add(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }

}  // namespace

// Writes the scaled outline plus a closing point, so out needs one slot more than the table has
// entries, 65 for kSeal32. An unknown type yields a count of 0. Bounds, centre and the size fields
// must be up to date beforehand.
void CFigureBuilder::ScaleStarOutline(uint32_t shapeType, FigPoint* out, int32_t* count) {
  Outline o{};
  *count = 0;
  if (!OutlineOf(shapeType, &o)) return;
  for (int32_t i = 0; i < o.count; ++i) {
    // With a width of 2000 and left = 100, the entry {670, 0} lands at x = 1340 + 100 = 1440.
    out[i].x = Add(Scaled(static_cast<long double>(o.points[i].x) * kThousandth * shapeWidth), bounds.left);
    out[i].y = Add(Scaled(static_cast<long double>(o.points[i].y) * kThousandth * shapeHeight), bounds.top);
  }
  // Copies the first tip. The loop below changes odd entries alone, so the outline stays closed
  // whatever the adjust value.
  out[o.count] = out[0];
  *count = o.count + 1;
  int32_t a = adjust[0];
  // INT_MAX keeps the inner points of the table, as do outlines that carry no sines.
  if (!o.sines || a == INT_MAX) return;
  int32_t n = o.spikes, q = n / 4;
  for (int32_t j = 0; j < n; ++j) {
    FigPoint& p = out[2 * j + 1];
    // At 10800 the factor below would come down to about zero, so the inner points are put exactly
    // on the centre.
    if (a == 10800) {
      p = {centreX, centreY};
      continue;
    }
    // Share of the half size at which the inner points lie: 0 gives 1, 2700 gives 0.75, and values
    // above 10800 turn negative and carry the points across the centre.
    long double e = a == 0 ? 1.0L : static_cast<long double>(1.0 - a * 0.00009259259259259259);
    // Walks clockwise from the top, a quarter at a time, and swaps sine and cosine in odd
    // quarters. For kSeal8 with both half sizes 1001 and adjust 0, j = 0 gives 382 right and 924
    // up of the centre, while j = 2 gives 924 right and 382 down.
    int32_t quarter = j / q, m = j % q;
    double s = (quarter % 2 == 0) ? o.sines[m] : o.sines[q - 1 - m];
    double c = (quarter % 2 == 0) ? o.sines[q - 1 - m] : o.sines[m];
    int32_t sx = quarter < 2 ? 1 : -1;
    int32_t sy = (quarter == 0 || quarter == 3) ? 1 : -1;
    // The offset is truncated before its sign is applied, so points on opposite sides stay equally
    // far from the centre.
    int32_t dx = Scaled(e * (static_cast<long double>(halfWidth) * s));
    int32_t dy = Scaled(e * (static_cast<long double>(halfHeight) * c));
    p.x = Add(centreX, sx > 0 ? dx : Negated(dx));
    p.y = Add(centreY, sy > 0 ? Negated(dy) : dy);
  }
}

int CFigureBuilder::BuildStarOrSeal(uint32_t shapeType) {
  Outline o{};
  // Tested before PrepareEmit, so a refused type leaves the shape's coordinates unconverted.
  if (!OutlineOf(shapeType, &o)) return 0;
  PrepareEmit();
  // Has to follow PrepareEmit, which may rewrite bounds and centre in place.
  ComputeShapeSize();
  FigPoint* work = pointBufferA;
  int32_t count = 0;
  ScaleStarOutline(shapeType, work, &count);
  writer->pointCount = static_cast<uint32_t>(count);
  FinishGeneratorPoints(*this, work, count, false);
  if (writer->recordMark == 0) SetInvisibleLine();
  writer->points = work;
  writer->pointCount = static_cast<uint32_t>(count);
  writer->closure = 0;
  // With false, a refused outline still closes its containers and returns 0 but does not set
  // failed.
  return EmitFilledOutline(&CFigureWriter::EmitPolyline, fillColour, false);
}

}  // namespace figbuild
