// docconv's two exports, as a host binds them (by name or ordinal), and their result codes.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

#define DOCCONV_E_UNSUPPORTED ((int32_t)0x800F0010)  // the pair of kinds; content it cannot handle
#define DOCCONV_E_ENCRYPTED ((int32_t)0x800F0016)
#define DOCCONV_E_INCONSISTENT ((int32_t)0x800F0021)  // tables that contradict each other

#define DOCCONV_ORDINAL_CONVERT 10
#define DOCCONV_ORDINAL_GET_SUPPORTED_CONVERT 11

// 11: new lists of the source kinds and the target kinds (the caller frees both); null on failure.
extern "C" PEL_EXPORT int32_t DOCCONV_Plfc_GetSupportedConvert(VesselList** sources, VesselList** targets);
// 10: converts the Word97 storage `source` into `destination` (an output storage for the
// word-processor target, an output stream for the text target).
extern "C" PEL_EXPORT int32_t DOCCONV_Plfc_Convert(VesselHandle source, VesselHandle destination,
                                                   const ConvFileKind* sourceKind, const ConvFileKind* targetKind);

typedef int32_t (*DocconvGetSupportedConvertProc)(VesselList** sources, VesselList** targets);
typedef int32_t (*DocconvConvertProc)(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                                      const ConvFileKind* targetKind);
