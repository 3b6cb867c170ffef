// The document stack: records addressed by number with the top four bits ignored, grown with
// zeros on demand, iterated in order, and reused through the summaries' free list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "corpus/docstack.h"

using namespace orvane;

namespace {

TEST(DocumentStack, RecordsGrowWithZerosOnDemand) {
  DocumentStack stack(16);
  EXPECT_EQ(stack.GetRecord(5, 0, 0, 0), nullptr);
  EXPECT_EQ(stack.ByteSize(), 0);
  char* record = reinterpret_cast<char*>(stack.GetRecord(5, 0, 0, 1));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(stack.ByteSize(), 96);
  EXPECT_EQ(record, stack.RecordAt(80));
  EXPECT_EQ(std::vector<char>(stack.RecordAt(0), stack.RecordAt(96)), std::vector<char>(96, 0));
  // Lower records exist now without being asked for; the top four bits are not the number.
  EXPECT_EQ(reinterpret_cast<char*>(stack.GetRecord(2, 0, 0, 0)), stack.RecordAt(32));
  EXPECT_EQ(reinterpret_cast<char*>(stack.GetRecord(0x10000005u, 0, 0, 0)), record);
  EXPECT_EQ(reinterpret_cast<char*>(stack.GetRecord(0xF0000005u, 0, 0, 1)), record);
  EXPECT_EQ(stack.ByteSize(), 96);
  // Growing again keeps what was written and zeros only the new bytes.
  std::memset(record, 0x5A, 16);
  char* later = reinterpret_cast<char*>(stack.GetRecord(9, 0, 0, 1));
  EXPECT_EQ(later, stack.RecordAt(144));
  EXPECT_EQ(stack.RecordAt(80)[15], 0x5A);
  EXPECT_EQ(stack.RecordAt(96)[0], 0);
}

TEST(DocumentStack, NumbersBeyondOneStackAreRefused) {
  DocumentStack stack(16);
  EXPECT_EQ(stack.GetRecord(0x0FFFFFFFu, 1, 0, 1), nullptr);
  EXPECT_EQ(stack.ByteSize(), 0);
}

TEST(DocumentStack, IteratesRecordsInOrder) {
  DocumentStack stack(12);
  stack.GetRecord(2, 1, 0, 1);
  ElementIterator* it = stack.StartElementIteration();
  std::vector<char*> seen;
  char* element;
  while (it->Next(&element)) seen.push_back(element);
  EXPECT_EQ(element, nullptr);
  delete it;
  EXPECT_EQ(seen, (std::vector<char*>{stack.RecordAt(0), stack.RecordAt(12), stack.RecordAt(24)}));
}

TEST(DocumentStack, ClearForgetsRecordsAndFreedNumbers) {
  DocumentStack stack(kSubdocSummarySize);
  uint32_t a, b, c;
  stack.NewElement(&a);
  stack.NewElement(&b);
  stack.FreeSummary(a);
  stack.NewElement(&c);
  EXPECT_EQ(c, a);  // the freed number comes back
  stack.FreeSummary(b);
  EXPECT_EQ(stack.FreeCount(), 1);
  stack.Reset();
  EXPECT_EQ(stack.ByteSize(), 0);
  EXPECT_EQ(stack.FreeCount(), 0);
  EXPECT_EQ(stack.FreeHead(), ElementSpace::kInvalidNumber);
  EXPECT_EQ(stack.FindSummary(b, 0, 0), nullptr);
}

}  // namespace
