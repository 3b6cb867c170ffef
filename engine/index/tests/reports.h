// Source files of reports in the standard format, as the build tests write them: each report
// a file name, a title and a body.
#pragma once

#include <string>

#include "pel/testing.h"

namespace orvane::testing {

// The format definition (stdfscan.def) of the reports.
inline const char* const kReportFormat =
    "DEFINE \"report\" {\n  StartDocument \"\\nREPORT\"\n  EndDocument \"\\nEND REPORT\"\n"
    "  File \"\\nFILE:\"\n  Title \"\\nTITLE:\"\n  Body \"\\nTEXT:\"\n}\n";

struct Report {
  const char* file;
  const char* title;
  const char* body;
};

// Writes the reports to one source file (each file below /docs/).
template <size_t N>
void WriteReports(const std::string& path, const Report (&reports)[N]) {
  std::string source;
  for (const Report& d : reports)
    source += std::string("REPORT\nFILE: /docs/") + d.file + "\nTITLE: " + d.title + "\nTEXT: " + d.body +
              "\nEND REPORT\n";
  pel::testing::WriteFile(path, source);
}

}  // namespace orvane::testing
