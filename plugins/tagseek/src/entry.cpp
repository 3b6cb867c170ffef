// The module's one export.
#include "tagseek.h"
#include "win32/types.h"

// Hands each command to tagseek::Call with its parameters and status unchanged.
extern "C" PEL_EXPORT int32_t TAGSEEK_VARE_Function(int32_t command, VareParams* params, VareStatus* status) {
  return tagseek::Call(command, params, status);
}
