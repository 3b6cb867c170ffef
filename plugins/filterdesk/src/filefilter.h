// The automation object "PL.FileFilter.1" and its type library.
#pragma once

#include "com/com.h"
#include "com/typelib.h"

namespace filterdesk {

DEFINE_GUID(LIBID_FileFilter, 0xE8617E50, 0xD3EE, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);
DEFINE_GUID(DIID_DPLFileFilter, 0xE8617E51, 0xD3EE, 0x11D0, 0x88, 0xFF, 0x00, 0xC0, 0x4F, 0xC3, 0x3D, 0x8E);

// A new object with one reference (null when out of memory).
IUnknown* NewFileFilter();

}  // namespace filterdesk
