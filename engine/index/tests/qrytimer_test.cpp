// The query timer's deadline and its carry, and the result list: working-set limited adds,
// finishing by option with damping, best subdocument per document, and the document iterator.
#include "index/qrytimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "index/ixcorpus.h"
#include "ovkit/msgreg.h"
#include "../../ovkit/tests/testhelp.h"

using namespace orvane;

namespace {

uint32_t gSeconds;
int32_t gNanoseconds;
void FixedClock(uint32_t* s, int32_t* ns) {
  *s = gSeconds;
  *ns = gNanoseconds;
}

TEST(QueryTimer, DeadlineCarriesWhenTheFractionReachesASecond) {
  struct Case {
    int32_t nowNs, timeOut;
    uint32_t seconds, nanoseconds;
  } cases[] = {
      {500000000, 500, 11, 0},            // exactly 1,000,000,000: carries
      {499000000, 500, 10, 999000000},    // just below: no carry
      {999000000, 2001, 13, 0},           // whole seconds plus a carrying fraction
      {0, 0, 0, 0},                       // no time-out: no deadline
  };
  for (const Case& c : cases) {
    gSeconds = 10;
    gNanoseconds = c.nowNs;
    QueryTimerCallback t(c.timeOut, FixedClock);
    EXPECT_EQ(t.DeadlineSeconds(), c.seconds) << c.nowNs << " + " << c.timeOut;
    EXPECT_EQ(t.DeadlineNanoseconds(), c.nanoseconds) << c.nowNs << " + " << c.timeOut;
  }
}

TEST(QueryTimer, StopsAfterTheDeadlineAndTracesOnce) {
  gSeconds = 10;
  gNanoseconds = 500000000;
  QueryTimerCallback t(500, FixedClock);  // deadline 11.0 after the carry
  orvane::testing::TraceCapture trace("QRYTIMER");
  ASSERT_TRUE(trace.Found());
  gSeconds = 20;
  EXPECT_EQ(t.Callback(), 0);  // the first call does not read the clock
  gSeconds = 11;
  gNanoseconds = 0;
  EXPECT_EQ(t.Callback(), 0);  // at the deadline: not yet past
  gNanoseconds = 1000000;
  EXPECT_EQ(t.Callback(), 1);
  EXPECT_EQ(t.Callback(), 1);
  EXPECT_EQ(trace.Text(), "QueryTimerCallback::Callback : query exceed alloted clock time.  Results are truncated.\n");
}

TEST(QueryResults, WorkingSetOfThree) {
  QueryResultList list(nullptr, 3);
  EXPECT_EQ(list.Add(5, 1.0, 3, 0.0, -1), 0);
  EXPECT_EQ(list.Add(6, 1.0, 3, 0.0, -1), 0);
  EXPECT_EQ(list.Add(7, 1.0, 3, 0.0, -1), 0);  // fills the list
  EXPECT_EQ(list.Add(8, 1.0, 3, 0.0, -1), 1);  // no room
  EXPECT_EQ(list.Find(8), nullptr);
  EXPECT_EQ(list.Add(5, 2.0, 3, 0.5, -1), 1);  // full, but still strengthens a listed one
  EXPECT_DOUBLE_EQ(list.Find(5)->score, 3.0);
  EXPECT_DOUBLE_EQ(list.Find(5)->squares, 0.5);
  EXPECT_EQ(list.Add(0xF0000006u, 1.0, 3, 0.0, -1), 1);  // keyed on the low 28 bits
  EXPECT_DOUBLE_EQ(list.Find(6)->score, 2.0);

  QueryResultList open(nullptr, 3);
  EXPECT_EQ(open.Add(9, 0.0, 3, 0.0, -1), 0);  // a zero increment lists nothing
  EXPECT_EQ(open.EntryCount(), 0);
}

TEST(QueryResults, UnboundedListKeepsEveryEntryFindable) {
  QueryResultList list(nullptr, 0);
  for (uint32_t k = 0; k < 5000; ++k) ASSERT_EQ(list.Add(k * 7, 1.0, 0, 0.0, -1), 0);
  for (uint32_t k = 0; k < 5000; ++k) list.Add(k * 7, 1.0, 0, 0.0, -1);
  EXPECT_EQ(list.EntryCount(), 5000);
  EXPECT_DOUBLE_EQ(list.Find(7 * 4999)->score, 2.0);
  EXPECT_EQ(list.Find(3), nullptr);
}

class Source : public SubdocumentSource {
 public:
  bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* terms, int32_t* tag) override {
    *document = static_cast<int32_t>(subdoc / 2);
    *terms = subdoc == 1 ? 50 : 150;
    *tag = 4;
    return true;
  }
};

std::vector<uint32_t> Order(const QueryResultList& list) {
  std::vector<uint32_t> out;
  for (int32_t i = 0; i < list.Length(); ++i) out.push_back(list.Entry(i).key);
  return out;
}

TEST(QueryResults, FinishingByOption) {
  Source source;
  auto fill = [](QueryResultList& l) {
    l.Add(3, 1.0, 0, 0.0, -1);
    l.Add(1, 4.0, 0, 0.0, -1);
    l.Add(0, 3.0, 0, 0.0, -1);
    l.Add(2, 2.0, 0, 0.0, -1);
  };
  QueryResultList ranked(nullptr, 10), unsorted(nullptr, 10), best(nullptr, 10);
  fill(ranked);
  fill(unsorted);
  fill(best);
  ranked.Finish(1.0, &source, 0, 3, 0.0);
  EXPECT_EQ(Order(ranked), (std::vector<uint32_t>{1, 0, 2, 3}));
  unsorted.Finish(1.0, &source, 2, 3, 0.0);
  EXPECT_EQ(Order(unsorted), (std::vector<uint32_t>{0, 1, 2, 3}));
  EXPECT_FALSE(unsorted.IsSorted());
  best.Finish(1.0, &source, 1, 3, 0.0);
  EXPECT_EQ(Order(best), (std::vector<uint32_t>{1, 2}));  // document 0's best, then document 1's
  EXPECT_EQ(best.Entry(0).document, 0);

  // Equal scores within a document: its first subdocument stands for it, wherever it was added;
  // documents of equal best scores keep the document order.
  QueryResultList ties(nullptr, 0);
  for (uint32_t subdoc : {7u, 5u, 4u, 6u, 1u, 0u}) ties.Add(subdoc, subdoc < 2 ? 1.0 : 2.0, 0, 0.0, -1);
  ties.Finish(1.0, &source, 1, 3, 0.0);
  EXPECT_EQ(Order(ties), (std::vector<uint32_t>{4, 6, 0}));

  // Damping with lambda 100: the 50-term subdocument is halved, 150 terms keep theirs.
  QueryResultList damped(nullptr, 10);
  fill(damped);
  damped.Finish(1.0, &source, 2, 3, 100.0);
  EXPECT_DOUBLE_EQ(damped.Entry(1).score, 2.0);
  EXPECT_DOUBLE_EQ(damped.Entry(0).score, 3.0);
  damped.Finish(1.0, &source, 2, 3, 100.0);  // only once
  EXPECT_DOUBLE_EQ(damped.Entry(1).score, 2.0);
}

// A title is no passage that competes with the others: its score, by its share of the query
// and shrunk for a long title, is added to the document's best passage. Documents listed in
// subdocument order and out of it (a merge fills holes) come to the same scores.
TEST(QueryResults, TheTitleAddsToTheBestPassage) {
  struct Record {
    int32_t document;
    uint32_t terms;
    int32_t tag;
  };
  class TableSource : public SubdocumentSource {
   public:
    std::map<uint32_t, Record> records;
    bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* terms, int32_t* tag) override {
      auto it = records.find(subdoc);
      if (it == records.end()) return false;
      *document = it->second.document;
      *terms = it->second.terms;
      *tag = it->second.tag;
      return true;
    }
  };
  const int32_t body = kTitleTag + 3;
  struct Add {
    uint32_t subdoc;
    Record record;
    double score;
  };
  // Full score 4: a title scoring 4 holds the whole query, one scoring 1 a quarter of it.
  const std::vector<Add> adds = {
      {0, {0, 3, kTitleTag}, 4.0},   // document 0: a short title of the whole query
      {1, {0, 50, body}, 1.0},       //   and two passages, the better one counted
      {2, {0, 50, body}, 2.0},
      {3, {1, 50, body}, 5.0},       // document 1: a passage only
      {4, {2, 16, kTitleTag}, 4.0},  // document 2: a title of 16 terms, found by it alone
      {5, {3, 2, kTitleTag}, 1.0},   // document 3: a title of a quarter of the query
      {6, {3, 50, body}, 3.0},
  };
  // A title weighs three times a passage of the same score.
  const std::map<int32_t, double> want = {{0, 2.0 + 3 * 4.0}, {1, 5.0}, {2, 3 * 4.0 * 0.5}, {3, 3.0 + 3 * 1.0 * 0.25}};
  for (bool shuffled : {false, true}) {
    TableSource source;
    QueryResultList list(nullptr, 0);
    for (const Add& a : adds) {
      Record r = a.record;
      // Out of order: document numbers that fall as the subdocuments rise.
      if (shuffled) r.document = 3 - r.document;
      source.records[a.subdoc] = r;
      list.Add(a.subdoc, a.score, 0, 0.0, -1);
    }
    list.SetFullScore(4.0);
    list.Finish(1.0, &source, UnrankedBestWithTitle, 3, 0.0);
    std::map<int32_t, double> got;
    for (int32_t i = 0; i < list.Length(); ++i) got[list.Entry(i).document] = list.Entry(i).score;
    ASSERT_EQ(got.size(), want.size()) << (shuffled ? "out of order" : "in order");
    for (const auto& [document, score] : want)
      EXPECT_DOUBLE_EQ(got[shuffled ? 3 - document : document], score)
          << "document " << document << (shuffled ? ", out of order" : ", in order");
    // Left in document order for the caller that ranks.
    EXPECT_FALSE(list.IsSorted());
    for (int32_t i = 1; i < list.Length(); ++i) EXPECT_LT(list.Entry(i - 1).document, list.Entry(i).document);
  }
}

TEST(QueryResults, NormalisationByMode) {
  struct Case {
    int32_t mode;
    double expected;
  } cases[] = {{0, 6.0}, {1, 3.0}, {2, 6.0}, {3, 6.0}, {4, 1.0}, {5, 2.0}, {6, 6.0}, {7, 2.0}};
  for (const Case& c : cases) {
    QueryResultList list(nullptr, 10);
    list.Add(1, 6.0, 10, 9.0, -1);  // D = 9
    list.Finish(4.0, nullptr, 0, c.mode, 0.0);  // Q = 4
    EXPECT_DOUBLE_EQ(list.Entry(0).score, c.expected) << "mode " << c.mode;
  }
  // Without a length to divide by the sums stay, and the sort still orders them.
  for (int32_t mode : {1, 4, 5, 7}) {
    QueryResultList list(nullptr, 10);
    list.Add(1, 6.0, 10, 0.0, -1);
    list.Add(2, 8.0, 10, 0.0, -1);
    list.Finish(0.0, nullptr, 0, mode, 0.0);
    EXPECT_EQ(list.Entry(0).key, 2u) << "mode " << mode;
    EXPECT_DOUBLE_EQ(list.Entry(1).score, 6.0) << "mode " << mode;
  }
}

TEST(QueryResults, DocumentIteratorGivesEachDocumentOnceUnlessAllHits) {
  QueryResultList list(nullptr, 10);
  list.Add(7, 2.0, 10, 0.0, 3);
  list.Add(8, 1.0, 10, 0.0, 3);
  list.Add(9, 0.5, 10, 0.0, 4);
  list.Finish(1.0, nullptr, 0, 3, 0.0);
  for (int all : {0, 1}) {
    QueryResultList_DocumentIterator it(&list, all);
    std::vector<int32_t> documents;
    int32_t d, p;
    while (it.Next(&d, &p)) documents.push_back(d);
    EXPECT_EQ(documents, all ? (std::vector<int32_t>{3, 3, 4}) : (std::vector<int32_t>{3, 4}));
  }
}

// The ranking of a model: the entries in subdocument order (with the best per document, the
// first of its highest), then a stable sort by score; unranked, the best per document in
// document order. Short and long lists, few and many
// distinct scores, negative, zero and infinite ones, several terms' runs of postings, and a
// score that is not a number.
TEST(QueryResults, RankingMatchesAStableSortOfTheModel) {
  class ThirdSource : public SubdocumentSource {
   public:
    bool SubdocumentRecord(uint32_t subdoc, int32_t* document, uint32_t* terms, int32_t* tag) override {
      *document = static_cast<int32_t>(subdoc / 3);
      *terms = 100;
      *tag = 4;
      return true;
    }
  } source;
  std::mt19937 random(72);
  const double inf = std::numeric_limits<double>::infinity();
  for (size_t size : {1u, 2u, 63u, 255u, 256u, 257u, 4000u})
    for (int distinct : {1, 3, 1000})
      for (int option : {RankedSubdocuments, BestPerDocument, UnrankedBestPerDocument})
        for (bool nan : {false, true}) {
          // (subdoc, score) as added: two terms' runs, each in ascending subdocument order.
          std::vector<std::pair<uint32_t, double>> added;
          for (size_t i = 0; i < size; ++i) {
            const uint32_t subdoc = static_cast<uint32_t>(i * 5 + random() % 5);
            double score = static_cast<double>(static_cast<int>(random() % distinct) - distinct / 3) / 4.0;
            if (random() % 50 == 0) score = random() % 2 ? inf : -inf;
            added.push_back({subdoc, score});
          }
          if (nan) added[random() % size].second = std::nan("");
          std::stable_partition(added.begin(), added.end(), [](const auto& a) { return a.first % 2 == 0; });
          QueryResultList list(nullptr, 0);
          for (const auto& [subdoc, score] : added) {
            // A zero score is the sum of two increments: a zero one lists nothing.
            if (score == 0.0) {
              list.Add(subdoc, 1.0, 0, 0.0, -1);
              list.Add(subdoc, -1.0, 0, 0.0, -1);
            } else {
              list.Add(subdoc, score, 0, 0.0, -1);
            }
          }
          list.Finish(1.0, &source, option, 3, 0.0);

          std::vector<std::pair<uint32_t, double>> model = added;
          std::sort(model.begin(), model.end());
          if (option != RankedSubdocuments) {
            std::vector<std::pair<uint32_t, double>> best;
            for (const auto& e : model)
              if (best.empty() || best.back().first / 3 != e.first / 3)
                best.push_back(e);
              else if (e.second > best.back().second)
                best.back() = e;
            model = best;
          }
          if (option != UnrankedBestPerDocument)
            std::stable_sort(model.begin(), model.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
          std::vector<uint32_t> want;
          for (const auto& e : model) want.push_back(e.first);
          ASSERT_EQ(Order(list), want) << size << " entries, " << distinct << " scores, option " << option
                                       << (nan ? ", a NaN" : "");
        }
}

}  // namespace

// Adds as a model sums them: per subdocument (the low 28 bits) the first add's key and
// document and the increments summed in the order they came, listed only while the working set
// has room; finished, the entries in subdocument order. Dense, sparse and high numbers, repeated
// subdocuments, zero increments and squares alone, a full working set, a list filled while
// another fills (each its own), and lists one after another (nothing of the last one kept).
TEST(QueryResults, FilledListsMatchAModelOfTheAddsInOrder) {
  struct Model {
    std::vector<uint32_t> order;  // subdocuments as first listed
    std::map<uint32_t, QueryResultEntry> entries;
  };
  struct Fill {
    QueryResultList list;
    Model model;
    int32_t w;
    Fill(int32_t ws) : list(nullptr, ws), w(ws) {}
    void Add(uint32_t key, double increment, double squares, int32_t document) {
      const uint32_t subdoc = key & kSubdocNumberMask;
      auto it = model.entries.find(subdoc);
      int expect = 0;
      if (it != model.entries.end()) {
        it->second.score += increment;
        it->second.squares += squares;
        expect = w > 0 && static_cast<int32_t>(model.entries.size()) >= w;
      } else if (increment != 0.0 && (w <= 0 || static_cast<int32_t>(model.entries.size()) < w)) {
        model.entries[subdoc] = {key, document, increment, squares};
        model.order.push_back(subdoc);
      } else {
        expect = w > 0 && static_cast<int32_t>(model.entries.size()) >= w;
      }
      ASSERT_EQ(list.Add(key, increment, w, squares, document), expect) << key;
    }
    void Squares(uint32_t key, double squares) {
      auto it = model.entries.find(key & kSubdocNumberMask);
      if (it != model.entries.end()) it->second.squares += squares;
      list.AddSquares(key, squares);
    }
    void Check(const std::string& what) {
      ASSERT_EQ(list.EntryCount(), static_cast<int32_t>(model.entries.size())) << what;
      for (const auto& [subdoc, e] : model.entries) {
        const QueryResultEntry* got = list.Find(subdoc | 0xF0000000u);
        ASSERT_NE(got, nullptr) << what << ": " << subdoc;
        // Bit-equal: the same sums in the same order.
        ASSERT_EQ(got->score, e.score) << what << ": " << subdoc;
        ASSERT_EQ(got->squares, e.squares) << what << ": " << subdoc;
      }
      list.Finish(1.0, nullptr, UnsortedSubdocuments, 0, 0.0);
      ASSERT_EQ(list.Length(), static_cast<int32_t>(model.entries.size())) << what;
      int32_t i = 0;
      for (const auto& [subdoc, e] : model.entries) {
        const QueryResultEntry& got = list.Entry(i++);
        ASSERT_EQ(got.key, e.key) << what << ": " << subdoc;
        ASSERT_EQ(got.document, e.document) << what << ": " << subdoc;
        ASSERT_EQ(got.score, e.score) << what << ": " << subdoc;
        ASSERT_EQ(got.squares, e.squares) << what << ": " << subdoc;
      }
      ASSERT_EQ(list.Find(model.entries.empty() ? 1u : model.entries.begin()->first)->score,
                model.entries.empty() ? 0.0 : model.entries.begin()->second.score)
          << what;
    }
  };
  std::mt19937 random(7);
  struct Spread {
    const char* name;
    uint32_t base, range;
  } spreads[] = {{"dense", 0, 0}, {"sparse", 0, kSubdocNumberMask}, {"high", (1u << 27) + 77, 0}};
  for (size_t size : {1u, 40u, 300u, 3000u})
    for (const Spread& spread : spreads)
      for (int32_t w : {0, 1, static_cast<int32_t>(size / 2)}) {
        const std::string what = std::string(spread.name) + " " + std::to_string(size) + " w " + std::to_string(w);
        const uint32_t range = spread.range ? spread.range : static_cast<uint32_t>(3 * size + 1);
        auto key = [&] { return ((random() % 16) << 28) | (spread.base + random() % range); };
        Fill fill(w);
        std::vector<uint32_t> keys;
        for (size_t i = 0; i < 3 * size; ++i) {
          // Repeats of earlier keys, as several terms of one query add to one subdocument.
          const uint32_t k = keys.empty() || random() % 3 ? key() : keys[random() % keys.size()];
          keys.push_back(k);
          const int kind = static_cast<int>(random() % 10);
          const double increment = kind == 0 ? 0.0 : static_cast<double>(static_cast<int>(random() % 2001) - 1000) / 7.0;
          fill.Add(k, increment, kind == 1 ? 0.25 * (random() % 5) : 0.0, static_cast<int32_t>(random() % 100) - 1);
          if (kind == 2) fill.Squares(keys[random() % keys.size()], 0.5);
        }
        if (size == 40 && w == 0) {
          // Another list while this one fills.
          Fill other(0);
          for (int i = 0; i < 200; ++i) other.Add(key(), 1.0 + i, 0.0, i);
          other.Check(what + ", the other list");
        }
        fill.Check(what);
      }
  // An empty list between others.
  Fill empty(0);
  empty.Add(5, 0.0, 0.0, 1);
  ASSERT_EQ(empty.list.Find(5), nullptr);
  empty.list.Finish(1.0, nullptr, UnsortedSubdocuments, 0, 0.0);
  EXPECT_EQ(empty.list.Length(), 0);
}
