// Preference files of any shape: reading reports problems and never fails unsafely, hangs
// or reads past its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "ovkit/environment.h"
#include "ovkit/scanhelp.h"
#include "pel/testing.h"

using namespace orvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string folder;
  static const std::string path = [] {
    std::string pattern = pel::testing::RunScratchFolder() + "/pel-prefs-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    std::atexit([] {
      unlink((folder + "/prefs").c_str());
      rmdir(folder.c_str());
    });
    return folder + "/prefs";
  }();
  // Fresh records every run, so that each input can set them.
  Environment::AddArgument("Alpha", nullptr);
  Environment::AddArgument("Beta", "b");
  Environment::AddFlag("Gamma", 'g', 0);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::streambuf* saved = std::cerr.rdbuf(NullOutputStream().rdbuf());
  Environment::ReadPrefFile(path.c_str());
  std::cerr.rdbuf(saved);
  return 0;
}
