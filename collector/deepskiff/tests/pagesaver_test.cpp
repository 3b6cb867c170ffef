// The page saver over cache files made by the test: names, folders, write modes, the stripped
// head, the marker, and the spool that a URL can never leave.
#include <gtest/gtest.h>

#include "pagesaver.h"
#include "support.h"
#include "win32/confined.h"

using namespace deepskiff;
using namespace deepskiff_test;

namespace {

class Saver : public ::testing::Test {
 protected:
  void SetUp() override {
    spool_ = dir_.path() + "/spool";
    cache_ = dir_.path() + "/cache";
    mkdir(spool_.c_str(), 0700);
    mkdir(cache_.c_str(), 0700);
  }
  // Saves `data` as the cached copy of url; the result text.
  std::string Save(const std::string& url, const std::string& data, int mode, bool folders, bool marker, int* ok) {
    pel::testing::WriteFile(cache_ + "/QCH00001.htm", data);
    CCachePageSaver saver;
    saver.InitPageSaver(spool_, nullptr, mode, folders, false);
    std::string result;
    *ok = saver.SaveCachedPage(url, cache_, cache_ + "/QCH00001.htm", &result, marker);
    return result;
  }
  pel::testing::ScratchDir dir_;
  std::string spool_, cache_;
};

}  // namespace

TEST_F(Saver, NamesFoldersModesAndHead) {
  int ok = 0;
  std::string r = Save("http://h:81/a/b/", "HTTP/1.0 200 OK\r\nX: y\r\n\r\n<html>body", 2, true, true, &ok);
  ASSERT_EQ(ok, 1) << r;
  EXPECT_EQ(r, spool_ + "/h_81/a/b/index$.html");
  EXPECT_EQ(pel::testing::ReadFile(r), "<SKIFFBASE HREF=\"http://h:81/a/b/\"><html>body");
  // A head without an empty line in a short block, or no head at all: copied whole.
  r = Save("http://h/raw.txt", "HTTP/1.0 200 OK\r\nno end", 2, false, false, &ok);
  EXPECT_EQ(pel::testing::ReadFile(r), "HTTP/1.0 200 OK\r\nno end");
  // A head longer than one block.
  std::string longHead = "http/1.1 200 OK\r\n" + std::string(3000, 'h') + "\n\r\r\nDATA";
  r = Save("http://h/long.txt", longHead, 2, false, false, &ok);
  EXPECT_EQ(pel::testing::ReadFile(r), "DATA");
  // Numbered names: index$(1.html, then (2; a name without a dot.
  Save("http://h/", "1", 1, false, false, &ok);
  r = Save("http://h/", "2", 1, false, false, &ok);
  EXPECT_EQ(r, spool_ + "/index$(1.html");
  r = Save("http://h/", "3", 1, false, false, &ok);
  EXPECT_EQ(r, spool_ + "/index$(2.html");
  Save("http://h/README", "a", 1, false, false, &ok);
  Save("http://h/README", "b", 1, false, false, &ok);
  r = Save("http://h/README", "c", 1, false, false, &ok);
  EXPECT_EQ(r, spool_ + "/README(2");
  // Question marks and colons become underscores.
  r = Save("http://h:8080/cgi?x=1:2", "q", 2, true, false, &ok);
  EXPECT_EQ(r, spool_ + "/h_8080/cgi_x=1_2");
  // Modes outside 1 to 3 and a missing cache file.
  r = Save("http://h/x.html", "x", 5, false, false, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, "No filename error.");
  CCachePageSaver saver;
  saver.InitPageSaver(spool_, nullptr, 2, false, false);
  EXPECT_FALSE(saver.SaveCachedPage("http://h/y.html", cache_, "QCH99999.htm", &r, false));
  EXPECT_EQ(r, "File open error:");

  std::string n = "a.b.html";
  CCachePageSaver::NextFreeName(n);
  EXPECT_EQ(n, "a.b(1.html");
  CCachePageSaver::NextFreeName(n);
  CCachePageSaver::NextFreeName(n);
  EXPECT_EQ(n, "a.b(3.html");
}

TEST_F(Saver, PathLimitIs256Characters) {
  int ok = 0;
  size_t room = 256 - (spool_.size() + 1);
  std::string name(room, 'n');
  std::string r = Save("http://h/" + name, "x", 2, false, false, &ok);
  EXPECT_EQ(ok, 1) << r;
  EXPECT_EQ(r.size(), 256u);
  r = Save("http://h/" + name + "m", "x", 2, false, false, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, "No filename error:");
}

TEST_F(Saver, NoUrlLeavesTheSpool) {
  const std::string outside = dir_.path() + "/outside";
  mkdir(outside.c_str(), 0700);
  int ok = 0;
  // Names and folders that would climb: refused as folders (saved at the spool's top) or as names.
  const struct {
    const char* url;
    bool saved;
  } cases[] = {
      {"http://../x.html", true},         {"http://h/../../x2.html", true}, {"http://h/a/..", false},
      {"http://h/a\\..\\..\\y.html", false}, {"http://h/./z.html", true},      {"http://h/a\\b/c.html", true},
  };
  for (const auto& c : cases) {
    std::string r = Save(c.url, "data", 2, true, false, &ok);
    EXPECT_EQ(ok == 1, c.saved) << c.url << " " << r;
    if (ok) {
      EXPECT_EQ(r.rfind(spool_ + "/", 0), 0u) << r;
    }
  }
  // A link in the spool, as a folder or as the page itself, is not followed.
  mkdir((spool_ + "/h").c_str(), 0700);
  ASSERT_EQ(symlink(outside.c_str(), (spool_ + "/h/link").c_str()), 0);
  std::string r = Save("http://h/link/p.html", "data", 2, true, false, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(r, spool_ + "/p.html");
  ASSERT_EQ(symlink((outside + "/victim").c_str(), (spool_ + "/h/page.html").c_str()), 0);
  r = Save("http://h/page.html", "data", 2, true, false, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(r, "File open error.");
  EXPECT_EQ(access(outside.c_str(), F_OK), 0);
  auto listing = pel::testing::RunCaptured({"/usr/bin/find", outside, "-mindepth", "1"}, dir_.path());
  EXPECT_EQ(listing.out, "");
}
