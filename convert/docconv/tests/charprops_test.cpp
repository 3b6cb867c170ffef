// Character modifiers into the two attribute records, and the modifier walk that every
// property conversion shares.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grpprl.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "units.h"
#include "wordconverter.h"

namespace {

using namespace docconv;
using Bytes = std::vector<uint8_t>;

// Holds what one conversion wrote. Both records start zeroed, so the non-zero defaults the tests
// see, such as font 0xFFFF, were put there by the conversion itself.
struct Converted {
  RunAttrs narrow{}, wide{};
  int32_t result = 0;
};

// Feeds a bare modifier list to the converter. The first argument, the position of a run's stored
// character properties, is 0, so only the list and prm can change the records.
Converted Convert(CWordConverter& c, const Bytes& grpprl, uint16_t prm = 0) {
  Converted out;
  // data() of an empty vector may be null, so an empty list is passed as a pointer to this byte
  // with a length of 0.
  static const uint8_t kNone = 0;
  out.result = c.ConvertCharacterProperties(0, &out.narrow, &out.wide, 0, prm, uint32_t(grpprl.size()),
                                            grpprl.empty() ? &kNone : grpprl.data());
  return out;
}

// Extracts a field of count bits from bit low upwards; count must stay below 32 for the shift to
// be defined. Bold is the field at 26 and italic the one at 28: "on" reads as 2, which is the
// upper bit of the pair set and the lower one clear.
uint32_t Bits(uint32_t word, int low, int count) { return (word >> low) & ((1u << count) - 1); }

TEST(DocconvCharProps, ModifiersIntoTheRecords) {
  struct Case {
    const char* what;
    Bytes grpprl;
    uint16_t prm;
    void (*check)(const Converted&, const CWordConverter&);
  } cases[] = {
      {"nothing: defaults with fonts absent and the spacing mode set", {}, 0,
       [](const Converted& r, const CWordConverter&) {
         // A separately initialised record supplies the expected size, so the test does not repeat
         // the default as a number.
         RunAttrs d;
         InitRunAttributes(&d);
         EXPECT_EQ(r.narrow.font, 0xFFFF);
         EXPECT_EQ(r.wide.font, 0xFFFF);
         // Bit 31 is masked out of the comparison. Of the others only bit 8 may be set, which is
         // the value 1 in the two-bit spacing mode field.
         EXPECT_EQ(r.narrow.flags & 0x7FFFFFFFu, 1u << 8);
         EXPECT_EQ(r.narrow.size, d.size);
       }},
      {"prm 0x01AA is bold on", {}, 0x01AA,
       [](const Converted& r, const CWordConverter&) { EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 2u); }},
      {"prm 0x0170 names nothing", {}, 0x0170,
       [](const Converted& r, const CWordConverter&) { EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 0u); }},
      {"bold and italic (0x81 is on too)", {0x35, 0x08, 0x01, 0x36, 0x08, 0x81}, 0,
       [](const Converted& r, const CWordConverter&) {
         // Codes are stored low byte first, so 35 08 is 0x0835. Bold is read from the narrow
         // record and italic from the wide one, which shows that a toggle reaches both.
         EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 2u);
         EXPECT_EQ(Bits(r.wide.flags, 28, 2), 2u);
       }},
      {"character scale 300 is limited to 200", {0x52, 0x48, 0x2C, 0x01}, 0,
       [](const Converted& r, const CWordConverter&) {
         // The operand 2C 01 is 0x012C = 300. Only the width is scaled; the height stays at 100.
         EXPECT_EQ(r.narrow.widthScale, 200);
         EXPECT_EQ(r.narrow.heightScale, 100);
       }},
      {"a revision time is skipped with its four bytes", {0x05, 0x68, 0x35, 0x08, 0x01, 0x00, 0x35, 0x08, 0x01}, 0,
       [](const Converted& r, const CWordConverter&) { EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 2u); }},
      {"subscript", {0x48, 0x2A, 0x02}, 0,
       [](const Converted& r, const CWordConverter&) {
         // Operand 2 halves both scales and puts 1 into the two-bit field at bit 10.
         EXPECT_EQ(r.narrow.widthScale, 50);
         EXPECT_EQ(r.narrow.heightScale, 50);
         EXPECT_EQ(Bits(r.narrow.flags, 10, 2), 1u);
       }},
      {"single underline", {0x3E, 0x2A, 0x01}, 0,
       [](const Converted& r, const CWordConverter&) {
         // The low four bits of decoration hold the underline kind, and bit 4 of flags must be set
         // along with them.
         EXPECT_EQ(r.narrow.decoration & 0x0F, MapUnderlineKind(1) & 0x0F);
         EXPECT_NE(r.narrow.flags & (1u << 4), 0u);
         EXPECT_EQ(r.narrow.decorationColour, 0u) << "a decoration without colour gets black";
       }},
      {"East Asian layout with first byte 0 is skipped whole", {0x78, 0xCA, 0x02, 0x00, 0x35, 0x35, 0x08, 0x01}, 0,
       [](const Converted& r, const CWordConverter& c) {
         // The length byte 2 covers 00 35. If the walk stopped short of that 35, the next code
         // would be read as 0x3535 and the bold behind it would be lost.
         EXPECT_EQ(c.m_eastAsianLayoutFlags, 0);
         EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 2u);
       }},
      {"border 0 clears the border and keeps the strike",
       {0x37, 0x08, 0x01, 0x65, 0x68, 0x08, 0x01, 0x06, 0x00, 0x65, 0x68, 0, 0, 0, 0}, 0,
       [](const Converted& r, const CWordConverter&) {
         // The list turns strike on, sets a border, then sends a border of four zero bytes. The
         // border has its own nibble of decoration and bit 7 of flags; the strike nibble next to
         // it must survive the clearing.
         EXPECT_EQ(r.narrow.decoration & 0xF000, 0);
         EXPECT_EQ(r.narrow.decoration & 0x0F00, 0x0100);
         EXPECT_EQ(r.narrow.flags & (1u << 7), 0u);
       }},
      {"an operand past the end is not read", {0x35, 0x08, 0x01, 0x43, 0x4A, 0x18}, 0,
       [](const Converted& r, const CWordConverter&) {
         // Code 0x4A43 needs two operand bytes and only 0x18 is left. The size keeps its default,
         // while the bold before it stays applied.
         RunAttrs d;
         InitRunAttributes(&d);
         EXPECT_EQ(Bits(r.narrow.flags, 26, 2), 2u);
         EXPECT_EQ(r.narrow.size, d.size);
       }},
      {"fonts per record, doubled spacing for double-byte text",
       {0x4F, 0x4A, 0x03, 0x00, 0x50, 0x4A, 0x05, 0x00, 0x40, 0x88, 0x14, 0x00}, 0,
       [](const Converted& r, const CWordConverter&) {
         // Font indexes 3 and 5 come out as 12 and 20, four times each. The spacing operand 0x14
         // is 20 twips, or one point, given to the unit conversion as 100; the wide record gets
         // twice the result. The mode field at bit 8 moves from its default 1 to 2.
         EXPECT_EQ(r.narrow.font, 12);
         EXPECT_EQ(r.wide.font, 20);
         EXPECT_EQ(r.narrow.spacing, ConvUnits254Per720(100));
         EXPECT_EQ(r.wide.spacing, 2 * ConvUnits254Per720(100));
         EXPECT_EQ(Bits(r.narrow.flags, 8, 2), 2u);
       }},
      {"font size in half points", {0x43, 0x4A, 0x18, 0x00}, 0,
       [](const Converted& r, const CWordConverter&) { EXPECT_EQ(r.narrow.size, ConvUnits254Per720(50 * 24)); }},
      {"colour", {0x42, 0x2A, 0x06}, 0,
       [](const Converted& r, const CWordConverter&) {
         // The decoration colour follows the text colour even though this run has no decoration.
         EXPECT_EQ(r.narrow.colour, ColorIndexToRGB(6));
         EXPECT_EQ(r.narrow.decorationColour, ColorIndexToRGB(6));
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new converter for each case, because some modifiers leave their result in the converter's
    // members and would otherwise carry over.
    CWordConverter c;
    Converted r = Convert(c, k.grpprl, k.prm);
    ASSERT_EQ(r.result, 0);
    k.check(r, c);
  }
}

// Small capitals land in a member of the converter, not in the records. A prm with bit 0 clear
// packs a table index in bits 1 to 7 and the operand in the high byte: 0x01AA gives index 0x55 and
// operand 1, which unpacks to code 0x0835 plus one byte. Index 0x38 of 0x0170 has no code, so the
// length becomes 0.
TEST(DocconvCharProps, SmallCapitalsAndPrmTable) {
  CWordConverter c;
  Convert(c, {0x3A, 0x08, 0x01});
  EXPECT_EQ(c.m_smallCaps, 1);
  uint32_t n = 0;
  uint8_t out[3];
  PrmToGrpprl(0x01AA, &n, out);
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(out[0] | out[1] << 8, 0x0835);
  EXPECT_EQ(out[2], 1);
  PrmToGrpprl(0x0170, &n, out);
  EXPECT_EQ(n, 0u);
}

// The top three bits of a code (spra) choose the operand size: 0x0835 has 0 there and takes one
// byte, 0x6805 has 3 and takes four. Size bytes count towards the length, so a length byte of 2
// gives 3. The tab change adds up as 1 + 1 + 4 x 1 + 1 + 3 x 2 = 13.
TEST(DocconvGrpprl, OperandSizes) {
  struct Case {
    const char* what;
    Bytes grpprl;
    std::vector<uint32_t> lengths;  // of each modifier the walk returns
  } cases[] = {
      {"fixed sizes by spra", {0x35, 0x08, 1, 0x00, 0x40, 1, 2, 0x05, 0x68, 1, 2, 3, 4, 0x07, 0xE0, 1, 2, 3}, {1, 2, 4, 3}},
      {"a length byte", {0x78, 0xCA, 2, 1, 16, 0x35, 0x08, 1}, {3, 1}},
      {"table definition: 16-bit count", {0x08, 0xD6, 3, 0, 9, 9, 0x35, 0x08, 1}, {4, 1}},
      {"tab change of length 255: its lists", {0x15, 0xC6, 255, 1, 0, 0, 0, 0, 2, 1, 1, 1, 1, 1, 1, 0x35, 0x08, 1},
       {13, 1}},
      {"an operand past the end stops the walk", {0x35, 0x08, 1, 0x08, 0xD6, 0xFF, 0xFF, 1}, {1}},
      {"a tab change whose lists pass the end", {0x15, 0xC6, 255, 200, 0}, {}},
      {"a code without operand", {0x35, 0x08}, {}},
      {"half a code", {0x35}, {}},
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> got;
    CGrpprlWalk walk(k.grpprl.data(), uint32_t(k.grpprl.size()));
    // Next returns false both at the end of the list and at a modifier that does not fit, so a
    // damaged tail only shortens the result.
    for (Sprm s; walk.Next(&s);) got.push_back(s.length);
    EXPECT_EQ(got, k.lengths) << k.what;
  }
}

}  // namespace

namespace {

// Runs that LibreOffice wrote: each word carries its own format, the others none.
TEST(DocconvCharProps, RunsLibreOfficeWrote) {
  std::u16string path = pel::cp932::ToUtf16(pel::testing::DataPath("runs.doc")).value_or(u"");
  VesselHandle doc = VESSEL_NONE;
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), VESSEL_MODE_READ, &doc), 0);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc, out.root()), 0);
  struct Word {
    const char* text;
    // First character of the word, counting the space after each one: "Plain " is 6 long, "bold "
    // ends at 11, "italic " at 18 and "red " at 22.
    int32_t cp;
    uint32_t bold, italic;
    bool red, underline;
  } words[] = {{"Plain", 0, 0, 0, false, false}, {"bold", 6, 2, 0, false, false},
               {"italic", 11, 0, 2, false, false}, {"red", 18, 0, 0, true, false},
               {"under", 22, 0, 0, false, true}};
  for (const Word& w : words) {
    SCOPED_TRACE(w.text);
    TextRun run{};
    // The reader is asked after Run has loaded it. The run carries the position of its properties
    // and its prm, and both go into the conversion below.
    ASSERT_TRUE(c.m_reader.FindRun(w.cp, &run));
    RunAttrs narrow{}, wide{};
    ASSERT_EQ(c.ConvertCharacterProperties(run.chpxPos, &narrow, &wide, run.is16bit, run.prm), 0);
    EXPECT_EQ(Bits(narrow.flags, 26, 2), w.bold);
    EXPECT_EQ(Bits(narrow.flags, 28, 2), w.italic);
    // Red is the low byte of a colour, so pure red is 0x0000FF.
    EXPECT_EQ(narrow.colour == 0x0000FFu, w.red) << std::hex << narrow.colour;
    EXPECT_EQ((narrow.decoration & 0x0F) != 0 && (narrow.flags & (1u << 4)) != 0, w.underline);
    EXPECT_EQ(Bits(wide.flags, 26, 2), w.bold) << "the double-byte record follows";
  }
  VesselReleaseStorage(doc);
}

}  // namespace

namespace {

TEST(DocconvParagraphScan, TableParagraphsOfALibreOfficeTable) {
  std::u16string path = pel::cp932::ToUtf16(pel::testing::DataPath("table.doc")).value_or(u"");
  VesselHandle doc = VESSEL_NONE;
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), VESSEL_MODE_READ, &doc), 0);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc, out.root()), 0);
  struct {
    int32_t cp;
    uint8_t inTable;
  } cases[] = {{0, 0}, {8, 1}, {11, 1}, {15, 0}};
  for (const auto& k : cases) {
    TextRun run{};
    ASSERT_TRUE(c.m_reader.FindRun(k.cp, &run)) << k.cp;
    const uint32_t papx = run.papxPos;
    ASSERT_NE(papx, 0u) << k.cp;
    // 9 is neither answer, so a call that succeeds without writing the flag is noticed.
    uint8_t inTable = 9;
    ASSERT_EQ(c.IsParagraphInTable(papx, &inTable), 0);
    EXPECT_EQ(inTable, k.inTable) << "cp " << k.cp;
  }
  uint8_t inTable = 9;
  // Position 0 stands for a paragraph without properties; the call must succeed and still write 0.
  EXPECT_EQ(c.IsParagraphInTable(0, &inTable), 0);
  EXPECT_EQ(inTable, 0) << "no PAPX, no table";
  VesselReleaseStorage(doc);
}

}  // namespace
