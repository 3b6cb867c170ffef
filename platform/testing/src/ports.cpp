/*
 * Finds, opens and probes TCP ports on the IPv4 loopback address, and starts a Python HTTP server
 * there. Binding to port 0 lets the system choose a port, which is then read back from the socket
 * or, for the server, from its log. Waits poll every 50 ms against a monotonic deadline.
 */
#include "pel/ports.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace pel::testing {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// <chrono> does not compile for the CP932 execution character set: the clock read directly.
int64_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

// The socket is closed before the return, so the number is not reserved for the caller; 0 means
// failure.
int FreePort() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a = Loopback(0);
  socklen_t length = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool Listens(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return false;
  sockaddr_in a = Loopback(port);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The caller owns the returned socket; on failure the result is -1 and *port is left untouched.
int ListenLoopback(int backlog, int* port) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in a = Loopback(0);
  socklen_t length = sizeof a;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, backlog) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
    ::close(s);
    return -1;
  }
  *port = ntohs(a.sin_port);
  return s;
}

// The probe comes before the deadline check, so even an ms of 0 tries once.
bool WaitListening(int port, int ms) {
  const int64_t end = NowMs() + ms;
  for (;;) {
    if (Listens(port)) return true;
    if (NowMs() >= end) return false;
    usleep(50 * 1000);
  }
}

int StartPythonHttpServer(const std::string& folder, const std::string& logPath, pid_t* pid) {
  *pid = 0;
  if (access("/usr/bin/python3", X_OK) != 0) return 0;
  *pid = fork();
  if (*pid == 0) {
    int fd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 1);
    dup2(fd, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    // Without -u the output to a file would be buffered, and the line naming the port could stay
    // out of the log.
    execl("/usr/bin/python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", nullptr);
    _exit(127);
  }
  if (*pid < 0) {
    *pid = 0;
    return 0;
  }
  const int64_t end = NowMs() + 20000;
  for (;;) {
    // "Serving HTTP on 127.0.0.1 port N (...)"
    std::string text;
    if (FILE* f = std::fopen(logPath.c_str(), "rb")) {
      char buf[512];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    size_t at = text.find(" port ");
    if (at != std::string::npos) {
      int port = std::atoi(text.c_str() + at + 6);
      if (port > 0) return port;
    }
    // On this timeout *pid stays set: the child may still be running and is the caller's to end
    // and reap.
    if (NowMs() >= end) return 0;
    usleep(50 * 1000);
  }
}

}  // namespace pel::testing
