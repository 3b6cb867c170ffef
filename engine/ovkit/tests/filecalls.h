// The platform layer's low-level file calls as the engine makes them: the test program puts
// its own _write, _writeat, _commit and _unlink in front of the layer's, records them while a
// recording runs, and can make chosen writes fail.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace filecalls {

struct Call {
  std::string op;    // "write", "commit" (of all or of the data) or "unlink"
  std::string path;  // the file's Linux path (as given for unlink)
  std::string bytes;  // what a write wrote
};

void StartRecording();
std::vector<Call> StopRecording();

// Writes for which the predicate is true fail with ENOSPC; an empty predicate fails none.
void FailWritesWhen(std::function<bool(const std::string& path)> predicate);

}  // namespace filecalls
