// mapper <path>: maps the file read-only through CMemoryMappedFile (waiting for its path's
// lock) and writes its bytes to the standard output.
#include <cstdio>

#include "mailwire/mailfiles.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  CMemoryMappedFile file;
  void* view = nullptr;
  DWORD length = 0;
  if (!file.Open(argv[1], 0) || !file.Map(view, length)) {
    std::fprintf(stderr, "mapper: %s\n", static_cast<LPCSTR>(file.GetErrorText()));
    return 1;
  }
  std::fwrite(view, 1, length, stdout);
  file.Unmap();
  file.Close();
  return 0;
}
