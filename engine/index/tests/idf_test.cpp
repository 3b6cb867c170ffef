// Computing the index: scripted subdocuments and term caches through the real frequency
// sorter, drained into recording statistics; subterm admission, null elements, document
// numbering, record words, the choice between the forms and the progress hook.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "index/eltstats.h"
#include "index/idf.h"
#include "stores.h"

using namespace orvane;
using namespace orvane::testing;

namespace {

struct ScriptTerm {
  int32_t element;
  int32_t count;
  double weight;
  std::vector<IndexSubterm> subterms;
};

class ListSubterms : public IndexSubterms {
 public:
  explicit ListSubterms(std::vector<IndexSubterm> v) : v_(std::move(v)) {}
  bool Next(IndexSubterm* s) override {
    if (i_ >= v_.size()) return false;
    *s = v_[i_++];
    return true;
  }

 private:
  std::vector<IndexSubterm> v_;
  size_t i_ = 0;
};

class Term1 : public IndexingTerm {
 public:
  explicit Term1(const ScriptTerm& t) : t_(t) {}
  IndexSubterms* NewSubterms(int32_t, int32_t, int32_t* element) override {
    *element = t_.element;
    return new ListSubterms(t_.subterms);
  }
  int32_t Occurrences() override { return t_.count; }
  double Weight() override { return t_.weight; }

 private:
  ScriptTerm t_;
};

class Terms : public IndexTermIterator {
 public:
  explicit Terms(const std::vector<ScriptTerm>& v) : v_(v) {}
  bool Next(IndexingTerm** t) override {
    if (i_ >= v_.size()) return false;
    *t = new Term1(v_[i_++]);
    return true;
  }

 private:
  const std::vector<ScriptTerm>& v_;
  size_t i_ = 0;
};

struct ScriptSubdoc {
  int32_t document;
  std::vector<ScriptTerm> terms;
};

class Subdoc : public IndexSubdoc {
 public:
  explicit Subdoc(const ScriptSubdoc& s) : s_(s) {}
  IndexTermIterator* NewTermIterator(int32_t) override { return new Terms(s_.terms); }
  void GetSummary(uint32_t summary[3]) override {
    for (uint32_t i = 0; i < 3; ++i) summary[i] = static_cast<uint32_t>(s_.document) * 10 + i;
  }
  const ScriptSubdoc& s_;
};

class Subdocs : public IndexSubdocIterator {
 public:
  explicit Subdocs(const std::vector<ScriptSubdoc>& v) : v_(v) {}
  bool Next(IndexSubdoc** s) override {
    if (stopped || i_ >= v_.size()) return false;
    *s = new Subdoc(v_[i_++]);
    return true;
  }
  void Stop() override { stopped = true; }
  bool stopped = false;

 private:
  const std::vector<ScriptSubdoc>& v_;
  size_t i_ = 0;
};

class Records : public SubdocRecords {
 public:
  std::map<int32_t, std::array<int32_t, kWords>> records;
  int32_t* SubdocRecord(IndexSubdoc* subdoc, int32_t* document) override {
    *document = static_cast<Subdoc*>(subdoc)->s_.document;
    return records[*document].data();
  }
  int32_t* DocumentRecord(int32_t document) override { return records[document].data(); }
};

// Items, with element -1 marking a document end.
class Cache : public IndexingTermCache, public TermCacheIterator {
 public:
  std::vector<TermCacheItem> items;
  size_t at = 0;
  TermCacheIterator* NewIterator(int32_t) override {
    at = 0;
    struct Forward : TermCacheIterator {
      Cache* c;
      int Next(TermCacheItem* i) override { return c->Next(i); }
    };
    auto* f = new Forward;
    f->c = this;
    return f;
  }
  int Next(TermCacheItem* item) override {
    if (at >= items.size()) return kEnd;
    *item = items[at++];
    return item->element == 0xFFFFFFFFu ? kDocumentEnd : kItem;
  }
  void Item(uint32_t element, int32_t count, int32_t weight) { items.push_back({element, {0, 0}, count, weight}); }
  void End() { items.push_back({0xFFFFFFFFu, {0, 0}, 0, 0}); }
};

class Store : public IndexTermStore {
 public:
  int test = 1;
  std::map<uint32_t, std::vector<int32_t>> expansions;
  std::vector<int32_t> kinds;
  int corpusCollects = 0, collects = 0;
  Cache* fill = nullptr;
  int TermCacheTest() override { return test; }
  IndexSubterms* NewItemSubterms(const TermCacheItem& item, int32_t parseKind) override {
    kinds.push_back(parseKind);
    std::vector<IndexSubterm> v;
    for (int32_t e : expansions[item.element & kElementMask]) v.push_back({e, 99, 9.0, 0});
    return new ListSubterms(v);
  }
  void CollectCorpusTermStatistics(IndexDocumentSet*, IndexingTermCache*, SubdocRecords*, int32_t) override {
    ++corpusCollects;
    fill->Item(42, 1, 256);
    fill->End();
  }
  void CollectTermStatistics(IndexSubdocIterator*, IndexingTermCache*, SubdocRecords*, int32_t) override {
    ++collects;
    fill->Item(43, 1, 256);
    fill->End();
  }
};

class Recorder : public EltStatistics {
 public:
  Recorder(LRUCache* lru, OSFile* file) : EltStatistics(lru, kPage, file, nullptr, nullptr, nullptr, nullptr) {}
  void PostingCallback(int32_t element, const uint32_t* word, int32_t weight) override {
    got.emplace_back(element, static_cast<int32_t>(*word & kDocumentMask), static_cast<int32_t>(*word >> 28) + 1,
                     weight);
  }
  // element, document, frequency, weight word
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> got;
};

struct Build {
  Stores stores;
  std::unique_ptr<OSFile> stt = stores.Create("r.stt");
  std::unique_ptr<OSFile> tfq = stores.Create("s.tfq");
  Recorder recorder{&stores.lru, stt.get()};
  TermFrequencies freqs{4, kPage, tfq.get(), &recorder, 32, 0, TermFrequencies::kPFQ};
  Records records;
  Store terms;
  Cache cache;
  Build() { terms.fill = &cache; }
  std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> Drain() {
    EXPECT_EQ(freqs.DrainPostings(), 1);
    return recorder.got;
  }
};

using P = std::tuple<int32_t, int32_t, int32_t, int32_t>;

std::vector<ScriptSubdoc> TwoDocuments() {
  return {
      {0,
       {{5, 3, 1.0, {{20, 1, 1.0, 5}, {21, 1, 1.0, 6}, {22, 2, 1.0, 1}}},
        {-1, 4, 1.0, {{23, 1, 1.0, 0}}},
        {5, 1, 1.0, {}}}},
      {1, {{7, 2, 2.0, {}}}},
  };
}

TEST(ComputeIndex, DirectFormAdmitsSubtermsByTheParseFlags) {
  struct Case {
    int32_t flags;
    std::vector<int32_t> admitted;  // subterm elements of document 0 that reach the sorter
  } cases[] = {{0, {22, 23}}, {0x20, {20, 22, 23}}, {0x40, {21, 22, 23}}, {0x60, {20, 21, 22, 23}}};
  for (const Case& c : cases) {
    Build b;
    auto docs = TwoDocuments();
    Subdocs it(docs);
    IndexOptions options;
    options.parseFlags = c.flags;
    IDF::ComputeIndex(&it, &b.records, &b.terms, &b.freqs, options);
    std::vector<P> want = {{5, 0, 4, 256}};
    for (int32_t e : c.admitted) want.push_back({e, 0, e == 22 ? 2 : 1, 256});
    want.push_back({7, 1, 2, 512});
    std::sort(want.begin(), want.end());
    EXPECT_EQ(b.Drain(), want) << "flags " << c.flags;
  }
}

TEST(ComputeIndex, DirectFormFillsTheDocumentRecords) {
  for (int32_t unique : {0, 1}) {
    Build b;
    auto docs = TwoDocuments();
    Subdocs it(docs);
    b.records.records[0][2] = 1234;  // left over: the walk starts the total afresh
    IndexOptions options;
    options.parseFlags = 0x60;
    options.uniqueTermCount = unique;
    IDF::ComputeIndex(&it, &b.records, &b.terms, &b.freqs, options);
    const auto& r0 = b.records.records[0];
    EXPECT_EQ(r0[0], 4);                   // element 5: 3 + 1
    EXPECT_EQ(r0[2], unique ? 5 : 4);      // the null element's 4 occurrences are not counted
    EXPECT_EQ(r0[3], 0);
    EXPECT_EQ(r0[4], 1);
    EXPECT_EQ(r0[5], 2);
    const auto& r1 = b.records.records[1];
    EXPECT_EQ(r1[0], 2);
    EXPECT_EQ(r1[2], unique ? 1 : 2);
    EXPECT_EQ(r1[3], 10);
    EXPECT_EQ(b.recorder.DocumentCount(), 2);
  }
}

TEST(ComputeIndex, TermCacheFormNumbersEveryDocumentFromZero) {
  for (int32_t coefficient : {0, 1}) {
    Build b;
    b.terms.expansions[1] = {30, 31};
    b.terms.expansions[2] = {32};
    b.cache.Item(1, 2, 512);
    b.cache.End();
    b.cache.End();  // a document without items
    b.cache.Item(2 | TermCacheItem::kNoSubterms, 3, 256);
    b.cache.Item(4, 1, 128);
    b.cache.End();
    IndexOptions options;
    options.parseKind = 2;
    options.subtermCoefficient = coefficient;
    IDF::ComputeIndex(&b.records, &b.terms, &b.cache, &b.freqs, options);
    int32_t w = coefficient ? 512 : 256;
    std::vector<P> want = {{1, 0, 2, 512}, {2, 2, 3, 256}, {4, 2, 1, 128}, {30, 0, 2, w}, {31, 0, 2, w}};
    EXPECT_EQ(b.Drain(), want);
    EXPECT_EQ(b.terms.kinds, (std::vector<int32_t>{2, 2}));  // expanded once per item without bit 30
    ASSERT_EQ(b.records.records.size(), 3u);               // none beyond the last document
    EXPECT_EQ(b.records.records[0][2], 2);
    EXPECT_EQ(b.records.records[1][2], 0);
    EXPECT_EQ(b.records.records[2][2], 4);
    EXPECT_EQ(b.records.records[2][0], 3);
  }
}

// An incremental build's cache holds the new documents, numbered on from the database's.
TEST(ComputeIndex, TermCacheFormNumbersFromTheFirstDocumentGiven) {
  Build b;
  b.cache.Item(1 | TermCacheItem::kNoSubterms, 1, 256);
  b.cache.End();
  b.cache.Item(4 | TermCacheItem::kNoSubterms, 2, 256);
  b.cache.End();
  IndexOptions options;
  options.firstDocument = 5;
  IDF::ComputeIndex(&b.records, &b.terms, &b.cache, &b.freqs, options);
  EXPECT_EQ(b.Drain(), (std::vector<P>{{1, 5, 1, 256}, {4, 6, 2, 256}}));
  ASSERT_EQ(b.records.records.size(), 2u);
  EXPECT_EQ(b.records.records.begin()->first, 5);
}

TEST(ComputeIndex, CollectsIntoTheTermCacheOnlyWhenTheStoreAsks) {
  struct Case {
    int32_t parseKind;
    int test;
    bool viaCache;
  } cases[] = {{2, 0, true}, {3, 0, true}, {1, 0, false}, {0, 0, false}, {2, 1, false}};
  for (const Case& c : cases) {
    for (bool fromSet : {false, true}) {
      Build b;
      b.terms.test = c.test;
      auto docs = TwoDocuments();
      IndexOptions options;
      options.parseKind = c.parseKind;
      if (fromSet) {
        struct DocSet : IndexDocumentSet {
          std::vector<ScriptSubdoc>* docs;
          IndexSubdocIterator* NewSubdocIterator(int32_t) override { return new Subdocs(*docs); }
        } set;
        set.docs = &docs;
        IDF::ComputeIndex(&set, &b.records, &b.terms, &b.cache, &b.freqs, options);
        EXPECT_EQ(b.terms.corpusCollects, c.viaCache ? 1 : 0);
        EXPECT_EQ(b.terms.collects, 0);
      } else {
        Subdocs it(docs);
        IDF::ComputeIndex(&it, &b.records, &b.terms, &b.cache, &b.freqs, options);
        EXPECT_EQ(b.terms.collects, c.viaCache ? 1 : 0);
      }
      auto got = b.Drain();
      ASSERT_FALSE(got.empty());
      int32_t first = std::get<0>(got[0]);
      EXPECT_EQ(first == 42 || first == 43, c.viaCache) << "kind " << c.parseKind << " test " << c.test;
    }
  }
}

struct HookScript {
  int calls = 0;
  int stopAt = 0;
  static int Call(void*, void* argument) {
    auto* h = static_cast<HookScript*>(argument);
    ++h->calls;
    return h->calls == h->stopAt ? 0 : 1;
  }
};

TEST(ComputeIndex, ProgressHookCanEndTheWalk) {
  SubdocHook saved = gSubdocProgress;
  HookScript script;
  script.stopAt = 2;
  gSubdocProgress = {HookScript::Call, &script, 2};
  {
    Build b;
    std::vector<ScriptSubdoc> docs;
    for (int32_t d = 0; d < 7; ++d) docs.push_back({d, {{d + 1, 1, 1.0, {}}}});
    Subdocs it(docs);
    IDF::ComputeIndex(&it, &b.records, &b.terms, &b.freqs, IndexOptions{});
    EXPECT_TRUE(it.stopped);
    EXPECT_EQ(script.calls, 2);
    EXPECT_EQ(b.Drain().size(), 4u);  // the documents so far stay recorded
  }
  script = HookScript{};
  script.stopAt = 1;
  gSubdocProgress = {HookScript::Call, &script, 1};
  {
    Build b;
    for (uint32_t d = 0; d < 3; ++d) {
      b.cache.Item(d + 1, 1, 256);
      b.cache.End();
    }
    IDF::ComputeIndex(&b.records, &b.terms, &b.cache, &b.freqs, IndexOptions{});
    EXPECT_EQ(script.calls, 1);
    EXPECT_EQ(b.Drain(), (std::vector<P>{{1, 0, 1, 256}}));
  }
  gSubdocProgress = saved;
}

}  // namespace
