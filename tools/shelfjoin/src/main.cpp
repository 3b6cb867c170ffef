// shelfjoin: merges the recommended collection into the user's link collection, once. No
// command line; without a display (or with PELLUCRANE_HEADLESS=1) its dialog is drawn off
// screen and answers messages from the user's other programs.
#include <cstdio>
#include <cstring>

#include "shelfjoin.h"
#include "win32/stateroot.h"

CShelfjoinApp theApp;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs("usage: shelfjoin\n"
                 "Merges the recommended link collection of the setup into the user's own, once, and says\n"
                 "so in its dialog. The collections and their settings live in the state root\n"
                 "($PELLUCRANE_HOME, else ~/.local/share/pellucrane).\n",
                 stdout);
      return 0;
    }
    std::fprintf(stderr, "shelfjoin: unknown argument %s (shelfjoin takes none; --help tells its use)\n", argv[i]);
    return 2;
  }
  // The registry and the collections live there: without it nothing can be merged.
  pel::RequireStateRoot("shelfjoin");
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
