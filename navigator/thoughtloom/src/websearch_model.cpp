// The web search dialog's model: sites, the UI file, the result reader, count and history.
#include "websearch_model.h"

#include <algorithm>

#include "win32/crtrand.h"

namespace thlm::ws {

const Site kSites[kSiteCount] = {
    {"goo", "goo", "http://www.goo.ne.jp/"},
    {"Infoseek Japan", "infoseek", "http://www.infoseek.co.jp/"},
    {"Yahoo! JAPAN", "yahoo", "http://www.yahoo.co.jp/"},
    {"CSJ", "csj", "http://www.csj.co.jp/"},
    {"DOKODA", "dokoda", "http://www.dokoda.jp/"},
    {"DRAGON", "dragon", "http://www.dragon.co.jp/"},
};

const Site* SiteOfDisplay(const std::string& display) {
  for (const Site& s : kSites)
    if (display == s.display) return &s;
  return nullptr;
}

std::string EngineNameOf(const std::string& display) {
  const Site* s = SiteOfDisplay(display);
  return s ? s->engine : display;
}

bool IsEngineName(const std::string& engine) {
  for (const Site& s : kSites)
    if (engine == s.engine) return true;
  return false;
}

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && Blank(s[i])) ++i;
}

// A field from its opening quote to the next quote.
bool Field(std::string_view s, size_t& i, std::string* out) {
  if (i >= s.size() || s[i] != '"') return false;
  size_t end = s.find('"', i + 1);
  if (end == std::string_view::npos) return false;
  out->assign(s.substr(i + 1, end - i - 1));
  i = end + 1;
  return true;
}

}  // namespace

bool ParseHitLine(std::string_view line, std::array<std::string, 5>* fields) {
  size_t i = 0;
  for (int f = 0; f < 5; ++f) {
    if (f > 0) {
      SkipBlanks(line, i);
      // After the fourth field any one character stands in for the comma.
      if (i >= line.size() || (f != 4 && line[i] != ',')) return false;
      ++i;
      SkipBlanks(line, i);
    }
    if (!Field(line, i, &(*fields)[static_cast<size_t>(f)])) return false;
  }
  return true;
}

void ParseResults(std::string_view text, Hits* hits, std::vector<SiteRecord>* records) {
  std::string lastEngine;
  bool haveHit = false;
  std::array<std::string, 5> f;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t start = 0;
    while (start < line.size() && line[start] == ' ') ++start;
    line.remove_prefix(start);
    if (!line.empty() && line[0] == '#') continue;
    if (line.substr(0, 4) == "URL=") {
      if (!haveHit || !records) continue;
      for (SiteRecord& r : *records) {
        if (EngineNameOf(r.name) == lastEngine) {
          r.url.assign(line.substr(4));
          break;
        }
      }
      continue;
    }
    if (!ParseHitLine(line, &f)) continue;
    hits->engine.push_back(f[0]);
    hits->url.push_back(f[1]);
    hits->score.push_back(f[2]);
    hits->title.push_back(f[3]);
    hits->summary.push_back(f[4]);
    lastEngine = f[0];
    haveHit = true;
  }
}

std::string CleanQuery(const std::string& query) {
  std::string out;
  out.reserve(query.size());
  // CP932 trail bytes are 0x40 and above, so no control byte is part of a character.
  for (char c : query) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u != 0x7F) out.push_back(c);
  }
  return out;
}

int ClampCount(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && Blank(text[i])) ++i;
  long n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > 100) break;
  }
  return static_cast<int>(std::clamp<long>(n, 1, 100));
}

std::string UiFileText(const UiFile& ui) {
  std::string t;
  auto line = [&t](const char* option, const std::string& value) {
    t.append(option).append(value).append("\n");
  };
  std::string ini = ui.libFolder;
  ini.append("\\metaseek.ini");
  line("-r ", ini);
  line("-i ", CleanQuery(ui.query));
  t.append(ui.conditionAnd ? "-c and\n" : "-c or\n");
  line("-n ", std::to_string(std::clamp(ui.count, 1, 100)));
  for (const std::string& e : ui.engines) line("-e ", e);
  line("-o ", ui.resultFile);
  line("-b ", ui.userLibFolder);
  t.append("-t csv\n");
  return t;
}

HistoryChange AddToHistory(std::vector<std::string>& history, const std::string& query) {
  HistoryChange change;
  auto it = std::find(history.begin(), history.end(), query);
  if (it != history.end()) {
    change.removedAt = static_cast<int>(history.end() - it);
    history.erase(it);
  }
  if (history.size() >= kHistoryLimit) {
    history.erase(history.begin());
    change.dropOldest = true;
  }
  history.push_back(query);
  return change;
}

std::array<int, kSiteCount> RandomSiteOrder(unsigned seed) {
  pel::win32::SRand(seed);
  std::array<int, kSiteCount> order{};
  bool used[kSiteCount] = {};
  for (int place = 0; place < kSiteCount; ++place) {
    int r = 0;
    do {
      r = pel::win32::Rand() % kSiteCount;
    } while (used[r]);
    used[r] = true;
    order[static_cast<size_t>(place)] = r;
  }
  return order;
}

}  // namespace thlm::ws
