// The access-point registration of the online service: one fixed access point.
#include "ras/ras.h"
#include "win32/exports.h"

extern "C" PEL_EXPORT int PlAPEntry() {
  pel::ras::RecordCall("PlAPEntry");
  return pel::ras::AddEntry("", "Pellucrane Access", "PhoneNumber=0570-000-000\nDEVICE=modem\n") == 0 ? 1 : 0;
}

PEL_EXPORT_TABLE({"PlAPEntry", 1, PEL_EXPORT_FN(PlAPEntry)})
