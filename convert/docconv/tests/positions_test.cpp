// The text position tables: keep and replace rules, the highest position, border records and
// the border-pair runs.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

#include "positions.h"

namespace {

using namespace docconv;

// One object checks what happens to repeated and unordered positions, a second one checks only the
// highest position, so the inserts of the first cannot disturb it.
TEST(WpPositionTables, KeepReplaceOrderAndHighest) {
  CTextPositionTables t;
  ASSERT_EQ(t.InsertCode0(5, 1), 0);
  ASSERT_EQ(t.InsertCode0(5, 2), 0);
  EXPECT_EQ(*t.code0.At(5), 1) << "InsertCode0 keeps the first";
  ASSERT_EQ(t.Insert1(5, 1), 0);
  ASSERT_EQ(t.Insert1(5, 2), 0);
  EXPECT_EQ(*t.code36.At(5), 2) << "Insert1 keeps the second";
  // The positions go in as 7, 3, 5 and must come out as 3, 5, 7: entries are kept in position
  // order, not in the order of insertion.
  for (int32_t p : {7, 3, 5}) ASSERT_EQ(t.InsertCode34(p, p * 10), 0);
  std::vector<int32_t> order;
  for (uint32_t i = 0; i < t.code34.count; ++i) order.push_back(t.code34[i].position);
  EXPECT_EQ(order, (std::vector<int32_t>{3, 5, 7}));

  CTextPositionTables h;
  ASSERT_EQ(h.InsertCode23(10, 1), 0);
  // A lower position must not pull the mark down: after 10 and then 4 it is still 10.
  ASSERT_EQ(h.InsertCode35(4, 1), 0);
  EXPECT_EQ(h.highest, 10u);
  // As an unsigned number -1 is 0xFFFFFFFF and would beat every other position, so the tracking
  // has to skip that one value.
  ASSERT_EQ(h.InsertBorderPair(-1, 0, 1, 2, 3, 4, 5, 6, 7), 0);
  EXPECT_EQ(h.highest, 10u) << "0xFFFFFFFF is passed over";
  ASSERT_EQ(h.Insert6(500, 80), 0);
  EXPECT_EQ(h.highest, 10u) << "grid columns do not track";
  ASSERT_EQ(h.InsertCode0(10, 3), 0);
  ASSERT_EQ(h.InsertCode0(10, 4), 0);
  // Only -1 is special. -2 becomes 0xFFFFFFFE, counts as larger than 10 and stays the highest, so
  // this insert has to follow the checks that expect 10.
  ASSERT_EQ(h.Insert5(-2, 1), 0);
  EXPECT_EQ(h.highest, 0xFFFFFFFEu) << "compared unsigned";
  TabStops tabs{};
  tabs.count = 2;
  tabs.positions[1] = 720;
  ASSERT_EQ(h.InsertCode42(3, tabs), 0);
  EXPECT_EQ(h.code42.At(3)->positions[1], 720);
  ASSERT_EQ(h.InsertCode38(3, 1, 2, 3), 0);
  EXPECT_EQ(h.code38.At(3)->c, 3);
}

// The copy lets the offset be unaligned for the type; the value is read in the host's byte order.
uint16_t U16(const uint8_t* p, size_t at) {
  uint16_t v;
  std::memcpy(&v, p + at, 2);
  return v;
}
int32_t I32(const uint8_t* p, size_t at) {
  int32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}

// The setters share one 174-byte record for each position and fill different parts of it. Position
// 8 gets the top and left borders, mode and shading, position 9 the bottom and right borders, so
// the count ends at 2.
TEST(WpPositionTables, BorderRecords) {
  CTextPositionTables t;
  ASSERT_EQ(t.SetTopBorder(8, 1, 2, -3), 0);
  const uint8_t* r = t.borders.At(8)->bytes;
  // After the top border alone, only bytes 2, 4 and 100 to 107 may differ from zero; a new record
  // must start zeroed.
  for (size_t i = 0; i < 174; ++i) {
    if (i != 2 && i != 4 && (i < 100 || i >= 108)) {
      ASSERT_EQ(r[i], 0) << i;
    }
  }
  ASSERT_EQ(t.SetLeftBorder(8, 4, 5, 6), 0);
  ASSERT_EQ(t.SetBorderMode(8, 9), 0);
  ASSERT_EQ(t.SetShadingPattern(8, 50), 0);
  ASSERT_EQ(t.SetShadingColours(8, 0xFF, 0xFF00), 0);
  ASSERT_EQ(t.SetBottomBorder(9, 1, 1, 1), 0);
  ASSERT_EQ(t.SetRightBorder(9, 7, 8, 9), 0);
  EXPECT_EQ(t.borders.count, 2u);
  r = t.borders.At(8)->bytes;
  struct {
    size_t at;
    uint16_t v;
  } u16s[] = {{0, 1}, {2, 1}, {4, 1}, {10, 1}, {12, 1}, {24, 1}, {32, 1}, {98, 9}, {100, 1}, {102, 2}, {116, 4},
              {118, 5}, {6, 0}, {14, 0}};
  // The top border's 1, 2, -3 land at 100, 102 and 104, the left border's 4, 5, 6 at 116, 118 and
  // 120. Offsets 6 and 14 stay 0 here because they belong to the bottom and right borders, set
  // only at position 9.
  for (const auto& f : u16s) EXPECT_EQ(U16(r, f.at), f.v) << f.at;
  EXPECT_EQ(I32(r, 104), -3);
  EXPECT_EQ(I32(r, 120), 6);
  EXPECT_EQ(I32(r, 148), 50);
  EXPECT_EQ(I32(r, 160), 0xFF);
  EXPECT_EQ(I32(r, 164), 0xFF00);
  const uint8_t* s = t.borders.At(9)->bytes;
  EXPECT_EQ(U16(s, 6) + U16(s, 8) + U16(s, 14) + U16(s, 16), 4);
  EXPECT_EQ(U16(s, 124), 7);
  EXPECT_EQ(I32(s, 128), 9);
  EXPECT_EQ(I32(s, 112), 1);

  MarkAttributes record{};
  record.values[9] = 99;
  ASSERT_EQ(t.InsertIndexedRecord(1, 2, record, 7), 0);
  ASSERT_EQ(t.InsertIndexedRecord(1, 3, record, 4), 0);
  uint32_t place = 0;
  ASSERT_TRUE(t.FindIndexedKind(1, 2, &place));
  EXPECT_EQ(t.indexedKinds[place].value, 0) << "a kind above 4 is stored as 0";
  EXPECT_EQ(*t.indexedKinds.At(1, 3), 4);
  EXPECT_EQ(t.indexedRecords.At(1, 2)->values[9], 99u);
  // For a missing key the place is where it would be inserted: (1, 1) sorts before (1, 2), hence
  // 0.
  EXPECT_FALSE(t.FindIndexedKind(1, 1, &place));
  EXPECT_EQ(place, 0u);
}

TEST(WpPositionTables, BorderPairsAndRuns) {
  CTextPositionTables t;
  ASSERT_EQ(t.InsertBorderPair(3, 1, 0xA, 0x0102, 0xB, 0x11223344, 0x0304, 0xC, 0x55667788), 0);
  // The arguments come side by side but the bytes are grouped by field: first byte, both 16-bit
  // values, both remaining single bytes, then both 32-bit values, with the wider ones
  // little-endian.
  const uint8_t expected[15] = {0xA, 0x02, 0x01, 0x04, 0x03, 0xB, 0xC, 0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55};
  EXPECT_EQ(std::memcmp(t.borderPairs.At(3, 1)->bytes, expected, 15), 0);

  // A run covers index up to, but not including, index + span; k is a tag that tells the runs
  // apart after cutting.
  struct Run {
    uint16_t index, span;
    uint8_t k;
  };
  // In the first case the old run covers 4 to 9 and the new one 4 and 5, so 6 to 9 is left as {6,
  // 4}. In the third, {4, 4} reaches to 7 past a new run ending at 4, and the rest is {5, 3}.
  struct {
    const char* what;
    std::vector<Run> existing;
    Run added;
    std::vector<Run> after;
  } cases[] = {
      {"a short run over a long one cuts it", {{4, 6, 1}}, {4, 2, 2}, {{4, 2, 2}, {6, 4, 1}}},
      {"a long run over a short one removes it", {{3, 2, 1}}, {2, 6, 2}, {{2, 6, 2}}},
      {"runs inside are removed; one starting inside and reaching out stays, its rest behind",
       {{2, 1, 1}, {3, 1, 3}, {4, 4, 4}}, {2, 3, 2}, {{2, 3, 2}, {4, 4, 4}, {5, 3, 4}}},
      {"an entry starting inside and reaching out stays, its rest behind", {{3, 5, 1}}, {2, 3, 2},
       {{2, 3, 2}, {3, 5, 1}, {5, 3, 1}}},
      {"the same run again replaces it", {{1, 2, 1}}, {1, 2, 9}, {{1, 2, 9}}},
      {"runs at other indexes stay", {{0, 1, 1}, {9, 1, 1}}, {4, 2, 2}, {{0, 1, 1}, {4, 2, 2}, {9, 1, 1}}},
  };
  for (const auto& c : cases) {
    CTextPositionTables r;
    // The existing runs pass through the same cutting insert, so the runs listed for a case must
    // not overlap each other.
    for (const Run& e : c.existing) ASSERT_EQ(r.InsertBorderPairRun(0, e.index, e.span, e.k, 0, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(r.InsertBorderPairRun(0, c.added.index, c.added.span, c.added.k, 1, 2, 3, 4, 5, 6), 0);
    std::vector<std::tuple<uint16_t, uint16_t, uint8_t>> got, want;
    for (uint32_t i = 0; i < r.borderRuns.count; ++i)
      got.emplace_back(r.borderRuns[i].index, r.borderRuns[i].value.Span(), r.borderRuns[i].value.bytes[0]);
    for (const Run& e : c.after) want.emplace_back(e.index, e.span, e.k);
    EXPECT_EQ(got, want) << c.what;
  }
}

}  // namespace
