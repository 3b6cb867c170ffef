// Real pages through the parser thread: the HTML of the Python documentation and Japanese
// manual pages rendered by groff, each in the stream whole and fed in blocks.
#include <gtest/gtest.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Takes every `every`-th match in path order: with `every` 12 and 30 matches it picks indexes 0,
// 12 and 24. A missing or unreadable folder sets `ec` instead of throwing, so the result is empty
// and the tests skip.
std::vector<std::string> Sample(const char* folder, const char* suffix, size_t every) {
  std::vector<std::string> all;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::string p = it->path().string();
    // The length test comes first because the subtraction is unsigned and would wrap for a path
    // shorter than the suffix.
    if (p.size() > std::strlen(suffix) && p.compare(p.size() - std::strlen(suffix), std::string::npos, suffix) == 0)
      all.push_back(p);
  }
  // Directory iteration has no set order; sorting keeps the picked pages, and the block size each
  // one gets, the same from run to run.
  std::sort(all.begin(), all.end());
  std::vector<std::string> picked;
  for (size_t i = 0; i < all.size(); i += every) picked.push_back(all[i]);
  return picked;
}

// The standard output of a program started with an argument vector.
std::string Output(std::vector<std::string> args) {
  int fd[2];
  if (pipe(fd) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fd[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's own write end has to go before the read loop: a pipe reports its end only when no
  // write end is open, so the loop would otherwise wait forever.
  close(fd[1]);
  std::string out;
  if (rc == 0) {
    char buf[65536];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    // Waiting comes after the pipe is drained, since a child blocked on a full pipe could not
    // exit. The exit status is dropped: callers judge by the text alone, and a failed start gives
    // "" like a silent program.
    waitpid(pid, nullptr, 0);
  }
  close(fd[0]);
  return out;
}

// groff writes Japanese as numeric references: the page as the system holds it is Shift-JIS.
std::string ToShiftJis(const std::string& html) {
  iconv_t cd = iconv_open("CP932", "UTF-32LE");
  std::string out;
  for (size_t i = 0; i < html.size();) {
    if (html.compare(i, 2, "&#") == 0) {
      size_t end = html.find(';', i);
      // Bounds the reference, so that a stray "&#" does not pair with a distant semicolon. For
      // "&#12354;" the distance is 7.
      if (end != std::string::npos && end - i < 10) {
        unsigned long cp = std::strtoul(html.c_str() + i + 2, nullptr, 10);
        char32_t c = static_cast<char32_t>(cp);
        char dst[8];
        char* sp = reinterpret_cast<char*>(&c);
        char* dp = dst;
        size_t sl = 4, dl = sizeof dst;
        // References below 0x80 stay as written, since a decoded "&#60;" would turn text into
        // markup. A hexadecimal reference reads as 0 here and stays too, as does a character CP932
        // lacks. 12354 becomes the bytes 82 A0.
        if (cp >= 0x80 && cd != reinterpret_cast<iconv_t>(-1) && iconv(cd, &sp, &sl, &dp, &dl) != static_cast<size_t>(-1)) {
          out.append(dst, static_cast<size_t>(dp - dst));
          i = end + 1;
          continue;
        }
      }
    }
    out += html[i++];
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

void ExpectParses(const std::string& page, size_t block, const std::string& name) {
  RecordingSink whole;
  std::string expected = ParseNow(page, whole);
  EXPECT_EQ(whole.ends.load(), 1) << name;
  RecordingSink fed;
  EXPECT_EQ(ParseThreaded(page, block, fed), expected) << name << " in blocks of " << block;
  EXPECT_EQ(fed.GetEndReason(), 1) << name;
  size_t texts = 0;
  for (const SeenNode& n : fed.nodes) texts += n.kind == HTM_KIND_TEXT;
  // Two empty results would compare equal above, so the page must also have given some text.
  EXPECT_GT(texts, 0u) << name;
}

}  // namespace

TEST(HtmSmoke, PythonDocumentationPages) {
  auto pages = Sample("/usr/share/doc/python3-doc/html", ".html", 12);
  if (pages.empty()) GTEST_SKIP() << "python3-doc is not installed (scripts/setup installs it)";
  size_t block = 1;
  for (const std::string& path : pages) {
    std::ifstream f(path, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ExpectParses(page, block, path);
    // Varies the block size from page to page: 1, 8, 57, 400, 2801, 4599. The added 1 keeps it
    // above zero, with which ParseThreaded would never advance.
    block = block * 7 % 5003 + 1;
  }
}

TEST(HtmSmoke, JapaneseManualPagesFromGroff) {
  auto pages = Sample("/usr/share/man/ja/man1", ".gz", 40);
  // The first page doubles as a probe for the tools; once it renders, an empty later page is a
  // failure and not a skip.
  if (pages.empty() || Output({"man", "-Thtml", "-l", pages[0]}).empty())
    GTEST_SKIP() << "manpages-ja or groff is not installed (scripts/setup installs them)";
  size_t block = 3;
  for (const std::string& path : pages) {
    std::string page = ToShiftJis(Output({"man", "-Thtml", "-l", path}));
    ASSERT_FALSE(page.empty()) << path;
    ExpectParses(page, block, path);
    block = block * 5 % 997 + 1;
  }
}

TEST(HtmSmoke, HtmlDumpPrintsTheSameNodesForEveryBlockSize) {
  const std::string tool = std::string(PEL_BIN_DIR) + "/html-dump";
  const std::string page = std::string(PEL_TEST_DATA_DIR) + "/mixed.html";
  const std::string whole = Output({tool, "-b", "100000", page});
  ASSERT_NE(whole.find("kind=8002 char=00000013 block=00000000 \"bold \""), std::string::npos) << whole;
  // 0xA9 is a half-width katakana in CP932, shown in UTF-8.
  EXPECT_NE(whole.find("kind=8002 char=00000803 block=00000000 \"\xEF\xBD\xA9\""), std::string::npos) << whole;
  // The expected ending is 12 characters long. The ASSERT above has already stopped on an empty
  // dump, so the subtraction cannot wrap.
  EXPECT_EQ(whole.substr(whole.size() - 12), "FoundEOF(1)\n");
  for (const char* block : {"1", "2", "3", "7", "61", "4096"})
    EXPECT_EQ(Output({tool, "-b", block, page}), whole) << "block " << block;
  // An empty page: the end of the data, once.
  EXPECT_EQ(Output({tool, "/dev/null"}), "FoundEOF(1)\n");
}
