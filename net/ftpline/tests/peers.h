// Real FTP servers on 127.0.0.1 for the tests: each on a free port with a configuration of its
// own, stopped when the object dies. Kept apart from the socket layer's names (this file's
// source uses the system's socket headers).
#pragma once

#include <string>

#include "pel/ports.h"

namespace ftptest {

class Server {
 public:
  enum Kind { kPyftpdlib, kVsftpd };
  // Serves `root` (a folder of the test's own). pyftpdlib logs in user/password; vsftpd runs as
  // the launching user and takes the anonymous login (user "anonymous", any password).
  Server(Kind kind, const std::string& root, const std::string& scratch, const std::string& user,
         const std::string& password);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Empty when the server runs; else why not (a missing package names itself).
  const std::string& Problem() const { return problem_; }
  int Port() const { return port_; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
  const std::string& User() const { return user_; }

 private:
  std::string problem_, user_;
  int port_ = 0;
  int pid_ = -1;
};

using pel::testing::FreePort;

}  // namespace ftptest
