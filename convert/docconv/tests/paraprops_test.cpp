// Paragraph properties and table rows: the modifier sources of one paragraph into the position
// tables, the table rows as ruled-line calls and cell records, and the whole road on a
// document LibreOffice wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <tuple>
#include <string>
#include <vector>

#include "docfixture/word97.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "win32/windows.h"
#include "tablerow.h"
#include "units.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"
#include "wpdecode.h"

namespace {

using wptest::Opened;

using namespace docconv;
using Bytes = std::vector<uint8_t>;


std::string Le16(uint16_t v) { return docfixture::Le16(v); }
std::string Le32(uint32_t v) { return docfixture::Le32(v); }
// A modifier with an operand of fixed size. The top three bits of the code tell the reader that
// size, so no length is written and the caller must pass exactly the right bytes: one for 0x2403,
// two for 0xA413, four for 0x6412.
std::string S(uint16_t code, const std::string& operand) { return Le16(code) + operand; }
// A variable operand: its length byte, then the bytes.
std::string V(uint16_t code, const std::string& bytes) { return Le16(code) + char(bytes.size()) + bytes; }
// A table definition: u16 count (the bytes after it plus one), cells, boundaries, cell records.
std::string DefTable(const std::vector<int16_t>& boundaries, const std::vector<std::string>& tcs) {
  // Cells lie between boundaries, so 13 boundaries make 12 cells. The list must not be empty,
  // since size() - 1 would wrap round.
  std::string body(1, char(boundaries.size() - 1));
  for (int16_t b : boundaries) body += Le16(uint16_t(b));
  for (const std::string& tc : tcs) body += tc;
  // Two boundaries without cell records make a body of 1 + 4 = 5 bytes and a count of 6. The count
  // takes 16 bits here, unlike the single length byte that V writes.
  return Le16(0xD608) + Le16(uint16_t(body.size() + 1)) + body;
}
// A cell record of 20 bytes. The border codes must stay in the order top, left, bottom, right;
// DefTable may be given fewer records than cells, or none.
std::string Tc(uint32_t flags, uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
  return Le32(flags) + Le32(top) + Le32(left) + Le32(bottom) + Le32(right);
}

// A converter over a document whose Prc holds the grpprls (prm 1, 3, 5 ...), with a "Data"
// stream when one is given.
struct Para {
  // Only the reader and the data stream are opened and no other conversion step runs, so a test
  // can set the converter's members by hand before it calls Convert. The checks are EXPECT because
  // gtest's ASSERT macros cannot be used in a constructor.
  explicit Para(const std::vector<std::string>& grpprls, const std::string& data = {}) {
    docfixture::Word97 d;
    d.pieces = {{u"text\r", false}};
    d.grpprls = grpprls;
    d.data = data;
    path = dir / "p.doc";
    EXPECT_TRUE(docfixture::WriteWord97(path, d));
    doc = std::make_unique<Opened>(path);
    EXPECT_EQ(c.m_reader.Open(doc->storage), 0);
    // Opening must succeed without a "Data" stream too, as most cases pass no data.
    EXPECT_EQ(c.m_data.OpenDataStream(doc->storage), 0);
  }
  // An odd prm picks one of the document's grpprls, while an even one carries a single small
  // modifier in itself. The mark and both cell lists belong to the Para, so a second call works on
  // what the first one left.
  int32_t Convert(uint16_t prm, int32_t line = 0, uint16_t cell = 0) {
    return c.ConvertParagraphProperties(0, line, cell, &mark, prm, &aligns, &styles);
  }
  // Declared ahead of doc so that it is destroyed after it: the document is released before its
  // directory goes.
  pel::testing::ScratchDir dir;
  std::string path;
  std::unique_ptr<Opened> doc;
  CWordConverter c;
  CCellValueList aligns, styles;
  // Filled by Convert: the tests expect 2 for a paragraph inside a table and 3 once its row is
  // complete.
  uint8_t mark = 0;
};

// Null means that nothing was put at the line, which the checks keep apart from an entry whose
// value is 0.
template <class V>
const V* At(const CPositionTable<V>& t, int32_t line) {
  return t.At(line);
}

TEST(DocconvParaProps, ModifiersIntoThePositionTables) {
  using Check = void (*)(Para&);
  struct Case {
    const char* what;
    std::string grpprl;
    Check check;
  } cases[] = {
      {"line spacing 480 proportional: 2000", S(0x6412, Le16(480) + Le16(1)),
       [](Para& p) {
         const LineSpacing* v = At(p.c.m_textStore.code32, 4);
         ASSERT_TRUE(v);
         // The low half is a code, 9 for proportional and 8 for fixed spacing, and the high half
         // is the amount. 240 stands for one line, so 480 is two lines, 2000 in thousandths.
         EXPECT_EQ(uint32_t(v->a), 9u | 2000u << 16);
         EXPECT_EQ(v->a, v->b);
       }},
      {"line spacing 720 proportional is held at 2000", S(0x6412, Le16(720) + Le16(1)),
       [](Para& p) { EXPECT_EQ(uint32_t(At(p.c.m_textStore.code32, 4)->a), 9u | 2000u << 16); }},
      {"line spacing -240: fixed 423", S(0x6412, Le16(uint16_t(-240)) + Le16(0)),
       [](Para& p) { EXPECT_EQ(uint32_t(At(p.c.m_textStore.code32, 4)->a), 8u | 423u << 16); }},
      {"line spacing 240 exact: fixed 423", S(0x6412, Le16(240) + Le16(0)),
       [](Para& p) { EXPECT_EQ(uint32_t(At(p.c.m_textStore.code32, 4)->a), 8u | 423u << 16); }},
      {"space before alone: after is written absent", S(0xA413, Le16(1440)),
       [](Para& p) {
         // 1440 twips are one inch or 25.40 mm, which gives the 2540. The top bit is set along
         // with the amount.
         EXPECT_EQ(uint32_t(*At(p.c.m_textStore.code34, 4)), 0x80000000u | 2540u) << "hundredths of a point";
         // The side without a modifier gets an entry as well: the top bit with an amount of 0.
         EXPECT_EQ(uint32_t(*At(p.c.m_textStore.code35, 4)), 0x80000000u);
       }},
      {"negative space after is halved", S(0xA414, Le16(uint16_t(-1440))),
       [](Para& p) {
         // -1440 gives -2540, and the shift halves it to -1270. A negative number already has its
         // top bit set, so the flag changes nothing in it.
         EXPECT_EQ(uint32_t(*At(p.c.m_textStore.code35, 4)), 0x80000000u | uint32_t(-2540 >> 1));
         EXPECT_EQ(uint32_t(*At(p.c.m_textStore.code34, 4)), 0x80000000u);
       }},
      {"indents: left and first line add up", S(0x840F, Le16(1440)) + S(0x8411, Le16(uint16_t(-720))) + S(0x840E, Le16(567)),
       [](Para& p) {
         const ParagraphGroup* v = At(p.c.m_textStore.code38, 4);
         ASSERT_TRUE(v);
         // 1440 * 1000 / 567 is 2539.68 and is cut, not rounded. The spacings above give 2540 for
         // the same 1440, so the two conversions must not be exchanged.
         EXPECT_EQ(uint32_t(v->a), 1u | 2539u << 16) << "twips by 1000/567: 1440 gives 2539";
         // The first line is stored as a place, not as a distance from the left indent: -720 gives
         // -1269, and 2539 - 1269 = 1270. The right indent of 567 gives the 1000 in the low half.
         EXPECT_EQ(uint32_t(v->b), 1000u | uint32_t(2539 - 1269) << 16);
         EXPECT_EQ(v->c, 1000);
       }},
      {"tabs: 2 deleted, 3 added",
       V(0xC60D, std::string(1, 2) + Le16(100) + Le16(200) + std::string(1, 3) + Le16(567) + Le16(1134) +
                     Le16(1701) + std::string(3, 0)),
       [](Para& p) {
         // The operand lists the deleted positions first, then the added ones, then one byte for
         // each added tab. The deleted 100 and 200 must not show up, so the first stop is 567
         // twips, 1000.
         const TabStops* t = At(p.c.m_textStore.code42, 4);
         ASSERT_TRUE(t);
         EXPECT_EQ(t->first, 1);
         EXPECT_EQ(t->count, 3);
         EXPECT_EQ(t->positions[0], 1000);
         EXPECT_EQ(t->positions[2], 3000);
       }},
      {"tabs: only the first 32 of 40", [] {
         // The operand has 1 + 1 + 80 + 40 = 122 bytes, which still fits V's length byte. All 40
         // tabs are really there, so it is the limit of 32 that cuts the list, not a short
         // operand.
         std::string ops = std::string(1, 0) + std::string(1, 40);
         for (int i = 1; i <= 40; ++i) ops += Le16(uint16_t(567 * i));
         return V(0xC60D, ops + std::string(40, 0));
       }(),
       [](Para& p) {
         const TabStops* t = At(p.c.m_textStore.code42, 4);
         ASSERT_TRUE(t);
         EXPECT_EQ(t->count, 32);
         // The last stop kept is number 32: 567 * 32 twips give 32000.
         EXPECT_EQ(t->positions[31], 32000);
       }},
      {"tabs whose addition list runs past the operand", V(0xC60D, std::string(1, 0) + std::string(1, 9) + Le16(567)),
       [](Para& p) { EXPECT_EQ(At(p.c.m_textStore.code42, 4)->count, 1) << "what lies inside is taken"; }},
      {"alignments", S(0x2403, std::string(1, 4)),
       [](Para& p) {
         // The modifier's 4 becomes 3, while 1 and 2 come through unchanged in the other tests.
         EXPECT_EQ(*At(p.c.m_textStore.code36, 4), 3) << "distributed";
         // The converter also keeps the alignment in a member, next to the entry at the line.
         EXPECT_EQ(p.c.m_paraAlignment, 3);
       }},
      {"borders: none is style 1 colour 0; red single", S(0x6424, Le32(0xFFFFFFFF)) + S(0x6425, Le32(0x00060104)),
       [](Para& p) {
         const BorderRecord* b = At(p.c.m_textStore.borders, 4);
         ASSERT_TRUE(b);
         // The record is checked as bytes at fixed offsets, put together low byte first.
         auto w16 = [&](size_t at) { return uint16_t(b->bytes[at] | b->bytes[at + 1] << 8); };
         auto w32 = [&](size_t at) { return uint32_t(w16(at)) | uint32_t(w16(at + 2)) << 16; };
         EXPECT_EQ(w16(0), 1);
         EXPECT_EQ(w16(98), 1);
         EXPECT_EQ(w16(100), 1);
         EXPECT_EQ(w16(102), 100);
         EXPECT_EQ(w32(104), 0u);
         // In 0x00060104 the low byte is the width 4, the next the line type 1 and the third the
         // colour index 6. The style expected is asked from the converter's own mapping, so this
         // line checks the place and not the mapping.
         EXPECT_EQ(w16(116), MapStyleCodeBySize(1, 4));
         // Red is 0x0000FF because the lowest byte of a Windows colour value is the red one.
         EXPECT_EQ(w32(120), 0x0000FFu);
       }},
      {"keep, keep with next, the automatic spacings, font alignment",
       S(0x2405, std::string(1, 0)) + S(0x2406, std::string(1, 1)) + S(0x2437, std::string(1, 1)) +
           S(0x2438, std::string(1, 1)) + S(0x4439, Le16(0)),
       [](Para& p) {
         // Keep and the two automatic spacings are stored the other way round: keep off (0) gives
         // 1, and automatic spacing on (1) gives 0. Keep with next is stored as it comes.
         EXPECT_EQ(*At(p.c.m_textStore.code44, 4), 1);
         EXPECT_EQ(*At(p.c.m_textStore.code96, 4), 1);
         EXPECT_EQ(*At(p.c.m_textStore.code55, 4), 0);
         EXPECT_EQ(*At(p.c.m_textStore.code56, 4), 0);
         // The font alignment is mapped too: the modifier's 0 is stored as 2.
         EXPECT_EQ(*At(p.c.m_textStore.code23, 4), 2);
       }},
      {"a style", S(0x4600, Le16(7)),
       [](Para& p) {
         EXPECT_EQ(*At(p.c.m_textStore.code0, 4), 7);
         EXPECT_EQ(p.c.m_paraStyle, 7);
       }},
      {"shading", S(0x442D, Le16(uint16_t(2 << 5 | 6))),
       [](Para& p) {
         const BorderRecord* b = At(p.c.m_textStore.borders, 4);
         ASSERT_TRUE(b);
         uint16_t pattern = 0;
         uint32_t fore = 0, back = 0;
         // The expected values come from the converter's own decoder, so this case proves where
         // pattern and colours land in the record, not how the word is decoded.
         DecodeColorWord2(uint16_t(2 << 5 | 6), &pattern, &fore, &back);
         auto w32 = [&](size_t at) { return uint32_t(b->bytes[at] | b->bytes[at + 1] << 8 | b->bytes[at + 2] << 16 | uint32_t(b->bytes[at + 3]) << 24); };
         EXPECT_EQ(b->bytes[32], 1) << "pattern and foreground";
         EXPECT_EQ(w32(160), pattern);
         EXPECT_EQ(w32(164), fore);
         EXPECT_EQ(b->bytes[24], 1) << "background";
         EXPECT_EQ(w32(148), back);
       }},
      {"a table position 1000", S(0x8418, Le16(1000)),
       [](Para& p) { EXPECT_EQ(p.c.m_pendingTableOffset, 1000); }},
      {"a table definition of 12 cells is passed over whole", DefTable(std::vector<int16_t>(13, 0), {}) +
                                                              S(0x2416, std::string(1, 1)),
       [](Para& p) {
         // The definition's body is 1 + 13 * 2 = 27 bytes. The modifier behind it is found only if
         // exactly those are skipped, and the table state of 1 shows that it was.
         EXPECT_EQ(p.c.m_tableState, 1);
         EXPECT_EQ(p.mark, 2);
         EXPECT_EQ(p.c.m_tableMode, 1);
         EXPECT_EQ(p.c.m_cellBoundaryCount, 13);
       }},
      {"a table definition shorter than its boundaries is refused",
       Le16(0xD608) + Le16(4) + std::string(1, 12) + Le16(0) + S(0x2403, std::string(1, 1)),
       [](Para& p) {
         // The count of 4 leaves three bytes, whereas 12 cells need 26 bytes of boundaries alone.
         // No boundary is taken, which the count shows as 0xFFFF.
         EXPECT_EQ(p.c.m_cellBoundaryCount, 0xFFFF);
         EXPECT_EQ(*At(p.c.m_textStore.code36, 4), 1) << "the walk goes on after it";
       }},
      {"list level 200 writes no counter", S(0x260A, std::string(1, char(200))),
       [](Para& p) {
         // Word's lists have nine levels. A level of 200 is held as 255 and must not serve as an
         // index, so every counter is still 0.
         EXPECT_EQ(p.c.m_listLevel, 255);
         for (uint32_t v : p.c.m_listCounters) EXPECT_EQ(v, 0u);
       }},
      {"a sprm without an action never stops the walk", S(0x6805, Le32(0x12345678)) + S(0x2403, std::string(1, 2)),
       [](Para& p) { EXPECT_EQ(*At(p.c.m_textStore.code36, 4), 2); }},
      {"an operand past the end ends the walk", S(0x2403, std::string(1, 1)) + Le16(0x6412) + "\x01",
       [](Para& p) {
         // The first modifier keeps its effect. The second needs four bytes and has one, so it
         // writes nothing, yet Convert still returns 0.
         EXPECT_EQ(*At(p.c.m_textStore.code36, 4), 1);
         EXPECT_FALSE(At(p.c.m_textStore.code32, 4));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new document and converter for every case, so no table, member or list entry can pass from
    // one to the next.
    Para p({k.grpprl});
    ASSERT_EQ(p.Convert(1, 4), 0);
    k.check(p);
    // This holds for all the cases, including those that leave nothing in the position tables.
    EXPECT_EQ(p.c.m_lastParagraphLine, 4);
  }
}

// A paragraph inside a cell keeps its first-line indent only; its alignment and style go to
// the cell lists. The row-end paragraph gets them all.
TEST(DocconvParaProps, CellParagraphsAndTheRowEnd) {
  const std::string props = S(0x2416, std::string(1, 1)) + S(0x6412, Le16(480) + Le16(1)) + S(0xA413, Le16(240)) +
                            S(0x840F, Le16(567)) + S(0x8411, Le16(1134)) + S(0x2403, std::string(1, 2)) +
                            S(0x4600, Le16(5)) + V(0xC60D, std::string(1, 0) + std::string(1, 1) + Le16(567) + '\0');
  Para p({props});
  p.c.m_cellLine = 1;
  ASSERT_EQ(p.Convert(1, 6, 2), 0);
  const CTextPositionTables& t = p.c.m_textStore;
  EXPECT_FALSE(t.code32.At(6));
  EXPECT_FALSE(t.code34.At(6));
  EXPECT_FALSE(t.code42.At(6));
  EXPECT_FALSE(t.code36.At(6));
  EXPECT_EQ(*t.code0.At(6), 5) << "the style modifier itself writes at the line";
  ASSERT_TRUE(t.code38.At(6));
  EXPECT_EQ(uint32_t(t.code38.At(6)->a), 1u) << "no left indent";
  // 1134 twips give 2000. Had the left indent of 567, or 1000, been added as it is outside a cell,
  // this would be 3000.
  EXPECT_EQ(uint32_t(t.code38.At(6)->b) >> 16, 2000u) << "the first line as given";
  ASSERT_TRUE(p.aligns.At(7, 2));
  EXPECT_EQ(*p.aligns.At(7, 2), 2);
  EXPECT_EQ(*p.styles.At(7, 2), 5);
  EXPECT_EQ(p.mark, 2);

  // The same properties on the row-end paragraph (the cell count reached): written at the line.
  Para end({props + DefTable({0, 1440}, {Tc(0, 0, 0, 0, 0)})});
  // One cell is counted and the paragraph comes as cell 2, one past it. The row tests below reach
  // the row end in the same way.
  end.c.m_cellCounter = 1;
  ASSERT_EQ(end.Convert(1, 6, 2), 0);
  const CTextPositionTables& e = end.c.m_textStore;
  EXPECT_TRUE(e.code32.At(6));
  EXPECT_TRUE(e.code42.At(6));
  // Now the left indent is there: 567 twips give 1000 in the high half, where the paragraph inside
  // the cell had nothing.
  EXPECT_EQ(uint32_t(e.code38.At(6)->a), 1u | 1000u << 16);
  EXPECT_EQ(end.mark, 3) << "the row is complete";
  EXPECT_EQ(end.c.m_tableState, 0) << "and written";
}

TEST(DocconvParaProps, PageBreaksPrmsAndTheHugePapx) {
  // Two paragraphs asking for a page break at one line give one break character.
  Para p({S(0x2407, std::string(1, 1))});
  // Both calls go to the same converter, since the second break can be dropped only if the first
  // one is remembered.
  ASSERT_EQ(p.Convert(1, 3), 0);
  ASSERT_EQ(p.Convert(1, 3), 0);
  ASSERT_EQ(p.Convert(1, 0), 0) << "none at the first line";
  std::u16string breaks;
  for (uint32_t i = 0; i < p.c.m_textStore.lines.count; ++i) {
    const auto& e = p.c.m_textStore.lines[i];
    breaks += std::u16string(reinterpret_cast<const char16_t*>(e.text), e.length);
    EXPECT_EQ(e.line, 2);
  }
  EXPECT_EQ(breaks, u"\x0C");

  // A simple prm: the alignment prm gives its modifier; any other none.
  uint16_t length = 9;
  uint8_t out[3];
  MakePrmGrpprl(0x020A, &length, out);
  // The low byte of 0x020A selects the modifier and the high byte is its operand. Two bytes of
  // code and one of operand make 3.
  EXPECT_EQ(length, 3);
  EXPECT_EQ(out[0] | out[1] << 8, 0x2403);
  EXPECT_EQ(out[2], 2);
  MakePrmGrpprl(0x020C, &length, out);
  // A length of 0 is the only sign that the prm gave nothing; out is not looked at then.
  EXPECT_EQ(length, 0);
  // A document without grpprls is enough here, because an even prm refers to none of them.
  Para simple({});
  ASSERT_EQ(simple.Convert(0x010A, 2), 0);
  EXPECT_EQ(*simple.c.m_textStore.code36.At(2), 1);

  // A huge PAPX in the data stream: its modifiers apply after the others.
  const std::string data = std::string(16, 0) + Le16(3) + S(0x2403, std::string(1, 2));
  // The reference stands before the alignment of 1, yet the alignment of 2 from the data stream
  // wins: the block waits until the paragraph's own modifiers are done.
  Para huge({S(0x6646, Le32(16)) + S(0x2403, std::string(1, 1))}, data);
  ASSERT_EQ(huge.Convert(1, 2), 0);
  EXPECT_EQ(*huge.c.m_textStore.code36.At(2), 2);
  // The stream has only 16 + 2 + 3 = 21 bytes, so an offset of 400 is an error, whereas a missing
  // stream below is not.
  Para past({S(0x6646, Le32(400))}, data);
  EXPECT_LT(past.Convert(1, 2), 0) << "a huge PAPX past the data stream";
  Para none({S(0x6646, Le32(16)) + S(0x2403, std::string(1, 1))});
  ASSERT_EQ(none.Convert(1, 2), 0) << "no data stream: nothing more";
  EXPECT_EQ(*none.c.m_textStore.code36.At(2), 1);
}


// The calls of one row: (join, side, code, line, x from, x to).
using Call = std::tuple<int, int, uint32_t, int32_t, int, int>;
// Copies the recorded calls, in the order they were made, into tuples that gtest can compare and
// print.
std::vector<Call> Calls(const CWordConverter& c) {
  std::vector<Call> out;
  for (uint32_t i = 0; i < c.m_ruledLines.count; ++i) {
    const RuledLineCall& k = c.m_ruledLines[i];
    out.emplace_back(k.join, k.side, k.code, k.line, k.xFrom, k.xTo);
  }
  return out;
}
// Only the calls of one side (joins: side -1), as (line, x from, x to, code).
std::vector<std::tuple<int32_t, int, int, uint32_t>> Side(const CWordConverter& c, int side) {
  // The sides are numbered 0 top, 1 bottom, 2 left and 3 right, which is not the order of the
  // codes in a cell record. A join is listed only for side -1, whatever its own side field says.
  std::vector<std::tuple<int32_t, int, int, uint32_t>> out;
  for (const Call& k : Calls(c))
    if ((side < 0 && std::get<0>(k)) || (!std::get<0>(k) && std::get<1>(k) == side))
      out.emplace_back(std::get<3>(k), std::get<4>(k), std::get<5>(k), std::get<2>(k));
  return out;
}

// Put in front of every row's grpprl: the paragraph is in a table, it ends the row, and half the
// gap between cells is 108. The gap does not move the edges: a first boundary of 0 is expected at
// x 0.
const std::string kRowEnd = S(0x2416, std::string(1, 1)) + S(0x2417, std::string(1, 1)) + S(0x9602, Le16(108));
// The low byte is the width in eighths of a point, 8, and the byte above it is the line type 1.
constexpr uint32_t kLine = 0x00000108;  // a single line of one point

TEST(DocconvTableRows, RowsIntoRuledLinesAndCellRecords) {
  using Check = void (*)(const CWordConverter&);
  const uint32_t none = 0xFFFFFFFFu;
  struct Case {
    const char* what;
    std::string grpprl;
    // Must agree with the definition in grpprl. The paragraph is converted as cell cells + 1, the
    // one that closes the row.
    uint16_t cells;
    Check check;
    // Left null unless the case depends on state that earlier rows would have set in the
    // converter.
    void (*before)(CWordConverter&) = nullptr;
  } cases[] = {
      {"a first boundary of -200 shifts every cell right by 200",
       DefTable({-200, 1240, 2680}, {Tc(0, kLine, kLine, kLine, kLine), Tc(0, kLine, kLine, kLine, kLine)}), 2,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         // Taking the first boundary off each one turns -200, 1240 and 2680 into 0, 1440 and 2880,
         // so the widths stay 1440.
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 0, 1440, kLine}, {5, 1440, 2880, kLine}}));
         EXPECT_EQ(Side(c, 1), (std::vector<T>{{5, 0, 1440, kLine}, {5, 1440, 2880, kLine}}));
       }},
      {"a table position of 1000 starts the row there", S(0x8418, Le16(1000)) + DefTable({0, 1440, 2880}, {}), 2,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         // The position is added to every boundary: 0, 1440 and 2880 become 1000, 2440 and 3880.
         // Without cell records the border codes are 0, but the lines are still called.
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 1000, 2440, 0}, {5, 2440, 3880, 0}}));
       }},
      {"one cell from 500 at the table position", S(0x8418, Le16(1000)) + DefTable({500, 1440}, {}), 1,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         // The left edge is the table position itself, and the right edge is its boundary plus
         // that position, 1440 + 1000 = 2440. The first boundary of 500 appears in neither.
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 1000, 2440, 0}}));
       }},
      {"column widths after the definition win",
       DefTable({0, 1000, 2000, 3000, 4000}, {}) + S(0x7623, std::string(1, 1) + std::string(1, 4) + Le16(500)), 4,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         // The operand names cells 1 up to but not including 4 and a width of 500. Cell 0 keeps
         // its 1000 and the others follow on from it, so the row ends at 2500 and not at 4000.
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 0, 1000, 0}, {5, 1000, 1500, 0}, {5, 1500, 2000, 0}, {5, 2000, 2500, 0}}));
       }},
      {"cells continuing the cells above: joins on the line above instead of top lines",
       DefTable({0, 1000, 2000, 3000}, {}) + V(0xD620, std::string("\x00\x02\x01", 3) + Le32(none)), 3,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         EXPECT_EQ(Side(c, -1), (std::vector<T>{{4, 0, 1000, 0}, {4, 1000, 2000, 0}}));
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 2000, 3000, 0}}));
         // The bottom lines do not depend on the joins: all three cells have one.
         EXPECT_EQ(Side(c, 1).size(), 3u);
       }},
      {"combined side bits act side by side",
       DefTable({0, 1000, 2000}, {}) + V(0xD620, std::string("\x00\x01\x0F", 3) + Le32(kLine)), 2,
       [](const CWordConverter& c) {
         // 0x0F has one bit for each side, and the range 0 to 1 covers the first cell only. Every
         // side must therefore show kLine in its first call.
         for (int side = 0; side < 4; ++side) {
           auto calls = Side(c, side);
           ASSERT_FALSE(calls.empty()) << side;
           EXPECT_EQ(std::get<3>(calls[0]), kLine) << "side " << side;
         }
         EXPECT_EQ(std::get<3>(Side(c, 0)[1]), 0u) << "the second cell keeps none";
       }},
      {"the table's borders: outer ones at the edges, inside ones between",
       V(0xD605, Le32(1) + Le32(2) + Le32(3) + Le32(4) + Le32(5) + Le32(6)) + DefTable({0, 1000, 2000}, {}), 2,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 0, 1000, 1}, {5, 1000, 2000, 1}})) << "a first row";
         // The six codes are top, left, bottom, right, inside horizontal and inside vertical. The
         // left side takes 2 at the table's edge but 6 between the cells; the right side mirrors
         // that with 6 and then 4.
         EXPECT_EQ(Side(c, 2), (std::vector<T>{{5, 0, 1000, 2}, {5, 1000, 2000, 6}}));
         EXPECT_EQ(Side(c, 3), (std::vector<T>{{5, 0, 1000, 6}, {5, 1000, 2000, 4}}));
         EXPECT_EQ(Side(c, 1), (std::vector<T>{{5, 0, 1000, 3}, {5, 1000, 2000, 3}}));
       }},
      {"a row continuing the previous one takes the inside horizontal border on top",
       V(0xD605, Le32(1) + Le32(2) + Le32(3) + Le32(4) + Le32(5) + Le32(6)) + DefTable({0, 1000}, {}), 1,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         EXPECT_EQ(Side(c, 0), (std::vector<T>{{5, 0, 1000, 5}}));
       },
       [](CWordConverter& c) {
         // The previous row's index is one less than the paragraph count, 7 against 8, which makes
         // this row a continuation. Its top then takes 5, the inside horizontal code, where a
         // first row takes 1.
         c.m_paragraphCount = 8;
         c.m_prevRowIndex = 7;
       }},
      {"a row of three lines: sides on each, the bottom on the third",
       DefTable({0, 1000}, {Tc(0, kLine, kLine, kLine, kLine)}), 1,
       [](const CWordConverter& c) {
         using T = std::tuple<int32_t, int, int, uint32_t>;
         EXPECT_EQ(Side(c, 2), (std::vector<T>{{5, 0, 1000, kLine}, {6, 0, 1000, kLine}, {7, 0, 1000, kLine}}));
         EXPECT_EQ(Side(c, 3).size(), 3u);
         EXPECT_EQ(Side(c, 1), (std::vector<T>{{7, 0, 1000, kLine}}));
       },
       [](CWordConverter& c) { c.m_rowLines = 2; }},
      {"three shading codes shade three of four cells",
       DefTable({0, 1, 2, 3, 4}, {}) + V(0xD609, Le16(uint16_t(8 << 10 | 6)) + Le16(uint16_t(8 << 10 | 6)) +
                                             Le16(uint16_t(8 << 10 | 6))),
       4,
       [](const CWordConverter& c) {
         // Cells are counted from 1 in the records. The operand has three codes of two bytes for
         // four cells, so cell 4 must have no record at all, not one with empty values.
         for (uint16_t cell = 1; cell <= 4; ++cell) {
           const RunAttrs* r = c.m_textStore.cellRecords.At(5, cell);
           if (cell == 4) {
             EXPECT_FALSE(r) << "the fourth cell has no shading";
             continue;
           }
           ASSERT_TRUE(r) << cell;
           // The low five bits of each code are the foreground index 6, which is red.
           EXPECT_EQ(uint32_t(r->decorationColour), 0x0000FFu);
           EXPECT_EQ(uint32_t(r->flags) & 0x80000000u, 0x80000000u);
         }
       }},
      {"the second cell's paragraph style and alignment reach its record", DefTable({0, 1000, 2000}, {}), 2,
       [](const CWordConverter& c) {
         const RunAttrs* r = c.m_textStore.cellRecords.At(5, 2);
         ASSERT_TRUE(r);
         EXPECT_EQ(uint16_t(r->style), 9);
         EXPECT_EQ(*c.m_textStore.cellAlignments.At(5, 2), 1);
         EXPECT_FALSE(c.m_textStore.cellRecords.At(5, 1));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Para p({kRowEnd + k.grpprl});
    p.c.m_cellCounter = k.cells;
    if (k.before) k.before(p.c);
    // These entries play the part of a cell paragraph converted earlier. m_cellLine is not set
    // here, so the lists are read at the paragraph's own line, 5. They must be in place before
    // Convert, which writes the row at once.
    ASSERT_EQ(p.aligns.Put(5, 2, 1), 0);
    ASSERT_EQ(p.styles.Put(5, 2, 9), 0);
    ASSERT_EQ(p.Convert(1, 5, uint16_t(k.cells + 1)), 0);
    EXPECT_EQ(p.mark, 3);
    // The state is back at 0, so the row has been written and the next paragraph does not continue
    // it.
    EXPECT_EQ(p.c.m_tableState, 0);
    k.check(p.c);
  }
}

// The table sprms' operands are outside input: counts that promise more than the operand holds.
TEST(DocconvTableRows, ShortOperandsAreBounded) {
  const std::string cases[] = {
      Le16(0xD608) + Le16(3) + std::string(1, char(200)) + Le16(0),      // 200 cells, one boundary
      DefTable({0, 1000}, {std::string(10, 0)}),                          // half a cell record
      V(0xD609, std::string(1, 1)),                                       // half a shading code
      V(0xD620, std::string(3, 1)),                                       // no border code
      V(0xD605, Le32(1)),                                                 // one table border of six
      Le16(0xD608) + Le16(0),                                             // no cell count at all
  };
  for (const std::string& g : cases) {
    Para p({kRowEnd + g});
    p.c.m_cellCounter = 1;
    // Only the result is checked: a short operand must not turn into an error for the paragraph.
    // What the row looks like afterwards is left open.
    EXPECT_GE(p.Convert(1, 5, 2), 0);
  }
}

// The whole road on a document LibreOffice wrote, through the command-line tool.
struct Converted {
  // The two belong together: the attributes describe the text character by character, counting the
  // characters of its tags too.
  std::u16string text;
  std::string attributes;
};
Converted ConvertAndRead(const pel::testing::ScratchDir& dir, const std::string& doc) {
  Converted c;
  auto table = wpdecode::ParseTable(wptest::StreamOf(wptest::ConvertWithTheTool(dir, doc), u"DocumentText"));
  // A missing or unreadable text stream gives an empty result, which the test turns into a failure
  // when it asserts that the text is not empty.
  if (!table || !table->data.count(0)) return c;
  auto block = wpdecode::ParseTextBlock(table->data[0]);
  if (block) c = {block->text, block->attributes};
  return c;
}

// Each character's fields as the attribute stream sets them (the fields never changed keep
// their defaults).
std::vector<std::map<int, uint32_t>> CharacterFields(const Converted& c) {
  // Unrolls the attribute stream into one map per character. A record opened by 0xFE changes some
  // fields and stands for one character, and a 0 byte with a 32-bit count repeats the state
  // reached for that many more.
  std::vector<std::map<int, uint32_t>> out;
  std::map<int, uint32_t> current;
  const std::string& a = c.attributes;
  for (size_t at = 0; at < a.size();) {
    if (uint8_t(a[at]) == 0xFE) {
      ++at;
      // Each field is an identifier, a width and a big-endian value. 0xFF with a width of 0 closes
      // the record, so the pair has to be tested and not 0xFF alone.
      while (at + 1 < a.size() && !(uint8_t(a[at]) == 0xFF && a[at + 1] == 0)) {
        const int id = uint8_t(a[at]), width = uint8_t(a[at + 1]);
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v = v << 8 | uint8_t(a[at + 2 + i]);
        current[id] = v;
        at += 2 + size_t(width);
      }
      at += 2;
      // The copy is taken when the record is complete, and current is not cleared, so a field once
      // set stays in force until another record changes it.
      out.push_back(current);
    } else if (a[at] == 0 && at + 5 <= a.size()) {
      const uint32_t n = wpdecode::BE32(a, at + 1);
      // A record followed by a count of 4 covers five characters in all. The text's size bounds
      // the loop, so a wrong count cannot fill the memory.
      for (uint32_t i = 0; i < n && out.size() < c.text.size(); ++i) out.push_back(current);
      at += 5;
    } else {
      ADD_FAILURE() << "attribute stream byte " << int(uint8_t(a[at])) << " at " << at;
      // ADD_FAILURE does not leave the function, and at has not moved, so without the break the
      // loop would never end.
      break;
    }
  }
  return out;
}

// The text without its tags, line by line.
std::vector<std::u16string> PlainLines(const std::u16string& t) {
  // There is always one line, even for an empty text; every 10 in the text opens another.
  std::vector<std::u16string> out(1);
  for (size_t i = 0; i < t.size(); ++i) {
    // A tag opened by 28 runs to the next 31 or 29, and one opened by 30 to the next 31 only. The
    // inner loop stops on the closing character and the outer ++i steps over it; a tag left open
    // takes the rest of the text.
    if (t[i] == 28) {
      while (i < t.size() && t[i] != 31 && t[i] != 29) ++i;
    } else if (t[i] == 30) {
      while (i < t.size() && t[i] != 31) ++i;
    } else if (t[i] == 10) {
      out.emplace_back();
    } else {
      out.back().push_back(t[i]);
    }
  }
  return out;
}

// The items of the paragraph tag that opens the text at `at`: identifier → values.
std::map<uint16_t, std::vector<uint16_t>> TagItems(const std::u16string& t, size_t at) {
  std::map<uint16_t, std::vector<uint16_t>> items;
  // Any other tag, or a text too short for the four units before the items, gives an empty map.
  if (at + 4 > t.size() || t[at] != 28 || t[at + 1] != 16) return items;
  for (size_t i = at + 4; i + 1 < t.size() && t[i] != 0xFFFF;) {
    const uint16_t id = t[i], n = t[i + 1];
    // An item is an identifier, a count and that many values. A count that runs past the text is
    // cut at its end, so the range stays valid.
    items[id] = std::vector<uint16_t>(t.begin() + long(i + 2), t.begin() + long(std::min(t.size(), i + 2 + n)));
    i += 2 + n;
  }
  return items;
}

TEST(DocconvParaProps, ALibreOfficeDocumentThroughTheTool) {
  pel::testing::ScratchDir dir;
  const Converted out = ConvertAndRead(dir, pel::testing::DataPath("props.doc"));
  ASSERT_FALSE(out.text.empty());

  // The list numbers as LibreOffice's own text export shows them, each at its item's start.
  std::vector<std::u16string> expected;
  {
    std::istringstream in(pel::testing::ReadFile(pel::testing::DataPath("props.soffice.txt")));
    for (std::string line; std::getline(in, line);) {
      const size_t first = line.find_first_not_of(' ');
      // Only indented lines hold list items in this export. Lines that start at the margin and
      // lines without any word are passed over.
      if (first == 0 || first == std::string::npos) continue;
      const std::string word = line.substr(first, line.find(' ', first) - first);
      expected.emplace_back(word.begin(), word.end());
    }
  }
  // The reference is checked against fixed numbers first; otherwise an export read wrongly as
  // empty could agree with a result that is empty too.
  ASSERT_EQ(expected, (std::vector<std::u16string>{u"1.", u"a)", u"i.", u"ii.", u"2."}));
  std::vector<std::u16string> numbers;
  for (const std::u16string& line : PlainLines(out.text)) {
    for (const char16_t* item : {u"First item", u"Letter one", u"Roman one", u"Roman two", u"Second item"}) {
      const size_t at = line.find(item);
      if (at == std::u16string::npos) continue;
      // Whatever stands before the item's own words is its number and the blanks or tabs behind
      // it, which the loop below takes off.
      std::u16string number = line.substr(0, at);
      while (!number.empty() && (number.back() == u'\t' || number.back() == u' ')) number.pop_back();
      numbers.push_back(number);
    }
  }
  EXPECT_EQ(numbers, expected);

  // The centred first paragraph: alignment item 36 of its tag.
  EXPECT_EQ(TagItems(out.text, 0)[36], std::vector<uint16_t>{1});

  // The runs: bold, italic, red and underlined words.
  const auto fields = CharacterFields(out);
  // The lookups below use a position in the text as an index into fields, so the sizes must match
  // before any of them runs.
  ASSERT_EQ(fields.size(), out.text.size()) << "one record per character";
  // Gives the fields of the word's first letter, at its first place in the text. An absent word is
  // reported and yields an empty map, whose fields then read as 0.
  auto word = [&](const std::u16string& w) {
    const size_t at = out.text.find(w);
    EXPECT_NE(at, std::u16string::npos);
    return at == std::u16string::npos ? std::map<int, uint32_t>{} : fields[at];
  };
  // Field 20 packs several values of two bits each: bold at bit 26, italic at bit 28. A value of 2
  // is expected where the attribute is on and 0 in plain text.
  auto bits = [](uint32_t v, int low) { return (v >> low) & 3; };
  EXPECT_EQ(bits(word(u"bold")[20], 26), 2u);
  EXPECT_EQ(bits(word(u"Plain")[20], 26), 0u);
  EXPECT_EQ(bits(word(u"italic")[20], 28), 2u);
  EXPECT_EQ(word(u"red")[15], 0x0000FFu);
  // Underlining shows in two fields: bit 4 of field 20 and the low four bits of field 13, which
  // only have to differ from 0.
  EXPECT_EQ(word(u"under")[20] & (1u << 4), 1u << 4);
  EXPECT_NE(word(u"under")[13] & 0x0F, 0u);
}

// The ruled lines of the LibreOffice table: every cell closed on four sides, apart from the
// vertically merged cell, which joins its upper half instead of a line between them.
TEST(DocconvTableRows, TheTableLibreOfficeWrote) {
  Opened doc(pel::testing::DataPath("props.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output out;
  CWordConverter c;
  // Run is called directly and not through the tool, because the calls are read from the
  // converter's own list afterwards.
  ASSERT_EQ(c.Run(doc.storage, out.root()), 0);
  std::map<std::pair<int32_t, int>, std::set<int>> sides;  // (line, x from) → sides
  std::set<std::pair<int32_t, int>> joins;
  std::set<int> columns;
  std::set<int32_t> rows;
  for (const Call& k : Calls(c)) {
    // Joins are kept out of sides, columns and rows; otherwise a join would look like a line on
    // one of the sides.
    if (std::get<0>(k)) {
      joins.insert({std::get<3>(k), std::get<4>(k)});
      continue;
    }
    // The code for no border may lead to a join, as in the row cases above, but must never reach a
    // ruled line.
    EXPECT_NE(std::get<2>(k), 0xFFFFFFFFu);
    sides[{std::get<3>(k), std::get<4>(k)}].insert(std::get<1>(k));
    columns.insert(std::get<4>(k));
    rows.insert(std::get<3>(k));
  }
  // Three columns and three rows are needed for what follows: the second column is taken as the
  // merged one and the first two rows as its halves.
  ASSERT_EQ(columns.size(), 3u);
  ASSERT_EQ(rows.size(), 3u);
  const int merged = *std::next(columns.begin());
  const int32_t first = *rows.begin();
  for (int32_t row : rows)
    for (int x : columns) {
      std::set<int> all{0, 1, 2, 3};
      if (x == merged && row == first) all.erase(1);     // the merge starts: no bottom line
      if (x == merged && row == first + 1) all.erase(0);  // it goes on: no top line
      // A cell without any call gets an empty set from the map's operator[], which differs from
      // all and fails with its row and x.
      EXPECT_EQ(sides[std::make_pair(row, x)], all) << "row " << row << " x " << x;
    }
  // The one join lies at the first row's line, that is, on the line above the cell that continues
  // the merge.
  EXPECT_EQ(joins, (std::set<std::pair<int32_t, int>>{{first, merged}}));
}

}  // namespace

namespace {

// The "Font" stream: number, LOGFONT integers and bytes, face name, three values, style name.
struct FontRead {
  uint16_t number;
  int32_t weight;
  uint8_t italic;
  std::u16string face, style;
};
std::vector<FontRead> Fonts(const std::string& s) {
  std::vector<FontRead> out;
  if (s.compare(0, 8, "FontV.01") != 0) return out;
  const uint16_t n = wpdecode::BE16(s, 8);
  size_t at = 10;
  // Reads big-endian characters up to a zero one and steps over it, so at is left on the next
  // value.
  auto name = [&](std::u16string* to) {
    while (at + 2 <= s.size() && wpdecode::BE16(s, at)) *to += char16_t(wpdecode::BE16(s, at)), at += 2;
    at += 2;
  };
  for (uint16_t i = 0; i < n && at + 30 <= s.size(); ++i) {
    FontRead r{};
    r.number = wpdecode::BE16(s, at);
    // The number takes two bytes and four 32-bit LOGFONT integers come before the weight: 2 + 4 *
    // 4 = 18. The italic byte is the first after the five integers, at 22, and the eight bytes
    // there end the fixed part at 30.
    r.weight = int32_t(wpdecode::BE32(s, at + 18));
    r.italic = uint8_t(s[at + 22]);
    at += 30;
    name(&r.face);
    // The three values between the names are four bytes each and are not kept.
    at += 12;
    name(&r.style);
    out.push_back(r);
  }
  return out;
}


TEST(DocconvFonts, FourFacesPerFontOfALibreOfficeDocument) {
  pel::testing::ScratchDir dir;
  const std::vector<FontRead> fonts =
      Fonts(wptest::StreamOf(wptest::ConvertWithTheTool(dir, pel::testing::DataPath("props.doc")), u"Font"));
  ASSERT_FALSE(fonts.empty());
  // Every family has four entries, so an index splits into the family, i / 4, and the face, i % 4.
  ASSERT_EQ(fonts.size() % 4, 0u);
  const char16_t* styles[] = {u"標準", u"太字", u"斜体", u"太字 斜体"};
  for (size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fonts[i].number, i);
    // Bit 0 of the index means bold and bit 1 italic, so 3 is both. The names in styles follow the
    // same order.
    EXPECT_EQ(fonts[i].weight, (i & 1) ? 600 : 400);
    EXPECT_EQ(fonts[i].italic, (i & 2) ? 255 : 0);
    EXPECT_EQ(fonts[i].style, styles[i & 3]);
    // Clearing the two low bits gives the first entry of the family: 6 is compared with 4.
    EXPECT_EQ(fonts[i].face, fonts[i & ~size_t(3)].face) << "one description for the four";
    EXPECT_FALSE(fonts[i].face.empty());
  }
}

// An FFN table built by hand: known faces, unknown ones with and without an Asian code page,
// a 40-character name, and an FFN that runs past the table.
std::string Ffn(const std::u16string& name, bool asian) {
  std::string f(40, '\0');
  // Bytes 32 to 35 are the code page bits of the font signature. 0x02 in byte 34 is bit 17, the
  // Japanese code page.
  if (asian) f[34] = 0x02;
  for (char16_t c : name) f += Le16(c);
  f += Le16(0);
  // The first byte is the size without itself: "Arial" needs 40 + 10 + 2 = 52 bytes and stores 51.
  // A reader adds 1 to get to the next FFN.
  f[0] = char(f.size() - 1);
  return f;
}

struct FontSetUp {
  // An FIB of zeros gives the font table a length of 0, which the converter takes as no table.
  // Table() has to be called to add one.
  std::string fib = std::string(1024, '\0'), table;
  void Table(const std::string& ffns, uint16_t count) {
    table = std::string(16, '\0') + Le16(count) + Le16(0) + ffns;
    // The FIB holds the table's offset at 274 and its length at 278. The table starts behind 16
    // bytes of filler, so an offset that is ignored would be noticed.
    std::memcpy(&fib[274], Le32(16).data(), 4);
    std::memcpy(&fib[278], Le32(uint32_t(table.size() - 16)).data(), 4);
  }
  SetUpStreams Streams() const { return {Span(fib), Span(table)}; }
};

TEST(DocconvFonts, FacesTheLibraryKnowsAndTheFallbacks) {
  FontSetUp s;
  s.Table(Ffn(u"Arial", false) + Ffn(u"Unknown Mincho", true) + Ffn(u"Unknown Roman", false) +
              Ffn(std::u16string(40, u'x'), false),
          4);
  CWordConverter c;
  ASSERT_EQ(c.ConvertFontTable(s.Streams()), 0);
  // Four FFNs give four faces each, so FFN k has the numbers 4k to 4k + 3.
  ASSERT_EQ(c.m_fonts.Count(), 16u);
  auto face = [&](uint16_t n) {
    FontEntry e{};
    EXPECT_TRUE(c.m_fonts.Find(n, &e)) << n;
    return std::u16string(e.body.lfFaceName);
  };
  EXPECT_EQ(face(0), u"Arial");
  EXPECT_EQ(face(4), u"ＭＳ 明朝") << "an unknown face of a Japanese code page";
  EXPECT_EQ(face(7), u"ＭＳ 明朝");
  EXPECT_EQ(face(8), u"Times New Roman");
  // Forty characters do not fit the 32 that LOGFONT has for a face name, terminator included. The
  // font gets the same fallback as the unknown one before it.
  EXPECT_EQ(face(12), u"Times New Roman");
  FontEntry bold{};
  // Number 5 is the bold face of the second family, which shows that a fallback gets all its faces
  // too.
  ASSERT_TRUE(c.m_fonts.Find(5, &bold));
  EXPECT_EQ(bold.body.lfWeight, 600);
  EXPECT_EQ(std::u16string(bold.body.styleName), u"太字");

  // After them, a family added by name; an unknown name adds nothing.
  uint8_t found = 9;
  uint16_t first = 0;
  ASSERT_EQ(c.AddFontFamily(u"Century", &found, &first), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(first, 16);
  FontEntry italic{};
  // The new family takes 16 to 19, and 18 is its italic face.
  ASSERT_TRUE(c.m_fonts.Find(18, &italic));
  EXPECT_EQ(italic.body.lfItalic, 255);
  EXPECT_EQ(std::u16string(italic.body.styleName), u"斜体");
  ASSERT_EQ(c.AddFontFamily(u"No Such Face", &found, &first), 0);
  EXPECT_EQ(found, 0);
  // Sixteen and the four of "Century"; the name not found has added none.
  EXPECT_EQ(c.m_fonts.Count(), 20u);

  // Refused without reading outside the table: an FFN longer than what is left, a count
  // beyond the FFNs, a table past the stream.
  FontSetUp past;
  std::string f = Ffn(u"Arial", false);
  // The FFN now claims 0xF0 + 1 = 241 bytes, while the table has 52 left for it.
  f[0] = char(0xF0);
  past.Table(f, 1);
  CWordConverter p;
  EXPECT_EQ(p.ConvertFontTable(past.Streams()), int32_t(0x800F0021));
  FontSetUp more;
  // The count promises three FFNs and only one is there, so the walk reaches the table's end with
  // two still to read. That is refused too and not taken as a shorter list.
  more.Table(Ffn(u"Arial", false), 3);
  CWordConverter m;
  EXPECT_EQ(m.ConvertFontTable(more.Streams()), int32_t(0x800F0021));
  FontSetUp none;
  CWordConverter n;
  EXPECT_EQ(n.ConvertFontTable(none.Streams()), 0) << "no font table";
  EXPECT_EQ(n.m_fonts.Count(), 0u);
}

}  // namespace
