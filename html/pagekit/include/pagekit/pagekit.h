// pagekit: containers, reserved-memory buffers, the producer/consumer byte stream, Japanese
// code conversion, temporary files, the HTML vocabulary and the palette.
#pragma once

#include "pagekit/genarray.h"
#include "pagekit/genbuffer.h"
#include "pagekit/genfunc.h"
#include "pagekit/genshared.h"
#include "pagekit/itor.h"
#include "pagekit/tmpfile.h"
