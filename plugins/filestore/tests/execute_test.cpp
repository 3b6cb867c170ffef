// Execute opens documents with the desktop's opener and refuses anything that would run.
#include <sys/stat.h>

#include <thread>

#include "support.h"

namespace {

using pel::testing::ReadFile;
using pel::testing::ScratchDir;
using pel::testing::WriteFile;

// A stand-in opener found along PATH: it records the path it was asked to open.
struct FakeOpener {
  FakeOpener() {
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (bin / "opened.tmp") + "\"\nmv \"" +
                                    (bin / "opened.tmp") + "\" \"" + (bin / "opened") + "\"\n");
    chmod((bin / "xdg-open").c_str(), 0700);
    char path[4096] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    SetEnvironmentVariableA("PATH", (bin.path() + ":" + path).c_str());
  }
  // What the opener recorded, once it has run (empty when it never ran).
  std::string Opened() {
    for (int i = 0; i < 200 && access((bin / "opened").c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return access((bin / "opened").c_str(), F_OK) == 0 ? ReadFile(bin / "opened") : std::string();
  }
  ScratchDir bin;
};

TEST(FilestoreExecute, DocumentsAreOpenedAndProgramsRefused) {
  fst::SetSetting("ExecuteApplicationWaitTime", DWORD(0));
  fst::Registered com;
  FakeOpener opener;
  ScratchDir dir;
  WriteFile(dir / "script.txt", "#!/bin/sh\necho hi\n");
  WriteFile(dir / "run.sh", "echo hi\n");
  WriteFile(dir / "tool.desktop", "[Desktop Entry]\nExec=xterm\n");
  WriteFile(dir / "program.dat", "\x7F" "ELF....");
  WriteFile(dir / "marked.txt", "plain\n");
  chmod((dir / "marked.txt").c_str(), 0755);
  WriteFile(dir / "notes.txt", "plain notes\n");
  struct {
    std::string name;
    const char16_t* verb;
  } refused[] = {{"script.txt", u"open"}, {"run.sh", u"open"},      {"tool.desktop", u"open"},
                 {"program.dat", u"open"}, {"marked.txt", u"open"}, {"notes.txt", u"runas"},
                 {"notes.txt", u"print"},  {"missing.txt", u"open"}};
  for (const auto& r : refused) {
    auto node = fst::OpenRoot("file:///" + (dir / r.name), nullptr, r.name == "missing.txt" ? STORAGE_E_OTHER : S_OK);
    EXPECT_EQ(node->Execute(r.verb), r.name == "missing.txt" ? E_FAIL : E_ACCESSDENIED) << r.name;
  }
  EXPECT_EQ(access((opener.bin / "opened").c_str(), F_OK), -1);  // nothing ran

  auto notes = fst::OpenRoot("file:///" + (dir / "notes.txt"));
  ASSERT_EQ(notes->Execute(u"Open"), S_OK);
  EXPECT_EQ(opener.Opened(), dir / "notes.txt");
}

}  // namespace
