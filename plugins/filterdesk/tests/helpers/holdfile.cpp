// Holds a file open: holdfile <path> <share: r, rw or none>. It opens the file for reading,
// prints the Win32 error of the open (0 for success) and keeps it open until its standard
// input ends, or a minute passes.
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "win32/windows.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  DWORD share = std::strcmp(argv[2], "r") == 0 ? FILE_SHARE_READ
                : std::strcmp(argv[2], "rw") == 0 ? FILE_SHARE_READ | FILE_SHARE_WRITE
                                                  : 0;
  DWORD access = share ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
  HANDLE h = CreateFileA(argv[1], access, share, nullptr, OPEN_EXISTING, 0, nullptr);
  printf("%lu\n", static_cast<unsigned long>(h == INVALID_HANDLE_VALUE ? GetLastError() : 0));
  fflush(stdout);
  pollfd in{0, POLLIN, 0};
  char c;
  while (poll(&in, 1, 60000) > 0 && read(0, &c, 1) > 0) {
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return 0;
}
