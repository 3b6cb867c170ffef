// The export table: both converters bind figmodel by these ordinals.
#include "figmodel/figmodel.h"
#include "win32/exports.h"

// Each entry ties a name and a fixed ordinal to a function. Clients bind by the number, so a
// number must stay with its function; a new function needs an unused one. FigModelCollect and
// FigModelLoad have no entry here: they pass C++ vectors, and the file library calls them by name.
PEL_EXPORT_TABLE({"FigModelInit", 11, PEL_EXPORT_FN(FigModelInit)}, {"FigModelEnd", 12, PEL_EXPORT_FN(FigModelEnd)},
                 {"FigModelOpenPage", 20, PEL_EXPORT_FN(FigModelOpenPage)},
                 {"FigModelClosePage", 21, PEL_EXPORT_FN(FigModelClosePage)},
                 {"FigModelPageInfo", 23, PEL_EXPORT_FN(FigModelPageInfo)},
                 {"FigModelAddObject", 35, PEL_EXPORT_FN(FigModelAddObject)},
                 {"FigModelRecordLength", 56, PEL_EXPORT_FN(FigModelRecordLength)},
                 {"FigModelFlattenEllipse", 63, PEL_EXPORT_FN(FigModelFlattenEllipse)},
                 {"FigModelCurvePoints", 92, PEL_EXPORT_FN(FigModelCurvePoints)},
                 {"FigModelSine", 121, PEL_EXPORT_FN(FigModelSine)},
                 {"FigModelCosine", 122, PEL_EXPORT_FN(FigModelCosine)},
                 {"FigModelLength", 126, PEL_EXPORT_FN(FigModelLength)},
                 {"FigModelDirection", 127, PEL_EXPORT_FN(FigModelDirection)})
