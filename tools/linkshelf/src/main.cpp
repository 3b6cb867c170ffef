// linkshelf: the link editor. The command line is read the framework's way (a file is not
// handed over to a running editor); without a display, or with PELLUCRANE_HEADLESS=1, its
// windows are drawn off screen.
#include "linkshelf.h"
#include "win32/stateroot.h"

CLinkshelfApp theApp;

int main() {
  pel::RequireStateRoot("linkshelf");
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
