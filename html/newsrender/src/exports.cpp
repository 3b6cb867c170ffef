// The library's export table: the flat interface by name and ordinal.
#include "newsrender/newsrender.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"NWROpen", 1, PEL_EXPORT_FN(NWROpen)}, {"NWRClose", 2, PEL_EXPORT_FN(NWRClose)},
                 {"NWRSetHeader", 3, PEL_EXPORT_FN(NWRSetHeader)}, {"NWRSetData", 4, PEL_EXPORT_FN(NWRSetData)},
                 {"NWRGetFileName", 5, PEL_EXPORT_FN(NWRGetFileName)},
                 {"NWRGetDisplayHeader", 6, PEL_EXPORT_FN(NWRGetDisplayHeader)},
                 {"NWRGetOriginalFileName", 7, PEL_EXPORT_FN(NWRGetOriginalFileName)},
                 {"NWRGetContentType", 8, PEL_EXPORT_FN(NWRGetContentType)},
                 {"NWRSetShowHeader", 9, PEL_EXPORT_FN(NWRSetShowHeader)},
                 {"NWRMakeMultiPart", 10, PEL_EXPORT_FN(NWRMakeMultiPart)},
                 {"NWRGetBodyPos", 11, PEL_EXPORT_FN(NWRGetBodyPos)},
                 {"NWRConvKanjiCode", 12, PEL_EXPORT_FN(NWRConvKanjiCode)},
                 {"NWRConvKanjiCodeFromBuff", 13, PEL_EXPORT_FN(NWRConvKanjiCodeFromBuff)},
                 {"NWREncodingBase64", 14, PEL_EXPORT_FN(NWREncodingBase64)},
                 {"NWRGetContentTypeFromSuffix", 15, PEL_EXPORT_FN(NWRGetContentTypeFromSuffix)})
