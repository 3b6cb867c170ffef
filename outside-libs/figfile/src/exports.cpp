// The presentation converter imports the save by name.
#include "figfile/figfile.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"FIGFILE_SaveFIGMODEL", 1, PEL_EXPORT_FN(FIGFILE_SaveFIGMODEL)})
