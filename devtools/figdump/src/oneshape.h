// figdump's one-shape mode: one generator on a synthetic shape whose box is in figure units.
#pragma once

#include <string>

#include "shapes.h"

namespace figdump {

struct OneShape {
  unsigned type = 0;
  std::string box, adjust, flip, fill;
  int rotation = 0;  // degrees
};

// Prints every outline the generator hands the writer, then the records; 1 on bad options.
int RunShape(const OneShape& shape, const ShowFn& show);
// A sheet of the stars and seals, action buttons and scrolls in their variants, for a person
// to look at.
int RunReviewSheet(const ShowFn& show);

}  // namespace figdump
