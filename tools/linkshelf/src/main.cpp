// linkshelf: the link editor. The command line is read the framework's way (a file is not
// handed over to a running editor); without a display, or with PELLUCRANE_HEADLESS=1, its
// windows are drawn off screen.
#include <cstdio>
#include <cstring>

#include "linkshelf.h"
#include "win32/stateroot.h"

CLinkshelfApp theApp;

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs("usage: linkshelf [COLLECTION]\n"
                 "The link editor: the user's link collection (or the collection file COLLECTION) as a tree\n"
                 "of folders and links, edited, checked and saved. Its settings live in the state root\n"
                 "($PELLUCRANE_HOME, else ~/.local/share/pellucrane).\n",
                 stdout);
      return 0;
    }
    // The framework reads "/x" and "-x" words as its flags; a long option is none of them.
    if (std::strncmp(argv[i], "--", 2) == 0) {
      std::fprintf(stderr, "linkshelf: unknown option %s (linkshelf --help tells its use)\n", argv[i]);
      return 2;
    }
  }
  pel::RequireStateRoot("linkshelf");
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
