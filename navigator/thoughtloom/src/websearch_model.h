// The web search dialog's model without windows: the six sites, metaseek's UI file and result
// file, the per-site count, the query history and the random site order.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace thlm::ws {

struct Site {
  const char* display;  // in the site list and the stored settings
  const char* engine;   // metaseek's section and banner file name
  const char* home;
};
inline constexpr int kSiteCount = 6;
extern const Site kSites[kSiteCount];

// The engine name of a display name; any other text comes back unchanged.
std::string EngineNameOf(const std::string& display);
// The site of a display name, or null.
const Site* SiteOfDisplay(const std::string& display);
bool IsEngineName(const std::string& engine);

struct SiteRecord {
  std::string name;
  std::string url;  // the result page the last search reported
  int marked = 0;
};

// One search's hits, index i of every array the same hit.
struct Hits {
  std::vector<std::string> engine, url, score, title, summary;
  size_t Count() const { return engine.size(); }
};

// A hit line: five double-quoted fields; false when the line does not have that form.
bool ParseHitLine(std::string_view line, std::array<std::string, 5>* fields);
// The result file's text: hits appended, "URL=" lines given to the site records.
void ParseResults(std::string_view text, Hits* hits, std::vector<SiteRecord>* records);
// Larger result files are refused whole (metaseek writes at most 100 hits for each site).
inline constexpr size_t kMaxResultFile = 4u << 20;

// The query as it goes into the UI file: control characters would start option lines of their
// own, so they are removed.
std::string CleanQuery(const std::string& query);
// The per-site count typed into the field: a decimal number held to 1..100 (0 when none).
int ClampCount(const std::string& text);

struct UiFile {
  std::string libFolder, userLibFolder, resultFile, query;
  bool conditionAnd = true;
  int count = 10;
  std::vector<std::string> engines;
};
std::string UiFileText(const UiFile& ui);

// The history, oldest first, at most 20 entries.
inline constexpr size_t kHistoryLimit = 20;
struct HistoryChange {
  int removedAt = 0;     // drop-list position (from 1) of the repeated entry, 0 for none
  bool dropOldest = false;  // the bottom entry goes as well
};
HistoryChange AddToHistory(std::vector<std::string>& history, const std::string& query);

// A random order of the six sites (indexes into kSites), drawn as the reset draws it.
std::array<int, kSiteCount> RandomSiteOrder(unsigned seed);

}  // namespace thlm::ws
