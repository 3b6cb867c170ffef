// uidloop <state> <server> <user> <count>: count times reads the state file, records one new
// id for the account and writes the file back, as a POP3 session does.
#include <cstdio>
#include <cstdlib>

#include "mailwire/uniqueid.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  int count = std::atoi(argv[4]);
  for (int i = 0; i < count; ++i) {
    CMailUniqueID state(nullptr, argv[1], argv[2], argv[3]);
    CString id;
    id.Format("%s-%04d", argv[3], i);
    if (!state.Read() || !state.Add(id, CMailUniqueID::Now()) || !state.Write()) {
      std::fprintf(stderr, "round %d failed: %s\n", i, static_cast<LPCSTR>(state.GetErrorText()));
      return 1;
    }
  }
  return 0;
}
