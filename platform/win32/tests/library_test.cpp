#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "pel/testing.h"
#include "win32/owned.h"
#include "win32/windows.h"

namespace {

using Add = int (*)(int, int);
using Nullary = int (*)();

}  // namespace

TEST(Libraries, GetProcTypesTheExportOrSaysItIsMissing) {
  pel::win32::UniqueLibrary lib(LoadLibraryA("win32_testlib.DLL"));
  ASSERT_TRUE(lib) << GetLastError();
  Add add = nullptr;
  ASSERT_TRUE(pel::win32::GetProc(lib.get(), "TestAdd", &add));
  EXPECT_EQ(add(2, 3), 5);
  Nullary missing = +[] { return 1; };
  EXPECT_FALSE(pel::win32::GetProc(lib.get(), "NoSuchExport", &missing));
  EXPECT_EQ(missing, nullptr);
}

TEST(Libraries, OrdinalAndNameResolveTheSameFunction) {
  HMODULE lib = LoadLibraryA("win32_testlib.DLL");
  ASSERT_TRUE(lib) << GetLastError();
  FARPROC byName = GetProcAddress(lib, "TestAdd");
  FARPROC byOrdinal = GetProcAddress(lib, MAKEINTRESOURCEA(1));
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName, byOrdinal);
  EXPECT_EQ(reinterpret_cast<Add>(byName)(2, 3), 5);
  FARPROC decorated = GetProcAddress(lib, "_TestMultiply@8");
  ASSERT_TRUE(decorated);
  EXPECT_EQ(decorated, GetProcAddress(lib, MAKEINTRESOURCEA(7)));
  EXPECT_EQ(reinterpret_cast<Add>(decorated)(4, 5), 20);
  FARPROC ordinalOnly = GetProcAddress(lib, MAKEINTRESOURCEA(9));
  ASSERT_TRUE(ordinalOnly);
  EXPECT_EQ(reinterpret_cast<Nullary>(ordinalOnly)(), 99);
  FARPROC fromSymbols = GetProcAddress(lib, "TestTwice");  // not in the table
  ASSERT_TRUE(fromSymbols);
  EXPECT_EQ(reinterpret_cast<int (*)(int)>(fromSymbols)(21), 42);

  // Unknown ordinals and names, and a symbol of a library it only depends on.
  const LPCSTR missingNames[] = {MAKEINTRESOURCEA(2), MAKEINTRESOURCEA(0x7fff), "TestAdd2", "testadd", "GetLastError",
                                 "TestMultiply"};
  for (LPCSTR missing : missingNames) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(lib, missing), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_TRUE(FreeLibrary(lib));
}

// Two libraries exporting the same names, the first in the process's global scope (as a library
// the program links is): each one's table still answers its own functions.
TEST(Libraries, ATableAnswersItsOwnFunctionWhenAnotherLibraryExportsTheSameName) {
  std::string beside = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "win32_testlib.so";
  void* global = dlopen(beside.c_str(), RTLD_NOW | RTLD_GLOBAL);
  ASSERT_TRUE(global) << dlerror();
  HMODULE twin = LoadLibraryA("win32_testlib_twin.DLL");
  ASSERT_TRUE(twin) << GetLastError();
  FARPROC add = GetProcAddress(twin, "TestAdd");
  ASSERT_TRUE(add);
  EXPECT_EQ(reinterpret_cast<Add>(add)(2, 3), 1005);
  EXPECT_EQ(GetProcAddress(twin, MAKEINTRESOURCEA(1)), add);
  HMODULE first = LoadLibraryA("win32_testlib.DLL");
  ASSERT_TRUE(first);
  EXPECT_EQ(reinterpret_cast<Add>(GetProcAddress(first, "TestAdd"))(2, 3), 5);
  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(twin));
  dlclose(global);
}

// A library from outside the program's folder is bound whole at its load: one with a call that no
// library defines is refused there, not when the call is made.
TEST(Libraries, ALibraryFromElsewhereWithACallNoLibraryDefinesIsRefusedAtItsLoad) {
  std::string path = std::filesystem::weakly_canonical(std::filesystem::path(PEL_BIN_DIR) / ".." / "testlibs" /
                                                       "unbound" / "win32_testlib_unbound.so");
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
}

TEST(Libraries, NamesLoadCountsAndModuleHandles) {
  HMODULE a = LoadLibraryA("WIN32_TESTLIB.DLL");  // "win32_testlib.so" beside the program
  HMODULE b = LoadLibraryA("win32_testlib");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(GetModuleHandleA("Win32_TestLib.dll"), a);
  char file[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(a, file, sizeof file), 0u);  // the handle is the load address
  EXPECT_NE(std::string(file).find("win32_testlib.so"), std::string::npos);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("win32_testlib.dll"), a);  // one load is left
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(GetModuleHandleA("win32_testlib.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  EXPECT_FALSE(FreeLibrary(a));

  HMODULE self = GetModuleHandleA(nullptr);
  ASSERT_TRUE(self);
  EXPECT_EQ(GetModuleHandleA("WIN32_TESTS.EXE"), self);
  EXPECT_TRUE(GetModuleHandleA("libpelwin32.so"));
  EXPECT_EQ(GetModuleHandleA("pelwin32.dll"), GetModuleHandleA("libpelwin32.so"));

  // Names are looked up in the object a handle stands for, the program's own included; an
  // address inside an object is not a handle.
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(self, "NoSuchFunctionAnywhere"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(reinterpret_cast<uintptr_t>(self) + 4096), "GetProcAddress"),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// A module named by its path, by a link to it, with its name's letters in another case or
// without its ending is the one module the plain name loads.
TEST(Libraries, APathALinkAndAnotherCaseLoadTheOneModule) {
  const std::filesystem::path file = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "win32_testlib.so";
  pel::testing::ScratchDir dir;
  const std::string link = dir / "linked.so";
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  HMODULE byName = LoadLibraryA("win32_testlib.dll");
  ASSERT_TRUE(byName) << GetLastError();
  for (const std::string& name : {file.string(), link, (file.parent_path() / "WIN32_TESTLIB.SO").string(),
                                  (file.parent_path() / "win32_testlib.dll").string()}) {
    HMODULE h = LoadLibraryA(name.c_str());
    EXPECT_EQ(h, byName) << name;
    if (h) {
      EXPECT_TRUE(FreeLibrary(h));
    }
  }
  EXPECT_TRUE(FreeLibrary(byName));
}

TEST(Libraries, LoadFailures) {
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "broken.dll", "this is no library");
  struct Case {
    std::string name;
    DWORD error;
  } cases[] = {
      {"no_such_library.dll", ERROR_MOD_NOT_FOUND},
      {dir / "no_such_library.dll", ERROR_MOD_NOT_FOUND},
      {dir / "broken.dll", ERROR_BAD_EXE_FORMAT},
      {"", ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
}

TEST(Libraries, FoundAlongTheLibrarySearchPath) {
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "elsewhere.so", pel::testing::ReadFile(pel::testing::BinPath("win32_testlib.so")));
  EXPECT_EQ(LoadLibraryA("elsewhere.dll"), nullptr);
  HMODULE byPath = LoadLibraryA((dir / "ELSEWHERE.DLL").c_str());
  ASSERT_TRUE(byPath);
  FreeLibrary(byPath);

  setenv("LD_LIBRARY_PATH", ("/nonexistent:" + dir.path()).c_str(), 1);
  HMODULE lib = LoadLibraryA("elsewhere.dll");
  unsetenv("LD_LIBRARY_PATH");
  ASSERT_TRUE(lib) << GetLastError();
  EXPECT_EQ(reinterpret_cast<Add>(GetProcAddress(lib, MAKEINTRESOURCEA(1)))(1, 1), 2);
  FreeLibrary(lib);
}
