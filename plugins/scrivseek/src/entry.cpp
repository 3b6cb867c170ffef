// The module's one export.
#include "scrivseek.h"
#include "win32/types.h"

extern "C" PEL_EXPORT int32_t SCRIVSEEK_VARE_Function(int32_t command, VareParams* params, VareStatus* status) {
  return scrivseek::Call(command, params, status);
}
