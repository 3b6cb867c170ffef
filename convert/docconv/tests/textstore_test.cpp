// The output text store: paragraph-attribute tags and their ruled-line grid, the story built
// line by line and cell by cell, its attribute stream, and the story stream with its position
// tables, read back by the test decoder and by scrivseek.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byteorder.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "scrivseek.h"
#include "textstore.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using Words = std::vector<uint16_t>;

// Text put in with these attributes needs no change set: its stretch of the attribute stream is a
// plain repeat count, so the tests see a change set just where a run differs from the defaults.
RunAttrs Defaults() {
  RunAttrs r;
  InitRunAttributes(&r);
  return r;
}

// The built text in native order.
Words Text(const COutputTextStore& s) {
  const uint16_t* t = nullptr;
  const uint8_t* a = nullptr;
  uint32_t n = 0, m = 0;
  s.GetBuffers(&t, &n, &a, &m);
  // The swap works on a copy, so the store's own buffer keeps its byte order and the helper can be
  // called again between two emits, as the cell tag tests do.
  Words w(t, t + n);
  SwapShortArrayBytes(w.data(), n);
  return w;
}

// Characters covered by the attribute stream: a change set one, a repeat its count.
uint64_t Covered(const COutputTextStore& s) {
  const uint16_t* t = nullptr;
  const uint8_t* b = nullptr;
  uint32_t n = 0, m = 0;
  s.GetBuffers(&t, &n, &b, &m);
  uint64_t covered = 0;
  // The stream is a row of two kinds of entry. A 0 is followed by a four-byte repeat count, high
  // byte first. A 0xFE opens a change set of attribute number, length and value bytes, closed by
  // 0xFF 0x00. An unknown first byte returns 0, because its length cannot be told and the walk
  // could not go on.
  for (uint32_t i = 0; i < m;) {
    if (b[i] == 0x00) {
      covered += uint32_t(b[i + 1]) << 24 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 8 | b[i + 4];
      i += 5;
      continue;
    }
    EXPECT_EQ(b[i], 0xFE) << "at " << i;
    if (b[i] != 0xFE) return 0;
    ++covered;
    // Steps over one attribute at a time by its length byte: 20, 4 and four value bytes move the
    // index by 6, on to the closing 0xFF 0x00.
    for (++i; i + 1 < m && !(b[i] == 0xFF && b[i + 1] == 0x00); i += 2 + b[i + 1]) {
    }
    i += 2;
  }
  return covered;
}

Words Cat(std::initializer_list<Words> parts) {
  Words w;
  for (const Words& p : parts) w.insert(w.end(), p.begin(), p.end());
  return w;
}
Words U(const char16_t* s) { return Words(s, s + std::char_traits<char16_t>::length(s)); }
// The 12 near each end is the tag's own length in words, from 28 to 31; the 10 behind it is not
// counted. The value goes low half first, so 0x10002 is written as 2, 1.
Words Layout(uint16_t code, uint32_t value, uint16_t lineValue) {
  return {28, 32, 12, 0, code, uint16_t(value), uint16_t(value >> 16), lineValue, 12, 0, 32, 31, 10};
}
// p and q are the first and last grid column of the cell. An alignment that was not set is written
// as 255.
Words Cell(uint16_t p, uint16_t q, uint16_t align = 255) { return {28, 48, 12, 0, p, q, align, 0, 12, 0, 48, 31}; }
// A tag holding one one-word item.
Words Para(uint16_t id, uint16_t v) { return {28, 16, 13, 0, id, 1, v, 0xFFFF, 0, 13, 0, 16, 31}; }

// The words live in a local vector that is gone when this returns, while the text is built later,
// so AppendText has to take a copy. The terminating zero is not part of the length.
int32_t Put(COutputTextStore& s, int32_t line, uint16_t cell, const char16_t* text, RunAttrs r = Defaults()) {
  Words w = U(text);
  return s.AppendText(line, cell, w.data(), r, uint32_t(w.size()));
}

// Rules of one kind at the given columns of a line of width 10 (20 grid columns).
void Rules(COutputTextStore& s, int32_t line, std::initializer_list<uint16_t> columns) {
  // A width of 10 gives two grid columns for each unit, so the valid columns are 0 to 19. A
  // failing ASSERT leaves just this helper, and the calling test runs on.
  ASSERT_EQ(s.Insert6(line, 10), 0);
  for (uint16_t c : columns) ASSERT_EQ(s.SetRuleKind(line, c, 1, RunAttrs{}), 0);
}

TEST(OutputTextStore, ParagraphTagItems) {
  struct {
    const char* what;
    // The cases pass pointers into temporary vectors that end with their statement, before the tag
    // is emitted, so the setters must copy the words.
    void (*fill)(COutputTextStore&);
    Words words;
  } cases[] = {
      {"item 5 alone", [](COutputTextStore& s) { s.SetParagraphItem(4, 5, Words{3}.data(), 1); },
       {28, 16, 13, 0, 5, 1, 3, 65535, 0, 13, 0, 16, 31}},
      {"style 0 writes no tag", [](COutputTextStore& s) { s.InsertCode0(4, 0); }, {}},
      {"two tab stops",
       [](COutputTextStore& s) {
         TabStops t{};
         t.first = 1;
         t.count = 2;
         t.positions[0] = 500, t.kinds[0] = 0, t.positions[1] = 1200, t.kinds[1] = 2;
         s.InsertCode42(4, t);
       },
       {28, 16, 18, 0, 42, 6, 1, 2, 500, 0, 1200, 2, 65535, 0, 18, 0, 16, 31}},
      {"items in identifier order, space before high half first, spacing low half first",
       [](COutputTextStore& s) {
         // Filled from the highest item number down, 36, 34, 32, 0, so the rising order in the tag
         // cannot come from the order of the calls. 0x00640009 comes out as 9, 100, while
         // 0x80000123 comes out as 0x8000, 0x0123.
         s.Insert1(4, 2);
         s.InsertCode34(4, int32_t(0x80000123));
         s.InsertCode32(4, 0x00640009, 0x00010008);
         s.InsertCode0(4, 7);
       },
       {28, 16, 26, 0, 0, 1, 7, 32, 4, 9, 100, 8, 1, 34, 2, 0x8000, 0x0123, 36, 1, 2, 65535, 0, 26, 0, 16, 31}},
      {"border group and top border as sub-items 0, 1 and 2 of item 97",
       [](COutputTextStore& s) {
         // Each sub-item carries its own number and word count inside item 97: 3 words for the
         // mode, 4 for the two border values and 4 for the colour, 11 in all. The colour goes low
         // half first, 0x0000 and then 0x00FF.
         s.SetBorderMode(4, 1);
         s.SetTopBorder(4, 3, 50, 0x00FF0000);
       },
       {28, 16, 23, 0, 97, 11, 0, 1, 1, 1, 2, 3, 50, 2, 2, 0x0000, 0x00FF, 65535, 0, 23, 0, 16, 31}},
      {"three rule groups: item 143, 7, 20 and nine more words",
       [](COutputTextStore& s) { Rules(s, 4, {0, 19}); },
       {28, 16, 19, 0, 143, 7, 20, 33, 0, 0, 17, 17, 0, 65535, 0, 19, 0, 16, 31}},
      {"rules at every column: all alike, no groups", [](COutputTextStore& s) {
         // Width 1 gives two columns, and the span covers both with one kind. With no change along
         // the line there is no item 143, and with no item there is no tag at all.
         s.Insert6(4, 1);
         s.SetRuleSpan(4, 0, 1, 2, RunAttrs{});
       },
       {}},
  };
  for (const auto& c : cases) {
    COutputTextStore s;
    c.fill(s);
    s.TakeWidth(4);
    ASSERT_EQ(s.EmitParagraphTag(4), 0) << c.what;
    EXPECT_EQ(Text(s), c.words) << c.what;
  }
}

TEST(OutputTextStore, GridCellsAndCellTags) {
  struct {
    // Cells begin and end on even columns clear of the rules. The rule at 6 ends cell 0 at 4 and
    // starts cell 1 at 8; the rule at 3 gives 2 and 4. Where that leaves no width, as between 0, 1
    // and 2, the call still returns 0 but writes nothing and leaves ok false.
    std::initializer_list<uint16_t> rules;
    uint16_t count;
    std::vector<Words> tags;  // cells 0, 1, ... (empty: none stands there)
  } cases[] = {
      {{0, 6, 12, 19}, 4, {Cell(0, 4), Cell(8, 10), Cell(14, 18), {}}},
      {{0, 19}, 2, {Cell(0, 18), {}}},
      {{0, 1, 2, 19}, 2, {{}, {}}},  // cells without room between their rules
      {{0, 3, 19}, 3, {Cell(0, 2), Cell(4, 18), {}}},
  };
  for (const auto& c : cases) {
    COutputTextStore s;
    Rules(s, 2, c.rules);
    s.TakeWidth(2);
    ASSERT_EQ(s.EmitParagraphTag(2), 0);
    EXPECT_EQ(s.CountGridCells(), c.count);
    for (size_t n = 0; n < c.tags.size(); ++n) {
      // The tag is appended to the text already built, so the length before the call marks where
      // the new words start.
      size_t before = Text(s).size();
      bool ok = false;
      ASSERT_EQ(s.EmitCellTag(2, uint16_t(n), &ok), 0);
      Words all = Text(s), tag(all.begin() + long(before), all.end());
      EXPECT_EQ(ok, !c.tags[n].empty()) << n;
      EXPECT_EQ(tag, c.tags[n]) << n;
    }
  }
}

TEST(OutputTextStore, CellAlignmentAbsentReads255) {
  COutputTextStore s;
  Rules(s, 2, {0, 19});
  RunAttrs bold = Defaults();
  bold.flags = 4;
  // The marker for a missing alignment stays in the table as it is and turns into 255 in the tag,
  // whereas the 9 given to cell 1 is already replaced when it is stored.
  ASSERT_EQ(s.SetCellAttrs(2, 0, bold, kNoCellAlignment), 0);
  ASSERT_EQ(s.SetCellAttrs(2, 1, bold, 9), 0);
  s.TakeWidth(2);
  ASSERT_EQ(s.EmitParagraphTag(2), 0);
  size_t before = Text(s).size();
  bool ok = false;
  ASSERT_EQ(s.EmitCellTag(2, 0, &ok), 0);
  Words all = Text(s);
  EXPECT_EQ(Words(all.begin() + long(before), all.end()), Cell(0, 18, 255));
  EXPECT_EQ(*s.cellAlignments.At(2, 1), 0) << "other values above 4 become 0";
  EXPECT_EQ(*s.cellAlignments.At(2, 0), kNoCellAlignment);
}

TEST(OutputTextStore, BuildText) {
  // Item 143 holds the 20 columns and then pairs of a value and how often it repeats after the
  // first. Rules at 0, 6, 12 and 19 give runs of 1, 5, 1, 5, 1, 6 and 1 columns, which add up to
  // 20; the repeat words are therefore 0, 4, 0, 4, 0, 5, 0.
  const Words grid7 = {28, 16, 27, 0, 143, 15, 20, 33, 0, 0, 4, 33, 0, 0, 4, 33, 0, 0, 5, 17, 0,
                       65535, 0, 27, 0, 16, 31};
  struct {
    const char* what;
    void (*fill)(COutputTextStore&);
    Words words;
  } cases[] = {
      {"no line entries: line -1's tag, line 0's layout and paragraph tags, then each line below the highest",
       [](COutputTextStore& s) {
         s.SetParagraphItem(-1, 5, Words{3}.data(), 1);
         s.Insert5(0, 2);
         s.Insert2(0, 1);
         s.Insert1(0, 1);
         s.Insert5(1, 4);
         s.InsertBreak(1, 48, 0x10002);
         s.SetParagraphItem(2, 4, Words{9}.data(), 1);
         s.Insert1(3, 2);
       },
       Cat({Para(5, 3), Layout(16, 2, 1), Para(36, 1), Layout(48, 0x10002, 0), Para(4, 9), {10}})},
      {"cells 0 and 2 of one line: tags 0, 1, 2, the texts after tags 0 and 2",
       [](COutputTextStore& s) {
         // Cell 1 has no text, yet its tag must still stand between the other two, or the text of
         // cell 2 would follow the wrong tag.
         Rules(s, 1, {0, 6, 12, 19});
         Put(s, 1, 0, u"A");
         Put(s, 1, 2, u"C");
       },
       Cat({grid7, Cell(0, 4), U(u"A"), Cell(8, 10), Cell(14, 18), U(u"C")})},
      {"a cell too narrow between its rules: no tag, its text left out",
       [](COutputTextStore& s) {
         // Rules side by side at 0, 1 and 2 leave neither cell any room, so neither of the two
         // strings reaches the built text.
         Rules(s, 1, {0, 1, 2, 19});
         Put(s, 1, 0, u"gone");
         Put(s, 1, 1, u"kept");
       },
       // Cell 1 is the grid's last: a 14 stands in for its text.
       {28, 16, 19, 0, 143, 7, 20, 33, 2, 0, 15, 17, 0, 65535, 0, 19, 0, 16, 31, 14}},
      {"plain lines back to back, a layout tag on the second",
       [](COutputTextStore& s) {
         Put(s, 0, 0, u"one\n");
         Put(s, 1, 0, u"two\n");
         s.Insert5(1, 3);
       },
       Cat({U(u"one\n"), Layout(16, 3, 0), U(u"two\n")})},
  };
  for (const auto& c : cases) {
    COutputTextStore s;
    c.fill(s);
    ASSERT_EQ(s.BuildText(), 0) << c.what;
    EXPECT_EQ(Text(s), c.words) << c.what;
    EXPECT_EQ(Covered(s), c.words.size()) << c.what;
  }
  // The leading attributes' line -1 would otherwise make every line up to 0xFFFFFFFF a line to build.
  COutputTextStore s;
  ASSERT_EQ(s.Insert1(-1, 2), 0);
  EXPECT_EQ(s.highest, 0u);
}

TEST(OutputTextStore, RunsKeepTheirAttributesAndTextPointsTheirPlace) {
  COutputTextStore s;
  RunAttrs bold = Defaults();
  bold.flags = 0x04000000;
  ASSERT_EQ(Put(s, 0, 0, std::u16string(100, u'x').c_str()), 0);
  // A point's offset counts from the text its cell holds at the time of the call. Here the cell is
  // empty, so key 9 lands at 100 + 0 + 3 = 103; key 7, added after "abc", lands at 100 + 3 + 1 =
  // 104.
  ASSERT_EQ(s.AddTextPoint(1, 0, 9, 3), 0);
  ASSERT_EQ(Put(s, 1, 0, u"abc"), 0);
  ASSERT_EQ(s.AddTextPoint(1, 0, 7, 1), 0) << "offset after the 3 characters already there";
  ASSERT_EQ(Put(s, 1, 0, u"def", bold), 0);
  ASSERT_EQ(s.AddTextPoint(0, 0, 5, 0), 0) << "recorded late: placed when its line comes";
  ASSERT_EQ(s.BuildText(), 0);
  EXPECT_EQ(Text(s).size(), 106u);
  EXPECT_EQ(Covered(s), 106u);

  std::vector<std::pair<uint16_t, int32_t>> got;
  // The walk goes by rising key, not by order of recording: 7 comes before 9 although 9 was added
  // first. NextPoint moves the cursor on and sets it to -1 after the last point.
  for (int32_t w = s.BeginPointWalk(); w != -1;) {
    uint16_t key = 0;
    int32_t at = 0;
    s.NextPoint(&w, &key, &at);
    got.push_back({key, at});
  }
  // The late point of line 0 stands behind those of line 1 in recording order: never placed.
  EXPECT_EQ(got, (std::vector<std::pair<uint16_t, int32_t>>{{7, 104}, {9, 103}}));

  const uint16_t* t = nullptr;
  const uint8_t* a = nullptr;
  uint32_t n = 0, m = 0;
  s.GetBuffers(&t, &n, &a, &m);
  // Defaults for 103 characters (nothing to change against the defaults), then bold for 3.
  std::vector<uint8_t> bytes(a, a + m);
  // The 103 joins the default characters of both lines in one repeat. The change set itself stands
  // for the first bold character, so the last count is 2 and not 3: 103 + 1 + 2 = 106.
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0, 0, 0, 103, 0xFE, 20, 4, 0x04, 0, 0, 0, 0xFF, 0x00, 0, 0, 0, 0, 2}));
}

using wptest::Output;

TEST(OutputTextStore, TwoStoriesWrittenAndReadBack) {
  Output out;
  COutputTextStore s;
  ASSERT_EQ(Put(s, 0, 0, u"Main text\n"), 0);
  s.SetParagraphItem(0, 5, Words{3}.data(), 1);
  for (uint32_t key : {7u, 3u, 5u}) ASSERT_EQ(s.AddTextPoint(0, 0, key, int32_t(key)), 0);
  ASSERT_EQ(s.WriteTextStream(out.root(), 0), 0);
  s.Reset();
  EXPECT_EQ(s.lines.count, 0u);
  EXPECT_EQ(s.textPoints.count, 0u);
  EXPECT_EQ(s.highest, 0u);
  EXPECT_EQ(s.Points().PointCount(), 0u);
  ASSERT_EQ(Put(s, 0, 0, u"Note\n"), 0);
  ASSERT_EQ(s.WriteTextStream(out.root(), 1), 0);

  struct {
    const char16_t* name;
    int kind;
    Words text;
  } stories[] = {{u"DocumentText", 1, Cat({Para(5, 3), U(u"Main text\n")})}, {u"Footnote", 2, U(u"Note\n")}};
  for (const auto& st : stories) {
    auto bytes = out.Stream(st.name);
    ASSERT_TRUE(bytes);
    // The count includes the words of the tags: 13 + 10 = 23 for the main text, 5 for the notes.
    EXPECT_EQ(wpdecode::BE32(*bytes, 28), st.text.size()) << "the count at stream offset 28";
    auto table = wpdecode::ParseTable(*bytes);
    ASSERT_TRUE(table);
    auto block = wpdecode::ParseTextBlock(table->data.at(0));
    ASSERT_TRUE(block);
    EXPECT_EQ(Words(block->text.begin(), block->text.end()), st.text);
    std::u16string read;
    EXPECT_EQ(scrivseek::ReadKindBytes(bytes, st.kind, &read), scrivseek::kReadOk);
    EXPECT_NE(read.find(st.kind == 1 ? u"Main text" : u"Note"), std::u16string::npos) << st.kind;
    EXPECT_EQ(read.find(st.kind == 1 ? u"Note" : u"Main"), std::u16string::npos) << st.kind;
  }
  // The points of the main text, in key order, behind the tag and the 10 characters there before them.
  auto points = out.Stream(u"DocumentTextPositionTables");
  ASSERT_TRUE(points);
  auto table = wpdecode::ParseTable(*points);
  ASSERT_TRUE(table);
  const std::string& b = table->data.at(0);
  ASSERT_GE(b.size(), 18u + 18 + 4);
  for (int i = 0; i < 3; ++i) {
    // The entries start at byte 18 and take 6 bytes each, a two-byte key and a four-byte position.
    // Key 3 was added at offset 3, so it stands at 13 + 10 + 3 = 26.
    EXPECT_EQ(wpdecode::BE16(b, 18 + 6 * i), 3 + 2 * i);
    EXPECT_EQ(wpdecode::BE32(b, 20 + 6 * i), 13u + 10 + 3 + 2 * i);
  }
  EXPECT_FALSE(out.Stream(u"FootnotePositionTables")) << "the notes had no points";
}

TEST(OutputTextStore, OtherSelectorsWriteTheMainStreamWithoutPositionTables) {
  Output out;
  COutputTextStore s;
  ASSERT_EQ(Put(s, 0, 0, u"x"), 0);
  // With a point recorded, the missing table stream must come from the selector and not from an
  // empty list of points.
  ASSERT_EQ(s.AddTextPoint(0, 0, 1, 0), 0);
  ASSERT_EQ(s.WriteTextStream(out.root(), 7), 0);
  EXPECT_TRUE(out.Stream(u"DocumentText"));
  EXPECT_FALSE(out.Stream(u"DocumentTextPositionTables"));
  EXPECT_EQ(s.Points().PointCount(), 0u) << "cleared all the same";
}

TEST(OutputTextStore, LayoutBoxPointsKeyedByFrame) {
  Output out;
  COutputTextStore s;
  ASSERT_EQ(Put(s, 0, 0, u"box"), 0);
  ASSERT_EQ(s.AddTextPoint(0, 0, 4, 2), 0);
  // Building the text is what gives the points their positions, so it has to come before they are
  // collected under frame number 12. Collecting empties the point list, ready for the next box.
  ASSERT_EQ(s.BuildText(), 0);
  ASSERT_EQ(s.AddLayoutBoxPositionTables(12), 0);
  EXPECT_EQ(s.Points().PointCount(), 0u);
  ASSERT_EQ(s.WriteLayoutBoxPositionTables(out.root()), 0);
  auto bytes = out.Stream(u"LayoutBoxTextPositionTables");
  ASSERT_TRUE(bytes);
  auto table = wpdecode::ParseTable(*bytes);
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->data.count(12));
  EXPECT_EQ(wpdecode::BE32(table->data.at(12), 20), 5u) << "offset 2 behind the 3 characters";
}

}  // namespace

namespace {

TEST(OutputTextStore, LongTextsAndBuffersThatCannotGrow) {
  COutputTextStore s;
  const std::u16string longLine(2500, u'w');  // more than two growth steps in one append
  ASSERT_EQ(Put(s, 0, 0, longLine.c_str()), 0);
  ASSERT_EQ(Put(s, 1, 0, u"tail"), 0);
  ASSERT_EQ(s.BuildText(), 0);
  Words text = Text(s);
  EXPECT_EQ(text.size(), 2504u);
  EXPECT_EQ(Words(text.end() - 4, text.end()), U(u"tail"));
  EXPECT_EQ(Covered(s), 2504u);

  // A run too large for any value fails alone; a new entry that failed is not kept.
  const uint16_t one = u'x';
  // The source is a single word, so the length must be refused before anything is copied. In bytes
  // it would be 0xFFFFFFE0, just under the 32-bit limit.
  EXPECT_LT(s.AppendText(5, 0, &one, Defaults(), 0x7FFFFFF0u), 0);
  EXPECT_EQ(s.FindLine(5, 0), nullptr);
  EXPECT_LT(s.AppendText(1, 0, &one, Defaults(), 0x7FFFFFF0u), 0);
  ASSERT_NE(s.FindLine(1, 0), nullptr);
  EXPECT_EQ(s.FindLine(1, 0)->length, 4u) << "the entry keeps its earlier text";
  EXPECT_EQ(s.SetParagraphItem(0, 25, &one, 1), VESSEL_E_ARGUMENT) << "never written";
  EXPECT_EQ(s.SetParagraphItem(0, 2, &one, 1), VESSEL_E_ARGUMENT) << "item 2 takes three words";
}

}  // namespace
