// The shell-link object against lnkinfo (liblnk-utils): shortcuts written through
// IPersistFile::Save are read by lnkinfo, and the arguments IShellLinkA reads back are lnkinfo's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "com/com.h"
#include "com/shelllink.h"
#include "pel/testing.h"
#include "win32/codepage.h"

namespace {

using pel::com::ComPtr;

// The value of "name : value" in lnkinfo's report; nullopt when the line is missing.
std::optional<std::string> Field(const std::string& report, const std::string& name) {
  size_t at = report.find("\t" + name);
  if (at == std::string::npos) return std::nullopt;
  at = report.find(": ", at);
  size_t end = report.find('\n', at);
  return report.substr(at + 2, end - at - 2);
}

}  // namespace

TEST(ShellLink, ArgumentsReadBackEqualLnkinfos) {
  pel::testing::ScratchDir dir;
  struct {
    std::string arguments, path;
  } const cases[] = {
      {"\"C:\\Program Files\\AL\\Box1\"", "C:\\Program Files\\AL\\AlMail.exe"},
      {"D:\\メール\\箱", "C:\\AL\\AlMail.exe"},
      {"-x", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string file = dir.path() + "/link" + std::to_string(n++) + ".lnk";
    {
      ComPtr<IShellLinkA> link;
      ASSERT_EQ(pel::com::CreateShellLink(IID_IShellLinkA, link.OutVoid()), S_OK);
      link->SetArguments(c.arguments.c_str());
      if (!c.path.empty()) link->SetPath(c.path.c_str());
      link->SetDescription("box");
      ComPtr<IPersistFile> persist;
      ASSERT_EQ(link->QueryInterface(IID_IPersistFile, persist.OutVoid()), S_OK);
      auto wide = pel::cp932::ToUtf16(file);
      ASSERT_EQ(persist->Save(wide->c_str(), TRUE), S_OK);
    }
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(pel::com::CreateShellLink(IID_IPersistFile, persist.OutVoid()), S_OK);
    auto wide = pel::cp932::ToUtf16(file);
    ASSERT_EQ(persist->Load(wide->c_str(), 0), S_OK);
    ComPtr<IShellLinkA> link;
    ASSERT_EQ(persist->QueryInterface(IID_IShellLinkA, link.OutVoid()), S_OK);
    char arguments[520] = {};
    ASSERT_EQ(link->GetArguments(arguments, sizeof arguments), S_OK);
    EXPECT_EQ(std::string(arguments), c.arguments);
    char shortArguments[4] = {};
    link->GetArguments(shortArguments, sizeof shortArguments);
    EXPECT_EQ(std::string(shortArguments), c.arguments.substr(0, 3));
    if (access("/usr/bin/lnkinfo", X_OK) != 0) GTEST_SKIP() << "lnkinfo is not installed (package liblnk-utils)";
    auto run = pel::testing::RunCaptured({"/usr/bin/lnkinfo", file}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err;
    auto theirs = Field(run.out, "Command line arguments");
    ASSERT_TRUE(theirs) << run.out;
    EXPECT_EQ(pel::cp932::ToUtf8(arguments).value_or("?"), *theirs) << run.out;
    if (!c.path.empty()) {
      EXPECT_EQ(pel::cp932::ToUtf8(c.path).value_or("?"), Field(run.out, "Local path").value_or("")) << run.out;
    }
  }
}

TEST(ShellLink, BadFilesAreRefused) {
  pel::testing::ScratchDir dir;
  pel::com::ShellLinkFields f;
  f.arguments = "args";
  const std::string good = pel::com::WriteShellLink(f);
  ASSERT_TRUE(pel::com::ParseShellLink(good));
  EXPECT_EQ(pel::com::ParseShellLink(good)->arguments, "args");
  EXPECT_FALSE(pel::com::ParseShellLink(good.substr(0, good.size() - 8)));  // the string cut short
  EXPECT_FALSE(pel::com::ParseShellLink(good.substr(0, 40)));
  std::string clsid = good;
  clsid[5] = 'x';
  EXPECT_FALSE(pel::com::ParseShellLink(clsid));
  pel::testing::WriteFile(dir.path() + "/bad.lnk", "not a link");
  ComPtr<IPersistFile> persist;
  ASSERT_EQ(pel::com::CreateShellLink(IID_IPersistFile, persist.OutVoid()), S_OK);
  auto wide = pel::cp932::ToUtf16(dir.path() + "/bad.lnk");
  EXPECT_EQ(persist->Load(wide->c_str(), 0), E_FAIL);
  wide = pel::cp932::ToUtf16(dir.path() + "/missing.lnk");
  EXPECT_NE(persist->Load(wide->c_str(), 0), S_OK);
}
