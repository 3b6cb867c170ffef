// A top-level window's surface as the layer holds it, for tools and tests that compare it with
// what a display shows.
#pragma once

#include <cstdint>
#include <vector>

#include "user/user.h"

namespace pel::gdi {

// A copy of the pixels (0x00RRGGBB, rows top down) of the whole window as GetWindowRect gives
// it; false when the window has no surface.
bool CopySurface(HWND top, std::vector<uint32_t>* pixels, int* width, int* height);

}  // namespace pel::gdi
