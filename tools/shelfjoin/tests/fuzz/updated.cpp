// Any file asked whether it is an updated collection.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pel/testing.h"
#include "shelfjoin.h"

namespace {
// Set once by the initializer; each input overwrites the same file.
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Static, so that the directory outlives this call and is still there for the inputs.
  static pel::testing::ScratchDir dir("shelfjoinfuzz");
  g_path = dir / "links.htm";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pel::testing::WriteFile(g_path, std::string(reinterpret_cast<const char*>(data), size));
  (void)IsCollectionUpdated(g_path.c_str());
  return 0;
}
