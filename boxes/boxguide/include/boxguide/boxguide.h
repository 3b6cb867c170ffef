// The box-creation wizard: the interactive creation of one information box and the welcome
// pages, as plain exports (ordinals 1 and 2) and as the automation object "PL.HFWIZARDWRAP.1".
#pragma once

#include <cstdint>

#include "com/guid.h"
#include "win32/types.h"

// {957CD2B2-77D5-11D2-8348-0000F824D867}
DEFINE_GUID(CLSID_HFWizWrap, 0x957CD2B2, 0x77D5, 0x11D2, 0x83, 0x48, 0x00, 0x00, 0xF8, 0x24, 0xD8, 0x67);
// {957CD2B1-77D5-11D2-8348-0000F824D867}
DEFINE_GUID(DIID_IHFWizWrap, 0x957CD2B1, 0x77D5, 0x11D2, 0x83, 0x48, 0x00, 0x00, 0xF8, 0x24, 0xD8, 0x67);

// The box id is the registry's 32-bit id, whatever the width of long.
typedef int32_t (*CallExpressWizardProc)();
typedef void (*CallTutorialProc)();

extern "C" {
// The id of the box created and stored, or 0 when the wizard ended without one.
PEL_EXPORT int32_t CallExpressWizard();
// Shows the welcome pages; the choices are left in the registry for the host.
PEL_EXPORT void CallTutorial();
}
