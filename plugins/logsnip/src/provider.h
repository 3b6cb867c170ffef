// The log cutter's provider objects.
#pragma once

#include "com/com.h"
#include "com/server.h"

namespace logsnip {

DEFINE_GUID(CLSID_LogCutter, 0xCE1DCE05, 0x83A2, 0x11D2, 0x96, 0xC7, 0x00, 0xC0, 0x4F, 0xCA, 0xAB, 0x31);
inline constexpr const char* kProgId = "PL.PLSObjectHFLogCutter.1";
inline constexpr const char* kDescription = "Pellucrane Container Document object HFLogCutter";
inline constexpr const char* kDefinitionsKey = "SOFTWARE\\Pellucrane\\Common\\logsnip";
inline constexpr const char* kCutterKey = "SOFTWARE\\Pellucrane\\Common\\pagecutter";

// A new root object (one reference); null without memory.
IUnknown* NewRoot();

}  // namespace logsnip

namespace logsnip {
pel::com::ServerModule& Module();
}
