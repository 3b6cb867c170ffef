// The per-user state root: registry, named objects, event log and drive table live below it.
#pragma once

#include <string>
#include <string_view>

namespace pel {

// $PELLUCRANE_HOME, or ~/.local/share/pellucrane; created with mode 0700 when missing.
std::string StateRoot();

// A path below the state root; the folders on the way are created (mode 0700).
std::string StatePath(std::string_view relative);

}  // namespace pel
