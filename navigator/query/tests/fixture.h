// The query tests' common ground: a session that records its messages, a fresh state root per
// case with the hosted controls registered, box-list entries written by the manager's box model,
// scheduler records written by the box registry, and a hosted list control.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boxregistry/boxregistry.h"
#include "pel/testing.h"
#include "qvquery/querysession.h"
#include "user/user.h"

namespace qvtest {

class RecordingSession : public CQuerySession {
 public:
  std::vector<std::string> messages;

 protected:
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

inline void Register(const std::vector<const char*>& modules) {
  for (const char* m : modules)
    ASSERT_EQ(0, pel::testing::RunProgram({pel::testing::BinPath("regsvr"), "/s", pel::testing::BinPath(m)}));
}

// The manager's box model writes the search-side box list in a process of its own (the model's
// libraries carry an automation server's exports that in-process servers must not meet).
inline bool ManagerRegisters(const std::string& folder, int language) {
  return pel::testing::RunProgram({pel::testing::BinPath("query_manager"), "register", folder, std::to_string(language)}) == 0;
}
inline bool ManagerSetsStatus(const std::string& folder, int status) {
  return pel::testing::RunProgram({pel::testing::BinPath("query_manager"), "status", folder, std::to_string(status)}) == 0;
}

inline std::string BoxRecordKey(DWORD id) {
  char buf[16];
  return std::string("SOFTWARE\\Pellucrane\\boxclock\\DataBase\\") + PlLWSL_DBIDString(buf, id);
}

// A scheduler record of the box folder as the box registry stores it; statuses outside what it
// stores (negative, above 19) are written over it as another writer could leave them, and
// kNoStatus leaves the record without a Status.
inline constexpr int kNoStatus = -1000;
inline void SchedulerRecord(const std::string& folder, int status) {
  static DWORD next = 4000;  // the registry library remembers ids per process: never reuse one
  DWORD id = next++;
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  DBRecord r{};
  snprintf(r.Name, sizeof r.Name, "%s", CQuerySession::BoxDisplayName(folder).c_str());
  snprintf(r.Path, sizeof r.Path, "%s", folder.c_str());
  r.Lang = 1;
  r.Status = status >= 0 && status <= 19 ? status : 0;
  ASSERT_EQ(PlLWSL_DBStoreToRegistry(id, &r), 0);
  if (status >= 0 && status <= 19) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, BoxRecordKey(id).c_str(), 0, KEY_WRITE, &key), ERROR_SUCCESS);
  if (status == kNoStatus) {
    RegDeleteValueA(key, "Status");
  } else {
    DWORD v = static_cast<DWORD>(status);
    RegSetValueExA(key, "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  }
  RegCloseKey(key);
}

// A box-list entry with raw values (what the manager never writes: odd languages, twins).
inline void RawEntry(int number, const std::string& name, DWORD language, DWORD status) {
  std::string path = "SOFTWARE\\Pellucrane\\LWHF\\1.0\\USER\\DataBases\\" + std::to_string(number);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()), DWORD(name.size() + 1));
  RegSetValueExA(key, "Language", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&language), sizeof language);
  RegSetValueExA(key, "Status", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&status), sizeof status);
  RegCloseKey(key);
}

// A fresh state root with the list control and the picture list registered.
class Fresh : public ::testing::Test {
 protected:
  void SetUp() override {
    Register({"rowlist.so", "picturelist.so"});
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override { CoUninitialize(); }
  pel::testing::FreshStateRoot root_;
};

// A host window with one list control in it.
class ListHost {
 public:
  ListHost() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "QvQueryTestHost";
    RegisterClassA(&wc);
    host = CreateWindowExA(0, "QvQueryTestHost", "host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 300, nullptr, nullptr,
                           nullptr, nullptr);
    EXPECT_TRUE(host);
    EXPECT_EQ(S_OK, owned->Create(host, RECT{2, 2, 598, 298}));
  }
  ~ListHost() {
    owned.reset();
    DestroyWindow(host);
  }
  // Rows of the box list: DBName and the check state in the row tag.
  void AddBoxRows(const std::vector<std::pair<std::string, int>>& rows) {
    for (const auto& [name, checked] : rows) {
      CQvDispatch row = list.AddRow(list.RowCount() + 1);
      CPLLWListViewCtrl::SetCellText(row, "DBName", name);
      CPLLWListViewCtrl::SetCellText(row, "Name", CQuerySession::BoxDisplayName(name));
      CPLLWListViewCtrl::SetRowTag(row, CQvArg(static_cast<long>(checked)));
    }
  }
  HWND host = nullptr;
  std::unique_ptr<CPLLWListViewCtrl> owned = std::make_unique<CPLLWListViewCtrl>();
  CPLLWListViewCtrl& list = *owned;
};

}  // namespace qvtest
