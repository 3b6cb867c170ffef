// The telephony calls of the dialling-location button: recorded; there is one line and the
// location dialog closes at once.
#include <string>

#include "ras/ras.h"
#include "ras/tapi.h"

extern "C" {

LONG lineInitialize(LPHLINEAPP app, HINSTANCE instance, LINECALLBACK callback, LPCSTR appName, LPDWORD devices) {
  (void)instance;
  (void)callback;
  pel::ras::RecordCall(std::string("lineInitialize app=") + (appName ? appName : ""));
  if (!app || !devices) return LINEERR_INVALPOINTER;
  *app = 1;
  *devices = 1;
  return 0;
}

LONG lineTranslateDialog(HLINEAPP app, DWORD device, DWORD apiVersion, HWND owner, LPCSTR address) {
  (void)owner;
  (void)address;
  pel::ras::RecordCall("lineTranslateDialog device=" + std::to_string(device) + " version=" + std::to_string(apiVersion));
  if (app != 1) return LINEERR_INVALAPPHANDLE;
  if (device != 0) return LINEERR_BADDEVICEID;
  return 0;
}

LONG lineShutdown(HLINEAPP app) {
  pel::ras::RecordCall("lineShutdown");
  return app == 1 ? 0 : LINEERR_INVALAPPHANDLE;
}

}  // extern "C"
