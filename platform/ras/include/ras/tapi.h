// Telephony stand-in ("tapi32"): the three line calls of the dialling-location button.
#pragma once

#include "win32/types.h"

// Declares the C calls with which a program opens a line application, shows the dialling-location
// dialog for one device and closes the application again; lineInitialize hands out, through its
// first pointer, the HLINEAPP that the other two calls take.
typedef DWORD HLINEAPP;
typedef HLINEAPP* LPHLINEAPP;
typedef void (*LINECALLBACK)(DWORD device, DWORD message, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2,
                             DWORD_PTR p3);

#define LINEERR_BADDEVICEID ((LONG)0x80000002)
#define LINEERR_INVALAPPHANDLE ((LONG)0x80000015)
#define LINEERR_INVALPOINTER ((LONG)0x80000035)
#define LINEERR_INUSE ((LONG)0x8000000F)

extern "C" {
PEL_EXPORT LONG lineInitialize(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback, LPCSTR appName,
                               LPDWORD devices);
PEL_EXPORT LONG lineTranslateDialog(HLINEAPP app, DWORD device, DWORD apiVersion, HWND owner, LPCSTR address);
PEL_EXPORT LONG lineShutdown(HLINEAPP app);
}
