// MULTICOL on a page from nginx: its content parsed into the block by a nested parser up to
// the end tag, its attributes read, and the content laid out where the block stands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "loadhelpers.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmview.h"
#include "pel/pngread.h"

namespace {

class MultiColumnPage : public Loading {
 protected:
  // The laid-out text of the page, one byte a character (the pages here are ASCII).
  std::string StoreText() {
    CHtmBlockStore& s = Top().m_document.m_store;
    const DWORD n = s.ExportAllText(kHtmExportBlank);
    std::u16string out(n, u'\0');
    EXPECT_EQ(s.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(out.data())), n);
    std::string text;
    for (char16_t c : out) text += c < 128 ? char(c) : '?';
    return text;
  }
  std::vector<CHtmMultiColumn*> Blocks() {
    std::vector<CHtmMultiColumn*> found;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* m = dynamic_cast<CHtmMultiColumn*>(n)) found.push_back(m);
    return found;
  }
};

TEST_F(MultiColumnPage, ContentIsParsedIntoTheBlockAndLaidOutInPlace) {
  NEED_NGINX();
  ASSERT_TRUE(server.Serve({{"m.html",
                             "<html><body><p>before the block</p>\r\n"
                             "<multicol cols=3 gutter=10 width=\"50%\"><p>inside words</p><b>bold here</b>"
                             "<table border><tr><td>cell text</td></tr></table></multicol>\r\n"
                             "<p>after the block</p>\r\n"
                             "<multicol cols=0 width=300 auto>second block</multicol>"
                             "<multicol cols=100000 gutter=-4>never ended"}}));
  ASSERT_TRUE(Load(server.Url("/m.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  const std::vector<CHtmMultiColumn*> blocks = Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  CHtmMultiColumn& first = *blocks[0];
  EXPECT_EQ(first.columns, 3);
  EXPECT_EQ(first.gutterPixels, 10);
  EXPECT_EQ(first.width.value, 50);
  EXPECT_EQ(first.width.unit & 0xffff, 1u) << "a percentage";
  EXPECT_GE(first.m_nLayouts, 1);
  std::string inside;
  TextOf(first.Content()->m_pFirstChild, inside);
  EXPECT_NE(inside.find("inside words"), std::string::npos) << inside;
  EXPECT_NE(inside.find("bold here"), std::string::npos) << inside;
  EXPECT_NE(inside.find("cell text"), std::string::npos) << "the table inside the block: " << inside;
  EXPECT_EQ(inside.find("after"), std::string::npos) << "the end tag ends the block's content";
  // COLS=0 is one column; a pixel width keeps its pixels; AUTO marks the block automatic.
  EXPECT_EQ(blocks[1]->columns, 1);
  EXPECT_EQ(blocks[1]->widthPixels, 300);
  EXPECT_TRUE(blocks[1]->automatic);
  // A block without end tag takes the rest of the page; huge COLS is bounded, a negative
  // gutter is not taken.
  EXPECT_EQ(blocks[2]->columns, 100);
  EXPECT_EQ(blocks[2]->gutterPixels, -1);

  // The page as laid out: the block's content stands between the texts around it.
  const std::string text = StoreText();
  const size_t before = text.find("before the block"), in = text.find("inside words"),
               cell = text.find("cell text"), after = text.find("after the block"),
               second = text.find("second block"), last = text.find("never ended");
  ASSERT_NE(before, std::string::npos) << text;
  ASSERT_NE(in, std::string::npos) << text;
  ASSERT_NE(cell, std::string::npos) << text;
  ASSERT_NE(after, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(before, in);
  EXPECT_LT(in, after);
  EXPECT_LT(after, second);
  EXPECT_LT(second, last);

  // The view as a person sees it: the block's text is drawn.
  pel::testing::ScratchDir dir{"multicolpng"};
  const std::string png = dir / "view.png";
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().View().GetSafeHwnd(), png));
  pel::testing::Picture picture;
  ASSERT_TRUE(pel::testing::ReadPng(png, &picture));
  int dark = 0;
  for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
    if (picture.rgb[i] < 128 && picture.rgb[i + 1] < 128) ++dark;
  EXPECT_GT(dark, 200) << "the page's text is not drawn";
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) std::system(("cp " + png + " " + keep).c_str());
}

}  // namespace
