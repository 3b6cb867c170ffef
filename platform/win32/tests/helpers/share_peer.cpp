// A second process for the share-mode tests. It prints the Win32 error of its step (0 for
// success) on one line; "hold" then keeps the file open until its standard input ends.
//   share_peer hold <path> <access> <share> <disposition>
//   share_peer open <path> <access> <share> <disposition>
//   share_peer crt-hold <path> <oflag> <shflag>
//   share_peer delete <path>
//   share_peer move <from> <to> <flags>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

namespace {

DWORD Access(const char* s) {
  DWORD a = 0;
  if (strchr(s, 'r')) a |= GENERIC_READ;
  if (strchr(s, 'w')) a |= GENERIC_WRITE;
  if (strchr(s, 'd')) a |= DELETE;
  return a;
}

DWORD Share(const char* s) {
  DWORD a = 0;
  if (strchr(s, 'r')) a |= FILE_SHARE_READ;
  if (strchr(s, 'w')) a |= FILE_SHARE_WRITE;
  if (strchr(s, 'd')) a |= FILE_SHARE_DELETE;
  return a;
}

void Report(DWORD error) {
  printf("%lu\n", static_cast<unsigned long>(error));
  fflush(stdout);
}

void WaitForEndOfInput() {
  char c;
  while (read(0, &c, 1) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  std::string step = argv[1];
  if ((step == "hold" || step == "open") && argc == 6) {
    HANDLE h = CreateFileA(argv[2], Access(argv[3]), Share(argv[4]), nullptr, strtoul(argv[5], nullptr, 0), 0, nullptr);
    Report(h == INVALID_HANDLE_VALUE ? GetLastError() : 0);
    if (step == "hold" && h != INVALID_HANDLE_VALUE) WaitForEndOfInput();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return 0;
  }
  if (step == "crt-hold" && argc == 5) {
    int fd = _sopen(argv[2], strtol(argv[3], nullptr, 0), strtol(argv[4], nullptr, 0), _S_IREAD | _S_IWRITE);
    Report(fd < 0 ? static_cast<DWORD>(errno) : 0);
    if (fd >= 0) {
      WaitForEndOfInput();
      _close(fd);
    }
    return 0;
  }
  if (step == "delete" && argc == 3) {
    Report(DeleteFileA(argv[2]) ? 0 : GetLastError());
    return 0;
  }
  if (step == "move" && argc == 5) {
    Report(MoveFileExA(argv[2], argv[3], strtoul(argv[4], nullptr, 0)) ? 0 : GetLastError());
    return 0;
  }
  return 2;
}
