// The driver end to end: boolean queries translated and compiled against the sample corpus,
// and constraints asked per document and as a set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pel/testing.h"

namespace {

pel::testing::ProgramRun Tool(const std::vector<std::string>& args) {
  pel::testing::ScratchDir dir("cnstrtool");
  std::vector<std::string> argv{pel::testing::BinPath("cnstrtool")};
  argv.insert(argv.end(), args.begin(), args.end());
  return pel::testing::RunCaptured(argv, dir.path());
}

TEST(Cnstrtool, BooleanQueries) {
  struct Case {
    const char* query;
    int status;
    const char* out;
  } cases[] = {
      {"((title HasTerm \"tokyo\"))", 0, "hasterm(\"5\"title, \"5\"tokyo)\n"},
      {"year FROM 1990 THRU 1999", 0, ">=<=(\"4\"year, \"4\"1990, \"4\"1999)\n"},
      {"title FROM a THRU b", 1, ">=<=(\"5\"title, \"1\"a, \"1\"b)\nerror: missing right paren at offset 19\n"},
      {"((nowhere HasTerm \"tokyo\"))", 1, "hasterm(\"7\"nowhere, \"5\"tokyo)\nerror: invalid field name at offset 11\n"},
      {"TermInField(title)", 1, "error: expected 2 arguments\n"},
      {"", 1, "no predicate\n"},
  };
  for (const Case& c : cases) {
    pel::testing::ProgramRun r = Tool({"bool", c.query});
    EXPECT_EQ(r.code, c.status) << c.query;
    EXPECT_EQ(r.out, c.out) << c.query;
  }
}

TEST(Cnstrtool, EvaluatesEveryDocumentBothWays) {
  struct Case {
    const char* constraint;
    const char* out;
  } cases[] = {
      {"!HASTERM(\"4\"body, \"5\"smith)", "error: missing left paren at offset 1\n"},
      {"!(HASTERM(\"4\"body, \"5\"smith))",
       "doc 0 evaluate 0 set 0\ndoc 1 evaluate 1 set 1\ndoc 2 evaluate 1 set 1\n"},
      {"|(<(\"4\"date, \"10\"1 / 1 / 98), =(\"4\"year, \"4\"2005))",
       "doc 0 evaluate 1 set 1\ndoc 1 evaluate 0 set 0\ndoc 2 evaluate 1 set 1\n"},
      {"!(<(\"4\"date, \"10\"1 / 1 / 98))",
       "doc 0 evaluate 0 set 0\ndoc 1 evaluate 1 set 1\ndoc 2 evaluate 1 set 1\n"},
  };
  for (const Case& c : cases) {
    pel::testing::ProgramRun r = Tool({"eval", c.constraint});
    EXPECT_EQ(r.out, c.out) << c.constraint;
  }
}

}  // namespace
