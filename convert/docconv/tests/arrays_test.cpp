// The sorted arrays' search and insertion contracts, their growth, walks and release.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "arrays.h"

namespace {

using namespace docconv;

// Signed keys. The payload plays no part in the order; it shows whether inserting a key that is
// already present replaced the stored item.
struct Pair {
  int32_t key;
  int32_t payload;
};

struct Short {
  uint16_t key;
  uint16_t payload;
};

// An ASSERT inside a helper leaves only the helper, not the test, so a caller that relies on the
// items checks the count afterwards.
template <class Array, class Item>
void Fill(Array& a, std::initializer_list<Item> items) {
  for (const Item& i : items) ASSERT_EQ(a.InsertOrReplace(i), 0);
}

// The index Find gives is the number of keys below the sought one, whether or not it is present:
// 25 among 10, 20, 30, 40 gives false and 2, while 45 gives 4, one past the last item.
TEST(DocconvArrays, FindGivesTheKeyOrItsInsertionPoint) {
  struct {
    std::vector<int32_t> keys;
    int32_t sought;
    bool found;
    uint32_t index;
  } cases[] = {
      {{}, 7, false, 0},           {{5}, 7, false, 1},          {{5}, 3, false, 0},
      {{5}, 5, true, 0},           {{10, 20, 30, 40}, 25, false, 2}, {{10, 20, 30, 40}, 45, false, 4},
      {{10, 20, 30, 40}, 5, false, 0}, {{10, 20, 30, 40}, 40, true, 3}, {{10, 20, 30, 40}, 10, true, 0},
      {{-5, 0, 7}, -6, false, 0},  {{-5, 0, 7}, -1, false, 1},  {{10, 20}, 15, false, 1},
  };
  for (const auto& c : cases) {
    CSortedPairArray<Pair> a;
    for (int32_t k : c.keys) ASSERT_EQ(a.InsertOrReplace(Pair{k, 0}), 0);
    // No case expects 99, so an index that Find left unwritten fails the check, also where the key
    // is absent.
    uint32_t index = 99;
    EXPECT_EQ(a.Find(c.sought, &index), c.found) << c.sought;
    EXPECT_EQ(index, c.index) << c.sought;
  }
}

TEST(DocconvArrays, RandomInsertsStaySortedAndFindMatchesTheCount) {
  std::mt19937 random(136);
  CSortedPairArray<Pair> a;
  CSortedPairArray<Short, uint16_t> s;
  std::vector<int32_t> keys;
  for (int i = 0; i < 2000; ++i) {
    int32_t k = int32_t(random() % 3000) - 1500;
    ASSERT_EQ(a.InsertOrReplace(Pair{k, i}), 0);
    // The cast wraps negative keys, -1 to 0xFFFF and -1500 to 64036, so in this array they sort
    // above the positive ones.
    ASSERT_EQ(s.InsertOrReplace(Short{uint16_t(k), uint16_t(i)}), 0);
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  }
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(a.count, keys.size());
  for (uint32_t i = 0; i < a.count; ++i) EXPECT_EQ(a[i].key, keys[i]);
  // Probes run past both ends of the key range of -1500 to 1499, so the results 0 and count are
  // covered along with present keys and gaps.
  for (int32_t probe = -1600; probe < 1600; probe += 7) {
    uint32_t index = 0;
    bool found = a.Find(probe, &index);
    auto it = std::lower_bound(keys.begin(), keys.end(), probe);
    EXPECT_EQ(found, it != keys.end() && *it == probe);
    EXPECT_EQ(index, uint32_t(it - keys.begin()));
  }
  // 16-bit keys are unsigned: 0xFFFF (written as -1) sorts last.
  for (uint32_t i = 1; i < s.count; ++i) EXPECT_LT(s[i - 1].key, s[i].key);
  uint32_t index = 0;
  EXPECT_FALSE(s.Find(0xFFFF, &index) && index != s.count - 1);
}

TEST(DocconvArrays, InsertOrReplaceOfAKeyKeepsCountAndReplacesThePayload) {
  CSortedPairArray<Pair> a;
  Fill(a, {Pair{30, 1}, Pair{10, 2}, Pair{20, 3}});
  ASSERT_EQ(a.count, 3u);
  // The items lie as 10, 20, 30 with payloads 2, 3, 1; only the middle one may change.
  ASSERT_EQ(a.InsertOrReplace(Pair{20, 99}), 0);
  EXPECT_EQ(a.count, 3u);
  EXPECT_EQ(a.Lookup(20)->payload, 99);
  EXPECT_EQ(a[0].payload, 2);
  EXPECT_EQ(a[2].payload, 1);
  EXPECT_EQ(a.Lookup(25), nullptr);
}

TEST(DocconvArrays, AscendingInsertsGrowGeometrically) {
  CSortedPairArray<Pair> a;
  EXPECT_EQ(a.growBy, 1u);
  uint32_t resizes = 0, capacity = a.capacity;
  for (int32_t k = 0; k < 100000; ++k) {
    ASSERT_EQ(a.InsertOrReplace(Pair{k, -k}), 0);
    if (a.capacity != capacity) ++resizes;
    capacity = a.capacity;
    ASSERT_LE(a.count, a.capacity);
  }
  EXPECT_EQ(a.count, 100000u);
  // Growth by a single item would resize on nearly every insert; doubling from 1 passes 100000
  // after 17 steps, so 64 leaves room for a smaller factor.
  EXPECT_LT(resizes, 64u);
  uint32_t bytes = 0;
  EXPECT_EQ(VesselValueType(a.items, &bytes), VESSEL_BIN);
  EXPECT_EQ(bytes, a.capacity * sizeof(Pair)) << "capacity is what the value holds";
  EXPECT_EQ(a.Lookup(77777)->payload, -77777);
}

struct Owning {
  int32_t key;
  void* text;
};

TEST(DocconvArrays, WalkAndReleaseOfOwnedValues) {
  CSortedPairArray<Owning> a;
  a.BeginWalk();
  EXPECT_EQ(a.cursor, -1);
  EXPECT_EQ(a.Next(), nullptr);
  std::vector<void*> values;
  for (int32_t k : {3, 1, 2}) {
    void* v = nullptr;
    ASSERT_EQ(Val_CreateBytes(8, &v), 0);
    values.push_back(v);
    ASSERT_EQ(a.InsertOrReplace(Owning{k, v}), 0);
  }
  ASSERT_EQ(a.InsertOrReplace(Owning{4, nullptr}), 0);
  std::vector<int32_t> seen;
  a.BeginWalk();
  while (Owning* o = a.Next()) seen.push_back(o->key);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(a.cursor, -1);
  ReleaseOwned(a, [](Owning& o) -> void*& { return o.text; });
  // The pointers were copied aside because the array no longer holds them; type 0 is the answer
  // for a value that is gone.
  for (void* v : values) EXPECT_EQ(VesselValueType(v, nullptr), 0u) << "freed";
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.count, 0u);
  EXPECT_EQ(a.capacity, 0u);
  ReleaseOwned(a, [](Owning& o) -> void*& { return o.text; });  // again: nothing happens
  EXPECT_EQ(a.items, nullptr);
}

TEST(DocconvArrays, BuffersAppendAndReserve) {
  CVesselBuffer<char16_t> text;
  for (char16_t c : std::u16string_view(u"本文")) ASSERT_EQ(text.Append(c), 0);
  EXPECT_EQ(std::u16string_view(text.items, text.count), u"本文");
  // A Reserve below the count shrinks the buffer: the two items are cut to one, and the first
  // keeps its value.
  ASSERT_EQ(text.Reserve(1), 0);
  EXPECT_EQ(text.capacity, 1u);
  EXPECT_EQ(text.count, 1u);
  EXPECT_EQ(text[0], u'本');
  text.Free();
  EXPECT_EQ(text.items, nullptr);
}

}  // namespace
