// The wizard's view of the registered communication logs: what is registered, less what the
// user deleted on the page, plus what the user added. Nothing reaches the registry before the
// finish, so a cancelled wizard leaves the registrations as they were.
#pragma once

#include <string>
#include <vector>

#include "wizstate.h"

namespace boxguide {

constexpr char kLogUrlPrefix[] = "x-Log:///";

// The id a "x-Log:///<n>" URL names, -1 for any other URL.
int LogIdOfUrl(const std::string& url);
std::string LogUrl(int id);

// The registered entries the page counts: those of the registry not marked for deletion, then
// the pending ones, each with its (reserved) id as number.
std::vector<boxmodel::CLogDefinition> VisibleLogs(const WizState& state);
// Whether a registered or pending entry has exactly this name.
bool LogTitleTaken(const WizState& state, const std::string& title);
// The smallest non-negative id that is neither a registry key nor reserved by a pending entry.
int NextLogId(const WizState& state);
// Keeps a new entry pending under the next id; returns that id.
int AddPendingLog(WizState& state, const boxmodel::CLogDefinition& definition);
// "Yes" to deleting a row: a pending entry is dropped, a registered one marked for deletion.
void MarkLogDeleted(WizState& state, int id);

// The finish's first half: writes every pending entry under its id, or under a fresh one when
// another program took that id meanwhile, rewriting the URL of the row-3 source that named it.
// False when an entry cannot be written (it is left out; the others are written).
bool RegisterPendingLogs(WizState& state);
// The finish's second half, after the box is stored: removes the entries marked for deletion
// and remembers the folder of the last log added. False when one of them fails.
bool ApplyLogDeletions(WizState& state);

}  // namespace boxguide
