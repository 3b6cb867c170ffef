// The index compiler's posting step against scripted statistics and a recording sink: IDF
// weights, term changes on the 29-bit identifier, pending frequencies merged into inline,
// grown and new lists, and postings that must not reach another term's list.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "index/idxcomp.h"

using namespace orvane;

namespace {

// Scripted statistics for the compiler under test. Find and Record both key on the low 29 bits of
// the identifier, so a test writes plain small numbers into records whatever flag bits the posted
// key carries.
class Table : public CompilerStatistics {
 public:
  std::map<uint32_t, TermStatRecord> records;
  int32_t kind = 0;
  // Negative means there is no counter: CountedDocuments then returns false and leaves its output
  // untouched, so documentCount is what remains for N.
  double counted = -1;
  CompilerStatistics* second = nullptr;
  // Counts Find alone, not Record, so a test can tell whether a posting caused a fresh lookup.
  int finds = 0;

  // The pointer leads into a std::map, whose nodes stay put, so it remains valid while other terms
  // are inserted.
  TermStatRecord* Find(const uint32_t* term) override {
    ++finds;
    auto it = records.find(*term & 0x1FFFFFFFu);
    return it == records.end() ? nullptr : &it->second;
  }
  // An existing record is returned whatever make says. Otherwise a nonzero make inserts frequency
  // 0 with handle -1, the mark for a term that has no list yet.
  TermStatRecord* Record(const uint32_t* term, int make) override {
    uint32_t k = *term & 0x1FFFFFFFu;
    auto it = records.find(k);
    if (it != records.end()) return &it->second;
    return make ? &(records[k] = {0, -1}) : nullptr;
  }
  bool CountedDocuments(double* n) override {
    if (counted < 0) return false;
    *n = counted;
    return true;
  }
  int32_t StorageKind() override { return kind; }
  CompilerStatistics* Second() override { return second; }
};

// One logged sink call. The meaning of a and b depends on op, and for "inline" both are 0 because
// the data word is already in handle.
struct Call {
  std::string op;
  int32_t handle;
  int32_t a;  // data word, or old frequency
  int32_t b;  // frequency, or added
  double weight;
};

class Sink : public PostingSink {
 public:
  std::vector<Call> calls;
  int32_t nextList = 100;
  // Only logs: the handle keeps its value, so later appends are expected under the same number.
  void Grow(int32_t* handle, int32_t oldFrequency, int32_t added, TermStatRecord*) override {
    calls.push_back({"grow", *handle, oldFrequency, added, 0});
  }
  // Handle -1 asks for a new list. The number is written back through the pointer before logging,
  // so the log shows the list the posting went into, 100 for the first new one.
  void Append(const void* data, int32_t, double weight, int32_t* handle, int32_t frequency) override {
    if (*handle == -1) *handle = nextList++;
    calls.push_back({"append", *handle, *static_cast<const int32_t*>(data), frequency, weight});
  }
  // An inline posting has no list: its data word takes the place of the handle.
  void Inline(int32_t* handle, const void* data, int32_t, double weight) override {
    *handle = *static_cast<const int32_t*>(data);
    calls.push_back({"inline", *handle, 0, 0, weight});
  }
};

class Compiler : public IndexCompiler {
 public:
  Compiler(Table* t, Sink* s, int weighting) : IndexCompiler(t, s, weighting) {}
  // Term to own word: kPending marks a count not yet merged, and the remaining bits hold that
  // count.
  std::map<uint32_t, uint32_t> own;
  std::vector<uint32_t> closed;
  bool counts = false;

 protected:
  uint32_t* OwnRecord(const uint32_t* term, int) override {
    auto it = own.find(*term & 0x1FFFFFFFu);
    return it == own.end() ? nullptr : &it->second;
  }
  // Logs the key unmasked, so a test sees its flag bits too.
  bool CountsDocuments(const uint32_t* key) override {
    closed.push_back(*key);
    return counts;
  }
};

// table and sink must be declared before compiler, which is built from their addresses.
struct Fixture {
  Table table;
  Sink sink;
  Compiler compiler{&table, &sink, 1};
  void Post(uint32_t key, int32_t document) { compiler.AddPosting(&key, &document, 4); }
};

TEST(IndexCompiler, WeightIsInverseDocumentFrequencyOfTheTable) {
  struct Case {
    int32_t df;
    int32_t documents;
    double counted;
    double weight;
  } cases[] = {
      {10, 1000, -1, std::log(100.0) + 1.0},
      {0, 1000, -1, 0.0},
      {1000, 1000, -1, 1.0},
      {10, 3, 1000, std::log(100.0) + 1.0},  // a counter's N wins over the count
  };
  // Each case needs a fresh fixture, because a compiler keeps its current term from one posting to
  // the next. The first row gives ln(1000/10) + 1, about 5.605, and a frequency of 0 gives weight
  // 0 instead of a division by zero.
  for (const Case& c : cases) {
    Fixture f;
    f.table.documentCount = c.documents;
    f.table.counted = c.counted;
    f.table.records[7] = {c.df, 50};
    f.compiler.own[7] = 0;
    f.Post(7, 3);
    ASSERT_EQ(f.sink.calls.size(), 1u);
    EXPECT_EQ(f.sink.calls[0].op, "append");
    EXPECT_NEAR(f.sink.calls[0].weight, c.weight, 1e-12) << "df " << c.df;
    EXPECT_EQ(f.sink.calls[0].handle, 50);
  }
  Fixture f;
  f.table.documentCount = 1000;
  f.table.records[7] = {10, 50};
  f.compiler.own[7] = 0;
  f.Post(7, 3);
  EXPECT_NEAR(f.compiler.CurrentWeight(), 5.605170185988091, 1e-12);
}

TEST(IndexCompiler, WeightingOffKeepsTheWeight) {
  Fixture f;
  Compiler plain{&f.table, &f.sink, 0};
  f.table.documentCount = 1000;
  f.table.records[7] = {10, 50};
  plain.own[7] = 0;
  uint32_t k = 7;
  int32_t d = 1;
  plain.AddPosting(&k, &d, 4);
  EXPECT_EQ(f.sink.calls.at(0).weight, 1.0);
}

// 5 | 0xE0000000 is 0xE0000005, and masking with 0x1FFFFFFF gives 5 again. The second posting is
// therefore no term change and must not look the term up a second time.
TEST(IndexCompiler, KeysDifferingInTheFlagBitsShareOneList) {
  Fixture f;
  f.table.documentCount = 10;
  f.table.records[5] = {2, 60};
  f.compiler.own[5] = 0;
  f.Post(5, 1);
  f.Post(5 | 0xE0000000u, 2);
  EXPECT_EQ(f.table.finds, 1);
  ASSERT_EQ(f.sink.calls.size(), 2u);
  EXPECT_EQ(f.sink.calls[1].handle, 60);
  EXPECT_EQ(f.sink.calls[1].a, 2);
}

TEST(IndexCompiler, PendingFrequenciesJoinTheStatistics) {
  // An inline posting moves into a new list ahead of the new ones.
  {
    Fixture f;
    f.table.kind = 4;
    f.table.documentCount = 8;
    // Frequency 1 with this kind means the handle is the posting itself, 0x2A, and no list number.
    // With 2 pending the frequency becomes 3, so the posting must move to a list.
    f.table.records[3] = {1, 0x0000002A};
    f.compiler.own[3] = IndexCompiler::kPending | 2;
    f.Post(3, 5);
    f.Post(3, 6);
    ASSERT_EQ(f.sink.calls.size(), 3u);
    EXPECT_EQ(f.sink.calls[0].a, 0x2A);
    EXPECT_EQ(f.sink.calls[0].b, 3);
    EXPECT_EQ(f.sink.calls[1].a, 5);
    EXPECT_EQ(f.sink.calls[2].a, 6);
    EXPECT_EQ(f.sink.calls[2].handle, f.sink.calls[0].handle);
    EXPECT_EQ(f.table.records[3].frequency, 3);
    EXPECT_EQ(f.table.records[3].handle, 100);
    // Merging clears the flag but keeps the count, so the same 2 cannot be added twice.
    EXPECT_EQ(f.compiler.own[3], 2u);
    EXPECT_NEAR(f.sink.calls[1].weight, std::log(8.0 / 3.0) + 1.0, 1e-12);
  }
  // A list grows by the pending count.
  {
    Fixture f;
    f.table.documentCount = 8;
    f.table.records[3] = {5, 70};
    f.compiler.own[3] = IndexCompiler::kPending | 2;
    f.Post(3, 5);
    ASSERT_EQ(f.sink.calls.size(), 2u);
    EXPECT_EQ(f.sink.calls[0].op, "grow");
    EXPECT_EQ(f.sink.calls[0].a, 5);
    EXPECT_EQ(f.sink.calls[0].b, 2);
    EXPECT_EQ(f.sink.calls[1].b, 7);
  }
  // A new term's only posting stays inline; a stray further posting goes nowhere.
  {
    Fixture f;
    f.table.kind = 4;
    f.table.documentCount = 8;
    f.table.records[1] = {2, 80};
    f.table.records[3] = {0, -1};
    f.compiler.own[1] = 0;
    f.compiler.own[3] = IndexCompiler::kPending | 1;
    // Posting term 1 first makes list 80 the current one. Document 10 would land there if the
    // inline term left the earlier handle in use.
    f.Post(1, 4);
    f.Post(3, 9);
    f.Post(3, 10);
    ASSERT_EQ(f.sink.calls.size(), 2u);
    EXPECT_EQ(f.sink.calls[1].op, "inline");
    EXPECT_EQ(f.table.records[3].handle, 9);
    EXPECT_EQ(f.table.records[3].frequency, 1);
  }
}

// Term 2 has statistics and list 90 but no own record. Its two postings must reach neither list 90
// nor list 80, which the term before it used.
TEST(IndexCompiler, TermsWithoutOwnRecordPostNothing) {
  Fixture f;
  f.table.records[1] = {2, 80};
  f.table.records[2] = {2, 90};
  f.compiler.own[1] = 0;
  f.Post(1, 4);
  f.Post(2, 5);
  f.Post(2, 6);
  ASSERT_EQ(f.sink.calls.size(), 1u);
  EXPECT_EQ(f.sink.calls[0].handle, 80);
}

TEST(IndexCompiler, NewListHandleIsStoredInTheRecord) {
  Fixture f;
  f.table.records[4] = {2, -1};
  f.compiler.own[4] = 0;
  f.Post(4, 1);
  EXPECT_EQ(f.table.records[4].handle, 100);
}

TEST(IndexCompiler, WeightsComeFromTheSecondStatistics) {
  Fixture f;
  Table other;
  other.records[6] = {10, 0};
  f.table.second = &other;
  // other is given no document count, so N = 1000 comes from the first table while the frequency
  // 10 comes from the second. The local frequency of 500 would give ln 2 + 1 instead.
  f.table.documentCount = 1000;
  f.table.records[6] = {500, 40};
  f.compiler.own[6] = 0;
  f.Post(6, 1);
  EXPECT_NEAR(f.sink.calls.at(0).weight, std::log(100.0) + 1.0, 1e-12);
  // The table named as its own second is local.
  Fixture g;
  g.table.second = &g.table;
  g.table.documentCount = 1000;
  g.table.records[6] = {500, 40};
  g.compiler.own[6] = 0;
  g.Post(6, 1);
  EXPECT_NEAR(g.sink.calls.at(0).weight, std::log(2.0) + 1.0, 1e-12);
}

TEST(IndexCompiler, ClosingATermCanBringTheDocumentCountUp) {
  Fixture f;
  f.compiler.counts = true;
  // When CountsDocuments agrees, the two counts are added into the table: 40 + 2 = 42.
  f.compiler.SetCounts(40, 2);
  f.table.records[1] = {2, 10};
  f.compiler.own[1] = 0;
  f.Post(1, 1);
  EXPECT_EQ(f.table.documentCount, 42);
  ASSERT_EQ(f.compiler.closed.size(), 1u);
  // Before the first posting no term is current, so the key handed to the closing step is all
  // ones.
  EXPECT_EQ(f.compiler.closed[0], 0xFFFFFFFFu);
}

}  // namespace
