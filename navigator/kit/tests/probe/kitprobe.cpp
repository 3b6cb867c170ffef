// A module that carries the kit, as thoughtloom does: loading it makes the registrations,
// unloading it undoes them.
#include "qvkit/qvdialog.h"
#include "qvkit/qvregistry.h"

extern "C" PEL_EXPORT int KitProbeStart(HINSTANCE module) { return QvKitInitialize(module); }

extern "C" PEL_EXPORT int KitProbeResolve(const WCHAR* clsid, DWORD* style) {
  QvCtrlCreateRequest request{clsid, nullptr, 0, 0};
  CWnd* created = nullptr;
  if (!QvResolveCtrlClsid(&request, &created)) return 0;
  *style = request.style;
  return 1;
}

extern "C" PEL_EXPORT UINT KitProbeQueryMessage() { return QV_WM_GETIQVCTRL; }

// The module's own record of the kit dialog, the first of the kit's run-time classes.
extern "C" PEL_EXPORT const CRuntimeClass* KitProbeDialogClass() { return RUNTIME_CLASS(CQvDialog); }
