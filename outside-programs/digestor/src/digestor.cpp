// digestor /call /f SETTINGS /if LIST [/npb]: for every listed document (as many as there are
// result sets), one summary file per ratio in the result folder, "<title><ratio>m.txt", holding
// the first ratio percent of the document's lines, and the page "SumSum.html" listing them.
// With the environment variable DIGESTOR_KEEP_SETTINGS the settings file it read is copied there,
// the document list beside it (".list") and its command line (".args").
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "win32/filesystem.h"
#include "win32/profile.h"
#include "win32/windows.h"

namespace {

std::string ReadAll(const std::string& path) { return pel::win32::fs::ReadFileHead(path, 8u << 20).value_or(""); }

bool WriteNew(const std::string& path, const std::string& text) {
  return pel::win32::fs::WriteWholeFile(path, text, pel::win32::fs::Keep::Plain);
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t p = 0;
  while (p <= text.size()) {
    size_t e = text.find(by, p);
    if (e == std::string::npos) e = text.size();
    std::string part = text.substr(p, e - p);
    if (!part.empty() && part.back() == '\r') part.pop_back();
    if (!part.empty()) parts.push_back(part);
    p = e + 1;
  }
  return parts;
}

std::string Setting(const std::string& file, const char* section, const char* key) {
  char value[1024];
  GetPrivateProfileStringA(section, key, "", value, sizeof value, file.c_str());
  return value;
}

}  // namespace

int main() {
  using namespace digestor;
  std::string behaviour = Behaviour("DIGESTOR_VERDICT");
  if (behaviour == "FAST") return ReportVerdict("SUCCESS") ? 0 : 1;
  if (behaviour == "HANG")
    for (;;) Sleep(1000);
  CommandLine c = ParseCommandLine();
  if (c.settings.empty() || c.list.empty() || !c.switches["/call"]) return 2;
  if (const char* keep = std::getenv("DIGESTOR_KEEP_SETTINGS")) {
    WriteNew(keep, ReadAll(c.settings));
    WriteNew(std::string(keep) + ".list", ReadAll(c.list));
    WriteNew(std::string(keep) + ".args", GetCommandLineA());
  }
  std::string folder = Setting(c.settings, "options", "result_dir");
  if (folder.empty()) {
    ReportVerdict("FAILED");
    return 3;
  }
  folder += '\\';
  std::vector<std::string> rates = Split(Setting(c.settings, "options", "main_rate") + " " +
                                             Setting(c.settings, "options", "sub_rate"),
                                         ' ');
  std::string page = "<HTML><BODY>\r\n";
  for (const std::string& line : Split(ReadAll(c.list), '\n')) {
    // "path",title,author,date
    size_t close = line.find('"', 1), comma = line.find(',', close);
    if (line.empty() || line[0] != '"' || close == std::string::npos || comma == std::string::npos) continue;
    std::string path = line.substr(1, close - 1);
    size_t next = line.find(',', comma + 1);
    std::string title = line.substr(comma + 1, next == std::string::npos ? std::string::npos : next - comma - 1);
    std::vector<std::string> lines = Split(ReadAll(path), '\n');
    for (const std::string& rate : rates) {
      int percent = std::atoi(rate.c_str());
      size_t keep = (lines.size() * size_t(percent) + 99) / 100;
      std::string summary;
      for (size_t i = 0; i < keep && i < lines.size(); ++i) summary += lines[i] + "\r\n";
      std::string name = title + rate + "m.txt";
      WriteNew(folder + name, summary);
      page += "<A HREF=\"" + name + "\">" + name + "</A><BR>\r\n";
    }
  }
  WriteNew(folder + "SumSum.html", page + "</BODY></HTML>\r\n");
  if (behaviour == "NONE") return 0;
  return ReportVerdict(behaviour == "STOP" ? "STOP" : "SUCCESS") ? 0 : 1;
}
