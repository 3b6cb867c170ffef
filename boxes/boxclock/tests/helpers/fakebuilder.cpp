// A stand-in for the database builder: writes its arguments (one a line), the state of the box
// named by BOXCLOCK_FAKE_BOX, its TEMP and a copy of its source list to BOXCLOCK_FAKE_RECORD,
// then exits 42 (or BOXCLOCK_FAKE_EXIT). With BOXCLOCK_FAKE_WAIT set it first waits for the stop event and exits 0.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "boxregistry/boxregistry.h"
#include "win32/path.h"
#include "win32/windows.h"

int main(int argc, char** argv) {
  const char* record = std::getenv("BOXCLOCK_FAKE_RECORD");
  if (!record) return 1;
  std::ofstream out(std::string(record) + ".part", std::ios::binary);
  for (int i = 1; i < argc; ++i) out << "arg " << argv[i] << "\n";
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  int state = -1;
  if (const char* box = std::getenv("BOXCLOCK_FAKE_BOX")) PlLWSL_GetDBstatus(std::strtoul(box, nullptr, 10), &state);
  out << "state " << state << "\n";
  out << "temp " << (std::getenv("TEMP") ? std::getenv("TEMP") : "") << "\n";
  out << "path " << (std::getenv("PATH") ? std::getenv("PATH") : "") << "\n";
  out << "libs " << (std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "") << "\n";
  for (int i = 1; i < argc; ++i) {
    auto linux = pel::win32::ToLinuxPath(argv[i]);
    if (std::string(argv[i]).find(".def") == std::string::npos || !linux) continue;
    std::ifstream list(*linux, std::ios::binary);
    std::stringstream text;
    text << list.rdbuf();
    out << "list\n" << text.str();
  }
  out.close();
  std::rename((std::string(record) + ".part").c_str(), record);
  if (std::getenv("BOXCLOCK_FAKE_WAIT")) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "PL_LWDBBLD_STOP");
    WaitForSingleObject(stop, 30000);
    return 0;
  }
  const char* code = std::getenv("BOXCLOCK_FAKE_EXIT");
  return code ? std::atoi(code) : 42;
}
