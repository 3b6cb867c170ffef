// The crawl job file as the collector reads it: keys found anywhere in a line (upper-cased), the
// value being the line without the key's length of leading characters, trimmed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine.h"

namespace deepskiff {

struct JobHeader {
  std::string flagFile, logFile, saveDir;
};

// The job file path of the switch word: the text after its first '/', one leading and one
// trailing double quote removed; empty when the word holds no '/'.
std::string JobPathOfWord(const std::string& word);
void ParseJobHeader(const std::string& text, JobHeader* header);
// The complete entries in file order (an entry is complete at the line that brings its seventh
// key; a last incomplete one is dropped).
std::vector<CrawlEntry> ParseJobEntries(const std::string& text);
// Three tries, other writers shut out, `wait` between them (one second of message dispatching).
bool OpenJobFileWithRetry(const std::string& path, std::string* text, const std::function<bool()>& wait);
// "OK\r\n" or "NG\r\n" into a new flag file; false when it cannot be written.
bool WriteFlagFile(const std::string& path, bool ok);

}  // namespace deepskiff
