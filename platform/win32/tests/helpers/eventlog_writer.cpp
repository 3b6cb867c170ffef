// Writes events for the event log tests: eventlog_writer TAG COUNT. Each event carries the
// tag, its number and a long padding text, so that interleaved writes would show.
#include <cstdlib>
#include <string>

#include "win32/windows.h"

int main(int argc, char** argv) {
  if (argc < 3) return 64;
  int count = atoi(argv[2]);
  HANDLE source = RegisterEventSourceA(nullptr, "writer");
  if (!source) return 1;
  std::string padding(3000, argv[1][0]);
  for (int i = 0; i < count; ++i) {
    std::string number = std::to_string(i);
    LPCSTR strings[] = {argv[1], number.c_str(), padding.c_str()};
    if (!ReportEventA(source, EVENTLOG_INFORMATION_TYPE, 0, 1, nullptr, 3, 0, strings, nullptr)) return 2;
  }
  return DeregisterEventSource(source) ? 0 : 3;
}
