/*
 * Reports events through the Win32 event-log calls and reads the resulting text file back, one
 * tab-separated line per record. One helper cuts the log into lines and another cuts a line into
 * fields, which the tests compare with what was reported. Other tests cover refused arguments,
 * several processes writing to one log, a state root that cannot be made, and the echo of records
 * on standard error. Tests that count lines start from a fresh state root, so they see their own
 * records alone. Changed environment variables and descriptor 2 are put back, since they belong to
 * the whole process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/windows.h"

extern char** environ;

namespace {

// getline takes the newline as an end mark, so a log that ends in one yields no empty last element
// and the size equals the number of records.
std::vector<std::string> Lines() {
  std::vector<std::string> lines;
  std::istringstream in(pel::testing::ReadFile(pel::win32::EventLogPath()));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty fields are kept, because an event's strings may be empty: n tabs give n + 1 fields, so
// "a\t\tb" becomes "a", "" and "b".
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    fields.push_back(line.substr(start, tab - start));
  fields.push_back(line.substr(start));
  return fields;
}

}  // namespace

TEST(EventLog, OneReadableLinePerEvent) {
  pel::testing::FreshStateRoot root;
  HANDLE source = RegisterEventSourceA(nullptr, "LWDBBLDJ");
  ASSERT_TRUE(source);
  // The second string holds the characters that would break the format: the field separator, a
  // line break and the escape character itself. The third shows that an empty string still gets a
  // field.
  LPCSTR strings[] = {"更新処理", "a\tb\r\nc\\d", ""};
  ASSERT_TRUE(ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 0x400007D0, nullptr, 3, 0, strings, nullptr));
  ASSERT_TRUE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 7, 0xC0000FA1, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_TRUE(DeregisterEventSource(source));

  auto lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  auto f = Fields(lines[0]);
  // Six fixed fields come first, then one for each string: 6 + 3 = 9 here, and 6 for the second
  // record, which has none.
  ASSERT_EQ(f.size(), 9u) << lines[0];
  // The local time, "YYYY-MM-DD HH:MM:SS".
  int y, mo, d, h, mi, s;
  // Catches text after the seconds: sscanf returns 6 when nothing follows and 7 when a character
  // does. %2d would also take a single digit, so the length of 19 is what shows the zero padding.
  char tail;
  EXPECT_EQ(sscanf(f[0].c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail), 6) << f[0];
  EXPECT_EQ(f[0].size(), 19u);
  EXPECT_EQ(f[1], "LWDBBLDJ");
  EXPECT_EQ(f[2], "information");
  EXPECT_EQ(f[3], "0");
  EXPECT_EQ(f[4], "0x400007D0");
  EXPECT_EQ(f[5], std::to_string(getpid()));
  EXPECT_EQ(f[6], reinterpret_cast<const char*>(u8"更新処理"));  // UTF-8 in the file
  EXPECT_EQ(f[7], "a\\tb\\r\\nc\\\\d");
  EXPECT_EQ(f[8], "");
  f = Fields(lines[1]);
  ASSERT_EQ(f.size(), 6u) << lines[1];
  EXPECT_EQ(f[2], "error");
  EXPECT_EQ(f[3], "7");
  EXPECT_EQ(f[4], "0xC0000FA1");
}

TEST(EventLog, BadArguments) {
  EXPECT_FALSE(RegisterEventSourceA(nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(RegisterEventSourceA("\\\\FARAWAY-SERVER", "x"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(RPC_S_SERVER_UNAVAILABLE));
  char self[64];
  DWORD size = sizeof self;
  ASSERT_TRUE(GetComputerNameA(self, &size));
  HANDLE local = RegisterEventSourceA((std::string("\\\\") + self).c_str(), "x");
  EXPECT_TRUE(local);

  LPCSTR one[] = {"x"};
  LPCSTR withNull[] = {"x", nullptr};
  struct Case {
    HANDLE handle;
    WORD type, count;
    LPCSTR* strings;
    DWORD dataSize;
    DWORD error;
  } cases[] = {
      {nullptr, EVENTLOG_ERROR_TYPE, 1, one, 0, ERROR_INVALID_HANDLE},
      {reinterpret_cast<HANDLE>(uintptr_t{0x7FFFFFF0}), EVENTLOG_ERROR_TYPE, 1, one, 0, ERROR_INVALID_HANDLE},
      {local, 3, 1, one, 0, ERROR_INVALID_PARAMETER},  // no such type
      {local, EVENTLOG_ERROR_TYPE, 2, nullptr, 0, ERROR_INVALID_PARAMETER},
      {local, EVENTLOG_ERROR_TYPE, 2, withNull, 0, ERROR_INVALID_PARAMETER},
      {local, EVENTLOG_ERROR_TYPE, 1, one, 16, ERROR_INVALID_PARAMETER},  // data size without data
  };
  for (const auto& c : cases) {
    // Cleared so that the code left by the case before, often the same one, cannot pass for this
    // call's.
    SetLastError(0);
    EXPECT_FALSE(ReportEventA(c.handle, c.type, 0, 1, nullptr, c.count, c.dataSize, c.strings, nullptr));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(DeregisterEventSource(local));
  EXPECT_FALSE(DeregisterEventSource(local));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(EventLog, LinesOfSeveralProcessesNeverInterleave) {
  pel::testing::FreshStateRoot root;  // the writers inherit it
  const int kWriters = 4, kEvents = 150;
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    std::string program = pel::testing::BinPath("win32_eventlog_writer");
    std::string tag(1, static_cast<char>('a' + w));
    std::string count = std::to_string(kEvents);
    char* argv[] = {program.data(), tag.data(), count.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    pids.push_back(pid);
  }
  // Every writer must have ended before the log is read, or the line count would depend on timing.
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  auto lines = Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kEvents));
  std::map<std::string, int> next;  // each writer's events arrive whole and in order
  for (const auto& line : lines) {
    auto f = Fields(line);
    ASSERT_EQ(f.size(), 9u);
    // The long string repeats the writer's own letter, so a piece of another writer's line inside
    // this one would show as a foreign letter or a wrong length.
    ASSERT_EQ(f[8], std::string(3000, f[6][0]));
    // A writer's entry starts at 0 when first looked up and goes up by one per line, so its
    // numbers must run 0, 1, 2 up to 149 without a gap or repeat.
    EXPECT_EQ(std::stoi(f[7]), next[f[6]]++);
  }
  EXPECT_EQ(next.size(), static_cast<size_t>(kWriters));
}

// A state root that cannot be made fails the calls that need it, and nothing throws.
TEST(EventLog, UnusableStateRootFailsCleanly) {
  std::string saved = getenv("PELLUCRANE_HOME");
  // Nothing can create folders under /proc, whatever rights the test runs with.
  setenv("PELLUCRANE_HOME", "/proc/pel-no-such-folder/home", 1);
  HANDLE source = RegisterEventSourceA(nullptr, "x");
  ASSERT_TRUE(source);
  LPCSTR one[] = {"x"};
  EXPECT_FALSE(ReportEventA(source, EVENTLOG_ERROR_TYPE, 0, 1, nullptr, 1, 0, one, nullptr));
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  char buf[256];
  EXPECT_EQ(GetWindowsDirectoryA(buf, sizeof buf), 0u);
  EXPECT_EQ(GetSystemDirectoryA(buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  OSVERSIONINFOA v{};
  v.dwOSVersionInfoSize = sizeof v;
  EXPECT_TRUE(GetVersionExA(&v));
  EXPECT_EQ(v.dwBuildNumber, 1381u);
  DeregisterEventSource(source);
  setenv("PELLUCRANE_HOME", saved.c_str(), 1);
}

namespace {

// Standard error while `report` runs, with PELLUCRANE_LOG set to `how` (null: unset).
std::string EchoOf(const char* how, const std::function<void()>& report) {
  pel::testing::ScratchDir dir;
  const std::string file = dir / "stderr";
  const char* old = getenv("PELLUCRANE_LOG");
  // Copied because setenv and unsetenv may invalidate the pointer getenv returned; afterwards
  // `old` only tells whether the variable was set.
  std::string saved = old ? old : "";
  if (how)
    setenv("PELLUCRANE_LOG", how, 1);
  else
    unsetenv("PELLUCRANE_LOG");
  // Text already buffered must go to the real standard error before descriptor 2 is redirected;
  // the flush after `report` likewise gets its text into the file before the switch back.
  fflush(stderr);
  int keep = dup(2);
  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);
  report();
  fflush(stderr);
  dup2(keep, 2);
  close(keep);
  if (old)
    setenv("PELLUCRANE_LOG", saved.c_str(), 1);
  else
    unsetenv("PELLUCRANE_LOG");
  return pel::testing::ReadFile(file);
}

}  // namespace

TEST(EventLog, RecordsAreEchoedWithTheirWordsWhenAsked) {
  pel::testing::FreshStateRoot root;
  pel::win32::RegisterEventMessages("LWDBBLDJ", {{0x80000BB8, "LWDBBLDJ :DIR not found %1.\r\n"},
                                                 {0xC0000FA1, "%1. %2. %3. %4. %5. %6.\r\n"}});
  HANDLE source = RegisterEventSourceA(nullptr, "LWDBBLDJ");
  ASSERT_TRUE(source);
  auto report = [&](WORD type, DWORD id, std::vector<LPCSTR> strings) {
    // The closure runs after this call has returned, so it holds copies of the arguments. It is
    // mutable because ReportEventA takes a pointer to non-const elements, which a const copy of
    // the vector would not give.
    return [=]() mutable {
      ReportEventA(source, type, 0, id, nullptr, static_cast<WORD>(strings.size()), 0, strings.data(), nullptr);
    };
  };
  struct Case {
    const char* how;
    std::function<void()> report;
    std::string echo;
  } cases[] = {
      {"stderr", report(EVENTLOG_WARNING_TYPE, 0x80000BB8, {"箱"}),
       reinterpret_cast<const char*>(u8"LWDBBLDJ warning: LWDBBLDJ :DIR not found 箱.\n")},
      // Empty inserts at the end are left out; line feeds inside a text stay on the line.
      {"STDERR", report(EVENTLOG_ERROR_TYPE, 0xC0000FA1, {"作成処理", "a\nb", "", "", "", ""}),
       reinterpret_cast<const char*>(u8"LWDBBLDJ error: 作成処理. a b.\n")},
      // An id without a form: the strings as they stand.
      {"stderr", report(EVENTLOG_INFORMATION_TYPE, 0x1234, {"one", "two"}), "LWDBBLDJ information: one two\n"},
      {"off", report(EVENTLOG_WARNING_TYPE, 0x80000BB8, {"x"}), ""},
      {nullptr, report(EVENTLOG_WARNING_TYPE, 0x80000BB8, {"x"}), ""},  // not a terminal
  };
  for (const Case& c : cases) EXPECT_EQ(EchoOf(c.how, c.report), c.echo) << (c.how ? c.how : "unset");
  DeregisterEventSource(source);
  // The log file holds every record, echoed or not.
  EXPECT_EQ(Lines().size(), std::size(cases));
}
