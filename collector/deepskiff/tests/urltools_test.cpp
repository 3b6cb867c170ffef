// The engine's URL rules and its tag scanner, by tables of cases.
#include <gtest/gtest.h>

#include "tagscanner.h"
#include "urltools.h"

using namespace deepskiff;

TEST(Urls, Normalize) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"  http://h/a/b/../../c.html#frag  ", "http://h/c.html"},
      {"http://h/a/../../../x", "http://h/x"},
      {"http://h/a/./b/./c", "http://h/a/b/c"},
      {"http://h//a///b", "http://h/a/b"},
      {"http://h/cgi?u=http://x//y", "http://h/cgi?u=http://x/y"},
      {"http://h/a?x=1&amp;y=&lt;2&gt;&quot;", "http://h/a?x=1&y=<2>\""},
      {"file:///tmp//x", "file:///tmp//x"},
      {"http://h/p#a#b", "http://h/p#a"},
  };
  for (const auto& c : cases) EXPECT_EQ(NormalizeUrl(c.in), c.out) << c.in;
  // A long text with "&" is decoded whole, never past its end.
  std::string longUrl = "http://h/" + std::string(9000, 'a') + "&amp;";
  EXPECT_EQ(NormalizeUrl(longUrl), "http://h/" + std::string(9000, 'a') + "&");
}

TEST(Urls, SitesAndFolders) {
  EXPECT_FALSE(IsSameSite("http://a.com", "http://a.com.evil.net/x"));
  EXPECT_FALSE(IsSameSite("http://a.com/", "http://a.com:81/x"));
  EXPECT_FALSE(IsSameSite("http://a.com/", "ftp://a.com/x"));
  EXPECT_FALSE(IsSameSite("a.com", "a.com/x"));
  EXPECT_TRUE(IsSameSite("http://A.com/p/q.html", "http://a.com:80/r"));
  EXPECT_TRUE(IsSameSite("http://u@a.com:8080/", "http://a.com:8080"));
  EXPECT_TRUE(IsUnderPage("http://h/a/b.html", "http://h/a/c/d.html"));
  EXPECT_FALSE(IsUnderPage("http://h/a/b.html", "http://h/x.html"));
  EXPECT_FALSE(IsUnderPage("http://h/a/", "http://h/a/"));
  EXPECT_TRUE(IsUnderPage("http://h/a", "http://h/a/b"));
  EXPECT_TRUE(IsAcceptedScheme("gopher://h/"));
  EXPECT_FALSE(IsAcceptedScheme("file:///etc/passwd"));
  EXPECT_TRUE(IsFetchableUrl("file:///x"));
  EXPECT_FALSE(IsFetchableUrl("HTTP://h/"));
  EXPECT_EQ(ExtractMetaRefreshUrl("5; URL=Next.html"), "next.html");
  EXPECT_EQ(ExtractMetaRefreshUrl("0;url='a b.html'"), "a b.html");
  EXPECT_EQ(ExtractMetaRefreshUrl("5"), "");
}

namespace {

struct Found {
  std::string value, base;
  int kind;
};

std::vector<Found> Scan(const std::string& page, int kinds, size_t block, std::string* title = nullptr) {
  std::vector<Found> out;
  CTagScanner s(kinds, "http://h/p.html", [&](const std::string& v, const std::string& b, int k) {
    out.push_back({v, b, k});
    return true;
  });
  for (size_t at = 0; at < page.size(); at += block) s.Feed(page.data() + at, std::min(block, page.size() - at));
  if (title) *title = s.Title();
  return out;
}

}  // namespace

TEST(TagScanner, FindsLinksTitleAndBaseInAnyBlocking) {
  const std::string page =
      "<HTML><TITLE>  My\r\n Page </TITLE><BASE HREF=\"http://b/\">"
      "<a name=x href=one.html>1</a><A class='c' HREF = \"two.html\">2</A>"
      "<img alt=\"a > b\" src=pic.gif><IMAGE SRC='i2.gif'><body bgcolor=white background=bg.gif>"
      "<meta http-equiv=refresh content=\"0; url=Meta.html\"><frame src=f.html>"
      "<blockquote href=no.html><abcdefgh href=no2.html><a>plain</a><area href=\"map.html\">"
      "<a href=\"q>r.html\">";
  for (size_t block : {size_t{1}, size_t{7}, size_t{2048}}) {
    std::string title;
    auto found = Scan(page, 31, block, &title);
    EXPECT_EQ(title, "My   Page") << block;  // CR, LF and blank each give a blank
    std::vector<std::string> values;
    for (auto& f : found) values.push_back(f.value + "@" + f.base + "#" + std::to_string(f.kind));
    std::vector<std::string> want = {"one.html@http://b/#1", "two.html@http://b/#1", "i2.gif@http://b/#2",
                                     "bg.gif@http://b/#4",   "meta.html@http://b/#8", "f.html@http://b/#16",
                                     "map.html@http://b/#1", "q@http://b/#1"};
    // The image whose alt holds ">" ends the tag there: its src is not seen.
    EXPECT_EQ(values, want) << block;
  }
  // Only the kinds asked for.
  auto anchors = Scan("<img src=a.gif><a href=b.html>", 1, 64);
  ASSERT_EQ(anchors.size(), 1u);
  EXPECT_EQ(anchors[0].value, "b.html");
}
