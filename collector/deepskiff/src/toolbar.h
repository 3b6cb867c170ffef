// What the flat toolbar takes from the common controls: their version, read once.
#pragma once

namespace deepskiff {

// The product version of "COMCTL32.DLL" as major × 100 + minor; 0 when unreadable.
int CommonControlsVersion();
// A separator's width in the bar's layout: two thirds of it below version 4.71.
int SeparatorLayoutWidth(int width, int version);
// Whether the bar takes the flat look's extras (the taller non-client area, repaints on moves).
inline bool FlatExtras(int version) { return version >= 470; }

}  // namespace deepskiff
