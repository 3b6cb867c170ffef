// Sections into page layouts: hand-built SEPXs for the page arithmetic, and a LibreOffice
// document with a landscape section of two columns through docconv-cli.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "normalise.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "scrivseek.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace {

using namespace docconv;
using docfixture::Le16;
using docfixture::Le32;

// One property modifier as it stands in a SEPX: a 16-bit code followed by its operand, whose size
// the caller must get right for that code.
std::string S(uint16_t code, const std::string& operand) { return Le16(code) + operand; }

// A FIB, a table stream with the section PLC (and a DOP) and a document stream with the SEPXs.
struct Sections {
  // The document begins with 1024 zero bytes, so the first SEPX has an offset other than zero.
  std::string fib = std::string(1024, '\0'), table, document = std::string(1024, '\0');
  void Build(const std::vector<std::string>& sepxs, const std::string& dop = {}) {
    std::string cps, seds;
    // A PLC has one more position than it has entries; here each section is one character long, at
    // 0, 1, 2 and so on.
    for (size_t i = 0; i <= sepxs.size(); ++i) cps += Le32(uint32_t(i));
    for (const std::string& g : sepxs) {
      // Each 12-byte descriptor holds the SEPX's offset, which is the document's size before the
      // SEPX is appended, so this line must come before the next one.
      seds += Le16(0) + Le32(uint32_t(document.size())) + Le16(0) + Le32(0);
      // A SEPX is its own length in 16 bits and then the modifiers.
      document += Le16(uint16_t(g.size())) + g;
    }
    table = std::string(16, '\0') + cps + seds;
    // The FIB gets the offset and length of the section PLC. The 16 bytes of padding put it at 16;
    // with two sections the length is 12 + 24 = 36.
    std::memcpy(&fib[202], Le32(16).data(), 4);
    std::memcpy(&fib[206], Le32(uint32_t(cps.size() + seds.size())).data(), 4);
    // The DOP goes behind the PLC, so its offset is the table's size before it is appended.
    // Without one, both FIB fields stay 0.
    if (!dop.empty()) {
      std::memcpy(&fib[0x192], Le32(uint32_t(table.size())).data(), 4);
      std::memcpy(&fib[0x196], Le32(uint32_t(dop.size())).data(), 4);
      table += dop;
    }
  }
  // Called only once the strings are final: building the sections or resizing a stream has to come
  // first.
  SetUpStreams Streams() const { return {Span(fib), Span(table), Span(document)}; }
};

// Also fails when the field is not marked present, so a wanted 0 cannot be met by a field that was
// never set. The check does not stop the test, since the function returns a value.
uint32_t Field(BlockType t, const uint8_t* r, uint32_t group, uint32_t bit) {
  EXPECT_TRUE(HasField(t, r, group, bit)) << group << "/" << bit;
  return GetField(t, r, group, bit);
}

TEST(DocconvSections, PageArithmeticOfTheLaterSections) {
  // The field functions take these arrays as raw records, so each must have exactly the size its
  // block type describes, or reads would run past the end.
  EXPECT_EQ(sizeof(PageLayoutGroups::setup), BlockRecordSize(BlockType::k4001));
  EXPECT_EQ(sizeof(PageLayoutGroups::margins), BlockRecordSize(BlockType::k4002));
  EXPECT_EQ(sizeof(PageLayoutGroups::lines), BlockRecordSize(BlockType::k100D));
  EXPECT_EQ(sizeof(PageLayoutGroups::facing), BlockRecordSize(BlockType::k4009));
  EXPECT_EQ(sizeof(PageLayoutSlot::placement), BlockRecordSize(BlockType::k3106));
  std::string twoOnOne(92, '\0'), mirror(92, '\0');
  // The DOP switches are single bits: 0x20 in byte 90 turns on two on one and 0x20 in byte 6
  // mirror margins. 92 bytes are just enough to reach byte 90.
  twoOnOne[90] = 0x20;
  mirror[6] = 0x20;
  std::string mirrorTwo = twoOnOne;
  mirrorTwo[6] = 0x20;
  // A4 portrait in twips; the converter stores the width as 20998 hundredths of a millimetre.
  const std::string a4 = S(0xB01F, Le16(11906)) + S(0xB020, Le16(16838));
  using Check = void (*)(const PageLayoutGroups&, const CWordConverter&);
  struct Case {
    const char* what;
    std::string sepx, dop;
    Check check;
  } cases[] = {
      {"no page size: 21000 x 27936 stored", S(0x3009, std::string(1, 2)), {},
       [](const PageLayoutGroups& g, const CWordConverter&) {
         // The SEPX holds only a break kind, so size, orientation and the left margin of 3000 all
         // come from defaults.
         EXPECT_EQ(Field(BlockType::k4001, g.setup, 0, 1), 21000u);
         EXPECT_EQ(Field(BlockType::k4001, g.setup, 0, 2), 27936u);
         EXPECT_EQ(Field(BlockType::k4001, g.setup, 0, 3), 1u) << "portrait";
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 0, 4), 3000u);
         EXPECT_EQ(std::memcmp(g.setup + 12, "PGST", 4), 0) << "the page-setup library's block";
       }},
      {"a negative top margin is 0", S(0x9023, Le16(uint16_t(-720))), {},
       [](const PageLayoutGroups& g, const CWordConverter&) { EXPECT_EQ(Field(BlockType::k4002, g.margins, 0, 2), 0u); }},
      {"two on one with a portrait page", a4 + S(0xB021, Le16(1134)) + S(0xB022, Le16(567)), twoOnOne,
       [](const PageLayoutGroups& g, const CWordConverter& c) {
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 0, 7), 1u) << "side by side";
         // The margins of 1134 and 567 twips become 2000 and 1000. The page holds two halves, so
         // the width is doubled, the outer margin is the right one's 1000 and the gap between the
         // halves is 2000 + 1000.
         EXPECT_EQ(Field(BlockType::k4001, g.setup, 0, 1), 2u * 20998) << "the stored width doubled";
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 0, 4), 1000u) << "the left margin is the right one";
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 0, 6), 3000u) << "the inner gap L + R";
         uint32_t i = 0;
         ASSERT_TRUE(c.m_sectionLineChars.Find(1, &i));
         // Half the sheet gives 18998 / 370 = 51 characters, rounded down before doubling, so the
         // result is 102.
         EXPECT_EQ(c.m_sectionLineChars[i].value, 2 * ((20998 - 1000 - 1000) / 370)) << "on half the width";
       }},
      {"mirror margins with two on one set no mirror flags", a4, mirrorTwo,
       [](const PageLayoutGroups& g, const CWordConverter&) {
         // Read without Field because the flag may be absent here; it only must not read as set.
         EXPECT_EQ(GetField(BlockType::k4002, g.margins, 1, 0), 0u);
         EXPECT_EQ(GetField(BlockType::k4009, g.facing, 0, 0), 0u);
       }},
      {"mirror margins alone", a4, mirror,
       [](const PageLayoutGroups& g, const CWordConverter&) {
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 1, 0), 1u);
         EXPECT_EQ(Field(BlockType::k4009, g.facing, 0, 0), 1u);
       }},
      {"ten columns: the common spacing everywhere, no line between",
       S(0x500B, Le16(9)) + S(0x3019, std::string(1, 1)) + S(0x900C, Le16(567)), {},
       [](const PageLayoutGroups& g, const CWordConverter& c) {
         uint32_t at = 0, width = 0, presence = 0;
         // This field is an array of nine 16-bit gaps, so the test asks for its offset and reads
         // the little-endian values itself.
         ASSERT_TRUE(BlockField(BlockType::k4002, 1, 4, &at, &width, &presence));
         // The 567 that gives a spacing of 1000 with two columns gives 700 in all nine gaps here.
         for (int k = 0; k < 9; ++k) EXPECT_EQ(g.margins[at + 2 * k] | g.margins[at + 2 * k + 1] << 8, 700) << k;
         // The section asks for a line between columns with 0x3019, yet the flag must be present
         // and 0.
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 1, 5), 0u);
         uint32_t i = 0;
         ASSERT_TRUE(c.m_sectionColumns.Find(1, &i));
         // The stored value is the number of columns less one, the same count that the 0x500B
         // operand carries.
         EXPECT_EQ(c.m_sectionColumns[i].value, 9);
       }},
      {"header and footer placements: slots 2 and 6", S(0xB017, Le16(720)) + S(0x9024, Le16(1440)) + S(0xB018, Le16(720)), {},
       [](const PageLayoutGroups& g, const CWordConverter&) {
         // The slots are numbered from 1 in the case's name and from 0 in the array, so slot 2 is
         // slots[1] and slot 6 is slots[5].
         EXPECT_EQ(g.slots[1].placement[1], 1) << "without facing pages";
         EXPECT_EQ(g.slots[1].placement[2], 0) << "the header record";
         EXPECT_EQ(g.slots[1].placement[4] | g.slots[1].placement[5] << 8, 1269);
         EXPECT_EQ(g.slots[1].placement[10], 0x0B);
         EXPECT_EQ(g.slots[5].placement[2], 1) << "the footer record";
         // The header keeps its distance of 1269 as it is, but the footer's place is the bottom
         // margin less its distance: 2539 - 1269 = 1270.
         EXPECT_EQ(g.slots[5].placement[4] | g.slots[5].placement[5] << 8, 2539 - 1269);
         EXPECT_EQ(g.slots[5].placement[10], 0x1B);
         for (int slot : {0, 2, 3, 4, 6, 7, 8}) EXPECT_EQ(g.slots[slot].placement[10], 0) << slot;
       }},
      {"with facing pages slots 3 and 7 too", S(0x3009, std::string(1, 2)), std::string(1, 1) + std::string(91, '\0'),
       [](const PageLayoutGroups& g, const CWordConverter&) {
         // With facing pages the second byte tells the two sides apart, 2 in slot 2 and 3 in slots
         // 3 and 7, where a document without them has 1.
         EXPECT_EQ(g.slots[1].placement[0], 0x02);
         EXPECT_EQ(g.slots[1].placement[1], 2);
         EXPECT_EQ(g.slots[2].placement[1], 3);
         EXPECT_EQ(g.slots[6].placement[1], 3);
         EXPECT_EQ(g.slots[6].placement[2], 1);
       }},
      {"two columns fill the two-column pair", S(0x500B, Le16(1)) + S(0x900C, Le16(567)), {},
       [](const PageLayoutGroups& g, const CWordConverter&) {
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 2, 0), 1000u);
         // With two columns only the first pair is filled; the next field of the group must stay
         // absent, not merely be 0.
         EXPECT_FALSE(HasField(BlockType::k4002, g.margins, 2, 2));
       }},
      {"a page number start in a later section is ignored; new page and text flow are kept",
       S(0x501C, Le16(5)) + S(0x3009, std::string(1, 0)) + S(0x5033, Le16(1)), {},
       [](const PageLayoutGroups& g, const CWordConverter& c) {
         uint32_t i = 0;
         // A break kind of 0 is still recorded, so the lookup must succeed and return 0.
         ASSERT_TRUE(c.m_sectionNewPage.Find(1, &i));
         EXPECT_EQ(c.m_sectionNewPage[i].value, 0);
         ASSERT_TRUE(c.m_sectionTextFlow.Find(1, &i));
         EXPECT_EQ(c.m_sectionTextFlow[i].value, 1);
         EXPECT_EQ(Field(BlockType::k4002, g.margins, 1, 2), 1u) << "vertical text";
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sections s;
    // A plain A4 section goes first so that the case's own section is number 1; section 0 takes
    // another path and gets no page-layout style.
    s.Build({a4, k.sepx}, k.dop);
    wptest::Output out;
    // A new converter for each case keeps the section tables of one case out of the next.
    CWordConverter c;
    ASSERT_EQ(c.ConvertSectionLayouts(s.Streams(), out.root()), 0);
    const CPageLayoutStyleTable::Style* style = c.m_pageLayoutStyles.Find(1);
    // The checks below read through this pointer, so a missing style has to end the test here.
    ASSERT_TRUE(style);
    EXPECT_EQ(std::u16string(style->name), u"ﾍﾟｰｼﾞｽﾀｲﾙ1");
    EXPECT_EQ(style->section, 4);
    k.check(style->groups, c);
  }
}

TEST(DocconvSections, OneSectionNoneAndDamagedTables) {
  Sections one;
  one.Build({S(0x3009, std::string(1, 2))});
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.ConvertSectionLayouts(one.Streams(), out.root()), 0);
  EXPECT_FALSE(out.Stream(u"PageLayoutStyle")) << "one section: no page-layout style";
  auto view = out.Stream(u"DocumentViewStyles");
  ASSERT_TRUE(view) << "the first section is the document's own view style";
  // The length is given because the bytes contain zeros, at which a plain C string would end.
  EXPECT_EQ(view->substr(0, 6), std::string("\x00\x01\x00\x02\x10\x00", 6)) << "its page section";
  uint8_t setup[278];
  c.m_outputLayout.GetBlock1001(setup);
  EXPECT_EQ(GetField(BlockType::k1001, setup, 0, 1), 21000u);
  EXPECT_EQ(GetField(BlockType::k1001, setup, 0, 6) & 0x08, 0x08u);
  uint32_t i = 0;
  EXPECT_TRUE(c.m_sectionLineChars.Find(0, &i));
  // Build is not called, so the FIB gives a PLC length of 0. That is success with nothing
  // recorded, not an error.
  Sections none;
  CWordConverter n;
  EXPECT_EQ(n.ConvertSectionLayouts(none.Streams(), out.root()), 0);
  EXPECT_EQ(n.m_sectionLineChars.count, 0u);
  Sections past;
  past.Build({S(0x3009, std::string(1, 2)), S(0x3009, std::string(1, 2))});
  // The last SEPX is 5 bytes, a length of 3 and three bytes of modifiers. Cutting 2 leaves a
  // length that reaches past the end, and the conversion must return an error.
  past.document.resize(past.document.size() - 2);  // the last SEPX runs past the stream
  CWordConverter p;
  EXPECT_EQ(p.ConvertSectionLayouts(past.Streams(), out.root()), int32_t(0x800F0021));
}

// Section 0's margins, page-number start, endnotes flag and column pair go into the view's
// page block; its paragraph extras are the normalised defaults; the text output reads them back.
TEST(DocconvSections, TheFirstSectionsPageBlockAndParagraphExtras) {
  const std::string a4 = S(0xB01F, Le16(11906)) + S(0xB020, Le16(16838));
  Sections s;
  // Every distance here has a different result, so swapped margins would show: 567 twips become
  // 1000, 1134 become 2000, 1701 become 3000 and 2268 become 4000.
  s.Build({a4 + S(0x3019, std::string(1, 1)) + S(0x500B, Le16(1)) + S(0x501C, Le16(7)) + S(0x900C, Le16(567)) +
           S(0x9023, Le16(1134)) + S(0x9024, Le16(567)) + S(0xB021, Le16(1701)) + S(0xB022, Le16(2268))});
  // The length of the endnote text in the FIB is what sets the endnotes flag, field 1/1; the plain
  // document below leaves it at 0 and gets 0.
  std::memcpy(&s.fib[0x60], Le32(3).data(), 4);  // endnote text
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.ConvertSectionLayouts(s.Streams(), out.root()), 0);
  uint8_t page[82];
  c.m_outputLayout.GetBlock1002(page);
  const struct {
    uint32_t group, bit, value;
  } fields[] = {{1, 1, 1}, {1, 2, 2000}, {1, 3, 1000}, {1, 4, 3000}, {1, 5, 4000}, {1, 6, 0},
                {2, 0, 7}, {2, 1, 0}, {2, 4, 0},    {2, 5, 1},    {3, 0, 0},    {3, 1, 1},    {3, 2, 1000}};
  for (const auto& f : fields) EXPECT_EQ(Field(BlockType::k1002, page, f.group, f.bit), f.value) << f.group << "/" << f.bit;
  EXPECT_FALSE(HasField(BlockType::k1002, page, 3, 4)) << "the three-column pair is absent";
  EXPECT_FALSE(HasField(BlockType::k1002, page, 0, 0)) << "the view's own first group is not set";
  uint8_t extras[40] = {}, defaults[40] = {};
  std::memcpy(extras, c.m_outputLayout.block1007, sizeof extras);
  // The expected extras come from normalising a zeroed record, so the test follows the normaliser
  // if its defaults change.
  NormaliseBlock1007(defaults);
  EXPECT_EQ(std::memcmp(extras, defaults, sizeof extras), 0);
  EXPECT_NE(c.m_outputLayout.ComputeSizes().main, 0u);
  COutputLayout::MarginRecord m{};
  c.m_outputLayout.GetMargins(&m);
  // The margins are read back as left, right, top, while the block's fields run top, bottom, left,
  // right.
  EXPECT_EQ(m.margins[0], 3000);
  EXPECT_EQ(m.margins[1], 4000);
  EXPECT_EQ(m.margins[2], 2000);
  EXPECT_EQ(m.columnSpacing, 1000);
  EXPECT_EQ(m.columnSpacingValid, 1);
  COutputLayout::PageSetupRecord ps{};
  c.m_outputLayout.GetPageSetup(&ps);
  EXPECT_EQ(ps.width, 20998u);
  // Without the page-number start the normaliser's default 1 stands; no endnotes, flag 0.
  Sections plain;
  plain.Build({a4});
  CWordConverter p;
  ASSERT_EQ(p.ConvertSectionLayouts(plain.Streams(), out.root()), 0);
  p.m_outputLayout.GetBlock1002(page);
  EXPECT_EQ(Field(BlockType::k1002, page, 2, 0), 1u);
  EXPECT_EQ(Field(BlockType::k1002, page, 1, 1), 0u);
}

TEST(DocconvSections, ALandscapeSectionOfTwoColumnsThroughTheTool) {
  pel::testing::ScratchDir dir;
  const std::string bytes =
      wptest::StreamOf(wptest::ConvertWithTheTool(dir, pel::testing::DataPath("styles.doc")), u"PageLayoutStyle");
  ASSERT_FALSE(bytes.empty());
  std::u16string names;
  ASSERT_EQ(scrivseek::ReadKindBytes(bytes, 8, &names), scrivseek::kReadOk);
  EXPECT_NE(names.find(u"ﾍﾟｰｼﾞｽﾀｲﾙ1"), std::u16string::npos);
  std::u16string body;
  EXPECT_EQ(scrivseek::ReadKindBytes(bytes, 8, &body), scrivseek::kReadOk);

  // The tool's output shows only that the style was written under its name. The conversion is run
  // again in this process to look at the fields of the style and the column table.
  wptest::Opened doc(pel::testing::DataPath("styles.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output o;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, o.root()), 0);
  const CPageLayoutStyleTable::Style* style = c.m_pageLayoutStyles.Find(1);
  ASSERT_TRUE(style);
  EXPECT_EQ(GetField(BlockType::k4001, style->groups.setup, 0, 3), 0u) << "landscape";
  // The orientation flag alone is not enough: the stored size must itself be wider than it is
  // high.
  EXPECT_GT(GetField(BlockType::k4001, style->groups.setup, 0, 1), GetField(BlockType::k4001, style->groups.setup, 0, 2));
  uint32_t i = 0;
  ASSERT_TRUE(c.m_sectionColumns.Find(1, &i));
  EXPECT_EQ(c.m_sectionColumns[i].value, 1) << "two columns";
}


// A section break takes the next section's page from its page-layout style: the landscape page
// of styles.doc's second section becomes the page state, with its margins, and its two
// columns' width counts the style's column spacing.
TEST(DocconvSections, ASectionBreakReadsTheNextSectionsPageLayoutStyle) {
  wptest::Opened doc(pel::testing::DataPath("styles.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output o;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, o.root()), 0);
  // Lookup is used in place of Find because the style is changed just below, and Find's result is
  // held as const in the other tests.
  CPageLayoutStyleTable::Style* style = c.m_pageLayoutStyles.styles.Lookup(1);
  ASSERT_TRUE(style);
  // A column spacing of 10 mm, as a section with spaced columns has.
  SetField(BlockType::k4002, style->groups.margins, 1, 4, 1000);
  // These records are read after the spacing is set, through the getters of the style table, and
  // serve as the expected values for the section change.
  CPageLayoutStyleTable::PageSetupRecord page{};
  CPageLayoutStyleTable::MarginRecord margins{};
  CPageLayoutStyleTable::CharAttrsRecord chars{};
  c.m_pageLayoutStyles.GetPageSetup(1, &page);
  c.m_pageLayoutStyles.GetMargins(1, &margins);
  c.m_pageLayoutStyles.GetCharAttrs(1, &chars);
  ASSERT_GT(page.width, page.height) << "landscape";
  // The CP that ends the first section.
  uint16_t next = 0;
  // Steps through the character positions until a break is reported. The limit ends the search in
  // a document without one, and next then stays 0 and fails the assert.
  int32_t end = 0;
  while (end < 100000 && !c.m_reader.FindSectionBreak(end, &next)) ++end;
  ASSERT_EQ(next, 1);
  // With a story base of 0 the position found above can be used directly as the current one.
  c.m_storyCpBase = 0;
  c.m_cp = uint32_t(end);
  // The state starts as a portrait A4 page with no left offset, so the landscape values checked
  // below can only come from the section change.
  c.m_lineWidth = 21000, c.m_pageHeight = 29700, c.m_boxOffsetX = 0, c.m_columnsInUse = 0;
  // Passed by address, so the width is looked up below with the line number as it stands after the
  // call.
  int32_t line = 5;
  uint8_t ended = 0;
  ASSERT_EQ(c.SectionChange(&line, 0, &ended), 0);
  EXPECT_EQ(c.m_lineWidth, int32_t(page.width));
  EXPECT_EQ(c.m_pageHeight, int32_t(page.height));
  EXPECT_EQ(c.m_margins[0], margins.margins[0]);
  EXPECT_EQ(c.m_margins[1], margins.margins[1]);
  EXPECT_EQ(c.m_topMargin, margins.margins[2]);
  EXPECT_EQ(c.m_bottomMargin, margins.margins[3]);
  EXPECT_EQ(c.m_boxOffsetX, margins.margins[0]) << "the x of the page origin is the left margin";
  EXPECT_EQ(c.m_columnCount, 2);
  // The new page's line width and then one column's, less the spacing in characters.
  const uint32_t size = chars.present && chars.size ? chars.size : 352;
  const uint16_t* width = c.m_textStore.gridColumns.At(line);
  ASSERT_TRUE(width);
  // The division rounds up so that the gap is never too narrow: with size 352, 1351 / 352 gives 3
  // characters, taken from half of the new line width.
  EXPECT_EQ(*width, c.m_lineChars / 2 - (1000 + size - 1) / size);
}

}  // namespace
