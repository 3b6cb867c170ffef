// The export table: the converters bind pagesetup by these ordinals.
#include "pagesetup/pagesetup.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"PgsFillBlock", 26, PEL_EXPORT_FN(PgsFillBlock)})
