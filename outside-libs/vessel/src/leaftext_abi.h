// The two exports of the converter that vessel's PDF route calls (leaftext.dll, by name).
#pragma once

#include "vessel/vessel.h"

typedef int32_t (*LeaftextCheckProc)(VesselHandle stream, ConvFileKind* kind, ConvFileKind** outKind, void** title);
typedef int32_t (*LeaftextConvertProc)(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                                       const ConvFileKind* targetKind, uint32_t flags);
