// The export table: clients bind ivralib by these ordinals.
#include "ivralib/ivralib.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"IvrGetCompositionRecord", 302, PEL_EXPORT_FN(IvrGetCompositionRecord)},
                 {"IvrFocusLost", 327, PEL_EXPORT_FN(IvrFocusLost)},
                 {"IvrGetOpenStatus", 330, PEL_EXPORT_FN(IvrGetOpenStatus)},
                 {"IvrSetOpenStatus", 331, PEL_EXPORT_FN(IvrSetOpenStatus)},
                 {"IvrGetConversionMode", 332, PEL_EXPORT_FN(IvrGetConversionMode)},
                 {"IvrSetConversionMode", 333, PEL_EXPORT_FN(IvrSetConversionMode)},
                 {"IvrAssociateContext", 352, PEL_EXPORT_FN(IvrAssociateContext)},
                 {"IvrGetContext", 353, PEL_EXPORT_FN(IvrGetContext)},
                 {"IvrReleaseContext", 354, PEL_EXPORT_FN(IvrReleaseContext)},
                 {"IvrSetCompositionWindow", 360, PEL_EXPORT_FN(IvrSetCompositionWindow)},
                 {"IvrSetCompositionFont", 372, PEL_EXPORT_FN(IvrSetCompositionFont)},
                 {"IvrEndDialog", 380, PEL_EXPORT_FN(IvrEndDialog)})
