// An open box kept in memory, with the machine's log definitions in the registry: what the
// manager's box model does for an import, as far as the file reader relies on it.
#pragma once

#include <string>
#include <vector>

#include "keeperdata/logdefs.h"
#include "keeperdata/regfile.h"

class MemoryBox : public keeperdata::ImportTarget {
 public:
  int SourceCount() const override { return static_cast<int>(sources.size()); }
  bool RemoveSource(const std::string& url) override {
    for (auto it = sources.begin(); it != sources.end(); ++it) {
      if (it->url == url) {
        sources.erase(it);
        return true;
      }
    }
    return false;
  }
  bool AddSource(const keeperdata::PortSource& s) override {
    sources.push_back(s);
    return true;
  }
  std::vector<keeperdata::PortSchedule> Schedules() const override { return schedules; }
  bool AddSchedule(const keeperdata::PortSchedule& s) override {
    schedules.push_back(s);
    return true;
  }
  std::vector<keeperdata::LogDefinition> LogDefinitions() const override {
    std::vector<keeperdata::LogDefinition> out;
    keeperdata::ReadLogDefinitions(&out);
    return out;
  }
  int AddLogDefinition(const keeperdata::LogDefinition& d) override { return keeperdata::AddLogDefinition(d); }

  std::vector<keeperdata::PortSource> sources;
  std::vector<keeperdata::PortSchedule> schedules;
};
