// The two conversions an accepted pair runs. Each lives for one call, on the caller's stack.
#pragma once

#include <cstdint>

#include "vessel/vessel.h"

namespace docconv {

// The Word97 document as plain ANSI text into an output stream.
class CTextConverter {
 public:
  int32_t Run(VesselHandle source, VesselHandle destination);
};

// The Word97 document as a word-processor document storage.
class CWordConverter {
 public:
  int32_t Run(VesselHandle source, VesselHandle destination);
};

}  // namespace docconv
