// The corpus table over fake corpora: shared opens counted per canonical database, private
// opens, forced closes, corpus lists that close the table to other names, and the trace.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/corpusif.h"
#include "corpus/corptbl.h"
#include "ovkit/msgreg.h"

using namespace orvane;

namespace {

int gLiveCorpora = 0;

// Says in the trace stream when it goes, so that a trace shows when the table destroys it.
class FakeCorpus : public CorpusInterface {
 public:
  explicit FakeCorpus(std::string name) : name(std::move(name)) { ++gLiveCorpora; }
  ~FakeCorpus() override {
    --gLiveCorpora;
    *Tracer::traceStream << "destroyed " << name << '\n';
  }
  std::string name;
};

// Names resolve without case to "db" and their first letter; "x..." names resolve to nothing.
class FakeTable : public CorpusTable {
 public:
  using CorpusTable::CorpusTable;
  ~FakeTable() override { CloseAll(); }

  const char* ResolveName(const char* name) override {
    if (!name || !*name || name[0] == 'x') return nullptr;
    resolved_ = std::string("db") + static_cast<char>(name[0] | 0x20);
    return resolved_.c_str();
  }
  CorpusInterface* OpenCorpus(const char* canonical, int32_t) override {
    opened.push_back(canonical);
    if (failing.count(canonical)) return nullptr;
    // A database that needs another one opens it through the same table while it opens.
    if (std::string(canonical) == "dbn") nested = Open("m", 1, 0);
    return new FakeCorpus(canonical);
  }

  std::vector<std::string> opened;
  std::set<std::string> failing;
  CorpusInterface* nested = nullptr;

 private:
  std::string resolved_;
};

class CorpusTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLiveCorpora = 0;
    saved_ = Tracer::traceStream;
    Tracer::traceStream = &trace;
    module_ = Tracer::FindModule("CORPTBL");
    ASSERT_NE(module_, nullptr);
    module_->localMode = 0x70;
  }
  void TearDown() override {
    module_->localMode = 0;
    Tracer::traceStream = saved_;
  }

  std::ostringstream trace;

 private:
  std::ostream* saved_ = nullptr;
  Tracer* module_ = nullptr;
};

TEST_F(CorpusTableTest, SharedOpensShareOneCorpusUntilTheLastClose) {
  {
    FakeTable table;
    CorpusInterface* first = table.Open("alpha", 1, 0);
    CorpusInterface* second = table.Open("Another", 1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(table.opened, std::vector<std::string>{"dba"});
    table.Close("alpha", 0);
    EXPECT_EQ(gLiveCorpora, 1);
    EXPECT_EQ(table.Find("a"), first);
    table.Close("Another", 0);
    EXPECT_EQ(gLiveCorpora, 0);
    EXPECT_EQ(table.Find("a"), nullptr);
    // A close of a database that is no longer open changes nothing.
    table.Close("alpha", 0);
  }
  EXPECT_EQ(trace.str(),
            "CorpusTable::Open : resolved to dba\n"
            "CorpusTable::Open : resolved to dba\n"
            "CorpusTable::Close : name = alpha\n"
            "CorpusTable::Find : resolved to dba\n"
            "CorpusTable::Close : name = Another\n"
            "destroyed dba\n"
            "CorpusTable::Find : resolved to dba\n"
            "CorpusTable::Close : name = alpha\n");
}

TEST_F(CorpusTableTest, ForcedCloseAndPrivateOpens) {
  FakeTable table;
  CorpusInterface* shared = table.Open("b", 1, 0);
  CorpusInterface* mine = table.Open("b", 0, 0);
  ASSERT_NE(mine, nullptr);
  EXPECT_NE(mine, shared);
  EXPECT_EQ(table.Find("b"), shared);
  delete mine;  // a private corpus is the caller's
  // The private open did not count: one close ends the shared corpus.
  table.Close("b", 0);
  EXPECT_EQ(gLiveCorpora, 0);
  EXPECT_EQ(table.Find("b"), nullptr);

  for (int i = 0; i < 3; ++i) shared = table.Open("b", 1, 0);
  table.Close("b", 1);
  EXPECT_EQ(gLiveCorpora, 0);
  EXPECT_EQ(table.Find("b"), nullptr);
  // After the forced close the count starts again from nothing.
  EXPECT_NE(table.Open("b", 1, 0), nullptr);
  table.Close("b", 0);
  EXPECT_EQ(gLiveCorpora, 0);
}

TEST_F(CorpusTableTest, NamesThatDoNotResolveAndFailedOpens) {
  FakeTable table;
  EXPECT_EQ(table.Open("xyz", 1, 0), nullptr);
  EXPECT_EQ(table.Find("xyz"), nullptr);
  table.Close("xyz", 1);
  EXPECT_TRUE(table.opened.empty());

  table.failing.insert("dbf");
  EXPECT_EQ(table.Open("f", 1, 0), nullptr);
  EXPECT_EQ(table.Find("f"), nullptr);
  table.Close("f", 0);
  // The failed open left the entry closed, so the next open tries again.
  table.failing.clear();
  EXPECT_NE(table.Open("f", 1, 0), nullptr);
  EXPECT_EQ(table.opened.size(), 2u);
  EXPECT_EQ(trace.str().find("CorpusTable::Open : database not found\n"), 0u);
  EXPECT_NE(trace.str().find("CorpusTable::Find : database not found\n"), std::string::npos);
}

TEST_F(CorpusTableTest, CorpusListClosesTheTableToOtherNames) {
  FakeTable table;
  const char* const list[] = {"a", "B", nullptr};
  table.InternCorpusList(list);
  EXPECT_NE(table.Lookup("dba", 0), nullptr);
  EXPECT_NE(table.Lookup("dbb", 0), nullptr);

  EXPECT_NE(table.Open("b", 1, 0), nullptr);
  EXPECT_EQ(table.Open("c", 1, 0), nullptr);
  EXPECT_EQ(table.Open("c", 0, 0), nullptr);
  EXPECT_EQ(table.Find("c"), nullptr);
  EXPECT_EQ(table.Lookup("dbc", 0), nullptr);
  EXPECT_EQ(table.opened, std::vector<std::string>{"dbb"});

  // An empty list closes the table as well; a null list does not.
  FakeTable open;
  open.InternCorpusList(nullptr);
  EXPECT_NE(open.Open("c", 1, 0), nullptr);
  const char* const none[] = {nullptr};
  open.InternCorpusList(none);
  EXPECT_EQ(open.Open("d", 1, 0), nullptr);
}

TEST_F(CorpusTableTest, UnresolvedNameInListRaisesNamingIt) {
  FakeTable table;
  const char* const list[] = {"a", "xgone", "b", nullptr};
  try {
    table.InternCorpusList(list);
    FAIL() << "no exception";
  } catch (const CorpusTable_InvalidDatabase& e) {
    EXPECT_STREQ(e.Reason(), "xgone");
  }
  EXPECT_NE(table.Lookup("dba", 0), nullptr);
  EXPECT_EQ(table.Lookup("dbb", 0), nullptr);
}

TEST_F(CorpusTableTest, ManyDatabasesAndNestedOpensKeepTheirEntries) {
  std::vector<CorpusInterface*> corpora;
  {
    FakeTable table;
    // Opening n enters m in the middle of the open; the entries move under it.
    CorpusInterface* n = table.Open("n", 1, 0);
    ASSERT_NE(n, nullptr);
    ASSERT_NE(table.nested, nullptr);
    EXPECT_EQ(table.Find("n"), n);
    EXPECT_EQ(table.Find("m"), table.nested);
    for (char c = 'a'; c <= 'l'; ++c) corpora.push_back(table.Open(std::string(1, c).c_str(), 1, 0));
    for (char c = 'a'; c <= 'l'; ++c) EXPECT_EQ(table.Find(std::string(1, c).c_str()), corpora[c - 'a']);
    EXPECT_EQ(gLiveCorpora, 14);
  }
  // The table destroys what is still open.
  EXPECT_EQ(gLiveCorpora, 0);
}

TEST(CorpusTableEntries, BuilderNameTableInitialiser) {
  AtomStack names(64, 4, 16, &InitNameEntry, 1);
  char* slot = names.Map("name", 0);
  int32_t words[3];
  std::memcpy(words, slot + 4, sizeof words);
  EXPECT_EQ(words[0], -1);
  EXPECT_EQ(words[1], 1);
  EXPECT_EQ(words[2], 0);
}

}  // namespace
