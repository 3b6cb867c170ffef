// A language resource that cannot be used (a file of the wrong kind or version, or one whose
// counts and offsets do not fit inside it) stops the program: nothing that was built on the
// resource could be trusted. The reason is reported as the engine's fatal error and the
// process ends with status 3.
#pragma once

#include "ovkit/api.h"

namespace orvane {

using ResourceStopHandler = void (*)(const char* reason);

// Never returns: the handler in force runs, then the process ends.
[[noreturn]] ORV_API void StopOnResource(const char* reason);

// Replaces the handler (null: the default one) and gives the previous one. A handler may
// raise instead of returning (the fuzz runs do, to go on with the next input); one that
// returns is followed by the end of the process.
ORV_API ResourceStopHandler SetResourceStopHandler(ResourceStopHandler handler);

// The exit status of a stopped process.
constexpr int kResourceStopStatus = 3;

}  // namespace orvane
