// What a shell command prints on its standard output (the X tools of the display tests).
#pragma once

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

}  // namespace pel::testing
