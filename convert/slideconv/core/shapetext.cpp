/*
 * Shrinks a shape's box to the area its text may use, and decodes a text ruler into ten slots. The
 * two jobs share no state. The first picks four insets by shape type, scaling adjust values as
 * fractions of 21600, truncates each to an integer and moves the box edges by them. The second
 * starts from defaults and overwrites slots for as long as the data lasts.
 */
#include "shapetext.h"

#include <cmath>
#include <cstdlib>

#include "figbuild/shapereader.h"
#include "helper.h"

namespace slideconv {

namespace {

// Truncates toward zero (-2.7 gives -2) and saturates at the int32_t limits, with NaN as 0,
// because casting an out-of-range double to an integer is undefined in C++.
int32_t T(double v) {
  if (!(v == v)) return 0;
  if (v > 2147483647.0) return INT32_MAX;
  if (v < -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::trunc(v));
}

}  // namespace

void ComputeTextRect(uint32_t type, int32_t a, int32_t b, figbuild::CFigureBuilder::Bounds* box) {
  // Widening to double before subtracting keeps a box that spans more than the int32_t range from
  // overflowing.
  const double W = double(box->right) - box->left, H = double(box->bottom) - box->top;
  auto A = [&](int32_t d) { return double(a == figbuild::kAdjustAbsent ? d : a); };
  auto B = [&](int32_t d) { return double(b == figbuild::kAdjustAbsent ? d : b); };
  double l = 0, t = 0, r = 0, bo = 0;
  auto all = [&](double x, double y) { l = r = x, t = bo = y; };
  switch (type) {
    case 2: all(W / 21600 * A(3500) / 5, H / 21600 * A(3500) / 5); break;
    case 3: case 63: case 106: case 120: case 123: case 124: all(W / 8, H / 8); break;
    case 4: case 110: case 125: case 126: all(W / 4, H / 4); break;
    // The side insets add up to half the width whatever the adjust value: at W 21600, 5400 gives
    // 2700 and 8100, the default 5400 each.
    case 5: l = W / 21600 * A(10800) / 2, t = H / 2, r = W / 21600 * (21600 - A(10800)) / 2; break;
    case 6: l = W / 10, t = H / 1.7, r = W / 3; break;
    case 7: all(W / 21600 * A(2300), H / 6); break;
    case 8: all(W / 21600 * A(5400), H / 4); break;
    case 10: all(W / 21600 * A(6200) / 2, H / 21600 * A(6200) / 2); break;
    case 12: all(W / 3.5, H / 2.7); break;
    case 53: l = r = W / 21600 * A(5400), t = H / 21600 * B(2540); break;
    case 54: l = r = W / 21600 * A(5400); break;
    case 58: case 59: case 60: case 92: all(W / 5, H / 5); break;
    case 62: t = bo = H / 8; break;
    case 64: case 188: all(W / 21600 * std::fabs(10800 - B(10800)) * 2, H / 21600 * A(2540) * 2); break;
    case 71: all(W / 5, H / 3.5); break;
    case 72: l = W / 4, t = H / 3.5, r = W / 3, bo = H / 4; break;
    case 84: case 189: case 190: case 191: case 192: case 193: case 194: case 195: case 196: case 197: case 198:
    case 199: case 200:
      all(W / 2 / 21600 * A(1350), H / 21600 * A(1350));
      break;
    case 93: all(W / 7.5, H / 4); break;
    case 97: l = r = W / 21600 * A(3000), t = H / 21600 * A(3000); break;
    case 98: l = W / 21600 * A(3000), t = bo = H / 21600 * A(3000); break;
    case 107: l = r = W / 21600 * A(5400), t = H / 21600 * B(5400); break;
    case 108: l = r = W / 21600 * A(5400), t = H / 20, bo = H / 21600 * (21600 - B(16200)); break;
    case 111: l = r = W / 4; break;
    case 112: case 119: l = r = W / 8; break;
    case 113: l = W / 6, t = H / 6; break;
    case 114: case 177: bo = H / 5; break;
    case 115: t = H / 6, r = W / 6, bo = H / 6; break;
    case 116: l = W / 15, t = H / 8, r = W / 8, bo = H / 8; break;
    case 117: l = r = W / 5; break;
    case 118: case 121: t = H / 5; break;
    case 122: t = bo = H / 6; break;
    case 127: l = r = W / 4, t = H / 2; break;
    case 128: l = r = W / 4, bo = H / 2; break;
    case 130: case 134: l = r = W / 6; break;
    case 131: all(W / 6, H / 6); break;
    case 132: t = H / 24 * 7; break;
    case 133: l = W / 5, r = W / 4; break;
    case 135: t = H / 6, r = W / 5, bo = H / 6; break;
    case 176: t = bo = H / 10; break;
    case 187: {
      // Two insets, each truncated and applied by itself.
      int32_t x1 = T(W / 21600 * A(8000)), y1 = T(H / 21600 * A(8000)), x2 = T(W / 12), y2 = T(H / 12);
      // At W 56 and the default 8000 the insets are 20.74 and 4.67, so each side loses 20 + 4 =
      // 24; truncating their sum would take 25.
      box->left = T(double(box->left) + x1 + x2), box->right = T(double(box->right) - x1 - x2);
      box->top = T(double(box->top) + y1 + y2), box->bottom = T(double(box->bottom) - y1 - y2);
      return;
    }
    default: return;
  }
  box->left = T(double(box->left) + T(l));
  box->top = T(double(box->top) + T(t));
  box->right = T(double(box->right) - T(r));
  box->bottom = T(double(box->bottom) - T(bo));
}

void ReadRuler(const uint8_t* data, uint32_t size, int32_t ruler[10]) {
  static const int32_t kDefaults[10] = {0, 0, 466, 306, 730, 588, 1018, 870, 1318, 1136};
  for (int i = 0; i < 10; ++i) ruler[i] = kDefaults[i];
  if (!data || size < 4) return;
  uint32_t flags = Get32(data);
  // The order the values are stored in, and the slot each goes to.
  static const struct {
    uint32_t flag;
    int slot;
  } kOrder[10] = {{0x100, 1}, {0x8, 0}, {0x200, 3}, {0x10, 2}, {0x400, 5}, {0x20, 4}, {0x800, 7}, {0x40, 6}, {0x1000, 9}, {0x80, 8}};
  // Never passes size: it starts at 4 after the size check and grows by 2 only when two bytes
  // remain, so the unsigned size - at cannot wrap.
  uint32_t at = 4;
  for (const auto& o : kOrder) {
    if (!(flags & o.flag)) continue;
    // A record cut short keeps the values already read and leaves the other slots at their
    // defaults.
    if (size - at < 2) return;
    // The cast keeps the sign, so a stored 0xFFFF becomes -1. With flags 0x108, bytes 4-5 fill
    // slot 1 and bytes 6-7 slot 0.
    ruler[o.slot] = static_cast<int16_t>(Get16(data + at));
    at += 2;
  }
}

}  // namespace slideconv
