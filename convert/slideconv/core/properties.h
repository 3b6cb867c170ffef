// The steps run on the destination after a conversion: the source's summary-information
// section copied into the destination's properties, and the registry's title filter.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

namespace slideconv {

// A source without summary information has nothing to copy: 0.
int32_t CopySummaryInformation(VesselHandle source, VesselHandle destination);
// Clears the destination's title when it matches an item of HKLM
// "SOFTWARE\Pellucrane\Common\Ppt" "Strings" while "IgnoreStrings" is not 0. An item matches
// over its own length, so "A" clears every title that begins with A and an empty item every
// title; the last item's span takes in the terminator and matches only an equal title.
int32_t FilterDocumentTitle(VesselHandle destination);
bool IsSameGuid(const void* a, const void* b);

}  // namespace slideconv
