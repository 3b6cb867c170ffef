// The export table: trailbook is bound by ordinal only.
#include "trailbook/trailbook.h"
#include "win32/exports.h"

#define BY_ORDINAL(f, n) {nullptr, n, PEL_EXPORT_FN(f)}

PEL_EXPORT_TABLE(BY_ORDINAL(GetControlClsid, 460),
                 BY_ORDINAL(ReportMemoryException, 550), BY_ORDINAL(ReportArchiveException, 551),
                 BY_ORDINAL(GetArchiveExceptionText, 552), BY_ORDINAL(ReportFileError, 553),
                 BY_ORDINAL(GetFileExceptionText, 554), BY_ORDINAL(EscapeMarkText, 414),
                 BY_ORDINAL(UnescapeMarkText, 415), BY_ORDINAL(IsDefaultBrowser, 540),
                 BY_ORDINAL(SetDefaultBrowser, 541), BY_ORDINAL(IsControlType, 570),
                 BY_ORDINAL(RegisterWindow, 450), BY_ORDINAL(UnregisterWindow, 451),
                 BY_ORDINAL(GetWindowSlotCount, 452), BY_ORDINAL(CountLiveWindows, 453),
                 BY_ORDINAL(GetWindowAt, 454), BY_ORDINAL(FindWindowSlot, 455),
                 BY_ORDINAL(GetFirstLiveWindow, 456), BY_ORDINAL(NotifyVisitList, 564),
                 BY_ORDINAL(GetFileNameFromURL, 409), BY_ORDINAL(MakeRecentMenuText, 410),
                 BY_ORDINAL(CompleteURL, 411), BY_ORDINAL(StripBlanks, 412), BY_ORDINAL(ParseListField, 490),
                 BY_ORDINAL(ParseNumber, 491), BY_ORDINAL(GetOpenCommand, 507),
                 BY_ORDINAL(LoadUseNewsBrowser, 522))
