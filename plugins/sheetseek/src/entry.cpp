// The module's one export.
#include "sheetseek.h"
#include "win32/types.h"

extern "C" PEL_EXPORT int32_t SHEETSEEK_VARE_Function(int32_t command, VareParams* params, VareStatus* status) {
  return sheetseek::Call(command, params, status);
}
