// Maintenance by document over a small database: the stale-document walk against a change
// list, the look-up of a document by its field value in a result list, and the deletion with
// its size taken off the total.
#include "lwdbbld/maintain.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <set>

#include "fixture.h"
#include "index/qrytimer.h"
#include "index/querydb.h"
#include "index/querywts.h"
#include "lwdbbld/logs.h"
#include "lwdbbld/runstate.h"
#include "lwdbbld/sizefiles.h"
#include "maintdb.h"
#include "ovkit/osfile.h"
#include "pel/testing.h"
#include "win32/filesystem.h"

using namespace lwdbbld;
using namespace orvane;

namespace {

// A file time a whole number of two-second steps after 2001-01-01.
constexpr uint64_t kBase = 126227808000000000ull;
// File times count units of 100 nanoseconds, so 20,000,000 of them are two seconds and At(10) lies
// 20 seconds after the base. The cast comes before the multiplication to keep the product in 64
// bits.
uint64_t At(int steps) { return kBase + uint64_t(steps) * 20000000ull; }

class Maintenance : public ::testing::Test {
 protected:
  // The collector is set for the whole process, so the earlier one is kept and put back in
  // TearDown, before collector_ is destroyed. Otherwise later deletions would call an object that
  // is gone.
  void SetUp() override { previous_ = SetFieldElementCollector(&collector_); }
  void TearDown() override { SetFieldElementCollector(previous_); }
  void Make(const std::vector<maintdb::Doc>& docs) { maintdb::Make(db_, &terms_, docs); }
  // Each call opens the database files anew and hands the corpus to the caller, so changes made
  // through one corpus have to be saved before another can be expected to show them.
  std::unique_ptr<DatabaseCorpus> Open() { return std::unique_ptr<DatabaseCorpus>(policy_.OpenCorpus(db_.c_str(), 1)); }
  // Walks the documents that are still linked and returns their URLs as a set, so the order of the
  // walk does not matter. FieldTextOf gives the URL without the line feed that Make stores behind
  // it.
  std::set<std::string> LiveUrls() {
    auto corpus = Open();
    std::set<std::string> urls;
    int32_t index = 0;
    corpus->FirstDocumentIndex(&index);
    // Two limits end the walk: a negative index means there is no further document, and the
    // document count keeps the loop finite should the index never turn negative.
    for (int32_t i = 0; i < corpus->DocumentCount() && index >= 0; ++i) {
      std::unique_ptr<Document> d(corpus->GetDocument(static_cast<uint32_t>(index)));
      if (d) urls.insert(FieldTextOf(corpus.get(), d.get(), "_url"));
      corpus->NextDocumentIndex(&index, index, 1);
    }
    return urls;
  }

  pel::testing::ScratchDir dir_{"maintain"};
  std::string db_ = dir_ / "db";
  maintdb::TermUniverseSupport terms_;
  // The order of the members matters: db_ is made from dir_, and policy_ is given the address of
  // terms_, so both sources are declared first and destroyed last.
  PrivateDBPolicy policy_{nullptr, nullptr, &terms_};
  maintdb::WordCollector collector_;
  FieldElementCollector* previous_ = nullptr;
};

std::vector<std::string> Urls(const ChangeList& list) {
  std::vector<std::string> out;
  for (const ChangeEntry& e : list.entries) out.push_back(e.url);
  return out;
}

void Append(ChangeList* list, const std::string& url, uint64_t time) {
  // The 64-bit time is handed over as a low and a high half. A failed ASSERT leaves only this
  // helper, so the calling test would go on with a shorter list.
  ASSERT_EQ(AppendChange(list, url, 0, "", "", {}, static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)), 1);
}

TEST_F(Maintenance, StaleWalkDeletesGoneAndChangedDocumentsAndLeavesWhatToExtract) {
  // Turned into the seconds that "_lastsavedtm" holds, so that a document stored with t equals a
  // list entry made with At(10).
  const long t = ChangeTimeSeconds(At(10));
  // Each document stands for one case of the walk, and each size has its own leading digit and
  // place, so the total at the end tells exactly which documents were taken off.
  Make({
      {"file://h/same.txt", 100, t},
      {"file://h/changed.txt", 20, t - 60},
      {"file://h/gone.txt", 3, t},
      {"file://h/untimed.txt", 4000, -1},
      {"file://h/second-later.txt", 5000, t},
      {"file://h/nolf.txt", 60000, t, false},
  });
  // The list is filled in another order than the database, with the new file first. The result can
  // then show that the remaining entries keep the order of the list.
  std::unique_ptr<ChangeList, void (*)(ChangeList*)> list(NewChangeList(), FreeChangeList);
  Append(list.get(), "file://h/new.txt", At(10));
  Append(list.get(), "file://h/changed.txt", At(10));
  Append(list.get(), "file://h/same.txt", At(10));
  // Ten million units are one second. The document is still treated as unchanged, so its entry
  // leaves the list, while the 60 seconds of changed.txt lead to a deletion.
  Append(list.get(), "file://h/second-later.txt", At(10) + 10000000ull);
  Append(list.get(), "file://h/nolf.txt", At(10));
  SetTotalSourceSize(100000);
  {
    // The deletions are saved and the corpus closed by the end of this block, before LiveUrls
    // opens the database again.
    auto corpus = Open();
    ASSERT_EQ(RemoveStaleFromCorpus(corpus.get(), list.get()), 1);
    corpus->Save();
  }
  // What is left to extract: the new and the changed source, in the order of the list.
  EXPECT_EQ(Urls(*list), (std::vector<std::string>{"file://h/new.txt", "file://h/changed.txt"}));
  // Only changed.txt with 20 and gone.txt with 3 are deducted, which leaves 99977. The untimed
  // document is not in the list either, but without a stored time it is not judged to be gone.
  EXPECT_EQ(TotalSourceSize(), 100000u - 20 - 3);
  EXPECT_EQ(LiveUrls(), (std::set<std::string>{"file://h/same.txt", "file://h/untimed.txt",
                                               "file://h/second-later.txt", "file://h/nolf.txt"}));
}

// The walk writes its trace lines when a trace file is named, and builds none when not.
TEST_F(Maintenance, StaleWalkTracesEachTimedDocumentAndEachDeletionWhenATraceFileIsNamed) {
  const long t = ChangeTimeSeconds(At(10));
  Make({{"file://h/same.txt", 100, t}, {"file://h/changed.txt", 20, t - 60}, {"file://h/untimed.txt", 4, -1}});
  const std::string trace = dir_ / "trace.txt";
  // Both rounds work on the same database. That is possible because the deletions are only noted
  // in deferred and the corpus is never saved, so the second round finds document 1 again.
  for (bool named : {false, true}) {
    bldtest::SetText(bldtest::kBuilderKey, "TraceFile", named ? trace : std::string());
    LoadTraceSettings();
    ASSERT_EQ(TraceFileNamed(), named);
    std::unique_ptr<ChangeList, void (*)(ChangeList*)> list(NewChangeList(), FreeChangeList);
    Append(list.get(), "file://h/same.txt", At(10));
    Append(list.get(), "file://h/changed.txt", At(10));
    DeferredDeletions deferred;
    auto corpus = Open();
    ASSERT_EQ(RemoveStaleFromCorpus(corpus.get(), list.get(), &deferred), 1);
    EXPECT_EQ(deferred.numbers, std::vector<int32_t>{1});
    // In the round without a name the file must not even be created, so there are no lines to
    // compare.
    if (!named) {
      EXPECT_FALSE(pel::win32::fs::IsFile(trace));
      continue;
    }
    // The untimed document gets no line. The deletion is traced as done with its number 1,
    // although it was deferred.
    EXPECT_EQ(bldtest::FileLines(trace),
              (std::vector<std::string>{"GetDatabase Document:file://h/same.txt index = 0 ",
                                        "GetDatabase Document:file://h/changed.txt index = 1 ",
                                        "DeleteDocument file://h/changed.txt  1 ..... Done "}));
  }
}

TEST_F(Maintenance, FieldTextsAndNumbers) {
  Make({{"http://h/a.htm", 1234, 987654321}});
  auto corpus = Open();
  std::unique_ptr<Document> d(corpus->GetDocument(0));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(FieldTextOf(corpus.get(), d.get(), "_url"), "http://h/a.htm");
  // The size is stored as the text "1234" with a line feed and is converted on reading, while the
  // saved time is kept as a number. A field that does not exist gives 0, which a caller cannot
  // tell from a stored 0.
  EXPECT_EQ(FieldNumberOf(corpus.get(), d.get(), "_size"), 1234);         // a text field
  EXPECT_EQ(FieldNumberOf(corpus.get(), d.get(), "_lastsavedtm"), 987654321);  // a value field
  EXPECT_EQ(FieldNumberOf(corpus.get(), d.get(), "nosuchfield"), 0);
}

TEST(FieldValueMatches, FileUrlsIgnoreCaseOthersCompareBytes) {
  // Case is ignored if the first text begins with "file" in either case and is longer than those
  // four characters. No colon is needed, as "files" shows, and the lengths must agree in both
  // modes.
  struct Case {
    const char *first, *second;
    bool equal;
  } cases[] = {
      {"file://H/A.TXT", "file://h/a.txt", true},
      {"FILE://h/a", "file://h/A", true},
      {"file://h/a", "file://h/ab", false},
      {"http://H/a", "http://h/a", false},
      {"http://h/a", "http://h/a", true},
      {"file", "FILE", false},  // four characters only: byte for byte
      {"files", "FILES", true},
      {"", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(FieldValueMatches(c.first, c.second), c.equal) << c.first << " " << c.second;
  // Only the first text decides the mode.
  EXPECT_FALSE(FieldValueMatches("http://h/file", "HTTP://h/file"));
  EXPECT_TRUE(FieldValueMatches("file://h/x", "FILE://h/X"));
  EXPECT_FALSE(FieldValueMatches("x://file", "X://FILE"));
}

TEST_F(Maintenance, FindInResultsTakesTheFirstMatchAndDeletionTakesItsSize) {
  Make({
      {"http://h/a.htm", 10, 1},
      {"file://h/B.txt", 200, 1},
      {"http://h/c.htm", 3000, 1},
      {"file://h/b.txt", 40000, 1},
  });
  auto corpus = Open();
  // The query runs over the corpus through this adapter. Both must outlive the query and its
  // results, which holds here because locals are destroyed in reverse order.
  CorpusQueryDatabase database(corpus.get());
  ParseSettings parse{16, 2, 0, 0, nullptr, nullptr};
  QueryWeights query(parse, nullptr, &database, 0, nullptr, nullptr);
  // Every body holds kWord, so this one term brings all four documents into the results and the
  // look-ups below depend on the field values alone.
  TermRecord word{maintdb::kWord, 0, 0};
  ASSERT_NE(query.AddTermInfo(nullptr, 1.0, 1, 0, "word", &word, nullptr), nullptr);
  QuerySettings settings{3, 2500, 0, 1, 0, 0};
  std::unique_ptr<QueryResultList> results(query.ComputeScores(settings));
  ASSERT_NE(results, nullptr);

  int looked = 0;
  // A null field name means the look-up goes by "_url". The result is the document number, here 2
  // for the third document, or -1 if no field value matches.
  EXPECT_EQ(FindInResults(corpus.get(), results.get(), "http://h/c.htm", nullptr, true, &looked), 2);
  // How many results are looked at depends on their order, which the test does not fix, so only a
  // lower bound is checked.
  EXPECT_GE(looked, 1);
  EXPECT_EQ(FindInResults(corpus.get(), results.get(), "HTTP://h/c.htm", nullptr, true, &looked), -1);
  EXPECT_EQ(FindInResults(corpus.get(), results.get(), "http://h/c.ht", nullptr, true, &looked), -1);
  // Two file URLs differ only by case: one of them is the match, never both.
  int fileMatch = FindInResults(corpus.get(), results.get(), "file://h/b.txt", nullptr, true, &looked);
  EXPECT_TRUE(fileMatch == 1 || fileMatch == 3) << fileMatch;
  // Another field by name.
  EXPECT_EQ(FindInResults(corpus.get(), results.get(), "3000", "_size", true, &looked), 2);

  SetTotalSourceSize(50000);
  // The deletion reads the stored size of document 2 and takes it off the total: 50000 - 3000 =
  // 47000.
  EXPECT_EQ(DeleteMatchedDocument(corpus.get(), 2, "http://h/c.htm", "docNum", 1), 1);
  EXPECT_EQ(TotalSourceSize(), 47000u);
  EXPECT_FALSE(corpus->IsDocumentValid(2));
  // A document already gone is not deleted twice, nor its size taken again.
  EXPECT_EQ(DeleteMatchedDocument(corpus.get(), 2, "http://h/c.htm", "docNum", 1), 0);
  EXPECT_EQ(TotalSourceSize(), 47000u);
}

}  // namespace

namespace {

TEST(StaleDocuments, AFolderWithoutSourceHasNothingToMaintainAndOneWithoutADatabaseFails) {
  pel::testing::ScratchDir dir("stale");
  pel::testing::WriteFile(dir / "ovprefs", "");
  lwdbbld::Run().preferencesFile = dir / "ovprefs";
  lwdbbld::Run().silent.store(1);
  ::mkdir((dir / "db").c_str(), 0700);
  ChangeList* list = nullptr;
  // With no source file the step succeeds and still hands out a list, an empty one that the caller
  // has to free.
  EXPECT_EQ(RemoveStaleDocuments(dir / "db", &list), 1);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->entries.empty());
  FreeChangeList(list);

  pel::testing::WriteFile(dir / "db/source", "<!DOCTYPE PLDATA>\n");
  // Set back to null so that the check below shows that the failing call handed out no list, and
  // nothing has to be freed.
  list = nullptr;
  EXPECT_EQ(RemoveStaleDocuments(dir / "db", &list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(OpenDatabaseForManipulation(dir / "db"), nullptr);
}

// A failed step advises a rebuild only for damage: a full disk, a denied or held file and memory
// that ran out leave a box that a rebuild would not mend.
TEST(FailureAdvice, ARebuildIsAdvisedForDamageOnly) {
  const std::string rebuild = "データベースの再作成をお勧めします。";
  // The exception is built with null arguments, so the full disk is told by errno alone. It has to
  // be set right before the exception is made.
  errno = ENOSPC;
  const OSException full(nullptr, nullptr);
  const FileException denied("/box/source.dbi", nullptr);
  const SysMem_MemoryExhausted memory;
  const Exception damage("bad page", "BackingStore", 1);
  EXPECT_NE(AdviceForFailure(&full), rebuild);
  EXPECT_NE(AdviceForFailure(&denied), rebuild);
  EXPECT_NE(AdviceForFailure(&memory), rebuild);
  // A null exception is a permitted argument and does not lead to the advice to rebuild either.
  EXPECT_NE(AdviceForFailure(nullptr), rebuild);
  EXPECT_EQ(AdviceForFailure(&damage), rebuild);
}

}  // namespace
