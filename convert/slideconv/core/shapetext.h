// Where a presentation shape keeps its text: the text rectangle inside the shape's box by
// shape type, and the ruler of a text ruler record.
#pragma once

#include <cstdint>

#include "figbuild/figbuilder.h"

namespace slideconv {

// Insets `box` in place for a shape of OfficeArt `shapeType` whose first two adjust values are
// `a` and `b` (figbuild::kAdjustAbsent when absent: the type's default then). Types without a
// rule keep the whole box.
void ComputeTextRect(uint32_t shapeType, int32_t a, int32_t b, figbuild::CFigureBuilder::Bounds* box);

// The ten ruler values: their defaults, then those a text ruler record's data (u32 flags and
// an i16 per set flag) gives. `data` may be null; nothing beyond `size` bytes is read.
void ReadRuler(const uint8_t* data, uint32_t size, int32_t ruler[10]);

}  // namespace slideconv
