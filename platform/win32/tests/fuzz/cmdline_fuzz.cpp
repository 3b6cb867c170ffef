// Command lines from outside (a parent's line, a job's command) through the splitter: no crash,
// and every argument quoted again splits back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "win32/windows.h"

namespace {

// A lead byte without its trail cannot be quoted: the closing quote would become its trail.
bool EndsInLoneLeadByte(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    if (pel::cp932::IsLeadByte(static_cast<unsigned char>(s[i]))) {
      if (i + 1 == s.size()) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> args = pel::win32::SplitCommandLine(line);
  if (args.empty()) {
    if (!line.empty()) abort();
    return 0;
  }
  for (const auto& a : args) {
    if (EndsInLoneLeadByte(a)) return 0;
  }
  const std::string& program = args[0];
  std::string again = program.empty() || program.find_first_of(" \t") != std::string::npos ? "\"" + program + "\"" : program;
  for (size_t i = 1; i < args.size(); ++i) again += " " + pel::win32::QuoteArgument(args[i]);
  if (pel::win32::SplitCommandLine(again) != args) abort();
  return 0;
}
