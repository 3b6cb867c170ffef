// slideconv's converter trio, as a host binds it (by name or ordinal), and its result codes.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

#define SLIDECONV_E_UNSUPPORTED ((int32_t)0x800F0010)  // the pair of kinds is not converted
#define SLIDECONV_E_NOTPRESENTATION ((int32_t)0x800FF000)  // no presentation this library knows
#define SLIDECONV_E_MEMORY ((int32_t)0x8007000E)
#define SLIDECONV_E_FORMAT ((int32_t)0x800F0021)  // a name, a required record or an object missing
#define SLIDECONV_E_FAIL ((int32_t)0x80004005)
#define SLIDECONV_E_NOTIMPL ((int32_t)0x80004001)  // a conversion this build does not carry

#define SLIDECONV_ORDINAL_CONVERT 10
#define SLIDECONV_ORDINAL_GET_SUPPORTED_CONVERT 11
#define SLIDECONV_ORDINAL_CHECK_FILE_KIND 12

// 10: converts the presentation storage `source` into `destination` (an output storage for the
// figure-document target, the element that receives the text for the text target).
extern "C" PEL_EXPORT int32_t SLIDECONV_Plfc_Convert(VesselHandle source, VesselHandle destination,
                                                     const ConvFileKind* sourceKind, const ConvFileKind* targetKind);
// 11: new lists of the three source kinds and the two target kinds (the caller frees both).
extern "C" PEL_EXPORT int32_t SLIDECONV_Plfc_GetSupportedConvert(VesselList** sources, VesselList** targets);
// 12: tells whether `source` is a presentation and of which version, filling `kind`. `outKind`
// (may be null) receives `kind` with one more reference, `outProperty` (may be null) the
// source's property 0x1000000c; the caller owns both.
extern "C" PEL_EXPORT int32_t SLIDECONV_Plfc_CheckFileKind(VesselHandle source, ConvFileKind* kind,
                                                           ConvFileKind** outKind, void** outProperty);

typedef int32_t (*SlideconvConvertProc)(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                                        const ConvFileKind* targetKind);
typedef int32_t (*SlideconvGetSupportedConvertProc)(VesselList** sources, VesselList** targets);
typedef int32_t (*SlideconvCheckFileKindProc)(VesselHandle source, ConvFileKind* kind, ConvFileKind** outKind,
                                              void** outProperty);
