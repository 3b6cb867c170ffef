// The source list the scheduler hands the builder: the database folder on line 1, then one
// line per source ("path<TAB>flag<TAB>/Xvalue..."), and the two lists the builder keeps of it:
// the source entries with their access data and the source time table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lwdbbld/text.h"
#include "win32/types.h"

namespace lwdbbld {

struct SourceEntry {
  std::string path;
  int subfolders = 1;
  std::string user;      // empty: none
  std::string password;  // empty: none
  std::vector<BYTE> data;
};

struct SourceTimeEntry {
  std::string path;
  int subfolders = 1;
  uint64_t time = 0;  // file time of the last successful run; 0 unknown
};

// One entry. 1: a line end follows; 0: the file ended after the entry; 2: nothing was read
// (end of file before a path, or a line without a tab, which ends the list).
int ReadSourceEntry(TextReader& in, SourceEntry* entry);

// Deciphers enciphered user or password bytes in place under the source-list key.
int DecipherSourceCredential(BYTE* bytes, DWORD count);
// The source-list key text: the builder's "SourceListKey" setting (read once), "TOVRASEL" by
// default. It must equal the scheduler's.
std::string SourceListKey();

// The process-wide source-entry list, in file order.
std::vector<SourceEntry>& SourceEntries();
// 0, or -1 when the file cannot be opened, line 1 is missing, a source line is no URL or lacks
// its tab and flag (reported with its number) or memory runs out.
int ReadSourceList(const std::string& path);
int AppendSourceEntry(SourceEntry entry);
void FreeSourceList();

// True, after the report, when the list (read already) or the run's preference file is written
// in UTF-8: well-formed UTF-8 beyond ASCII whose Japanese names, read as CP932, name nothing.
bool RefusesUtf8Files(const std::string& list);

// The process-wide source time table, in reverse file order.
std::vector<SourceTimeEntry>& SourceTimes();
int ReadSourceTimeList(const std::string& path);
void FreeSourceTimeList();
void SetSourceTime(const std::string& path, uint64_t time);
// The first entry whose path covers the URL: equal, the URL directly in the path's folder
// (subfolders off) or anywhere below it (on), "\" and "/" alike.
void SetSourceTimeByPrefix(const std::string& url, uint64_t time);
uint64_t GetSourceTimeByPrefix(const std::string& url);
uint64_t GetSourceTime(const std::string& path, int subfolders);
bool SourcePathCovers(const SourceTimeEntry& entry, const std::string& url);

// 1 when a source's provider has documents to report since the source's last run (so that
// updateex must update fully), 0 when none has, -1 when the list cannot be read.
int CheckUpdateExSources(const std::string& sourceList);

}  // namespace lwdbbld
