// What both stand-ins share: their switches and the verdict handshake.
#pragma once

#include <map>
#include <string>

namespace digestor {

// "/f" settings, "/if" document list and the other switches of the command line.
struct CommandLine {
  std::string settings, list;
  std::map<std::string, bool> switches;  // "/call", "/npb", "/simple", "/nv"
};
CommandLine ParseCommandLine();

// The verdict the caller reads when the program has ended. The caller makes the mapping only
// after the program started, so it is looked for with a bounded retry; false when it never
// appeared.
bool ReportVerdict(const std::string& verdict);

// The test hook: what the environment variable `name` asks for ("SUCCESS" when unset; "STOP",
// "NONE" for no verdict, "HANG" to wait until ended, "FAST" for a verdict before anything else).
std::string Behaviour(const char* name);

}  // namespace digestor
