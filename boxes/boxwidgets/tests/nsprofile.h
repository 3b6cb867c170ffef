// A Netscape installation with one profile ("alice": by default two bookmark folders, one nested) and its
// reader registered as the setup script registers it, for the tests of the trees and of the
// manager's source view.
#pragma once

#include <sys/stat.h>

#include <string>

#include "nsfixture.h"
#include "pel/testing.h"
#include "support.h"
#include "win32/windows.h"

namespace treetest {

inline const char kBrowserKey[] = "SOFTWARE\\Pellucrane\\Common\\HFPlugIn\\Browser";

// Two bookmark folders, one nested in the other.
inline const char kNestedBookmarks[] =
    "<DL><p>\n<DT><H3>News</H3>\n<DL><p>\n<DT><A HREF=\"http://127.0.0.1:9/a\">A</A>\n"
    "<DT><H3>Deep</H3>\n<DL><p>\n<DT><A HREF=\"http://127.0.0.1:9/b\">B</A>\n</DL><p>\n"
    "</DL><p>\n</DL><p>\n";

inline void WriteNetscapeProfile(const std::string& base, const char* bookmarks = kNestedBookmarks) {
  const std::string install = base + "/Netscape", alice = base + "/alice";
  for (const std::string& d : {install, install + "/Program", alice, alice + "/Cache"}) mkdir(d.c_str(), 0700);
  pel::testing::WriteFile(install + "/Program/netscape.exe", "MZ");
  pel::testing::WriteFile(install + "/Program/netscape.exe.version", "FileVersion=4.70.0.0\n");
  SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator", "CurrentVersion", "4.7");
  SetText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Netscape\\Netscape Navigator\\4.7\\Main", "Install Directory", install);
  SetText(HKEY_CURRENT_USER, "SOFTWARE\\Netscape\\Netscape Navigator", "Seen", "1");
  char windows[MAX_PATH] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  mkdir(windows, 0700);
  pel::testing::WriteFile(std::string(windows) + "/nsreg.dat", nsfixture::RegistryFile({{"alice", alice}}));
  pel::testing::WriteFile(alice + "/prefs.js", "// none\n");
  pel::testing::WriteFile(alice + "/netscape.hst", nsfixture::HistoryFile({}));
  pel::testing::WriteFile(alice + "/bookmark.htm", bookmarks);
}

inline void RemoveNetscapeProfile(const std::string& base) {
  pel::testing::RemoveTree(base + "/Netscape");
  pel::testing::RemoveTree(base + "/alice");
}

// A reader's subkey: display name, library (none: no Path value) and Link.
inline void RegisterReader(const std::string& key, const std::string& display, const std::string& module, int link) {
  const std::string path = std::string(kBrowserKey) + "\\" + key;
  SetText(HKEY_LOCAL_MACHINE, path, "", display);
  if (!module.empty()) SetText(HKEY_LOCAL_MACHINE, path, "Path", pel::testing::BinPath(module));
  SetDword(HKEY_LOCAL_MACHINE, path, "Link", link);
}

}  // namespace treetest
