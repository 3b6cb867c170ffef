#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "peer.h"
#include "pel/testing.h"
#include "win32/windows.h"

using pel::win32::QuoteArgument;
using pel::win32::SplitCommandLine;
using Args = std::vector<std::string>;

extern char** environ;

namespace {

std::vector<std::string> SplitNul(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t end; (end = s.find('\0', start)) != std::string::npos; start = end + 1) parts.push_back(s.substr(start, end - start));
  return parts;
}

}  // namespace

TEST(CommandLine, SplitsByTheRuntimeRules) {
  struct Case {
    const char* line;
    Args args;
  } cases[] = {
      {"prog a b", {"prog", "a", "b"}},
      {"prog\ta\t\tb  ", {"prog", "a", "b"}},
      {"  prog a", {"", "prog", "a"}},  // the program name is what precedes the first blank
      {R"("C:\Program Files\x.exe" "a b" c)", {R"(C:\Program Files\x.exe)", "a b", "c"}},
      {R"("my prog"x y)", {"my progx", "y"}},
      {R"(p "a\"b")", {"p", "a\"b"}},
      {R"(p a\\\"b)", {"p", R"(a\"b)"}},
      {R"(p a\\"b c")", {"p", R"(a\b c)"}},
      {R"(p a\\b \)", {"p", R"(a\\b)", "\\"}},
      {R"(p "a""b" c)", {"p", "a\"b", "c"}},
      {R"(p "" "")", {"p", "", ""}},
      {R"(p "unterminated arg)", {"p", "unterminated arg"}},
      // A trail byte 0x5C is part of its character, never an escape before a quote.
      {"p \"C:\\表\" next", {"p", "C:\\表", "next"}},
      {"p 表\\\"x", {"p", "表\"x"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
}

TEST(CommandLine, QuotedArgumentsSplitBackUnchanged) {
  Args args = {"", "plain", "a b", "say \"hi\"", "end\\", "dir\\ x\\", "\\\\server\\share\\", "a\\\"", "表",
               "C:\\表 x", "tab\there", "表\\"};
  std::string line = "prog";
  for (const auto& a : args) line += " " + QuoteArgument(a);
  Args expected = {"prog"};
  expected.insert(expected.end(), args.begin(), args.end());
  EXPECT_EQ(SplitCommandLine(line), expected) << line;
}

TEST(Process, ChildSeesTheWindowsArgumentsAndItsExitCodeSignExtends) {
  pel::testing::ScratchDir dir;
  std::string out = dir / "args";
  // Found without a folder beside the caller; the ".EXE" ending and the case are Windows'.
  std::string line = "WIN32_PROCPEER.EXE args \"" + out + "\" \"a b\" \"say \\\"hi\\\"\" 日本語 \"C:\\表 x\" back\\\\slash \"\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
      << GetLastError();
  EXPECT_EQ(pi.dwProcessId, GetProcessId(pi.hProcess));
  EXPECT_EQ(WaitForSingleObject(pi.hThread, peer::kWaitMs), WAIT_OBJECT_0);
  EXPECT_EQ(peer::Finish(pi.hProcess), static_cast<DWORD>(-3));
  CloseHandle(pi.hThread);

  Args written = SplitNul(pel::testing::ReadFile(out));
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(written[0], line);
  Args expected = {"WIN32_PROCPEER.EXE", "args", out, "a b", "say \"hi\"", "日本語", "C:\\表 x", "back\\\\slash", ""};
  EXPECT_EQ(Args(written.begin() + 1, written.end()), expected);
}

TEST(Process, ExitCodesReadBackSignExtended) {
  struct Case {
    int status;
    LONG code;
  } cases[] = {{0, 0}, {100, 100}, {127, 127}, {128, -128}, {157, -99}, {253, -3}, {255, -1}};
  for (const auto& c : cases) {
    HANDLE p = peer::Start("exit " + std::to_string(c.status));
    ASSERT_TRUE(p);
    EXPECT_EQ(static_cast<LONG>(peer::Finish(p)), c.code) << c.status;
  }
}

TEST(Process, StartFailuresGiveWindowsErrors) {
  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "notes.txt", "not a program");
  pel::testing::WriteFile(dir / "garbage", "\x7f" "ELF garbage");
  chmod((dir / "garbage").c_str(), 0700);
  struct Case {
    std::string line;
    DWORD error;
  } cases[] = {
      {"no_such_program_here", ERROR_FILE_NOT_FOUND},
      {"no_such_program_here.exe arg", ERROR_FILE_NOT_FOUND},
      {"/no/such/folder/prog", ERROR_PATH_NOT_FOUND},
      {dir / "missing", ERROR_FILE_NOT_FOUND},
      {dir / "notes.txt", ERROR_FILE_NOT_FOUND},  // not executable
      {dir / "garbage", ERROR_BAD_EXE_FORMAT},
      {"   ", ERROR_FILE_NOT_FOUND},
  };
  for (auto& c : cases) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    SetLastError(0);
    EXPECT_FALSE(CreateProcessA(nullptr, c.line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), c.error) << c.line;
  }
  std::string ok = "win32_procpeer exit 0";
  STARTUPINFOA si{};
  PROCESS_INFORMATION pi{};
  EXPECT_FALSE(CreateProcessA(nullptr, ok.data(), nullptr, nullptr, FALSE, 0, nullptr, (dir / "nowhere").c_str(), &si, &pi));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
  EXPECT_EQ(WinExec("no_such_program_here", SW_HIDE), static_cast<UINT>(ERROR_FILE_NOT_FOUND));
  EXPECT_GT(WinExec("win32_procpeer exit 0", SW_HIDE), 31u);
}

TEST(Process, UnquotedProgramPathWithBlanksIsTriedAtEachBlank) {
  pel::testing::ScratchDir dir;
  std::string folder = dir / "my programs";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(symlink(pel::testing::BinPath("win32_procpeer").c_str(), (folder + "/peer").c_str()), 0);
  std::string line = folder + "/peer exit 7";
  STARTUPINFOA si{};
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) << GetLastError();
  CloseHandle(pi.hThread);
  // The child's own splitting still cuts its argv[0] at the blank, as on Windows.
  EXPECT_EQ(peer::Finish(pi.hProcess), 21u);
}

TEST(Process, PriorityClassAndShowStateReachTheChild) {
  pel::testing::ScratchDir dir;
  struct Case {
    DWORD flags;
    bool show;
    std::string report;
  } cases[] = {
      {0, false, "32 0 10"},
      {IDLE_PRIORITY_CLASS, true, "64 1 0"},
      {BELOW_NORMAL_PRIORITY_CLASS, false, "16384 0 10"},
  };
  for (const auto& c : cases) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    if (c.show) {
      si.dwFlags = STARTF_USESHOWWINDOW;
      si.wShowWindow = SW_HIDE;
    }
    std::string out = dir / ("report" + std::to_string(c.flags));
    HANDLE p = peer::Start("report " + out, c.flags, &si);
    ASSERT_TRUE(p);
    EXPECT_EQ(peer::Finish(p), 0u);
    EXPECT_EQ(pel::testing::ReadFile(out), c.report) << c.flags;
  }
}

TEST(Process, RunningProcessCanBeOpenedWaitedForAndTerminated) {
  HANDLE p = peer::Start("sleep 60000");
  ASSERT_TRUE(p);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(p, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  HANDLE byId = OpenProcess(PROCESS_ALL_ACCESS, FALSE, GetProcessId(p));
  ASSERT_TRUE(byId);
  EXPECT_TRUE(TerminateProcess(byId, 77));
  EXPECT_EQ(WaitForSingleObject(p, peer::kWaitMs), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(byId, &code));
  EXPECT_EQ(code, 77u);
  EXPECT_FALSE(TerminateProcess(p, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  CloseHandle(byId);
  EXPECT_EQ(peer::Finish(p), 77u);

  EXPECT_FALSE(OpenProcess(PROCESS_ALL_ACCESS, FALSE, 0x7ffffff0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// A started program is listed by its name while it runs, and no longer once it ended. The peer
// takes a name no other test's peer has, since the suite runs many of them at once.
TEST(Process, RunningImageNamesListAProgramWhileItRuns) {
  const std::string name = "pp" + std::to_string(GetCurrentProcessId() % 10000000);
  auto listed = [&] {
    int n = 0;
    for (const std::string& running : pel::win32::RunningImageNames()) n += running == name;
    return n;
  };
  ASSERT_EQ(listed(), 0);
  HANDLE p = peer::Start("named-sleep " + name + " 60000");
  ASSERT_TRUE(p);
  // The peer names itself once it runs.
  for (int i = 0; i < 300 && listed() == 0; ++i) Sleep(10);
  EXPECT_EQ(listed(), 1);
  EXPECT_TRUE(TerminateProcess(p, 1));
  EXPECT_EQ(peer::Finish(p), 1u);
  EXPECT_EQ(listed(), 0);
}

TEST(Process, ProcessNotStartedHereIsWatchedById) {
  // Started behind the layer's back: the layer only knows its id.
  std::string path = pel::testing::BinPath("win32_procpeer");
  std::vector<char*> argv = {path.data(), const_cast<char*>("sleep"), const_cast<char*>("300"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  HANDLE p = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  ASSERT_TRUE(p);
  EXPECT_EQ(WaitForSingleObject(p, peer::kWaitMs), WAIT_OBJECT_0);
  DWORD code = 1;
  EXPECT_TRUE(GetExitCodeProcess(p, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(p);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);  // the layer left the reaping to the real parent

  HANDLE parent = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(getppid()));
  ASSERT_TRUE(parent);
  EXPECT_EQ(WaitForSingleObject(parent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(parent);
}

TEST(Process, CurrentProcessPseudoHandleAndDuplicates) {
  HANDLE self = GetCurrentProcess();
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(self, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(GetProcessId(self), static_cast<DWORD>(getpid()));

  HANDLE real = nullptr;
  ASSERT_TRUE(DuplicateHandle(self, self, self, &real, 0, FALSE, DUPLICATE_SAME_ACCESS));
  EXPECT_EQ(WaitForSingleObject(real, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(real);

  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE copy = nullptr;
  ASSERT_TRUE(DuplicateHandle(self, event, self, &copy, 0, FALSE, DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS));
  EXPECT_FALSE(SetEvent(event));  // closed with the duplication
  EXPECT_TRUE(SetEvent(copy));
  EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
  CloseHandle(copy);

  HANDLE child = peer::Start("exit 0");
  ASSERT_TRUE(child);
  EXPECT_FALSE(DuplicateHandle(child, self, self, &copy, 0, FALSE, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  peer::Finish(child);
}

// A program is found as CreateProcessA would start it: beside the caller, ".exe" matching the
// name without it; a missing one is ERROR_FILE_NOT_FOUND; a short buffer learns the size.
TEST(Process, SearchPathFindsProgramsBesideTheCallerAndAlongAPath) {
  char path[260] = {};
  char* part = nullptr;
  DWORD n = SearchPathA(nullptr, "win32_procpeer.exe", nullptr, sizeof path, path, &part);
  ASSERT_GT(n, 0u) << GetLastError();
  EXPECT_EQ(n, strlen(path));
  ASSERT_NE(part, nullptr);
  EXPECT_STREQ(part, "win32_procpeer");
  EXPECT_EQ(access(path, X_OK), 0) << path;
  char small[4] = {};
  EXPECT_EQ(SearchPathA(nullptr, "win32_procpeer.exe", nullptr, sizeof small, small, nullptr), n + 1);
  EXPECT_EQ(SearchPathA(nullptr, "no-such-program.exe", nullptr, sizeof path, path, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  pel::testing::ScratchDir dir;
  pel::testing::WriteFile(dir / "notes.txt", "x");
  std::string list = "C:\\nowhere;" + std::string(dir.path());
  ASSERT_GT(SearchPathA(list.c_str(), "notes", ".txt", sizeof path, path, nullptr), 0u);
  EXPECT_EQ(std::string(path), std::string(dir.path()) + "/notes.txt");
}
