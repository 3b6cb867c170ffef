// The range scan's progress, for the list output.
#pragma once

#include <cstdint>

namespace morphkit {

// Blocks passed since the range began × 100 / the range's block count.
int16_t RangeProgress();

}  // namespace morphkit
