// Raw text as the parser reads it (where XMP ends, its line ends) and the points that anchors
// and fragment names give the view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objectsink.h"
#include "pagepane/htmpaint.h"
#include "quiethost.h"
#include "pagepane/htmrawtext.h"
#include "support.h"

namespace {

TEST(RawText, LineEndsPairOnceAndEveryOtherOneStays) {
  const struct {
    const char *in, *out;
  } cases[] = {
      {"a\r\r\nb", "a\n\nb"},   // CR, then the pair
      {"a\r\n\nb", "a\n\nb"},   // the pair, then LF
      {"a\r\nb\nc\r\nd\n", "a\nb\nc\nd\n"},  // mixed ends all kept
      {"a\n\r\rb", "a\n\nb"},
      {"\r\n\r\n", "\n\n"},
      {"\n\n\r", "\n\n"},
      {"a\rb", "a\nb"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string s = c.in;
    HtmNormalizeLineEnds(s.data());
    EXPECT_STREQ(s.c_str(), c.out) << testing::PrintToString(std::string(c.in));
  }
  HtmNormalizeLineEnds(nullptr);
}

// Only the letters of the end marker are compared, in any case; what follows them is the tag's.
TEST(RawText, XmpEndsAtItsMarkerInAnyLetterCase) {
  ExpectPages({
      {"<xmp>a<b>c</XmP>d", "^T\"a<b>c\"*f T\"d\""},
      {"<XMP>a</xmp>d", "^T\"a\"*f T\"d\""},
      {"<xmp>a</xMpx>d", "^T\"a\"*f T\"d\""},
      {"<xmp>a</xm b>d</xmp>", "^T\"a</xm b>d\"*f"},
      {"<xmp>a</ xmp>d</xmp>", "^T\"a</ xmp>d\"*f"},
      {"<xmp>a\r\r\nb\r\n\nc</xmp>", "^T\"a\n\nb\n\nc\"*f"},
      {"<listing>a\r\nb\nc</LISTING>", "^T\"a\nb\nc\"*f"},
  });
}

// A long raw text comes in pieces; a CR LF pair is one line end wherever the pieces meet.
TEST(RawText, PiecesOfLongRawTextKeepEachLineEndOnce) {
  for (const char* end : {"\r\n", "\n\r", "\r"}) {
    std::string body;
    for (int i = 0; i < 60; ++i) body += std::string(size_t(37 + i), 'x') + end;
    RecordingSink sink;
    ParseNow("<xmp>" + body + "</xmp>", sink);
    std::string joined, expected;
    for (const SeenNode& n : sink.nodes)
      if (n.kind == HTM_KIND_TEXT) joined += n.text;
    for (int i = 0; i < 60; ++i) expected += std::string(size_t(37 + i), 'x') + "\n";
    EXPECT_EQ(joined, expected) << testing::PrintToString(std::string(end));
  }
}

// A page laid out with anchors: the first of a name wins, an unplaced one ends the search,
// and fragment names give the top, or the end only where the caller asks for it.
TEST(FragmentPoints, AnchorsAndSpecialNames) {
  LaidOutPage page;
  ASSERT_TRUE(page.Open("one<br>two<br><a name=here>x</a><br>three<br><a name=here>y</a><a name=Top>z</a><br>four"));
  CHtmBlockStore& s = page.store;
  ASSERT_EQ(s.NamedAnchorCount(), 3u);
  HtmNamedAnchorRecord first, second;
  ASSERT_TRUE(s.ReadNamedAnchor(0, &first));
  ASSERT_TRUE(s.ReadNamedAnchor(1, &second));
  ASSERT_GT(second.y, first.y);
  ASSERT_EQ(first.block, s.Root()) << first.name;
  ASSERT_STREQ(first.name, "here");

  POINT p{-1, -1};
  ASSERT_TRUE(HtmNamedAnchorPoint(s, "here", &p));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const POINT expected = s.PointToView(first.x, first.y);
  EXPECT_EQ(p.x, expected.x);
  EXPECT_EQ(p.y, expected.y);
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "HERE", &p)) << "anchor names compare exactly";
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "none", &p));
  // "Top" is an anchor here, but "TOP" is no anchor: the special name gives the top.
  EXPECT_TRUE(HtmNamedAnchorPoint(s, "Top", &p));
  const POINT top = s.PointToView(0, 0);
  for (const char* name : {"TOP", "top", "Start"}) {
    p = POINT{-1, -1};
    ASSERT_TRUE(HtmFragmentPoint(s, name, false, &p)) << name;
    EXPECT_EQ(p.y, top.y) << name;
  }
  const LONG bottom = s.GetContentSize().cy;
  ASSERT_GT(bottom, expected.y);
  for (const char* name : {"bottom", "END", "urllist"}) {
    EXPECT_FALSE(HtmFragmentPoint(s, name, false, &p)) << name;
    p = POINT{-1, -1};
    ASSERT_TRUE(HtmFragmentPoint(s, name, true, &p)) << name;
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, bottom) << name;
  }
  EXPECT_FALSE(HtmFragmentPoint(s, "middle", true, &p));

  // A first match that was never placed ends the search though a later one was.
  s.AddNamedAnchor("late");
  EXPECT_FALSE(HtmNamedAnchorPoint(s, "late", &p));
  EXPECT_FALSE(HtmNamedAnchorPoint(s, nullptr, &p));
}

// In a shown page without such anchors, a jump to "#bottom" reaches the end and "#TOP" the
// top; an unknown name leaves the page at its top.
TEST(FragmentPoints, TheViewJumpsToThePagesEnds) {
  QuietControlHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 300, 200}));
  CHtmFrameWnd* top = control.GetTopFrame();
  std::string html = "<html><body>";
  for (int i = 0; i < 80; ++i) html += "line " + std::to_string(i) + "<br>";
  html += "</body></html>";
  CHtmPageStream* stream = top->LoadFrameSet("text/html");
  ASSERT_NE(stream, nullptr);
  ASSERT_GT(stream->Write(html.data(), int(html.size())), 0);
  stream->SetEOF();
  MSG m;
  for (const DWORD start = GetTickCount(); !top->m_bLayoutDone && GetTickCount() - start < 15000;)
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    else Sleep(1);
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
  ASSERT_TRUE(top->m_bLayoutDone);
  CHtmPainter* painter = top->Painter();
  ASSERT_TRUE(painter);
  const std::string address = top->m_document.m_strAddress;
  top->GoToName((address + "#bottom").c_str(), "bottom");
  const LONG bottom = painter->m_scroll.y;
  EXPECT_GT(bottom, top->m_document.m_store.GetContentSize().cy / 2);
  top->GoToName((address + "#TOP").c_str(), "TOP");
  EXPECT_LT(painter->m_scroll.y, bottom / 10);
  top->GoToName((address + "#bottom").c_str(), "bottom");
  top->GoToName((address + "#nowhere").c_str(), "nowhere");
  EXPECT_EQ(painter->m_scroll.y, 0);
}

}  // namespace
