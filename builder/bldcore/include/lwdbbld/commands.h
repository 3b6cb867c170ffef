// The work that the command words run for one parameter: reading source lists, building,
// merging, backing up and swapping databases, the URL-list maintenance and the relaunch of
// the builder for the source phase. The folder services are declared in folders.h, the
// relaunch in children.h, the file command's output in sourcegen.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lwdbbld/runstate.h"
#include "lwdbbld/sourcelist.h"

namespace lwdbbld {

int BuildOrUpdateDatabase(RunState& run, int command, const std::string& sourceList);
// The counting pass of the progress dialog: BuildOrUpdateDatabase with command 32767.
int CountSourceList(RunState& run, const std::string& sourceList);
// The file command's output of one storage object's documents to standard output.
int WriteDocumentsToStdOut(RunState& run, const std::string& url);
int BuildDatabaseFromSource(const std::string& folder, const std::string& sourceName);
// The buildonly and mergeonly commands: from the folder's own sources, or from those an
// in-place source phase of this run left staged, moved in with the database once the last
// of them is taken (a stop or failure removes the staging and keeps the folder as it was).
int BuildOnlyCommand(const std::string& folder);
int MergeOnlyCommand(const std::string& folder, const std::string& name);
int BackupDatabase(int command, const std::string& folder, std::string* workCopy);
int MergeDatabaseBuild(const std::string& folder, const std::string& sourceName);
// The documents (by number) that the next MergeDatabaseBuild of this process deletes in its
// transaction, before it adds the new texts: an update's replaced and removed documents leave
// the box at the same commit as their new texts come in.
void DeleteWithNextMerge(std::vector<int32_t> numbers);
// The same deletions as a transaction of their own, for an update that has nothing to merge;
// 0, or -1 after the report (the box is then as it was).
int DeleteDocumentsInTransaction(const std::string& folder, std::vector<int32_t> numbers);
// Leaves the deletions (numbers, and the bytes their sources counted) staged in the folder for
// the first mergeonly of this run, which takes them into its transaction and brings the totals
// into the size file; false after the report (nothing staged).
struct DeferredDeletions;
bool StageDeletionsForMerge(const std::string& folder, const DeferredDeletions& deletions);
// After a failed run: whether the box's last commit began (the next open carries it out).
bool CommitBegan(const std::string& folder);
int SwapWithBackup(const std::string& folder);
int MaintainUrlList(RunState& run, const std::string& parameterFile);
int MergeCommand(RunState& run, int command, const std::string& mergeList);
// 0 unusable (reported), 1 created, 2 exists.
int CheckDatabaseFolder(int command, const std::string& folder);
// The first source built into the folder, each further one merge-built; the engine is released.
int BuildFromSources(const std::string& folder, const std::vector<std::string>& names);
// *compactedTotal: once a merge's text reclaim rewrote the box's text into one file, the size of
// the box's text (that file and the sources merged after it).
int MergeFromSources(const std::string& folder, const std::vector<std::string>& names,
                     std::optional<uint64_t>* compactedTotal);
// Adds a difference database's generated source to the target's database: 0,
// kAddDictionaryMismatch, or a negative failure.
inline constexpr int kAddDictionaryMismatch = 1;
int AddDatabase(const std::string& target, const std::string& differenceFolder, const std::string& sourceName);
int BlankSourceBodies(const std::string& folder);
int RelaunchPhases(RunState& run, int updateExFlag);

}  // namespace lwdbbld
