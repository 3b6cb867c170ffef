/*
 * Turns the command line into settings, list and switches, and passes a verdict to the caller
 * through a file mapping named after this process's id.
 */
#include "common.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/owned.h"
#include "win32/windows.h"

namespace digestor {

CommandLine ParseCommandLine() {
  CommandLine c;
  std::vector<std::string> args = pel::win32::SplitCommandLine(GetCommandLineA());
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = pel::cp932::LowerAscii(args[i]);
    // Only the lowered copy is compared, so the value keeps its case. A "/f" that comes last has
    // no value and lands in the switches.
    if (a == "/f" && i + 1 < args.size())
      c.settings = args[++i];
    else if (a == "/if" && i + 1 < args.size())
      c.list = args[++i];
    else
      c.switches[a] = true;
  }
  return c;
}

bool ReportVerdict(const std::string& verdict) {
  std::string name = "ZEZA_FM:" + std::to_string(GetCurrentProcessId());
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (pel::win32::UniqueHandle mapping(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str())); mapping) {
      pel::win32::UniqueView view(MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, 256));
      if (!view) return false;
      std::memset(view.get(), 0, 256);
      // At most 255 bytes go over 256 zeroed ones, so a terminating zero remains.
      std::memcpy(view.get(), verdict.data(), std::min<size_t>(verdict.size(), 255));
      return true;
    }
    // 200 tries 25 ms apart give the caller about five seconds.
    Sleep(25);
  }
  return false;
}

std::string Behaviour(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "SUCCESS";
}

}  // namespace digestor
