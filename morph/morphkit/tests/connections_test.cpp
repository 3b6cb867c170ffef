// The code connection table as the links read it (equal rows kept once) against the table as
// stored, for every pair of codes: the system dictionary's and made-up tables whose rows are
// all equal, nearly equal (one bit apart) or all different.
#include <random>

#include "../src/library.h"
#include "helpers.h"

namespace {

using morph::dic::kCodeCount;
using morphkit::Connections;

std::vector<uint8_t> SystemTable() {
  const std::string data = pel::testing::ReadFile(pel::testing::SystemDictionary());
  std::vector<uint8_t> table(morphkit::kCodeConnArea, 0);
  if (data.size() < 256) return {};
  const auto* d = reinterpret_cast<const uint8_t*>(data.data()) + morph::dic::kDirectoryOffset;
  const size_t at = morph::dic::Get32(d + morph::dic::dir::kCodeConnOffset);
  const size_t size = morph::dic::Get16(d + morph::dic::dir::kCodeConnSize);
  if (size > table.size() || at + size > data.size()) return {};
  std::memcpy(table.data(), data.data() + at, size);
  return table;
}

// Each code's row one of `distinct` rows, which differ from the first by one bit each.
std::vector<uint8_t> MadeUpTable(size_t distinct, std::mt19937& random) {
  std::vector<uint8_t> first(64);
  for (auto& b : first) b = uint8_t(random());
  std::vector<uint8_t> table;
  for (size_t code = 0; code < kCodeCount; ++code) {
    const size_t row = distinct == kCodeCount ? code : random() % distinct;
    std::vector<uint8_t> bytes = first;
    if (row > 0) bytes[(row - 1) / 8 % 64] ^= uint8_t(1 << ((row - 1) % 8));
    table.insert(table.end(), bytes.begin(), bytes.end());
  }
  return table;
}

TEST(MorphConnections, EveryPairFollowsAsTheStoredTableSays) {
  std::mt19937 random(72);
  struct Case {
    const char* name;
    std::vector<uint8_t> table;
    size_t distinct;  // 0: not known
  } cases[] = {{"system dictionary", SystemTable(), 0},
               {"one row", MadeUpTable(1, random), 1},
               {"rows one bit apart", MadeUpTable(29, random), 29},
               {"all rows different", MadeUpTable(kCodeCount, random), kCodeCount}};
  for (const Case& c : cases) {
    ASSERT_EQ(c.table.size(), morphkit::kCodeConnArea) << c.name;
    morphkit::PrivateHeap heap;
    Connections conn;
    ASSERT_TRUE(morphkit::MakeConnections(c.table.data(), &heap, &conn)) << c.name;
    size_t rows = 0;
    for (size_t code = 0; code < kCodeCount; ++code) rows = std::max<size_t>(rows, conn.rowOf[code] + 1u);
    if (c.distinct) {
      EXPECT_LE(rows, c.distinct) << c.name;
    }
    // The byte rows too, each made at its first use, whichever code asks first.
    for (size_t x = 0; x < kCodeCount; ++x)
      for (size_t y = 0; y < kCodeCount; ++y) {
        const bool stored = (c.table[x * 64 + y / 8] >> (y % 8)) & 1;
        ASSERT_EQ(conn.Follows(conn.rowOf[x], uint16_t(y)), stored) << c.name << ": " << x << " -> " << y;
        ASSERT_EQ(conn.ByteRow(conn.rowOf[x])[y], uint8_t(stored)) << c.name << ": bytes " << x << " -> " << y;
      }
    EXPECT_TRUE(heap.Destroy());
  }
}

}  // namespace
