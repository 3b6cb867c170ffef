// A second process for the box registry tests.
//   peer hold FILE READY RELEASE   holds FILE open without delete sharing until RELEASE is set
//   peer save ID NAME LOADED GO    loads box ID, sets LOADED, waits for GO, renames it and saves
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "boxregistry/boxregistry.h"

namespace {

bool Wait(const char* name) {
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, name);
  bool ok = h && WaitForSingleObject(h, 30000) == WAIT_OBJECT_0;
  if (h) CloseHandle(h);
  return ok;
}

void Set(const char* name) {
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, name);
  if (h) {
    SetEvent(h);
    CloseHandle(h);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && !std::strcmp(argv[1], "hold")) {
    HANDLE f = CreateFileA(argv[2], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 3;
    Set(argv[3]);
    bool released = Wait(argv[4]);
    CloseHandle(f);
    return released ? 0 : 4;
  }
  if (argc == 6 && !std::strcmp(argv[1], "save")) {
    PlLWSL_SetRegSubkey_VADUDI("SOFTWARE\\Pellucrane\\boxclock");
    DWORD id = static_cast<DWORD>(std::strtoul(argv[2], nullptr, 10));
    DBRecord r;
    std::memset(&r, 0, sizeof r);
    if (PlLWSL_DBLoadFromRegistry(id, &r) != 0) return 3;
    Set(argv[4]);
    if (!Wait(argv[5])) return 4;
    std::snprintf(r.Name, sizeof r.Name, "%s", argv[3]);
    return PlLWSL_DBStoreToRegistry(id, &r) == 0 ? 0 : 5;
  }
  std::fprintf(stderr, "usage: peer hold FILE READY RELEASE | peer save ID NAME LOADED GO\n");
  return 2;
}
