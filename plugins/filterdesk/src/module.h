// filterdesk's module state and its emulator class.
#pragma once

#include "com/com.h"
#include "filterdesk/options.h"

namespace filterdesk {

// Read when the library is loaded; read-only afterwards.
const Options& ModuleOptions();
pel::com::ServerModule& Module();

// A new emulator with one reference, asked for nothing yet (null when out of memory).
IUnknown* NewEmulator();

// The filter search of LoadIFilter: the route code and, for 1 and 2, the filter.
int FindFilter(LPCOLESTR path, IUnknown* outer, IFilter** filter);

}  // namespace filterdesk
