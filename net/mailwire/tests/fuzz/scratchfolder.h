// A folder of the fuzzing process's own for the files a target writes; it goes when the run ends.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace mailwire_fuzz {

inline char g_folder[4096];

inline void RemoveFolder() { std::filesystem::remove_all(g_folder); }

inline std::string Folder() {
  if (!g_folder[0]) {
    const char* base = getenv("TMPDIR");
    std::snprintf(g_folder, sizeof g_folder, "%s/mboxfuzz.XXXXXX", base && *base ? base : "/tmp");
    if (!mkdtemp(g_folder)) abort();
    std::atexit(RemoveFolder);
  }
  return g_folder;
}

}  // namespace mailwire_fuzz
