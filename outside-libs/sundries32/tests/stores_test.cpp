// The insertable unit stores behind memory handles, and their ordinals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sundries32/stores.h"
#include "win32/windows.h"

namespace {

std::vector<WORD> All(DWORD h) {
  std::vector<WORD> out(SunStoreCount(h));
  // An empty vector may have a null data pointer, so the read is left out when there are no units.
  if (!out.empty()) {
    EXPECT_EQ(SunStoreRead(h, 0, DWORD(out.size()), out.data()), out.size());
  }
  return out;
}

TEST(SundriesStores, InsertReadOverwriteDeleteEmpty) {
  // The second argument is the unit size in bytes. Offsets and counts in the store calls are in
  // these units, not in bytes.
  DWORD h = SunHandleAlloc(0, sizeof(WORD));
  ASSERT_NE(h, 0u);
  const WORD abc[] = {1, 2, 3}, xy[] = {8, 9};
  EXPECT_EQ(SunStoreInsert(h, 0, 3, abc), 3u);
  // Inserting before unit 1 moves 2 and 3 up by two places and overwrites nothing.
  EXPECT_EQ(SunStoreInsert(h, 1, 2, xy), 2u);
  EXPECT_EQ(All(h), (std::vector<WORD>{1, 8, 9, 2, 3}));
  EXPECT_EQ(SunStoreInsert(h, 6, 1, abc), 0u) << "past the end";
  EXPECT_EQ(SunStoreInsert(h, 5, 1, abc), 1u) << "at the end appends";
  // An overwrite never grows the store and is refused whole: 6 units less offset 4 leaves 2, fewer
  // than the 3 asked for. The next check shows that nothing was written.
  EXPECT_EQ(SunStoreOverwrite(h, 4, 3, abc), 0u) << "only 2 units exist from 4";
  EXPECT_EQ(All(h), (std::vector<WORD>{1, 8, 9, 2, 3, 1}));
  EXPECT_EQ(SunStoreOverwrite(h, 4, 2, xy), 2u);
  WORD buf[8] = {};
  // A read is cut at the end instead: the store is 1 8 9 2 8 9, so offset 3 yields 2 8 9.
  EXPECT_EQ(SunStoreRead(h, 3, 8, buf), 3u);
  EXPECT_EQ(buf[1], 8);
  EXPECT_EQ(SunStoreRead(h, 6, 1, buf), 0u);
  EXPECT_EQ(SunStoreDelete(h, 1, 2), 2u);
  EXPECT_EQ(SunStoreDelete(h, 2, 100), 2u) << "cut at the end";
  EXPECT_EQ(All(h), (std::vector<WORD>{1, 2}));
  // Emptying keeps the handle live, so the count of 0 here is a real answer and not the failure
  // value.
  EXPECT_NE(SunStoreEmpty(h), 0);
  EXPECT_EQ(SunStoreCount(h), 0u);
  EXPECT_NE(SunHandleFree(h), 0);
  // A freed handle has unit size 0, which makes the store calls return their failure value.
  EXPECT_EQ(SunStoreInsert(h, 0, 1, abc), 0u) << "a closed store takes nothing";
  EXPECT_EQ(SunStoreRead(h, 0, 1, buf), 0u);
  EXPECT_EQ(SunStoreEmpty(h), 0);
}

// Inserts anywhere, growing the store block after block, and deletes beside a plain array
// doing the same: the units stay the same and in order; an emptied store grows again.
TEST(SundriesStores, GrowingAndShrinkingKeepsTheUnitsInOrder) {
  DWORD h = SunHandleAlloc(0, sizeof(WORD));
  ASSERT_NE(h, 0u);
  std::vector<WORD> model;
  uint32_t seed = 510u;
  // A fixed seed and wrapping unsigned arithmetic repeat the same steps in each run. The low 8
  // bits are dropped because they cycle quickly in this kind of generator.
  auto next = [&seed](uint32_t below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  for (int round = 0; round < 2; ++round) {
    for (int step = 0; step < 300; ++step) {
      // The offset may equal the size: an insert there appends, and a delete there must report 0.
      const DWORD at = DWORD(next(DWORD(model.size()) + 1));
      if (next(4) == 0 && !model.empty()) {
        const DWORD n = DWORD(next(2000) + 1);
        // The model predicts the cut: with 100 units, deleting 500 from offset 90 removes 10.
        const DWORD gone = DWORD(std::min<size_t>(n, model.size() - std::min<size_t>(at, model.size())));
        ASSERT_EQ(SunStoreDelete(h, at, n), at < model.size() ? gone : 0u);
        if (at < model.size()) model.erase(model.begin() + at, model.begin() + at + gone);
      } else {
        std::vector<WORD> units(next(5000) + 1);
        for (WORD& u : units) u = WORD(next(65536));
        ASSERT_EQ(SunStoreInsert(h, at, DWORD(units.size()), units.data()), units.size());
        model.insert(model.begin() + at, units.begin(), units.end());
      }
    }
    ASSERT_EQ(All(h), model) << "round " << round;
    // Emptying releases the block, so the second round has to grow from no capacity again.
    EXPECT_NE(SunStoreEmpty(h), 0);
    model.clear();
  }
  EXPECT_NE(SunHandleFree(h), 0);
}

TEST(SundriesStores, UnitsOfARecordSizeStayWhole) {
  struct Rec {
    int a, b, c;
  };
  DWORD h = SunHandleAlloc(0, sizeof(Rec));
  Rec r[2] = {{1, 2, 3}, {4, 5, 6}}, got[2] = {};
  ASSERT_EQ(SunStoreInsert(h, 0, 2, r), 2u);
  // Offset 1 must skip one whole 12-byte record, not one byte or one int.
  ASSERT_EQ(SunStoreRead(h, 1, 1, got), 1u);
  EXPECT_EQ(got[0].c, 6);
  EXPECT_EQ(SunHandleSize(h), sizeof(Rec));
  SunHandleFree(h);
  EXPECT_EQ(SunHandleSize(h), 0u);
}

}  // namespace
