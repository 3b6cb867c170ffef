// The resource compiler refuses malformed input with a message naming the line.
#include <gtest/gtest.h>

#include <unistd.h>

#include "pel/testing.h"

namespace {

TEST(Restable, MalformedInputIsRefusedWithItsLine) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"STRINGTABLE {\n 1 \"a\"\n 1 \"b\"\n}\n", "line 3: string 1 given twice"},
      {"STRINGTABLE {\n 1 \"open\n}\n", "line 2: unterminated text"},
      {"RCDATA 5 { 256 }\n", "bad number 256"},
      {"DIALOG 1 0 0 10 10 {\n STYLE WS_NOSUCH\n}\n", "unknown flag WS_NOSUCH"},
      {"MENU 1 {\n}\n", "empty menu"},
      {"BITMAP 2 FILE \"missing.bmp\"\n", "cannot read"},
      {"WIDGET 1\n", "unknown resource kind WIDGET"},
      {"TOOLBAR 3 16 15 {\n}\n", "line 2: empty toolbar"},
      {"TOOLBAR 3 16 15 {\n BUTTON 0x8001\n KNOB 2\n}\n", "line 3: expected BUTTON or SEPARATOR, not KNOB"},
      {"TOOLBAR 3 0 15 { SEPARATOR }\n", "bad number 0"},
      {"DLGINIT 7 {\n CONTROL 1001 LOADNOW { 1 }\n}\n", "line 2: unknown message LOADNOW"},
      {"DLGINIT 7 {\n KNOB 1001 INITNEW { }\n}\n", "line 2: expected CONTROL, not KNOB"},
      {"DLGINIT 7 {\n CONTROL 0 INITNEW { }\n}\n", "line 2: bad number 0"},
      {"RESOURCE 240 7 { 1 }\n", "bad number 240"},  // the fixed types have their own entries
      {"DIALOG 1 0 0 10 10 {\n HELPID 5\n}\n", "line 2: unknown dialog entry HELPID"},
      {"DIALOGEX 1 0 0 10 10 {\n CONTROL \"\" 1 EDIT 0 0 0 9 9 WS_EX_NOSUCH\n}\n", "unknown flag WS_EX_NOSUCH"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.source);
    pel::testing::ScratchDir dir("restable");
    pel::testing::WriteFile(dir / "in.rct", c.source);
    auto run = pel::testing::RunCaptured({pel::testing::BinPath("restable"), dir / "in.rct", dir / "out.cpp", "F"},
                                         dir.path());
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(access((dir / "out.cpp").c_str(), F_OK), 0);  // nothing half written
  }
}

}  // namespace
