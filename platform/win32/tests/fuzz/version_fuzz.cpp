// The version file beside a program, read back through the version API.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string exe = pel::testing::RunScratchFolder() + "/program.exe";
  static bool made = (pel::testing::WriteFile(exe, "MZ"), true);
  (void)made;
  pel::testing::WriteFile(exe + ".version", std::string(reinterpret_cast<const char*>(data), size));
  DWORD handle = 0, n = GetFileVersionInfoSizeA(exe.c_str(), &handle);
  if (n == 0) return 0;
  std::vector<BYTE> block(n);
  if (!GetFileVersionInfoA(exe.c_str(), handle, n, block.data())) return 0;
  void* out = nullptr;
  UINT len = 0;
  for (const char* q : {"\\", "\\VarFileInfo\\Translation", "\\StringFileInfo\\041104B0\\FileVersion",
                        "\\StringFileInfo\\041104B0\\CompanyName"})
    VerQueryValueA(block.data(), q, &out, &len);
  return 0;
}
