// Eudora.ini as the analyzer reads it, through the layer's profile reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include <unistd.h>

#include "pel/testing.h"
#include "win32/profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = pel::testing::TempFolder() + "/fuzz-Eudora.ini";
  pel::testing::WriteFile(path, std::string(reinterpret_cast<const char*>(data), size));
  char buffer[512];
  GetPrivateProfileStringA("Settings", "POPAccount", "Eudora", buffer, sizeof buffer, path.c_str());
  GetPrivateProfileStringA("Settings", "SaveUser", "Eudora", buffer, sizeof buffer, path.c_str());
  unlink(path.c_str());
  return 0;
}
