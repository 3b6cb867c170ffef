// The box manager's side of the search-side box list, written by its box model in a process of
// its own: manager register FOLDER LANGUAGE | manager status FOLDER STATUS.
#include <cstdlib>
#include <cstring>

#include "boxmodel/model.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  int n = std::atoi(argv[3]);
  if (!std::strcmp(argv[1], "register")) return boxmodel::RegisterSearchEntry(argv[2], n) ? 0 : 1;
  if (!std::strcmp(argv[1], "status")) return boxmodel::SetSearchEntryStatus(argv[2], static_cast<DWORD>(n)) ? 0 : 1;
  return 2;
}
