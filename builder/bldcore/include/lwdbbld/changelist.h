// The change list: the storage nodes (URL, time, access data) a maintenance pass collects from
// the providers, in the order they were appended.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/types.h"

namespace lwdbbld {

struct ChangeEntry {
  uint32_t sequence = 0;  // the count after the entry was appended
  std::string url;
  int type = 0;
  uint64_t time = 0;  // file time; 0 unknown
  std::string user;
  std::string password;
  std::vector<BYTE> data;
};

struct ChangeList {
  std::vector<ChangeEntry> entries;
};

// 1, or 0 without memory.
int AppendChange(ChangeList* list, const std::string& url, int type, const std::string& user,
                 const std::string& password, const std::vector<BYTE>& data, DWORD timeLow, DWORD timeHigh);

struct SourceGeneration;
struct SourceEntry;

// The maintenance of an update run: removes the database's documents whose node is gone or
// changed and collects the change list; the update pass writes the changed and new nodes into
// the run's sources; the updateex form removes what the providers report. 0 or a negative
// result.
int RemoveStaleDocuments(const std::string& folder, ChangeList* changes);
int GenerateChangedSources(ChangeList* changes, SourceGeneration& gen, int* updated);
int RemoveReportedDocuments(const std::string& folder, const std::vector<SourceEntry>& sources);

}  // namespace lwdbbld
