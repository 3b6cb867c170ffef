// The list tables read from a document that LibreOffice wrote and from crafted tables, and the
// number text of a numbered paragraph in the text store.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docconv/docconv.h"
#include "docfixture/word97.h"
#include "outputfile.h"
#include "pel/testing.h"
#include "vessel/vessel.h"
#include "win32/codepage.h"
#include "wordconverter.h"

namespace {

using namespace docconv;
using docfixture::Le16;
using docfixture::Le32;
using pel::testing::DataPath;

std::u16string LineText(const CWordConverter& c, int32_t line) {
  const COutputTextStore::LineEntry* e = c.m_textStore.FindLine(line, 0);
  if (!e) return u"";
  return std::u16string(reinterpret_cast<const char16_t*>(e->text), e->length);
}

const ListLevelRecord* Level(CWordConverter& c, uint16_t ilfo, uint16_t level) {
  ListLevelItem* item = c.m_listLevels.Lookup(CListLevels::KeyFor(ilfo, level));
  return item ? &item->record : nullptr;
}

// The words LibreOffice's text export puts before each list item, in order.
std::vector<std::u16string> SofficeNumbers() {
  std::ifstream in(DataPath("lists.soffice.txt"));
  std::vector<std::u16string> numbers;
  std::string line;
  while (std::getline(in, line)) {
    size_t first = line.find_first_not_of(' ');
    if (first == 0 || first == std::string::npos) continue;  // not a list item
    std::string word = line.substr(first, line.find(' ', first) - first);
    numbers.push_back(std::u16string(word.begin(), word.end()));
  }
  return numbers;
}

TEST(DocconvLists, ReadsTheListsLibreOfficeWroteAndNumbersAsItShowsThem) {
  std::u16string path = pel::cp932::ToUtf16(DataPath("lists.doc")).value_or(u"");
  VesselHandle doc = VESSEL_NONE;
  ASSERT_EQ(VesselOpenStorageFile(reinterpret_cast<const WCHAR*>(path.c_str()), VESSEL_MODE_READ, &doc), 0);
  wptest::Output out;
  CWordConverter c;
  ASSERT_EQ(c.Run(doc, out.root()), 0);
  VesselReleaseStorage(doc);

  const ListLevelRecord* levels[3] = {Level(c, 1, 0), Level(c, 1, 1), Level(c, 1, 2)};
  for (const ListLevelRecord* l : levels) ASSERT_NE(l, nullptr);
  EXPECT_NE(Level(c, 1, 8), nullptr) << "a list that is not simple has nine levels";
  EXPECT_EQ(levels[0]->format, 0);  // decimal
  EXPECT_EQ(levels[1]->format, 4);  // lower-case letters
  EXPECT_EQ(levels[2]->format, 2);  // lower-case roman
  EXPECT_EQ(std::u16string(levels[0]->text, levels[0]->textLength), std::u16string(u"\0.", 2));
  EXPECT_EQ(std::u16string(levels[2]->text, levels[2]->textLength), std::u16string(u"\2.", 2));
  EXPECT_EQ(levels[2]->shown[0], 0) << "the third level shows only its own counter";
  EXPECT_EQ(levels[2]->shown[2], 1);
  EXPECT_EQ(levels[0]->follow, 2) << "LibreOffice sets no follow character";

  // The items in document order with the counters the paragraph conversion keeps for them.
  struct Item {
    uint8_t level;
    uint32_t counters[3];
  } items[] = {{0, {1, 0, 0}}, {1, {1, 1, 0}}, {2, {1, 1, 1}}, {2, {1, 1, 2}}, {0, {2, 0, 0}}};
  for (int k = 0; k < 3; ++k) c.m_listFormats[k] = levels[k]->format;
  std::vector<std::u16string> ours;
  int32_t line = 100;
  for (const Item& item : items) {
    for (int k = 0; k < 3; ++k) c.m_listCounters[k] = item.counters[k];
    ASSERT_EQ(c.EmitListNumber(line, 0, *levels[item.level]), 0);
    std::u16string text = LineText(c, line++);
    const uint8_t follow = levels[item.level]->follow;
    if (follow < 2) {
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.back(), follow == 0 ? u'\t' : u' ') << "the follow character ends the number";
      text.pop_back();
    }
    ours.push_back(text);
  }
  EXPECT_EQ(ours, SofficeNumbers());
}

// Table-stream builders: a FIB prefix whose list pairs point into the table.
struct Lists {
  std::string lfos, lsts, lvls;
  uint32_t lfoCount = 0;
  uint16_t lstCount = 0;
  void Lfo(uint32_t lsid) {
    lfos += Le32(lsid) + std::string(12, '\0');
    ++lfoCount;
  }
  void Lst(uint32_t lsid, bool simple) {
    lsts += Le32(lsid) + Le32(0) + std::string(18, '\0') + Le16(simple ? 1 : 0);
    ++lstCount;
  }
  void Lvl(uint8_t format, const std::u16string& text, uint8_t follow = 0, uint32_t start = 1,
           const std::string& papx = "", const std::string& chpx = "") {
    lvls += Le32(start) + char(format) + char(0) + std::string(9, '\0') + char(follow) + std::string(8, '\0') +
            char(chpx.size()) + char(papx.size()) + std::string(2, '\0') + papx + chpx + Le16(uint16_t(text.size()));
    for (char16_t u : text) lvls += Le16(u);
  }
  void Levels(uint8_t format, int count) {
    for (int i = 0; i < count; ++i) Lvl(format, std::u16string(1, char16_t(i)) + u".");
  }
  std::string fib = std::string(0x300, '\0');
  std::string table;
  SetUpStreams Get(size_t cut = 0) {
    table = Le16(lstCount) + lsts + lvls;
    const uint32_t fcLfo = uint32_t(table.size());
    table += Le32(lfoCount) + lfos;
    if (cut) table.resize(table.size() > cut ? cut : 0);
    fib.replace(0x2E2, 8, Le32(0) + Le32(uint32_t(2 + lsts.size())));
    fib.replace(0x2EA, 8, Le32(fcLfo) + Le32(4 + uint32_t(lfos.size())));
    return {Span(fib), Span(table)};
  }
};

TEST(DocconvLists, OverridesAndDefinitions) {
  {
    const std::string fib(0x300, '\0');  // no overrides at all
    CWordConverter c;
    EXPECT_EQ(c.ReadListTables({Span(fib), Span()}), 0) << "lcbPlfLfo 0 is read before the table";
    EXPECT_EQ(c.m_listLevels.count, 0u);
  }
  Lists l;
  l.Lfo(7);  // ilfo 1 → list A
  l.Lfo(7);  // ilfo 2 → the next list no override names first (C)
  l.Lfo(9);  // ilfo 3 → list B
  l.Lst(7, true);
  l.Levels(0, 1);
  l.Lst(5, false);  // named by no override and no duplicate left: read through and dropped
  l.Levels(1, 9);
  l.Lst(9, false);
  l.Levels(2, 9);
  l.Lst(8, true);
  l.Levels(4, 1);
  CWordConverter c;
  ASSERT_EQ(c.ReadListTables(l.Get()), 0);
  ASSERT_NE(Level(c, 1, 0), nullptr);
  EXPECT_EQ(Level(c, 1, 0)->format, 0);
  EXPECT_EQ(Level(c, 1, 1), nullptr) << "a simple list has one level";
  ASSERT_NE(Level(c, 3, 8), nullptr) << "the levels after a list passed over are found where they are";
  EXPECT_EQ(Level(c, 3, 8)->format, 2);
  EXPECT_EQ(std::u16string(Level(c, 3, 8)->text, 2), std::u16string(u"\x08."));
  // Lists 5 and 8 have no first override: the first duplicate goes to 5, so 8 gets nothing.
  ASSERT_NE(Level(c, 2, 0), nullptr);
  EXPECT_EQ(Level(c, 2, 0)->format, 1);
  EXPECT_EQ(c.m_listLevels.count, 1u + 9u + 9u);
}

TEST(DocconvLists, TruncatedTablesAreRefused) {
  Lists l;
  l.Lfo(7);
  l.Lst(7, false);
  l.Lvl(0, u"\0.", 0, 1, "\x03\x24\x01", "\x35\x08\x01");
  l.Levels(0, 8);
  const size_t whole = l.Get().table.n;
  for (size_t cut : {size_t(3), size_t(2 + 28 + 10), size_t(2 + 28 + 29), whole - 30, whole - 1}) {
    CWordConverter c;
    EXPECT_EQ(c.ReadListTables(l.Get(cut)), DOCCONV_E_INCONSISTENT) << "cut at " << cut;
  }
  CWordConverter c;
  ASSERT_EQ(c.ReadListTables(l.Get()), 0);
  ASSERT_NE(Level(c, 1, 0), nullptr);
  EXPECT_EQ(Level(c, 1, 0)->grpprlLength, 3u);
  EXPECT_EQ(Level(c, 1, 0)->grpprl[1], 0x24);
}

TEST(DocconvLists, NumberTextAndFollowCharacter) {
  struct Case {
    const char* what;
    std::u16string text;
    uint8_t follow;
    uint8_t caps;
    std::u16string expected;
  } cases[] = {
      {"placeholder and full stop, then a tab", std::u16string(u"\0.", 2), 0, 0, u"3.\t"},
      {"no placeholders", u"(x)", 1, 0, u"(x) "},
      {"no follow character", std::u16string(u"\0", 1), 2, 0, u"3"},
      {"a symbol-font character keeps its low byte", u"\xF0B7", 2, 0, u"\xB7"},
      {"capitals", std::u16string(u"a\1", 2), 2, 1, u"AIV"},
      {"a level not shown writes nothing", std::u16string(u"\5-", 2), 2, 0, u"-"},
  };
  int32_t line = 0;
  for (const Case& k : cases) {
    CWordConverter c;
    c.m_listCounters[0] = 3;
    c.m_listCounters[1] = 4;
    c.m_listFormats[1] = 2;  // lower roman, made capitals by the flag
    ListLevelRecord r{};
    InitRunAttributes(&r.narrow);
    InitRunAttributes(&r.wide);
    std::u16string text = k.text;
    r.text = text.data();
    r.textLength = uint32_t(text.size());
    r.follow = k.follow;
    r.caps = k.caps;
    for (uint8_t& s : r.shown) s = 1;
    r.shown[5] = 0;
    ASSERT_EQ(c.EmitListNumber(line, 0, r), 0) << k.what;
    EXPECT_EQ(LineText(c, line), k.expected) << k.what;
    ++line;
  }
}

// Paragraph by paragraph as the paragraph conversion applies a list level, then the override.
TEST(DocconvLists, CountersFollowTheParagraphs) {
  Lists l;
  l.Lfo(7);
  l.Lfo(8);
  l.Lst(7, false);
  l.Lvl(0, std::u16string(u"\0.", 2), 2, 5);
  for (char16_t k = 1; k < 9; ++k) l.Lvl(4, std::u16string(1, k) + u")");
  l.Lst(8, true);
  l.Lvl(2, std::u16string(u"\0", 1), 2, 3);
  CWordConverter c;
  ASSERT_EQ(c.ReadListTables(l.Get()), 0);
  struct Step {
    uint8_t ilvl;
    uint16_t ilfo;
    uint32_t counter;  // of the paragraph's level afterwards
    uint8_t listState;
  } steps[] = {
      {0, 1, 5, 1},  // the level-0 start number
      {0, 1, 6, 1},  // the same level counts up
      {1, 1, 1, 1},  // a deeper level restarts at 1
      {1, 1, 2, 1},
      {0, 1, 7, 1},
      {0, 2, 3, 1},  // another list starts at its own start number
      {0, 1, 8, 1},  // and back: the saved counter plus one
      {200, 1, 8, 1},  // a level above 8 is ignored: the counters stay, nothing is written
  };
  for (const Step& s : steps) {
    c.m_listNumberPending = 0;
    ListLevelRecord copy{};
    uint8_t state = 0;
    if (c.ApplyListLevel(s.ilvl, &copy)) state = 1;
    ASSERT_EQ(c.ApplyListOverride(s.ilfo, &copy, &state), 0);
    EXPECT_EQ(state, s.listState);
    const uint8_t level = c.m_listLevel;
    ASSERT_LE(level, 8);
    EXPECT_EQ(c.m_listCounters[level], s.counter) << "ilvl " << int(s.ilvl) << " ilfo " << s.ilfo;
    EXPECT_EQ(c.m_listNumberPending, 1);
  }
  EXPECT_EQ(c.m_listFormats[1] & 0xFF, 4) << "the deeper levels take their formats";
  // Once the paragraph's list is set, further list modifiers change nothing.
  const uint32_t before = c.m_listCounters[0];
  ListLevelRecord copy{};
  EXPECT_FALSE(c.ApplyListLevel(0, &copy));
  EXPECT_EQ(c.m_listCounters[0], before);
}

}  // namespace

