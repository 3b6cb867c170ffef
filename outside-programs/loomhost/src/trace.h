// The host's trace (LOOMHOST_TRACE): what it heard and what the navigator's windows show.
#pragma once

#include <string>

namespace loomhost {

bool Tracing();
void TraceLine(const std::string& line);
// Rewrites the state file and the viewer's picture; `tick` numbers the writes.
void TraceState(long tick);

}  // namespace loomhost
