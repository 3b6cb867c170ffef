// The run's own folder, made the current folder at the first call: the builder writes its
// ignored-line log to the current folder, so each fuzz run keeps it out of the others' way.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "pel/testing.h"

namespace bldfuzz {

inline const std::string& Folder() {
  static const std::string& folder = []() -> const std::string& {
    const std::string& made = pel::testing::RunScratchFolder();
    if (chdir(made.c_str()) != 0) abort();
    return made;
  }();
  return folder;
}

}  // namespace bldfuzz
