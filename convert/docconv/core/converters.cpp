#include "converters.h"

#include "com/errors.h"

namespace docconv {

// The conversions themselves are not there yet: an accepted pair says so.
int32_t CTextConverter::Run(VesselHandle, VesselHandle) { return E_NOTIMPL; }
int32_t CWordConverter::Run(VesselHandle, VesselHandle) { return E_NOTIMPL; }

}  // namespace docconv
