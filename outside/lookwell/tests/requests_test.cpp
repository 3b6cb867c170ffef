// The viewer's readers of what other programs hand it: the command line a control builds for a
// script window, the collector's "-a", and the items of the channel's requests.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "lookwell/requests.h"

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
  for (const char* args : {"-x", "relative.html", "-a"}) {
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

}  // namespace
