// The registration-info reader on any bytes: every section must be processed or refused
// without a crash, whatever the keys hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "keeperdata/regfile.h"
#include "pel/testing.h"

namespace {

class Box : public keeperdata::ImportTarget {
 public:
  int SourceCount() const override { return count; }
  bool RemoveSource(const std::string&) override { return false; }
  bool AddSource(const keeperdata::PortSource&) override { return ++count > 0; }
  std::vector<keeperdata::PortSchedule> Schedules() const override { return schedules; }
  bool AddSchedule(const keeperdata::PortSchedule& s) override {
    schedules.push_back(s);
    return true;
  }
  std::vector<keeperdata::LogDefinition> LogDefinitions() const override { return defs; }
  int AddLogDefinition(const keeperdata::LogDefinition& d) override {
    defs.push_back(d);
    defs.back().number = static_cast<int>(defs.size()) - 1;
    return defs.back().number;
  }
  int count = 0;
  std::vector<keeperdata::PortSchedule> schedules;
  std::vector<keeperdata::LogDefinition> defs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = pel::testing::RunScratchFolder() + "/in.hfr";
  pel::testing::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  Box box;
  keeperdata::ImportOptions opt;
  opt.cutterSections = {"LOG 自動選択"};
  opt.now = 1798761600;
  keeperdata::RegistrationLog log("");
  keeperdata::ImportBox(path, &box, opt, &log);
  keeperdata::ReadNameAndLanguage(path);
  keeperdata::DecodeBase64(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
