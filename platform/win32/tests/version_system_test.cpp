// A bare name not found as it is comes from the system folder; the layer's common controls are
// there with the version they behave as.
#include <gtest/gtest.h>

#include <vector>

#include "win32/windows.h"

TEST(VersionSystemFolder, CommonControlsReadAsVersion471) {
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA("COMCTL32.DLL", &handle);
  ASSERT_GT(size, 0u);
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoA("comctl32.dll", 0, size, block.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&fixed), &length));
  EXPECT_EQ(fixed->dwProductVersionMS, (4u << 16) | 71u);
  EXPECT_EQ(GetFileVersionInfoSizeA("NOSUCH.DLL", &handle), 0u);
}
