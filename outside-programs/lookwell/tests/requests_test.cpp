// The viewer's readers of what other programs hand it: the command line a control builds for a
// script window, the collector's "-a", and the items of the channel's requests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "lookwell/requests.h"
#include "pel/testing.h"

namespace {

TEST(CommandLine, ScriptWindowsCollectorAndRefusals) {
  lookwell::CommandLine line;
  std::string error;
  ASSERT_TRUE(lookwell::ParseCommandLine({"/plpl/0000000A:0000000B:main", "/s", "-nf", "-nt", "-nj", "-w/300",
                                          "-h/219", "-t/main", "http://h/p.html"},
                                         &line, &error))
      << error;
  EXPECT_TRUE(line.scripted);
  EXPECT_EQ(line.scriptInit, "0000000A:0000000B:main");
  EXPECT_EQ(line.url, "http://h/p.html");
  EXPECT_EQ(line.target, "main");
  EXPECT_EQ(line.width, 300);
  EXPECT_EQ(line.height, 219);
  EXPECT_EQ(line.features, (std::vector<std::string>{"-nf", "-nt", "-nj"}));

  ASSERT_TRUE(lookwell::ParseCommandLine({"/plpl/0000000A:0000000B:", "/s", "-n"}, &line, &error));
  EXPECT_TRUE(line.url.empty());
  ASSERT_TRUE(lookwell::ParseCommandLine({"-a", "file:///tmp/a b.html"}, &line, &error));
  EXPECT_EQ(line.url, "file:///tmp/a b.html");
  EXPECT_FALSE(line.scripted);
  ASSERT_TRUE(lookwell::ParseCommandLine({}, &line, &error));

  const std::vector<std::vector<std::string>> refused = {
      {"-a"}, {"-x"}, {"-w/0"}, {"-w/abc"}, {"-h/99999"}, {"page.html", "http://b/"}, {"http://a/", "http://b/"},
      {"-n", "http://a/"}, {"http://a/\r\nX"}, {"-a", "-nf"}, {std::string(5000, 'a')},
  };
  for (const auto& words : refused) EXPECT_FALSE(lookwell::ParseCommandLine(words, &line, &error)) << words[0];

  // A path is a page on disk, below the current folder when it is relative.
  const struct {
    const char* word;
    const char* url;
  } paths[] = {
      {"page.html", "file:///work/docs/page.html"},
      {"sub/../a b.html", "file:///work/docs/sub/../a b.html"},
      {"/usr/share/doc/x.html", "file:///usr/share/doc/x.html"},
      {"/tmp/100%#1?.html", "file:///tmp/100%25%231%3F.html"},
      {"C:\\pages\\a.htm", "file:///C:/pages/a.htm"},
  };
  for (const auto& p : paths) {
    ASSERT_TRUE(lookwell::ParseCommandLine({p.word}, &line, &error, "/work/docs")) << p.word << ": " << error;
    EXPECT_EQ(line.url, p.url);
  }
}

TEST(ChannelItems, OpenUrlAndWindowIds) {
  lookwell::OpenUrl open;
  ASSERT_TRUE(lookwell::ParseOpenUrl("\"http://a/b?c=d,e\",,-1,0,,,,", &open));
  EXPECT_EQ(open.url, "http://a/b?c=d,e");
  EXPECT_EQ(open.windowId, -1);
  ASSERT_TRUE(lookwell::ParseOpenUrl("\"ftp://a/\",,17,0", &open));
  EXPECT_EQ(open.windowId, 17);
  ASSERT_TRUE(lookwell::ParseOpenUrl("\"ftp://a/\"", &open));
  EXPECT_EQ(open.windowId, -1);
  ASSERT_TRUE(lookwell::ParseOpenUrl("\"ftp://a/\",,4294967295,0", &open));
  EXPECT_EQ(open.windowId, -1);
  for (const char* bad : {"", "\"", "http://a/", "\"http://a/", "\"-x:y\",,-1", "\"a/b\",,-1", "\"http://a/\"x",
                          "\"http://a/\",,12x,0", "\"http://a/\",,99999999999,0", "\"http://a/\x01\",,-1"})
    EXPECT_FALSE(lookwell::ParseOpenUrl(bad, &open)) << bad;

  int32_t id = 0;
  ASSERT_TRUE(lookwell::ParseWindowId("-1,0", &id));
  EXPECT_EQ(id, -1);
  ASSERT_TRUE(lookwell::ParseWindowId("123", &id));
  EXPECT_EQ(id, 123);
  for (const char* bad : {"", ",", "-", "1 2", "abc", "123456789012"}) EXPECT_FALSE(lookwell::ParseWindowId(bad, &id)) << bad;
}

TEST(ChannelAnswers, Shapes) {
  EXPECT_EQ(lookwell::IdAnswer(-1), std::string("\xFF\xFF\xFF\xFF", 4));
  EXPECT_EQ(lookwell::WindowListAnswer({1, 0x01020304}), std::string("\x01\0\0\0\x04\x03\x02\x01\0\0\0\0", 12));
  EXPECT_EQ(lookwell::WindowInfoAnswer("http://a/", "T \"q\""), "\"http://a/\",\"T \\\"q\\\"\"");
}

// The program itself: a command line it cannot take ends it at once with a reason.
TEST(Program, RefusesABadCommandLineWithAReason) {
  for (const char* args : {"-x", "page.html http://b/", "-a"}) {
    const std::string command = std::string(PEL_BIN_DIR) + "/lookwell " + args + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
    const int status = pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
    EXPECT_EQ(out.rfind("lookwell: ", 0), 0u) << out;
  }
}

// Starts the viewer in `dir` on `args`, its standard error into dir/err, and ends it once its
// trace holds `until` (or after 30 s), and `picture` (when given) has been written whole; the
// trace.
std::string RunViewer(const pel::testing::ScratchDir& dir, const std::vector<std::string>& args, const std::string& until,
                      const std::string& picture = "") {
  const std::string trace = dir / "trace";
  const pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    const int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    setenv("LOOKWELL_TRACE", trace.c_str(), 1);
    setenv("PELLUCRANE_HEADLESS", "1", 1);  // no display: nobody answers a box
    const std::string program = std::string(PEL_BIN_DIR) + "/lookwell";
    std::vector<char*> argv{const_cast<char*>("lookwell")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  auto traced = [&] { return access(trace.c_str(), F_OK) == 0 ? pel::testing::ReadFile(trace) : std::string(); };
  // A picture is whole once it ends with its end chunk.
  auto whole = [&] {
    if (picture.empty()) return true;
    if (access(picture.c_str(), F_OK) != 0) return false;
    const std::string png = pel::testing::ReadFile(picture);
    return png.size() > 12 && png.compare(png.size() - 8, 4, "IEND") == 0;
  };
  for (int i = 0; i < 600 && (traced().find(until) == std::string::npos || !whole()); ++i) usleep(50000);
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  return traced();
}

// A person's road: a page on disk named by its path, whose scripts fail and alert with nobody
// at a screen, that follows a link to a second page by itself. The caption shows each page's
// title in turn; the boxes the scripts ask for are answered and logged, so the pages finish; the
// window is as tall as asked, taller than the screen.
TEST(Program, PagesOnDiskScriptsAndCaptions) {
  pel::testing::ScratchDir dir("lookwell");
  pel::testing::WriteFile(dir / "first.html",
                          "<!DOCTYPE html>\n<html><head><title>First page</title>"
                          "<meta http-equiv=\"refresh\" content=\"1; url=second.html\"></head>"
                          "<body><script>nosuch();</script><script>alert('hello');</script><p>one</p></body></html>\n");
  pel::testing::WriteFile(dir / "second.html",
                          "<html><head><title>Second page</title></head><body><p>two</p></body></html>\n");
  // The picture taken when the second page finished (the window's id is its first).
  const std::string picture = dir / "trace-1.png";
  const std::string lines = RunViewer(dir, {"-h/1300", "first.html"}, "finish 0\ncaption Second page - Lookwell", picture);
  const size_t first = lines.find("caption First page - Lookwell"), second = lines.find("caption Second page - Lookwell");
  ASSERT_NE(second, std::string::npos) << lines;
  EXPECT_LT(first, second) << lines;
  // The script's error and its alert went to the event log, each with what the box would say.
  const std::string log = pel::testing::ReadFile(std::string(getenv("PELLUCRANE_HOME")) + "/eventlog/application.log");
  EXPECT_NE(log.find("JavaScript \xE3\x82\xA8\xE3\x83\xA9\xE3\x83\xBC"), std::string::npos) << log;  // エラー
  EXPECT_NE(log.find("nosuch"), std::string::npos) << log;
  EXPECT_NE(log.find("hello"), std::string::npos) << log;
  // The picture of the finished page: as tall as the command line asked.
  const std::string head = pel::testing::ReadFile(picture).substr(0, 24);
  ASSERT_EQ(head.size(), 24u);
  const uint32_t height = uint32_t(uint8_t(head[20])) << 24 | uint32_t(uint8_t(head[21])) << 16 |
                          uint32_t(uint8_t(head[22])) << 8 | uint8_t(head[23]);
  EXPECT_EQ(height, 1300u);
}

// A path that names nothing: the caption and standard error say so.
TEST(Program, APageThatCannotBeShownIsSaid) {
  pel::testing::ScratchDir dir("lookwell");
  const std::string url = "file://" + dir.path() + "/none.html";
  const std::string lines = RunViewer(dir, {"none.html"}, "caption " + url + " - Lookwell");
  EXPECT_NE(lines.find("caption " + url + " - Lookwell"), std::string::npos) << lines;
  const std::string err = pel::testing::ReadFile(dir / "err");
  EXPECT_NE(err.find("lookwell: " + url + " "), std::string::npos) << err;
}

}  // namespace
