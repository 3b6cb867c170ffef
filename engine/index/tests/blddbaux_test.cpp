// The build policy's settings, its frequency sorters and the stores it creates and registers
// by role.
#include "index/blddbaux.h"
#include "index/mrgstats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <tuple>

#include "corpus/dbinfo.h"
#include "corpus/doccache.h"
#include "index/idfstats.h"
#include "index/termfreq.h"
#include "nlp/fieldmap.h"
#include "nlp/nlpenv.h"
#include "ovkit/exception.h"
#include "ovkit/osfile.h"
#include "ovpol/corpusft.h"
#include "ovpol/localovpol.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

// The build options of one test, put back after it.
class BuildOptionsTest : public ::testing::Test {
 protected:
  // GetBuildOptions gives a reference to options shared by the whole process, so they are copied
  // before a test body changes them and written back whole afterwards. A setting left behind would
  // reach the next test.
  void SetUp() override { saved_ = GetBuildOptions(); }
  void TearDown() override { GetBuildOptions() = saved_; }
  BuildOptions saved_;
};

using BuildSettingsTest = BuildOptionsTest;

// The answer of GetBuildSettings depends on the bit of value 2 alone: kinds 2 and 3 give 1, kinds
// 0 and 1 give 0, while parseKind itself is passed through unchanged.
TEST_F(BuildSettingsTest, ParseKindAsksForATermCacheOnlyWithItsMultiplesBit) {
  struct Case {
    int32_t parseKind;
    int expected;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
  for (const Case& c : cases) {
    GetBuildOptions().parseKind = c.parseKind;
    BuildSettings settings;
    EXPECT_EQ(PrivateBuildDBPolicy::GetBuildSettings(&settings), c.expected) << c.parseKind;
    EXPECT_EQ(settings.parseKind, c.parseKind);
    // Even where the answer is 1 the cache pointer stays null, so the return value alone carries
    // the request and the caller has to supply the cache.
    EXPECT_EQ(settings.termCache, nullptr);
    EXPECT_EQ(settings.termFrequencies, nullptr);
  }
}

// With buildSkipNumbers at 0 the flags 0x21 come out as 0x80000021; with 1 they stay 0x21. The two
// counts are copied as they are.
TEST_F(BuildSettingsTest, NumbersKeptSetTheParseFlagsTopBit) {
  BuildOptions& o = GetBuildOptions();
  o.parseFlags = 0x21;
  o.subtermCoefficient = 2;
  o.uniqueTermCount = 1;
  BuildSettings settings;
  o.buildSkipNumbers = 0;
  PrivateBuildDBPolicy::GetBuildSettings(&settings);
  // The comparison is made on unsigned values, so that the top bit counts as a flag and not as a
  // sign.
  EXPECT_EQ(static_cast<uint32_t>(settings.parseFlags), 0x80000021u);
  EXPECT_EQ(settings.subtermCoefficient, 2);
  EXPECT_EQ(settings.uniqueTermCount, 1);
  o.buildSkipNumbers = 1;
  // The same settings object is filled a second time: the top bit set by the first call must not
  // survive in it.
  PrivateBuildDBPolicy::GetBuildSettings(&settings);
  EXPECT_EQ(static_cast<uint32_t>(settings.parseFlags), 0x21u);
}

// Both inputs matter: 8 bytes give OFQ unweighted and PFQ weighted, 12 bytes give TFQ unweighted
// and OPQ weighted. Testing one of the two alone would confuse two variants.
TEST(BuildFreqs, RecordSizeAndWeightingChooseTheVariant) {
  pel::testing::ScratchDir dir;
  LRUCache lru(16, 8192 + static_cast<int32_t>(sizeof(CacheEntry)));
  struct Case {
    int32_t recordSize;
    int weighted;
    const char* tag;
  } cases[] = {{8, 0, "OFQ"}, {12, 0, "TFQ"}, {12, 1, "OPQ"}, {8, 1, "PFQ"}};
  for (const Case& c : cases) {
    // A file per tag keeps the cases apart. The frequencies are declared after the file they are
    // built on and so are destroyed before it.
    OSFile file((dir / (std::string(c.tag) + ".frq")).c_str(), 2, kOpenCreate | kOpenTruncate);
    std::unique_ptr<TermFrequencies> f(PrivateBuildDBPolicy::BuildFreqs(&file, nullptr, c.recordSize, c.weighted));
    EXPECT_STREQ(TermFrequencies::Tag(f->GetVariant()), c.tag) << c.recordSize << " " << c.weighted;
  }
}

class StoreCreation : public BuildOptionsTest {
 protected:
  // The base SetUp has to come first: it saves the options before outputDir is pointed at the
  // scratch folder, which is gone after the test.
  void SetUp() override {
    BuildOptionsTest::SetUp();
    GetBuildOptions().outputDir = dir.path();
  }
  // The table works through the page cache of the fixture's policy, so it must not outlive the
  // policy. The tests keep it in a local variable, which ends before the fixture does.
  std::unique_ptr<CorpusFileTable> NewTable() {
    auto* file = new OSFile((dir / "source.oft").c_str(), 2, kOpenCreate | kOpenTruncate);
    return std::make_unique<CorpusFileTable>(dir.path().c_str(), policy.RolePolicy()->PageCache(), 8192, file, 1);
  }
  bool Exists(const std::string& name) {
    struct stat st;
    return ::stat((dir / name).c_str(), &st) == 0;
  }
  // Declared before the policy, the folder is destroyed after it, and stays in place while the
  // policy shuts down.
  pel::testing::ScratchDir dir;
  PrivateBuildDBPolicy policy{nullptr, nullptr};
};

TEST_F(StoreCreation, NewIndexRegistersInformationSubdocsAndPostingsByRole) {
  auto table = NewTable();
  DBInfo* info = policy.NewIndex(table.get(), nullptr, nullptr, "IWT", 1, kSubdocSummarySize);
  ASSERT_NE(info, nullptr);
  DatabaseRolePolicy* roles = policy.RolePolicy();
  // The look-up must return the very object NewIndex answered, not a second one opened over the
  // same file.
  EXPECT_EQ(table->LookupObject(DatabaseInfoRole, roles->DatabaseInfoMaker(), 1), info);
  EXPECT_NE(table->LookupObject(SubdocsRole, roles->SubdocMaker(), 1), nullptr);
  EXPECT_NE(table->LookupObject(PostingsRole, roles->PostingsMaker(), 1), nullptr);
  // Without a root name the stores take the stem of the table's own file, source.oft; the next
  // test passes "merge" and gets merge.sbd.
  for (const char* name : {"source.dbi", "source.sbd", "source.wts"}) EXPECT_TRUE(Exists(name)) << name;
  // The statistics find the postings and subdocuments of the same table.
  EXPECT_NE(policy.NewStatistics(table.get(), nullptr, nullptr, kBuildCreate, 8), nullptr);
  EXPECT_TRUE(Exists("source.stt"));
}

// A null postings tag makes NewIndex answer null although it did work: the subdocument store is
// there, but neither postings nor database information are created or registered.
TEST_F(StoreCreation, WithoutAPostingsTagNoPostingsStore) {
  auto table = NewTable();
  EXPECT_EQ(policy.NewIndex(table.get(), nullptr, "merge", nullptr, 0, kSubdocSummarySize), nullptr);
  EXPECT_TRUE(Exists("merge.sbd"));
  EXPECT_FALSE(Exists("merge.wts"));
  EXPECT_FALSE(Exists("merge.dbi"));
  EXPECT_EQ(table->LookupObject(PostingsRole, policy.RolePolicy()->PostingsMaker(), 0), nullptr);
}

TEST_F(StoreCreation, AMergeBuildsStatisticsReopenAsMergeStatistics) {
  {
    auto table = NewTable();
    policy.NewIndex(table.get(), nullptr, "merge", nullptr, 0, kSubdocSummarySize);
    IDFStatistics* s = policy.NewStatistics(table.get(), nullptr, "merge", kBuildMerge, 8);
    ASSERT_NE(dynamic_cast<MergeStatistics*>(s), nullptr);
    // The table is saved, then destroyed at the end of the block, so the reopened table below can
    // learn the kind of statistics from the stored data only.
    table->SaveIn(1);
  }
  EXPECT_TRUE(Exists("merge.stt"));
  auto* file = new OSFile((dir / "source.oft").c_str(), 2, 0);
  CorpusFileTable reopened(dir.path().c_str(), policy.RolePolicy()->PageCache(), file, 1, 1, nullptr);
  // The look-up result is first taken as IDFStatistics, the type NewStatistics hands out; the
  // dynamic cast then asks for the object's real class.
  EXPECT_NE(dynamic_cast<MergeStatistics*>(static_cast<IDFStatistics*>(
                reopened.LookupObject(StatisticsRole, policy.RolePolicy()->StatisticsMaker(), 0))),
            nullptr);
}

// The check is strict: a record whose storage equals the 28-byte page is refused too. The
// exception is caught by hand because the test also compares the condition it carries.
TEST_F(StoreCreation, SubdocRecordsMustFitThePage) {
  GetBuildOptions().cachingPageSize = 28;
  auto table = NewTable();
  try {
    policy.NewIndex(table.get(), nullptr, nullptr, "IWT", 0, kSubdocSummarySize);
    ADD_FAILURE() << "no error";
  } catch (const InvalidArgument& e) {
    EXPECT_STREQ(e.Condition(), "eltStorage < pageSize");
  }
}

TEST_F(StoreCreation, FieldPlanTakesTheRootNameAndIsTheCallers) {
  // The plan is not registered in a table, as none is given, so the caller must delete it; here
  // the unique_ptr does.
  std::unique_ptr<DBInfo> plan(policy.CreateDBFieldPlan(nullptr, "plan"));
  ASSERT_NE(plan, nullptr);
  EXPECT_TRUE(Exists("plan.dbi"));
}

// Declared at once, the standard fields are in a new plan with their types before any source
// names them; lazily, the plan starts without them.
TEST_F(StoreCreation, FieldPlanDeclaresTheStandardFieldsUnlessLazy) {
  for (int32_t lazy : {0, 1}) {
    SCOPED_TRACE(lazy);
    GetBuildOptions().lazyRegisterFields = lazy;
    std::unique_ptr<DBInfo> plan(policy.CreateDBFieldPlan(nullptr, "plan"));
    ASSERT_NE(plan, nullptr);
    for (const auto& [name, tag, type] : {std::tuple{"title", 1, 0}, {"pubdate", 8, 3}, {"id", 10, 1}}) {
      if (lazy) {
        EXPECT_EQ(plan->GetTag(name), kNoTag) << name;
        continue;
      }
      // The tag is asserted before it is used to fetch the information, and that pointer before
      // info[0] is read, since the value type is taken from its first word.
      ASSERT_EQ(plan->GetTag(name), tag) << name;
      const uint32_t* info = plan->GetTagInfo(tag);
      ASSERT_NE(info, nullptr) << name;
      EXPECT_EQ(FieldMap::ValueType(info[0]), type) << name;
    }
  }
}

}  // namespace
