// boxclock-send CODE [ID]: sends the scheduler's window the command CODE with ID (a schedule
// id, or the value the command takes) and prints the answer. Exit 0 when the window answered,
// 2 for bad arguments, 1 when no scheduler runs or it did not answer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "user/user.h"

namespace {

bool Number(const char* text, long long* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  long long code = 0, id = 0;
  if (argc < 2 || argc > 3 || !Number(argv[1], &code) || (argc == 3 && !Number(argv[2], &id)) || code < 0 ||
      code > 0xFFFFFFFFLL || id < 0 || id > 0xFFFFFFFFLL) {
    std::fprintf(stderr, "usage: boxclock-send CODE [ID]\n");
    return 2;
  }
  HWND hwnd = FindWindowA("BoxclockDaemon", "PELLUCRANE Boxclock Daemon");
  if (!hwnd) {
    std::fprintf(stderr, "boxclock-send: no scheduler is running\n");
    return 1;
  }
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutA(hwnd, WM_USER + 1, static_cast<WPARAM>(code), static_cast<LPARAM>(id), SMTO_NORMAL,
                           30000, &result)) {
    std::fprintf(stderr, "boxclock-send: the scheduler did not answer\n");
    return 1;
  }
  std::printf("%lld\n", static_cast<long long>(static_cast<LRESULT>(result)));
  return 0;
}
