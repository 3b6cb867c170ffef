// The export table: the converters bind pagesetup by these ordinals.
#include "pagesetup/pagesetup.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"PgsInitBlock", 25, PEL_EXPORT_FN(PgsInitBlock)}, {"PgsFillBlock", 26, PEL_EXPORT_FN(PgsFillBlock)},
                 {"PgsBlockToForm", 27, PEL_EXPORT_FN(PgsBlockToForm)},
                 {"PgsFormToBlock", 28, PEL_EXPORT_FN(PgsFormToBlock)})
