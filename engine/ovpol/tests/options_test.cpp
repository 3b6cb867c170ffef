// Each test runs in a process of its own (as CTest runs them), with a fresh environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ovpol/options.h"

using namespace orvane;

namespace {

const char* gName = nullptr;
const char* gPath = "C:/data";
int32_t gCount = 12;
double gRatio = 0.25;
int32_t gQuiet = 1;
int32_t gShape = 1;
int32_t gPages = 100;
const EnvWord kShapes[] = {{"round", 0}, {"square", 1}, {nullptr, 0}};

StringProgramOption gNameOption('n', "Name", gName, &gName);
StringProgramOption gPathOption(0, "AVeryLongOptionNam", gPath, &gPath);  // 18 characters
LongProgramOption gCountOption('c', "Count", gCount, &gCount);
DoubleProgramOption gRatioOption(0, "Ratio", gRatio, &gRatio);
FlagProgramOption gQuietOption('q', "Quiet", "Say less", "silent", "chatty", gQuiet, &gQuiet);
EnumProgramOption gShapeOption(0, "Shape", gShape, &gShape, kShapes);
LongProgramOption gPagesOption(0, "CachePages", gPages, &gPages);

ProgramOption* const kProgram[] = {&gNameOption, &gPathOption, &gCountOption, &gRatioOption,
                                   &gQuietOption, &gShapeOption, nullptr};
ProgramOption* const kCaching[] = {&gPagesOption, nullptr};
ProgramOption* const kEmpty[] = {nullptr};

// Sets the program up from the words; gives the exit code of a usage request, or -1 when
// the program goes on (with the result of SetupProgram in *shown).
int RunSetup(std::vector<std::string> words, std::ostream& out, ProgramOption* const* caching = kCaching,
          int* shown = nullptr) {
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(words.size());
  char** p = argv.data();
  try {
    int r = OrvaneSupport::SetupProgram(&argc, &p, "demo", kProgram, caching, out, 3);
    if (shown) *shown = r;
    return -1;
  } catch (const OrvaneSupport_Exit& e) {
    return e.ExitCode();
  }
}

const char* const kUsageHead = "\nOptions for demo:\n";
const char* const kUsageTail =
    "      --Locale           [ja_JP]\n"
    "      --TempDir          [/srv/t]\n"
    "      --Preferences      [<NOT SET>]\n"
    "      --ProgramName      [demo]\n"
    "  -h, -H, --Help         This help information, values to be used\n"
    "      --ShowDefaults     This help information, default values\n"
    "  -S, --ShowPrefs        Display run-time values\n"
    "\n";

class Options : public ::testing::Test {
 protected:
  // The file layer declares "TempDir"; the shell gives it a known value here.
  void SetUp() override { setenv("ORVANE_TEMPDIR", "/srv/t", 1); }
};

}  // namespace

TEST_F(Options, DefaultsText) {
  std::ostringstream out;
  EXPECT_EQ(RunSetup({"demo", "--ShowDefaults", "--Count=99"}, out), 3);
  EXPECT_EQ(out.str(), std::string(kUsageHead) +
                           "  -n, --Name             [none]\n"
                           "      --AVeryLongOptionNam [\"C:/data\"]\n"
                           "  -c, --Count            [12]\n"
                           "      --Ratio            [0.25]\n"
                           "  -q, --Quiet            [true (silent)]\n"
                           "      --Shape            [square]\n"
                           "\t    one of: round, square\n" +
                           kUsageTail +
                           "Caching configuration may be changed with these options:\n"
                           "      --CachePages       [100]\n"
                           "\n");
}

TEST_F(Options, CurrentValuesTextAfterACommandLineError) {
  std::ostringstream out;
  std::ostringstream err;
  std::streambuf* saved = std::cerr.rdbuf(err.rdbuf());
  int code = RunSetup({"demo", "-c", "7", "--Quiet=off", "--Shape=oval", "--ProgramName=Other", "--Bogus"}, out,
                   nullptr);
  std::cerr.rdbuf(saved);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(err.str(), "Unknown argument --Bogus\n");
  // Current values under the program name given on the command line; an enumeration value
  // outside its table shows nothing; without a caching list the text ends after its blank line.
  std::string text = out.str();
  EXPECT_EQ(text, std::string("\nOptions for Other:\n") +
                      "  -n, --Name             [<NULL>]\n"
                      "      --AVeryLongOptionNam [C:/data]\n"
                      "  -c, --Count            [7]\n"
                      "      --Ratio            [0.25]\n"
                      "  -q, --Quiet            [false (chatty)]\n"
                      "      --Shape            [square]\n"
                      "\t    one of: round, square\n"
                      "      --Locale           [ja_JP]\n"
                      "      --TempDir          [/srv/t]\n"
                      "      --Preferences      [<NOT SET>]\n"
                      "      --ProgramName      [Other]\n"
                      "  -h, -H, --Help         This help information, values to be used\n"
                      "      --ShowDefaults     This help information, default values\n"
                      "  -S, --ShowPrefs        Display run-time values\n"
                      "\n");
  gShape = 5;
  std::ostringstream odd;
  gShapeOption.OutputValue(odd);
  EXPECT_EQ(odd.str(), "");
}

TEST_F(Options, HelpWinsOverDefaultsAndAnEmptyCachingListKeepsItsHeading) {
  std::ostringstream out;
  EXPECT_EQ(RunSetup({"demo", "--ShowDefaults", "-h"}, out, kEmpty), 3);
  std::string text = out.str();
  EXPECT_NE(text.find("  -n, --Name             [<NULL>]\n"), std::string::npos);  // current values
  const std::string end =
      "  -S, --ShowPrefs        Display run-time values\n\nCaching configuration may be changed with these "
      "options:\n\n";
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
}

TEST_F(Options, ShowPrefsListsValuesAndGoesOn) {
  std::ostringstream out;
  int shown = 0;
  setenv("ORVANE_RATIO", "1.5", 1);
  EXPECT_EQ(RunSetup({"demo", "-S", "--Name", "x", "--CachePages=64", "rest"}, out, kCaching, &shown), -1);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(out.str(),
            "\n"
            "Name:                x\n"
            "AVeryLongOptionNam:  C:/data\n"
            "Count:               12\n"
            "Ratio:               1.5\n"
            "Quiet:               true (silent)\n"
            "Shape:               square\n"
            "Locale:              ja_JP\n"
            "TempDir:             /srv/t\n"
            "Preferences:         <NOT SET>\n"
            "\n"
            "Caching configuration:\n"
            "  CachePages:        64\n");
  EXPECT_EQ(gPages, 64);
  std::ostringstream none;
  EXPECT_EQ(RunSetup({"demo"}, none, kCaching, &shown), -1);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(none.str(), "");
}
