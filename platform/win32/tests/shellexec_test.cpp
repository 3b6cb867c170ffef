// ShellExecuteA opens documents, folders and web addresses with the desktop's opener and
// refuses what would run something.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "pel/fakeopener.h"
#include "pel/testing.h"
#include "win32/codepage.h"
#include "win32/shellexec.h"
#include "win32/windows.h"

namespace {

using pel::testing::FakeOpener;
using pel::testing::ScratchDir;

INT_PTR Open(const std::string& file, LPCSTR verb = "open") {
  return reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, verb, file.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
}

TEST(ShellExecute, OpensDocumentsAndAddressesAndRefusesWhatWouldRun) {
  FakeOpener opener;
  ScratchDir dir{"shellexec"};
  std::string doc = pel::cp932::ToUtf8("資料.txt").value();
  pel::testing::WriteFile(dir / doc, "plain\n");
  pel::testing::WriteFile(dir / "script.txt", "#!/bin/sh\necho hi\n");
  pel::testing::WriteFile(dir / "tool.desktop", "[Desktop Entry]\nExec=xterm\n");
  pel::testing::WriteFile(dir / "marked.txt", "plain\n");
  chmod((dir / "marked.txt").c_str(), 0755);
  struct {
    std::string file;
    LPCSTR verb;
    INT_PTR want;
  } refused[] = {{dir / "script.txt", "open", SE_ERR_ACCESSDENIED},
                 {dir / "tool.desktop", "open", SE_ERR_ACCESSDENIED},
                 {dir / "marked.txt", "open", SE_ERR_ACCESSDENIED},
                 {dir / "missing.txt", "open", SE_ERR_FNF},
                 {dir / "marked.txt", "print", SE_ERR_NOASSOC},
                 {"javascript:alert(1)", "open", SE_ERR_ACCESSDENIED},
                 {"http://example.com/a b", "open", SE_ERR_FNF},
                 {"http://example.com/\r\nx", nullptr, SE_ERR_FNF},
                 {"", "open", SE_ERR_FNF}};
  for (auto& r : refused) EXPECT_EQ(Open(r.file, r.verb), r.want) << r.file;
  EXPECT_EQ(opener.Take(), "");  // nothing ran

  std::string cp932Doc = pel::cp932::FromUtf8(dir / doc).value();
  EXPECT_GT(Open(cp932Doc), 32);
  EXPECT_EQ(opener.Take(), dir / doc);  // the Linux name, one argument
  EXPECT_GT(Open("file://" + cp932Doc, nullptr), 32);
  EXPECT_EQ(opener.Take(), dir / doc);
  EXPECT_GT(Open(dir.path(), "Open"), 32);  // a folder opens in the file manager
  EXPECT_EQ(opener.Take(), dir.path());
  EXPECT_GT(Open("http://example.com/index.html?q=1&r=2"), 32);
  EXPECT_EQ(opener.Take(), "http://example.com/index.html?q=1&r=2");
}

}  // namespace
