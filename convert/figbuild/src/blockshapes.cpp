// The block outlines: table polygons in a 1000-unit box, the octagon, plus, cut-corner
// rectangle, balloon and rounded rectangle, and the orientation settled before any of them.
#include <cmath>
#include <cstdint>

#include "figbuild/figbuilder.h"

namespace figbuild {

namespace {

// The longest entry has 32 corners, which is the full size of xy, so a longer polygon needs a
// larger array. Corners are stored without the closing point, which BlockOutline adds for all
// shapes alike.
struct Table {
  int32_t code;
  int32_t count;
  int16_t xy[32][2];
};
// The slants, arrow heads and shoulders here stand for the default adjust value. The switch in
// BlockOutline addresses corners by position, so reordering an entry means changing the indexes
// there too.
const Table kTables[] = {
    {0, 4, {{500, 0}, {1000, 500}, {500, 1000}, {0, 500}}},
    {1, 3, {{500, 0}, {1000, 1000}, {0, 1000}}},
    {2, 3, {{0, 0}, {1000, 1000}, {0, 1000}}},
    {3, 4, {{238, 0}, {1000, 0}, {762, 1000}, {0, 1000}}},
    {4, 4, {{0, 0}, {1000, 0}, {762, 1000}, {238, 1000}}},
    {5, 6, {{238, 0}, {762, 0}, {1000, 500}, {762, 1000}, {238, 1000}, {0, 500}}},
    {8, 10, {{500, 0}, {612, 387}, {1000, 387}, {676, 621}, {798, 1000}, {500, 771}, {202, 1000}, {324, 621},
             {0, 387}, {388, 387}}},
    {9, 7, {{500, 0}, {1000, 500}, {500, 1000}, {500, 762}, {0, 762}, {0, 238}, {500, 238}}},
    {10, 7, {{500, 0}, {1000, 500}, {500, 1000}, {500, 881}, {0, 881}, {0, 119}, {500, 119}}},
    {11, 5, {{0, 0}, {667, 0}, {1000, 500}, {667, 1000}, {0, 1000}}},
    {14, 32, {{500, 0}, {573, 133}, {694, 39}, {710, 193}, {855, 145}, {807, 290}, {961, 306}, {867, 427},
              {1000, 500}, {867, 573}, {961, 694}, {807, 710}, {855, 855}, {710, 807}, {694, 961}, {573, 867},
              {500, 1000}, {427, 867}, {306, 961}, {290, 807}, {145, 855}, {193, 710}, {39, 694}, {133, 573},
              {0, 500}, {133, 427}, {39, 306}, {193, 290}, {145, 145}, {290, 193}, {306, 39}, {427, 133}}},
};

// The single-precision 0.001 of the tables, as a double.
constexpr double kMilli = static_cast<double>(0.001f);

// Outlines of boxes and adjust values from documents may fall outside 32 bits: values are
// truncated toward zero and held to the 32-bit range, sums wrap as the stored coordinates do.
int32_t T32(double v) {
  v = std::trunc(v);
  // The test is written negated so that NaN, which fails every comparison, also lands here and
  // becomes 0. Without these two checks the cast below would be undefined for values outside the
  // range.
  if (!(v >= -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v > 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(v);
}
// The addition is done in 64 bits and cut to 32 through the unsigned type, so 2147483647 + 1 gives
// -2147483648 without signed overflow.
int32_t Sum(int64_t a, int64_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a + b)); }

// The value a block code needs no correction for.
int32_t DefaultA1(int32_t code) {
  switch (code) {
    case 1: case 9: case 10: return 10800;
    case 6: return 6326;
    case 11: return 14400;
    case 13: return 1800;
    case 4094: return 0;
    default: return 5400;
  }
}

}  // namespace

// Settles the box the outline is computed in, the quarter turn still to be applied, and the
// members flipFlags and rotation. Angles here count 16 to the degree: 1440 is 90 degrees, 4320 is
// 270 and 5760 a full turn. Because rotation is changed in place, a second call for the same
// mirrored shape would reverse it again.
void CFigureBuilder::NormalizeBlockOrientation(int32_t code, int16_t* extraAngle, int32_t* left, int32_t* top,
                                               int32_t* right, int32_t* bottom) {
  // The differences are taken in 64 bits because the two edges can lie further apart than 32 bits
  // can hold; their half always fits.
  const int32_t hw = static_cast<int32_t>((int64_t{bounds.right} - bounds.left) / 2);
  const int32_t hh = static_cast<int32_t>((int64_t{bounds.bottom} - bounds.top) / 2);
  // The incoming box is kept so that the altOrientation branch can start again from it after
  // quarter() has overwritten it.
  const int32_t inL = *left, inT = *top, inR = *right, inB = *bottom;
  const bool presentation = sourceKind == 4 || sourceKind == 7;
  auto quarter = [&] {
    *left = Sum(centreX, -int64_t{hh}), *right = Sum(centreX, hh), *top = Sum(centreY, -int64_t{hw});
    *bottom = Sum(centreY, hw);
  };
  if (presentation) flipFlags = 0;
  switch (orientation) {
    // quarter() exchanges width and height around the centre: a box 200 wide and 100 high about
    // (0, 0) becomes -50 to 50 across and -100 to 100 down. Turning the outline by 90 or 270
    // degrees afterwards brings it back into the original box.
    case 1: quarter(), *extraAngle = 1440; break;
    case 2: flipFlags = 3; break;
    case 3: quarter(), *extraAngle = 4320; break;
    case 4: flipFlags = 1; break;
    case 5: quarter(), flipFlags = 2, *extraAngle = 4320; break;
    case 6: flipFlags = 2; break;
    case 7: quarter(), flipFlags = 2, *extraAngle = 1440; break;
    default: break;
  }
  // The swap inverts both flip bits, so 0 becomes 3 and 1 becomes 2; the mask keeps the index
  // inside the four entries.
  if (presentation && code == 4) {
    static const uint8_t kSwap[4] = {3, 2, 1, 0};
    flipFlags = kSwap[flipFlags & 3];
  } else if (code == 6 && hw < hh) {
    quarter(), *extraAngle = 1440;  // a tall octagon is computed wide and turned
  }
  // For these three codes altOrientation replaces everything decided above with its own mapping,
  // so box, angle and flips are put back first.
  if (altOrientation != 0 && (code == 6 || code == 7 || code == 12)) {
    *left = inL, *top = inT, *right = inR, *bottom = inB;
    *extraAngle = 0;
    flipFlags = 0;
    switch (orientation) {
      case 0: quarter(), *extraAngle = 1440, flipFlags = 1; break;
      case 1: flipFlags = 1; break;
      case 2: quarter(), *extraAngle = 4320, flipFlags = 1; break;
      case 3: flipFlags = 2; break;
      default: break;
    }
  }
  if (!presentation) return;
  if (mirrorX != 0) flipFlags ^= 1;
  // A mirror in one axis reverses the sense of rotation, while mirrors in both cancel out. 480 (30
  // degrees) becomes 5280 (330 degrees), and 0 becomes 5760, which the next line brings back to 0.
  if (flipFlags == 1 || flipFlags == 2) rotation = static_cast<int16_t>(5760 - rotation);
  if (rotation >= 5760) rotation = static_cast<int16_t>(rotation - 5760);
}

// Builds the closed outline of one code in the given box, unrotated. The count stays 0 unless the
// whole outline succeeds, although out may already be partly written. The table branch writes its
// corners before capacity is tested, so the buffer needs at least 33 points for any table code.
int CFigureBuilder::BlockOutline(int32_t code, int32_t L, int32_t T, int32_t R, int32_t B, FigPoint* out,
                                 int32_t capacity, int32_t* count) {
  *count = 0;
  const double W = static_cast<double>(R) - L, H = static_cast<double>(B) - T;
  // 0x7FFFFFFF marks an adjust value that was not given. Zero is a real value and is used as it
  // stands.
  int32_t a1 = adjust[0] == 0x7FFFFFFF ? DefaultA1(code) : adjust[0];
  const double a = W * a1 / 21600;
  int32_t n = 0;
  const Table* table = nullptr;
  for (const Table& t : kTables)
    if (t.code == code) table = &t;
  if (table) {
    // The sizes go through single precision, and kMilli is slightly more than 0.001. A corner at
    // 1000 in a box 200 wide therefore gives 200.0000095 and truncates to 200, not to 199.
    const double fw = static_cast<float>(W), fh = static_cast<float>(H);
    for (int32_t i = 0; i < table->count; ++i)
      out[n++] = {Sum(L, T32(table->xy[i][0] * kMilli * fw)), Sum(T, T32(table->xy[i][1] * kMilli * fh))};
    // The corners are moved just when the value differs from the default, because the table does
    // not always match the formula. With a width of 1000, code 3 at 5400 keeps the table's 238,
    // while 5401 gives 250.
    switch (code) {
      case 1:
        if (a1 != 10800) out[0].x = T32(L + a);
        break;
      case 3:
        if (a1 != 5400) out[0].x = T32(L + a), out[2].x = T32(L + (W - a));
        break;
      case 4:
        if (a1 != 5400) out[3].x = T32(L + a), out[2].x = T32(L + (W - a));
        break;
      case 5:
        if (a1 != 5400) {
          // Corners 2 and 5 are the side tips and stay on the box; the other four slide together
          // so the hexagon remains symmetrical.
          out[0].x = out[4].x = T32(L + a);
          out[1].x = out[3].x = T32(L + (W - a));
        }
        break;
      case 9: case 10:
        // These four corners share the x where head and shaft meet. The tip, corner 1, and the
        // shaft's height keep their table positions.
        if (a1 != 10800) out[0].x = out[2].x = out[3].x = out[6].x = T32(L + a);
        break;
      case 11:
        if (a1 != 14400) out[1].x = out[3].x = T32(L + a);
        break;
      default: break;
    }
  } else if (code == 6 || code == 7 || code == 12) {
    const double m = H < W ? H : W;
    // The cut is taken from the shorter side, so it is equally deep in both directions. For a plus
    // of 400 by 200 it is 200 * 0.253, truncated to 50.
    const int32_t c = T32(m * (code == 6 ? 0.285 : code == 7 ? 0.253 : 0.243));
    // Must agree with DefaultA1 for these codes; otherwise an absent adjust value would be treated
    // as an adjusted one.
    const int32_t plain = code == 6 ? 6326 : 5400;
    const double u = H * a1 / 21600;
    const bool adjusted = a1 != plain;
    // x at L+c, R-c and y at T+c, B-c; adjusted values come from u.
    const int32_t xl = adjusted ? T32(L + u) : Sum(L, c), xr = adjusted ? T32(L + (W - u)) : Sum(R, -int64_t{c});
    const int32_t yt = adjusted ? T32(T + u) : Sum(T, c), yb = adjusted ? T32(T + (H - u)) : Sum(B, -int64_t{c});
    if (code == 6) {
      const FigPoint p[8] = {{xl, T}, {xr, T}, {R, yt}, {R, yb}, {xr, B}, {xl, B}, {L, yb}, {L, yt}};
      for (const FigPoint& q : p) out[n++] = q;
    } else if (code == 7) {
      const FigPoint p[12] = {{xl, T}, {xr, T}, {xr, yt}, {R, yt}, {R, yb}, {xr, yb},
                              {xr, B}, {xl, B}, {xl, yb}, {L, yb}, {L, yt}, {xl, yt}};
      for (const FigPoint& q : p) out[n++] = q;
    } else {
      // Two opposite corners are cut, the top left and the bottom right; the other two stay
      // square.
      const FigPoint p[6] = {{xl, T}, {R, T}, {R, yb}, {xr, B}, {L, B}, {L, yt}};
      for (const FigPoint& q : p) out[n++] = q;
    }
  } else if (code == 13) {
    auto f = [](int32_t k, double size) { return T32(k * kMilli * size); };
    const int32_t rx = f(166, W), ry = f(166, H);
    // Arc angles count 64 to the degree, unlike rotation, so 5760 is a quarter turn here. The arcs
    // run clockwise from the left edge and must be appended in this order. The last two tests
    // ensure that a previous point exists for the tail and that its two points fit.
    if (!AppendArcPoints(&n, out, capacity - 1, {Sum(L, f(166, W)), Sum(T, f(166, H))}, 11520, 17280, rx, ry) ||
        !AppendArcPoints(&n, out, capacity - 1, {Sum(L, f(834, W)), Sum(T, f(166, H))}, 17280, 0, rx, ry) ||
        !AppendArcPoints(&n, out, capacity - 1, {Sum(L, f(834, W)), Sum(T, f(668, H))}, 0, 5760, rx, ry) || n < 1 ||
        n + 2 > capacity - 1)
      return 0;
    // The tail leaves the lower edge at the height where the last arc ended. In a box 1000 high
    // that edge lies at 668 + 166 = 834, and the tip reaches down to 1000.
    out[n] = {Sum(L, f(250, W)), out[n - 1].y};
    ++n;
    out[n++] = a1 == 1800 ? FigPoint{Sum(L, f(71, W)), Sum(T, f(1000, H))}
                          : FigPoint{T32(L + W * a1 / 21600), Sum(T, f(1000, H))};
    if (!AppendArcPoints(&n, out, capacity - 1, {Sum(L, f(166, W)), Sum(T, f(668, H))}, 5760, 11520, rx, ry)) return 0;
  } else if (code == 4094) {
    if (a1 == 0) {
      out[n++] = {bounds.left, bounds.top}, out[n++] = {bounds.right, bounds.top};
      out[n++] = {bounds.right, bounds.bottom}, out[n++] = {bounds.left, bounds.bottom};
    } else {
      // The radius is a share of the shorter side: 5400 on a side of 200 gives 50, and 10800 gives
      // half the side, which makes the short ends fully round.
      const double r = H <= W ? H * a1 / 21600 : W * a1 / 21600;
      const int32_t ri = T32(r);
      const FigPoint centres[4] = {{T32(L + r), T32(T + r)},
                                   {T32(L + (W - r)), T32(T + r)},
                                   {T32(L + (W - r)), T32(T + (H - r))},
                                   {T32(L + r), T32(T + (H - r))}};
      // The angle pairs go with the centres by index, clockwise from the top left. The straight
      // sides come from joining the end of one arc to the start of the next.
      const uint16_t from[4] = {11520, 17280, 0, 5760}, to[4] = {17280, 0, 5760, 11520};
      for (int i = 0; i < 4; ++i)
        if (!AppendArcPoints(&n, out, capacity - 1, centres[i], from[i], to[i], ri, ri)) return 0;
    }
  } else {
    return 0;
  }
  // The closing point needs a slot of its own, so a list that fills the buffer exactly is refused.
  if (n < 1 || n >= capacity) return 0;
  out[n] = out[0];
  *count = n + 1;
  return 1;
}

// Normalizes the orientation, builds the outline, then turns it in place about the centre. The
// buffer must hold kBlockPoints points, since that constant is passed as the capacity whatever the
// caller allocated.
int CFigureBuilder::ComputeBlockShapePoints(FigPoint* out, int32_t* count) {
  *count = 0;
  int32_t L = bounds.left, T = bounds.top, R = bounds.right, B = bounds.bottom;
  int16_t extra = 0;
  // Works on copies of the edges, so a quarter-turned box does not replace bounds. It must run
  // before rotation is read below, because it may change it.
  NormalizeBlockOrientation(shapeCode, &extra, &L, &T, &R, &B);
  if (!BlockOutline(shapeCode, L, T, R, B, out, kBlockPoints, count)) {
    *count = 0;
    return 0;
  }
  // This turn undoes the exchange of width and height made during normalization; the shape's own
  // rotation follows separately.
  if (extra != 0) {
    RotatePoints(static_cast<uint16_t>(*count), static_cast<uint16_t>(extra), centreX, centreY, out, out);
    ExtendBounds(out, *count);
  }
  if (rotation != 0) {
    RotatePoints(static_cast<uint16_t>(*count), static_cast<uint16_t>(rotation), centreX, centreY, out, out);
    ExtendBounds(out, *count);
  }
  return 1;
}

}  // namespace figbuild
