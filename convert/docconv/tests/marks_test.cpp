// The mark table: entries by (position, slot), prepended marks, the opening sequences and
// their end marks, references, and a failed growth that keeps the earlier marks.
#include <gtest/gtest.h>

#include <vector>

#include "marks.h"

namespace {

using namespace docconv;

// A missing entry gives an empty list, so a failed lookup shows as an unequal comparison instead
// of a null access. `from` skips codes already compared and must not be above the entry's total.
std::vector<uint16_t> Codes(const CMarkTable::Entry* e, uint32_t from = 0) {
  return e ? std::vector<uint16_t>(e->codes + from, e->codes + e->total) : std::vector<uint16_t>{};
}

// Unlike Codes this reads through e without a null test, so e must point to an entry.
std::vector<uint32_t> Offsets(const CMarkTable::Entry* e) {
  return std::vector<uint32_t>(e->offsets, e->offsets + e->markCount);
}

// Sets value 0 and zeroes the rest, which is enough to tell whose attributes are whose after marks
// have moved.
MarkAttributes Attrs(uint32_t v) {
  MarkAttributes a{};
  a.values[0] = v;
  return a;
}

TEST(WpMarkTable, EntriesOffsetsAndPrependedMarks) {
  CMarkTable t;
  const uint16_t a[] = {1, 2, 3}, b[] = {4, 5}, c[] = {9, 9, 9, 9};
  ASSERT_EQ(t.AddNamedMark(10, 2, a, Attrs(1), 3), 0);
  ASSERT_EQ(t.AddNamedMark(10, 2, b, Attrs(2), 2), 0);
  const CMarkTable::Entry* e = t.Find(10, 2);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Codes(e), (std::vector<uint16_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Offsets(e), (std::vector<uint32_t>{0, 3}));
  EXPECT_EQ(e->attributes[1].values[0], 2u);
  // The four codes go in front: the earlier offsets 0 and 3 move up by four to 4 and 7, and the
  // attributes move up one place with their marks.
  ASSERT_EQ(t.AddMarkFirst(10, 2, c, Attrs(3), 4), 0);
  e = t.Find(10, 2);
  EXPECT_EQ(Codes(e), (std::vector<uint16_t>{9, 9, 9, 9, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Offsets(e), (std::vector<uint32_t>{0, 4, 7}));
  EXPECT_EQ(e->attributes[0].values[0], 3u);
  EXPECT_EQ(e->attributes[2].values[0], 2u);
  // Order by position (signed), then slot.
  ASSERT_EQ(t.AddNamedMark(10, 1, a, Attrs(0), 1), 0);
  // Compared as unsigned, -3 would sort behind 10.
  ASSERT_EQ(t.AddNamedMark(-3, 7, a, Attrs(0), 1), 0);
  ASSERT_EQ(t.AddNamedMark(0, 0, a, Attrs(0), 1), 0);
  std::vector<std::pair<int32_t, uint16_t>> keys;
  for (uint32_t i = 0; i < t.entries.count; ++i) keys.emplace_back(t.entries[i].position, t.entries[i].slot);
  EXPECT_EQ(keys, (std::vector<std::pair<int32_t, uint16_t>>{{-3, 7}, {0, 0}, {10, 1}, {10, 2}}));
}

TEST(WpMarkTable, OpeningSequencesAndEndMarks) {
  CMarkTable t;
  ASSERT_EQ(t.AddMarkKind12Code5(1, 0, 20000, 2), 0);
  // Word 5 carries the third argument, 20000 coming out as 17640. The first 31 stands at index 11,
  // so words 2 and 8 both hold the length 12.
  EXPECT_EQ(Codes(t.Find(1, 0)), (std::vector<uint16_t>{28, 0, 12, 0, 5, 17640, 1541, 512, 12, 0, 0, 31, 28, 1, 7,
                                                         0, 0, 17, 29}));
  EXPECT_EQ(t.openRecords, 2u);
  // Two records are open. The first end mark closes one and begins the next, twelve words in all;
  // the second has nothing left to begin and writes the five closing words. The offsets compared
  // from follow: 19, then 19 + 12 = 31.
  ASSERT_EQ(t.AddEndMark(1, 0), 0);
  EXPECT_EQ(Codes(t.Find(1, 0), 19), (std::vector<uint16_t>{30, 5, 0, 1, 31, 28, 1, 7, 0, 1, 144, 29}));
  ASSERT_EQ(t.AddEndMark(1, 0), 0);
  EXPECT_EQ(Codes(t.Find(1, 0), 31), (std::vector<uint16_t>{30, 5, 0, 1, 31}));
  uint32_t total = t.Find(1, 0)->total;
  ASSERT_EQ(t.AddEndMark(1, 0), 0);
  EXPECT_EQ(t.Find(1, 0)->total, total) << "no open records: nothing";

  ASSERT_EQ(t.AddMarkKind22Code54(2, 0), 0);
  ASSERT_EQ(t.Find(2, 0)->total, 29u);
  // Three records are open, so two of the end marks also begin a following one, whose fifth word
  // counts 1, then 2. The last just closes.
  const std::vector<uint16_t> expected[] = {{30, 5, 0, 1, 31, 28, 1, 7, 0, 1, 0, 29},
                                            {30, 5, 0, 1, 31, 28, 1, 7, 0, 2, 0, 29},
                                            {30, 5, 0, 1, 31}};
  uint32_t from = 29;
  for (const auto& codes : expected) {
    ASSERT_EQ(t.AddEndMark(2, 0), 0);
    EXPECT_EQ(Codes(t.Find(2, 0), from), codes);
    from += uint32_t(codes.size());
  }
  ASSERT_EQ(t.AddMarkKind13Code79(3, 0, 77), 0);
  ASSERT_EQ(t.AddEndMark(3, 0), 0);
  // Index 10 of an end mark is the word before the final 29: it is 144 after code 5, 0 after code
  // 54 and 1 here.
  EXPECT_EQ(Codes(t.Find(3, 0), 20)[10], 1) << "the flag after code 79";
  ASSERT_EQ(t.AddMarkKind12Code71(4, 0, 5), 0);
  // The call writes a first end mark itself, behind the 19 opening words and a 6, which leaves one
  // record for the caller to close.
  EXPECT_EQ(Codes(t.Find(4, 0), 19), (std::vector<uint16_t>{6, 30, 5, 0, 1, 31, 28, 1, 7, 0, 1, 0, 29}));
  EXPECT_EQ(t.openRecords, 1u);

  // Every sequence: its third word, and the word three before the first 31, give the length
  // up to that 31.
  struct {
    int32_t (*add)(CMarkTable&, int32_t);
    uint16_t code;
    uint32_t words, open;
  } adders[] = {
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind13Code14(p, 0, 3); }, 14, 20, 1},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind13(p, 0, 3); }, 15, 20, 1},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind18Code21(p, 0, 1, 2, 3, 0x00050006, 7); }, 21, 31, 0},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind13Code25(p, 0, 3); }, 25, 20, 1},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind14(p, 0, 0x00090008, 0); }, 48, 27, 0},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind15Code53(p, 0); }, 53, 22, 2},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind22Code54(p, 0); }, 54, 29, 3},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind12Code72(p, 0); }, 72, 19, 3},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind13Code79(p, 0, 3); }, 79, 20, 2},
      {[](CMarkTable& m, int32_t p) { return m.AddMarkKind12Code5(p, 0, 3, 0); }, 5, 19, 2},
  };
  for (const auto& a : adders) {
    CMarkTable m;
    ASSERT_EQ(a.add(m, 0), 0);
    std::vector<uint16_t> codes = Codes(m.Find(0, 0));
    ASSERT_EQ(codes.size(), a.words) << a.code;
    EXPECT_EQ(codes[4], a.code);
    EXPECT_EQ(m.lastCode, a.code);
    EXPECT_EQ(m.counter, 1);
    EXPECT_EQ(m.openRecords, a.open) << a.code;
    // None of the arguments above is 31, so the first 31 met is the one that ends the head.
    size_t close = 0;
    while (codes[close] != 31) ++close;
    EXPECT_EQ(codes[2], close + 1) << a.code;
    EXPECT_EQ(codes[close - 3], close + 1) << a.code;
  }
  CMarkTable m;
  // 0x00050006 is stored as two words, the high half 5 before the low half 6.
  ASSERT_EQ(m.AddMarkKind18Code21(0, 0, 1, 2, 3, 0x00050006, 7), 0);
  EXPECT_EQ(Codes(m.Find(0, 0))[11], 5);
  EXPECT_EQ(Codes(m.Find(0, 0))[12], 6);
}

TEST(WpMarkTable, ReferencesAndAFailedGrowth) {
  CMarkTable t;
  // The given offset counts from the entry's end at the time of the call: with no codes yet it
  // stays 3, and after twenty codes the same 3 becomes 23.
  ASSERT_EQ(t.AddMarkReference(5, 1, 42, 3), 0);
  uint16_t twenty[20] = {};
  ASSERT_EQ(t.AddNamedMark(5, 1, twenty, Attrs(0), 20), 0);
  ASSERT_EQ(t.AddMarkReference(5, 1, 43, 3), 0);
  ASSERT_EQ(t.references.count, 2u);
  EXPECT_EQ(t.references[0].offset, 3);
  EXPECT_EQ(t.references[1].offset, 23);
  t.referenceUsed[0] = 0;  // the reader freed it
  ASSERT_EQ(t.AddMarkReference(6, 0, 44, 1), 0);
  EXPECT_EQ(t.references.count, 2u) << "a free slot is reused";
  EXPECT_EQ(t.references[0].value, 44);

  // A mark too large for any value fails alone: the entry keeps its earlier marks.
  const uint16_t codes[] = {7, 8};
  ASSERT_EQ(t.AddNamedMark(5, 1, codes, Attrs(0), 2), 0);
  // The array holds two codes, so the oversized count has to be refused before anything is copied
  // from it.
  EXPECT_LT(t.AddNamedMark(5, 1, codes, Attrs(0), 0x10000000u), 0);
  const CMarkTable::Entry* e = t.Find(5, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->markCount, 2u);
  EXPECT_EQ(e->total, 22u);
  EXPECT_EQ(e->codes[20], 7);
  EXPECT_LT(t.AddNamedMark(9, 9, codes, Attrs(0), 0x10000000u), 0);
  EXPECT_EQ(t.Find(9, 9), nullptr) << "a new entry that failed is not there";
}

}  // namespace
