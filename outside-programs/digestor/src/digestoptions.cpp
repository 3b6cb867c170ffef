// digestoptions /f SETTINGS [/if LIST /simple] [/nv]: the options program. It has no window
// here: it leaves the settings as they are, except that DIGESTOPTIONS_RATE and
// DIGESTOPTIONS_RESULT_DIR (when set) become "main_rate" and "result_dir", and reports its verdict (DIGESTOPTIONS_VERDICT: SUCCESS, STOP, NONE, HANG).
// Started without "/simple" (from SumCallOption) it reports nothing.
#include <cstdlib>

#include "common.h"
#include "win32/profile.h"
#include "win32/windows.h"

int main() {
  using namespace digestor;
  std::string behaviour = Behaviour("DIGESTOPTIONS_VERDICT");
  if (behaviour == "HANG")
    for (;;) Sleep(1000);
  CommandLine c = ParseCommandLine();
  if (c.settings.empty()) return 2;
  if (const char* rate = std::getenv("DIGESTOPTIONS_RATE"))
    WritePrivateProfileStringA("options", "main_rate", rate, c.settings.c_str());
  if (const char* folder = std::getenv("DIGESTOPTIONS_RESULT_DIR"))
    WritePrivateProfileStringA("options", "result_dir", folder, c.settings.c_str());
  if (!c.switches["/simple"] || behaviour == "NONE") return 0;
  return ReportVerdict(behaviour == "STOP" ? "STOP" : "SUCCESS") ? 0 : 1;
}
