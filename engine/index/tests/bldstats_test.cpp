// Incremental build statistics: documents counted apart and merged by the postings pass into
// a database built by the ordinary pass, with inline postings moved into lists, lists grown,
// new elements, the raised document count and the weights behind the new postings.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "index/bldstats.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/termfreq.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// Forwards to the postings store and notes the weight of every posting it receives.
class WeightTap : public PostingsStore {
 public:
  explicit WeightTap(PostingsStore& to) : to_(to) {}
  void ClearPostings() override { to_.ClearPostings(); }
  void Grow(int32_t* p, int32_t o, int32_t a, int32_t* n) override {
    ++grows;
    to_.Grow(p, o, a, n);
  }
  char* AddPosting(const uint32_t* d, int32_t wa, double w, int32_t* p, int32_t c) override {
    weights[*d & kDocumentMask].push_back(w);
    return to_.AddPosting(d, wa, w, p, c);
  }
  void StorePosting(char* at, const uint32_t* d, int32_t wa, double w) override {
    weights[*d & kDocumentMask].push_back(w);
    to_.StorePosting(at, d, wa, w);
  }
  char* FindPosting(uint32_t d, int32_t p, int32_t c) override { return to_.FindPosting(d, p, c); }
  int RemoveRange(const uint32_t* f, const uint32_t* l, int32_t* p, int32_t* c, uint32_t* r) override {
    return to_.RemoveRange(f, l, p, c, r);
  }
  void Release(int32_t c, int32_t p, char* a) override { to_.Release(c, p, a); }
  ElementIterator* NewIterator(int32_t p, int32_t c) override { return to_.NewIterator(p, c); }
  int32_t Kind() const override { return to_.Kind(); }
  int GetStamp(CreationStamp::Record& r) override { return to_.GetStamp(r); }

  std::map<uint32_t, std::vector<double>> weights;  // by document
  int grows = 0;

 private:
  PostingsStore& to_;
};

using Docs = std::map<int32_t, std::vector<int32_t>>;  // document -> elements

void Count(TermFrequencies& freqs, const Docs& docs) {
  for (const auto& [d, elements] : docs) {
    int32_t maximum = 0;
    for (int32_t e : elements) freqs.AddOccurrences({e, 1, 1.0}, &maximum, d);
    freqs.RecordDocument(&maximum, d);
  }
  ASSERT_EQ(freqs.DrainPostings(), 1);
}

struct Database {
  Stores stores;
  std::unique_ptr<OSFile> stt = stores.Create("db.stt");
  std::unique_ptr<OSFile> wts = stores.Create("db.wts");
  IDFWeights postings{&stores.lru, kPage, wts.get()};
  WeightTap tap{postings};
  EltStatistics stats{&stores.lru, kPage, stt.get(), nullptr, nullptr, &tap, nullptr};

  explicit Database(const Docs& docs) {
    auto tfq = stores.Create("db.tfq");
    TermFrequencies freqs(4, kPage, tfq.get(), &stats, 32, 0, TermFrequencies::kTFQ);
    Count(freqs, docs);
    tap.weights.clear();
    tap.grows = 0;
  }
  // Adds documents the incremental way.
  void Increment(const Docs& docs, int weighted = 0) {
    auto tmp = stores.Create("build.isb");
    BuildBTreeStatistics build(&stores.lru, kPage, &stats, tmp.get());
    build.SetWeightFlag(weighted);
    EXPECT_EQ(build.StartCount(), stats.DocumentCount());
    auto tfq = stores.Create("build.tfq");
    TermFrequencies freqs(4, kPage, tfq.get(), &build, 32, 0, TermFrequencies::kTFQ);
    Count(freqs, docs);
    build.SaveIn(1);
  }
  std::vector<uint32_t> Documents(int32_t element) {
    std::vector<uint32_t> out;
    for (uint32_t w : Words(stats.ElementPostings(element))) out.push_back(w & kDocumentMask);
    return out;
  }
};

TEST(BuildStatistics, NewPostingsJoinTheDatabaseBehindTheOldOnes) {
  // 1: one inline posting; 2: a list; 3: untouched; 5, 6: new.
  Database db({{0, {1, 2}}, {1, {2, 3}}, {2, {3}}});
  ASSERT_EQ(db.stats.GetFrequency(1, nullptr), 1u);
  db.Increment({{3, {1, 2, 6}}, {4, {1, 5, 6}}});
  EXPECT_EQ(db.stats.DocumentCount(), 5);
  struct Want {
    int32_t element;
    std::vector<uint32_t> documents;
  } want[] = {{1, {0, 3, 4}}, {2, {0, 1, 3}}, {3, {1, 2}}, {5, {4}}, {6, {3, 4}}};
  for (const Want& w : want) {
    EXPECT_EQ(db.stats.GetFrequency(w.element, nullptr), w.documents.size()) << "element " << w.element;
    EXPECT_EQ(db.Documents(w.element), w.documents) << "element " << w.element;
  }
  EXPECT_EQ(db.tap.grows, 2);  // the list of element 2, and the new one of 6
  // A single new posting of a new element stays inline in the record.
  LRUPin pin;
  uint32_t* r = db.stats.Lookup(5, 0, &pin);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r[1] & kDocumentMask, 4u);
  pin.Release(1);
  // A later pass goes on from the grown lists.
  db.Increment({{5, {1, 5}}});
  EXPECT_EQ(db.stats.DocumentCount(), 6);
  EXPECT_EQ(db.Documents(1), (std::vector<uint32_t>{0, 3, 4, 5}));
  EXPECT_EQ(db.Documents(5), (std::vector<uint32_t>{4, 5}));
}

TEST(BuildStatistics, WeightsUseTheRaisedCounts) {
  Database db({{0, {1, 2}}, {1, {2}}, {2, {2}}, {3, {4}}});
  db.Increment({{4, {1}}, {5, {1, 2}}, {6, {7}}}, 1);
  // N is 7 once the pass starts: element 1 in 3 documents, 2 in 4, 7 in 1.
  auto weightOf = [&](uint32_t document) { return db.tap.weights.at(document); };
  double w1 = std::log(7.0 / 3.0) + 1.0, w2 = std::log(7.0 / 4.0) + 1.0, w7 = std::log(7.0) + 1.0;
  ASSERT_EQ(weightOf(0).size(), 1u);  // the moved inline posting of element 1
  EXPECT_NEAR(weightOf(0)[0], w1, 1e-12);
  EXPECT_NEAR(weightOf(4)[0], w1, 1e-12);
  ASSERT_EQ(weightOf(5).size(), 2u);
  EXPECT_NEAR(weightOf(5)[0], w1, 1e-12);
  EXPECT_NEAR(weightOf(5)[1], w2, 1e-12);
  EXPECT_NEAR(weightOf(6)[0], w7, 1e-12);
}

TEST(BuildStatistics, NothingIsSavedButTheTemporaryFileGoes) {
  Database db(Docs{{0, {1}}});
  {
    BuildBTreeStatistics build(&db.stores.lru, kPage, &db.stats);
    build.CountOccurrence(1, 1);
    build.SaveIn(1);
    EXPECT_EQ(build.DocumentCount(), 1);
  }
  EXPECT_EQ(db.stats.DocumentCount(), 1);  // counted documents arrive with the postings pass only
  EXPECT_EQ(db.Documents(1), (std::vector<uint32_t>{0}));
}

}  // namespace
