// Which boxes this process holds the commit gate of, shared, for the reads under that hold.
#pragma once

#include <cstdint>
#include <string>

#include "win32/filesystem.h"

namespace orvane::gateholds {

// Changes whenever a gate of this process is taken or let go: a look made at one value was made
// under the same holds as another read at that value.
uint64_t Moment();
// Whether the gate file `gate` ("<folder>/source.gen") is held shared now: no commit or move of a
// new build can change that folder's files.
bool HeldOver(const pel::win32::fs::MappedPath& gate);

// Whether a TextFilesHeldStill lives: no one changes the text files this process reads.
bool HeldStill();
void NoteHeldStill(int by);

void NoteTaken(const pel::win32::fs::MappedPath& gatePath);
void NoteLetGo(const pel::win32::fs::MappedPath& gatePath);

}  // namespace orvane::gateholds
