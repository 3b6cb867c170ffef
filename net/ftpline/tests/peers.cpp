#include "peers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

extern char** environ;

namespace ftptest {
namespace {

std::string Which(const std::vector<std::string>& candidates) {
  for (const auto& c : candidates)
    if (access(c.c_str(), X_OK) == 0) return c;
  return "";
}

// True once the server greets on the port.
bool Greets(int port) {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = false;
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    pollfd p{s, POLLIN, 0};
    char b[4];
    ok = poll(&p, 1, 2000) == 1 && recv(s, b, sizeof b, 0) == 4 && b[0] == '2' && b[1] == '2' && b[2] == '0';
  }
  close(s);
  return ok;
}

}  // namespace

Server::Server(Kind kind, const std::string& root, const std::string& scratch, const std::string& user,
               const std::string& password)
    : user_(kind == kVsftpd ? "anonymous" : user) {
  (void)password;
  std::string program;
  if (kind == kPyftpdlib) {
    program = Which({"/usr/bin/python3"});
    if (program.empty() || system("/usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null") != 0) {
      problem_ = "pyftpdlib is not installed (package python3-pyftpdlib)";
      return;
    }
  } else {
    program = Which({"/usr/sbin/vsftpd", "/usr/bin/vsftpd"});
    if (program.empty()) {
      problem_ = "vsftpd is not installed (package vsftpd)";
      return;
    }
  }
  for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
    port_ = FreePort();
    std::vector<std::string> argv;
    if (kind == kPyftpdlib) {
      argv = {program, "-m", "pyftpdlib", "-i", "127.0.0.1", "-p", std::to_string(port_), "-d", root, "-u", user,
              "-P", password};
    } else {
      std::string conf = scratch + "/vsftpd.conf";
      std::ofstream f(conf);
      f << "listen=YES\nlisten_address=127.0.0.1\nlisten_port=" << port_
        << "\nbackground=NO\nrun_as_launching_user=YES\nanonymous_enable=YES\nanon_root=" << root
        << "\nno_anon_password=NO\nlocal_enable=NO\nwrite_enable=NO\nseccomp_sandbox=NO\nxferlog_enable=NO\n"
           "connect_from_port_20=NO\nanon_world_readable_only=NO\nisolate=NO\nisolate_network=NO\ndirmessage_enable=NO\n";
      f.close();
      argv = {program, conf};
    }
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string log = scratch + "/server.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      problem_ = "cannot start " + program;
      return;
    }
    posix_spawn_file_actions_destroy(&actions);
    for (int i = 0; i < 100; ++i) {
      if (Greets(port_)) {
        pid_ = pid;
        break;
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) break;  // the port was taken: try another
      usleep(50000);
    }
    if (pid_ < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  if (pid_ < 0) problem_ = program + " did not start (see " + scratch + "/server.log)";
}

Server::~Server() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    for (int i = 0; i < 40; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      usleep(25000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

}  // namespace ftptest
