// A stand-in of the desktop's opener ("xdg-open"), first along PATH while it lives: it records
// the one argument it was given, and fails recording nothing when given another number of them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pel/testing.h"
#include "win32/windows.h"

namespace pel::testing {

struct FakeOpener {
  FakeOpener() {
    WriteFile(bin / "xdg-open", "#!/bin/sh\n[ $# -eq 1 ] || exit 3\nprintf '%s' \"$1\" > \"" + (bin / "opened.tmp") +
                                    "\"\nmv \"" + (bin / "opened.tmp") + "\" \"" + (bin / "opened") + "\"\n");
    chmod((bin / "xdg-open").c_str(), 0700);
    char path[4096] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    saved = path;
    SetEnvironmentVariableA("PATH", (bin.path() + ":" + path).c_str());
  }
  ~FakeOpener() { SetEnvironmentVariableA("PATH", saved.c_str()); }
  FakeOpener(const FakeOpener&) = delete;
  FakeOpener& operator=(const FakeOpener&) = delete;

  // What the file `name` of its folder (the opener's record unless named) holds once it is
  // there, waiting up to 5 s, and forgets it; empty when it never came.
  std::string Take(const std::string& name = "opened") {
    const std::string file = bin / name;
    for (int i = 0; i < 200 && access(file.c_str(), F_OK) != 0; ++i) usleep(25000);
    if (access(file.c_str(), F_OK) != 0) return std::string();
    std::string s = ReadFile(file);
    unlink(file.c_str());
    return s;
  }

  ScratchDir bin{"opener"};
  std::string saved;
};

}  // namespace pel::testing
