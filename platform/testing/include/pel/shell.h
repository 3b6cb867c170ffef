// What a shell command prints (the X tools of the display tests, the peers' tools).
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace pel::testing {

inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

// What it prints on both outputs, and its exit status (-1 when it did not exit).
inline std::string CommandOutput(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int r = p ? pclose(p) : -1;
  *status = r != -1 && WIFEXITED(r) ? WEXITSTATUS(r) : -1;
  return out;
}

}  // namespace pel::testing
