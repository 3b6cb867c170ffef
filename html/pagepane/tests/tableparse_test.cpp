// Tables built by the parser from page text: the grid, spans and their bounds, row defaults,
// attributes, nesting, and the grid's quarter turn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmblock.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmparser.h"
#include "pagepane/htmtable.h"

namespace {

class TableSink : public CHtmChainSink {
 public:
  CHtmBlockStore* TableStore() override { return store; }
  CHtmBlockStore* store = nullptr;
};

std::string TextOf(CHtmNode* first) {
  std::string text;
  for (CHtmNode* n = first; n; n = n->m_pNext)
    if (n->GetText()) text += n->GetText();
  return text;
}

class TableParse : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.Open()); }
  // The first table of the page.
  CHtmTable* Parse(const std::string& page) {
    sinks.push_back(std::make_unique<TableSink>());
    TableSink& sink = *sinks.back();
    sink.store = &store;
    CGenByteStream stream;
    text = page;
    stream.SetData(reinterpret_cast<BYTE*>(text.data()), int(text.size()));
    stream.SetEOF();
    auto* parser = new CHtmParser(&sink, &stream);
    parser->Run();
    parser->Release();
    for (CHtmNode* n = sink.First(); n; n = n->m_pNext)
      if (auto* t = dynamic_cast<CHtmTable*>(n)) return t;
    return nullptr;
  }
  // Rows split by "/", a cell by its text at its origin, "^" a slot a span covers, "." none.
  static std::string Grid(const CHtmTable& t) {
    std::string out;
    for (int r = 0; r < t.Rows(); ++r) {
      if (r) out += " / ";
      for (int c = 0; c < t.Columns(); ++c) {
        if (c) out += ' ';
        const CHtmTableCell* cell = t.GetCell(r, c);
        if (!cell) out += '.';
        else if (cell->row != r || cell->column != c) out += '^';
        else out += TextOf(cell->content ? cell->content->m_pFirstChild : nullptr);
      }
    }
    return out;
  }
  CHtmNode* First() const { return sinks.back()->First(); }
  CHtmBlockStore store;
  std::vector<std::unique_ptr<TableSink>> sinks;
  std::string text;
};

TEST_F(TableParse, GridsOfRowsCellsAndSpans) {
  struct Case {
    const char* page;
    const char* grid;
  } cases[] = {
      {"<table><td>a<td>b</table>", "a b"},  // a cell without a row starts row 0
      {"<table><tr><td>a<td>b<tr><td>c<td>d</table>", "a b / c d"},
      // Below a two-row cell the next cell goes to the next free column.
      {"<table><tr><td rowspan=2>a<td>b<tr><td>c</table>", "a b / ^ c"},
      // COLSPAN=3 on a row's last cell widens every row by two.
      {"<table><tr><td>a<td colspan=3>b<tr><td>c<td>d</table>", "a b ^ ^ / c d . ."},
      {"<table><tr><td colspan=1 rowspan=0>a<td>b<tr><td>c</table>", "a b / c ."},
      {"<table><tr><td rowspan=2 colspan=2>a<td>b<tr><td>c</table>", "a ^ b / ^ ^ c"},
      // A column span reaching into an earlier row's row span takes those slots over.
      {"<table><tr><td>a<td rowspan=2>b<tr><td colspan=2>c</table>", "a b / c ^"},
      {"<table><caption>cap</caption><tr><td>a</table>", "a"},
      {"<table></table>", ""},
  };
  for (const Case& c : cases) {
    CHtmTable* t = Parse(c.page);
    ASSERT_NE(t, nullptr) << c.page;
    EXPECT_EQ(Grid(*t), c.grid) << c.page;
  }
}

TEST_F(TableParse, HugeSpansAreCutWithoutAHugeGrid) {
  CHtmTable* t = Parse("<table><tr><td colspan=100000 rowspan=100000>a<td>b<tr><td>c</table>");
  ASSERT_NE(t, nullptr);
  const CHtmTableCell* a = t->GetCell(0, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->colspan, CHtmTable::kMaxSpan);  // no column is left for b, which is dropped
  EXPECT_LE(int64_t(t->Rows()) * t->Columns(), CHtmTable::kMaxSlots);
  EXPECT_GT(a->rowspan, 1);
  EXPECT_LE(a->rowspan, CHtmTable::kMaxSpan);
  // Spans never wrap the 16-bit counts, whatever the text says.
  t = Parse("<table><tr><td colspan=65537>a<td colspan=-5>b<td rowspan=4294967298>c</table>");
  ASSERT_NE(t, nullptr);
  for (const auto& cell : t->Cells()) {
    EXPECT_GE(cell->colspan, 1);
    EXPECT_GE(cell->rowspan, 1);
    EXPECT_LE(cell->column + cell->colspan, t->Columns());
    EXPECT_LE(cell->row + cell->rowspan, t->Rows());
  }
  // Cells past the column bound are not made; their text stays with the table, unshown.
  std::string row = "<table><tr>";
  for (int i = 0; i < CHtmTable::kMaxColumns + 5; ++i) row += "<td>x";
  t = Parse(row + "</table>");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Columns(), CHtmTable::kMaxColumns);
  EXPECT_EQ(int(t->Cells().size()), CHtmTable::kMaxColumns);
}

TEST_F(TableParse, AFullGridIsBuiltInOnePass) {
  // A thousand rows first, then a thousand columns: the grid grows a column at a time.
  std::string page = "<table><tr><td rowspan=1000>a";
  for (int i = 0; i < 999; ++i) page += "<td>x";
  CHtmTable* t = Parse(page + "</table>");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Rows(), 1000);
  EXPECT_EQ(t->Columns(), 1000);
}

TEST_F(TableParse, RowDefaultsHeadersAndAttributes) {
  CHtmTable* t = Parse(
      "<table border bordercolor=#ff0000 bordercolordark=#00ff00 cellspacing=5 cellpadding=7 width=50% "
      "width=300 direction=vert><tr align=right bgcolor=#0000ff><th>h<td>d<tr><th>x<td nowrap width=20>w"
      "<td nowrap>n</table>");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->bordered);
  EXPECT_EQ(t->borderPixels, 1);
  EXPECT_EQ(t->spacingPixels, 5);
  EXPECT_EQ(t->paddingPixels, 7);
  EXPECT_TRUE(t->vertical);
  EXPECT_EQ(t->width.value, 50);  // the first WIDTH sets value and unit
  EXPECT_EQ(t->width.kind & 0xffff, kHtmLengthPercent);
  EXPECT_EQ(t->borderLight, 0x020000FFu);  // BORDERCOLOR fills what was not given
  EXPECT_EQ(t->borderDark, 0x0200FF00u);
  EXPECT_EQ(t->borderColor, 0xFFFFFFFFu);
  const CHtmTableCell* h = t->GetCell(0, 0);
  const CHtmTableCell* x = t->GetCell(1, 0);
  ASSERT_TRUE(h && x);
  EXPECT_EQ(h->align, 6);  // the row's ALIGN
  EXPECT_EQ(h->colors[kHtmTableBackground], 0x02FF0000u);
  EXPECT_EQ(x->align, 7);  // a TH without ALIGN is centred
  EXPECT_EQ(t->GetCell(1, 1)->align, 5);
  EXPECT_EQ(x->colors[kHtmTableBackground], 0xFFFFFFFFu);  // defaults reset at the row
  ASSERT_NE(x->content->m_pFirstChild, nullptr);
  EXPECT_TRUE(x->content->m_pFirstChild->GetCharWord() & HTM_CHAR_BOLD);  // and bold
  EXPECT_FALSE(t->GetCell(1, 1)->content->m_pFirstChild->GetCharWord() & HTM_CHAR_BOLD);
  EXPECT_FALSE(t->GetCell(1, 1)->flags & 8);  // a WIDTH takes the no-wrap away
  EXPECT_TRUE(t->GetCell(1, 2)->flags & 8);
  // Nothing a header or an unclosed tag of one cell sets reaches the next row's cells.
  t = Parse("<table><tr><th>a<tr><td>b<td><i>c<tr><td>d</table>");
  ASSERT_NE(t, nullptr);
  for (const auto& cell : t->Cells()) {
    const DWORD chars = cell->content->m_pFirstChild->GetCharWord();
    EXPECT_EQ((chars & HTM_CHAR_BOLD) != 0, cell->header) << cell->row << "," << cell->column;
    EXPECT_EQ((chars & HTM_CHAR_ITALIC) != 0, cell->row == 1 && cell->column == 1);
  }

  t = Parse("<table border=0><td>a</table>");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->bordered);
  EXPECT_EQ(t->borderPixels, 0);
}

TEST_F(TableParse, CellTagsOutsideATableAndNesting) {
  EXPECT_EQ(Parse("<tr><td>a<th>b"), nullptr);
  EXPECT_EQ(TextOf(First()), "ab");

  CHtmTable* t = Parse("<table><td>a<table><td>b<td>c</table>d<td>e</table>f");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(Grid(*t), "ad e");
  CHtmNode* inner = t->GetCell(0, 0)->content->m_pFirstChild;
  while (inner && !dynamic_cast<CHtmTable*>(inner)) inner = inner->m_pNext;
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(Grid(*static_cast<CHtmTable*>(inner)), "b c");
  EXPECT_EQ(TextOf(t->m_pNext), "f");  // the parse goes on after the table
  ASSERT_NE(t->m_pNext, nullptr);
  EXPECT_EQ(t->m_pNext->m_nKind, DWORD(HTM_KIND_BREAK));  // an unaligned table ends its line
  t = Parse("<table align=left><td>a</table>b");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->m_pNext, nullptr);
  EXPECT_EQ(t->m_pNext->m_nKind, DWORD(HTM_KIND_TEXT));  // a floating one does not

  // Nesting past the bound is ignored; the page still ends.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<table><td>";
  deep += "z";
  ASSERT_NE(Parse(deep), nullptr);
}

TEST_F(TableParse, TheGridTurnsAQuarter) {
  struct Case {
    const char* page;
    const char* turned;
  } cases[] = {
      {"<table><tr><td>a<td>b<tr><td>c<td>d</table>", "c a / d b"},
      {"<table><tr><td>a<td>b<td>c</table>", "a / b / c"},
      // A two-column cell of the first row spans two rows of the right column.
      {"<table><tr><td colspan=2>a<tr><td>c<td>d</table>", "c a / d ^"},
      {"<table><tr><td>a<td rowspan=2>b<tr><td>c</table>", "c a / b ^"},
      {"<table></table>", ""},
  };
  for (const Case& c : cases) {
    CHtmTable* t = Parse(c.page);
    ASSERT_NE(t, nullptr);
    t->RotateGrid();
    EXPECT_EQ(Grid(*t), c.turned) << c.page;
  }
  CHtmTable* t = Parse("<table><tr><td colspan=2>a<tr><td>c<td>d</table>");
  t->RotateGrid();
  const CHtmTableCell* a = t->GetCell(0, 1);
  EXPECT_EQ(a->rowspan, 2);  // transposed once
  EXPECT_EQ(a->colspan, 1);
  EXPECT_EQ(t->GetCell(1, 1), a);
}

}  // namespace
