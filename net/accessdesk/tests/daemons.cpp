/*
 * Starts a server as a child process, waits until it answers, and stops it again. The constructor
 * forks and execs, then polls the caller's check; the destructor signals and reaps. They share
 * pid_, which is positive only while there may be a child left to stop. Greeting stands apart and
 * makes one short loopback connection.
 */
#include "daemons.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

extern char** environ;

namespace adtest {

std::string Greeting(int port, const std::string& send, int waitMs) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string got;
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    if (!send.empty()) (void)!::send(s, send.data(), send.size(), MSG_NOSIGNAL);
    pollfd p{s, POLLIN, 0};
    char b[512];
    // A peer that closes without a word also wakes poll; recv then gives 0 and the result stays
    // empty.
    if (::poll(&p, 1, waitMs) == 1) {
      ssize_t n = ::recv(s, b, sizeof b, 0);
      if (n > 0) got.assign(b, static_cast<size_t>(n));
    }
  }
  ::close(s);
  return got;
}

Daemon::Daemon(const std::vector<std::string>& argv, const std::string& log, const std::function<bool()>& ready,
               int seconds, const std::vector<std::string>& environment) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  env.insert(env.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  // These pointers lead into the strings of env, so env must not change from here to the exec.
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0) {
    problem_ = argv.empty() ? "no program" : argv[0] + " is not installed";
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    ::setpgid(0, 0);
    int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execve(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  const std::time_t until = std::time(nullptr) + seconds;
  while (std::time(nullptr) <= until) {
    if (ready()) return;
    int status;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child is already reaped, so the destructor must not signal a number the system may
      // have given to another process.
      pid_ = -1;
      break;
    }
    ::poll(nullptr, 0, 20);
  }
  // After a timeout pid_ stays set, so the destructor still ends the slow child.
  problem_ = argv[0] + " did not start (see " + log + ")";
}

Daemon::~Daemon() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGTERM);
  ::kill(pid_, SIGTERM);
  // A hundred waits of 20 ms give about two seconds to exit before SIGKILL.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    ::poll(nullptr, 0, 20);
  }
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace adtest
