// The arc angles the PowerPoint 4 and 95 readers store for the builder's arc emitter, from an
// object's start and sweep in sixteenths of a degree.
#pragma once

#include <cstdint>

namespace slideconv {

struct ArcAngles {
  uint16_t start = 0, end = 0;  // 1/64 degree, as the builder's arcStart and arcEnd
  int16_t rotation = 0;         // 1/16 degree, as arcRotation
};

// `hasRotation` false: the object has none (rotation 0).
ArcAngles StoreArcAngles(int32_t start, int32_t sweep, bool hasRotation, int32_t rotation);

}  // namespace slideconv
