// The work of the converter trio; the exported entries wrap these in the library lock.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

namespace slideconv {

int32_t GetSupportedConvert(VesselList** sources, VesselList** targets);
int32_t CheckFileKind(VesselHandle source, ConvFileKind* kind, ConvFileKind** outKind, void** outProperty);
int32_t Convert(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                const ConvFileKind* targetKind);

// 4, 7 or 8 by the storage's class identifier, 0 when it tells nothing.
int32_t DetectVersionByClass(VesselHandle source, uint32_t* version);
// 4, 7 or 8 by the streams, 0 when nothing matched.
int32_t DetectVersionByContent(VesselHandle source, uint32_t* version);

}  // namespace slideconv
