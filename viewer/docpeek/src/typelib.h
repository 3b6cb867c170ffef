// The control's type library description.
#pragma once

#include <vector>

#include "com/typelib.h"

namespace docpeek {
const pel::com::TypeLibDescription& Library();
}
