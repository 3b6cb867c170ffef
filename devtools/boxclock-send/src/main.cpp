// boxclock-send CODE [ID]: sends the scheduler's window the command CODE with ID (a schedule
// id, or the value the command takes) and prints the answer. Exit 0 when the window answered,
// 2 for bad arguments (an unknown code, or a schedule the registry does not hold), 1 when no
// scheduler runs or it did not answer.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "boxregistry/boxregistry.h"
#include "user/user.h"
#include "win32/stateroot.h"

namespace {

bool Number(const char* text, long long* out) {
  char* end = nullptr;
  errno = 0;
  *out = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

const char kUsage[] =
    "usage: boxclock-send CODE [ID]\n"
    "Sends the running scheduler one command and prints its answer. CODE, with a schedule ID:\n"
    "  2 arm, 3 re-arm, 4 delete, 6 run now, 7 move up the queue, 8 move down, 9 finish, 10 stop\n"
    "and without one: 5 reload every schedule, 11 notify the window ID, 12 busy (ID 1: hide the\n"
    "notice), 13 stop notifying.\n";

bool TakesSchedule(long long code) {
  return (code >= 2 && code <= 4) || (code >= 6 && code <= 10);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  long long code = 0, id = 0;
  if (argc < 2 || argc > 3 || !Number(argv[1], &code) || (argc == 3 && !Number(argv[2], &id)) || code < 0 ||
      code > 0xFFFFFFFFLL || id < 0 || id > 0xFFFFFFFFLL) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // An unknown code or schedule would only be answered 0 or 1, which reads as a result.
  if (code < 2 || code > 13) {
    std::fprintf(stderr, "boxclock-send: %lld is no command code (2 to 13; --help lists them)\n", code);
    return 2;
  }
  pel::RequireStateRoot("boxclock-send", 2);
  if (TakesSchedule(code)) {
    PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
    PlLWSL_SetRegSubkey_LWSMGR("\\boxkeeper");
    if (!PlLWSL_CheckScdRegisted(static_cast<DWORD>(id))) {
      std::fprintf(stderr, "boxclock-send: the registry holds no schedule %lld\n", id);
      return 2;
    }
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
