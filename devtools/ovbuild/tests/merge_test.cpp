// Merging one built database into another through the merge transaction, as the builder's
// merge commands do: the reopened destination holds both databases' documents and terms.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "buildfixture.h"
#include "corpus/dbinfo.h"
#include "index/blddbaux.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "index/mrgxact.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "ovkit/msgreg.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"

using namespace orvane;

namespace {

using ovbuildtest::Exists;

class MergeTest : public ovbuildtest::InProcessBuildTest {
 protected:
  void SetUp() override {
    InProcessBuildTest::SetUp();
    if (IsSkipped()) return;
    dst_ = Folder("dst");
    src_ = Folder("src");
  }

  std::string Write(const char* name, const std::string& text) {
    const std::string path = dir_ / name;
    pel::testing::WriteFile(path, text);
    return path;
  }

  void Build(const std::string& folder, const std::string& source, int32_t mode) {
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::ifstream input(source, std::ios::binary);
    const char* root = mode == kBuildMerge ? "merge" : nullptr;
    std::unique_ptr<DBInfo> plan(policy.CreateDBFieldPlan(folder.c_str(), root));
    std::unique_ptr<FieldScan> scan(policy.CreateFieldScan(&input, 1, plan.get(), source.c_str()));
    ASSERT_NE(scan, nullptr);
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    std::unique_ptr<LocalIndexedCorpus> corpus(policy.BuildCorpus(scan.get(), locks.get(), plan.release(), 1,
                                                                  folder.c_str(), source.c_str(), mode, root,
                                                                  "ovbuild", "ja", nullptr));
    ASSERT_NE(corpus, nullptr);
  }

  // Runs the merge with the trace in trace_; answers what the transaction did.
  MergeTransaction::Strategy Merge(const char* identity = nullptr, const char* sourceRoot = "source") {
    std::ostream* was = Tracer::traceStream;
    uint32_t mode = Tracer::globalMode;
    Tracer::traceStream = &trace_;
    Tracer::globalMode |= GoalMode;
    struct Restore {
      std::ostream* was;
      uint32_t mode;
      ~Restore() {
        Tracer::traceStream = was;
        Tracer::globalMode = mode;
      }
    } restore{was, mode};
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    MergeTransaction merge(32, nullptr, 0, locks.get(), dst_.c_str(), "source", src_.c_str(), sourceRoot, 32, identity,
                           64, nullptr);
    merge.SetTermStoreMaker(policy.TermStoreMaker());
    try {
      merge.PerformTransaction(1);
    } catch (const Exception& e) {
      std::ostringstream printed;
      e.Print(printed);
      last_ = printed.str();
      throw;
    }
    return merge.Performed();
  }

  struct Reopened {
    int32_t documents;
    int32_t counted;  // the statistics' document count
    uint32_t typhoon, snow, rain;
    std::string lastTitle;
  };
  // The text of a merged document lies in the source's own source file, which the builder
  // copies: without it only the destination's last document can be read.
  Reopened Reopen(bool withText = true) {
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<DatabaseCorpus> corpus(policy.OpenCorpus(dst_.c_str(), 0));
    Reopened r{corpus->DocumentCount(), corpus->Statistics() ? corpus->Statistics()->DocumentCount() : -1, 0, 0, 0, {}};
    TxBuffer text(64, SystemAllocator::Instance());
    if (withText && corpus->GetFieldText(r.documents - 1, corpus->GetDBInfo()->GetTag("title"), &text, nullptr) > 0)
      r.lastTitle.assign(text.CString(), static_cast<size_t>(text.Length()));
    uint32_t element;
    corpus->FindTermFrequency("台風", &element, &r.typhoon);
    corpus->FindTermFrequency("雪", &element, &r.snow);
    corpus->FindTermFrequency("豪雨", &element, &r.rain);
    return r;
  }

  std::string More() {
    return Write("more.sjis",
                 "REPORT\nTITLE: 台風の季節\nBY: 高橋\nTEXT: 今年も台風と豪雨が来ました。\nEND REPORT\n"
                 "REPORT\nTITLE: 豪雨\nBY: 田中\nTEXT: 豪雨で川があふれました。\nEND REPORT\n");
  }

  std::string dst_, src_;
  std::ostringstream trace_;
  std::string last_;  // the printout of the merge's exception
};

TEST_F(MergeTest, WithoutMergePostingsTermsAndFrequenciesAreAdded) {
  Build(dst_, pel::testing::DataPath("std.sjis"), kBuildCreate);
  Build(src_, More(), kBuildCreate);
  Reopened before = Reopen();
  EXPECT_EQ(before.rain, 0u);
  int32_t every = PolicyOptions::CallbackPostings;
  PolicyOptions::CallbackPostings = 1;
  MergeTransaction::Strategy done = Merge();
  PolicyOptions::CallbackPostings = every;
  EXPECT_EQ(done, MergeTransaction::kFrequencies);
  Reopened after = Reopen();
  // Frequencies count subdocuments: a title and a text each.
  EXPECT_EQ(after.typhoon, before.typhoon + 2);
  EXPECT_EQ(after.snow, before.snow);
  EXPECT_EQ(after.rain, 3u);
  // Without merge postings the source's documents stay out.
  EXPECT_EQ(after.documents, before.documents);
  // Word-list entries the destination lacked went through the unknown-terms callback.
  EXPECT_NE(trace_.str().find("Unknown terms: "), std::string::npos);
}

TEST_F(MergeTest, AMergeBuildAddsItsDocumentsBehindTheDestinations) {
  Build(dst_, pel::testing::DataPath("std.sjis"), kBuildCreate);
  Build(src_, More(), kBuildMerge);
  Reopened before = Reopen();
  EXPECT_EQ(Merge(nullptr, "merge"), MergeTransaction::kFull);
  Reopened after = Reopen(false);
  EXPECT_EQ(after.documents, before.documents + 2);
  EXPECT_EQ(after.typhoon, before.typhoon + 2);
  EXPECT_EQ(after.rain, 3u);
}

TEST_F(MergeTest, FieldPostingsAreRefusedByADestinationWithoutThem) {
  {
    const char* list[] = {"", nullptr};
    PrivateBuildDBPolicy policy(nullptr, nullptr);
    std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
    std::unique_ptr<LocalIndexedCorpus> built(policy.BuildCorpus(list, locks.get(), nullptr, 1, 1, dst_.c_str(),
                                                                 kBuildCreate, nullptr, "ovbuild", "ja", nullptr));
    ASSERT_NE(built, nullptr);
  }
  ASSERT_FALSE(Exists(dst_ + "/source.fvi"));
  Build(src_, More(), kBuildMerge);
  try {
    Merge(nullptr, "merge");
    ADD_FAILURE() << "merged";
  } catch (const FatalException& e) {
    std::ostringstream printed;
    e.Print(printed);
    EXPECT_NE(printed.str().find("Cannot add field postings unless already there!"), std::string::npos);
  }
  Reopened after = Reopen(false);
  EXPECT_EQ(after.documents, 0);
  EXPECT_EQ(after.rain, 0u);
}

}  // namespace
