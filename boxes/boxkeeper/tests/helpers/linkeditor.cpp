// Stands in for the link-collection editor: publishes its process id in "linkshelf ProcID",
// then works through its arguments: "change" and "exit" set those events, a number sleeps
// that many milliseconds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32/windows.h"

int main(int argc, char** argv) {
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, "linkshelf ProcID");
  if (!mapping) return 2;
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4);
  if (!view) return 2;
  DWORD pid = GetCurrentProcessId();
  std::memcpy(view, &pid, 4);
  for (int i = 1; i < argc; ++i) {
    std::string what = argv[i];
    if (what != "change" && what != "exit") {
      Sleep(static_cast<DWORD>(std::atoi(argv[i])));
      continue;
    }
    HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, what == "change" ? "HFDB Event Change" : "HFDB Event Exit");
    if (!event) return 4;
    SetEvent(event);
    CloseHandle(event);
  }
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return 0;
}
