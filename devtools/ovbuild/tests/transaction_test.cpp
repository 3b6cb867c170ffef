// Builds inside their transaction: an incremental build adds its documents to a database and
// commits through the log; a commit whose writes fail leaves the database as it was, with the
// log and the commit marker kept for recovery, and refuses the next build.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "buildfixture.h"
#include "corpus/dbinfo.h"
#include "failwrites.h"
#include "index/blddbaux.h"
#include "index/ixcorpus.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/transact.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

using ovbuildtest::Exists;

class BuildTransactionTest : public ovbuildtest::InProcessBuildTest {
 protected:
  void SetUp() override {
    InProcessBuildTest::SetUp();
    if (IsSkipped()) return;
    db_ = Folder("db");
  }
  void TearDown() override {
    failwrites::When({});
    InProcessBuildTest::TearDown();
  }

  // Builds the file into the database in the mode; false when the build did not finish.
  bool Build(const std::string& source, int32_t mode) {
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::ifstream input(source, std::ios::binary);
    std::unique_ptr<DBInfoFile> stored;
    std::unique_ptr<DBInfo> plan;
    if (mode == kBuildIncrement)
      stored = DBInfoFile::Open((db_ + "/source.dbi").c_str(), 0);
    else
      plan.reset(policy.CreateDBFieldPlan(db_.c_str(), nullptr));
    std::unique_ptr<FieldScan> scan(
        policy.CreateFieldScan(&input, 1, stored ? &stored->Info() : plan.get(), source.c_str()));
    if (!scan) throw std::runtime_error("no field scan");
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    std::unique_ptr<LocalIndexedCorpus> corpus(policy.BuildCorpus(scan.get(), locks.get(), plan.release(), 1,
                                                                  db_.c_str(), source.c_str(), mode, nullptr,
                                                                  "ovbuild", "ja", nullptr));
    return corpus != nullptr;
  }

  struct Reopened {
    int32_t documents;
    std::string lastTitle;
    uint32_t typhoon;  // the document frequency of one word
  };
  Reopened Reopen() {
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(db_.c_str(), 0));
    Reopened r{corpus->DocumentCount(), {}, 0};
    TxBuffer text(64, SystemAllocator::Instance());
    if (corpus->GetFieldText(r.documents - 1, corpus->GetDBInfo()->GetTag("title"), &text, nullptr) > 0)
      r.lastTitle.assign(text.CString(), static_cast<size_t>(text.Length()));
    uint32_t element;
    corpus->FindTermFrequency("台風", &element, &r.typhoon);
    return r;
  }

  std::string More() {
    const std::string path = dir_ / "more.sjis";
    pel::testing::WriteFile(path, "REPORT\nTITLE: 台風の季節\nBY: 高橋\nTEXT: 今年も台風が来ました。\nEND REPORT\n");
    return path;
  }

  std::string db_;
};

TEST_F(BuildTransactionTest, IncrementAddsDocumentsAndTheirPostingsAndRemovesTheLog) {
  ASSERT_TRUE(Build(pel::testing::DataPath("std.sjis"), kBuildCreate));
  Reopened before = Reopen();
  EXPECT_EQ(before.documents, 3);
  EXPECT_EQ(before.typhoon, 2u);
  ASSERT_TRUE(Build(More(), kBuildIncrement));
  Reopened after = Reopen();
  EXPECT_EQ(after.documents, 4);
  EXPECT_EQ(after.lastTitle, " 台風の季節");
  EXPECT_EQ(after.typhoon, 4u);
  for (const char* ext : {".lck", ".xlg", ".cmt"}) EXPECT_FALSE(Exists(db_ + "/source" + ext)) << ext;
}

TEST_F(BuildTransactionTest, FailedCommitKeepsThePreviousDatabaseUntilTheNextBuildCarriesItOut) {
  ASSERT_TRUE(Build(pel::testing::DataPath("std.sjis"), kBuildCreate));
  const std::string folder = db_ + "/";
  // Only the database's own files fail: the log and the commit marker are written.
  failwrites::When([&](const std::string& path) {
    if (path.compare(0, folder.size(), folder) != 0) return false;
    for (const char* ext : {".xlg", ".cmt", ".lck"})
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ext) == 0) return false;
    return true;
  });
  EXPECT_THROW(Build(More(), kBuildIncrement), Exception);
  failwrites::When({});
  EXPECT_TRUE(Exists(db_ + "/source.xlg"));
  EXPECT_TRUE(Exists(db_ + "/source.cmt"));
  Reopened r = Reopen();
  EXPECT_EQ(r.documents, 3);
  EXPECT_EQ(r.lastTitle, " 雪の朝");
  EXPECT_EQ(r.typhoon, 2u);
  // The next build carries the verified commit out from its log before its own.
  ASSERT_TRUE(Build(More(), kBuildIncrement));
  Reopened after = Reopen();
  EXPECT_EQ(after.documents, 5);
  EXPECT_EQ(after.lastTitle, " 台風の季節");
  for (const char* ext : {".lck", ".xlg", ".cmt"}) EXPECT_FALSE(Exists(db_ + "/source" + ext)) << ext;
}

TEST_F(BuildTransactionTest, FileListSkipsMissingEntriesAndTakesDirectoriesToTheirDepth) {
  const std::string sub = dir_ / "sources", deeper = dir_ / "sources/deeper";
  ::mkdir(sub.c_str(), 0700);
  ::mkdir(deeper.c_str(), 0700);
  pel::testing::WriteFile(sub + "/a.sjis", "REPORT\nTITLE: 雨の日\nTEXT: 台風の雨。\nEND REPORT\n");
  pel::testing::WriteFile(deeper + "/b.sjis", "REPORT\nTITLE: 風の日\nTEXT: 台風の風。\nEND REPORT\n");
  const std::string std = pel::testing::DataPath("std.sjis"), missing = dir_ / "missing.sjis";
  struct Case {
    int32_t depth;
    int32_t documents;
    uint32_t typhoon;
  } cases[] = {{0, 3, 2}, {1, 4, 3}, {2, 5, 4}};
  for (const Case& c : cases) {
    const std::string folder = db_ + std::to_string(c.depth);
    ::mkdir(folder.c_str(), 0700);
    const char* list[] = {std.c_str(), missing.c_str(), sub.c_str(), nullptr};
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    std::unique_ptr<LocalIndexedCorpus> built(policy.BuildCorpus(list, locks.get(), nullptr, c.depth, 1, folder.c_str(),
                                                                 kBuildCreate, nullptr, "ovbuild", "ja", nullptr));
    ASSERT_NE(built, nullptr);
    built.reset();
    std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(folder.c_str(), 0));
    EXPECT_EQ(corpus->DocumentCount(), c.documents) << c.depth;
    uint32_t element, frequency = 0;
    corpus->FindTermFrequency("台風", &element, &frequency);
    EXPECT_EQ(frequency, c.typhoon) << c.depth;
  }
}

TEST_F(BuildTransactionTest, EmptyFileListStillSavesEveryStoreButMakesNoFieldPostings) {
  const char* list[] = {"", nullptr};
  PrivateBuildDBPolicy policy(nullptr, nullptr);
  std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
  std::unique_ptr<LocalIndexedCorpus> built(
      policy.BuildCorpus(list, locks.get(), nullptr, 1, 1, db_.c_str(), kBuildCreate, nullptr, "ovbuild", "ja", nullptr));
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(built->DocumentCount(), 0);
  built.reset();
  for (const char* ext : {".oft", ".dbi", ".sbd", ".wts", ".stt", ".tlx", ".tix", ".tsq"})
    EXPECT_TRUE(Exists(db_ + "/source" + ext)) << ext;
  EXPECT_FALSE(Exists(db_ + "/source.fvi"));
  std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(db_.c_str(), 0));
  EXPECT_EQ(corpus->DocumentCount(), 0);
}

}  // namespace
