// Holds the log mutex "filestore_mutex" as a stuck writer would: prints 0 once it owns it and
// keeps it until its standard input ends (or a minute passes).
#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "win32/windows.h"

int main() {
  HANDLE mutex = CreateMutexA(nullptr, TRUE, "filestore_mutex");
  printf("%lu\n", static_cast<unsigned long>(mutex ? 0 : GetLastError()));
  fflush(stdout);
  pollfd in{0, POLLIN, 0};
  char c;
  while (poll(&in, 1, 60000) > 0 && read(0, &c, 1) > 0) {
  }
  if (mutex) {
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  return 0;
}
