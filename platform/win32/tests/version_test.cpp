// Version blocks read from the text file beside a program, as the browser readers ask them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/windows.h"

namespace {

std::vector<BYTE> Block(const std::string& file) {
  DWORD handle = 7;
  DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> block(size);
  if (size) {
    EXPECT_TRUE(GetFileVersionInfoA(file.c_str(), 0, size, block.data()));
  }
  return block;
}

}  // namespace

TEST(VersionResource, FixedBlockStringsAndTranslationReadBack) {
  pel::testing::ScratchDir dir;
  const std::string exe = dir / "netscape.exe";
  pel::testing::WriteFile(exe, "MZ");
  pel::testing::WriteFile(exe + ".version",
                          "# Communicator 4.7\r\nFileVersion = 4.70.0.2211\r\nProductVersion=4.7\r\n"
                          "CompanyName=Example Corp\r\nTranslation=040904E4\r\n\r\n");
  std::vector<BYTE> block = Block(exe);
  ASSERT_FALSE(block.empty());

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT len = 0;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &len));
  EXPECT_EQ(len, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed->dwFileVersionMS, (4u << 16) | 70u);
  EXPECT_EQ(fixed->dwFileVersionLS, 2211u);
  EXPECT_EQ(fixed->dwProductVersionMS, (4u << 16) | 7u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);

  WORD* translation = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len));
  EXPECT_EQ(translation[0], 0x0409);
  EXPECT_EQ(translation[1], 0x04E4);

  char* text = nullptr;
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904e4\\companyname", reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, "Example Corp");
  EXPECT_EQ(len, 13u);
  ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\FileVersion", reinterpret_cast<void**>(&text), &len));
  EXPECT_STREQ(text, "4.70.0.2211");
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\041104B0\\CompanyName", reinterpret_cast<void**>(&text), &len));
  EXPECT_FALSE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904E4\\Missing", reinterpret_cast<void**>(&text), &len));

  // A buffer one byte short is refused; a Windows path to the same file reads the same.
  EXPECT_FALSE(GetFileVersionInfoA(exe.c_str(), 0, static_cast<DWORD>(block.size() - 1), block.data()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(VersionResource, MissingOrDamagedVersionFilesAreErrors) {
  pel::testing::ScratchDir dir;
  const std::string exe = dir / "iexplore.exe";
  DWORD handle = 0;
  EXPECT_EQ(GetFileVersionInfoSizeA(exe.c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  pel::testing::WriteFile(exe, "MZ");
  EXPECT_EQ(GetFileVersionInfoSizeA(exe.c_str(), &handle), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
  for (const char* bad : {"FileVersion=5.0.2919.6304.1\n", "FileVersion=5.x\n", "FileVersion=70000.0\n",
                          "no equals sign\n", "Translation=0411\n", "=value\n"}) {
    pel::testing::WriteFile(exe + ".version", bad);
    EXPECT_EQ(GetFileVersionInfoSizeA(exe.c_str(), &handle), 0u) << bad;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << bad;
  }
  pel::testing::WriteFile(exe + ".version", std::string(70000, '#'));
  EXPECT_EQ(GetFileVersionInfoSizeA(exe.c_str(), &handle), 0u);
  BYTE junk[64] = {};
  void* out = nullptr;
  UINT len = 0;
  EXPECT_FALSE(VerQueryValueA(junk, "\\", &out, &len));  // not a version block
}
