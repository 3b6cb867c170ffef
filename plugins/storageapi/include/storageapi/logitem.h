// The number an item file of the log cutter carries: the cutter names a log's items by the log
// file's own name (its extension dropped), the item's number and ".txt" ("chat1.log" gives
// "chat13.txt" for item 3). The log cutter and the builder both read it back from the names.
#pragma once

#include <strings.h>

#include <cstdlib>
#include <string>

#include "win32/codepage.h"

namespace storageapi {

// The item's number, or -1 when the item file's name carries none. Both are paths or names in
// the system's text ("/" or "\" separate folders).
inline long LogItemNumber(const std::string& logFile, const std::string& itemFile) {
  auto base = [](const std::string& path) {
    size_t start = 0;
    for (size_t i = 0; i < path.size(); i += i + 1 < path.size() && pel::cp932::IsLeadByte(static_cast<unsigned char>(path[i])) ? 2 : 1)
      if (path[i] == '/' || path[i] == '\\') start = i + 1;
    return path.substr(start);
  };
  std::string log = base(logFile);
  const std::string item = base(itemFile);
  if (size_t dot = log.rfind('.'); dot != std::string::npos) log.resize(dot);
  if (item.size() <= log.size() + 4 || item.compare(0, log.size(), log) != 0 ||
      strcasecmp(item.c_str() + item.size() - 4, ".txt") != 0)
    return -1;
  const std::string digits = item.substr(log.size(), item.size() - log.size() - 4);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(digits.c_str(), nullptr, 10);
}

}  // namespace storageapi
