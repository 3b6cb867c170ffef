// Polygon regions: the outline kept for exact hit tests, scanned into pixel rows for the
// rectangle-list operations.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "objects.h"

namespace pel::gdi {
namespace {

// Coordinates are doubled so a pixel centre (2x+1, 2y+1) never lies on a vertex row.
struct Crossing {
  double x;
  int dir;
};

void CrossingsAt(const std::vector<POINT>& p, int64_t py, std::vector<Crossing>* out) {
  out->clear();
  const size_t n = p.size();
  for (size_t i = 0; i < n; ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % n];
    const int64_t ay = 2 * int64_t(a.y), by = 2 * int64_t(b.y);
    if ((ay > py) == (by > py)) continue;
    const double ax = 2.0 * a.x, bx = 2.0 * b.x;
    out->push_back({ax + double(py - ay) * (bx - ax) / double(by - ay), by > ay ? 1 : -1});
  }
  std::sort(out->begin(), out->end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
}

bool Inside(int fillMode, int winding, int count) { return fillMode == WINDING ? winding != 0 : (count & 1) != 0; }

constexpr int64_t kScanBudget = int64_t(1) << 24;  // rows x edges scanned into rectangles
constexpr int32_t kScanLimit = 32767;

}  // namespace

bool PolygonHoldsPixel(const std::vector<POINT>& polygon, int fillMode, int x, int y) {
  std::vector<Crossing> xs;
  CrossingsAt(polygon, 2 * int64_t(y) + 1, &xs);
  const double px = 2.0 * x + 1;
  int winding = 0, count = 0;
  for (const Crossing& c : xs) {
    if (c.x > px) break;  // a centre on a crossing is past it, as the scan counts it
    winding += c.dir;
    ++count;
  }
  return Inside(fillMode, winding, count);
}

}  // namespace pel::gdi

using namespace pel::gdi;

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  if (!points || count < 3) return nullptr;
  std::shared_ptr<Region> r;
  try {
    r = std::make_shared<Region>();
    r->polygon.assign(points, points + count);
    r->fillMode = fillMode == WINDING ? WINDING : ALTERNATE;
    LONG top = points[0].y, bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
      top = std::min(top, points[i].y);
      bottom = std::max(bottom, points[i].y);
    }
    top = std::max<LONG>(top, -kScanLimit);
    bottom = std::min<LONG>(bottom, kScanLimit);
    if (bottom > top && int64_t(bottom - top) * count <= kScanBudget) {
      std::vector<Crossing> xs;
      for (LONG y = top; y < bottom; ++y) {
        CrossingsAt(r->polygon, 2 * int64_t(y) + 1, &xs);
        int winding = 0, n = 0;
        for (size_t i = 0; i < xs.size(); ++i) {
          winding += xs[i].dir;
          ++n;
          if (!Inside(r->fillMode, winding, n) || i + 1 >= xs.size()) continue;
          // Pixels whose centres lie between this crossing and the next.
          const double from = std::max(-double(kScanLimit), std::ceil((xs[i].x - 1) / 2));
          const double to = std::min(double(kScanLimit), std::ceil((xs[i + 1].x - 1) / 2));
          if (to > from) r->rects.push_back({LONG(from), y, LONG(to), y + 1});
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return static_cast<HRGN>(Insert(r));
}
