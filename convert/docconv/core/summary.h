// The summary-information section of the source, copied as stored into a property of the
// output element.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

namespace docconv {

// No summary stream, no summary section, a section size of 0 or one that runs past the
// stream: nothing is set and the result is 0. Other failures give their code.
int32_t CopySummaryInformation(VesselHandle source, VesselHandle destination);

}  // namespace docconv
