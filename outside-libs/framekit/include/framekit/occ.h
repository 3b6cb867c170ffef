// framekit's control-container manager: the outside (OLE) controls of each dialog, made from
// the dialog's template and initialisation records after the dialog window exists, and kept
// until the dialog releases them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "com/dlginit.h"
#include "framekit/framekit.h"

namespace framekit {

// Creates the controls of the template's items whose class is a braced CLSID, each with the
// persisted properties of its record, replacing what the dialog held before. The records the
// controls do not take that add strings to a list or combo box are sent to that control.
// Records that do not fit the block, or a control that cannot be made, fail the whole step:
// nothing made stays.
FRAMEKIT_API HRESULT CreateContainerControls(HWND dialog, std::span<const uint8_t> tmpl,
                                             std::span<const uint8_t> records);
// The site that hosts a control window, or null.
FRAMEKIT_API pel::com::ControlSite* ContainerSiteOf(HWND control);
// The number of outside controls a dialog holds.
FRAMEKIT_API size_t ContainerSiteCount(HWND dialog);
// Closes and frees a dialog's controls (while its window still exists).
FRAMEKIT_API void ReleaseContainer(HWND dialog);

}  // namespace framekit
