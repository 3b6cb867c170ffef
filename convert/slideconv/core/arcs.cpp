/*
 * Turns a start and sweep in sixteenths of a degree into a start and end in 1/64 degree, measured
 * the other way round the circle.
 */
#include "arcs.h"

namespace slideconv {

ArcAngles StoreArcAngles(int32_t start, int32_t sweep, bool hasRotation, int32_t rotation) {
  // 16-bit fields in the files: anything wider is taken as its 16-bit value.
  int32_t s = static_cast<int16_t>(start), w = static_cast<int16_t>(sweep);
  if (s < 0) s += 5760;
  int32_t c = 4 * s;
  if (c == 23040) c = 0;
  int32_t d = c + 4 * w;
  if (d > 23040) d -= 23040;
  int32_t first = (c == 0 || c == 11520) ? c : 23040 - c;
  int32_t last = (d == 0 || d == 11520) ? d : (d >= 0 ? 23040 - d : -d);
  // A positive sweep swaps the ends: start 0 and sweep 1440 give 0 and 17280, stored as 17280 to
  // 23040.
  if (w > 0) {
    int32_t t = first;
    first = last, last = t;
  }
  if (last == 0) last = 23040;
  ArcAngles a;
  a.start = static_cast<uint16_t>(first);
  a.end = static_cast<uint16_t>(last);
  int32_t r = hasRotation ? static_cast<int16_t>(rotation) : 0;
  if (r < 0) r += 5760;
  a.rotation = static_cast<int16_t>(r);
  return a;
}

}  // namespace slideconv
