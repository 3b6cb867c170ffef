#include <cstdio>
#include <cstring>

#include "daemon.h"
#include "notice.h"
#include "win32/stateroot.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const bool help = std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "/?") == 0;
    // The scheduler takes no argument: one it does not know must not start it.
    if (!help) {
      std::fprintf(stderr, "boxclock: unknown argument %s (boxclock takes none; --help tells its use)\n", argv[i]);
      return 2;
    }
    {
      std::fputs(
          "usage: boxclock\n"
          "The update scheduler: builds and updates the boxes on the schedules the registry of the\n"
          "state root holds ($PELLUCRANE_HOME, else ~/.local/share/pellucrane; scripts/register\n"
          "names the builders there), until the manager stops it.\n"
          "Each run is logged in $PELLUCRANE_HOME/eventlog/boxclock.LOG, the builder's own lines\n"
          "in $PELLUCRANE_HOME/eventlog/application.log.\n",
          stdout);
      return 0;
    }
  }
  // The registry, the window endpoints and the log live there: without it nothing can run.
  pel::RequireStateRoot("boxclock");
  boxclock::DialogNotice sink;
  return boxclock::Run(&sink);
}
