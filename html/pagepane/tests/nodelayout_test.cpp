// Node placement: pages through the parser into cells of the block store and laid out; breaks,
// rules, styles, pauses, and the character classes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pagekit/genbuffer.h"
#include "pagepane/htmattr.h"
#include "pagepane/htmlayout.h"
#include "pagepane/htmmulticol.h"
#include "pagepane/htmparser.h"
#include "measure.h"
#include "parsepage.h"

namespace {

class NodeLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
    ASSERT_TRUE(s.SelectBlock(s.Root()));
  }
  void Parse(const std::string& page) {
    ParsePage(sink, page);
  }
  // The cells of the root: text as is, layout codes as <n>.
  std::u16string Cells() {
    EXPECT_TRUE(s.SelectBlock(s.Root()));
    EXPECT_TRUE(s.FlushAppendBuffer());
    std::u16string out;
    const DWORD n = DWORD(s.CurrentState().textLength);
    // The root holds a leading line feed of its own.
    for (DWORD i = 1; i < n; ++i) {
      HtmTextUnit c = s.HtmTextCharAt(i);
      if (c < 32) {
        std::string code = "<" + std::to_string(c) + ">";
        out.append(code.begin(), code.end());
      } else {
        out += char16_t(c);
      }
    }
    return out;
  }
  CHtmBlockStore s;
  CHtmChainSink sink;
};

TEST_F(NodeLayout, PageThroughParserIntoLines) {
  Parse("<p>Hello <b>world</b></p>\x82\xa0\x82\xa2\x8a\xbf\x8e\x9a<br>next<hr>after<br><hr>end");
  ASSERT_NE(sink.First(), nullptr);
  CHtmLayout layout(s);
  const int r = layout.LayoutRange(sink.First(), sink.Last(), true);
  EXPECT_GE(r, 0);
  const std::u16string cells = Cells();
  // Kana and kanji converted from Shift-JIS; a rule after text starts a line, one after a
  // break adds no second line feed.
  EXPECT_NE(cells.find(u"world"), std::u16string::npos) << std::string(cells.begin(), cells.end());
  EXPECT_NE(cells.find(u"\u3042\u3044\u6f22\u5b57<10>next<10><12>after<10><12>end"), std::u16string::npos);
  EXPECT_GT(s.GetLineCount(), 4u);
  // Bold text carries the bold weight flags; plain text does not.
  const DWORD w = DWORD(cells.find(u"world")) + 1;  // past the root's own cell
  EXPECT_EQ(s.GetCharAttr(w).flags & 0x7000000u, 0x7000000u);
  EXPECT_EQ(s.GetCharAttr(1).flags & 0x7000000u, 0u);
  EXPECT_GT(s.GetCharAttr(w).size, 0);
}

// Bold cells are as wide as the bold face draws them, the plain ones as the plain face; a
// run that changes weight inside one font is measured in two groups.
TEST_F(NodeLayout, BoldTextIsMeasuredWithTheBoldFace) {
  Parse("<p>Wide mW <b>Wide mW</b> Wide</p>");
  CHtmLayout layout(s);
  ASSERT_GE(layout.LayoutRange(sink.First(), sink.Last(), true), 0);
  const std::u16string cells = Cells();
  const DWORD plain = DWORD(cells.find(u"Wide mW")) + 1, bold = DWORD(cells.find(u"Wide mW", plain)) + 1;
  const DWORD after = DWORD(cells.find(u"Wide", bold + 7)) + 1;
  ASSERT_LT(bold, DWORD(cells.size()));
  ASSERT_LT(after, DWORD(cells.size()) + 1);
  const int32_t em = s.GetCharAttr(plain).size;
  ASSERT_GT(em, 0);
  ASSERT_EQ(s.GetCharAttr(bold).size, em);
  const std::vector<int32_t> regular = PixelCellWidths("ＭＳ Ｐゴシック", "Wide mW", em);
  const std::vector<int32_t> heavy = PixelCellWidths("ＭＳ Ｐゴシック", "Wide mW", em, FW_BOLD);
  ASSERT_EQ(regular.size(), 7u);
  ASSERT_EQ(heavy.size(), 7u);
  int32_t sumRegular = 0, sumHeavy = 0;
  for (DWORD i = 0; i < 7; ++i) {
    if (i == 4) continue;  // the space between the words
    EXPECT_EQ(s.GetCharExtent(plain + i).advance, regular[i]) << i;
    EXPECT_EQ(s.GetCharExtent(bold + i).advance, heavy[i]) << i;
    EXPECT_EQ(s.GetCharExtent(after + (i < 4 ? i : 0)).advance, regular[i < 4 ? i : 0]) << i;
    sumRegular += regular[i];
    sumHeavy += heavy[i];
  }
  EXPECT_GT(sumHeavy, sumRegular);
}

TEST_F(NodeLayout, BreakCountsAndClears) {
  struct Case { DWORD word; std::u16string cells; } cases[] = {
      {40, std::u16string()},  // filled below
      {3, u"<10><10><10>"},
      {31, std::u16string()},
      {32, std::u16string()},
      {0x100 | 5, u"<11>"},  // clear left
      {0x400 | 2, u"<10><10>"},
      {0, u""},
  };
  for (auto& c : cases)
    if (c.cells.empty() && c.word) for (DWORD i = 0; i < c.word; ++i) c.cells += u"<10>";
  for (const auto& c : cases) {
    ASSERT_TRUE(s.Reset(false));
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    CHtmPlainNode br(HTM_KIND_BREAK, c.word);
    CHtmLayout layout(s);
    EXPECT_TRUE(layout.LayoutNode(&br, s.Root(), 0));
    EXPECT_EQ(Cells(), c.cells) << c.word;
  }
  // The clear codes carry their mode: 1 left -> 2, 2 right -> 1, 3 all -> 0.
  CHtmLayout layout(s);
  for (DWORD key = 1; key <= 3; ++key) {
    CHtmPlainNode br(HTM_KIND_BREAK, key << 8);
    const DWORD at = DWORD(s.CurrentState().textLength);
    ASSERT_TRUE(layout.LayoutNode(&br, s.Root(), 0));
    ASSERT_TRUE(s.FlushAppendBuffer());
    EXPECT_EQ(s.GetCharAttr(at).size, int32_t(3 - key));
  }
}

// A node that is ready only when told.
class LateNode : public CHtmPlainNode {
 public:
  LateNode() : CHtmPlainNode(HTM_KIND_SPACE) {}
  int IsReady() override { return ready; }
  int ready = 0;
};

TEST_F(NodeLayout, PauseAtNodeNotReady) {
  CHtmPlainNode a(HTM_KIND_SPACE), c(HTM_KIND_BREAK, 1), d(HTM_KIND_SPACE);
  LateNode b;
  a.m_pNext = &b;
  b.m_pNext = &c;
  c.m_pNext = &d;
  CHtmLayout layout(s);
  EXPECT_EQ(layout.LayoutRange(&a, &c, true), 0);
  EXPECT_EQ(layout.PausedAt(), &b);
  EXPECT_EQ(layout.RangeEnd(), &c);
  EXPECT_EQ(Cells(), u" ");
  EXPECT_EQ(layout.LayoutRange(&a, &d, true), 0);  // only the end moves
  EXPECT_EQ(layout.RangeEnd(), &d);
  EXPECT_EQ(Cells(), u" ");
  EXPECT_EQ(layout.Resume(true), 0);  // still not ready
  b.ready = 1;
  layout.Resume(true);
  EXPECT_EQ(layout.PausedAt(), nullptr);
  EXPECT_EQ(Cells(), u"  <10> ");
}

TEST_F(NodeLayout, NoBreakRunsAndLongText) {
  CHtmElement t1(HTM_KIND_TEXT), t2(HTM_KIND_TEXT), t3(HTM_KIND_TEXT);
  CHtmPlainNode br(HTM_KIND_BREAK, 0x400);
  auto text = [](const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  };
  // A text of 1500 bytes takes the heap buffers.
  std::string longText(1500, 'x');
  t1.SetText(text("ab"));
  t2.SetText(text(longText));
  t2.SetPackedWord(HTM_BLOCK_NOBREAK);
  t3.SetText(text("cd"));
  t1.m_pNext = &t2;
  t2.m_pNext = &br;
  br.m_pNext = &t3;
  CHtmLayout layout(s);
  layout.LayoutRange(&t1, &t3, true);
  std::u16string want = u"ab<2>" + std::u16string(1500, u'x') + u"<4><3>cd";
  EXPECT_EQ(Cells(), want);
}

// A text box's heading items (its own nodes, not its content) stand in the container before
// it, its levels added to theirs and its display kind given to those without one, with a line
// feed where a rule follows and after the last; the content goes into the box's block.
TEST_F(NodeLayout, ATextBoxsHeadingItemsStandBeforeItInTheContainer) {
  HtmBlockEntry root;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
  ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, 10600, kHtmNone}, root.margins));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  auto text = [](const char* t) {
    auto* n = new CHtmElement(HTM_KIND_TEXT);
    n->SetText(strdup(t));
    return n;
  };
  CHtmMultiColumn box;
  box.columns = 2;
  box.SetBits0to7(2);
  box.SetBits8to11(1);
  box.SetBits12to15(HTM_ALIGN_CENTER);
  box.Append(text("head"));
  auto* rule = new CHtmRuleElement;
  rule->SetBits0to7(1);
  box.Append(rule);
  box.Append(text("more"));
  box.AppendToContent(text("inside"));
  CHtmLayout layout(s);
  layout.LayoutRange(&box, &box, true);
  const std::u16string cells = Cells();
  EXPECT_EQ(cells, u"head<10><12>more<10><7>") << std::string(cells.begin(), cells.end());
  EXPECT_EQ(rule->GetBits0to7(), 3u);
  EXPECT_EQ(rule->GetBits8to11(), 1u);
  EXPECT_EQ(rule->GetBits12to15(), DWORD(HTM_ALIGN_CENTER)) << "a heading without a display kind takes the box's";
  ASSERT_NE(box.Block(), kHtmNone);
  ASSERT_TRUE(s.SelectBlock(box.Block()));
  std::u16string inside;
  for (DWORD i = 1; i < DWORD(s.CurrentState().textLength); ++i) inside += char16_t(s.HtmTextCharAt(i));
  EXPECT_EQ(inside, u"inside");
  // Laid out again where it stands, the box brings no second heading.
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_TRUE(HtmLayoutMultiColumn(layout, s, &box, s.Root()));
  EXPECT_EQ(Cells(), cells);
}

TEST(RunAttr, StyleBits) {
  struct Case { DWORD style; uint32_t set; int8_t size; } cases[] = {
      {0x10 | 3, 0x7000000, 3}, {0x20 | 4, 0x40, 4}, {0x40, 0x04, 0}, {0x100, 0x02, 0},
      {0x80, 0x1000, 0}, {0x200, 0x10, 0}, {0x400, 0x80, 0}, {HTM_CHAR_SUB | 2, 0, -2}, {HTM_CHAR_SUP | 5, 0, -5},
  };
  for (const auto& c : cases) {
    HtmCharAttr a;
    HtmRunAttrFromStyle(c.style, &a);
    EXPECT_EQ(a.flags & c.set, c.set) << std::hex << c.style;
    EXPECT_EQ(a.sizeNumber, c.size) << std::hex << c.style;
  }
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  a.flags |= 0x8000000u;
  const uint32_t keep = a.flags;
  HtmRunAttrFromStyle(0x10, &a);
  EXPECT_EQ(a.flags & 0x8000000u, 0u);
  EXPECT_NE(keep, a.flags);
}

TEST(CharClass, LatinKanaKanji) {
  struct Case { uint16_t c; int cls; } cases[] = {
      {0x09, 1}, {'(', 1}, {'\\', 1}, {0xd7, 1}, {'a', 2}, {'5', 2}, {0xe9, 2},
      {0x3042, 3}, {0x30ab, 3}, {0x30fc, 3}, {0xff76, 3}, {0x6f22, 4}, {0x3005, 4},
      {0x3001, 1}, {0x300c, 1}, {0xff01, 1}, {0xff21, 2}, {0xff10, 2}, {0x0416, 2}, {0xe000, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmCharClass(c.c), c.cls) << std::hex << c.c;
  struct Scale { int32_t v, f, want; } scales[] = {{1000, 1024, 2000}, {1000, 512, 1500}, {3, 171, 4},
                                                   {3, -171, 2}, {-3, 171, -4}, {0, 5000, 0}};
  for (const auto& c : scales) EXPECT_EQ(HtmScaleBy1024(c.v, c.f), c.want) << c.v << "," << c.f;
}

}  // namespace

namespace {

// A list marker stored while text waits in the root's append buffer comes after that text.
TEST_F(NodeLayout, RootBufferKeepsCellOrder) {
  CHtmElement t(HTM_KIND_TEXT);
  char* text = static_cast<char*>(std::malloc(4));
  std::memcpy(text, "abc", 4);
  t.SetText(text);
  CHtmListMarker m(0, 7);
  CHtmPlainNode sp(HTM_KIND_SPACE);
  t.m_pNext = &m;
  m.m_pNext = &sp;
  CHtmLayout layout(s);
  layout.LayoutRange(&t, &sp, true);
  EXPECT_EQ(Cells(), u"abc7.  ");
}

}  // namespace

namespace {

TEST(TableContent, CellsAndTables) {
  CHtmPlainNode marker1(HTM_KIND_SPACE), marker2(HTM_KIND_SPACE), br(HTM_KIND_BREAK, 1);
  marker1.m_pNext = &marker2;
  HtmContentCell onlyMarkers, empty, spanned;
  onlyMarkers.firstChild = &marker1;
  EXPECT_FALSE(HtmCellHasContent(onlyMarkers));
  EXPECT_FALSE(HtmCellHasContent(empty));
  // The answer stays cached until the recompute flag is set.
  marker2.m_pNext = &br;
  EXPECT_FALSE(HtmCellHasContent(onlyMarkers));
  onlyMarkers.flags |= kHtmCellRecompute;
  EXPECT_TRUE(HtmCellHasContent(onlyMarkers));

  spanned.firstChild = &br;
  spanned.atOrigin = false;  // a place covered by a span is not looked at
  HtmContentTable table;
  table.cells = {&empty, &spanned};
  EXPECT_FALSE(HtmTableHasContent(table));
  table.flags = kHtmTableAlwaysContent;
  EXPECT_TRUE(HtmTableHasContent(table));
  table.flags = 0;
  table.cells.push_back(&onlyMarkers);
  EXPECT_TRUE(HtmTableHasContent(table));
  EXPECT_TRUE(table.flags & kHtmTableHasContent);
  table.cells = {nullptr};
  EXPECT_TRUE(HtmTableHasContent(table));  // cached
}

}  // namespace

namespace {

TEST(BlockAlign, CodesOfTheAlignValues) {
  const struct {
    int align, first, second;
  } cases[] = {{2, 2, 5}, {3, 2, 0}, {5, 1, 1}, {6, 1, 2}, {7, 2, 0}, {10, 2, 2},
               {11, 2, 3}, {12, 2, 4}, {1, 2, 1}, {4, 2, 1}, {0, 2, 1}, {99, 2, 1}};
  for (const auto& c : cases) {
    int f = -1, s = -1;
    HtmBlockAlignCodes(c.align, &f, &s);
    EXPECT_EQ(f, c.first) << c.align;
    EXPECT_EQ(s, c.second) << c.align;
  }
  HtmLength l;
  EXPECT_EQ(HtmLengthToUnits(l, 1000, 26), 0) << "not given";
  l = {50, 0x100001};
  EXPECT_EQ(HtmLengthToUnits(l, 1000, 26), 500);
  l = {250, 0x100001};
  EXPECT_EQ(HtmLengthToUnits(l, 1000, 26), 1000) << "at most the whole";
  l = {50, 0x100000};
  EXPECT_EQ(HtmLengthToUnits(l, 1000, 26), 1300);
  l = {-5, 0x100000};
  EXPECT_EQ(HtmLengthToUnits(l, 1000, 26), 0);
}

// Spacers of a real page become blocks of their size after the text before them: a left
// float, an inline object sized by a share of the line, and a vertical one on a line of its own.
TEST_F(NodeLayout, SpacersBecomeBlocksOfTheirSize) {
  HtmBlockEntry root;
  ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
  ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, 10600, kHtmNone}, root.margins));
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const int32_t inner = s.CurrentState().innerBlock.right - s.CurrentState().innerBlock.left;
  ASSERT_GT(inner, 0);
  Parse("ab<spacer type=block width=40 height=20 align=left>cd"
        "<spacer type=block width=50% height=10 align=absmiddle>ef<spacer type=vertical size=30>gh");
  CHtmLayout layout(s);
  EXPECT_GE(layout.LayoutRange(sink.First(), sink.Last(), true), 0);
  const std::u16string cells = Cells();
  EXPECT_EQ(cells, u"ab<6>cd<7>ef<10><7><10>gh") << std::string(cells.begin(), cells.end());
  const int32_t px = s.OnePixelX();
  const struct {
    DWORD pos;
    int32_t width, height, value;
  } blocks[] = {{3, 40 * px, 20 * px, 1}, {6, inner / 2, 10 * px, 3}, {10, 0, 30 * px, 1}};
  for (const auto& b : blocks) {
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    const int32_t id = s.GetCharAttr(b.pos).size;
    HtmBlockEntry e;
    ASSERT_TRUE(s.ReadBlockEntry(id, &e)) << b.pos;
    EXPECT_EQ(e.parent, s.Root());
    EXPECT_EQ(e.anchorPos, int32_t(b.pos)) << "anchored after the text before it";
    EXPECT_EQ(e.outer.right - e.outer.left, b.width) << b.pos;
    EXPECT_EQ(e.outer.bottom - e.outer.top, b.height) << b.pos;
    EXPECT_EQ(e.value[0], b.value) << b.pos;
  }
}

}  // namespace

namespace {

// A node whose flag word is given.
class FlaggedNode : public CHtmPackedNode {
 public:
  explicit FlaggedNode(DWORD flags) : flags_(flags) { m_nKind = HTM_KIND_SPACE; }
  BOOL IsKindOf(DWORD kind) override { return kind == m_nKind; }
  DWORD GetFlagWord() override { return flags_; }

 private:
  DWORD flags_;
};

// A node flagged as an object stores its cells as one embedded record that the text
// positions step over; the record carries the node's levels; other nodes store text.
TEST_F(NodeLayout, ObjectFlagsStoreTheCellsAsOneEmbeddedRecord) {
  const std::u16string text = u"xyz";
  const auto* units = reinterpret_cast<const HtmTextUnit*>(text.data());
  std::vector<HtmCharAttr> attrs(3);
  for (auto& a : attrs) HtmRunAttrInit(&a);
  attrs[1].size = 777;
  FlaggedNode plain(0), form1(0x1000000), form2(0x2000000);
  form2.SetPackedWord(0x80000000u | 0x2400000u | (3u << 8) | 2u);  // an object: levels 2 and 3
  const int32_t root = s.Root();
  ASSERT_TRUE(s.AddNodeToBlock(&plain, root, 3, units, attrs.data()));
  ASSERT_TRUE(s.AddNodeToBlock(&form1, root, 3, units, attrs.data()));
  ASSERT_TRUE(s.AddNodeToBlock(&form2, root, 3, units, attrs.data()));
  ASSERT_TRUE(s.AddNodeToBlock(nullptr, root, 1, units, attrs.data()));
  ASSERT_TRUE(s.SelectBlock(root));
  ASSERT_TRUE(s.FlushAppendBuffer());
  const DWORD total = 3 + CHtmBlockStore::kObjectFrame;
  EXPECT_EQ(DWORD(s.CurrentState().textLength), 1 + 3 + 2 * total + 1);
  // After the text: form 1 at 4, form 2 after it, then the last "x".
  const DWORD at1 = 4, at2 = at1 + total;
  EXPECT_EQ(s.HtmTextCharAt(at1), 31);
  EXPECT_EQ(s.HtmTextCharAt(at1 + 1), total);
  EXPECT_EQ(s.HtmTextCharAt(at1 + 2), 1);
  EXPECT_EQ(s.HtmTextCharAt(at1 + 19), u'x');
  EXPECT_EQ(s.GetCharAttr(at1 + 20).size, 777);
  EXPECT_EQ(s.HtmTextCharAt(at2 - 1), 31);
  EXPECT_EQ(s.HtmNextTextPos(at1 - 1), at2 + total) << "the two records are stepped over whole";
  EXPECT_EQ(s.HtmTextCharAt(at2 + 2), 2);
  // Levels 2 and 3 times four, the first raised by 4 for the two high bits.
  const int32_t want[8] = {12, 12, 8, 12, 8, 0, 0, 0};
  for (int i = 0; i < 8; ++i) {
    const uint32_t lo = s.HtmTextCharAt(at2 + 3 + 2 * i), hi = s.HtmTextCharAt(at2 + 4 + 2 * i);
    EXPECT_EQ(int32_t(lo | hi << 16), want[i]) << i;
  }
  EXPECT_EQ(s.HtmNextTextPos(at2 - 1), at2 + total);
  EXPECT_EQ(s.HtmTextCharAt(at2 + total), u'x');
  EXPECT_EQ(s.HtmPrevTextPos(at2 + total), at1 - 1) << "and back";
  // Bad forms and a block that cannot be selected are refused.
  const int32_t rec[8] = {};
  EXPECT_FALSE(s.AddObjectCellsOfBlock(root, 3, rec, 1, units, attrs.data()));
  EXPECT_FALSE(s.AddObjectCellsOfBlock(9999, 1, rec, 1, units, attrs.data()));
  EXPECT_FALSE(s.AddNodeToBlock(&form1, 9999, 1, units, attrs.data()));
}

}  // namespace
