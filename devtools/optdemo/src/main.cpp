// Declares a few options of each kind, sets the program up from its command line, the
// shell, the registry and the preference file, then lists every value with its source and
// writes one trace line.
#include <iostream>
#include <string>

#include "ovkit/environment.h"
#include "ovkit/msgreg.h"
#include "ovpol/options.h"
#include "win32/stateroot.h"

using namespace orvane;

namespace {

const char* gDataPath = "C:/Orvane/data";
int32_t gCachePages = 64;
double gWeight = 0.5;
int32_t gVerbose = 0;
int32_t gMode = 1;
const char* gLogName = nullptr;

const EnvWord kModes[] = {{"fast", 0}, {"normal", 1}, {"thorough", 2}, {nullptr, 0}};

StringProgramOption gDataPathOption('d', "DataPath", gDataPath, &gDataPath);
LongProgramOption gPagesOption('p', "CachePages", gCachePages, &gCachePages);
DoubleProgramOption gWeightOption(0, "QueryWeight", gWeight, &gWeight);
FlagProgramOption gVerboseOption('v', "Verbose", "Write more", "talkative", "quiet", gVerbose, &gVerbose);
EnumProgramOption gModeOption('m', "Mode", gMode, &gMode, kModes);
StringProgramOption gNameOption(0, "IndexLogFileName", gLogName, &gLogName);

ProgramOption* const kProgramOptions[] = {&gDataPathOption, &gWeightOption, &gVerboseOption, &gModeOption,
                                          &gNameOption, nullptr};
ProgramOption* const kCachingOptions[] = {&gPagesOption, nullptr};

constexpr int kUsageExitCode = 2;

void Show(ProgramOption& option) {
  const char* source = Environment::ValueSource(option.name);
  // No source at all: the program's variable kept its compiled-in value.
  if (std::string(source) == "none") source = "compiled default";
  std::cout << "  " << option.name << ": ";
  option.OutputValue(std::cout) << " (" << source << ")\n";
}

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("optdemo");
  try {
    OrvaneSupport::SetupProgram(&argc, &argv, "optdemo", kProgramOptions, kCachingOptions, std::cout,
                                kUsageExitCode);
  } catch (const OrvaneSupport_Exit& e) {
    return e.ExitCode();
  }
  std::cout << "\nSources:\n";
  for (ProgramOption* const* p = kProgramOptions; *p; ++p) Show(**p);
  for (ProgramOption* const* p = kCachingOptions; *p; ++p) Show(**p);
  for (int i = 1; i < argc; ++i) std::cout << "argument: " << argv[i] << "\n";

  TraceModule trace("OPTDEMO");
  if (std::ostream* out = trace->Stream(WarningMode))
    *out << "optdemo: DataPath is " << gDataPath << std::endl;
  return 0;
}
