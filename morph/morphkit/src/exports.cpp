// The export table: clients bind morphkit by these ordinals.
#include "morphkit/morphkit.h"
#include "win32/exports.h"

PEL_EXPORT_TABLE({"Morph_ReadNumberedString", 1, PEL_EXPORT_FN(Morph_ReadNumberedString)},
                 {"Morph_LoadNumberedStringTable", 2, PEL_EXPORT_FN(Morph_LoadNumberedStringTable)},
                 {"Morph_ReadDescriptiveBlock", 3, PEL_EXPORT_FN(Morph_ReadDescriptiveBlock)},
                 {"Morph_GetDescriptiveBlockSize", 4, PEL_EXPORT_FN(Morph_GetDescriptiveBlockSize)},
                 {"Morph_ReadAuxiliaryBlocks", 5, PEL_EXPORT_FN(Morph_ReadAuxiliaryBlocks)},
                 {"Morph_ReadDescriptiveBlocks", 6, PEL_EXPORT_FN(Morph_ReadDescriptiveBlocks)},
                 {"Morph_CloseDictionary", 7, PEL_EXPORT_FN(Morph_CloseDictionary)},
                 {"Morph_OpenDictionary", 8, PEL_EXPORT_FN(Morph_OpenDictionary)},
                 {"Morph_AnalyzeText", 9, PEL_EXPORT_FN(Morph_AnalyzeText)},
                 {"Morph_DecodeMorphemeInfo", 10, PEL_EXPORT_FN(Morph_DecodeMorphemeInfo)},
                 {"Morph_LookupWord", 11, PEL_EXPORT_FN(Morph_LookupWord)},
                 {"Morph_FreeWordList", 12, PEL_EXPORT_FN(Morph_FreeWordList)},
                 {"Morph_WriteAuxiliaryBlocks", 13, PEL_EXPORT_FN(Morph_WriteAuxiliaryBlocks)})
