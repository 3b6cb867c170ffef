// A second process for the share-mode tests. It prints the Win32 error of its step (0 for
// success) on one line; "hold" then keeps the file open until its standard input ends.
//   share_peer hold <path> <access> <share> <disposition>
//   share_peer open <path> <access> <share> <disposition>
//   share_peer crt-hold <path> <oflag> <shflag>
//   share_peer delete <path>
//   share_peer move <from> <to> <flags>
//   share_peer race <path> <access> <share> <rounds> <tally> <slot>
//     opens and closes the file <rounds> times; while it holds it, it counts itself in slot
//     <slot> (0 or 1) of the tally file's counters and looks at the other's (both start when
//     the third counts two ready); prints the number of opens made and the number of times
//     the other held the file at once.
#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>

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
  if (step == "race" && argc == 8) {
    int fd = open(argv[6], O_RDWR | O_CLOEXEC);
    void* map = fd < 0 ? MAP_FAILED : mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return 3;
    auto* tally = static_cast<std::atomic<int>*>(map);
    const int mine = atoi(argv[7]) & 1;
    const long rounds = strtol(argv[5], nullptr, 10);
    long opened = 0, together = 0;
    // Both start together (the third counter counts those ready).
    tally[2].fetch_add(1);
    while (tally[2].load() < 2) sched_yield();
    for (long i = 0; i < rounds; ++i) {
      HANDLE h = CreateFileA(argv[2], Access(argv[3]), Share(argv[4]), nullptr, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_SHARING_VIOLATION) return 4;
        continue;
      }
      ++opened;
      tally[mine].fetch_add(1);
      if (tally[1 - mine].load() != 0) ++together;
      sched_yield();
      if (tally[1 - mine].load() != 0) ++together;
      tally[mine].fetch_sub(1);
      CloseHandle(h);
    }
    printf("%ld %ld\n", opened, together);
    fflush(stdout);
    return 0;
  }
  if (step == "move" && argc == 5) {
    Report(MoveFileExA(argv[2], argv[3], strtoul(argv[4], nullptr, 0)) ? 0 : GetLastError());
    return 0;
  }
  return 2;
}
