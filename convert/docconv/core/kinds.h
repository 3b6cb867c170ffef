// The file kinds docconv converts from and to, and which pair a host's kinds name.
#pragma once

#include <cstdint>

#include "vessel/kinds.h"

namespace docconv {

enum class Target { kNone, kWordProcessor, kText };

// The pair the two kinds name, kNone for any pair docconv does not convert. Names compare
// exactly (UTF-16, with case); only bits 4 to 7 of a kind count; a text target's class and
// version are not looked at.
Target TargetOf(const ConvFileKind* source, const ConvFileKind* target);

// New lists: one source kind, then the word-processor and the text target. Nothing is set
// when a creation fails.
int32_t NewSupportedLists(VesselList** sources, VesselList** targets);

}  // namespace docconv
