// Runs fscandump over one sample of each input format, as a developer would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

// The folder comes from a macro set by the build.
const std::string kSamples = FSCAN_SAMPLES;

// fscandump with the arguments, run in the samples' folder.
ProgramRun Dump(std::vector<std::string> args) {
  ScratchDir dir;
  // The program's path goes first, as in an argument vector; the test's own arguments follow it.
  args.insert(args.begin(), pel::testing::BinPath("fscandump"));
  pel::testing::RunOptions options;
  // Running in the samples' folder lets the tests name files without a path, and the default
  // DataPath of "." then means that folder too.
  options.workDir = kSamples;
  return pel::testing::RunCaptured(args, dir.path(), options);
}

// The lines of the output that begin with the text.
bool Has(const std::string& out, const std::string& line) { return out.find(line + "\n") != std::string::npos; }

// No Format option is given, so the kind in each first line comes from deduction. The offsets and
// texts are tied to the bytes of the sample files and change with them.
TEST(FscanDump, EachFormatIsDeducedAndShownWithItsFields) {
  struct Case {
    const char* file;
    std::vector<const char*> lines;
  } cases[] = {
      {"report.txt",
       {"report.txt: kind 1 (standard)", "    field title 1 at 13: Sales in spring",
        "    field Department 257 at 48: Sales", "    field body 4 at 101: Sales rose in April Stock fell | The new shop opened",
        "  2 documents"}},
      {"note.memo", {"note.memo: kind 1 (standard)", "    field title 1 at 32: Lunch", "  1 document"}},
      {"record.ov", {"record.ov: kind 2 (Orvane)", "    field title 1 at 16: A marked record", "  1 document"}},
      {"export.brs",
       {"export.brs: kind 3 (BRS)", "    field SECTION 263 at 92: Harbour",
        "    field body 4 at 107: The exported text | A second paragraph", "  2 documents"}},
      {"story.news", {"story.news: kind 4 (SGML)", "    field title 1 at 41: Harbour reopens", "  2 documents"}},
      {"story.cia", {"story.cia: kind 6 (CIA)", "    field Country 257 at 38: Freedonia", "  1 document"}},
      {"record.medline",
       // The record tags are words of the field they stand in.
       {"record.medline: kind 7 (MedLine)",
        "    field (none) (no markup) at 3: MEDLINE UI 98000001 TI Effects of tea on sleep",
        "    field author 2 at 56: Smith J | Jones K", "    field abstract 3 at 80: Tea was given to forty people MH Sleep"}},
      {"wire.sif", {"wire.sif: kind 8 (SIF)", "    field title 1 at 66: Wire headline", "  2 documents"}},
  };
  for (const Case& c : cases) {
    ProgramRun r = Dump({c.file});
    // An expectation, not an assertion, so a format that fails does not keep the following ones
    // from being run.
    EXPECT_EQ(r.code, 0) << c.file << "\n" << r.err;
    // Has looks for the text followed by a newline, so an expected line must be complete to its
    // end: "  1 document" does not match "  1 documents".
    for (const char* line : c.lines) EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
  }
}

TEST(FscanDump, UnknownFormatsAreReportedAndTheOtherFilesShown) {
  // The unknown file stands first, so the second file's output proves that the run went on after
  // the failure.
  ProgramRun r = Dump({"unknown.txt", "record.ov"});
  // The second file succeeds, yet the exit code keeps the first one's failure.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The input file \"unknown.txt\" is in an unknown format.\n"
                       "    Check your DataPath and FormatDefFile preferences."),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(Has(r.out, "record.ov: kind 2 (Orvane)")) << r.out;
  // Without the definition file no standard input can be read.
  r = Dump({"--DataPath=/nonexistent", "report.txt"});
  // The same report.txt is deduced as kind 1 in the test above, so only the changed DataPath can
  // account for this failure.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The input file \"report.txt\" is in an unknown format."), std::string::npos) << r.err;
}

TEST(FscanDump, FormatOptionOverridesDeduction) {
  // Without the option this file is deduced as kind 7, so kind 2 in the output shows that the
  // option was followed.
  ProgramRun r = Dump({"--Format=Orvane", "record.medline"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(Has(r.out, "record.medline: kind 2 (Orvane)")) << r.out;
}

}  // namespace
