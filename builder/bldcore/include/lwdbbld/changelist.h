// The change list: the storage nodes (URL, time, access data) a maintenance pass collects from
// the providers, in the order they were appended. A hash index by URL keeps look-ups constant
// while the list keeps its order; the stale-document pass looks one URL up per document.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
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
  ChangeList() = default;
  ChangeList(const ChangeList&) = delete;
  ChangeList& operator=(const ChangeList&) = delete;
  std::list<ChangeEntry> entries;
  // Each URL's entries, earliest first: a URL is mostly listed once, so the first needs no
  // vector of its own. The key is the first entry's URL (entries never move).
  struct Slot {
    std::list<ChangeEntry>::iterator first;
    std::vector<std::list<ChangeEntry>::iterator> later;
  };
  std::unordered_map<std::string_view, Slot> index;
  // The entry last handed out by NextChange; end() (before the first) after creation and
  // after a rewind.
  std::list<ChangeEntry>::iterator cursor = entries.end();
  // The sources whose provider could not be opened: their documents are not known to be gone.
  std::vector<std::string> unreachable;
};

using ChangePosition = std::list<ChangeEntry>::iterator;

ChangeList* NewChangeList();
void FreeChangeList(ChangeList* list);

// 1, or 0 without memory.
int AppendChange(ChangeList* list, const std::string& url, int type, const std::string& user,
                 const std::string& password, const std::vector<BYTE>& data, DWORD timeLow, DWORD timeHigh);

void RewindChangeList(ChangeList* list);
// 1 while an entry follows the cursor (the cursor moves to it), else 0.
int NextChange(ChangeList* list, std::string* url, std::string* user, std::string* password,
               std::vector<BYTE>* data);
// The first entry with exactly this URL (byte-wise); false when none.
bool FindChange(ChangeList* list, const std::string& url, ChangePosition* entry);
// Unlinks and frees the entry. A cursor on it moves back to its predecessor, so the walk
// goes on with the entry that followed.
void RemoveChange(ChangeList* list, ChangePosition entry);

// Notes a source (its URL without a trailing separator) that the walk could not open.
void MarkUnreachable(ChangeList* list, const std::string& source);
// Whether the URL lies in a source the walk could not open (the same URL or below it).
bool InUnreachableSource(const ChangeList* list, const std::string& url);

// A file time as seconds since 1970 the way the generated sources store "_lastsavedtm": through
// the two-second date and time, read as local time; 2147483647 when a conversion fails.
long ChangeTimeSeconds(uint64_t fileTime);
// 1 when an entry with the URL exists and its time converts to `seconds`; that entry is then
// removed.
int TakeIfUnchanged(const std::string& url, long seconds, ChangeList* list);

}  // namespace lwdbbld
