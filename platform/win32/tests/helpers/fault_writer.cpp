// A writer for the fault hook tests: fault_writer FOLDER COUNT [CHILDREN]. Writes files f1 ..
// fCOUNT below FOLDER, one write of "x" each, then starts itself CHILDREN more times for the
// same folder with names continuing; exits 0, or 1 with the failed call's error on stderr.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win32/windows.h"

namespace {

int WriteOne(const std::string& folder, int number) {
  std::string name = folder + "/f" + std::to_string(number);
  HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  DWORD written = 0;
  BOOL ok = WriteFile(h, "x", 1, &written, nullptr);
  DWORD error = GetLastError();
  CloseHandle(h);
  return ok ? 0 : static_cast<int>(error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  std::string folder = argv[1];
  int count = atoi(argv[2]);
  int children = argc > 3 ? atoi(argv[3]) : 0;
  int first = argc > 4 ? atoi(argv[4]) : 1;
  for (int i = 0; i < count; ++i) {
    if (int e = WriteOne(folder, first + i)) {
      fprintf(stderr, "write f%d failed: error %d\n", first + i, e);
      return 1;
    }
  }
  for (int c = 0; c < children; ++c) {
    std::string line = std::string(argv[0]) + " " + folder + " " + std::to_string(count) + " 0 " +
                       std::to_string(first + count * (c + 1));
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 2;
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    if (code != 0) return 3;
  }
  return 0;
}
