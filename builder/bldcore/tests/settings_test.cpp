// Registry settings: defaults, limits, the reading rule, the one-source size and the cache
// values of the merge phase.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "fixture.h"
#include "lwdbbld/options.h"
#include "lwdbbld/settings.h"
#include "nlp/nlpenv.h"
#include "ovpol/options.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

using namespace lwdbbld;
using bldtest::kBuilderKey;

namespace {

std::string Dword(DWORD v) { return std::string(reinterpret_cast<const char*>(&v), sizeof v); }

struct NumberCase {
  const char* name;
  DWORD type;        // REG_NONE: value missing
  std::string bytes;
  std::function<int()> read;
  int expected;
};

TEST(Settings, NumbersTakeDefaultsAndLimits) {
  const NumberCase cases[] = {
      {"TitleCount", REG_DWORD, Dword(20), ReadTitleCount, 8},
      {"TitleCount", REG_DWORD, Dword(0), ReadTitleCount, 0},
      {"TitleCount", REG_DWORD, Dword(5), ReadTitleCount, 5},
      {"TitleCount", REG_NONE, "", ReadTitleCount, 8},
      {"TitleCount", REG_DWORD, std::string("\x03\0\0", 3), ReadTitleCount, 8},  // 3 bytes: missing
      {"TitleCount", REG_SZ, std::string("3\0", 2), ReadTitleCount, 8},           // not a number
      {"BodyDelimit", REG_DWORD, Dword(5), ReadBodyDelimit, 2},
      {"BodyDelimit", REG_DWORD, Dword(1), ReadBodyDelimit, 1},
      {"TitleSize", REG_DWORD, Dword(0), ReadTitleSize, 1024},
      {"TitleSize", REG_DWORD, Dword(300), ReadTitleSize, 300},
      {"TitleSize", REG_BINARY, Dword(300), ReadTitleSize, 1024},
      {"checkTag", REG_DWORD, Dword(1), ReadCheckTag, 1},
      {"workingSetSize", REG_DWORD, Dword(0), [] { return static_cast<int>(ReadWorkingSetSize()); }, 30000},
      {"workingSetSize", REG_DWORD, Dword(777), [] { return static_cast<int>(ReadWorkingSetSize()); }, 777},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(c.expected));
    HKEY k = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, kBuilderKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    RegDeleteValueA(k, c.name);
    RegCloseKey(k);
    if (c.type != REG_NONE) bldtest::SetValue(kBuilderKey, c.name, c.type, c.bytes);
    EXPECT_EQ(c.read(), c.expected);
  }
}

TEST(Settings, TextsKeepBelowTheirLimitAndTellMissingKeyFromMissingValue) {
  EXPECT_EQ(ReadProgramName(), "LWDBBLD");  // no key at all
  EXPECT_EQ(ReadTraceFileName(), "");
  bldtest::CreateKey(kBuilderKey);
  EXPECT_EQ(ReadProgramName(), "");  // key without the value
  bldtest::SetText(kBuilderKey, "ProgramName", "PLBUILD");
  EXPECT_EQ(ReadProgramName(), "PLBUILD");

  bldtest::SetText(kBuilderKey, "TraceFile", std::string(258, 'a'));  // 259 bytes with the terminator
  EXPECT_EQ(ReadTraceFileName().size(), 258u);
  bldtest::SetText(kBuilderKey, "TraceFile", std::string(259, 'a'));  // 260 bytes: too long
  EXPECT_EQ(ReadTraceFileName(), "");
  bldtest::SetValue(kBuilderKey, "LogPath", REG_SZ, "C:\\logs\0garbage");  // cut at its zero
  EXPECT_EQ(ReadLogPath(), "C:\\logs");

  bldtest::SetText(std::string(kBuilderKey) + "\\Preferences", "Jp", "C:\\pl\\ovprefs");
  EXPECT_EQ(ReadDefaultPreferencesFile(), "C:\\pl\\ovprefs");
}

TEST(Settings, OneSourceSizeFollowsTheRegistryTexts) {
  EXPECT_EQ(ComputeOneSourceSize(512), 13421772u);  // no key: the computed size
  bldtest::CreateKey(kBuilderKey);
  EXPECT_EQ(ComputeOneSourceSize(512), 0u);  // above the missing maximum 0
  bldtest::SetText(kBuilderKey, "OneSourceMaxSize", "20000000");
  EXPECT_EQ(ComputeOneSourceSize(512), 13421772u);
  bldtest::SetText(kBuilderKey, "OneSourceMinSize", "15000000");
  EXPECT_EQ(ComputeOneSourceSize(512), 15000000u);
  bldtest::SetText(kBuilderKey, "OneSourceMaxSize", "1000000");
  EXPECT_EQ(ComputeOneSourceSize(512), 1000000u);
  bldtest::SetText(kBuilderKey, "OneSourceSize", "2000000");
  EXPECT_EQ(ComputeOneSourceSize(512), 2000000u);
  bldtest::SetText(kBuilderKey, "OneSourceSize", std::string(127, '1'));  // 128 bytes: ignored
  EXPECT_EQ(ComputeOneSourceSize(512), 1000000u);
}

TEST(Settings, DecimalTextsFollowTheDigitFormula) {
  EXPECT_EQ(ParseDecimal(""), 0u);
  EXPECT_EQ(ParseDecimal("314572800"), 314572800u);
  EXPECT_EQ(ParseDecimal("1a"), 1u * 10 + ('a' - '0'));
}

TEST(Settings, CacheValuesPassToTheMergePhaseUnlessThePreferencesChangedThem) {
  const std::string merge = std::string(kBuilderKey) + "\\CacheOptions\\Merge";
  bldtest::SetDword(std::string(kBuilderKey) + "\\CacheOptions", "TermsCacheSize", 9);
  bldtest::SetDword(std::string(kBuilderKey) + "\\CacheOptions", "CacheSize", 0);  // 0 keeps the default
  bldtest::SetDword(merge, "MergeCacheSize", 700);
  bldtest::SetDword(merge, "CacheSize", 300);
  bldtest::SetDword(std::string(kBuilderKey) + "\\otherOptions", "CallbackPostings", 55);
  LoadCacheSettings();
  LoadCallbackSettings();
  EXPECT_EQ(GetLongOption("TermsCacheSize"), 9);
  EXPECT_EQ(GetLongOption("CacheSize"), 512);
  EXPECT_EQ(MergeCacheSize, 700);
  EXPECT_EQ(GetLongOption("CallbackPostings"), 55);
  EXPECT_EQ(GetLongOption("CallbackSubdocs"), 1000);

  RefreshCacheOverrides();  // the preference file changed nothing
  SplitCacheForMergeBuild();
  EXPECT_EQ(GetLongOption("CacheSize"), 435);
  EXPECT_EQ(GetLongOption("TermRunSize"), 141);
  ApplyMergeCacheSettings();
  EXPECT_EQ(GetLongOption("CacheSize"), 300);
  EXPECT_EQ(GetLongOption("TermRunSize"), 141);  // no merge value: the split one stays
  // The values are the engine's own.
  EXPECT_EQ(orvane::PolicyOptions::CacheSize, 300);
  EXPECT_EQ(orvane::PolicyOptions::TermsCacheSize, 9);
  EXPECT_EQ(orvane::PolicyOptions::CallbackPostings, 55);
  EXPECT_EQ(orvane::dbenv::TermRunSize, 141);
  EXPECT_EQ(MergeCacheSize, 700);
}

TEST(Settings, APreferenceFileCacheSizeSurvivesTheMergePhase) {
  bldtest::SetDword(std::string(kBuilderKey) + "\\CacheOptions\\Merge", "CacheSize", 300);
  LoadCacheSettings();
  SetLongOption("CacheSize", 900);  // as the preference file would
  RefreshCacheOverrides();
  SplitCacheForMergeBuild();
  ApplyMergeCacheSettings();
  EXPECT_EQ(GetLongOption("CacheSize"), 900);
  EXPECT_EQ(GetLongOption("TermRunSize"), 64);  // no merge value is set: the current one stays
  EXPECT_EQ(MergeCacheSize, 512);  // differs from the unsaved 0, so it counts as overridden
}

TEST(Settings, ProgressIsWrittenOnlyWhereItExistsAsANumber) {
  bldtest::CreateKey(kBuilderKey);
  EXPECT_NE(SetProgressValue(50), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_FALSE(bldtest::ReadDword(kBuilderKey, "progress", &v));

  bldtest::SetDword(kBuilderKey, "progress", 7);
  EXPECT_EQ(SetProgressValue(50), ERROR_SUCCESS);
  ASSERT_TRUE(bldtest::ReadDword(kBuilderKey, "progress", &v));
  EXPECT_EQ(v, 50u);

  bldtest::SetText(kBuilderKey, "progress", "7");
  EXPECT_NE(SetProgressValue(60), ERROR_SUCCESS);
  EXPECT_FALSE(bldtest::ReadDword(kBuilderKey, "progress", &v));
}

TEST(Settings, ThePreferenceFileSetsTheBuilderOptions) {
  pel::testing::ScratchDir dir("bldprefs");
  std::string prefs = dir / "ovprefs";
  pel::testing::WriteFile(prefs, "MergeCacheSize = 900\nIdentityField = \"_url\"\n");
  EXPECT_EQ(MergeCacheSize, 512);
  EXPECT_EQ(IdentityField, nullptr);
  std::string program = "LWDBBLD", flag = "--Preferences";
  char* argv[] = {program.data(), flag.data(), prefs.data(), nullptr};
  int argc = 3;
  char** args = argv;
  std::ostringstream out;
  orvane::OrvaneSupport::SetupProgram(&argc, &args, "LWDBBLD", BuilderOptionTable(), nullptr, out, 2);
  EXPECT_EQ(MergeCacheSize, 900);
  ASSERT_NE(IdentityField, nullptr);
  EXPECT_STREQ(IdentityField, "_url");
}

}  // namespace
