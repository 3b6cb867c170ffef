// shelfjoin: merges the recommended collection into the user's link collection, once. No
// command line; without a display (or with PELLUCRANE_HEADLESS=1) its dialog is drawn off
// screen and answers messages from the user's other programs.
#include "shelfjoin.h"

CShelfjoinApp theApp;

int main() {
  return AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
}
