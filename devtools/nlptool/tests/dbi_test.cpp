// nlptool build-dbi and dump-dbi: a standard-format file through the field-wise manager into a
// database information file, and that file dumped; broken inputs end in a message.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pel/testing.h"
#include "pel/testdata.h"

namespace {

using pel::testing::ProgramRun;
using pel::testing::ScratchDir;

// Runs nlptool with the scratch folder as its working directory. args is a copy, so putting the
// program's path in front leaves the caller's vector alone.
ProgramRun Tool(const ScratchDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), pel::testing::BinPath("nlptool"));
  return pel::testing::RunCaptured(args, dir.path());
}

bool HaveDictionary() { return !pel::testing::SystemDictionary().empty(); }

// The doubled backslashes write a backslash and an n into std.def, so the delimiters reach the
// tool as escapes, not as real line breaks.
const char* kDefinition =
    "DEFINE \"report\" {\n  StartDocument \"\\nREPORT\"\n  EndDocument \"\\nEND REPORT\"\n"
    "  Title \"\\nTITLE:\"\n  Body \"\\nTEXT:\"\n  PubDate \"\\nDATE:\"\n}\n";

// The expected dump counts offsets and lengths in these bytes, so an edit here shifts its numbers.
const char* kInput =
    "REPORT\nTITLE: Sales figures\nTEXT: The north grew. The south did not.\nDATE: 1997/03/05\nEND REPORT\n"
    "REPORT\nTITLE: Costs\nTEXT: Costs rose.\nDATE: soon\nEND REPORT\n";

TEST(NlptoolDbi, BuiltFromAStandardFormatFileAndDumped) {
  if (!HaveDictionary()) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
  ScratchDir dir;
  pel::testing::WriteFile(dir / "std.def", kDefinition);
  pel::testing::WriteFile(dir / "std.sjis", kInput);
  ProgramRun r = Tool(dir, {"build-dbi", "--def", dir / "std.def", dir / "std.sjis", dir / "out.dbi"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "2 documents\n");

  r = Tool(dir, {"dump-dbi", dir / "out.dbi"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Each document: valueBytes valueOffset valueCount firstTerm termCount region; each field
  // counts its one subdocument, the date none.
  EXPECT_NE(r.out.find("documentCount 2\n"), std::string::npos) << r.out;
  // Document 1 follows on from document 0: value offset 8192 + 84 = 8276, first term 0 + 2 = 2. A
  // value's third and fourth numbers are its place and length in the input: "TITLE:" ends at byte
  // 12, so the title starts at 13, and its 14 bytes include the blank after the colon.
  EXPECT_NE(r.out.find("document 0: 84 8192 3 0 2 6 79 -1\n"
                       "  value 1 title: 0 1 13 14 -1 -1\n"
                       "  value 4 body: 1 1 33 35 -1 -1\n"
                       "  value 8 pubdate: -1 0 74 11 -1 19970305\n"
                       "document 1: 84 8276 3 2 2 "),
            std::string::npos)
      << r.out;
  // Offsets run on through the whole file, hence 140. The 5 bytes are " soon", which gives -1
  // where the first document has 19970305.
  EXPECT_NE(r.out.find("  value 8 pubdate: -1 0 140 5 -1 -1\n"), std::string::npos) << r.out;
}

TEST(NlptoolDbi, BadArgumentsAndFilesEndInAMessage) {
  ScratchDir dir;
  // This file exists and can be opened, so its case fails on content, unlike missing.dbi.
  pel::testing::WriteFile(dir / "junk.dbi", std::string(100, 'x'));
  struct Case {
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {{"build-dbi", dir / "only-one"}, 2},
      {{"dump-dbi"}, 2},
      {{"dump-dbi", dir / "missing.dbi"}, 1},
      {{"dump-dbi", dir / "junk.dbi"}, 1},
      {{"build-dbi", dir / "missing.sjis", dir / "out.dbi"}, 1},
  };
  for (const Case& c : cases) {
    ProgramRun r = Tool(dir, c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << r.err;
    EXPECT_FALSE(r.err.empty()) << c.args[0];
  }
}

}  // namespace
