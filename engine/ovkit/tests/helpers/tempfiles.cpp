// Makes temporary files and ends normally: one released for reuse, one released by a static
// destructor at exit, one still in use when the program ends, and a reserved name.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ovkit/osfile.h"

namespace {
struct LateRelease {
  orvane::OSFile* file = nullptr;
  ~LateRelease() { delete file; }
} late;
}  // namespace

int main() {
  late.file = new orvane::OSFile;
  const char* dir = orvane::OSFile::TempDir();
  const char* temp = std::getenv("TEMP");
  if (!dir || !temp || std::string(dir) != temp) return 2;
  { orvane::OSFile released; }
  auto* inUse = new orvane::OSFile;  // never deleted
  if (write(inUse->Descriptor(), "x", 1) != 1) return 1;
  std::free(orvane::OSFile::GenerateTempFileName());  // reserved and left behind
  return 0;
}
