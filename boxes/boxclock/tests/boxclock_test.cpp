/*
 * Drives the box scheduling daemon from outside as a separate process and checks what each run
 * leaves behind: the builder's arguments, the box state, the schedule's end code and the run log.
 * The fixture writes registry settings, sources and environment variables first, then starts the
 * daemon, which inherits them, and sends it numbered commands through the sender program. A fake
 * builder reports what it was given in a record file, so tests poll for that file or for the log
 * before they look at results. Later tests need no fixture: they check help and bad state roots,
 * the end of the calendar, the log line format, and one full build with the real builder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <tuple>

#include "boxregistry/boxregistry.h"
#include "daemon.h"
#include "pel/testing.h"
#include "win32/stateroot.h"
#include "boxsundry/boxsundry.h"
#include "sourcepath/sourcepath.h"
#include "sundries32/sundries32.h"
#include "support.h"

extern char** environ;

namespace {

using boxclock_test::Exists;
using boxclock_test::kBox;
using boxclock_test::kScd;
using boxclock_test::SetText;
using boxclock_test::StoreBox;
using boxclock_test::StoreSchedule;
using boxclock_test::WaitFor;

// Turns each pair of hex digits into a byte, then deciphers the buffer in place. Exactly eight
// bytes are read from keyText, so it must hold at least that many; the rest of the key stays zero.
// The result is cut at the first NUL because a short text comes back padded: "alice" takes 8
// bytes, of which 5 are kept.
std::string Deciphered(const std::string& hex, const char* keyText) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  BYTE key[SUN_KEY_BYTES] = {};
  std::memcpy(key, keyText, 8);
  SunCipherKeySetup(key);
  SunDecipher(bytes.data(), static_cast<DWORD>(bytes.size()), key);
  return bytes.substr(0, bytes.find('\0'));
}

// Gives each test its own box, folders and settings, and sees the daemon out afterwards. A test
// adjusts the settings, stores a schedule, and only then calls Start, since the child process gets
// its environment at launch.
class Scheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = pel::testing::TempFolder() + "/case";
    mkdir(base_.c_str(), 0700);
    boxDir_ = base_ + "/box";
    tempDir_ = base_ + "/tmp";
    logDir_ = base_ + "/log";
    record_ = base_ + "/fake.txt";
    // Mode 0700 matters for the temp folder: the source list is written there only while others
    // cannot write to it, as the credentials test shows by opening it up.
    for (const std::string& d : {boxDir_, tempDir_, logDir_}) mkdir(d.c_str(), 0700);
    StoreBox("Box", boxDir_);
    // Points the daemon at the fake builder, so a run takes moments and its exit code can be
    // chosen by the test.
    SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", pel::testing::BinPath("boxclock_fakebuilder"));
    SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "Pllib32", pel::testing::BinPath(""));
    SetText("SOFTWARE\\Pellucrane\\boxclock\\OVPREFS", "TempDir", tempDir_);
    SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", logDir_);
    sourcepath::Source folder;
    folder.kind = sourcepath::kKindFolder;
    folder.address = "D:\\Data\\doc";
    folder.subfolders = true;
    folder.user = "alice";
    folder.password = "s3cret";
    sourcepath::Source share;
    share.kind = sourcepath::kKindFolder;
    share.address = "\\\\srv\\share";
    // Two raw bytes, one of them not printable, to show that this data reaches the list as hex:
    // they are expected there as /D01ff.
    share.data = "\x01\xff";
    ASSERT_TRUE(sourcepath::Store(kBox, {folder, share}));
    setenv("BOXCLOCK_FAKE_RECORD", record_.c_str(), 1);
    setenv("BOXCLOCK_FAKE_BOX", std::to_string(kBox).c_str(), 1);
    // The environment belongs to the test process and outlives a single test, so settings left by
    // an earlier one are dropped here. Tests that want them set them after this point.
    unsetenv("BOXCLOCK_FAKE_WAIT");
    unsetenv("BOXCLOCK_FAKE_EXIT");
  }
  void TearDown() override {
    // A test that closes the daemon itself sets hwnd_ to null, which skips this second close. The
    // wait below still runs and returns at once for a process that has already ended.
    if (hwnd_) PostMessageA(hwnd_, WM_CLOSE, 0, 0);
    if (pi_.hProcess) {
      EXPECT_EQ(WaitForSingleObject(pi_.hProcess, 20000), WAIT_OBJECT_0);
      CloseHandle(pi_.hProcess);
      CloseHandle(pi_.hThread);
    }
    // The folders go only after the daemon has ended, so it cannot write into them while they are
    // being removed.
    pel::testing::RemoveTree(base_);
    pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
  }

  void Schedule(int type) { StoreSchedule(type, kExecBuild); }

  // Starts the daemon and waits for its window.
  void Start() {
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    std::string exe = pel::testing::BinPath("boxclock");
    ASSERT_TRUE(CreateProcessA(exe.c_str(), exe.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_));
    // The window is looked up by class and title alone, so a daemon left over from an earlier test
    // would match too. That is why TearDown waits for the process to end.
    ASSERT_TRUE(WaitFor([&] { return (hwnd_ = FindWindowA(boxclock::kClassName, boxclock::kWindowTitle)) != nullptr; }));
  }

  // Returns the sender's raw output, newline included, so answers are compared with "1\n" or
  // "0\n". It expects exit code 0; commands that should be refused must be run directly instead.
  std::string Send(int code, DWORD id) {
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("boxclock-send"), std::to_string(code), std::to_string(id)},
                                         base_);
    EXPECT_EQ(run.code, 0) << run.err;
    return run.out;
  }

  // The run log is the state root's, never one in the programs' folder.
  std::string LogText() {
    // An empty result means that no log exists yet, which lets callers poll with
    // !LogText().empty(). The check on the programs' folder is repeated at every poll.
    EXPECT_FALSE(Exists(logDir_ + "/boxclock.LOG"));
    const std::string log = pel::StatePath("eventlog/boxclock.LOG");
    return Exists(log) ? pel::testing::ReadFile(log) : "";
  }

  int BoxState() {
    // Starts at -1 so that a state which could not be read does not pass for a real one.
    int s = -1;
    PlLWSL_GetDBstatus(kBox, &s);
    return s;
  }

  std::string base_, boxDir_, tempDir_, logDir_, record_;
  // Zeroed so that TearDown can tell from a null hProcess that no daemon was started.
  PROCESS_INFORMATION pi_ = {};
  HWND hwnd_ = nullptr;
};

TEST_F(Scheduler, RunNowBuildsWithTheListAndRecordsTheEnd) {
  // The same eight characters are passed to Deciphered below; the two must stay equal for the user
  // and password to come out readable.
  SetText("SOFTWARE\\Pellucrane\\LWDBBLD", "SourceListKey", "QUIBBLER");
  Schedule(kScdOnce);
  Start();
  EXPECT_EQ(Send(2, kScd), "1\n");
  EXPECT_EQ(Send(6, kScd), "1\n");
  // The fake builder writes to a ".part" file and renames it at the end, so once the record exists
  // it is complete.
  ASSERT_TRUE(WaitFor([&] { return Exists(record_); }));
  std::string got = pel::testing::ReadFile(record_);
  std::string list = tempDir_ + "\\lwdbbld0000000009.def";
  // The builder reads the box state itself, so "state 2" shows that the daemon had marked the box
  // before the builder looked.
  EXPECT_NE(got.find("arg /b\narg /c\narg /s\narg build\narg " + list + "\narg /l314572800\nstate 2\n"),
            std::string::npos)
      << got;
  EXPECT_EQ(got.find("arg /p"), std::string::npos);
  EXPECT_NE(got.find("temp " + tempDir_ + "\n"), std::string::npos) << got;

  // The list: the box folder, then the source with its options, user and password enciphered
  // under the builder's key.
  size_t at = got.find("list\n");
  ASSERT_NE(at, std::string::npos);
  std::istringstream lines(got.substr(at + 5));
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, boxDir_);
  std::getline(lines, line);
  // rfind with position 0 matches only at the start of the line. The prefix is 27 characters long:
  // 19 for the address, a tab, TRUE, a tab and /U.
  ASSERT_EQ(line.rfind("file:///D:/Data/doc\tTRUE\t/U", 0), 0u) << line;
  size_t p = line.find("\t/P");
  ASSERT_NE(p, std::string::npos);
  // The user runs from offset 27 up to the tab before /P. The password starts 3 past that tab,
  // after "\t/P", and ends at the next tab; the search from p + 1 steps over the tab already
  // found.
  std::string user = line.substr(27, p - 27), password = line.substr(p + 3, line.find('\t', p + 1) - p - 3);
  // Sixteen hex digits are eight bytes, although "alice" has five letters: the text is padded
  // before it is enciphered.
  EXPECT_EQ(user.size(), 16u);
  EXPECT_EQ(Deciphered(user, "QUIBBLER"), "alice");
  EXPECT_EQ(Deciphered(password, "QUIBBLER"), "s3cret");
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 25), "file:////srv/share\tFALSE\t");
  EXPECT_NE(line.find("\t/D01ff"), std::string::npos) << line;

  // A schedule that runs once is taken out of the register after its run, so its absence serves
  // here as the sign that the run is over.
  ASSERT_TRUE(WaitFor([&] { return !PlLWSL_CheckScdRegisted(kScd); }));
  // State 17 goes with the fake builder's usual exit code 42, which the log line below also
  // carries. The real builder's 100 leads to state 3 in the last test.
  EXPECT_EQ(BoxState(), 17);
  PlTime32 created = -1;
  PlLWSL_GetDBCreateDate(kBox, &created);
  EXPECT_GT(created, 0);
  EXPECT_FALSE(Exists(tempDir_ + "/lwdbbld0000000009.def"));
  EXPECT_FALSE(Exists(boxDir_ + "/HFBuild.lck"));
  std::string log = LogText();
  EXPECT_NE(log.find(",\"Box\",作成,正常終了,42,"), std::string::npos) << log;
  // Checked before the indexing below, which would read past the end of a shorter line.
  ASSERT_GE(log.size(), 36u);
  EXPECT_EQ(log[2], '/');
  EXPECT_EQ(log[17], ',');
}

TEST_F(Scheduler, StopDuringARunRecordsTheStopAndASecondDaemonEndsAtOnce) {
  // Makes the fake builder write its record and then wait for the stop event, for 30 seconds at
  // most, which keeps the run open while commands are sent.
  setenv("BOXCLOCK_FAKE_WAIT", "1", 1);
  Schedule(kScdInterval);
  Start();
  Send(2, kScd);
  EXPECT_EQ(Send(10, kScd), "0\n");  // nothing runs yet
  Send(6, kScd);
  ASSERT_TRUE(WaitFor([&] { return Exists(record_); }));
  EXPECT_EQ(Send(12, 0), "1\n");

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION second = {};
  std::string exe = pel::testing::BinPath("boxclock");
  // The first daemon still has its run open here. The second must give way by itself with exit
  // code 0.
  ASSERT_TRUE(CreateProcessA(exe.c_str(), exe.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &second));
  ASSERT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
  // Preset to a value other than 0, so a failed query cannot look like a clean exit.
  DWORD code = 99;
  GetExitCodeProcess(second.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(second.hProcess);
  CloseHandle(second.hThread);

  // An unknown schedule or code is refused with a message, never answered.
  for (const auto& [code, id, message] : {std::tuple{10, kScd + 1, "no schedule"}, std::tuple{99, kScd, "no command code"},
                                          std::tuple{1, kScd, "no command code"}}) {
    // Run directly because Send expects exit code 0, while a refusal ends with 2, prints nothing
    // on standard output and gives its reason on standard error.
    auto refused = pel::testing::RunCaptured(
        {pel::testing::BinPath("boxclock-send"), std::to_string(code), std::to_string(id)}, base_);
    EXPECT_EQ(refused.code, 2) << code;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find(message), std::string::npos) << refused.err;
  }
  EXPECT_EQ(Send(10, kScd), "1\n");
  ASSERT_TRUE(WaitFor([&] { return !LogText().empty(); }));
  // The stopped builder itself exits with 0, yet the run is recorded as -2: the stop request
  // decides the end code, not the builder's exit code.
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), -2);
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(kScd), 8);
  EXPECT_EQ(BoxState(), 11);
  EXPECT_NE(LogText().find(",中止,-2,"), std::string::npos) << LogText();
}

TEST_F(Scheduler, ClosingDuringARunLeavesTheBuildersBoxAlone) {
  setenv("BOXCLOCK_FAKE_WAIT", "1", 1);
  Schedule(kScdInterval);
  Start();
  Send(2, kScd);
  Send(6, kScd);
  ASSERT_TRUE(WaitFor([&] { return Exists(record_); }));
  // The builder is still waiting when the daemon closes, so the box must stay in state 2, the
  // state the builder saw when it started.
  PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(pi_.hProcess, 20000), WAIT_OBJECT_0);
  hwnd_ = nullptr;
  EXPECT_EQ(BoxState(), 2);
  // Creating a named event opens the existing one if there is one, so it does not matter whether
  // the builder or the test gets here first. It is manual reset and stays signalled; the pause
  // keeps a handle open while the builder wakes, since a named event goes away with its last
  // handle.
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, "PL_LWDBBLD_STOP");  // lets the builder go
  SetEvent(stop);
  Sleep(300);
  CloseHandle(stop);
}

TEST_F(Scheduler, ListWithCredentialsStaysOutOfAFolderOthersMayWrite) {
  // chmod is used because a mode given to mkdir is reduced by the umask. With the folder open to
  // all, the list must move to the per-user folder under the general temp folder, and the builder
  // must still be able to read it there.
  chmod(tempDir_.c_str(), 0777);
  Schedule(kScdOnce);
  Start();
  Send(2, kScd);
  Send(6, kScd);
  ASSERT_TRUE(WaitFor([&] { return Exists(record_); }));
  std::string got = pel::testing::ReadFile(record_);
  EXPECT_EQ(got.find("arg " + tempDir_), std::string::npos) << got;
  EXPECT_NE(got.find("/boxclock-" + std::to_string(getuid()) + "\\lwdbbld0000000009.def\n"), std::string::npos)
      << got;
  EXPECT_NE(got.find("list\n" + boxDir_ + "\n"), std::string::npos);
}

TEST_F(Scheduler, BuilderThatCannotStartIsAFailure) {
  SetText("SOFTWARE\\Pellucrane\\boxclock\\SvcPrefs", "BuildExecFileJP", base_ + "/no such builder");
  // A leftover in the box folder, to show that a failed start also clears it away.
  pel::testing::WriteFile(boxDir_ + "/source.oft", "x");
  Schedule(kScdInterval);
  Start();
  Send(2, kScd);
  Send(6, kScd);
  // No builder runs, so there is no record file to wait for; the log line marks the end instead.
  ASSERT_TRUE(WaitFor([&] { return !LogText().empty(); }));
  EXPECT_NE(LogText().find(",エラー,-1,"), std::string::npos) << LogText();
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), -1);
  EXPECT_EQ(BoxState(), 8);
  EXPECT_FALSE(Exists(boxDir_ + "/source.oft"));
  EXPECT_FALSE(Exists(boxDir_ + "/HFBuild.lck"));
}

TEST_F(Scheduler, BoxWithoutSourcesIsNotBuiltAndShutdownClearsTempEntries) {
  // Replaces the two sources from SetUp with none. The run must then end with -107 before any
  // builder starts, which the missing record file confirms.
  ASSERT_TRUE(sourcepath::Store(kBox, {}));
  pel::testing::WriteFile(tempDir_ + "/Tmp1", "x");
  pel::testing::WriteFile(tempDir_ + "/keep", "x");
  Schedule(kScdInterval);
  Start();
  Send(2, kScd);
  Send(6, kScd);
  ASSERT_TRUE(WaitFor([&] { return !LogText().empty(); }));
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), -107);
  EXPECT_NE(LogText().find(",エラー,-107,処理ｴﾗｰが発生しました。\n"), std::string::npos) << LogText();
  EXPECT_EQ(BoxState(), 8);
  EXPECT_FALSE(Exists(record_));
  PostMessageA(hwnd_, WM_CLOSE, 0, 0);
  // The temp folder is looked at only after the process has ended, because the clearing belongs to
  // shutdown. Tmp1 must go and keep must stay.
  ASSERT_EQ(WaitForSingleObject(pi_.hProcess, 20000), WAIT_OBJECT_0);
  hwnd_ = nullptr;
  EXPECT_FALSE(Exists(tempDir_ + "/Tmp1"));
  EXPECT_TRUE(Exists(tempDir_ + "/keep"));
}

TEST_F(Scheduler, FailedSwapIsAFailureAndRunsPutTheLibraryFolderOnPathOnce) {
  setenv("BOXCLOCK_FAKE_EXIT", "-10", 1);
  Schedule(kScdInterval);
  Start();
  Send(2, kScd);
  Send(6, kScd);
  // The log line is the last thing a finished run writes.
  ASSERT_TRUE(WaitFor([&] { return !LogText().empty(); }));
  EXPECT_EQ(PlLWSL_GetSCHEDULESTATUS(kScd), 5);
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), -10);
  EXPECT_EQ(BoxState(), 8);
  EXPECT_NE(LogText().find(",エラー,-10,"), std::string::npos) << LogText();
  // Removes the first run's record, so the next wait can be met only by the second run. Two runs
  // in one daemon are needed to see whether the library folder gets added to the path again.
  unlink(record_.c_str());
  Send(6, kScd);
  ASSERT_TRUE(WaitFor([&] { return Exists(record_); }));
  std::string got = pel::testing::ReadFile(record_);
  const std::string lib = pel::testing::BinPath("");
  for (const char* name : {"path ", "libs "}) {
    size_t at = got.find(std::string("\n") + name);
    ASSERT_NE(at, std::string::npos) << got;
    // at points to the newline before the name, so 6 skips that newline and the five characters of
    // "path " or "libs ". The value ends at the next newline.
    std::string value = got.substr(at + 6, got.find('\n', at + 1) - at - 6);
    EXPECT_EQ(value.rfind(lib + ":", 0) == 0 || value == lib, true) << value;
    // Searching from position 1 passes over the entry at the front, so a hit would be a second
    // copy of the folder.
    EXPECT_EQ(value.find(lib, 1), std::string::npos) << value;
  }
}

// The daemon under a calendar that faketime starts at `moment` (UTC) and lets run; its exit code, or -1 when it did not end.
int RunIn(const char* moment, int waitMs) {
  // With UTC set, the moment is read as UTC whatever the machine's zone, so the last seconds of
  // 2037 fall where the test expects them.
  setenv("TZ", "UTC", 1);
  // Leaves the monotonic clock real, so only the calendar is shifted and not time measured on that
  // clock.
  setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
  // faketime preloads its own library, which would otherwise trip AddressSanitizer's check that
  // its runtime is loaded first.
  setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  // The "@" makes the clock start at the moment and run on, rather than stand still.
  std::string line = std::string("/usr/bin/faketime -f \"@") + moment + "\" \"" + pel::testing::BinPath("boxclock") + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // -2 means that faketime could not be launched, and -1 that the time ran out; both differ from
  // the 0 that callers expect.
  if (!CreateProcessA("/usr/bin/faketime", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return -2;
  int code = -1;
  if (WaitForSingleObject(pi.hProcess, waitMs) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    GetExitCodeProcess(pi.hProcess, &exit);
    code = static_cast<int>(exit);
  } else {
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  return code;
}

// The scheduler, the manager and the sender tell their use, and on a state root they cannot use
// they end with a message naming it (never an abort).
TEST(SchedulerPrograms, HelpAndAnUnusableStateRoot) {
  pel::testing::ScratchDir dir("clockprog");
  // A regular file stands where the state root's parent folder should be, so "file/root" cannot be
  // created, whatever rights the user has.
  pel::testing::WriteFile(dir / "file", "");
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "PELLUCRANE_HOME=", 16) != 0) env.push_back(*e);
  env.push_back("PELLUCRANE_HOME=" + (dir / "file") + "/root");
  pel::testing::RunOptions options;
  options.environment = &env;
  for (const char* program : {"boxclock", "boxkeeper", "boxclock-send"}) {
    SCOPED_TRACE(program);
    auto help = pel::testing::RunCaptured({pel::testing::BinPath(program), "--help"}, dir.path(), options);
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind(std::string("usage: ") + program, 0), 0u) << help.out;
    std::vector<std::string> argv = {pel::testing::BinPath(program)};
    if (std::strcmp(program, "boxclock-send") == 0) argv.insert(argv.end(), {"6", "1"});
    auto run = pel::testing::RunCaptured(argv, dir.path(), options);
    EXPECT_NE(run.code, 0);
    EXPECT_LT(run.code, 128) << run.err;  // not killed by an abort
    EXPECT_NE(run.err.find(dir / "file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("PELLUCRANE_HOME"), std::string::npos) << run.err;
  }
}

TEST(SchedulerCalendar, After2037TheDaemonEnds) {
  if (access("/usr/bin/faketime", X_OK) != 0) GTEST_SKIP() << "faketime is not installed (scripts/setup)";
  PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
  // 0 is the daemon's own exit code, so this also rules out a timeout (-1) and a failed launch
  // (-2).
  EXPECT_EQ(RunIn("2038-02-01 00:00:00", 20000), 0);  // never starts
  // Started in the last seconds of 2037: its next timer in 2038 closes it.
  EXPECT_EQ(RunIn("2037-12-31 23:59:58", 30000), 0);
  EXPECT_EQ(FindWindowA(boxclock::kClassName, boxclock::kWindowTitle), nullptr);
}

TEST(SchedulerLog, LineFieldsFollowTheEndCode) {
  struct {
    int kind, code;
    const char* expect;
  } const cases[] = {
      {1, 100, ",\"Box\",作成,正常終了,100,操作は正常終了しました。\n"},
      {2, -2, ",\"Box\",更新,中止,-2,実行は中止されました。\n"},
      {3, -5, ",\"Box\",再作成,エラー,-5,ﾃﾞｨｽｸ容量不足で処理できませんでした。\n"},
      {1, -104, ",\"Box\",作成,エラー,-104,処理ｴﾗｰが発生しました。（ﾚｼﾞｽﾄﾘ）\n"},
      {1, -107, ",\"Box\",作成,エラー,-107,処理ｴﾗｰが発生しました。\n"},
      {9, -1, ",\"Box\",?????,エラー,-1,ｴﾗｰ内容をｲﾍﾞﾝﾄﾋﾞｭｰｱで確認してください。\n"},
  };
  for (const auto& c : cases) {
    std::string line = boxclock::LogLine(0, 0, "Box", c.kind, c.code, true, "C:\\bin");
    EXPECT_NE(line.find(c.expect), std::string::npos) << line;
  }
  EXPECT_NE(boxclock::LogLine(0, 0, "", 1, -1, false, "C:\\bin").find(",\"?????\","), std::string::npos);
  EXPECT_NE(boxclock::LogLine(0, 0, "B", 1, -1, false, "C:\\bin").find("ｴﾗｰ内容を\"C:\\bin\\LWDBBLD.log\"ﾌｧｲﾙで"),
            std::string::npos);
}

}  // namespace

namespace {

// The road as a user has it: scripts/register, a box with a folder source, its own preference
// file, and the real builder started by the daemon.
TEST(SchedulerRoad, RealBuilderBuildsTheBox) {
  const std::string bin = PEL_BIN_DIR;
  // The real builder needs both dictionary files, so the test is skipped, not failed, where they
  // were not built.
  if (access((bin + "/korimo.dic").c_str(), R_OK) != 0 || access((bin + "/ja.clx").c_str(), R_OK) != 0)
    GTEST_SKIP() << "the system dictionary was not built (mecab-ipadic missing)";
  ASSERT_EQ(pel::testing::RunProgram({std::string(PEL_SOURCE_ROOT) + "/scripts/register", bin}), 0);
  const std::string base = pel::testing::TempFolder() + "/road", box = base + "/box", docs = base + "/docs";
  for (const std::string& d : {base, box, docs, base + "/log"}) mkdir(d.c_str(), 0700);
  SetText("SOFTWARE\\Pellucrane\\Common\\SETUP\\Folder", "Pllib32", base + "/log");  // the log folder
  pel::testing::WriteFile(box + "/stdfscan.def",
                          pel::testing::ReadFile(std::string(PEL_SOURCE_ROOT) + "/samples/box/stdfscan.def"));
  // The xx values are placeholders that the run must replace. Language is checked as ja
  // afterwards, while the backup must still say xx.
  pel::testing::WriteFile(box + "/Lwspref", "# box preferences\nDataPath\t= \"" + box + ";" + bin +
                                                "\"\nLanguage\t= xx\nLexicons\t= xx\nTempDir\t= xx\n");
  pel::testing::WriteFile(docs + "/a.txt", "今日は晴れの日です。明日は雨が降るでしょう。\n");

  StoreBox("Road", box);
  sourcepath::Source folder;
  folder.kind = sourcepath::kKindFolder;
  folder.address = "file:///" + docs + "/";  // as the manager stores a folder
  folder.subfolders = true;
  ASSERT_TRUE(sourcepath::Store(kBox, {folder}));
  StoreSchedule(kScdInterval, kExecUpdate);  // no database yet: runs as a build

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  std::string exe = pel::testing::BinPath("boxclock");
  ASSERT_TRUE(CreateProcessA(exe.c_str(), exe.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  HWND hwnd = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (hwnd = FindWindowA(boxclock::kClassName, boxclock::kWindowTitle)) != nullptr; }));
  // Starts at 0, so a message that times out cannot be taken for the expected answer 1.
  DWORD_PTR answer = 0;
  // The sender program is bypassed here: the command code and the schedule id go straight to the
  // window, in the same order, 2 and then 6, as in the fixture's tests.
  SendMessageTimeoutA(hwnd, boxclock::kSchedulerCommand, 2, kScd, SMTO_NORMAL, 20000, &answer);
  SendMessageTimeoutA(hwnd, boxclock::kSchedulerCommand, 6, kScd, SMTO_NORMAL, 20000, &answer);
  EXPECT_EQ(answer, 1u);
  const std::string log = pel::StatePath("eventlog/boxclock.LOG");
  // The result is kept and asserted only after the daemon is closed and its handles are released,
  // so a run that takes too long does not leave a daemon behind. The real builder gets up to four
  // minutes.
  bool ended = WaitFor([&] { return Exists(log) && !pel::testing::ReadFile(log).empty(); }, 240000);
  PostMessageA(hwnd, WM_CLOSE, 0, 0);
  WaitForSingleObject(pi.hProcess, 20000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ASSERT_TRUE(ended);
  EXPECT_EQ(PlLWSL_GetScdEndCode(kScd), 100);
  int state = -1;
  PlLWSL_GetDBstatus(kBox, &state);
  EXPECT_EQ(state, 3);
  EXPECT_TRUE(boxsundry::IsDataBase(box.c_str()));
  // The log says 作成 although the schedule asks for an update, which shows that the run was turned
  // into a build.
  EXPECT_NE(pel::testing::ReadFile(log).find(",\"Road\",作成,正常終了,100,"), std::string::npos);
  // The preference file was rewritten under its own name, with a backup of the old one.
  std::string pref = pel::testing::ReadFile(box + "/Lwspref");
  EXPECT_NE(pref.find("Language\t= ja\n"), std::string::npos) << pref;
  EXPECT_NE(pref.find("JMorphDic\t= korimo\n"), std::string::npos) << pref;
  EXPECT_NE(pel::testing::ReadFile(box + "/Lwspref.bak").find("Language\t= xx"), std::string::npos);
  pel::testing::RemoveTree(base);
  pel::testing::RemoveTree(pel::testing::TempFolder() + "/boxclock-" + std::to_string(getuid()));
}

}  // namespace
