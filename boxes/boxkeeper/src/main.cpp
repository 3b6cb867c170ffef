// boxkeeper: the information-box manager, a single-document program. Beyond --help the command
// line is never read: the shell command is always a new document.
#include <cstdio>
#include <cstring>

#include "frame.h"
#include "win32/stateroot.h"

boxkeeper::CKVTLDBApp theApp;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // The manager takes no option: one it does not know is refused, not started past.
    if (argv[i][0] == '-' && std::strcmp(argv[i], "--help") != 0 && std::strcmp(argv[i], "-h") != 0) {
      std::fprintf(stderr, "boxkeeper: unknown option %s (boxkeeper --help tells its use)\n", argv[i]);
      return 2;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "/?") == 0) {
      std::fputs(
          "usage: boxkeeper\n"
          "The box manager: the boxes, their sources and schedules in the registry of the state\n"
          "root ($PELLUCRANE_HOME, else ~/.local/share/pellucrane, set up by scripts/register), and\n"
          "the scheduler boxclock started and stopped. Its windows show on the X display of\n"
          "$DISPLAY; without one, or with PELLUCRANE_HEADLESS=1, they are drawn off screen.\n",
          stdout);
      return 0;
    }
  }
  // The registry and the window endpoints live there: without it the manager cannot start.
  pel::RequireStateRoot("boxkeeper");
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
