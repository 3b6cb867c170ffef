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

}  // namespace lwdbbld
