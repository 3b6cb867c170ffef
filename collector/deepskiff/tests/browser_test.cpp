// Starting the viewer and the visit-list program: fakes on the search path record the words
// they were given; URLs the viewer may not be handed start nothing.
#include <gtest/gtest.h>

#include <cstdlib>

#include "browser.h"
#include "prompts.h"
#include "support.h"
#include "user/dialogs.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

class Programs : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_ / "bin";
    mkdir(bin_.c_str(), 0700);
    const char* path = std::getenv("PATH");
    saved_ = path ? path : "";
    setenv("PATH", (bin_ + ":" + saved_).c_str(), 1);
    SetPromptHook([this](const std::string& text, UINT) {
      prompts_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    setenv("PATH", saved_.c_str(), 1);
    SetPromptHook(nullptr);
  }
  // A fake program that writes each of its words on a line of `name`.args.
  void Fake(const std::string& name) {
    const std::string path = bin_ + "/" + name;
    pel::testing::WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + dir_ / name + ".args\"\n");
    chmod(path.c_str(), 0700);
  }
  std::string Args(const std::string& name) {
    const std::string f = dir_ / (name + ".args");
    WaitFor([&] { return Exists(f) && !pel::testing::ReadFile(f).empty(); }, 10000);
    return Exists(f) ? pel::testing::ReadFile(f) : std::string();
  }
  pel::testing::ScratchDir dir_;
  std::string bin_, saved_;
  std::vector<std::string> prompts_;
};

}  // namespace

TEST_F(Programs, TheViewerGetsTheUrlAsOneWord) {
  if (!FindOutsideProgram(kViewerProgram).empty()) GTEST_SKIP() << "a real viewer stands beside the tests";
  Fake(kViewerProgram);
  const std::string url = "http://h/a page.html?x=1;touch /tmp/no&y=\"q\"";
  EXPECT_TRUE(OpenInViewer(nullptr, url));
  EXPECT_EQ(Args(kViewerProgram), "-a\n" + url + "\n");
  EXPECT_TRUE(prompts_.empty());
  for (const char* bad : {"javascript:alert(1)", "-a", "mailto:x@y", "http://h/\nx", "ftp:/h"}) {
    EXPECT_FALSE(OpenInViewer(nullptr, bad)) << bad;
  }
  EXPECT_TRUE(IsViewerUrl("FILE:///tmp/x.html"));
  EXPECT_TRUE(IsViewerUrl("gopher://h/1"));
  EXPECT_TRUE(prompts_.empty());
}

TEST_F(Programs, VisitListStartsAndMissingProgramsAreTold) {
  if (!FindOutsideProgram(kVisitListProgram).empty()) GTEST_SKIP() << "a real visit-list program stands beside the tests";
  setenv("PATH", bin_.c_str(), 1);
  EXPECT_FALSE(StartVisitList(nullptr));
  EXPECT_FALSE(OpenInViewer(nullptr, "http://h/"));
  EXPECT_EQ(prompts_, (std::vector<std::string>{"Trailmark を起動できませんでした。", "Lookwell を起動できませんでした。"}));
  // A program in the working folder is not taken.
  char cwd[512];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  ASSERT_EQ(chdir(bin_.c_str()), 0);
  Fake(kVisitListProgram);
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(FindOutsideProgram(kVisitListProgram), "");
  ASSERT_EQ(chdir(cwd), 0);
  setenv("PATH", bin_.c_str(), 1);
  EXPECT_TRUE(StartVisitList(nullptr));
  EXPECT_EQ(Args(kVisitListProgram), "\n");
}

TEST(BrowserWindows, OtherBrowsersHaveNoServer) {
  std::vector<int32_t> ids{1, 2};
  for (const char* service : {"NETSCAPE", "IEXPLORE", "Lookwell"}) {
    EXPECT_EQ(ListBrowserWindows(service, &ids), 0u) << service;
    EXPECT_TRUE(ids.empty());
  }
  EXPECT_EQ(UrlOfWindowInfo("\"http://h/a\",\"Title\""), "http://h/a");
  EXPECT_EQ(UrlOfWindowInfo("no quotes"), "");
  EXPECT_EQ(UrlOfWindowInfo("\"unterminated"), "");
}
