// The style sheet: work records, inheritance along the base chain, the style attribute tables
// and their "TextLayoutStyle" stream, on a hand-built style sheet and on a document LibreOffice
// wrote (read back with the search plug-in's style-list reader).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docfixture/docfixture.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "scrivseek.h"
#include "units.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"
#include "wpdecode.h"

namespace {

using namespace docconv;
using docfixture::Le16;
using docfixture::Le32;

std::string S(uint16_t code, const std::string& operand) { return Le16(code) + operand; }
std::string V(uint16_t code, const std::string& bytes) { return Le16(code) + char(bytes.size()) + bytes; }

// One STD: kind (1 paragraph, 2 character), base, name, the paragraph and character modifiers.
struct Std {
  explicit Std(std::u16string n, uint16_t b = 0xFFF, uint8_t k = 1) : name(std::move(n)), base(b), kind(k) {}
  std::u16string name;
  uint16_t base = 0xFFF;
  uint8_t kind = 1;
  std::string para, chars;
  bool dropPara = false;  // a paragraph UPX of length 0
  std::string Bytes() const {
    std::string b = Le16(0) + Le16(uint16_t(kind | base << 4)) + Le16(uint16_t(kind == 1 ? 2 : 1)) + Le16(0) +
                    Le16(0) + Le16(uint16_t(name.size()));
    for (char16_t c : name) b += Le16(c);
    b += Le16(0);
    auto upx = [&](const std::string& g) {
      b += Le16(uint16_t(g.size())) + g;
      if (g.size() & 1) b += '\0';
    };
    if (kind == 1) {
      if (dropPara) {
        b += Le16(0);
        return b;
      }
      upx(Le16(0) + para);
    }
    upx(chars);
    return b;
  }
};

struct Sheet {
  std::string fib = std::string(1024, '\0'), table;
  // Slots: an empty string is an empty STD slot.
  void Build(const std::vector<std::string>& stds, uint16_t ascii = 1, uint16_t farEast = 2) {
    std::string stshi = Le16(uint16_t(stds.size())) + Le16(10) + std::string(8, '\0') + Le16(ascii) +
                        Le16(farEast) + Le16(0);
    std::string stsh = Le16(uint16_t(stshi.size())) + stshi;
    for (const std::string& s : stds) stsh += Le16(uint16_t(s.size())) + s;
    table = std::string(8, '\0') + stsh;
    std::memcpy(&fib[0xA2], Le32(8).data(), 4);
    std::memcpy(&fib[0xA6], Le32(uint32_t(stsh.size())).data(), 4);
  }
  SetUpStreams Streams() const { return {Span(fib), Span(table)}; }
};

uint32_t Brc(uint8_t width, uint8_t type, uint8_t colour) { return uint32_t(width) | type << 8 | colour << 16; }

const CStyleAttrTables::Record* Find(const CWordConverter& c, const std::u16string& name) {
  for (uint32_t i = 0; i < c.m_styleAttrTables.records.count; ++i) {
    const auto& r = c.m_styleAttrTables.records[i];
    if (r.name && name == r.name) return &r;
  }
  return nullptr;
}

uint8_t Byte(const CSortedPairArray<CWordConverter::StyleByte, uint16_t>& t, uint16_t istd, uint8_t absent = 99) {
  uint32_t i = 0;
  return t.Find(istd, &i) ? t[i].value : absent;
}

TEST(DocconvStyles, RecordsHaveThePackersLayout) {
  EXPECT_EQ(sizeof(StyleParaLayout), BlockRecordSize(BlockType::kAttrs15));
  EXPECT_EQ(sizeof(StyleCharAttrs), BlockRecordSize(BlockType::kAttrs24));
  EXPECT_EQ(sizeof(StyleParaExtra), BlockRecordSize(BlockType::kAttrs10));
  StyleCharAttrs c{};
  SetChar(&c, kCharKerning, 1);
  SetChar(&c, kCharColour2, 0x123456);
  EXPECT_TRUE(HasChar(c, kCharKerning));
  EXPECT_EQ(GetChar(c, kCharColour2), 0x123456u);
  EXPECT_FALSE(HasChar(c, kCharColour));
  ClearChar(&c, kCharKerning);
  EXPECT_FALSE(HasChar(c, kCharKerning));
}

// A style sheet built by hand: the inheritance rules one style each.
TEST(DocconvStyles, InheritanceAlongTheBaseChain) {
  const uint32_t top = Brc(4, 1, 6);
  Std normal{u"標準"};
  normal.chars = S(0x4A43, Le16(21)) + S(0x4A4F, Le16(5));
  normal.para = S(0x6412, Le16(240) + Le16(0));
  Std base{u"Base"};
  base.para = V(0xC60D, std::string(1, 0) + std::string(1, 2) + Le16(567) + Le16(1134) + std::string(2, 0)) +
              S(0x6424, Le32(top)) + S(0x442D, Le16(uint16_t(1 << 10 | 6))) + S(0x4439, Le16(0)) +
              S(0x6412, Le16(uint16_t(-240)) + Le16(0));
  base.chars = S(0x0835, std::string(1, char(0x81))) + S(0x2A42, std::string(1, 6)) + S(0x083A, std::string(1, char(0x81)));
  Std derived{u"Derived", 1};
  derived.para = V(0xC60D, std::string(1, 0) + std::string(1, 1) + Le16(1701) + std::string(1, 0)) +
                 S(0x6424, Le32(top)) + S(0x442D, Le16(uint16_t(2 << 10 | 6))) + S(0x840F, Le16(1440));
  derived.chars = S(0x0835, std::string(1, char(0x81))) + S(0x2A48, std::string(1, 5)) + S(0x083A, std::string(1, char(0x81)));
  Std stays{u"Stays bold", 1};
  stays.chars = S(0x0835, std::string(1, 1)) + S(0x0836, std::string(1, char(0x81)));
  Std off{u"Not bold", 1};
  off.chars = S(0x0835, std::string(1, 0));
  Std loop{u"Loop", 4};
  loop.chars = S(0x0835, std::string(1, char(0x81)));
  Std dropped{u"Dropped"};
  dropped.dropPara = true;
  Std character{u"Emphasis", 0xFFF, 2};
  character.chars = S(0x0836, std::string(1, char(0x81)));
  Std scaled{u"Scaled", 0};
  scaled.chars = S(0x4852, Le16(300)) + S(0x0839, std::string(1, char(0x81)));

  Sheet sheet;
  sheet.Build({normal.Bytes(), base.Bytes(), derived.Bytes(), stays.Bytes(), loop.Bytes(), "", dropped.Bytes(),
               character.Bytes(), scaled.Bytes(), off.Bytes()});
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.ConvertStyleSheet(sheet.Streams(), out.root()), 0);

  EXPECT_EQ(c.m_defaultAsciiFont, 20) << "the style named 標準 sets the default font";
  EXPECT_EQ(c.m_defaultFarEastFont, 8) << "from the style sheet's header";
  ASSERT_TRUE(c.m_hasNormalStyle);
  EXPECT_EQ(GetChar(c.m_normalStyle.records.chars, kCharSize), 370u) << "10.5 pt";
  EXPECT_FALSE(Find(c, u"標準")) << "the Normal style is not registered";
  const uint8_t* line = c.m_normalStyle.records.line.b;
  EXPECT_EQ(uint16_t(line[3] | line[4] << 8), 423 - 370) << "12 pt exactly, less the 10.5 pt size";
  EXPECT_EQ(uint16_t(line[6] | line[7] << 8), 423 - 370);

  const auto* b = Find(c, u"Base");
  const auto* d = Find(c, u"Derived");
  ASSERT_TRUE(b && d);
  EXPECT_EQ(b->id, 1);
  EXPECT_EQ(b->number, 4);
  // Bold: the base's own 0x81 makes it bold; the derived 0x81 inverts that; an own 1 sets it
  // and an own 0 clears it, whatever the base.
  EXPECT_EQ(Byte(c.m_styleBold, 1), 1);
  EXPECT_EQ(Byte(c.m_styleBold, 2), 0);
  EXPECT_EQ(Byte(c.m_styleBold, 3), 1);
  EXPECT_EQ(Byte(c.m_styleBold, 9), 0);
  EXPECT_EQ(GetChar(b->chars, kCharFarEast) & 3, 1u) << "a bold style's faces";
  EXPECT_EQ(GetChar(Find(c, u"Stays bold")->chars, kCharAscii) & 3, 3u) << "bold and italic";
  EXPECT_EQ(GetChar(b->chars, kCharAscii), 20u + 1);
  // Tab stops add up: 10 and 20 mm from the base, 30 mm of its own.
  ASSERT_EQ(d->tabPositionBytes, 12u);
  EXPECT_EQ(d->tabPositions[0], 1000u);
  EXPECT_EQ(d->tabPositions[2], 3000u);
  EXPECT_EQ(GetPara(d->para, kParaTabCount), 3u);
  // The text colour is not inherited.
  EXPECT_TRUE(HasChar(b->chars, kCharColour));
  EXPECT_FALSE(HasChar(d->chars, kCharColour));
  // An equal top border and a shading of the same foreground are dropped in the derived style.
  EXPECT_EQ(b->borders.b[2], 1);
  EXPECT_EQ(d->borders.b[2], 0);
  EXPECT_EQ(b->borders.b[32], 1);
  EXPECT_EQ(d->borders.b[32], 0);
  // A vertical alignment of 255 (neither super- nor subscript) clears the inherited one.
  EXPECT_TRUE(HasChar(b->chars, kCharVAlign));
  EXPECT_FALSE(HasChar(d->chars, kCharVAlign));
  // Small capitals: the base's own entry gives 1; the derived own entry turns it off again.
  EXPECT_EQ(Byte(c.m_styleSmallCaps, 1), 1);
  EXPECT_EQ(Byte(c.m_styleSmallCaps, 2), 0);
  // Indents: a left indent alone gives the first line the same, the right side 0, all present.
  EXPECT_EQ(GetPara(d->para, kParaLeft), 2539u);
  EXPECT_EQ(GetPara(d->para, kParaFirst), 2539u);
  EXPECT_TRUE(HasPara(d->para, kParaRight));
  // A fixed line spacing of 240 twips: 423.
  EXPECT_EQ(b->line.b[2], 8);
  EXPECT_EQ(uint16_t(b->line.b[3] | b->line.b[4] << 8), 423);
  // A style that is its own base resolves once: its own bold byte inverts nothing twice.
  EXPECT_EQ(Byte(c.m_styleBold, 4), 1);
  // The empty slot and the style without a paragraph UPX are not there; later numbers stay.
  EXPECT_FALSE(Find(c, u"Dropped"));
  EXPECT_EQ(Byte(c.m_styleBold, 5), 99);
  const auto* e = Find(c, u"Emphasis");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->id, 7);
  EXPECT_EQ(e->line.b[1], 1) << "the character-style marker";
  EXPECT_EQ(e->tabPositionBytes, 0u);
  // Character scale 300 is held at 200; a shadow becomes effect 1 with its own effect kept.
  const auto* sc = Find(c, u"Scaled");
  ASSERT_TRUE(sc);
  EXPECT_EQ(GetChar(sc->chars, kCharHScale), 200u);
  EXPECT_EQ(Byte(c.m_styleEffect, 8), 1);

  // The stream lists the registered names, read as the search plug-in reads them.
  auto bytes = out.Stream(u"TextLayoutStyle");
  ASSERT_TRUE(bytes);
  std::u16string names;
  ASSERT_EQ(scrivseek::ReadKindBytes(bytes, 6, &names), scrivseek::kReadOk);
  EXPECT_NE(names.find(u"Derived"), std::u16string::npos) << std::string(names.begin(), names.end());
  EXPECT_NE(names.find(u"Emphasis"), std::u16string::npos);
}

TEST(DocconvStyles, ShortStylesAreRefused) {
  struct {
    const char* what;
    std::string std;
  } cases[] = {
      {"an STD shorter than its name's length word", std::string(8, '\0')},
      {"a name longer than the STD", Le16(0) + Le16(1 | 0xFFF << 4) + Le16(2) + Le16(0) + Le16(0) + Le16(40) + "ab"},
      {"a paragraph UPX past the STD", Std{u"A"}.Bytes().substr(0, 16) + Le16(200) + Le16(0)},
  };
  for (const auto& k : cases) {
    Sheet sheet;
    sheet.Build({k.std});
    wptest::Output out;
    CWordConverter c;
    EXPECT_EQ(c.ConvertStyleSheet(sheet.Streams(), out.root()), int32_t(0x800F0021)) << k.what;
  }
  // No style sheet, or no styles: nothing, and success.
  Sheet none;
  CWordConverter c;
  wptest::Output out;
  EXPECT_EQ(c.ConvertStyleSheet(none.Streams(), out.root()), 0);
  Sheet empty;
  empty.Build({});
  EXPECT_EQ(c.ConvertStyleSheet(empty.Streams(), out.root()), 0);
  EXPECT_FALSE(out.Stream(u"TextLayoutStyle"));
}

// Base chains are outside input: a loop of two styles and a chain of 2000 styles resolve in
// bounded time.
TEST(DocconvStyles, LoopsAndDeepChainsEnd) {
  std::vector<std::string> stds;
  for (uint16_t i = 0; i < 2000; ++i) {
    Std s(u"S" + std::u16string(1, char16_t(0x4E00 + i)), i == 0 ? 1 : uint16_t(i - 1));
    s.chars = S(0x0835, std::string(1, char(0x81)));
    stds.push_back(s.Bytes());
  }
  Sheet sheet;
  sheet.Build(stds);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.ConvertStyleSheet(sheet.Streams(), out.root()), 0) << "0 and 1 are each other's base";
  EXPECT_EQ(c.m_styleAttrTables.records.count, 1999u);
}

TEST(DocconvStyles, AttributeTablesChooseIdsAndPackBlocks) {
  CStyleAttrTables t;
  std::u16string a = u"First", b = std::u16string(40, u'n'), c = u"Third";
  uint16_t id = 3;
  ASSERT_EQ(t.AddStyle(a.data(), &id), 0);
  EXPECT_EQ(id, 3);
  for (uint16_t taken : {0, 1, 5}) {
    std::u16string n = u"S" + std::u16string(1, char16_t('0' + taken));
    uint16_t k = taken;
    ASSERT_EQ(t.AddStyle(n.data(), &k), 0);
  }
  id = 5;
  ASSERT_EQ(t.AddStyle(b.data(), &id), 0);
  EXPECT_EQ(id, 2) << "the smallest free id";
  EXPECT_EQ(t.records[2].number, 5);
  std::u16string again = std::u16string(31, u'n') + u"different tail";
  uint16_t same = 9;
  ASSERT_EQ(t.AddStyle(again.data(), &same), 0);
  EXPECT_EQ(same, 2) << "compared as its first 31 characters";
  EXPECT_EQ(t.SetParaLayout(77, StyleParaLayout{}), 1) << "no such id";

  StyleLineAttrs line{};
  line.b[11] = 0x06;
  EXPECT_EQ(LineAttrsSize(line), 9);
  std::string packed;
  PackLineAttrs(line, &packed);
  EXPECT_EQ(packed.size(), 13u);
  const uint32_t tabs[4] = {1, 2, 3, 4};
  ASSERT_EQ(t.SetTabPositions(3, tabs, 4), 0);
  EXPECT_EQ(t.records[3].tabPositionBytes, 16u);
  ASSERT_EQ(t.SetTabPositions(3, tabs, 0), 0);
  EXPECT_EQ(t.records[3].tabPositionBytes, 0u);
  EXPECT_EQ(t.records[3].tabPositions, nullptr);

  wptest::Output out;
  CStyleAttrTables empty;
  EXPECT_EQ(empty.WriteStyles(out.root()), 1);
  EXPECT_FALSE(out.Stream(u"TextLayoutStyle"));
  ASSERT_EQ(t.WriteStyles(out.root()), 0);
  std::u16string names;
  ASSERT_EQ(scrivseek::ReadKindBytes(out.Stream(u"TextLayoutStyle"), 6, &names), scrivseek::kReadOk);
  EXPECT_NE(names.find(u"First"), std::u16string::npos);
}

// The whole road: the LibreOffice document's heading styles through docconv-cli.
TEST(DocconvStyles, TheHeadingStylesOfALibreOfficeDocument) {
  pel::testing::ScratchDir dir;
  const std::string bytes =
      wptest::StreamOf(wptest::ConvertWithTheTool(dir, pel::testing::DataPath("styles.doc")), u"TextLayoutStyle");
  ASSERT_FALSE(bytes.empty());
  std::u16string names;
  ASSERT_EQ(scrivseek::ReadKindBytes(bytes, 6, &names), scrivseek::kReadOk);
  for (const char16_t* n : {u"Heading 1", u"Heading 2"})
    EXPECT_NE(names.find(n), std::u16string::npos) << std::string(names.begin(), names.end());

  // The heading styles resolved: bold, the second italic too, sizes from their base.
  wptest::Opened doc(pel::testing::DataPath("styles.doc"));
  ASSERT_EQ(doc.result, 0);
  wptest::Output o;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc.storage, o.root()), 0);
  const auto* h1 = Find(c, u"Heading 1");
  const auto* h2 = Find(c, u"Heading 2");
  ASSERT_TRUE(h1 && h2);
  EXPECT_EQ(GetChar(h1->chars, kCharFarEast) & 3, 1u);
  EXPECT_EQ(GetChar(h2->chars, kCharFarEast) & 3, 3u);
  EXPECT_GT(GetChar(h1->chars, kCharSize), GetChar(h2->chars, kCharSize));
}

}  // namespace
