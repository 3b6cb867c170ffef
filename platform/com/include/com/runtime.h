// The COM runtime: per-thread initialisation, class look-up under HKEY_CLASSES_ROOT and
// in-process servers (shared libraries exporting DllGetClassObject and DllCanUnloadNow).
#pragma once

#include "com/unknown.h"

typedef enum tagCOINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_INPROC_SERVER16 = 0x8,
  CLSCTX_REMOTE_SERVER = 0x10,
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

typedef struct _COSERVERINFO COSERVERINFO;

// Per-thread bookkeeping: S_OK on the first call of a thread, S_FALSE on further ones (each
// needs its CoUninitialize), RPC_E_CHANGED_MODE when the thread was set up in the other model.
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI_(void) CoUninitialize();
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize();

// Only in-process servers exist: other contexts alone give REGDB_E_CLASSNOTREG.
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                                    LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                    LPVOID* ppv);
// Unloads every server library whose DllCanUnloadNow answers S_OK.
STDAPI_(void) CoFreeUnusedLibraries();
STDAPI_(void) CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);

STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);

// The entry points an in-process server exports.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID, REFIID, LPVOID*);
typedef HRESULT (*LPFNCANUNLOADNOW)();
typedef HRESULT (*LPFNREGISTERSERVER)();

namespace pel::com {

// Whether the calling thread has called CoInitialize(Ex) without the matching CoUninitialize.
PEL_COM_API bool IsThreadInitialized();
// Server libraries the runtime holds loaded (for tests and diagnostics).
PEL_COM_API size_t LoadedServerCount();
// CLSIDFromProgID and the CLSID key's InprocServer32 value, in the system's narrow text.
PEL_COM_API HRESULT ClassFromProgId(const char* progId, CLSID* clsid);
PEL_COM_API HRESULT InprocServerPath(REFCLSID clsid, std::string* path, std::string* threadingModel);

}  // namespace pel::com
