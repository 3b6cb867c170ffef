// A mail interface library that lacks MT_GetMainHeadPosition: the real code, with an export
// table of the names the analyzers call but that one (the static library's own symbols are
// kept out of the dynamic table, so the missing name cannot be found another way).
#include "mailface/mailface.h"
#include "win32/exports.h"

namespace {
const MailfaceLifetime g_lifetime;
}  // namespace

PEL_EXPORT_TABLE({"MT_Init", 0, PEL_EXPORT_FN(MT_Init)}, {"MT_Term", 0, PEL_EXPORT_FN(MT_Term)},
                 {"MT_Free", 0, PEL_EXPORT_FN(MT_Free)}, {"MT_ParseMailText", 0, PEL_EXPORT_FN(MT_ParseMailText)},
                 {"MT_GetMainNext", 0, PEL_EXPORT_FN(MT_GetMainNext)}, {"MT_GetRoot", 0, PEL_EXPORT_FN(MT_GetRoot)},
                 {"MT_EntryRoot", 0, PEL_EXPORT_FN(MT_EntryRoot)}, {"MT_AddMain", 0, PEL_EXPORT_FN(MT_AddMain)},
                 {"MT_AddAttachOne", 0, PEL_EXPORT_FN(MT_AddAttachOne)},
                 {"MT_BuildMailText", 0, PEL_EXPORT_FN(MT_BuildMailText)},
                 {"MT_GetBufferE", 0, PEL_EXPORT_FN(MT_GetBufferE)}, {"MT_GetSubjectD", 0, PEL_EXPORT_FN(MT_GetSubjectD)},
                 {"MT_GetFromD", 0, PEL_EXPORT_FN(MT_GetFromD)}, {"MT_GetToD", 0, PEL_EXPORT_FN(MT_GetToD)},
                 {"MT_GetMessageIDD", 0, PEL_EXPORT_FN(MT_GetMessageIDD)},
                 {"MT_GetSendTimeD_Part2", 0, PEL_EXPORT_FN(MT_GetSendTimeD_Part2)},
                 {"MT_GetAttach", 0, PEL_EXPORT_FN(MT_GetAttach)})
