// The export table: clients bind sundries32 by these ordinals.
#include "sundries32/sundries32.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"SunWideToSjis", 31, PEL_EXPORT_FN(SunWideToSjis)},
                 {"SunCharClass", 41, PEL_EXPORT_FN(SunCharClass)},
                 {"SunWideCompare", 211, PEL_EXPORT_FN(SunWideCompare)},
                 {"SunWideCompareNoCase", 235, PEL_EXPORT_FN(SunWideCompareNoCase)},
                 {"SunWideLength", 244, PEL_EXPORT_FN(SunWideLength)},
                 {"SunMapShareDrive", 340, PEL_EXPORT_FN(SunMapShareDrive)},
                 {"SunNetPathToUnc", 373, PEL_EXPORT_FN(SunNetPathToUnc)},
                 {"SunDriveType", 393, PEL_EXPORT_FN(SunDriveType)},
                 {"SunJoinPath", 437, PEL_EXPORT_FN(SunJoinPath)},
                 {"SunSplitPath", 475, PEL_EXPORT_FN(SunSplitPath)},
                 {"SunCipherKeySetup", 528, PEL_EXPORT_FN(SunCipherKeySetup)},
                 {"SunEncipher", 529, PEL_EXPORT_FN(SunEncipher)},
                 {"SunDecipher", 530, PEL_EXPORT_FN(SunDecipher)},
                 {"SunProfileOpen", 600, PEL_EXPORT_FN(SunProfileOpen)},
                 {"SunProfileOpenRoot", 601, PEL_EXPORT_FN(SunProfileOpenRoot)},
                 {"SunProfileClose", 602, PEL_EXPORT_FN(SunProfileClose)},
                 {"SunProfileGetString", 603, PEL_EXPORT_FN(SunProfileGetString)},
                 {"SunProfileGetBinary", 604, PEL_EXPORT_FN(SunProfileGetBinary)},
                 {"SunProfileGetInt", 605, PEL_EXPORT_FN(SunProfileGetInt)},
                 {"SunProfileWriteString", 606, PEL_EXPORT_FN(SunProfileWriteString)},
                 {"SunProfileWriteBinary", 607, PEL_EXPORT_FN(SunProfileWriteBinary)},
                 {"SunProfileWriteInt", 608, PEL_EXPORT_FN(SunProfileWriteInt)},
                 {"SunProfileDeleteSection", 609, PEL_EXPORT_FN(SunProfileDeleteSection)},
                 {"SunProfileOpenSubKey", 610, PEL_EXPORT_FN(SunProfileOpenSubKey)},
                 {"SunProfileEnumSubKey", 611, PEL_EXPORT_FN(SunProfileEnumSubKey)})
