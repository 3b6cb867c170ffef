// The kit's built-in control registrations, its registered window messages, and start-up and
// termination of its process-wide state.
#pragma once

#include <string>

#include "qvkit/qvctrlclass.h"
#include "win32/types.h"

struct IUnknown;

// The built-in registrations in table order (39 records), made when the kit is loaded.
int QvBuiltinCtrlClassCount();
CQvCtrlClass* QvBuiltinCtrlClass(int index);
// Undoes the registrations in reverse order (the unload does it; calling it again does
// nothing).
void QvUnregisterBuiltinCtrlClasses();
// Makes them again after an unregistration (nothing when they stand).
void QvRegisterBuiltinCtrlClasses();

// Registered message numbers (0 when the system refused a name).
extern UINT QV_WM_GETIQVCTRL;  // "Trelk Window Message for Getting IQvCtrl"
extern UINT QV_WM_QUERYMULTIEXEC;
extern UINT QV_WM_MULTIEXEC;
extern UINT QV_WM_CSTMRESDLL;
extern UINT QV_WM_TCT_COLORINFOCHANGED;
extern UINT QV_WM_TCT_ADDCOLOR;
extern UINT QV_WM_TCT_REMOVECOLOR;
extern UINT QV_WM_TCT_COPY;
extern UINT QV_WM_TCT_REMOVEALL;
extern UINT QV_WM_TSR_PROCESS;
extern UINT QV_WM_TSR_MANAGER;
extern UINT QV_WM_TSR_TRAYICON;

// The one interface the framework keeps process-wide (a reference is taken; null clears it).
void QvSetCachedInterface(IUnknown* object);
IUnknown* QvCachedInterface();
void QvReleaseCachedInterface();

// Caches the kit's parts keep until termination: each registers how it is freed, and
// QvFreeKitCaches frees every one once, in registration order.
void QvAddKitCache(void (*release)());
void QvFreeKitCaches();

// The three shared settings objects (the colour palette set first), made on first use.
struct CQvSharedSettings {
  std::string text;
};
constexpr int kQvSharedSettingsCount = 3;
CQvSharedSettings* QvSharedSettings(int index);
void QvFreeSharedSettings();

// Marks the kit as initialised for the module; answers 1.
int QvKitInitialize(HINSTANCE module);
BOOL QvKitIsInitialized();
// Releases the kit's process-wide state when it was initialised, in this order: the cached
// interface, the caches, held interfaces and temporary files, the shared settings (the current
// colour palette first), the message-catalog modules with the current message, the application
// title. Each thing is released once; a second call does nothing.
void QvKitTerminate();

// Interfaces the kit keeps until termination (one reference is taken).
void QvHoldInterface(IUnknown* object);
// A file the kit made and removes at termination (when it still exists).
void QvAddTempFile(const char* path);
void QvReleaseHeldObjects();
