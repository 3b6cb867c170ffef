// The PowerPoint 97 record framing: searches, padding, the container table and the persist
// table, on streams built record by record.
#include <gtest/gtest.h>

#include <string>

#include "builders.h"
#include "com/errors.h"
#include "records.h"
#include "slideconv/slideconv.h"

using namespace slideconv;
using namespace slideconv::test;

TEST(SlideconvRecords, FindRecordStopsAtTheRangeAndTheStopType) {
  std::string s = Rec(1, 10, std::string(4, 'a')) + Rec(2, 11, "") + Rec(3, 12, "xy");
  struct Case {
    uint16_t wanted, stop;
    uint64_t range;
    int32_t result;
    uint64_t position;
  } cases[] = {
      {12, 0, kNoLimit, 0, 12 + 8 + 8},                // found: stands at its content
      {12, 11, kNoLimit, SLIDECONV_E_FORMAT, 0},      // the stop type comes first
      {12, 0, 20, SLIDECONV_E_FORMAT, 0},             // two records fill the range exactly
      {12, 0, 14, SLIDECONV_E_FORMAT, 0},             // the first record overruns the range
      {99, 0, kNoLimit, STG_E_READFAULT, 0},          // runs off the end
  };
  for (const Case& c : cases) {
    MemStream m(s);
    RecordHeader h;
    EXPECT_EQ(FindRecord(m, c.wanted, c.stop, c.range, &h), c.result) << c.wanted << " " << c.range;
    if (c.result == 0) {
      EXPECT_EQ(m.tell(), c.position);
      EXPECT_EQ(h.type, c.wanted);
      EXPECT_EQ(h.length, 2u);
    }
  }
}

TEST(SlideconvRecords, ContainerTable) {
  EXPECT_TRUE(IsContainerType(0xF00D));
  EXPECT_TRUE(IsContainerType(1000));
  EXPECT_TRUE(IsContainerType(4080));
  EXPECT_FALSE(IsContainerType(1008));  // a Notes container met inside a slide is skipped
  EXPECT_FALSE(IsContainerType(4000));
  EXPECT_FALSE(IsContainerType(12345));
}

TEST(SlideconvRecords, PersistTableFromTwoBlocksAndTwoSaves) {
  // Identifiers 1 to 3 and 7 to 8 in one record; a later save moves 2 and 8.
  std::string doc = Rec(0, 1000, Rec(0, 1002, ""));
  std::string first = Rec(0, 6002, PersistBlock(1, {100, 200, 300}) + PersistBlock(7, {700, 800}));
  std::string edit = Rec(0, 4085, std::string(28, '\0'));
  std::string s = doc + first + edit;
  {
    MemStream m(s);
    PersistTable t;
    ASSERT_EQ(BuildPersistTable(m, &t), 0);
    ASSERT_EQ(t.offsets.size(), 8u);
    EXPECT_EQ(t.offsets[0], 100u);
    EXPECT_EQ(t.offsets[2], 300u);
    EXPECT_EQ(t.offsets[3], 0u);  // 4 to 6 are not set by it
    EXPECT_EQ(t.offsets[7], 800u);
    uint64_t o = 0;
    EXPECT_FALSE(t.Offset(9, &o));
    EXPECT_FALSE(t.Offset(0, &o));
  }
  // The second save lies behind zero padding up to the next 1024-byte boundary.
  std::string padded = s + std::string(1024 - s.size() % 1024, '\0');
  padded += Rec(0, 6002, PersistBlock(2, {222}) + PersistBlock(8, {888})) + edit;
  MemStream m(padded);
  PersistTable t;
  ASSERT_EQ(BuildPersistTable(m, &t), 0);
  EXPECT_EQ(t.offsets[0], 100u);
  EXPECT_EQ(t.offsets[1], 222u);
  EXPECT_EQ(t.offsets[7], 888u);
}

TEST(SlideconvRecords, PersistTableRefusesWhatIsNoDocument) {
  std::string notDoc = Rec(0, 1001, "") + Rec(0, 6002, PersistBlock(1, {5}));
  MemStream a(notDoc);
  PersistTable t;
  EXPECT_EQ(BuildPersistTable(a, &t), SLIDECONV_E_FORMAT);
  std::string noTable = Rec(0, 1000, "") + Rec(0, 4085, "");
  MemStream b(noTable);
  EXPECT_EQ(BuildPersistTable(b, &t), SLIDECONV_E_FORMAT);
  // A block naming identifier 0 would write before the table.
  std::string zero = Rec(0, 1000, "") + Rec(0, 6002, PersistBlock(0, {5})) + Rec(0, 4085, "");
  MemStream c(zero);
  EXPECT_EQ(BuildPersistTable(c, &t), SLIDECONV_E_FORMAT);
}
