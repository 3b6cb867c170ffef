// What trailbook's own files share.
#pragma once

#include "win32/types.h"

namespace trailbook {
void ShowMessage(LPCSTR text);
}  // namespace trailbook
