// Declared before a target's control, checked after the control is gone: the windows it made
// took their drawing surfaces with them (one run after another kept every full-size surface and
// ran out of memory).
#pragma once

#include <cstdlib>

#include "gdi/gdi.h"

struct SurfacesGoWithTheControl {
  size_t before = pel::gdi::WindowSurfaceCount();
  ~SurfacesGoWithTheControl() {
    if (pel::gdi::WindowSurfaceCount() > before) std::abort();
  }
};
