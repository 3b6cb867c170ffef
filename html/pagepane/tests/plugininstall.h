// The test plug-in installed in a trusted folder of the state root for the ".tst" extension and
// its MIME type; the path of its call log is returned and handed to it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pagepane/htmplugin.h"
#include "win32/file.h"
#include "win32/filesystem.h"
#include "win32/stateroot.h"

inline void InstallTestPlugin(std::string* log) {
  const std::string root = pel::StateRoot();
  const std::string trusted = root + "/trusted/";
  ASSERT_TRUE(CreateDirectoryA(trusted.c_str(), nullptr));
  ASSERT_TRUE(pel::win32::fs::WriteWholeFile(root + "/plugin-folder", trusted));
  ASSERT_TRUE(
      CopyFileA((std::string(PEL_BIN_DIR) + "/pagepane_nptest.so").c_str(), (trusted + "nptest.so").c_str(), FALSE));
  ASSERT_TRUE(pel::win32::fs::WriteWholeFile(
      trusted + "nptest.so.version",
      "Translation=040904E4\nFileExtents=tst\nMIMEType=application/x-pel-test\nProductName=Pel test\n"));
  *log = root + "/nptest.log";
  setenv("PELLUCRANE_NPTEST_LOG", log->c_str(), 1);
  HtmPluginRegistry().Reset();
}
