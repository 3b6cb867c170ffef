// Viewer preferences in the current user's registry: the viewer's key
// "Software\Pellucrane\Lookwell\2.0" and the visit-history program's key
// "Software\Pellucrane\Trailmark\2.0".
#pragma once

#include "mfc/afx.h"
#include "win32/types.h"

#ifndef TRAILBOOK_API
#define TRAILBOOK_API PEL_EXPORT
#define TRAILBOOK_FN extern "C" PEL_EXPORT
#endif

#include "trailbook/prefs_table.h"

// The address of the online service's top page, given when none is stored.
#define TRAILBOOK_SERVICE_TOP_PAGE "http://www.vellory.example/"

// The on-screen rule of the window rectangles, for a screen of width w and height h.
TRAILBOOK_API void KeepRectOnScreen(RECT& r, int w, int h);

TRAILBOOK_API BOOL LoadInputURLs(CStringArray& list);
TRAILBOOK_API BOOL SaveInputURLs(const CStringArray& list);
TRAILBOOK_API BOOL LoadRecentMarkFiles(CStringArray& list);
TRAILBOOK_API BOOL SaveRecentMarkFiles(const CStringArray& list);
TRAILBOOK_API BOOL AddInputURL(CStringArray& list, LPCSTR url, BOOL move);
TRAILBOOK_API BOOL AddRecentMarkFile(CStringArray& list, LPCSTR path, BOOL move);

TRAILBOOK_FN BOOL LoadHistDlgColWidth(LONG* first, LONG* second);
TRAILBOOK_FN BOOL SaveHistDlgColWidth(LONG first, LONG second);
TRAILBOOK_API BOOL LoadHomePage(CString& out);
TRAILBOOK_API BOOL SaveHomePage(LPCSTR text);
TRAILBOOK_API BOOL LoadServiceTopMenu(CString& out);
TRAILBOOK_API BOOL LoadWindowArrangeMargin(RECT& r);
TRAILBOOK_API BOOL SaveWindowArrangeMargin(const RECT& r);
TRAILBOOK_API BOOL LoadPrintMargin(RECT& r);
TRAILBOOK_API BOOL SavePrintMargin(const RECT& r);
TRAILBOOK_API BOOL LoadFavoritesFolder(CString& out);
TRAILBOOK_FN DWORD LoadUseNewsBrowser();

// Bars 0 to 5: tool bar, service bar, second tool bar, news bar, third tool bar, FTP bar.
TRAILBOOK_FN BOOL LoadBarID(int bar, DWORD* id);
TRAILBOOK_FN BOOL SaveBarID(int bar, DWORD id);
TRAILBOOK_API BOOL LoadBarRect(int bar, RECT& r);
TRAILBOOK_API BOOL SaveBarRect(int bar, const RECT& r);
TRAILBOOK_FN DWORD LoadBarDisp(int bar);
TRAILBOOK_FN BOOL SaveBarDisp(int bar, DWORD value);

// Registered browser controls: triples of ProgID, name and types.
TRAILBOOK_API void EnumBrowsers(CStringArray& out);
TRAILBOOK_API void FindBrowsersForType(LPCSTR type, CStringArray& out);
TRAILBOOK_FN BOOL RegisterBrowser(LPCSTR progId, LPCSTR name, LPCSTR types);

TRAILBOOK_FN DWORD ReservedZero();
TRAILBOOK_FN void ReservedNothing();
