#pragma once
// The engine's error output: the process's standard error stream, whose set-up (the standard
// streams and their locale) is made the first time it is asked for instead of when the engine
// library loads, since a run that reports nothing never needs it.

#include <ostream>

#include "ovkit/api.h"

namespace orvane {

// std::cerr, the standard streams set up on the first call.
ORV_API std::ostream& ErrorStream();

}  // namespace orvane
