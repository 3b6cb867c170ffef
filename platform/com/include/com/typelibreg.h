// A module's own type library, recorded when the module is registered.
#pragma once

#include <string>

#include "com/errors.h"
#include "com/types.h"

namespace pel::com {

// Loads the type library of the module at `modulePath` and records it under HKEY_CLASSES_ROOT:
// S_OK, or SELFREG_E_TYPELIB when it cannot be loaded or recorded.
PEL_COM_API HRESULT RegisterModuleTypeLib(const std::string& modulePath);

}  // namespace pel::com
