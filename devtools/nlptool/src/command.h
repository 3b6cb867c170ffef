// nlptool's subcommands: each has a name, a usage line and a body that gets the arguments
// after its name. A new subcommand is one more entry in the table of main.cpp.
#pragma once

#include <string>
#include <vector>

namespace orvane {
class Exception;
}

namespace nlptool {

struct Command {
  const char* name;
  const char* usage;
  int (*run)(const std::vector<std::string>& args);
};

// Text between the terminal (UTF-8) and the system (CP932).
std::string ToSystem(const std::string& utf8);
std::string ToTerminal(const std::string& cp932);
// A subcommand's end on an engine exception: the report on standard error, the analyser's
// dictionary closed; 1.
int Fail(const orvane::Exception& e);

int RunLex(const std::vector<std::string>& args);
int RunTerms(const std::vector<std::string>& args);
extern const char* const kTermsUsage;
int RunParse(const std::vector<std::string>& args);
extern const char* const kParseUsage;
int RunIndexTerms(const std::vector<std::string>& args);
extern const char* const kIndexTermsUsage;
int RunQuery(const std::vector<std::string>& args); extern const char* const kQueryUsage;
int RunMergeTerms(const std::vector<std::string>& args); extern const char* const kMergeTermsUsage;
int RunBuildDbi(const std::vector<std::string>& args); extern const char* const kBuildDbiUsage;
int RunDumpDbi(const std::vector<std::string>& args); extern const char* const kDumpDbiUsage;

}  // namespace nlptool
