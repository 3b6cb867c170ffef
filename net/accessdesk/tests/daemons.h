// Real servers on 127.0.0.1 for the tests: each started with an argument vector and a
// configuration of the test's own, stopped (with its process group) when the object dies.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pel/ports.h"

namespace adtest {

using pel::testing::FreePort;
using pel::testing::Listens;
// What a server on the port says first (after `send`, when given), within waitMs; empty if nothing.
std::string Greeting(int port, const std::string& send = "", int waitMs = 500);

class Daemon {
 public:
  // Runs argv (argv[0] a path) with its output in log until ready() holds, at most `seconds`.
  // environment: NAME=value settings added to the test's own.
  Daemon(const std::vector<std::string>& argv, const std::string& log, const std::function<bool()>& ready,
         int seconds = 15, const std::vector<std::string>& environment = {});
  ~Daemon();
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;
  // Empty when the server runs; else why not.
  const std::string& Problem() const { return problem_; }

 private:
  std::string problem_;
  int pid_ = -1;
};

}  // namespace adtest
