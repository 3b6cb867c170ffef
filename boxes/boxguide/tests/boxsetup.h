// What a box needs on this machine before the wizard can create one: the language's default
// data path with its field definitions, the search program's folder with the preference
// templates and its preference file, the search side's box list.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "pagescript.h"
#include "pel/testing.h"
#include "regwrite.h"
#include "win32/errors.h"
#include "win32/registry.h"

namespace {

inline void SetText(const std::string& path, const char* name, const std::string& value) {
  treetest::SetText(HKEY_LOCAL_MACHINE, path, name, value);
}

struct BoxSetup {
  std::string base, defaultPath, searchPref, parent;
  explicit BoxSetup(const std::string& b)
      : base(b), defaultPath(b + "/default"), searchPref(b + "/hfpref.ini"), parent(b + "/boxes") {
    for (const std::string& d : {base, defaultPath, parent}) mkdir(d.c_str(), 0700);
    pel::testing::WriteFile(defaultPath + "/stdfscan.def", "# field definitions\n");
    PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
    PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
    SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS\\JP", "DataPath", defaultPath);
    SetText("Software\\Pellucrane\\Common\\SETUP\\Folder", "Lwhf", pel::testing::BinPath(""));
    SetText("Software\\Pellucrane\\Common\\SETUP\\Folder", "LwdataJdata", pel::testing::BinPath(""));
    SetText("SOFTWARE\\Pellucrane\\LWHF\\1.0\\PrefFileName", "Japanese", searchPref);
    HKEY list = nullptr;
    RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases", 0, nullptr, 0, KEY_WRITE,
                    nullptr, &list, nullptr);
    RegCloseKey(list);
    pel::testing::WriteFile(searchPref, "[search]\nDataPath\t= \"" + defaultPath + "\"\n");
  }
  ~BoxSetup() { pel::testing::RemoveTree(base); }
};

inline int SubkeyCount(const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  int n = 0;
  for (;; ++n) {
    char name[64];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(key, static_cast<DWORD>(n), name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
  }
  RegCloseKey(key);
  return n;
}

// The schedule page: update, weekly, Wednesday 6:05, then Next.
inline Step WeeklyUpdateStep() {
  return {"対話作成 - スケジュールの設定", [](HWND page) {
            CheckRadioButton(page, 1027, 1029, 1028);
            Click(page, 1028);
            CheckRadioButton(page, 1031, 1033, 1033);
            Click(page, 1033);
            SendDlgItemMessageA(page, 1061, CB_SETCURSEL, 3, 0);
            Type(page, 1055, "6");
            Type(page, 1058, "5");
            Click(page, 1001);
          }};
}

// The ids under the schedule key, in the registry's order.
inline std::vector<DWORD> ScheduleIds() {
  std::vector<DWORD> ids;
  HKEY list = PlLWSL_ScdOpenRegistry(KEY_READ);
  if (!list) return ids;
  for (DWORD i = 0;; ++i) {
    char name[16];
    DWORD len = sizeof name;
    if (RegEnumKeyExA(list, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    ids.push_back(static_cast<DWORD>(strtoul(name, nullptr, 10)));
  }
  RegCloseKey(list);
  return ids;
}

}  // namespace
