// What the collector's tests share: a python3 HTTP server on 127.0.0.1 over a folder, its log,
// and automatic dial-up off (a machine on a network).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "pel/ports.h"
#include "pel/testing.h"
#include "user/user.h"

namespace deepskiff_test {

inline bool WaitFor(const std::function<bool()>& done, int ms = 20000) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (done()) return true;
    usleep(50000);
  }
  return done();
}

// A hidden top-level window of a plain class of its own, for the panes under test.
inline HWND TopWindow(const char* className, int width, int height) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = className;
  RegisterClassA(&wc);
  return CreateWindowExA(0, className, "", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

inline bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class HttpServer {
 public:
  ~HttpServer() { Stop(); }
  // The port, 0 when python3 is missing.
  int Start(const std::string& folder, const std::string& logPath) {
    log_ = logPath;
    return pel::testing::StartPythonHttpServer(folder, logPath, &pid_);
  }
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = 0;
    }
  }
  // The path and status of each GET answered so far, in order.
  std::vector<std::pair<std::string, int>> Answers() const {
    std::vector<std::pair<std::string, int>> out;
    std::string text = pel::testing::ReadFile(log_);
    for (size_t at = 0; (at = text.find("\"GET ", at)) != std::string::npos; at += 5) {
      size_t end = text.find(' ', at + 5), quote = text.find('"', at + 5);
      if (end == std::string::npos || quote == std::string::npos) break;
      out.emplace_back(text.substr(at + 5, end - at - 5), std::atoi(text.c_str() + quote + 2));
    }
    return out;
  }
  // The request paths of the GET lines logged so far, in order.
  std::vector<std::string> Requested() const {
    std::vector<std::string> out;
    std::string text = pel::testing::ReadFile(log_);
    for (size_t at = 0; (at = text.find("\"GET ", at)) != std::string::npos; at += 5) {
      size_t end = text.find(' ', at + 5);
      out.push_back(text.substr(at + 5, end - at - 5));
    }
    return out;
  }

 private:
  pid_t pid_ = 0;
  std::string log_;
};

inline void NoDialup() { RegSaveDialupConnect(1); }

}  // namespace deepskiff_test
