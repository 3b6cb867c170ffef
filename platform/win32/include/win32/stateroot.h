// The per-user state root: registry, named objects, event log and drive table live below it.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pel {

// A state folder that cannot be made; what() names the folder and the system's reason.
struct StateRootError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// $PELLUCRANE_HOME, or ~/.local/share/pellucrane; created with mode 0700 when missing.
// Throws StateRootError when it cannot be made.
std::string StateRoot();

// The state root's name alone: neither looked at nor made. For callers that look at a file
// below it anyway and make the root only when that file's folder is missing.
std::string StateRootName();

// For a program's start: makes the state root, or writes one line "<program>: <reason>" to
// standard error and ends the process with exitCode.
void RequireStateRoot(const char* program, int exitCode = 1);

// A path below the state root; the folders on the way are created (mode 0700).
std::string StatePath(std::string_view relative);

}  // namespace pel
