// Queries over a tiny database opened as an indexed corpus: hits as documents, the best
// subdocument per document, restriction and filter through the constraint evaluator, and hits
// of deleted documents.
#include "index/querydb.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "constraintruns.h"
#include "index/dbaux.h"
#include "index/ixcorpus.h"
#include "index/ixdoc.h"
#include "index/qrytimer.h"
#include "ovkit/hshstkmap.h"
#include "index/querywts.h"
#include "pel/testing.h"
#include "tinydb.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

// "first-last:member" runs separated by blanks.
class RunEvaluator : public ConstraintEvaluator {
 public:
  ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation&, MemoryStack*) override {
    ++evaluations;
    std::istringstream in(text);
    std::vector<Runs::Run> runs;
    Runs::Run r;
    char dash, colon;
    while (in >> r.first >> dash >> r.last >> colon >> r.member) runs.push_back(r);
    return new Runs(runs);
  }
  int evaluations = 0;
};

// Every body field holds the one word: deletion takes the word's postings.
class WordCollector : public FieldElementCollector {
 public:
  void Collect(FieldRegion*, uint32_t, HshStkMap* elements) override {
    uint32_t element = kWord;
    elements->Add(&element, nullptr);
  }
};

class QueryOverCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = dir_ / "db";
    MakeDir(db_);
    MakeDatabase(db_, &terms_);
    previous_ = SetConstraintEvaluator(&evaluator_);
    previousCollector_ = SetFieldElementCollector(&collector_);
  }
  void TearDown() override {
    SetConstraintEvaluator(previous_);
    SetFieldElementCollector(previousCollector_);
  }
  std::unique_ptr<DatabaseCorpus> Open(int update) {
    return std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(db_.c_str(), update));
  }
  // The word every body subdocument holds.
  static void AddWord(QueryWeights& q) {
    TermRecord word{static_cast<uint32_t>(kWord), 0, 0};
    ASSERT_NE(q.AddTermInfo(nullptr, 1.0, 1, 0, "word", &word, nullptr), nullptr);
  }
  static std::set<uint32_t> Subdocs(QueryResultList& list) {
    std::set<uint32_t> out;
    for (int32_t i = 0; i < list.Length(); ++i) out.insert(list.Entry(i).key & kSubdocNumberMask);
    return out;
  }

  // AppendHits gives what HitDocument and Entry give position by position.
  static void ExpectHitsAsByPosition(QueryResultList& list) {
    std::vector<QueryResultList::Hit> want;
    for (int32_t p = 0; p < list.Length(); ++p)
      if (int32_t d = list.HitDocument(p); d != -1) want.push_back({d, list.Entry(p).score});
    std::vector<QueryResultList::Hit> got{{-7, 0.5}};  // appended after what it holds
    list.AppendHits(&got);
    ASSERT_EQ(got.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i + 1].document, want[i].document) << i;
      EXPECT_EQ(got[i + 1].score, want[i].score) << i;
    }
  }

  pel::testing::ScratchDir dir_{"querydb"};
  std::string db_;
  TermUniverseSupport terms_;
  PrivateDBPolicy policy_{nullptr, nullptr, &terms_};
  RunEvaluator evaluator_;
  ConstraintEvaluator* previous_ = nullptr;
  WordCollector collector_;
  FieldElementCollector* previousCollector_ = nullptr;
  ParseSettings parse_{16, 2, 0, 0, nullptr, nullptr};
};

TEST_F(QueryOverCorpus, BestSubdocumentPerDocumentAndHitsAsDocuments) {
  auto corpus = Open(0);
  CorpusQueryDatabase db(corpus.get());
  QueryWeights q(parse_, nullptr, &db, 0, nullptr, nullptr);
  AddWord(q);
  QuerySettings s{3, 2500, 0, 1, 0, 0};
  std::unique_ptr<QueryResultList> all(q.ComputeScores(s));
  EXPECT_EQ(all->Length(), 8);

  s.resultOption = BestPerDocument;
  std::unique_ptr<QueryResultList> best(q.ComputeScores(s));
  ASSERT_EQ(best->Length(), kDocuments);
  ExpectHitsAsByPosition(*all);
  ExpectHitsAsByPosition(*best);
  std::set<int32_t> documents;
  for (int32_t p = 0; p < best->Length(); ++p) {
    std::unique_ptr<QueryResultDocument> hit(best->GetDocument(p));
    ASSERT_NE(hit, nullptr);
    documents.insert(static_cast<int32_t>(hit->DocumentNumber()));
    TxBuffer raw(64, SystemAllocator::Instance());
    EXPECT_TRUE(hit->GetRawText(&raw));
    EXPECT_EQ(ReadAll(raw), DocumentText(static_cast<int32_t>(hit->DocumentNumber())));
    std::unique_ptr<SubdocRegion> subdoc(hit->GetSubdocument());
    EXPECT_NE(subdoc, nullptr);
  }
  EXPECT_EQ(documents.size(), static_cast<size_t>(kDocuments));
  EXPECT_EQ(best->GetDocument(kDocuments), nullptr);

  // Over a best-per-document list the subdocuments are every subdocument of each document.
  QueryResultList_SubdocIterator it(best.get(), nullptr);
  SubdocRegion* subdoc = nullptr;
  int n = 0;
  while (it.Next(&subdoc)) {
    ++n;
    delete subdoc;
  }
  EXPECT_EQ(n, 2 * kDocuments);
}

TEST_F(QueryOverCorpus, RestrictionAndFilterThroughTheEvaluator) {
  auto corpus = Open(0);
  CorpusQueryDatabase db(corpus.get());
  QuerySettings s{3, 2500, 0, 1, 0, 0};
  struct Case {
    const char* restriction;
    const char* filter;
    std::set<uint32_t> subdocs;
  } cases[] = {
      {"1-2:1", nullptr, {2, 3, 4, 5}},
      {"3-99:1", nullptr, {6, 7}},  // a run past the last document is cut there
      {"0-0:1 1-2:0 3-3:1", nullptr, {0, 1, 6, 7}},
      {"2-3:1 0-2:1", nullptr, {0, 1, 2, 3, 4, 5, 6, 7}},  // out of order and overlapping
      {nullptr, "0-0:0 1-1:1 2-3:0", {2, 3}},
      {"0-1:1", "0-0:1 1-3:0", {0, 1}},
  };
  for (const Case& c : cases) {
    QueryWeights q(parse_, nullptr, &db, 0, c.restriction, c.filter);
    AddWord(q);
    std::unique_ptr<QueryResultList> list(q.ComputeScores(s));
    EXPECT_EQ(Subdocs(*list), c.subdocs) << (c.restriction ? c.restriction : "-") << " / "
                                         << (c.filter ? c.filter : "-");
  }
}

TEST_F(QueryOverCorpus, HitsOfADeletedDocumentYieldNoDocument) {
  auto corpus = Open(1);
  QueryResultList list(corpus.get(), 10);
  list.Add(2, 2.0, 10, 0.0, -1);  // document 1
  list.Add(0, 1.0, 10, 0.0, -1);  // document 0
  list.Finish(1.0, nullptr, 0, 3, 0.0);
  ASSERT_EQ(corpus->DeleteDocument(1), 1);
  ExpectHitsAsByPosition(list);
  EXPECT_EQ(list.GetDocument(0), nullptr);
  std::unique_ptr<QueryResultDocument> second(list.GetDocument(1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->DocumentNumber(), 0u);
  QueryResultList_DocumentIterator it(&list, 1);
  int32_t d, p;
  ASSERT_TRUE(it.Next(&d, &p));
  EXPECT_EQ(d, 0);
  EXPECT_EQ(p, 1);
  EXPECT_FALSE(it.Next(&d, &p));
}

// A posting far past the box's last subdocument (a damaged one) is listed and answered as any
// other (no document), and the thread's room stays the size of the box.
TEST_F(QueryOverCorpus, APostingPastTheBoxIsListedWithoutGrowingTheRoom) {
  auto corpus = Open(0);
  CorpusQueryDatabase db(corpus.get());
  const uint32_t subdocs = corpus->Subdocs()->NextNumber();
  ASSERT_GT(subdocs, 0u);
  const uint32_t far[] = {kSubdocNumberMask, kSubdocNumberMask - 70, subdocs + 5000};
  // A fresh thread: its room holds only what these lists took; then one whose room a list of no
  // box widened first, so that some damaged numbers have a place there and others not.
  for (bool widened : {false, true}) std::thread([&] {
    size_t room = 4096;
    if (widened) {
      QueryResultList wide(nullptr, 0);
      wide.Add((1u << 20) - 1, 1.0, 0, 0.0, -1);
      room = QueryResultList::ThreadRoomNumbers();
      ASSERT_GT(room, size_t{subdocs} + 5000);
    }
    for (int32_t option : {RankedSubdocuments, BestPerDocument, UnrankedBestPerDocument}) {
      std::vector<uint32_t> boxKeys;
      {
        QueryResultList box(corpus.get(), 0);
        for (uint32_t s = 0; s < subdocs; ++s) box.Add(s, 1.0 + s, 0, 0.0, -1);
        box.Finish(1.0, &db, option, 3, 0.0);
        for (int32_t p = 0; p < box.Length(); ++p) boxKeys.push_back(box.Entry(p).key);
      }
      // Made once the other is gone, so that it fills the thread's room.
      QueryResultList damaged(corpus.get(), 0);
      for (uint32_t s = 0; s < subdocs; ++s) {
        damaged.Add(s, 1.0 + s, 0, 0.0, -1);
        if (s == 1) damaged.Add(far[0] | 0x30000000u, 0.25, 0, 1.0, -1);
      }
      for (uint32_t f : far) damaged.Add(f, 1000.0 + f % 7, 0, 0.0, -1);
      damaged.Add(far[0], 0.5, 0, 2.0, -1);  // summed with the first add
      damaged.AddSquares(far[1], 3.0);
      ASSERT_EQ(damaged.EntryCount(), static_cast<int32_t>(subdocs) + 3) << widened;
      ASSERT_NE(damaged.Find(far[0]), nullptr);
      EXPECT_EQ(damaged.Find(far[0])->key, far[0] | 0x30000000u);
      EXPECT_EQ(damaged.Find(far[0])->score, 1000.0 + far[0] % 7 + 0.75);
      EXPECT_EQ(damaged.Find(far[0])->squares, 3.0);
      EXPECT_EQ(damaged.Find(far[1])->squares, 3.0);
      EXPECT_EQ(damaged.Find(far[2] + 1), nullptr);
      EXPECT_LE(QueryResultList::ThreadRoomNumbers(), room);
      damaged.Finish(1.0, &db, option, 3, 0.0);
      // The box's hits as without the damaged postings, each damaged one a hit of no document.
      std::vector<uint32_t> kept, past;
      for (int32_t p = 0; p < damaged.Length(); ++p) {
        const uint32_t key = damaged.Entry(p).key & kSubdocNumberMask;
        if (key >= subdocs) {
          past.push_back(key);
          EXPECT_EQ(damaged.GetDocument(p), nullptr) << key;
        } else {
          kept.push_back(damaged.Entry(p).key);
        }
      }
      EXPECT_EQ(kept, boxKeys) << option;
      EXPECT_FALSE(past.empty()) << option;
    }
  }).join();
}

}  // namespace
