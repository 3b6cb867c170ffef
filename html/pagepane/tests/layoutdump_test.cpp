// layout-dump as a user runs it: the synthetic pages of tests/data/layout laid out and hit.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "measure.h"

extern char** environ;

namespace {

// Runs the tool on one description; its standard output.
std::string Dump(const std::string& page, int* status) {
  char out[] = "/tmp/layout-dump-XXXXXX";
  int fd = mkstemp(out);
  if (fd < 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd, 1);
  const std::string tool = std::string(PEL_BIN_DIR) + "/layout-dump";
  const std::string path = std::string(PEL_TEST_DATA_DIR) + "/layout/" + page;
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(path.c_str()), nullptr};
  pid_t pid = 0;
  *status = -1;
  if (posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv, environ) == 0) waitpid(pid, status, 0);
  posix_spawn_file_actions_destroy(&actions);
  close(fd);
  std::ifstream in(out);
  std::stringstream ss;
  ss << in.rdbuf();
  std::remove(out);
  return ss.str();
}

// The face of the synthetic pages' text: style record 0, proportional.
constexpr const char* kFace = "ＭＳ Ｐゴシック";

// The number after the first `key` that follows `from`; -1 when there is none.
long NumberAfter(const std::string& text, const std::string& from, const std::string& key) {
  size_t at = text.find(from);
  if (at == std::string::npos || (at = text.find(key, at)) == std::string::npos) return -1;
  return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}

size_t MostItems(const std::string& text) {
  size_t most = 0, at = 0;
  while ((at = text.find(" items ", at)) != std::string::npos) {
    at += 7;
    most = std::max<size_t>(most, std::strtoul(text.c_str() + at, nullptr, 10));
  }
  return most;
}

TEST(HtmLayoutDump, FlowCasesOfASyntheticPage) {
  int status = 0;
  const std::string out = Dump("page.txt", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("fontheight -2: 225\n"), std::string::npos) << out.substr(0, 200);
  // The tab from the end of "x" to 1412; "x" as wide as the layer draws it.
  EXPECT_NE(out.find("    item 1 U+0009 pos 2 x 97 w 1315 h 0 +0\n    item 2 U+0079 pos 3 x 1412"), std::string::npos);
  EXPECT_EQ(NumberAfter(out, "item 0 U+0078 pos 1", " w "), PixelTextWidth(kFace, "x", 200));
  // Half of 4000 units.
  EXPECT_NE(out.find("item 0 U+000C pos 5 x 0 w 2000 h 40 +0"), std::string::npos);
  EXPECT_EQ(MostItems(out), 501u);
  EXPECT_NE(out.find("hit 250 200: block 0 (root) line 0 pos 1 unit U+0078"), std::string::npos);
  EXPECT_NE(out.find("hit 250 199: none"), std::string::npos);
  // The float covers the first line of the narrow block: 10 units, the next line below it.
  EXPECT_NE(out.find("  line 0 pos 1 items 1 limits 4400..4410 "), std::string::npos);
  // Seven "abc" and an ideographic space fit the line.
  EXPECT_NE(out.find("  line 1 pos 2 items 28 limits 0..4400 content 0..4400 width 4326 min 368 natural 4326 top 700 "),
            std::string::npos);
  // Too short, then widened.
  EXPECT_NE(out.find("inner (0,0,4400,1500) lines 4 incomplete 1"), std::string::npos);
  EXPECT_NE(out.find("inner (0,0,4400,-) lines 7 incomplete 0"), std::string::npos);
}

TEST(HtmLayoutDump, TablesOfASyntheticPage) {
  int status = 0;
  const std::string out = Dump("tables.txt", &status);
  ASSERT_EQ(status, 0) << out;
  EXPECT_NE(out.find("table T: mode 2 width 15771 "), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("  column 0 min 9134 max 9134 used 9134\n  column 1 min 6532 max 6532 used 6532\n"),
            std::string::npos);
  EXPECT_EQ(NumberAfter(out, "block 3 ?", "widest "), PixelTextWidth(kFace, "gamma", 300));
  // V's columns: the widest of their letters ("b" and "d") and the cells' padding.
  EXPECT_NE(out.find("table V: mode 3 width 857 size 846x1930 pixels 32x73 rows 3 columns 2"), std::string::npos);
  EXPECT_NE(out.find("  column 0 min 376 max 376 used 376\n"), std::string::npos);
  EXPECT_EQ(376 - 156, PixelTextWidth(kFace, "d", 353));
  EXPECT_EQ(376 - 156, PixelTextWidth(kFace, "b", 353));
  EXPECT_NE(out.find("  cell 0,1 span 1x1 at 449,78 px 17,3 outer 324x545 content 493 offset 0 block 6 \"a\""),
            std::string::npos);
  EXPECT_NE(out.find("table E: not laid out, no block in the page"), std::string::npos);
  EXPECT_NE(out.find("hit 400 400: block 2 (?) line 0 pos 1 unit U+0061"), std::string::npos);
  EXPECT_NE(out.find("hit 400 950: block 4 (?) line 0 pos 1 unit U+0061"), std::string::npos);
  EXPECT_NE(out.find("hit 750 1700: block 6 (?) line 0 pos 1 unit U+0061"), std::string::npos);
}

TEST(HtmLayoutDump, NestedTablesCaptionsAndTextBoxes) {
  int status = 0;
  const std::string out = Dump("nested.txt", &status);
  ASSERT_EQ(status, 0) << out;
  // The nested table is as wide as the cell's content and keeps each cell on one line.
  EXPECT_NE(out.find("table M: mode 3 width 3491 size 3491x713 "), std::string::npos) << out.substr(0, 600);
  EXPECT_NE(out.find("outer (1322,104,4865,957) placed (1522,346,5065,1199) inner (0,0,3491,801) lines 1 "),
            std::string::npos);
  EXPECT_NE(out.find("block 5 ? kind 0 parent 4 outer (104,104,2770,597) placed (1652,518,4318,1011) inner (0,0,2614,441) lines 1 "),
            std::string::npos);
  // Latin words and their spaces are one alphanumeric run: no Japanese spacing inside.
  EXPECT_EQ(NumberAfter(out, "block 5 ?", "widest "), PixelTextWidth(kFace, "aaaa bbbb cccc", 353));
  EXPECT_EQ(NumberAfter(out, "block 9 ?", "widest "), PixelTextWidth(kFace, "below", 353));
  // The caption block: the table's width, twice its hspace and one unit, inside the margins.
  EXPECT_NE(out.find("  caption block 8 outer (0,0,1348,545) margins (52,52,52,52)\n"), std::string::npos);
  // The text box measured and laid out at the width the table's own width leaves.
  EXPECT_NE(out.find("block 12 BOX kind 2 parent 11 outer (0,42,9596,483) "), std::string::npos);
  EXPECT_NE(out.find("hit 2000 700: block 5 (?) line 0 pos 2 unit U+0061"), std::string::npos);
  EXPECT_NE(out.find("hit 400 1500: block 8 (C.caption) line 0 pos 1 unit U+0063"), std::string::npos);
  EXPECT_NE(out.find("hit 1000 3100: block 12 (BOX) line 0 pos 4 unit U+0064"), std::string::npos);
}

TEST(HtmLayoutDump, ABadDescriptionIsAnError) {
  int status = 0;
  Dump("../mixed.html", &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

}  // namespace
