// scripts/register on a fresh state root: what the scheduler and the manager read through the
// box registry library, and a second run that changes nothing.
#include <gtest/gtest.h>

#include <string>

#include "boxregistry/boxregistry.h"
#include "pel/testing.h"

namespace {

// A failed export is reported with its error text but doesn't stop the test, since ASSERT macros
// can't be used in a function that returns a value; the caller then compares whatever was printed.
std::string Export(const char* root, const std::string& scratch) {
  auto run = pel::testing::RunCaptured({pel::testing::BinPath("regtool"), "export", root}, scratch);
  EXPECT_EQ(run.code, 0) << run.err;
  return run.out;
}

TEST(RegisterScript, SettingsAsTheProgramsReadThemAndARerunChangesNothing) {
  const std::string bin = PEL_BIN_DIR, script = std::string(PEL_SOURCE_ROOT) + "/scripts/register";
  pel::testing::ScratchDir scratch("register");
  ASSERT_EQ(pel::testing::RunProgram({script, bin}), 0);
  // Both hives are kept as text before anything else touches the registry; they are the baseline
  // for the rerun below.
  const std::string machine = Export("HKLM", scratch.path()), classes = Export("HKCR", scratch.path());

  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  char buf[4096] = {};
  PlLWSL_ReadPldbbldName(1, buf);
  EXPECT_EQ(std::string(buf), bin + "/LWDBBLDJ");
  PlLWSL_ReadPldbbldName(2, buf);
  EXPECT_EQ(std::string(buf), bin + "/LWDBBLDE");
  ASSERT_GT(PlLWSL_ReadDataPathList(buf, 1, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf), bin);
  PlLWSL_ReadPrefDefaultDataPath(buf, 1);
  // The folder's name isn't fixed here; what counts is that it holds stdfscan.def.
  EXPECT_EQ(GetFileAttributesA((std::string(buf) + "/stdfscan.def").c_str()) != INVALID_FILE_ATTRIBUTES, true) << buf;
  EXPECT_EQ(PlLWSL_PlLWSvcLogFileName(buf), 0);
  EXPECT_EQ(std::string(buf), bin + "\\boxclock.LOG");
  // Zero is no priority class, so a read that stores nothing fails the check below.
  DWORD cls = 0;
  PlLWSL_ReadPldbbldPriority(1, &cls);
  EXPECT_EQ(cls, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(PlLWSL_ReadPrefTempDir(buf, 1), 0);
  EXPECT_NE(GetFileAttributesA(buf), INVALID_FILE_ATTRIBUTES);
  // The pattern spans the key's header line and the default value under it, so the identifier must
  // stand directly in that key.
  EXPECT_NE(classes.find("[HKEY_CLASSES_ROOT\\PL.HFMISCWRAP.1\\CLSID]\n@=\"{FEDE3D24-90D3-11D2-913D-00805F1D3801}\""),
            std::string::npos)
      << classes;

  ASSERT_EQ(pel::testing::RunProgram({script, bin}), 0);
  EXPECT_EQ(Export("HKLM", scratch.path()), machine);
  EXPECT_EQ(Export("HKCR", scratch.path()), classes);

  // A priority the user chose meanwhile is kept.
  HKEY k = nullptr;
  // This must come after the comparisons above, as the stored value changes the HKLM export.
  ASSERT_EQ(PlLWSL_OpenRegistrySubkey("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", KEY_ALL_ACCESS, &k, 0), 0);
  DWORD idle = 1;
  PlLWSL_StoreRegistryValue_DWORD("BuildPriorityJP", k, &idle);
  RegCloseKey(k);
  ASSERT_EQ(pel::testing::RunProgram({script, bin}), 0);
  PlLWSL_ReadPldbbldPriority(1, &cls);
  EXPECT_EQ(cls, static_cast<DWORD>(IDLE_PRIORITY_CLASS));
}

}  // namespace
