// Shared by the word files and the merge: the kind-0 TAB line of a word.
#pragma once

#include <string>

#include "morphkit/morphkit.h"

namespace morphkit {

// word TAB reading TAB part of speech, and a TAB and each candidate.
std::string WordLine(const UserWordRecord* r);

}  // namespace morphkit
