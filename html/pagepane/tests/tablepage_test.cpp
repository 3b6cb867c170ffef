// Tables of real pages: parsed, laid out by the control's frame and painted.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "accessdesk/accessdesk.h"
#include "pagepane/htmframe.h"
#include "pagepane/htmpaint.h"
#include "pagepane/htmtable.h"
#include "pagepane/htmview.h"
#include "paintdump.h"
#include "pel/canvas.h"

namespace {

using pel::testing::Canvas;

// Feeds small HTML pages to a real control window and checks the node tree, the block store and
// the painted pixels that result. A test creates the control with a host that ignores its events,
// writes the page to the top frame's stream, ends the stream and dispatches messages until the
// frame reports its layout done. Tables, blocks and text are then read from the document that the
// top frame owns. One test writes its page in two pieces instead, to look at the store while a
// table is still open.
class QuietHost : public IHtmControlEvents {
 public:
  // The answer goes through the caller's pointer, which must not be null; zero is the reply to
  // whatever command comes.
  void ExecContainerCmd(LONG, LONG, LONG, LONG* answer) override { *answer = 0; }
  void ViewChanged() override {}
  void DrawFinish(LONG) override {}
  void ProcessStatus(LONG, LONG, LONG, LONG, LONG, LONG) override {}
  void DrawRefuse(INT_PTR) override {}
};

// A failed ASSERT here returns from this helper only, so the calling test runs on and meets the
// failure again in its own checks.
void Show(CRURUrizareCtrl& control, const std::string& html) {
  CHtmPageStream* stream = control.GetTopFrame()->LoadFrameSet("text/html");
  ASSERT_NE(stream, nullptr);
  ASSERT_GT(stream->Write(html.data(), int(html.size())), 0);
  stream->SetEOF();
  MSG m;
  // The unsigned difference stays right when the tick count wraps. Running out of the 15 seconds
  // is not reported here; the caller's checks on the table show it.
  for (const DWORD start = GetTickCount(); !control.GetTopFrame()->m_bLayoutDone && GetTickCount() - start < 15000;)
    if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    else Sleep(1);
  // At least 200 further rounds, each emptying the queue and sleeping, so messages posted around
  // the end of layout are handled before the caller looks.
  for (int i = 0; i < 200; ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    Sleep(1);
  }
}

// Walks siblings only: a table inside a container or another table's cell is not found, and a null
// start gives null.
CHtmTable* FirstTable(CHtmNode* n) {
  for (; n; n = n->m_pNext)
    if (auto* t = dynamic_cast<CHtmTable*>(n)) return t;
  return nullptr;
}

TEST(TablePage, AParsedTableIsLaidOutAndPainted) {
  // Declared before the control so that it is destroyed after it, since the control is given its
  // address.
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  Show(control,
       "<html><body><p>Before the table\r\n"
       "<table border=2 cellpadding=4><tr><th>Name<th>Value\r\n"
       "<tr><td rowspan=2>left<td>one\r\n<tr><td>two</table>\r\n<p>After</body></html>\r\n");
  CHtmDocument& doc = control.GetTopFrame()->m_document;
  CHtmTable* t = FirstTable(doc.FirstNode());
  ASSERT_NE(t, nullptr);
  // The rows are Name/Value, left/one and two. The row span holds column 0 of the last row, so
  // "two" lands in column 1.
  ASSERT_EQ(t->Rows(), 3);
  ASSERT_EQ(t->Columns(), 2);
  ASSERT_NE(t->Block(), kHtmNone) << "the node layout made the table's blocks";
  EXPECT_GT(t->SizeInPixels().cx, 40);
  EXPECT_GT(t->SizeInPixels().cy, 30);
  // The cells stand apart: the second column right of the first, the rows below each other.
  const CHtmTableCell* name = t->GetCell(0, 0);
  const CHtmTableCell* value = t->GetCell(0, 1);
  const CHtmTableCell* one = t->GetCell(1, 1);
  const CHtmTableCell* two = t->GetCell(2, 1);
  ASSERT_TRUE(name && value && one && two);
  EXPECT_GT(value->xPixels, name->xPixels);
  EXPECT_GT(one->yPixels, value->yPixels);
  EXPECT_GT(two->yPixels, one->yPixels);
  // Both slots give the same cell object, so the 3 by 2 grid has six slots but five cells.
  EXPECT_EQ(t->GetCell(2, 0), t->GetCell(1, 0));  // the row span
  for (const auto& cell : t->Cells()) EXPECT_TRUE(cell->HasContent(doc.m_store));

  CHtmPainter painter(doc.m_store);
  Canvas c(400, 300);
  painter.Paint(c.dc);
  DumpCanvasPng(c, "table-page");
  EXPECT_GE(painter.m_nRunsDrawn, 7);  // two paragraphs and five cells
  int dark = 0;
  // Anything but pure white counts, border shades and smoothed text edges included; the 400 asked
  // for is a small part of the 120,000 pixels.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x)
      if (GetPixel(c.dc, x, y) != RGB(255, 255, 255)) ++dark;
  EXPECT_GT(dark, 400);
}

}  // namespace

namespace {

// Links and images inside table cells are the page's own: the anchor table holds the cell's
// link, and the image element stands in the cell's content.
TEST(TablePage, LinksAndImagesInCellsAreKept) {
  ASSERT_TRUE(RegSaveDialupConnect(1));  // a machine on a network: the refused loads dial nothing
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  Show(control, "<html><body><a href=\"http://127.0.0.1:1/out\">out</a><table border=1><tr><td>"
                "<a href=\"http://127.0.0.1:1/in\">in</a> <img src=\"http://127.0.0.1:1/i.gif\" width=10 height=10>"
                "</td></tr></table></body></html>");
  CHtmDocument& doc = control.GetTopFrame()->m_document;
  std::vector<std::string> links;
  // A null URL becomes an empty string, as std::string must not be built from a null pointer; the
  // comparison below then fails with a readable list.
  for (CHtmLink* l : doc.m_anchorLinks) links.push_back(l->GetFullURL() ? l->GetFullURL() : "");
  EXPECT_EQ(links, (std::vector<std::string>{"http://127.0.0.1:1/out", "http://127.0.0.1:1/in"}));
  int images = 0, linkedTexts = 0;
  // A std::function, because the lambda has to call itself by name for a container's children.
  std::function<void(CHtmNode*)> walk = [&](CHtmNode* n) {
    for (; n; n = n->m_pNext) {
      if (n->m_nKind == 0x8003) ++images;
      if (auto* e = dynamic_cast<CHtmElement*>(n); e && e->GetLink() && n->m_nKind == HTM_KIND_TEXT) ++linkedTexts;
      if (auto* c = dynamic_cast<CHtmContainer*>(n); c && c->m_pFirstChild) walk(c->m_pFirstChild);
    }
  };
  walk(doc.FirstNode());
  // Cell content hangs off the table's cells, so it gets its own pass. The first pass finds the
  // text "out", this one finds "in" and the image, giving two linked texts and one image.
  for (CHtmNode* n = doc.FirstNode(); n; n = n->m_pNext)
    if (auto* t = dynamic_cast<CHtmTable*>(n))
      for (auto& cell : t->Cells())
        if (cell->content) walk(cell->content->m_pFirstChild);
  EXPECT_EQ(images, 1) << "the cell's image";
  EXPECT_EQ(linkedTexts, 2) << "both link texts carry their link";
}

// The text before a table up to its last break is laid out when the table starts, while the
// table's rows are still to come; the rest follows at the page's end.
TEST(TablePage, TheTextBeforeATableIsShownWhileTheTableArrives) {
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  CHtmFrameWnd& frame = *control.GetTopFrame();
  CHtmPageStream* stream = frame.LoadFrameSet("text/html");
  ASSERT_NE(stream, nullptr);
  CHtmBlockStore& store = frame.m_document.m_store;
  // Gives an empty string until the store has a root block, so it can be polled straight after the
  // first write. Characters outside ASCII come out as a question mark.
  auto text = [&] {
    std::string out;
    if (store.Root() == kHtmNone) return out;
    const DWORD n = store.ExportAllText(kHtmExportBlank);
    std::u16string all(n, u'\0');
    store.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(all.data()));
    for (char16_t c : all) out += c < 128 ? char(c) : '?';
    return out;
  };
  // The condition is tested before each message, so pumping stops as soon as it holds and later
  // messages stay queued. The last test counts a change made by the final message before the
  // deadline.
  auto pump = [&](const std::function<bool()>& until, DWORD ms) {
    MSG m;
    for (const DWORD start = GetTickCount(); GetTickCount() - start < ms;) {
      if (until()) return true;
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
      else Sleep(1);
    }
    return until();
  };
  // Ends inside an open cell and without SetEOF, so the parser has neither the rest of the row nor
  // the table's end.
  const std::string head = "<html><body><p>first words<br>\r\nsecond words\r\n<table border><tr><td>cell one";
  ASSERT_GT(stream->Write(head.data(), int(head.size())), 0);
  EXPECT_TRUE(pump([&] { return text().find("first words") != std::string::npos; }, 3000)) << text();
  EXPECT_EQ(text().find("cell one"), std::string::npos) << "the table is not shown before it ends";
  const std::string rest = "<td>cell two</table>\r\n<p>after</body></html>\r\n";
  ASSERT_GT(stream->Write(rest.data(), int(rest.size())), 0);
  stream->SetEOF();
  ASSERT_TRUE(pump([&] { return frame.m_bLayoutDone; }, 15000));
  const std::string all = text();
  for (const char* want : {"first words", "second words", "cell one", "cell two", "after"})
    EXPECT_NE(all.find(want), std::string::npos) << want << " in " << all;
  // A missing text gives npos, the largest value, which would pass as the right side of these
  // comparisons; the loop above rules that out.
  EXPECT_LT(all.find("first words"), all.find("second words"));
  EXPECT_LT(all.find("second words"), all.find("after"));
}

// A table with a CAPTION: the caption's text and the cells' both laid out, the caption above
// the grid and the text after the table below both; the caption holder stands for its table.
TEST(TablePage, ACaptionIsLaidOutAboveItsTable) {
  QuietHost host;
  CRURUrizareCtrl control(&host);
  ASSERT_TRUE(control.Create(nullptr, {0, 0, 400, 300}));
  Show(control,
       "<html><body><p>before</p><table border=1><caption>the caption words</caption>"
       "<tr><td>cell words</td></tr></table><p>after words</p></body></html>\r\n");
  CHtmDocument& doc = control.GetTopFrame()->m_document;
  CHtmTable* t = FirstTable(doc.FirstNode());
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->HasCaption());
  CHtmBlockStore& store = doc.m_store;
  // The export returns the number of text units, which sizes the buffer that the copy then fills.
  const DWORD n = store.ExportAllText(kHtmExportBlank);
  std::u16string all16(n, u'\0');
  store.CopyExportedText(n, reinterpret_cast<HtmTextUnit*>(all16.data()));
  std::string all;
  for (char16_t c : all16) all += c < 128 ? char(c) : '?';
  for (const char* want : {"before", "the caption words", "cell words", "after words"})
    EXPECT_NE(all.find(want), std::string::npos) << want << " in " << all;
  ASSERT_NE(t->Caption()->block, kHtmNone);
  HtmBlockEntry caption{}, table{};
  ASSERT_TRUE(store.ReadBlockEntry(t->Caption()->block, &caption));
  ASSERT_TRUE(store.ReadBlockEntry(t->Block(), &table));
  // The cast makes the subtraction 64-bit.
  EXPECT_GT(int64_t(caption.outer.bottom) - caption.outer.top, int64_t(table.outer.bottom) - table.outer.top)
      << "the caption's block holds the caption and the grid";
  EXPECT_EQ(t->Caption()->m_pLinked, t);
  // The caption's line above the grid inside the caption's block.
  EXPECT_EQ(table.parent, t->Caption()->block);
  // Both rectangles are compared directly, as positions in one coordinate system and not as
  // offsets inside the parent.
  EXPECT_GT(table.placed.top, caption.placed.top + 100);
  EXPECT_LE(table.placed.bottom, caption.placed.bottom);
  if (const char* keep = std::getenv("PAGEPANE_VIEW_DUMP")) {
    InvalidateRect(control.GetTopFrame()->View().GetSafeHwnd(), nullptr, TRUE);
    // Paints the invalidated view at once, so the saved picture shows the current page.
    UpdateWindow(control.GetTopFrame()->View().GetSafeHwnd());
    pel::gdi::SaveWindowPng(control.GetTopFrame()->View().GetSafeHwnd(), keep);
  }

  // ALIGN=bottom: the grid first, the caption's lines below it.
  Show(control, "<html><body><table border=1><caption align=bottom>under</caption><tr><td>grid</td></tr></table></body></html>");
  // The second page has its own table, so the pointer and both block entries are fetched again,
  // while the document and store references carry over.
  t = FirstTable(doc.FirstNode());
  ASSERT_NE(t, nullptr);
  ASSERT_TRUE(t->HasCaption());
  ASSERT_TRUE(store.ReadBlockEntry(t->Caption()->block, &caption));
  ASSERT_TRUE(store.ReadBlockEntry(t->Block(), &table));
  // The same margin of 100 as for the caption above, with the comparison reversed: there the grid
  // starts beyond it, here within it.
  EXPECT_LT(table.placed.top, caption.placed.top + 100) << "the grid at the caption block's top";
  EXPECT_GT(caption.placed.bottom, table.placed.bottom + 100) << "the caption's line below the grid";
}

}  // namespace
