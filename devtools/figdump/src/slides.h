// figdump's presentation mode: a PowerPoint 97, 95 or 4 file converted through slideconv's
// build of the figure builder; the pages it made are printed and drawn.
#pragma once

#include <string>

#include "shapes.h"

namespace figdump {

// PowerPoint 97: one line per shape of every master and slide drawing (type, anchor in slide
// units, the filled and line booleans and colours as the presentation reads them, the text
// rectangle and text), then the pages. PowerPoint 95 and 4: the pages.
int RunPresentation(const std::string& path, const ShowFn& show);

}  // namespace figdump
