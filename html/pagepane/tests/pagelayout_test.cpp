// page-layout as a user runs it: a Japanese page through the parser, placed and laid out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string RunTool(const std::string& args, int* status) {
  const std::string command = std::string(PEL_BIN_DIR) + "/page-layout " + args;
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

TEST(PageLayoutTool, JapanesePageInOrder) {
  int status = -1;
  const std::string out = RunTool(std::string(PEL_TEST_DATA_DIR) + "/pages/japanese.html 8000", &status);
  EXPECT_EQ(status, 0);
  // The heading, the wrapped paragraph, the rule on its own line, the markers before their
  // items, a rule right after a break without a second line feed, the no-break run.
  // The sources are built in CP932; the tool writes UTF-8.
  const char8_t* expected[] = {
      u8"|見出し<10>|",
      // Measured in the proportional face, the layer's own widths: 7231 units up to "Latin "
      // and 7847 with "text", against the 7400 between the margins.
      u8"|これは日本語のテキストです。漢字とかなとLatin |",
      u8"|textが混ざっています。これは長い行なので折り返|",
      u8"|されるはずです。 <10>|\n   5 pos 67 items 1 top 2558 height 166 |<12>|",
      u8"|● 一つ目<10>|", u8"|● 二つ目<10>|", u8"|1. first<10>|", u8"|2. second<10>|",
      u8"|after list<10>|\n  15 pos 114 items 1 top 6693 height 166 |<12>|",
      u8"|<2>no break here please<3> tail<11>|",
      u8"|end |",
  };
  size_t at = 0;
  for (const char8_t* u : expected) {
    const char* e = reinterpret_cast<const char*>(u);
    const size_t found = out.find(e, at);
    ASSERT_NE(found, std::string::npos) << e << "\n" << out;
    at = found;
  }
  EXPECT_EQ(out.find("(cut)"), std::string::npos);
}

TEST(PageLayoutTool, AUtf8PageIsConvertedFirst) {
  char path[] = "/tmp/page-layout-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const char8_t page[] = u8"<p>日本語のページ ünï</p>";
  ASSERT_EQ(write(fd, page, sizeof page - 1), ssize_t(sizeof page - 1));
  close(fd);
  int status = -1;
  const std::string out = RunTool(std::string("-u ") + path + " 8000", &status);
  std::remove(path);
  EXPECT_EQ(status, 0);
  // Characters without a Shift-JIS form become "?".
  EXPECT_NE(out.find(reinterpret_cast<const char*>(u8"|日本語のページ ?n?|")), std::string::npos) << out;
}

struct Box {
  int left, top, right, bottom;
};

// Floats of a page in a few widths: no two floats overlap, every line beside a float keeps its
// text span clear of it, and a line beside no float spans the whole width.
TEST(PageLayoutTool, TextFlowsAroundLeftAndRightFloatsAndAFloatWithoutRoomGoesBelow) {
  for (const char* page : {"floats.html", "crowd.html"})
    for (int width : {8000, 12000, 20000}) {
      int status = -1;
      const std::string out =
          RunTool(std::string("-u ") + PEL_TEST_DATA_DIR + "/pages/" + page + " " + std::to_string(width), &status);
      ASSERT_EQ(status, 0) << page;
      std::vector<Box> floats;
      std::vector<std::pair<int, int>> spans;
      std::vector<Box> lines;
      std::istringstream in(out);
      for (std::string row; std::getline(in, row);) {
        Box b{};
        int id = 0, at = 0, n = 0, pos = 0, items = 0, top = 0, height = 0, l = 0, r = 0;
        if (std::sscanf(row.c_str(), "object %d at %d: %d,%d-%d,%d", &id, &at, &b.left, &b.top, &b.right, &b.bottom) == 6)
          floats.push_back(b);
        else if (std::sscanf(row.c_str(), "span %d %d-%d", &n, &l, &r) == 3)
          spans.emplace_back(l, r);
        else if (std::sscanf(row.c_str(), "%d pos %d items %d top %d height %d", &n, &pos, &items, &top, &height) == 5)
          lines.push_back({0, top, 0, top + height});
      }
      ASSERT_EQ(floats.size(), page == std::string("crowd.html") ? 3u : 2u) << out;
      ASSERT_EQ(spans.size(), lines.size());
      for (size_t i = 0; i < floats.size(); ++i)
        for (size_t k = i + 1; k < floats.size(); ++k) {
          const Box& a = floats[i];
          const Box& b = floats[k];
          EXPECT_FALSE(a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom)
              << page << " " << width << " floats " << i << " and " << k << "\n" << out;
        }
      int beside = 0;
      for (size_t n = 0; n + 1 < lines.size(); ++n) {
        bool near = false;
        for (const Box& f : floats) {
          if (!(f.top < lines[n].bottom && lines[n].top < f.bottom)) continue;
          near = true;
          EXPECT_FALSE(spans[n].first < f.right && f.left < spans[n].second) << page << " " << width << " line " << n;
        }
        beside += near;
        if (!near) {
          EXPECT_EQ(spans[n].first, 0) << page << " " << width << " line " << n;
        }
      }
      EXPECT_GT(beside, 1) << page;
    }
  // The crowded page at 8000: the third float finds no room beside the first two and stands
  // below the first.
  int status = -1;
  const std::string out = RunTool(std::string("-u ") + PEL_TEST_DATA_DIR + "/pages/crowd.html 8000", &status);
  EXPECT_NE(out.find("object 2 at 1: 0,0-3120,1560"), std::string::npos) << out;
  EXPECT_NE(out.find("object 4 at 3: 0,1560-3120,2600"), std::string::npos) << out;
}

TEST(PageLayoutTool, BadArguments) {
  int status = 0;
  RunTool("/nonexistent/page.html 2>/dev/null", &status);
  EXPECT_NE(status, 0);
  status = 0;
  RunTool(std::string(PEL_TEST_DATA_DIR) + "/pages/japanese.html 0 2>/dev/null", &status);
  EXPECT_NE(status, 0);
}

}  // namespace
