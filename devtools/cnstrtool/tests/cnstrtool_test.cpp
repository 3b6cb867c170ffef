// The driver end to end: boolean queries translated and compiled against the sample corpus,
// and constraints asked per document and as a set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "pel/testing.h"

extern char** environ;

namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun Tool(const std::vector<std::string>& args) {
  // One output file per run: the cases of this program run in parallel processes.
  std::string out = testing::TempDir() + "/cnstrtool-XXXXXX";
  int fd = mkstemp(out.data());
  if (fd < 0) return {-1, ""};
  close(fd);
  std::vector<std::string> argv{pel::testing::BinPath("cnstrtool")};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int status = -1;
  if (posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, pel::testing::ReadFile(out)};
  unlink(out.c_str());
  return run;
}

TEST(Cnstrtool, BooleanQueries) {
  struct Case {
    const char* query;
    int status;
    const char* out;
  } cases[] = {
      {"((title HasTerm \"tokyo\"))", 0, "hasterm(\"5\"title, \"5\"tokyo)\n"},
      {"year FROM 1990 THRU 1999", 0, ">=<=(\"4\"year, \"4\"1990, \"4\"1999)\n"},
      {"title FROM a THRU b", 1, ">=<=(\"5\"title, \"1\"a, \"1\"b)\nerror: missing right paren at offset 19\n"},
      {"((nowhere HasTerm \"tokyo\"))", 1, "hasterm(\"7\"nowhere, \"5\"tokyo)\nerror: invalid field name at offset 11\n"},
      {"TermInField(title)", 1, "error: expected 2 arguments\n"},
      {"", 1, "no predicate\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool({"bool", c.query});
    EXPECT_EQ(r.status, c.status) << c.query;
    EXPECT_EQ(r.out, c.out) << c.query;
  }
}

TEST(Cnstrtool, EvaluatesEveryDocumentBothWays) {
  struct Case {
    const char* constraint;
    const char* out;
  } cases[] = {
      {"!HASTERM(\"4\"body, \"5\"smith)", "error: missing left paren at offset 1\n"},
      {"!(HASTERM(\"4\"body, \"5\"smith))",
       "doc 0 evaluate 0 set 0\ndoc 1 evaluate 1 set 1\ndoc 2 evaluate 1 set 1\n"},
      {"|(<(\"4\"date, \"10\"1 / 1 / 98), =(\"4\"year, \"4\"2005))",
       "doc 0 evaluate 1 set 1\ndoc 1 evaluate 0 set 0\ndoc 2 evaluate 1 set 1\n"},
      {"!(<(\"4\"date, \"10\"1 / 1 / 98))",
       "doc 0 evaluate 0 set 0\ndoc 1 evaluate 1 set 1\ndoc 2 evaluate 1 set 1\n"},
  };
  for (const Case& c : cases) {
    ToolRun r = Tool({"eval", c.constraint});
    EXPECT_EQ(r.out, c.out) << c.constraint;
  }
}

}  // namespace
