// Object blocks: the image size rule, images and plug-ins placed as objects or floats through the
// layout, alternative texts, paragraph records, named anchors and the open block's run buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectsink.h"
#include "pagepane/htmbreak.h"
#include "pagepane/htmobject.h"
#include "pagepane/htmtable.h"
#include "textkit/fontlist.h"
#include "win32/codepage.h"

namespace {

// Places images, plug-ins, tables and anchors into a block store and reads back the cells and
// block entries that result. The size tests call the rule directly. The fixture's tests share one
// store with an open root block, and either call the placement themselves or parse a page into a
// node chain and send it through the layout. A placed object leaves one marker cell in its
// container, and that cell's attribute holds the id of the object's own block. CurrentState and
// GetCharAttr answer for the selected block, so tests select the root again before reading from
// it.
HtmImageSide Side(int32_t value, uint32_t source, uint32_t unit = 0) {
  HtmImageSide s;
  s.Set(value, source, unit);
  return s;
}

// A percentage is taken of the room, a side without a source falls back to 64 wide or 32 high, and
// a side marked kHtmSizeOtherPercent follows the other side by the natural proportion. For a width
// of 120 and a natural 60 x 40 the height is 120 * 40 / 60 = 80; for 20% of 300, which is 60 high,
// the width is 60 * 60 / 40 = 90.
TEST(ObjectSize, SidesByTheirUnitsAndTheDerivedRule) {
  const HtmImageSide none;
  const struct Case {
    const char* what;
    HtmImageSide w, h;
    int32_t nw, nh;
    SIZE room;
    LONG cx, cy;
    // 1 when both sides have a source, 0 when at least one had to take its default.
    int result;
  } cases[] = {
      {"half of 400", Side(50, kHtmSizeGiven, kHtmSizePercent), none, 0, 0, {400, 300}, 200, 32, 0},
      {"no sizes", none, none, 0, 0, {400, 300}, 64, 32, 0},
      {"height derived from 120", Side(120, kHtmSizeGiven), Side(40, kHtmSizeOtherPercent), 60, 40, {400, 300}, 120, 80, 1},
      {"width derived from 20%", Side(60, kHtmSizeOtherPercent), Side(20, kHtmSizeGiven, kHtmSizePercent), 60, 40,
       {400, 300}, 90, 60, 1},
      {"layout units unchanged", Side(700, kHtmSizeGiven, 3), Side(10, kHtmSizeNatural), 0, 0, {1, 1}, 700, 10, 1},
      {"percent truncates", Side(33, kHtmSizeGiven, kHtmSizePercent), Side(99, kHtmSizeGiven, kHtmSizePercent), 0, 0,
       {10, 10}, 3, 9, 1},
      // Without the natural counterpart the derived side keeps its own value.
      {"natural width unknown", Side(120, kHtmSizeGiven), Side(7, kHtmSizeOtherPercent), 0, 40, {400, 300}, 120, 7, 1},
      {"both derived", Side(5, kHtmSizeOtherPercent), Side(6, kHtmSizeOtherPercent), 60, 40, {400, 300}, 5, 6, 1},
      {"huge percent saturates", Side(INT32_MAX, kHtmSizeGiven, kHtmSizePercent), none, 0, 0, {INT32_MAX, 1},
       INT32_MAX - 1, 32, 0},
  };
  for (const Case& c : cases) {
    // Starting from -1 makes a side that is left unwritten fail the comparison, since no case
    // expects a negative size.
    SIZE out{-1, -1};
    EXPECT_EQ(HtmObjectSizeFromSpec(c.w, c.h, c.nw, c.nh, c.room, &out), c.result) << c.what;
    EXPECT_EQ(out.cx, c.cx) << c.what;
    EXPECT_EQ(out.cy, c.cy) << c.what;
  }
}

// The element side: sides set from the tag and the natural size as the image element keeps them.
TEST(ObjectSize, ImageElementsReportTheirSizeForTheRoom) {
  CHtmImageElement e;
  SIZE out{};
  EXPECT_EQ(e.ObjectSizeFromSpec(&out, {400, 300}), 0);
  EXPECT_EQ(out.cx, 64);
  EXPECT_EQ(out.cy, 32);
  HtmSetGivenSide(&e.m_width, "50%");
  // The 50% needs a room before it means anything, so the height gets the natural 40 and keeps it:
  // 200 x 40, not 200 x 133. The absolute 120 further down does give a derived height, 120 * 40 /
  // 60 = 80.
  HtmApplyNaturalSize(&e.m_width, &e.m_height, 60, 40, false);
  EXPECT_EQ(e.ObjectSizeFromSpec(&out, {400, 300}), 1);
  EXPECT_EQ(out.cx, 200);
  EXPECT_EQ(out.cy, 40) << "without its picture the natural size is unknown: the side keeps its value";
  CHtmImageElement f;
  HtmSetGivenSide(&f.m_width, "120");
  HtmApplyNaturalSize(&f.m_width, &f.m_height, 60, 40, false);
  f.ObjectSizeFromSpec(&out, {400, 300});
  EXPECT_EQ(out.cx, 120);
  EXPECT_EQ(out.cy, 80);
}

// A plug-in of a test: the placement asks it to prepare and to report its size.
class TestPlugin : public CHtmEmbedElement {
 public:
  explicit TestPlugin(SIZE size, DWORD kind = HTM_KIND_PLUGIN) : CHtmEmbedElement(kind), size_(size) {}
  // Returns the running count, so the first call already answers nonzero and a test can prove that
  // placing prepares the plug-in exactly once.
  int PreparePlugin() override { return ++prepared; }
  int ObjectSizeFromSpec(SIZE* out, SIZE reference) override {
    room = reference;
    *out = size_;
    return 1;
  }
  int prepared = 0;
  SIZE room{-1, -1};

 private:
  SIZE size_;
};

// A node of a kind whose element class the control does not have yet.
class LaterNode : public CHtmElement {
 public:
  explicit LaterNode(DWORD kind) : CHtmElement(kind) {}
};

// Gives each test its own store with a selected root block 10600 layout units wide. Elements state
// their sizes in pixels while block rectangles are in layout units, so expectations multiply by
// px.
class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.Open());
    ASSERT_NE(s.CreateRootBlock(), kHtmNone);
    HtmBlockEntry root;
    ASSERT_TRUE(s.ReadBlockEntry(s.Root(), &root));
    ASSERT_TRUE(s.UpdateBlockRect(s.Root(), {0, 0, 10600, kHtmNone}, root.margins));
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    px = s.OnePixelX();
    roomPx = (s.CurrentState().innerBlock.right - s.CurrentState().innerBlock.left) / px;
  }
  // The cells of a block from position 1 on: text as is, layout codes as <n>.
  std::u16string Cells(int32_t block) {
    // Both steps must come before the length is read: textLength belongs to the selected block and
    // leaves out runs still waiting in the append buffer. The block stays selected afterwards,
    // which matters to a caller that passed one other than the root.
    EXPECT_TRUE(s.SelectBlock(block));
    EXPECT_TRUE(s.FlushAppendBuffer());
    std::u16string raw;
    for (DWORD i = 1, n = DWORD(s.CurrentState().textLength); i < n; ++i) raw += char16_t(s.HtmTextCharAt(i));
    return Format(raw);
  }
  static std::u16string Format(const std::u16string& units) {
    std::u16string out;
    for (char16_t c : units) {
      if (c < 32) {
        const std::string code = "<" + std::to_string(unsigned(c)) + ">";
        out.append(code.begin(), code.end());
      } else {
        out += c;
      }
    }
    return out;
  }
  static std::string Narrow(const std::u16string& u) { return pel::cp932::FromUtf16(u).value_or("?"); }
  void Text(const std::u16string& t) {
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    HtmCharAttr a;
    HtmRunAttrInit(&a);
    a.size = 300;
    std::vector<HtmCharAttr> attrs(t.size(), a);
    // The cast relies on HtmTextUnit being as wide as char16_t. A short run may stay in the append
    // buffer until something flushes it.
    ASSERT_TRUE(s.SetRunText(DWORD(t.size()), reinterpret_cast<const HtmTextUnit*>(t.data()), attrs.data()));
  }
  HtmBlockEntry Entry(int32_t id) {
    HtmBlockEntry e{};
    EXPECT_TRUE(s.ReadBlockEntry(id, &e)) << id;
    return e;
  }
  CHtmBlockStore s;
  int32_t px = 0, roomPx = 0;
};

// Code 7 marks an object in the line and code 6 a float, and the entry's kind is 2 or 1 to match.
// Cells count from 1, so the four markers behind ab, cd, ef and gh stand at 3, 6, 9 and 12.
TEST_F(Objects, ImagesOfAPageBecomeObjectsAndFloatsByTheirAlignment) {
  CObjectPageSink sink;
  sink.Parse("ab<img align=top>cd<img width=50% height=10 align=left hspace=3 border=1>ef"
             "<img width=20 height=30 align=right vspace=-9>gh<img align=absbottom hspace=-4 border=2>");
  CHtmLayout layout(s);
  ASSERT_GE(layout.LayoutRange(sink.First(), sink.Last(), true), 0);
  EXPECT_EQ(Cells(s.Root()), u"ab<7>cd<6>ef<6>gh<7>") << Narrow(Cells(s.Root()));

  // Outer sizes include the margins, which are spacing plus border on both sides. The left float
  // has 3 + 1 = 4 pixels at each side, adding 8 to its width, and 0 + 1 above and below, turning
  // 10 into 12. For the last image -4 + 2 is -2, which is held at 0.
  const struct {
    DWORD pos;
    int32_t kind, value, width, height, mh, mv;
  } want[] = {
      {3, 2, 5, 64 * px, 32 * px, 0, 0},
      {6, 1, 1, (roomPx / 2 + 8) * px, (10 + 2) * px, 4 * px, px},
      {9, 1, 2, 20 * px, 30 * px, 0, 0},  // negative margins become 0
      {12, 2, 4, 64 * px, (32 + 4) * px, 0, 2 * px},  // hspace + border below 0 is 0
  };
  std::vector<CHtmImageElement*> images;
  for (CHtmNode* n = sink.First(); n; n = n->m_pNext)
    if (auto* i = dynamic_cast<CHtmImageElement*>(n)) images.push_back(i);
  ASSERT_EQ(images.size(), 4u);
  for (size_t k = 0; k < 4; ++k) {
    ASSERT_TRUE(s.SelectBlock(s.Root()));
    // In a marker cell the size field carries a block id instead of a font size.
    const int32_t id = s.GetCharAttr(want[k].pos).size;
    EXPECT_EQ(images[k]->m_nBlock, id) << k;
    const HtmBlockEntry e = Entry(id);
    EXPECT_EQ(e.kind, want[k].kind) << k;
    EXPECT_EQ(e.value[0], want[k].value) << k;
    EXPECT_EQ(e.parent, s.Root());
    EXPECT_EQ(e.node, images[k]);
    EXPECT_EQ(e.anchorPos, int32_t(want[k].pos));
    EXPECT_EQ(e.outer.right - e.outer.left, want[k].width) << k;
    EXPECT_EQ(e.outer.bottom - e.outer.top, want[k].height) << k;
    EXPECT_EQ(e.margins.left, want[k].mh) << k;
    EXPECT_EQ(e.margins.top, want[k].mv) << k;
    EXPECT_EQ(e.margins.right, want[k].mh) << k;
    EXPECT_NE(e.placed.left, kHtmNone) << "laid out with its line " << k;
  }
  // The floats stand at the block's two sides.
  const HtmBlockEntry left = Entry(images[1]->m_nBlock), right = Entry(images[2]->m_nBlock);
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(left.outer.left, s.CurrentState().innerBlock.left);
  EXPECT_EQ(right.outer.right, s.CurrentState().innerBlock.right);
}

// Through the layout driver: the placed image's block is the one the driver measures again once
// the image's size changed.
TEST_F(Objects, TheDriverResizesThePlacedImagesBlock) {
  CObjectPageSink sink;
  sink.Parse("ab<img width=40 height=20>cd");
  CHtmLayout layout(s);
  layout.SetPending(sink.First(), sink.Last(), true);
  RECT changed{};
  EXPECT_GT(layout.LayoutPending({0, 0, 400, 300}, &changed, nullptr), 0);
  CHtmImageElement* image = nullptr;
  for (CHtmNode* n = sink.First(); n && !image; n = n->m_pNext) image = dynamic_cast<CHtmImageElement*>(n);
  ASSERT_NE(image, nullptr);
  ASSERT_NE(image->m_nBlock, kHtmNone);
  EXPECT_EQ(layout.NodeBlock(image), image->m_nBlock);
  EXPECT_EQ(Entry(image->m_nBlock).outer.right - Entry(image->m_nBlock).outer.left, 40 * px);
  // Only the width changes. The tag gave the height as 20, so it must stay 20 rather than follow
  // the width.
  image->m_width.Set(80, kHtmSizeGiven);
  layout.RelayoutNode(image, &changed, nullptr, TRUE, nullptr, TRUE);
  const HtmBlockEntry e = Entry(image->m_nBlock);
  EXPECT_EQ(e.outer.right - e.outer.left, 80 * px);
  EXPECT_EQ(e.outer.bottom - e.outer.top, 20 * px);
  EXPECT_NE(e.placed.left, kHtmNone);
}

// A plug-in's alignment numbers have their own mapping: 2 gives an in-line object with value 2, 5
// a left float, and 12 an in-line object with value 1, where an absbottom image gets 4. No layout
// runs here, so the outer rectangles still start at 0 and their right and bottom edges equal the
// sizes.
TEST_F(Objects, PluginsTakeTheirOwnAlignmentKindsAndAtLeastOnePixel) {
  TestPlugin top({0, 0}), left({30, 0}), absbottom({5, 6}, HTM_KIND_OBJECT);
  top.m_nAlign = 2;
  top.m_nHSpace = -2;
  top.m_nVSpace = 3;
  left.m_nAlign = 5;
  absbottom.m_nAlign = 12;
  CHtmObjectBlocks objects(s);
  for (TestPlugin* p : {&top, &left, &absbottom}) EXPECT_EQ(objects.Place(p, s.Root()), kHtmPlaced);
  EXPECT_EQ(Cells(s.Root()), u"<7><6><7>");
  EXPECT_EQ(top.prepared, 1);
  EXPECT_EQ(top.room.cx, roomPx);
  const HtmBlockEntry t = Entry(top.m_nBlock), l = Entry(left.m_nBlock), a = Entry(absbottom.m_nBlock);
  EXPECT_EQ(t.kind, 2);
  EXPECT_EQ(t.value[0], 2) << "a plug-in aligned top";
  // 0 x 0 becomes one pixel; negative spaces stay.
  EXPECT_EQ(t.outer.right, px - 4 * px);
  // One pixel plus 3 above and 3 below makes 7; across, 1 - 2 - 2 puts the right edge at -3
  // pixels.
  EXPECT_EQ(t.outer.bottom, px + 6 * px);
  EXPECT_EQ(t.margins.left, -2 * px);
  EXPECT_EQ(l.kind, 1);
  EXPECT_EQ(l.value[0], 1);
  EXPECT_EQ(l.outer.bottom, 0) << "one side given keeps the other at 0";
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(a.value[0], 1);
}

// A node without a matching element answers kHtmPlaceUnavailable, while a null node or an unknown
// container is kHtmPlaceFailed. The kind alone does not decide: TestPlugin has the same plug-in
// kind as the node here and is placed.
TEST_F(Objects, KindsWithoutElementsAreReportedAndThePageGoesOn) {
  CHtmObjectBlocks objects(s);
  LaterNode table(HTM_KIND_TABLE), marquee(HTM_KIND_MARQUEE), layer(HTM_KIND_LAYER), input(HTM_KIND_IMAGE_INPUT),
      plugin(HTM_KIND_PLUGIN), box(HTM_KIND_TEXTBOX);
  for (CHtmNode* n : std::initializer_list<CHtmNode*>{&table, &marquee, &layer, &input, &plugin, &box})
    EXPECT_EQ(objects.Place(n, s.Root()), kHtmPlaceUnavailable) << std::hex << n->m_nKind;
  EXPECT_EQ(objects.Place(nullptr, s.Root()), kHtmPlaceFailed);
  CHtmImageElement image;
  EXPECT_EQ(objects.Place(&image, 12345), kHtmPlaceFailed) << "no such container";
  EXPECT_EQ(image.m_nBlock, kHtmNone);
  // Through the layout: the text around them is laid out, nothing stands for them.
  CHtmElement before(HTM_KIND_TEXT), after(HTM_KIND_TEXT);
  before.SetText(strdup("ab"));
  after.SetText(strdup("cd"));
  before.m_pNext = &table;
  table.m_pNext = &marquee;
  marquee.m_pNext = &after;
  CHtmLayout layout(s);
  EXPECT_GE(layout.LayoutRange(&before, &after, true), 0);
  EXPECT_EQ(Cells(s.Root()), u"abcd");
  // The nodes live on the stack, so the links are cut before they are destroyed and none is left
  // pointing at a neighbour that is already gone.
  for (CHtmNode* n : std::initializer_list<CHtmNode*>{&before, &table, &marquee}) n->m_pNext = nullptr;
}

// Unlike an image, a table already has its block when it is placed. The marker names that block,
// or the caption's container once a caption was opened, and a table whose block was created in a
// different container is refused without leaving a cell.
TEST_F(Objects, ATableIsAnchoredThroughItsCaptionContainerWhenItHasOne) {
  Text(u"ab");
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  CHtmTable plain(s), captioned(s), elsewhere(s);
  ASSERT_NE(plain.CreateBlock(s.Root(), s.CurrentState().textLength), kHtmNone);
  ASSERT_NE(captioned.CreateBlock(s.Root(), s.CurrentState().textLength + 1), kHtmNone);
  ASSERT_NE(captioned.OpenCaption(), nullptr);
  captioned.EndCaption();
  const int32_t other = s.NewInlineBlock(s.Root(), 100, 100, 1);
  ASSERT_NE(elsewhere.CreateBlock(other, 1), kHtmNone);
  CHtmObjectBlocks objects(s);
  EXPECT_EQ(objects.Place(&plain, s.Root()), kHtmPlaced);
  EXPECT_EQ(objects.LastBlock(), plain.Block());
  EXPECT_EQ(objects.Place(&captioned, s.Root()), kHtmPlaced);
  EXPECT_EQ(objects.LastBlock(), captioned.Caption()->block);
  EXPECT_EQ(objects.Place(&elsewhere, s.Root()), kHtmPlaceFailed) << "its block stands in another container";
  EXPECT_EQ(Cells(s.Root()), u"ab<7><7>");
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(s.GetCharAttr(3).size, plain.Block());
  EXPECT_EQ(s.GetCharAttr(4).size, captioned.Caption()->block);
}

TEST_F(Objects, AlternativeTextStandsBesideTheIconInTheImagesBlock) {
  CObjectPageSink sink;
  const std::string longText(3000, 'x');
  // The bytes 82 A0 are the Shift-JIS form of U+3042, and the space behind them ends the hex
  // escape. The three images cover a short text, no text and one of 3000 characters.
  sink.Parse("<img alt=\"\x82\xa0 ok\"><img><img alt=\"" + longText + "\">");
  CHtmObjectBlocks objects(s);
  objects.m_textColor = RGB(1, 2, 3);
  std::vector<CHtmImageElement*> images;
  for (CHtmNode* n = sink.First(); n; n = n->m_pNext)
    if (auto* i = dynamic_cast<CHtmImageElement*>(n)) {
      images.push_back(i);
      ASSERT_EQ(objects.Place(i, s.Root()), kHtmPlaced);
    }
  ASSERT_EQ(images.size(), 3u);
  const int32_t first = images[0]->m_nBlock;
  HtmBlockState st;
  ASSERT_TRUE(s.ReadBlockState(first, &st));
  EXPECT_TRUE(st.options & 2) << "left out of text search";
  const int32_t h = st.lineFeed > 0 ? st.lineFeed : 1;
  CHtmBitmapItem& icon = HtmAltTextIcon();
  EXPECT_GT(icon.width, 0) << "the icon the text stands beside";
  // Adding h / 2 rounds the icon's width plus 2 pixels to whole line feeds. With h 200, width 16
  // and px 15 that is (100 + 270) / 200 = 1, which makes indent 3.
  const int32_t v = (h / 2 + (icon.width + 2) * px) / h, indent = 2 * v + 1;
  // A paragraph record is framed by 31 and its total length at both ends, here 12 units. Inside
  // stands key 2 with a field length of 8, which counts the key, the length itself and six values.
  const std::u16string record = {31, 12, 2, 8, char16_t(indent), 0, char16_t(indent), 0, char16_t(indent), 0, 12, 31};
  EXPECT_EQ(Cells(first), Format(record) + u"\u3042 ok") << Narrow(Cells(first));
  ASSERT_TRUE(s.SelectBlock(first));
  const HtmCharAttr a = s.GetCharAttr(DWORD(record.size()) + 1);
  EXPECT_EQ(a.flags & 0x2000u, 0x2000u);
  EXPECT_EQ(a.sizeNumber, 2);
  EXPECT_EQ(a.color, RGB(1, 2, 3));
  EXPECT_EQ(a.link, images[0]);
  EXPECT_TRUE(images[0]->m_strAlt.empty()) << "the text is given up once shown";
  // Without text: no record, no text, searchable.
  EXPECT_EQ(Cells(images[1]->m_nBlock), u"");
  ASSERT_TRUE(s.ReadBlockState(images[1]->m_nBlock, &st));
  EXPECT_FALSE(st.options & 2);
  // A text longer than the fixed buffers arrives whole.
  const std::u16string third = Cells(images[2]->m_nBlock);
  // Checked before substr, whose start would otherwise wrap around and throw. Only the tail is
  // compared, as a record stands before the text.
  ASSERT_GE(third.size(), 3000u);
  EXPECT_EQ(third.substr(third.size() - 3000), std::u16string(3000, u'x'));
}

// The record goes right behind the paragraph's break, not at the end of the text. Key 1 holds the
// alignment: 31 7 1 3 1 7 31 is 7 units long, with a field of 3 units whose value is 1. A key
// already present keeps its value, and the indents' field of 8 units goes in front of it, growing
// the record to 15.
TEST_F(Objects, ParagraphRecordsMergeKeepTheirFirstValueAndRelayTheParagraph) {
  Text(u"ab\ncdef");
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_GT(s.LayoutAll(), 0);
  const int32_t laid = s.CurrentState().terminatingLine;
  ASSERT_GE(laid, 2);
  ASSERT_TRUE(s.SetParagraphAlignment(s.Root(), 1));
  EXPECT_EQ(Cells(s.Root()), u"ab<10><31><7><1><3><1><7><31>cdef");
  EXPECT_LT(s.CurrentState().terminatingLine, laid) << "the paragraph's lines are laid out again";
  ASSERT_TRUE(s.SetParagraphAlignment(s.Root(), 2));
  EXPECT_EQ(Cells(s.Root()), u"ab<10><31><7><1><3><1><7><31>cdef") << "the first alignment stays";
  // The indents merge into the same record; the fit width is raised to the fit count and the
  // fit run follows the record.
  const int32_t values[6] = {4, 0, 2, 0, 1, 2};
  HtmCharAttr fa[2];
  HtmRunAttrInit(&fa[0]);
  fa[0].size = fa[1].size = 300;
  const HtmTextUnit fit[2] = {'X', 'Y'};
  ASSERT_TRUE(s.SetParagraphIndents(s.Root(), values, fit, fa));
  EXPECT_EQ(Cells(s.Root()), u"ab<10><31><15><2><8><4><0><2><0><2><2><1><3><1><15><31>XYcdef") << Narrow(Cells(s.Root()));
  ASSERT_TRUE(s.SetParagraphIndents(s.Root(), values));
  EXPECT_EQ(Cells(s.Root()).size(), std::u16string(u"ab<10><31><15><2><8><4><0><2><0><2><2><1><3><1><15><31>XYcdef").size());
  // The flow layout reads both keys.
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  ASSERT_GT(s.LayoutAll(), 0);
  const HtmLineRecord second = s.GetLine(1);
  EXPECT_EQ(second.align, 1);
  EXPECT_TRUE(second.flags & 32);
  // A block without a break: the record goes to position 1; an object's frame there is no
  // paragraph record and stays whole behind the new one.
  const int32_t b = s.NewInlineBlock(s.Root(), 1000, 1000, 1);
  ASSERT_NE(b, kHtmNone);
  const int32_t record[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const HtmTextUnit cell = 'z';
  HtmCharAttr ca;
  HtmRunAttrInit(&ca);
  ASSERT_TRUE(s.AddObjectCellsOfBlock(b, 1, record, 1, &cell, &ca));
  // Taken before the alignment is set, so the test can demand unchanged object cells without
  // knowing their format.
  const std::u16string object = Cells(b);
  ASSERT_TRUE(s.SetParagraphAlignment(b, 2));
  EXPECT_EQ(Cells(b), u"<31><7><1><3><2><7><31>" + object);
}

// The no-wrap cell at position 2 takes over the 300 of the text before it. A clear cell uses the
// size field for its mode instead, so the modes 0, 1, 2 and 7 read back as 0, 1, 2 and 2 at
// positions 4 to 7.
TEST_F(Objects, ControlAndClearCellsTakeTheCurrentAttribute) {
  Text(u"a");
  ASSERT_TRUE(s.StartNoWrap(s.Root()));
  ASSERT_TRUE(s.EndNoWrap(s.Root()));
  for (int mode : {0, 1, 2, 7}) ASSERT_TRUE(s.InsertClearItem(s.Root(), mode));
  EXPECT_EQ(Cells(s.Root()), u"a<2><3><11><11><11><11>");
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  EXPECT_EQ(s.GetCharAttr(2).size, 300);
  EXPECT_EQ(s.GetCharAttr(4).size, 0);
  EXPECT_EQ(s.GetCharAttr(5).size, 1);
  EXPECT_EQ(s.GetCharAttr(6).size, 2);
  EXPECT_EQ(s.GetCharAttr(7).size, 2) << "modes beyond right are clamped";
  EXPECT_FALSE(s.InsertControlCell(99999, 2));
}

// Records are numbered in page order, and the layout fills in their block and position. The second
// and third anchors share the last line, so y is equal while x grows by the text between them.
TEST_F(Objects, NamedAnchorsArePlacedWithTheirLines) {
  CObjectPageSink sink;
  const std::string longName(300, 'n');
  sink.Parse("<a name=top>top</a> text<br>more<br><br><a name=\"" + longName + "\">x</a>end<a name=top>again</a>");
  CHtmLayout layout(s);
  ASSERT_GE(layout.LayoutRange(sink.First(), sink.Last(), true), 0);
  ASSERT_EQ(s.NamedAnchorCount(), 3u);
  HtmNamedAnchorRecord r[3];
  for (DWORD i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.ReadNamedAnchor(i, &r[i]));
    EXPECT_EQ(r[i].index, int16_t(i));
    EXPECT_EQ(r[i].block, s.Root()) << i;
  }
  EXPECT_STREQ(r[0].name, "top");
  EXPECT_EQ(std::string(r[1].name), longName.substr(0, kHtmAnchorNameMax)) << "cut to its field";
  EXPECT_EQ(r[0].y, s.GetLine(0).top);
  EXPECT_GT(r[1].y, r[0].y);
  EXPECT_EQ(r[2].y, r[1].y);
  EXPECT_GT(r[2].x, r[1].x);
  // Two records are called top, and the search answers with the lower index.
  EXPECT_EQ(s.FindNamedAnchor("top"), 0);
  EXPECT_EQ(s.FindNamedAnchor(longName.substr(0, kHtmAnchorNameMax).c_str()), 1);
  // The search does not shorten its argument, so a caller with a longer name has to cut it to
  // kHtmAnchorNameMax first to find the stored one.
  EXPECT_EQ(s.FindNamedAnchor(longName.c_str()), -1);
  EXPECT_EQ(s.FindNamedAnchor("none"), -1);
  // Index 3 is one past the end: the read fails but still resets the record, whose block was the
  // root until now.
  EXPECT_FALSE(s.ReadNamedAnchor(3, &r[0]));
  EXPECT_EQ(r[0].block, kHtmNone);
  // Laid out again, the nodes keep their records.
  ASSERT_GE(layout.LayoutRange(sink.First(), sink.Last(), true), 0);
  EXPECT_EQ(s.NamedAnchorCount(), 3u);
}

// The indexes jump forward and back over the 40 records, so a window that only moved one way would
// return wrong names. These records were added without any layout, which is why their block is
// still kHtmNone.
TEST_F(Objects, TheAnchorWindowFollowsReadsAndWrites) {
  for (int i = 0; i < 40; ++i) ASSERT_EQ(s.AddNamedAnchor(("a" + std::to_string(i)).c_str()), i);
  for (DWORD i : {0u, 20u, 39u, 5u, 16u, 15u}) {
    HtmNamedAnchorRecord r;
    ASSERT_TRUE(s.ReadNamedAnchor(i, &r)) << i;
    EXPECT_EQ(std::string(r.name), "a" + std::to_string(i));
    EXPECT_EQ(r.block, kHtmNone);
  }
  EXPECT_EQ(s.AddNamedAnchor(nullptr), 40);
  ASSERT_TRUE(s.Reset(false));
  EXPECT_EQ(s.NamedAnchorCount(), 0u);
  HtmNamedAnchorRecord r;
  EXPECT_FALSE(s.ReadNamedAnchor(5, &r)) << "the window does not outlive the store's records";
}

// The buffer takes up to 1024 units. The first 10 are held back, and the run of 1025 forces them
// out ahead of itself, giving 10 + 1025 = 1035; without that flush the c run would stand before
// the a run. The last 1024 wait until Cells flushes them.
TEST_F(Objects, RunsLongerThanTheBufferBypassIt) {
  ASSERT_TRUE(s.SelectBlock(s.Root()));
  const int32_t start = s.CurrentState().textLength;
  HtmCharAttr a;
  HtmRunAttrInit(&a);
  std::vector<HtmCharAttr> attrs(1025, a);
  const std::vector<HtmTextUnit> small(10, 'a'), full(1024, 'b'), large(1025, 'c');
  ASSERT_TRUE(s.SetRunText(10, small.data(), attrs.data()));
  EXPECT_EQ(s.CurrentState().textLength, start) << "buffered";
  ASSERT_TRUE(s.SetRunText(1025, large.data(), attrs.data()));
  EXPECT_EQ(s.CurrentState().textLength, start + 1035) << "flushed, then stored directly";
  ASSERT_TRUE(s.SetRunText(1024, full.data(), attrs.data()));
  EXPECT_EQ(s.CurrentState().textLength, start + 1035) << "a run of 1024 fits the buffer";
  const std::u16string cells = Cells(s.Root());
  EXPECT_EQ(cells, std::u16string(10, u'a') + std::u16string(1025, u'c') + std::u16string(1024, u'b'));
}

// The list is split at commas and tried from the left, so the unknown name and the empty entry
// between the two commas are passed over. Names must match exactly, and a failed search clears the
// result.
TEST(ObjectFaces, TheFirstInstalledFaceOfTheListIsTaken) {
  const int n = TkEnumFonts(TK_ENUM_ALL, 0, 0, nullptr);
  ASSERT_GT(n, 0);
  TKFONTDESC d{};
  ASSERT_EQ(TkEnumFonts(TK_ENUM_ALL, 0, 1, &d), 1);
  std::u16string wide;
  for (int i = 0; i < LF_FACESIZE && d.font.lfFaceName[i]; ++i) wide.push_back(char16_t(d.font.lfFaceName[i]));
  const std::string installed = pel::cp932::FromUtf16(wide).value_or("");
  ASSERT_FALSE(installed.empty());
  std::string face;
  EXPECT_TRUE(FirstInstalledFace(("No Such Face,," + installed + ",Other").c_str(), &face));
  EXPECT_EQ(face, installed);
  std::string lower = installed;
  // Shift-JIS bytes can be 0x80 and above, and tolower is undefined for negative values, hence the
  // cast.
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  // A name without capitals equals its lower-case form and would be found, so the check is left
  // out for it.
  if (lower != installed) {
    EXPECT_FALSE(FirstInstalledFace(lower.c_str(), &face)) << "case counts";
  }
  EXPECT_FALSE(FirstInstalledFace((" " + installed).c_str(), &face)) << "spaces count";
  EXPECT_TRUE(face.empty());
  EXPECT_FALSE(FirstInstalledFace("", &face));
  EXPECT_FALSE(FirstInstalledFace(nullptr, &face));
}

// The new size is in layout units and covers the whole outer rectangle: 500 x 700 replaces the 10
// pixels plus spacing, and the margins made from m_nHSpace drop to 0.
TEST_F(Objects, AnEmbeddedObjectsBlockTakesItsNewSize) {
  TestPlugin p({10, 10});
  p.m_nHSpace = 2;
  CHtmObjectBlocks objects(s);
  ASSERT_EQ(objects.Place(&p, s.Root()), kHtmPlaced);
  ASSERT_TRUE(ResizeObjectBlock(s, p.m_nBlock, {500, 700}));
  const HtmBlockEntry e = Entry(p.m_nBlock);
  EXPECT_EQ(e.outer.right - e.outer.left, 500);
  EXPECT_EQ(e.outer.bottom - e.outer.top, 700);
  EXPECT_EQ(e.margins.left, 0);
  EXPECT_FALSE(ResizeObjectBlock(s, 99999, {1, 1}));
}

}  // namespace
