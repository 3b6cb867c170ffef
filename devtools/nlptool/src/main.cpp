// nlptool SUBCOMMAND ARGS...: runs one part of the language layer on text given on the
// command line and prints what it found.
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "morpher/nuvautil.h"
#include "ovkit/exception.h"
#include "win32/stateroot.h"

namespace nlptool {

namespace {

// The usage constants are defined in other source files, but as pointers to literals they are set
// before this table copies them at start-up. The lex text is repeated inside RunLex, so change
// both together.
const Command kCommands[] = {
    {"lex", "lex --lng FILE --clx FILE [--clx FILE...] [--fast] WORDS...", &RunLex},
    {"terms", kTermsUsage, &RunTerms},
    {"parse", kParseUsage, &RunParse},
    {"index-terms", kIndexTermsUsage, &RunIndexTerms},
    {"query", kQueryUsage, &RunQuery},
    {"merge-terms", kMergeTermsUsage, &RunMergeTerms},
    {"build-dbi", kBuildDbiUsage, &RunBuildDbi}, {"dump-dbi", kDumpDbiUsage, &RunDumpDbi},
};

int Usage() {
  for (const Command& c : kCommands) std::fprintf(stderr, "usage: nlptool %s\n", c.usage);
  return 2;
}

std::string Convert(const char* to, const char* from, const std::string& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == iconv_t(-1)) return in;
  // Room for growth: a one-byte half-width kana takes three bytes in UTF-8. Two kanji in CP932, 4
  // bytes, get 32 bytes of room and use 6; the 26 left over are cut off by the resize.
  std::string out(in.size() * 4 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size(), dstLeft = out.size();
  char* dst = out.data();
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
  iconv_close(cd);
  if (!ok) return in;  // shown as it is rather than lost
  out.resize(out.size() - dstLeft);
  return out;
}

}  // namespace

std::string ToSystem(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8); }
std::string ToTerminal(const std::string& cp932) { return Convert("UTF-8", "CP932", cp932); }

int Fail(const orvane::Exception& e) {
  std::ostringstream out;
  e.Print(out);
  std::fprintf(stderr, "nlptool: %s\n", ToTerminal(out.str()).c_str());
  // A subcommand that threw will usually have missed its own ExitMorph call, so the call is
  // repeated here until it returns zero.
  while (orvane::NuvaUtil::ExitMorph()) {
  }
  return 1;
}

}  // namespace nlptool

int main(int argc, char** argv) {
  pel::RequireStateRoot("nlptool");
  if (argc < 2) return nlptool::Usage();
  for (const nlptool::Command& c : nlptool::kCommands) {
    // The subcommand sees only what follows its name, and its return value becomes the exit
    // status.
    if (std::strcmp(argv[1], c.name) == 0) return c.run(std::vector<std::string>(argv + 2, argv + argc));
  }
  return nlptool::Usage();
}
