// dialtool login --mode N [--entry E] [--user U] [--pass P] | list | status ENTRY | hangup ENTRY
//          | error N | script ENTRY TEXT
// Prints the result code (and what the call filled in, never a password) and exits with it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "phoneline/phoneline.h"
#include "ras/ras.h"
#include "win32/stateroot.h"

namespace {

// Messages go to standard error: the tool runs without a display. Questions are answered yes.
int ConsoleMessage(HWND, const char* text, const char*, UINT style) {
  fprintf(stderr, "dialtool: %s\n", text);
  return (style & 0xF) == 4 ? 6 : 1;
}

int Usage() {
  fprintf(stderr,
          "usage: dialtool login --mode N [--entry E] [--user U] [--pass P]\n"
          "       dialtool list | status ENTRY | hangup ENTRY | error N | script ENTRY TEXT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  pel::RequireStateRoot("dialtool");
  if (argc < 2) return Usage();
  pel::phoneline::SetMessageHook(&ConsoleMessage);
  std::string command = argv[1];
  if (command == "login") {
    char user[256] = {}, password[256] = {}, entry[256] = {};
    int mode = 1;
    for (int i = 2; i + 1 < argc; i += 2) {
      std::string option = argv[i];
      const char* value = argv[i + 1];
      if (option == "--mode") {
        mode = atoi(value);
      } else if (option == "--entry") {
        strncpy(entry, value, 255);
      } else if (option == "--user") {
        strncpy(user, value, 63);
      } else if (option == "--pass") {
        strncpy(password, value, 63);
      } else {
        return Usage();
      }
    }
    int r = DLoginMng3(user, password, entry, mode, nullptr);
    explicit_bzero(password, sizeof password);
    printf("%d entry=%s user=%s\n", r, entry, user);
    return r;
  }
  if (command == "list") {
    EntryList list{0, nullptr};
    int r = DGetEntryAll(&list);
    for (int i = 0; i < list.count; ++i) printf("%s\t%s\n", list.items[i].name, list.items[i].connected ? "connected" : "-");
    free(list.items);
    return r;
  }
  if (argc < 3) return Usage();
  if (command == "status") {
    int r = DGetConnectStatus(argv[2]);
    printf("%d\n", r);
    return r;
  }
  if (command == "hangup") {
    int r = DMustDisConnect(argv[2]);
    printf("%d\n", r);
    return r;
  }
  if (command == "error") {
    char text[512] = {};
    int retry = 0;
    int r = DGetRASError(atoi(argv[2]), text, sizeof text, &retry);
    printf("%d retry=%d %s\n", r, retry, text);
    return r == 1 ? 0 : 1;
  }
  if (command == "script" && argc >= 4) return pel::ras::SetDialScript(argv[2], argv[3]) ? 0 : 1;
  return Usage();
}
