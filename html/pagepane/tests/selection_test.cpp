// The selection highlight on a painted page, scrolling by code and to a point, and the
// selection's texts for the clipboard, over pages parsed and laid out in a document's store.
// With PAGEPANE_PAINT_DUMP set to a folder, the highlighted page is left there as a PNG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pagekit/genbuffer.h"
#include "paintdump.h"
#include "pagetext.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmview.h"
#include "pel/canvas.h"
#include "win32/globalmem.h"

namespace {

using pel::testing::Canvas;

int Differing(const Canvas& a, const Canvas& b) {
  int n = 0;
  for (int y = 0; y < a.h; ++y)
    for (int x = 0; x < a.w; ++x) n += GetPixel(a.dc, x, y) != GetPixel(b.dc, x, y);
  return n;
}

class Selection : public ::testing::Test {
 protected:
  void SetUp() override {
    CHtmBlockStore& s = doc.m_store;
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
    HtmBlockEntry root;
    ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
    ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, 10000, kHtmNone}, root.margins));
    view.SetDocument(&doc);
  }
  void Lay(const std::string& page) {
    CHtmBlockStore& s = doc.m_store;
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    ParsePage(sink, page);
    ASSERT_NE(sink.First(), nullptr);
    layout = std::make_unique<CHtmLayout>(s);
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    layout->LayoutRange(sink.First(), sink.Last(), true);
  }
  // The text positions of the root, in order.
  std::vector<int32_t> Positions() {
    CHtmBlockStore& s = doc.m_store;
    std::vector<int32_t> out;
    s.SelectBlock(s.Root());
    const int32_t length = s.CurrentState().textLength;
    for (int32_t pos = 0; pos < length;) {
      if (s.HtmTextCharAt(DWORD(pos)) >= 32) out.push_back(pos);
      const DWORD next = s.HtmNextTextPos(DWORD(pos));
      if (next <= DWORD(pos)) break;
      pos = int32_t(next);
    }
    return out;
  }

  CHtmChainSink sink;
  CHtmDocument doc{nullptr};
  std::unique_ptr<CHtmLayout> layout;
  CHtmView view{nullptr};
};

// Growing, shrinking and erasing invert exactly the pixels between the old and new ends, and
// the live highlight is what the paint pass draws for the same range.
TEST_F(Selection, MovingAnEndInvertsOnlyTheSpanBetween) {
  Lay("<p><font size=5>ABCDEFGHIJ</font></p>");
  const std::vector<int32_t> pos = Positions();
  ASSERT_GE(pos.size(), 10u);
  CHtmPainter& p = view.Painter();
  const int32_t root = doc.m_store.Root();
  Canvas plain(400, 80), live(400, 80), painted(400, 80);
  p.Paint(plain.dc);
  p.Paint(live.dc);
  CHtmSelection sel;
  sel.Select(root, pos[1], pos[7], &p, live.dc);
  EXPECT_GT(Differing(plain, live), 200);
  DumpCanvasPng(live, "selection-live");
  sel.MoveEnd(pos[5], &p, live.dc);  // two characters back
  p.m_selection = {true, root, pos[1], pos[5]};
  p.Paint(painted.dc);
  EXPECT_EQ(Differing(live, painted), 0);
  // Past the anchor and back: the range now runs backwards from the start.
  sel.MoveEnd(pos[0], &p, live.dc);
  p.m_selection = {true, root, pos[1], pos[0]};
  Canvas backwards(400, 80);
  p.Paint(backwards.dc);
  EXPECT_EQ(Differing(live, backwards), 0);
  sel.Erase(&p, live.dc);
  EXPECT_EQ(Differing(plain, live), 0);
  EXPECT_FALSE(sel.active);
  sel.Erase(&p, live.dc);  // inactive: nothing
  EXPECT_EQ(Differing(plain, live), 0);
  // A drag: the first move starts a selection, later ones move its end.
  sel.OnMouseMove(root, pos[2], &p, live.dc);
  sel.OnMouseMove(root, pos[4], &p, live.dc);
  EXPECT_TRUE(sel.dragging);
  EXPECT_EQ(sel.first, pos[2]);
  EXPECT_EQ(sel.last, pos[4]);
  EXPECT_TRUE(sel.HasSelection(&p));
  EXPECT_FALSE(sel.HasSelection(nullptr));
}

// Scrolling by code stops at the ends; a page shorter than the view always scrolls to 0.
TEST_F(Selection, ScrollingByCodeAndToAPoint) {
  std::string page;
  for (int i = 0; i < 60; ++i) page += "<p>line " + std::to_string(i) + "</p>";
  Lay(page);
  CHtmPainter& p = view.Painter();
  p.m_nViewWidth = 300;
  p.m_nViewHeight = 100;
  const int32_t content = p.ToDevice(doc.m_store.GetContentSize().cy);
  ASSERT_GT(content, 400);
  int bar = 0;
  EXPECT_EQ(p.ScrollVert(1, &bar, nullptr, 10), -10);
  EXPECT_EQ(p.ScrollY(), 10);
  EXPECT_EQ(p.ScrollVert(0, &bar, nullptr, 25), 10);  // at least 0
  EXPECT_EQ(p.ScrollY(), 0);
  EXPECT_EQ(p.ScrollVert(7, &bar, nullptr, -1), -(content - 100));
  EXPECT_GT(bar, 900);
  EXPECT_EQ(p.ScrollVert(1, &bar, nullptr, 10), 0);  // at the bottom
  EXPECT_EQ(p.ScrollY(), content - 100);
  EXPECT_EQ(p.ScrollVert(2, &bar, nullptr, 20), 80);  // a page less the overlap
  EXPECT_EQ(p.ScrollVert(6, &bar, nullptr, 0), content - 180);
  EXPECT_EQ(bar, 0);
  p.ScrollToPoint(-5, 1 << 30);
  EXPECT_EQ(p.ScrollY(), content - 100);
  EXPECT_EQ(p.ScrollX(), 0);
  // Far from the end: the content's bottom at least the threshold below the point.
  p.m_nLowerThreshold = 40;
  EXPECT_TRUE(p.IsFarFromEnd(POINT{0, 50}, false));
  EXPECT_FALSE(p.IsFarFromEnd(POINT{0, 70}, false));
  EXPECT_TRUE(p.IsFarFromEnd(POINT{0, 70}, true));
  // A layout point goes through the device conversion first.
  p.ScrollToLayoutPoint(POINT{0, 2646});
  EXPECT_EQ(p.ScrollY(), 100);
  // A range below the view is scrolled to the middle of the view.
  p.ScrollToPoint(0, 0);
  const std::vector<int32_t> pos = Positions();
  p.ShowRange(doc.m_store.Root(), pos[pos.size() / 2], pos[pos.size() / 2 + 1]);
  EXPECT_GT(p.ScrollY(), 0);
  EXPECT_LT(p.ScrollY(), content - 100);
  // The same page in a view taller than it.
  p.m_nViewHeight = content + 50;
  p.m_nViewWidth = 20000;
  p.ScrollToPoint(500, 500);
  EXPECT_EQ(p.ScrollX(), 0);
  EXPECT_EQ(p.ScrollY(), 0);
  EXPECT_EQ(p.ScrollVert(1, &bar, nullptr, 10), 0);
}

// The selection's text: 16-bit for the painter's caller, code page 932 for the clipboard;
// nothing at all for an empty selection.
TEST_F(Selection, TextsOfTheSelectionAndThePage) {
  Lay("<p>\x93\xfa\x96\x7b\x8c\xea abc</p>");  // 日本語 abc
  const std::vector<int32_t> pos = Positions();
  ASSERT_GE(pos.size(), 7u);
  CHtmPainter& p = view.Painter();
  EXPECT_EQ(view.CopyToClipboard(), nullptr);  // nothing selected
  view.m_selection.Select(doc.m_store.Root(), pos[0], pos[0], &p, nullptr);
  HGLOBAL text = reinterpret_cast<HGLOBAL>(1);
  EXPECT_EQ(view.m_selection.GetText(&p, &text), 0u);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(view.CopyToClipboard(), nullptr);
  view.m_selection.Select(doc.m_store.Root(), pos[0], pos[2], &p, nullptr);
  HGLOBAL clip = view.CopyToClipboard();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(GlobalSize(clip), 7u);  // 2 n + 1
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(clip)), "\x93\xfa\x96\x7b\x8c\xea");
  GlobalUnlock(clip);
  GlobalFree(clip);
  ASSERT_EQ(view.m_selection.GetText(&p, &text), 3u);
  const auto* units = static_cast<const char16_t*>(GlobalLock(text));
  EXPECT_EQ(std::u16string(units), u"日本語");
  GlobalUnlock(text);
  GlobalFree(text);
  HGLOBAL all = view.CopyAllText();
  ASSERT_NE(all, nullptr);
  EXPECT_NE(std::strstr(static_cast<const char*>(GlobalLock(all)), "\x93\xfa\x96\x7b\x8c\xea abc"), nullptr);
  GlobalUnlock(all);
  GlobalFree(all);
  // Ranges the page does not hold: another block gives nothing, positions past the text the
  // text there is.
  Canvas canvas(300, 60);
  view.m_selection.Select(99999, 1, 5, &p, canvas.dc);
  EXPECT_EQ(view.CopyToClipboard(), nullptr);
  view.m_selection.Select(doc.m_store.Root(), -5, 1 << 30, &p, canvas.dc);
  view.m_selection.MoveEnd(INT32_MAX, &p, canvas.dc);
  HGLOBAL whole = view.CopyToClipboard();
  ASSERT_NE(whole, nullptr);
  EXPECT_NE(std::strstr(static_cast<const char*>(GlobalLock(whole)), "abc"), nullptr);
  GlobalUnlock(whole);
  GlobalFree(whole);
  // Select all: the open block from 1 to its cell count - 2.
  EXPECT_EQ(view.SelectAll(), 1);
  EXPECT_EQ(view.m_selection.first, 1);
  EXPECT_EQ(view.m_selection.last, int32_t(doc.m_store.GetCellCountOfBlock(doc.m_store.Current())) - 2);
  EXPECT_EQ(view.ClearSelection(), 1);
  EXPECT_FALSE(view.m_selection.active);
}

TEST(SelectionWithoutPage, CommandsAnswerZero) {
  CHtmView view(nullptr);
  EXPECT_EQ(view.ClearSelection(), 0);
  EXPECT_EQ(view.SelectAll(), 0);
  EXPECT_EQ(view.CopyToClipboard(), nullptr);
  EXPECT_EQ(view.CopyAllText(), nullptr);
}

class SelectionObjects : public PageText {};

// An object inside the selection is shown selected by itself, not by inverted pixels: the
// highlight toggles its state, erasing toggles it back, and the paint pass agrees.
TEST_F(SelectionObjects, AnObjectShowsItsOwnSelectedState) {
  Cells(s.Root(), u"ab");
  Nest(s.Root(), u"xy");
  Cells(s.Root(), u"cd");
  ASSERT_TRUE(s.SelectAndLayout(s.Root(), false));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  int32_t box = kHtmNone, length = s.CurrentState().textLength;
  for (int32_t pos = 0; pos < length && box == kHtmNone; ++pos) box = s.ObjectAt(DWORD(pos));
  ASSERT_NE(box, kHtmNone);
  CHtmPainter p(s);
  Canvas plain(300, 60), live(300, 60), painted(300, 60);
  p.Paint(plain.dc);
  p.Paint(live.dc);
  CHtmSelection sel;
  sel.Select(s.Root(), 0, length, &p, live.dc);
  EXPECT_EQ(p.m_selectedObjects, std::vector<int32_t>{box});
  EXPECT_GT(Differing(plain, live), 0);
  p.m_selection = sel;
  p.Paint(painted.dc);
  EXPECT_EQ(Differing(live, painted), 0);
  sel.Erase(&p, live.dc);
  EXPECT_TRUE(p.m_selectedObjects.empty());
  EXPECT_EQ(Differing(plain, live), 0);
}

}  // namespace
