#include "pel/faultrun.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

extern char** environ;

namespace pel::testing {

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto& x : extra) replaced = replaced || nameOf(x) == nameOf(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

FaultRun::FaultRun(const std::vector<std::string>& argv, const std::string& scratchDir, const std::string& workDir,
                   const std::vector<std::string>& extraEnvironment, bool pause)
    : scratch_(scratchDir) {
  std::vector<std::string> extra = extraEnvironment;
  if (pause) {
    fifo_ = scratchDir + "/fault.fifo";
    unlink(fifo_.c_str());
    unlink((fifo_ + ".go").c_str());
    if (mkfifo(fifo_.c_str(), 0600) != 0 || mkfifo((fifo_ + ".go").c_str(), 0600) != 0) return;
    // Open before the start, so that the run never finds the FIFO without its listener.
    notify_ = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (notify_ < 0) return;
    extra.push_back("PEL_FAULT_KIND=pause");
    extra.push_back("PEL_FAULT_NOTIFY=" + fifo_);
  }
  std::vector<std::string> env = EnvironmentWith(extra);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const std::string out = scratchDir + "/stdout", err = scratchDir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return;
  pid_ = pid;
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

FaultRun::~FaultRun() {
  if (pid_ > 0 && !finished_) {
    KillAll();
    Finish();
  }
  if (notify_ >= 0) close(notify_);
  if (pidfd_ >= 0) close(pidfd_);
  if (!fifo_.empty()) {
    unlink(fifo_.c_str());
    unlink((fifo_ + ".go").c_str());
  }
}

bool FaultRun::WaitForPause() {
  if (notify_ < 0 || pid_ <= 0 || finished_) return false;
  std::string line;
  for (;;) {
    char buffer[4096];
    ssize_t n = read(notify_, buffer, sizeof buffer);
    if (n > 0) {
      line.append(buffer, static_cast<size_t>(n));
      if (line.back() == '\n') break;
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Nothing yet: wait for the line or for the run's end, whichever comes first.
    pollfd fds[2] = {{notify_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
    if (poll(fds, pidfd_ >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
    if (!(fds[0].revents & POLLIN) && (fds[1].revents & POLLIN)) {
      // Ended; a line written just before the end is still in the FIFO.
      n = read(notify_, buffer, sizeof buffer);
      if (n <= 0) return false;
      line.append(buffer, static_cast<size_t>(n));
      if (line.back() == '\n') break;
      return false;
    }
  }
  line.pop_back();
  size_t space = line.find(' ');
  paused_ = static_cast<pid_t>(std::stol(line.substr(0, space)));
  where_ = space == std::string::npos ? "" : line.substr(space + 1);
  // Its other threads hold still too while the test looks.
  kill(paused_, SIGSTOP);
  return true;
}

void FaultRun::Resume() {
  if (paused_ <= 0) return;
  kill(paused_, SIGCONT);
  // The paused process opens the FIFO for reading right after its line: this open meets it.
  int go = open((fifo_ + ".go").c_str(), O_WRONLY | O_CLOEXEC);
  if (go >= 0) {
    char c = 'c';
    if (write(go, &c, 1) < 0) {
      // Closing the FIFO lets it go on as well.
    }
    close(go);
  }
  paused_ = -1;
}

namespace {

// The processes below root, found by their parents; a builder starts its children in process
// groups of their own, so the group alone is not the run.
std::vector<pid_t> Descendants(pid_t root) {
  std::map<pid_t, std::vector<pid_t>> children;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* e = readdir(proc)) {
      pid_t pid = static_cast<pid_t>(atoi(e->d_name));
      if (pid <= 0) continue;
      // Read without ReadFile, which throws for a process that has gone meanwhile.
      char path[64], line[1024] = {};
      snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
      FILE* f = fopen(path, "r");
      if (!f) continue;
      const bool got = fgets(line, sizeof line, f) != nullptr;
      fclose(f);
      if (!got) continue;
      std::string stat = line;
      size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2) children[parent].push_back(pid);
    }
    closedir(proc);
  }
  std::vector<pid_t> out, todo = {root};
  while (!todo.empty()) {
    pid_t p = todo.back();
    todo.pop_back();
    for (pid_t c : children[p]) {
      out.push_back(c);
      todo.push_back(c);
    }
  }
  return out;
}

}  // namespace

void FaultRun::KillAll() {
  if (pid_ > 0 && !finished_) {
    // Frozen first, so that none starts another child meanwhile; then all at once.
    kill(-pid_, SIGSTOP);
    std::vector<pid_t> tree = Descendants(pid_);
    for (pid_t p : tree) kill(p, SIGSTOP);
    for (pid_t p : Descendants(pid_)) tree.push_back(p);
    kill(-pid_, SIGKILL);
    for (pid_t p : tree) kill(p, SIGKILL);
  }
  paused_ = -1;
}

bool FaultRun::EndsWithin(int timeoutMs) {
  if (finished_ || pid_ <= 0 || pidfd_ < 0) return true;
  pollfd fd = {pidfd_, POLLIN, 0};
  int n;
  while ((n = poll(&fd, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  return n > 0;
}

ProgramRun FaultRun::Finish() {
  if (finished_ || pid_ <= 0) return result_;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) return result_;
  }
  finished_ = true;
  // Whatever the run left behind of its group goes with it.
  kill(-pid_, SIGKILL);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  result_ = {code, ReadFile(scratch_ + "/stdout"), ReadFile(scratch_ + "/stderr")};
  return result_;
}

}  // namespace pel::testing
