/*
 * Runs a program with a library preloaded into it and collects what that library reports.
 * DriveProgram writes the steps to a file, names that file and the rows file in the child's
 * environment, waits for the end or kills at the time limit, then parses the tab-separated rows
 * into windows and faults. Tried and Drove answer later from those stored results alone.
 */
#include "pel/driveprogram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "pel/testing.h"

extern char** environ;

namespace pel::testing {

namespace {

// The sanitizer's runtime must come first in a program it is built into: a test built with it
// has it mapped, and it goes before the driver.
std::string SanitizerRuntime() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    const size_t slash = line.find('/');
    // The columns before the path hold no slash, so the text from the first one is the whole path.
    if (slash != std::string::npos && line.find("/libasan.so", slash) != std::string::npos) return line.substr(slash);
  }
  return {};
}

}  // namespace

int DrivenProgram::Tried(const std::string& check) const {
  int n = 0;
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    // The cells are window, check, tries and faults; a check tried 3 times in one window and 2 in
    // another gives 5.
    if (f.size() == 4 && f[1] == check) n += atoi(f[2].c_str());
  }
  return n;
}

bool DrivenProgram::Drove(const std::string& title) const {
  for (const std::string& w : windows)
    if (w.find(title) != std::string::npos) return true;
  return false;
}

DrivenProgram DriveProgram(const std::vector<std::string>& argv, const std::vector<DriveStep>& steps,
                           const std::string& workDir, const std::vector<std::string>& environment, int timeoutMs) {
  DrivenProgram run;
  const std::string rows = workDir + "/drive.rows", stepFile = workDir + "/drive.steps";
  const std::string out = workDir + "/drive.out", err = workDir + "/drive.err";
  // Rows left by an earlier run in this folder would pass for this one's if the child wrote none.
  unlink(rows.c_str());
  std::string stepText;
  for (const DriveStep& s : steps) stepText += s.title + "\t" + std::to_string(s.id) + "\n";
  WriteFile(stepFile, stepText);

  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "LD_PRELOAD=", 11) != 0) env.push_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  const std::string runtime = SanitizerRuntime();
  env.push_back("LD_PRELOAD=" + (runtime.empty() ? "" : runtime + ":") + BinPath("pel_drivein.so"));
  env.push_back("PEL_DRIVE_OUT=" + rows);
  env.push_back("PEL_DRIVE_STEPS=" + stepFile);
  std::vector<char*> envp, args;
  // These pointers go into the strings of env, which must not change from here until the spawn.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argCopy = argv;
  for (std::string& a : argCopy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Actions run in the order added: the output paths are opened before the change of folder, but a
  // relative argv[0] is looked up from workDir.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    run.err = "cannot start " + argv[0];
    return run;
  }
  int status = 0;
  bool ended = false;
  // Only the sleeps are counted: a limit of 120 polls at 0, 50 and 100, then kills after about 150
  // ms.
  for (int waited = 0; waited < timeoutMs; waited += 50) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) {
      ended = true;
      break;
    }
    usleep(50 * 1000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    // A death by SIGSEGV, signal 11, gives 139, as a shell reports it.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  }
  run.out = ReadFile(out);
  run.err = ReadFile(err);
  if (access(rows.c_str(), R_OK) == 0) run.table = ReadFile(rows);
  std::istringstream lines(run.table);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() != 4) continue;
    // Only neighbouring repeats are merged: rows for A, A, B, A give A, B, A.
    if (run.windows.empty() || run.windows.back() != f[0]) run.windows.push_back(f[0]);
    if (f[3] != "-") run.faults.push_back(f[0] + "\t" + f[1] + ": " + f[3]);
  }
  return run;
}

}  // namespace pel::testing
