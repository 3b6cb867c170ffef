// docconv's two exports and its export table. Nothing is kept between calls: each conversion
// builds its converter on the stack and tears it down on every path.
#include <new>

#include "converters.h"
#include "docconv/docconv.h"
#include "kinds.h"
#include "win32/exports.h"

using namespace docconv;

int32_t DOCCONV_Plfc_GetSupportedConvert(VesselList** sources, VesselList** targets) {
  if (!sources || !targets) return VESSEL_E_ARGUMENT;
  return NewSupportedLists(sources, targets);
}

int32_t DOCCONV_Plfc_Convert(VesselHandle source, VesselHandle destination, const ConvFileKind* sourceKind,
                             const ConvFileKind* targetKind) {
  try {
    switch (TargetOf(sourceKind, targetKind)) {
      case Target::kText: {
        CTextConverter converter;
        return converter.Run(source, destination);
      }
      case Target::kWordProcessor: {
        CWordConverter converter;
        return converter.Run(source, destination);
      }
      case Target::kNone:
        break;
    }
    return DOCCONV_E_UNSUPPORTED;
  } catch (const std::bad_alloc&) {
    return VESSEL_E_MEMORY;  // no exception crosses the entry
  }
}

PEL_EXPORT_TABLE({"DOCCONV_Plfc_Convert", DOCCONV_ORDINAL_CONVERT, PEL_EXPORT_FN(DOCCONV_Plfc_Convert)},
                 {"DOCCONV_Plfc_GetSupportedConvert", DOCCONV_ORDINAL_GET_SUPPORTED_CONVERT,
                  PEL_EXPORT_FN(DOCCONV_Plfc_GetSupportedConvert)})
