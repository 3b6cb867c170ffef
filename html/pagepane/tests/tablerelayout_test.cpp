// Tables of pages from nginx whose cells change once they are laid out: a picture without a
// size in a cell gets its size when it arrives, and the table (and the table around it) takes
// its cells' new widths and heights, with the text below moving down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "loadhelpers.h"
#include "pagepane/htmimgelem.h"
#include "pagepane/htmsettings.h"
#include "pagepane/htmtable.h"
#include "pagepane/htmview.h"
#include "pel/pngread.h"

namespace {

class TableRelayout : public Loading {
 protected:
  // A picture's arrival sizes its element and re-places it ("Aync" 0).
  void SetUp() override {
    Loading::SetUp();
    HtmModule().synchronous = 1;
  }
  void TearDown() override {
    HtmModule().synchronous = 0;
    Loading::TearDown();
  }
  std::vector<CHtmTable*> Tables() {
    std::vector<CHtmTable*> found;
    for (CHtmNode* n = Top().m_document.FirstNode(); n; n = n->m_pNext)
      if (auto* t = dynamic_cast<CHtmTable*>(n)) found.push_back(t);
    return found;
  }
  HtmBlockEntry Entry(int32_t block) {
    HtmBlockEntry e{};
    EXPECT_TRUE(Top().m_document.m_store.ReadBlockEntry(block, &e)) << block;
    return e;
  }
  CHtmImageElement* ImageIn(CHtmTableCell* cell) {
    for (CHtmNode* n = cell && cell->content ? cell->content->m_pFirstChild : nullptr; n; n = n->m_pNext)
      if (auto* image = dynamic_cast<CHtmImageElement*>(n)) return image;
    return nullptr;
  }
  // Waits until the page and its images are in and the view has taken their sizes.
  bool Settled(CHtmImageElement* image) {
    const bool in = PumpUntil([&] { return image->GetImage() && image->m_width.value == 200; }, 20000);
    PumpFor(300);
    return in;
  }
  // The top of the root's line holding `text`; -1 when no line holds it.
  int64_t TopOfText(const std::u16string& text) {
    CHtmBlockStore& s = Top().m_document.m_store;
    if (!s.SelectBlock(s.Root())) return -1;
    const DWORD n = s.ExportAllText(kHtmExportBlank);
    std::u16string all(n, u'\0');
    s.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(all.data()));
    if (all.find(text) == std::u16string::npos) return -1;
    const int32_t lines = s.CurrentState().terminatingLine;
    for (int32_t i = 0; i < lines; ++i) {
      const HtmLineRecord l = s.GetLine(DWORD(i));
      std::u16string on;
      DWORD p = DWORD(l.firstPos);
      for (int32_t k = 0; k < l.itemCount; ++k, p = s.HtmNextTextPos(p)) on += char16_t(s.HtmTextCharAt(p));
      if (on.find(text) != std::u16string::npos) return l.top;
    }
    return -1;
  }
  pel::testing::ScratchDir dir_{"tablerelayout"};
};

TEST_F(TableRelayout, APictureArrivingInACellWidensItsTableAndTheTableAroundIt) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "convert is missing (imagemagick)";
  NEED_NGINX();
  const std::string path = dir_ / "b.bmp";
  ASSERT_EQ(std::system(("convert -size 200x50 xc:red bmp3:" + path + " 2>/dev/null").c_str()), 0);
  const std::string bmp = pel::testing::ReadFile(path);
  ASSERT_FALSE(bmp.empty());
  ASSERT_TRUE(server.Serve({{"b.bmp", bmp},
                            {"t.html",
                             "<html><body><p>top</p>\r\n"
                             "<table border=1><tr><td>a<table border=1><tr><td><img src=\"b.bmp\"></td></tr></table></td>"
                             "<td>right</td></tr></table>\r\n"
                             "<p>below the table</p></body></html>\r\n"}}));
  ASSERT_TRUE(Load(server.Url("/t.html")));
  ASSERT_TRUE(PumpUntil([&] { return Top().m_bLayoutDone; }));
  const std::vector<CHtmTable*> tables = Tables();
  ASSERT_EQ(tables.size(), 1u);
  CHtmTable& outer = *tables[0];
  CHtmTableCell* left = outer.GetCell(0, 0);
  CHtmTableCell* right = outer.GetCell(0, 1);
  ASSERT_TRUE(left && right);
  CHtmTable* inner = nullptr;
  for (CHtmNode* n = left->content->m_pFirstChild; n && !inner; n = n->m_pNext) inner = dynamic_cast<CHtmTable*>(n);
  ASSERT_NE(inner, nullptr);
  CHtmImageElement* image = ImageIn(inner->GetCell(0, 0));
  ASSERT_NE(image, nullptr);
  ASSERT_TRUE(Settled(image)) << "the picture's size did not arrive: " << image->m_width.value << "x"
                              << image->m_height.value << " image " << (image->GetImage() != nullptr) << " "
                              << image->GetSourceLink()->GetFullURL();

  // The inner table holds the picture, the outer cell holds the inner table, and the right cell
  // stands beside it.
  EXPECT_GE(inner->SizeInPixels().cx, 200);
  EXPECT_GE(inner->SizeInPixels().cy, 50);
  EXPECT_GE(left->widthInPixels, inner->SizeInPixels().cx);
  EXPECT_GE(right->xPixels, left->xPixels + left->widthInPixels);
  EXPECT_GE(outer.SizeInPixels().cy, 50);
  // The picture's block lies inside its cell's block, the inner table's inside the outer cell.
  CHtmLayout& layout = *Top().m_document.m_pLayout;
  const HtmBlockEntry pic = Entry(layout.NodeBlock(image));
  const HtmBlockEntry cell = Entry(inner->GetCell(0, 0)->block);
  const HtmBlockEntry outerCell = Entry(left->block);
  const HtmBlockEntry innerBlock = Entry(inner->Block());
  EXPECT_GE(pic.placed.left, cell.placed.left);
  EXPECT_LE(pic.placed.right, cell.placed.right);
  EXPECT_LE(pic.placed.bottom, cell.placed.bottom);
  EXPECT_GE(innerBlock.placed.left, outerCell.placed.left);
  EXPECT_LE(innerBlock.placed.right, outerCell.placed.right + 1);
  EXPECT_LE(innerBlock.placed.bottom, outerCell.placed.bottom + 1);
  // The text after the table stands below it.
  const HtmBlockEntry table = Entry(outer.Block());
  const int64_t below = TopOfText(u"below the table");
  ASSERT_GE(below, 0);
  EXPECT_GE(below, table.placed.bottom - 1) << "the text below overlaps the grown table";

  // The picture as drawn: red inside the view where the picture's block stands.
  pel::testing::ScratchDir shots{"tablerelayoutpng"};
  const std::string png = shots / "view.png";
  InvalidateRect(Top().View().GetSafeHwnd(), nullptr, TRUE);
  PumpFor(100);
  ASSERT_TRUE(pel::gdi::SaveWindowPng(Top().View().GetSafeHwnd(), png));
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) std::system(("cp " + png + " " + keep).c_str());
}

}  // namespace
