// An English database built through the build policy in the English edition and asked
// natural-language queries through its query view: the query's words are found in the term
// store whatever the case of their letters, and the document that holds them ranks first.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "constraint/bldcnstr.h"
#include "corpus/dbinfo.h"
#include "index/blddbaux.h"
#include "index/ixcorpus.h"
#include "index/idfstats.h"
#include "index/querydb.h"
#include "index/idfstats.h"
#include "index/querywts.h"
#include "morpher/nuvautil.h"
#include "nlp/fieldscan.h"
#include "nlp/nlpenv.h"
#include "ovkit/edition.h"
#include "ovkit/environment.h"
#include "ovkit/exception.h"
#include "ovpol/lockpolicy.h"
#include "ovpol/policyoptions.h"
#include "pel/testing.h"
#include "reports.h"

namespace orvane {
namespace {

using testing::kReportFormat;
using Doc = testing::Report;

const Doc kDocs[] = {
    {"fruit.txt", "Packaging apple tools",
     "The package apple-tools is an example in the guide for new maintainers. A maintainer builds it with "
     "dpkg-buildpackage and checks it with lintian before the upload."},
    {"apt.txt", "Installing software with APT",
     "Use apt to install, upgrade and remove software packages. Run apt update before apt upgrade to "
     "refresh the lists of packages."},
    {"release.txt", "The release cycle",
     "A stable release is made every two years. The testing distribution becomes the next stable release "
     "after a freeze."},
};

class EnglishDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    SetEngineEdition(EngineEdition::kEnglish);
    data_ = dir_.path() + ";" + pel::testing::BinPath("");
    PolicyOptions::DataPath = data_.c_str();
    Environment::SetValue("DataPath", data_.c_str());
    // The English edition's resources: its language, its lexicon and no morphology dictionary.
    nlpenv::Language = "en";
    nlpenv::KorimoDic = "";
    pel::testing::WriteFile(dir_ / "stdfscan.def", kReportFormat);
    const std::string input = dir_ / "docs.std";
    testing::WriteReports(input, kDocs);
    folder_ = dir_ / "db";
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    try {
      PrivateBuildDBPolicy policy(nullptr, nullptr);
      std::ifstream in(input, std::ios::binary);
      DBInfo* plan = policy.CreateDBFieldPlan(folder_.c_str(), "source");
      std::unique_ptr<FieldScan> scan(policy.CreateFieldScan(&in, 0, plan, input.c_str()));
      ASSERT_TRUE(scan);
      std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
      std::unique_ptr<LocalIndexedCorpus> built(policy.BuildCorpus(scan.get(), locks.get(), plan, 1, folder_.c_str(),
                                                                   input.c_str(), kBuildCreate, "source", "en",
                                                                   "en", nullptr));
      ASSERT_TRUE(built);
    } catch (const Exception& e) {
      FAIL() << e.Reason();
    }
    policy_ = std::make_unique<PrivateBuildDBPolicy>(nullptr, nullptr);
    corpus_.reset(policy_->OpenCorpus(folder_.c_str(), 0));
    ASSERT_TRUE(corpus_);
    query_ = std::make_unique<CorpusQueryDatabase>(corpus_.get());
  }
  void TearDown() override {
    query_.reset();
    corpus_.reset();
    policy_.reset();
    while (NuvaUtil::ExitMorph()) {
    }
    SetEngineEdition(EngineEdition::kJapanese);
  }

  static ParseSettings Parsing() {
    ParseSettings s;
    GetParseSettings(&s);
    return s;
  }

  // The query's words that the database knows.
  std::vector<std::string> Terms(const char* text) {
    QueryWeights q(Parsing(), text, query_.get(), 0, nullptr, nullptr);
    std::vector<std::string> out;
    for (const QueryWeightsEntry* e : q.Entries()) out.push_back(e->text);
    return out;
  }
  // The files of the hits, best first.
  std::vector<std::string> Ranked(const char* text, const char* restriction = nullptr) {
    QueryWeights q(Parsing(), text, query_.get(), 0, restriction, nullptr);
    QuerySettings s{3, 2500, BestPerDocument, 1, 0, 0};
    std::unique_ptr<QueryResultList> list(q.ComputeScores(s));
    std::vector<std::string> files;
    for (int32_t i = 0; list && i < list->Length(); ++i) {
      int32_t d = list->HitDocument(i);
      TxBuffer file(64, SystemAllocator::Instance());
      int32_t tag = FieldTag("file");
      if (d < 0 || tag < 0 || corpus_->GetFieldText(d, tag, &file, " ") <= 0 || !file.CString()) {
        files.push_back("?");
        continue;
      }
      std::string f(file.CString(), size_t(file.Length()));
      files.push_back(f.substr(f.rfind('/') + 1, f.find_last_not_of(" \r\n") - f.rfind('/')));
    }
    return files;
  }
  int32_t FieldTag(const char* name) {
    for (int32_t t = 0; t < 256; ++t)
      if (const char* n = corpus_->GetFieldName(t); n && strcasecmp(n, name) == 0) return t;
    return -1;
  }

  pel::testing::ScratchDir dir_{"english-query"};
  std::string data_, folder_;
  std::unique_ptr<PrivateBuildDBPolicy> policy_;
  std::unique_ptr<DatabaseCorpus> corpus_;
  std::unique_ptr<CorpusQueryDatabase> query_;
};

TEST_F(EnglishDatabase, QueryWordsAreFoundWhateverTheCaseOfTheirLetters) {
  const std::vector<std::string> apple = Terms("apple");
  ASSERT_EQ(apple.size(), 1u);
  for (const char* q : {"Apple", "APPLE", "aPPLe"}) EXPECT_EQ(Terms(q), apple) << q;
  EXPECT_EQ(Ranked("Apple"), std::vector<std::string>{"fruit.txt"});
  // The database's own query, as the builder asks it.
  std::unique_ptr<QueryWeights> own(corpus_->ParseQueryString("Apple", Parsing(), 0, nullptr, nullptr, 1, 1));
  ASSERT_EQ(own->EntryCount(), 1);
  EXPECT_EQ(own->Entries()[0]->text, apple[0]);
  // A restriction to the documents that hold a word in a field, in the user's spelling.
  EXPECT_EQ(Ranked("release packages", HasTermConstraint("body", "APT").c_str()), std::vector<std::string>{"apt.txt"});
  // The word of a field: "upgrade" is in a body only.
  EXPECT_TRUE(Ranked("release packages", HasTermConstraint("title", "Upgrade").c_str()).empty());
  EXPECT_EQ(Ranked("release packages", HasTermConstraint("Body", "Upgrade").c_str()), std::vector<std::string>{"apt.txt"});
  // Words that are no stored phrase: each of them in the field.
  // ("the" is a stop word, no term: the query takes two words the documents hold.)
  EXPECT_EQ(Ranked("guide release", HasTermConstraint("body", "Apple Tools").c_str()),
            std::vector<std::string>{"fruit.txt"});
  // The database's own look-up finds the stored word.
  uint32_t element = 0, frequency = 0;
  ASSERT_TRUE(corpus_->FindTermFrequency("apple", &element, &frequency));
  EXPECT_EQ(frequency, 2u);  // the title's subdocument and the body's
}

TEST_F(EnglishDatabase, NaturalLanguageQueriesRankTheirDocumentFirst) {
  // Every subdocument the build made counts for the weights: a count of 0 would make every
  // score infinite and the ranking arbitrary.
  int32_t subdocs = 0;
  corpus_->SubdocCount(&subdocs);
  ASSERT_GT(subdocs, 0);
  EXPECT_EQ(query_->Statistics()->DocumentCount(), subdocs);
  struct Case {
    const char* query;
    const char* first;
  } cases[] = {
      {"How do I install software packages with APT?", "apt.txt"},
      {"When is the next Stable Release?", "release.txt"},
      {"Checking a package with Lintian", "fruit.txt"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files = Ranked(c.query);
    ASSERT_FALSE(files.empty()) << c.query;
    EXPECT_EQ(files[0], c.first) << c.query;
  }
  EXPECT_TRUE(Ranked("zebra").empty());
}

}  // namespace
}  // namespace orvane
