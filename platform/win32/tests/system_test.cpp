#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pel/testing.h"
#include "win32/stateroot.h"
#include "win32/windows.h"

namespace {

void WriteVersionSetting(const std::string& text) { pel::testing::WriteFile(pel::StateRoot() + "/osversion", text); }

OSVERSIONINFOA Version() {
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  EXPECT_TRUE(GetVersionExA(&v));
  return v;
}

std::string SelfPath() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return std::string(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

}  // namespace

TEST(Version, DefaultIsNt4) {
  OSVERSIONINFOA v = Version();
  EXPECT_EQ(v.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_EQ(v.dwMajorVersion, 4u);
  EXPECT_EQ(v.dwMinorVersion, 0u);
  EXPECT_EQ(v.dwBuildNumber, 1381u);
  EXPECT_EQ(GetVersion(), 0x05650004u);  // build 1381 in the high word, high bit clear

  OSVERSIONINFOEXA ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.wServicePackMajor, 6);
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  v.dwOSVersionInfoSize = 100;
  EXPECT_FALSE(GetVersionExA(&v));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_FALSE(GetVersionExA(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Version, StateRootSettingChangesTheReportedSystem) {
  struct Case {
    std::string setting;
    DWORD platform, major, minor, build;
    std::string servicePack;
    DWORD version;
  } cases[] = {
      {"win95\n", VER_PLATFORM_WIN32_WINDOWS, 4, 0, 0x040003B6, "", 0x83B60004},
      {"# Windows 98\n\nwin98\n", VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0x040A07CE, "", 0x87CE0A04},
      {"nt351", VER_PLATFORM_WIN32_NT, 3, 51, 1057, "Service Pack 5", 0x04213303},
      {"2 5 0 2195 Service Pack 4\r\n", VER_PLATFORM_WIN32_NT, 5, 0, 2195, "Service Pack 4", 0x08930005},
      {"nt4", VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", 0x05650004},
      {"windows 2000", VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", 0x05650004},  // unknown: default
      {"7 1 1 1", VER_PLATFORM_WIN32_NT, 4, 0, 1381, "Service Pack 6", 0x05650004},       // bad platform
  };
  for (const auto& c : cases) {
    WriteVersionSetting(c.setting);
    OSVERSIONINFOA v = Version();
    EXPECT_EQ(v.dwPlatformId, c.platform) << c.setting;
    EXPECT_EQ(v.dwMajorVersion, c.major) << c.setting;
    EXPECT_EQ(v.dwMinorVersion, c.minor) << c.setting;
    EXPECT_EQ(v.dwBuildNumber, c.build) << c.setting;
    EXPECT_EQ(std::string(v.szCSDVersion), c.servicePack) << c.setting;
    EXPECT_EQ(GetVersion(), c.version) << c.setting;
  }
}

TEST(SystemInfo, NamesAndTheirBufferRules) {
  char buf[64];
  DWORD size = 1;
  EXPECT_FALSE(GetComputerNameA(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
  DWORD needed = size;
  size = sizeof buf;
  ASSERT_TRUE(GetComputerNameA(buf, &size));
  EXPECT_EQ(size + 1, needed);
  EXPECT_EQ(size, strlen(buf));
  EXPECT_LE(size, static_cast<DWORD>(MAX_COMPUTERNAME_LENGTH));
  for (const char* p = buf; *p; ++p) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << buf;
  EXPECT_FALSE(GetComputerNameA(buf, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  const passwd* pw = getpwuid(geteuid());
  ASSERT_TRUE(pw);
  size = 1;
  EXPECT_FALSE(GetUserNameA(buf, &size));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(size, strlen(pw->pw_name) + 1);
  size = sizeof buf;
  ASSERT_TRUE(GetUserNameA(buf, &size));
  EXPECT_STREQ(buf, pw->pw_name);
  EXPECT_EQ(size, strlen(pw->pw_name) + 1);  // with the NUL, unlike the computer name
  EXPECT_FALSE(GetUserNameA(buf, nullptr));

  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
}

namespace {
bool FakeResolver(HMODULE module, std::string* path) {
  if (module != reinterpret_cast<HMODULE>(uintptr_t{0x40})) return false;
  *path = "/opt/pel/lib/fake.so";
  return true;
}
}  // namespace

TEST(SystemInfo, ModuleFileNames) {
  char buf[4096];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), SelfPath());

  // Cut to the buffer, terminated, with the buffer's size as the result.
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(small), SelfPath().substr(0, 7));

  // An address inside a shared library names the library.
  n = GetModuleFileNameA(reinterpret_cast<HMODULE>(&GetVersion), buf, sizeof buf);
  ASSERT_GT(n, 0u);
  std::string lib(buf, n);
  EXPECT_EQ(lib.substr(lib.rfind('/') + 1), "libpelwin32.so");

  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(uintptr_t{0x40}), buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  pel::win32::SetModuleFileResolver(FakeResolver);
  n = GetModuleFileNameA(reinterpret_cast<HMODULE>(uintptr_t{0x40}), buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), "/opt/pel/lib/fake.so");
  pel::win32::SetModuleFileResolver(nullptr);

  EXPECT_EQ(GetModuleFileNameA(nullptr, nullptr, 10), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(GetModuleFileNameA(nullptr, buf, 0), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(SystemInfo, WindowsAndSystemFoldersLiveInTheStateRoot) {
  char buf[4096];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n), pel::StateRoot() + "/windows");
  n = GetSystemDirectoryA(buf, sizeof buf);
  std::string system(buf, n);
  EXPECT_EQ(system, pel::StateRoot() + "/windows/system32");
  struct stat st;
  ASSERT_EQ(stat(system.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  char small[4] = "zzz";
  EXPECT_EQ(GetSystemDirectoryA(small, sizeof small), system.size() + 1);
  EXPECT_STREQ(small, "zzz");
}

TEST(SystemInfo, MachineMemoryAndLocale) {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  EXPECT_EQ(si.dwAllocationGranularity, 65536u);
  EXPECT_EQ(si.dwPageSize, static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(si.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_INTEL);
  EXPECT_GE(si.dwNumberOfProcessors, 1u);
  EXPECT_LT(si.lpMinimumApplicationAddress, si.lpMaximumApplicationAddress);
  GetSystemInfo(nullptr);

  MEMORYSTATUS ms{};
  GlobalMemoryStatus(&ms);
  EXPECT_EQ(ms.dwLength, sizeof ms);
  EXPECT_GT(ms.dwTotalPhys, 0u);
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  EXPECT_GE(ms.dwTotalPageFile, ms.dwTotalPhys);
  MEMORYSTATUSEX ex{};
  EXPECT_FALSE(GlobalMemoryStatusEx(&ex));  // dwLength not set
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(GetUserDefaultLCID(), 0x0411u);
  EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultLangID()), LANG_JAPANESE);
}
