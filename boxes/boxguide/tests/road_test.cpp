// The wizard as a user runs it from its host, up to a built box: the library loaded by name,
// CallExpressWizard, a folder of the file plug-in with its subfolders, the name, a weekly
// update and a build now; the real scheduler registers both schedules, runs the build with the
// real builder, and the box answers through the search server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "boxguide/boxguide.h"
#include "boxregistry/boxregistry.h"
#include "boxsetup.h"
#include "boxmodel/model.h"
#include "pagescript.h"
#include "pel/testing.h"
#include "treescript.h"
#include "win32/library.h"
#include "win32/path.h"
#include "win32/process.h"
#include "win32/stateroot.h"

namespace {

const char* const kDaemonClass = "BoxclockDaemon";
const char* const kDaemonTitle = "PELLUCRANE Boxclock Daemon";

}  // namespace

TEST(WizardRoad, FilesFolderWeeklyUpdateAndBuildNowEndInABuiltBox) {
  const std::string bin = PEL_BIN_DIR;
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  const std::string base = pel::testing::TempFolder() + "/wizroad", drive = base + "/drive", docs = drive + "/docs";
  const std::string parent = base + "/boxes";
  for (const std::string& d : {base, drive, docs, docs + "/sub", parent, base + "/log"}) mkdir(d.c_str(), 0700);
  pel::testing::WriteFile(docs + "/a.txt", "今日は晴れの日です。明日は雨が降るでしょう。\n");
  pel::testing::WriteFile(docs + "/sub/b.txt", "会議の議事録です。予算について話し合いました。\n");
  ASSERT_TRUE(pel::win32::SetDriveFolder('Q', drive));
  SetText("SOFTWARE\\Pellucrane\\Common\\Setup\\Folder", "LWDATA", parent);
  SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", base + "/log");

  // The scheduler runs before the wizard starts.
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string exe = pel::testing::BinPath("boxclock");
  ASSERT_TRUE(CreateProcessA(exe.c_str(), exe.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // However the test ends, the scheduler does not outlive it (a left one keeps the runner waiting).
  struct Stopper {
    PROCESS_INFORMATION& pi;
    ~Stopper() {
      if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
      }
      CloseHandle(pi.hProcess);
      CloseHandle(pi.hThread);
    }
  } stopper{pi};
  HWND daemon = nullptr;
  for (int i = 0; i < 200 && !(daemon = FindWindowA(kDaemonClass, kDaemonTitle)); ++i) Sleep(50);
  ASSERT_NE(daemon, nullptr);

  HMODULE module = LoadLibraryA("boxguide.DLL");
  ASSERT_NE(module, nullptr);
  auto call = reinterpret_cast<int32_t (*)()>(GetProcAddress(module, "CallExpressWizard"));
  ASSERT_NE(call, nullptr);
  int32_t id = 0;
  bool subfolderChecked = false;
  std::string summary;
  const time_t before = time(nullptr);
  const bool allRan = RunScript(
      {{"対話作成 - 設定開始",
        [](HWND page) {
          SendDlgItemMessageA(page, 1005, BM_SETCHECK, BST_CHECKED, 0);
          Click(page, 1005);
          Click(page, 1001);
        }},
       {"対話作成 - アイテムの選択(ファイル)",
        [](HWND page) {
          ASSERT_NE(OpenPath(page, {"コンピュータ", "Q:", "docs"}), nullptr);
          SendMessageA(page, WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, 1015)));
          Click(page, 1082);
        }},
       {"*の収集方法の変更",
        [&](HWND dialog) {
          SendDlgItemMessageA(dialog, 1017, BM_SETCHECK, BST_CHECKED, 0);
          subfolderChecked = true;
          Click(dialog, IDOK);
        }},
       {"対話作成 - アイテムの選択(ファイル)", ClickOn(1001)},
       {"対話作成 - アイテムの確認", ClickOn(1001)},
       {"対話作成 - 情報ボックス名の設定",
        [](HWND page) {
          Type(page, 1021, "テスト箱");
          CheckRadioButton(page, 1024, 1025, 1024);
          Click(page, 1001);
        }},
       WeeklyUpdateStep(),

       {"対話作成 - 設定終了",
        [&](HWND page) {
          summary = ItemText(page, 1064);
          SendDlgItemMessageA(page, 1066, BM_SETCHECK, BST_CHECKED, 0);
          Click(page, 1065);
        }}},
      [&] { id = call(); });
  FreeLibrary(module);
  ASSERT_TRUE(allRan);
  EXPECT_TRUE(subfolderChecked);
  EXPECT_EQ(summary, "更新 毎週水曜日 6時5分");
  ASSERT_GT(id, 0);

  // The box with its one folder source, subfolders on.
  char key[96];
  snprintf(key, sizeof key, "SOFTWARE\\Pellucrane\\boxclock\\DataBase\\%010d", id);
  HKEY box = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &box), ERROR_SUCCESS);
  RegCloseKey(box);
  boxmodel::CInfoBox loaded;
  ASSERT_TRUE(loaded.Load(id));
  ASSERT_EQ(loaded.sources.size(), 1u);
  EXPECT_EQ(loaded.sources[0]->kind, sourcepath::kKindFolder);
  EXPECT_EQ(loaded.sources[0]->subfolders, 1);

  // Two schedules, both registered with the scheduler (2, 2), the build run at once (6).
  const std::vector<DWORD> ids = ScheduleIds();
  ASSERT_EQ(ids.size(), 2u);
  DWORD weekly = 0, now = 0;
  for (DWORD s : ids) {
    ScdRecord r{};
    ASSERT_EQ(PlLWSL_ScdLoadFromRegistry(s, &r), 0);
    EXPECT_EQ(r.Database, id);
    if (r.ExecKind == kExecUpdate) {
      weekly = s;
      EXPECT_EQ(r.Type, kScdWeekly);
      EXPECT_EQ(r.DayOfWeek, PlLWSL_WeekdayToStored(3));
      const time_t first = r.DateTime;
      tm local{};
      localtime_r(&first, &local);
      EXPECT_EQ(local.tm_hour * 60 + local.tm_min, 6 * 60 + 5);
    } else {
      now = s;
      EXPECT_EQ(r.ExecKind, kExecBuild);
      EXPECT_EQ(r.Type, kScdOnce);
      EXPECT_GE(r.DateTime, before);
    }
  }
  ASSERT_NE(weekly, 0u);
  ASSERT_NE(now, 0u);
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(weekly), 2);  // armed: command 2 arrived
  int status = -1;
  for (int waited = 0; waited < 240000; waited += 200) {
    PlLWSL_GetDBstatus(static_cast<DWORD>(id), &status);
    if (status != 1 && status != 2 && status != 14 && status != 15 && status != 16) break;
    Sleep(200);
  }
  EXPECT_EQ(status, 3);
  const std::string log = pel::testing::ReadFile(pel::StatePath("eventlog/boxclock.LOG"));
  EXPECT_NE(log.find(",\"テスト箱\",作成,正常終了,100,"), std::string::npos) << log;
  const std::string query = reinterpret_cast<const char*>(u8"会議の予算");
  // Arguments are the terminal's text: the folder's name goes as the kernel knows it.
  const auto folder = pel::win32::ToLinuxPath(loaded.record.Path);
  ASSERT_TRUE(folder.has_value());
  auto run = pel::testing::RunCaptured({bin + "/vixquery", "--db", *folder, query}, base);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("b.txt"), std::string::npos) << run.out << run.err;  // found in the subfolder

  PostMessageA(daemon, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  pel::win32::SetDriveFolder('Q', "");
  pel::testing::RemoveTree(base);
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}
