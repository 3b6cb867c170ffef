#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "corpus/summaries.h"
#include "ovkit/exception.h"
#include "ovkit/storecache.h"

using namespace orvane;

namespace {

// Records of a given size in memory; numbers at or above the limit have none.
class MemorySummaries : public SubdocSummaries {
 public:
  explicit MemorySummaries(int32_t recordSize, uint32_t limit = 1000) : size_(recordSize), limit_(limit) {}
  int32_t GetRecordSize() override { return size_; }
  SubdocSummary* GetRecord(uint32_t number, int, int32_t, int create) override {
    if (number >= limit_) return nullptr;
    auto it = records_.find(number);
    if (it == records_.end()) {
      if (!create) return nullptr;
      it = records_.emplace(number, std::vector<char>(static_cast<size_t>(size_), '\0')).first;
    }
    return reinterpret_cast<SubdocSummary*>(it->second.data());
  }
  std::vector<char>& Bytes(uint32_t number) { return records_.at(number); }

 private:
  int32_t size_;
  uint32_t limit_;
  std::map<uint32_t, std::vector<char>> records_;
};

class Passage : public SubdocRegion {
 public:
  explicit Passage(bool summary) : summary_(summary) {}
  const SubdocChain* GetSummary(SubdocSummary** record, int32_t* size, int32_t) override {
    if (!summary_) return SubdocRegion::GetSummary(record, size, 0);
    *record = &record_;
    *size = kSubdocSummarySize;
    return &ExtentSummaryKind;
  }
  SubdocSummary record_{11, 12, 13, {14, 15, 16}, 17};

 private:
  bool summary_;
};

std::vector<uint32_t> Numbers(SubdocSummaries& store, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) {
    uint32_t number;
    SubdocSummary* record;
    int32_t size;
    store.NewSummary(&number, &record, &size);
    EXPECT_EQ(record->state, 0);
    out.push_back(number);
  }
  return out;
}

}  // namespace

TEST(SubdocSummaries, FreedNumbersComeBackLastInFirstOut) {
  MemorySummaries store(28);
  EXPECT_EQ(Numbers(store, 3), (std::vector<uint32_t>{0, 1, 2}));
  store.FreeSummary(1);
  store.FreeSummary(0);
  store.FreeSummary(0);  // already freed: nothing changes
  EXPECT_EQ(store.FreeCount(), 2);
  uint32_t live;
  store.GetLiveCount(&live);
  EXPECT_EQ(live, 1u);
  EXPECT_EQ(store.FindSummary(1, 0, 0), nullptr);
  EXPECT_EQ(store.GetSummaryRecord(0, 0), nullptr);
  EXPECT_NE(store.GetSummaryRecord(2, 0), nullptr);
  EXPECT_EQ(store.GetSummaryRecord(7, 0), nullptr);  // never handed out

  EXPECT_EQ(Numbers(store, 2), (std::vector<uint32_t>{0, 1}));
  store.GetLiveCount(&live);
  EXPECT_EQ(live, 3u);
  EXPECT_EQ(store.GetLiveCountAsReal(), 3.0);
  EXPECT_EQ(store.FreeHead(), ElementSpace::kInvalidNumber);

  // Clear forgets freed numbers; the next number only grows.
  store.FreeSummary(2);
  store.Clear();
  uint32_t n;
  store.NewElement(&n);
  EXPECT_EQ(n, 3u);
}

TEST(SubdocSummaries, EnsureTakesBackAFreedRecord) {
  MemorySummaries store(28, 10);
  Numbers(store, 2);
  store.FreeSummary(1);
  SubdocSummary* r = store.EnsureSummary(1, 0);
  EXPECT_EQ(r->state, 0);
  EXPECT_NE(store.FindSummary(1, 0, 0), nullptr);
  EXPECT_NE(store.EnsureSummary(5, 0), nullptr);  // made when missing
  EXPECT_THROW(store.EnsureSummary(10, 0), InvalidArgument);
}

TEST(SubdocSummaries, SubdocumentSummariesAreCopiedToTheRecordSize) {
  MemorySummaries store(20);
  Passage passage(true);
  uint32_t number;
  SubdocSummary* record;
  store.InsertSubdocument(&number, &passage, &record);
  EXPECT_EQ(number, 0u);
  std::vector<char> expected(20);
  std::memcpy(expected.data(), &passage.record_, 20);
  EXPECT_EQ(store.Bytes(0), expected);  // 20 of the 28 bytes

  passage.record_.document = 99;
  store.RecycleDocumentSummary(&passage, record);
  EXPECT_EQ(record->document, 99u);

  Passage bare(false);
  try {
    store.InsertSubdocument(&number, &bare, &record);
    ADD_FAILURE();
  } catch (const FatalException& e) {
    EXPECT_STREQ(e.Reason(), "InsertSubdocument: no subdocument summary");
  }
  EXPECT_EQ(store.NextNumber(), 1u);  // no number was taken
  EXPECT_THROW(store.RecycleDocumentSummary(&bare, record), FatalException);
}

TEST(SubdocSummaries, NumberingDefaults) {
  MemorySummaries store(28);
  EXPECT_EQ(store.InvalidNumber(), 0xFFFFFFFFu);
  EXPECT_FALSE(store.IsValidNumber(0xFFFFFFFFu));
  EXPECT_TRUE(store.IsValidNumber(0));
  EXPECT_EQ(store.NumberAsReal(7), 7.0);
  uint32_t r;
  store.AddToNumber(&r, 5, 3);
  EXPECT_EQ(r, 8u);
  store.SubtractFromNumber(&r, 5, 3);
  EXPECT_EQ(r, 2u);
  CreationStamp::Record stamp;
  EXPECT_FALSE(store.GetCreationStamp(&stamp));
  ElementIterator* it = store.StartElementIteration();
  char* element;
  EXPECT_FALSE(it->Next(&element));
  delete it;

  ElementSpace space;
  EXPECT_THROW(space.NewElement(&r), SubclassResponsibility);
  SubdocSummaries abstractStore;
  EXPECT_THROW(abstractStore.NewElement(&r), SubclassResponsibility);
}
