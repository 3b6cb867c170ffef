// The page-layout style table: its nine setters and three getters by id, the slots by tag or
// index, and the "PageLayoutStyle" record of a style read back block by block.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outputfile.h"
#include "pagelayouts.h"
#include "wpdecode.h"

namespace {

using namespace docconv;

// The block tags of a style's own record, in the order written.
std::vector<uint16_t> BlockTags(const std::string& record) {
  using wpdecode::BE16;
  // A record shorter than six bytes, or one that does not open with 0x4444, gives an empty list,
  // so the caller's comparison fails instead of the reads going wrong.
  std::vector<uint16_t> tags;
  if (record.size() < 6 || BE16(record, 0) != 0x4444) return tags;
  // The u16 at byte 4 counts 16-bit units that lie between the head and the blocks: a count of 3
  // puts the first block at 6 + 2 * 3 = 12.
  size_t at = 6 + 2 * size_t(BE16(record, 4));
  while (at + 4 <= record.size()) {
    tags.push_back(BE16(record, at));
    // The length covers only what follows the block's four-byte head, so a length of 10 moves on
    // by 14. A length past the end still leaves the tag in the list and ends the loop.
    at += 4 + BE16(record, at + 2);
  }
  return tags;
}

// The cases share one table holding the single style 5, so what one setter stores is still there
// for the next case and for the getters at the end.
TEST(PageLayoutStyles, SettersAndGettersByIdAndSlotsByTagOrIndex) {
  CPageLayoutStyleTable t;
  uint16_t id = 5;
  ASSERT_EQ(t.AddStyle(u"a", &id), 0);
  ASSERT_EQ(id, 5);
  // The source of every group the setters copy. Each holds a value that the style must not show
  // before its setter has run, which is what makes a missing or misplaced copy visible.
  PageLayoutGroups g{};
  SetField(BlockType::k4001, g.setup, 0, 1, 29700);
  SetField(BlockType::k4001, g.setup, 0, 2, 21000);
  SetField(BlockType::k4002, g.margins, 0, 2, 1000);  // top
  SetField(BlockType::k4002, g.margins, 0, 3, 1100);  // bottom
  SetField(BlockType::k4002, g.margins, 0, 4, 2500);  // left
  SetField(BlockType::k4002, g.margins, 0, 5, 2600);  // right
  SetField(BlockType::k4002, g.margins, 0, 7, 1);     // two on one
  SetField(BlockType::k4002, g.margins, 1, 2, 1);     // vertical text
  SetField(BlockType::k4002, g.margins, 1, 4, 700);   // the first column spacing
  SetField(BlockType::k100D, g.lines, 0, 1, 40);
  SetField(BlockType::k4009, g.facing, 0, 0, 1);
  SetField(BlockType::kAttrs15, g.para.b, 0, 1, 90);
  SetField(BlockType::kAttrs24, g.chars.b, 0, 0, 423);
  SetField(BlockType::kAttrs10, g.extra.b, 3, 0, 12);
  const uint8_t placement[11] = {2, 1, 0, 0, 0xF5, 4, 0, 0, 0, 2, 3};
  // One setter under test: set calls it with an id, and took tells whether its value has arrived
  // in a style's groups.
  struct Setter {
    const char* what;
    std::function<int32_t(uint16_t)> set;
    std::function<bool(const PageLayoutGroups&)> took;
  } setters[] = {
      {"page set-up", [&](uint16_t i) { return t.SetPageSetup(i, g.setup); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::k4001, s.setup, 0, 1) == 29700; }},
      {"margins", [&](uint16_t i) { return t.SetMargins(i, g.margins); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::k4002, s.margins, 0, 4) == 2500; }},
      {"line count", [&](uint16_t i) { return t.SetLineCount(i, g.lines); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::k100D, s.lines, 0, 1) == 40; }},
      {"facing", [&](uint16_t i) { return t.SetFacing(i, g.facing); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::k4009, s.facing, 0, 0) == 1; }},
      {"paragraph layout", [&](uint16_t i) { return t.SetParaLayout(i, g.para); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::kAttrs15, s.para.b, 0, 1) == 90; }},
      {"character attributes", [&](uint16_t i) { return t.SetCharAttrs(i, g.chars); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::kAttrs24, s.chars.b, 0, 0) == 423; }},
      {"paragraph extras", [&](uint16_t i) { return t.SetParaExtra(i, g.extra); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::kAttrs10, s.extra.b, 3, 0) == 12; }},
      {"slot 4's paragraph layout by its tag", [&](uint16_t i) { return t.SetSlotParaLayout(i, 0x3407, g.para); },
       [](const PageLayoutGroups& s) { return GetField(BlockType::kAttrs15, s.slots[3].para.b, 0, 1) == 90; }},
      {"slot 2's placement by its index", [&](uint16_t i) { return t.SetSlotPlacement(i, 1, placement); },
       [](const PageLayoutGroups& s) { return s.slots[1].placement[4] == 0xF5; }},
  };
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(s.set(6), 1) << "no style has the id";
    // The refused call must not touch style 5 either. This also shows that no earlier case reached
    // the same place, for example that the style's own paragraph layout did not spill into slot 4.
    EXPECT_FALSE(s.took(t.Find(5)->groups));
    EXPECT_EQ(s.set(5), 0);
    EXPECT_TRUE(s.took(t.Find(5)->groups));
  }
  // A slot tag of the other kind, or past the ninth slot, changes nothing.
  StyleParaLayout other{};
  // 77 differs from the 90 that slot 4 already holds, so a write to the wrong place would change
  // the bytes compared below.
  SetField(BlockType::kAttrs15, other.b, 0, 1, 77);
  const PageLayoutGroups before = t.Find(5)->groups;
  // A slot that does not fit still returns 0. Only an id that is not in the table gives 1, so a
  // caller cannot learn from the result that nothing was stored.
  EXPECT_EQ(t.SetSlotParaLayout(5, 0x3406, other), 0);
  EXPECT_EQ(t.SetSlotParaLayout(5, 9, other), 0);
  EXPECT_EQ(t.SetSlotPlacement(5, 0x3A06, placement), 0);
  EXPECT_EQ(std::memcmp(&before, &t.Find(5)->groups, sizeof before), 0);

  // The start values differ from those of style 5, so a getter that wrote something for the
  // unknown id 6 would be noticed.
  CPageLayoutStyleTable::PageSetupRecord page{1, 2};
  CPageLayoutStyleTable::MarginRecord margins{{9, 9, 9, 9}, 9, 9, 9, 9};
  CPageLayoutStyleTable::CharAttrsRecord chars{3, 0};
  t.GetPageSetup(6, &page);
  t.GetMargins(6, &margins);
  t.GetCharAttrs(6, &chars);
  EXPECT_EQ(page.width, 1u) << "an id not in the table leaves the record as it was";
  EXPECT_EQ(margins.margins[0], 9);
  EXPECT_EQ(chars.size, 3u);
  t.GetPageSetup(5, &page);
  t.GetMargins(5, &margins);
  t.GetCharAttrs(5, &chars);
  EXPECT_EQ(page.width, 29700u);
  EXPECT_EQ(page.height, 21000u);
  // The record's order is not that of the block: fields 2 to 5 are top, bottom, left, right, while
  // margins[0] to margins[3] are left, right, top, bottom.
  EXPECT_EQ(margins.margins[0], 2500) << "left";
  EXPECT_EQ(margins.margins[1], 2600) << "right";
  EXPECT_EQ(margins.margins[2], 1000) << "top";
  EXPECT_EQ(margins.margins[3], 1100) << "bottom";
  EXPECT_EQ(margins.twoOnOne, 1);
  EXPECT_EQ(margins.vertical, 1);
  EXPECT_EQ(margins.columnSpacing, 700);
  EXPECT_EQ(margins.columnSpacingValid, 1);
  EXPECT_EQ(chars.size, 423u);
  // The record came in with present at 0, so the getter itself has set it.
  EXPECT_EQ(chars.present, 1);
}

// The style's own record holds the groups, then the slots kind by kind: paragraph layouts,
// character attributes, the fifth kind, placements; tab stops are never written.
TEST(PageLayoutStyles, TheRecordWritesTheSlotsKindByKind) {
  CPageLayoutStyleTable t;
  uint16_t id = 1;
  ASSERT_EQ(t.AddStyle(u"ﾍﾟｰｼﾞｽﾀｲﾙ1", &id), 0);
  // Lookup gives access to the style inside the table, so what is set through s is what Write puts
  // out.
  CPageLayoutStyleTable::Style& s = *t.styles.Lookup(1);
  SetField(BlockType::k4001, s.groups.setup, 0, 1, 21000);
  // Slot 5 is filled before slot 1, yet 0x3207 is expected ahead of 0x3607: within a kind the slot
  // index decides, not the order of setting.
  SetField(BlockType::kAttrs15, s.groups.slots[5].para.b, 0, 1, 90);
  SetField(BlockType::kAttrs15, s.groups.slots[1].para.b, 0, 1, 80);
  SetField(BlockType::kAttrs24, s.groups.slots[8].chars.b, 0, 0, 352);
  SetField(BlockType::kAttrs10, s.groups.slots[0].fifth.b, 3, 0, 4);
  const uint8_t placement[11] = {2, 1, 0, 0, 0xF5, 4, 0, 0, 0, 2, 3};
  ASSERT_EQ(t.SetSlotPlacement(1, 0x3206, placement), 0);
  ASSERT_EQ(t.SetSlotPlacement(1, 0x3606, placement), 0);
  wptest::Output out;
  ASSERT_EQ(t.Write(out.root()), 0);
  auto stream = out.Stream(u"PageLayoutStyle");
  ASSERT_TRUE(stream);
  auto table = wpdecode::ParseTable(*stream);
  ASSERT_TRUE(table);
  ASSERT_TRUE(table->data.count(4)) << "the style's section is its id + 3";
  // A slot tag's high byte is 0x31 plus the index and its low byte gives the kind: index 5 with a
  // paragraph layout is 0x3607, index 8 with character attributes 0x3904, index 0 with the fifth
  // kind 0x3105.
  EXPECT_EQ(BlockTags(table->data[4]),
            (std::vector<uint16_t>{0x4001, 0x3207, 0x3607, 0x3904, 0x3105, 0x3206, 0x3606}));

  // Only what the section conversion sets: the groups and two placements.
  CPageLayoutStyleTable plain;
  ASSERT_EQ(plain.AddStyle(u"p", &id), 0);
  CPageLayoutStyleTable::Style& p = *plain.styles.Lookup(1);
  SetField(BlockType::k4001, p.groups.setup, 0, 1, 21000);
  // A layout with nothing set is accepted but gives no block: 0x3207 is missing from the tags
  // expected below.
  ASSERT_EQ(plain.SetSlotParaLayout(1, 0x3207, StyleParaLayout{}), 0);
  ASSERT_EQ(plain.SetSlotPlacement(1, 0x3306, placement), 0);
  wptest::Output out2;
  ASSERT_EQ(plain.Write(out2.root()), 0);
  auto t2 = wpdecode::ParseTable(*out2.Stream(u"PageLayoutStyle"));
  ASSERT_TRUE(t2);
  EXPECT_EQ(BlockTags(t2->data[4]), (std::vector<uint16_t>{0x4001, 0x3306}));
}

}  // namespace
