// Generators of the shape types whose outlines are not drawn yet: they draw nothing and fail,
// so the handler reports the shape as not converted.
#include "figbuild/figbuilder.h"

namespace figbuild {

int CFigureBuilder::BuildRibbon(uint32_t) { return 0; }
int CFigureBuilder::BuildWave() { return 0; }
int CFigureBuilder::BuildDoubleWave() { return 0; }

}  // namespace figbuild
