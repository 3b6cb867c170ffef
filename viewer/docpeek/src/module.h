// The control module: its object counts, its framework state and resources, and the
// module-wide objects made at start-up.
#pragma once

#include "com/server.h"
#include "framekit/olectl.h"
#include "gdi/gdi.h"

const PelResourceTable* docpeek_resources();

namespace docpeek {

pel::com::ServerModule& Module();
// The class of the controls' view windows: registered by each control, removed with the module.
inline constexpr char kViewClass[] = "DocpeekClass";
const framekit::ModuleState& ModuleState();
// The module's COLOR_BTNFACE brush and its palette window class; GetVersion() at start-up.
HBRUSH FaceBrush();
const char* PaletteClassName();
DWORD StartVersion();
// String `id` of the module's resources as UTF-16.
std::u16string ModuleText(unsigned id);
// Icon or bitmap `id` of the module's resources, the caller's to destroy; null when missing.
HICON ModuleIcon(unsigned id);
HBITMAP ModuleBitmap(unsigned id);

// What the creation check reads: free memory in bytes and the free system, GDI and user
// resources in percent. The state root's text file "docpeek-free" may give both, for tests:
// "memory <bytes>" and "resources <percent>" lines.
uint64_t FreeMemory();
int FreeResources();

}  // namespace docpeek
