/*
 * Checks the Windows environment calls against the process's real Linux environment, from inside
 * and through a spawned program. Child passes a name and a value to expect, or a name alone to
 * expect its absence, and 0 means the environment agreed; Get reads back through the Windows call.
 * The tests share one process and leave variables behind, so each uses names of its own.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "win32/windows.h"

extern char** environ;

namespace {

// Runs the checking child with posix_spawn on the current environment; its exit code.
int Child(const std::vector<std::string>& args) {
  std::vector<std::string> argv{pel::testing::BinPath("win32_env_child")};
  argv.insert(argv.end(), args.begin(), args.end());
  // The pointers lead into argv's strings, so argv must not change from here until the spawn.
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid;
  // Passing the live environ is what lets the child see changes made by setenv and by the Windows
  // call alike.
  if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives -1, as a failed spawn does, so neither passes for the 0 the
  // tests expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Values must fit in 255 bytes plus the NUL, since a larger result is a needed size and not a
// length. A return of 0 reads as "<unset>", also for a variable that exists but is empty.
std::string Get(const char* name) {
  char buf[256];
  DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  return n ? std::string(buf, n) : "<unset>";
}

}  // namespace

TEST(Environment, NamesIgnoreCaseAndChildrenInheritChanges) {
  setenv("TEMP", "/srv/old", 1);
  ASSERT_TRUE(SetEnvironmentVariableA("Temp", "/srv/new"));
  EXPECT_EQ(Child({"TEMP", "/srv/new"}), 0);
  EXPECT_EQ(Child({"Temp"}), 0);  // no second variable spelled differently
  EXPECT_EQ(Get("tEMP"), "/srv/new");

  // A new variable keeps the spelling it was created with.
  ASSERT_TRUE(SetEnvironmentVariableA("Pel_Fresh", "1"));
  EXPECT_EQ(Child({"Pel_Fresh", "1"}), 0);
  EXPECT_EQ(Get("PEL_FRESH"), "1");

  // Linux may hold two spellings: both take the value, and deletion removes both.
  setenv("PEL_TWICE", "a", 1);
  setenv("pel_twice", "b", 1);
  ASSERT_TRUE(SetEnvironmentVariableA("Pel_Twice", "c"));
  EXPECT_EQ(Child({"PEL_TWICE", "c"}), 0);
  EXPECT_EQ(Child({"pel_twice", "c"}), 0);
  ASSERT_TRUE(SetEnvironmentVariableA("PEL_twice", nullptr));
  EXPECT_EQ(Child({"PEL_TWICE"}), 0);
  EXPECT_EQ(Child({"pel_twice"}), 0);
  EXPECT_EQ(Get("pel_twice"), "<unset>");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Environment, ValuesAreCp932HereAndUtf8ForLinux) {
  ASSERT_TRUE(SetEnvironmentVariableA("PEL_DIR", "C:\\データ"));
  // getenv sees the stored form, so the value must have been converted to UTF-8 on the way in; Get
  // below checks the way back.
  EXPECT_STREQ(getenv("PEL_DIR"), reinterpret_cast<const char*>(u8"C:\\データ"));
  EXPECT_EQ(Child({"PEL_DIR", reinterpret_cast<const char*>(u8"C:\\データ")}), 0);
  EXPECT_EQ(Get("PEL_DIR"), "C:\\データ");
}

TEST(Environment, BufferSizes) {
  SetEnvironmentVariableA("PEL_SIZE", "abcd");
  char buf[8];
  // The filler reveals any write into a buffer that is too small.
  memset(buf, 'z', sizeof buf);
  EXPECT_EQ(GetEnvironmentVariableA("pel_size", buf, 4), 5u);  // the size needed, NUL included
  EXPECT_EQ(buf[0], 'z');
  EXPECT_EQ(GetEnvironmentVariableA("pel_size", nullptr, 0), 5u);
  // Five bytes are just enough for "abcd" and its NUL; on success the count leaves the NUL out.
  EXPECT_EQ(GetEnvironmentVariableA("pel_size", buf, 5), 4u);
  EXPECT_STREQ(buf, "abcd");

  SetEnvironmentVariableA("PEL_EMPTY", "");
  // An empty value and a missing variable both return 0 and only the last error tells them apart,
  // so it starts as a failure that the call has to clear.
  SetLastError(ERROR_GEN_FAILURE);
  EXPECT_EQ(GetEnvironmentVariableA("PEL_EMPTY", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  EXPECT_EQ(GetEnvironmentVariableA("PEL_NOT_THERE", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
  EXPECT_EQ(GetEnvironmentVariableA(nullptr, buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A null buffer is accepted with size 0, as a query, but not with a size that promises room.
  EXPECT_EQ(GetEnvironmentVariableA("PEL_SIZE", nullptr, 8), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  for (const char* name : {static_cast<const char*>(nullptr), "", "A=B"}) {
    SetLastError(0);
    EXPECT_FALSE(SetEnvironmentVariableA(name, "x"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Windows limits a value to 32767 characters.
  std::string tooLong(40000, 'v');
  EXPECT_FALSE(SetEnvironmentVariableA("PEL_LONG", tooLong.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetEnvironmentVariableA("PEL_NEVER_SET", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ENVVAR_NOT_FOUND));
}

TEST(Environment, ExpandReplacesDefinedReferencesOnly) {
  // In CP932 the last byte of this character is 0x5C, the same as a backslash, so byte-wise path
  // handling would show up here.
  SetEnvironmentVariableA("PEL_ROOT", "C:\\表");
  struct Case {
    const char* source;
    std::string expected;
  } cases[] = {
      {"%pel_root%\\bin", "C:\\表\\bin"},
      {"%PEL_UNDEFINED%\\x", "%PEL_UNDEFINED%\\x"},
      {"100% sure", "100% sure"},
      {"%%", "%%"},
      {"a%PEL_ROOT%%PEL_ROOT%b", "aC:\\表C:\\表b"},
      {"", ""},
  };
  for (const auto& c : cases) {
    char buf[64];
    DWORD n = ExpandEnvironmentStringsA(c.source, buf, sizeof buf);
    // The count includes the NUL: "%%" stays as it is and gives 3.
    EXPECT_EQ(n, c.expected.size() + 1) << c.source;
    EXPECT_EQ(std::string(buf), c.expected);
  }
  char small[4] = "zzz";
  // "C:\" takes 3 bytes and the character 2; with the NUL that is 6, more than the 4 available.
  EXPECT_EQ(ExpandEnvironmentStringsA("%PEL_ROOT%", small, sizeof small), 6u);  // nothing written
  EXPECT_STREQ(small, "zzz");
  EXPECT_EQ(ExpandEnvironmentStringsA(nullptr, small, sizeof small), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Environment, BlockOfAllVariables) {
  SetEnvironmentVariableA("PEL_BLOCK", "値");
  LPSTR block = GetEnvironmentStringsA();
  ASSERT_TRUE(block);
  bool found = false;
  const char* p = block;
  // Entries are NUL-terminated strings laid end to end, so the step is the length plus one, and an
  // empty string ends the block.
  for (; *p; p += strlen(p) + 1) found = found || std::string(p) == "PEL_BLOCK=値";
  EXPECT_TRUE(found);
  EXPECT_EQ(p[0], '\0');
  EXPECT_TRUE(FreeEnvironmentStringsA(block));
  EXPECT_FALSE(FreeEnvironmentStringsA(nullptr));
}
