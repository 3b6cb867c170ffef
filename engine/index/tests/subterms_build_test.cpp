// The parse kind of a build: with subterms of attested phrases asked for, the terms of every
// file of a list are collected into a term cache and the index is computed from it once; the
// lexemes and stored phrases inside a phrase get postings of their own. A build without that
// answers single-word queries the same.
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "corpus/termstore.h"
#include "index/blddbaux.h"
#include "index/idfstats.h"
#include "index/ixcorpus.h"
#include "index/querydb.h"
#include "index/querywts.h"
#include "morpher/nuvautil.h"
#include "nlp/nlpenv.h"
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

// Two source files: the second's subdocuments are numbered on from the first's. Compound
// nouns make the analyser's phrases.
const Doc kFirst[] = {
    {"typhoon.txt", "台風情報", "大型台風が接近しています。気象庁は台風情報を発表しました。"},
    {"cherry.txt", "桜の季節", "春になると公園の桜が咲きます。花見客で公園はにぎわいます。"},
};
const Doc kSecond[] = {
    {"research.txt", "研究開発", "東京大学の研究チームが新型電池の研究開発を進めています。"},
    {"snow.txt", "雪の朝", "朝起きると雪が積もっていました。子供たちは雪だるまを作りました。"},
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A database of the source files, built with the parse kind, open for queries.
struct Database {
  std::unique_ptr<PrivateBuildDBPolicy> policy;
  std::unique_ptr<DatabaseCorpus> corpus;
  std::unique_ptr<CorpusQueryDatabase> query;
};

class SubtermBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Exists(pel::testing::BinPath("korimo.dic"))) GTEST_SKIP() << "no system dictionary (mecab-ipadic is not installed)";
    data_ = dir_.path() + ";" + pel::testing::BinPath("");
    PolicyOptions::DataPath = data_.c_str();
    Environment::SetValue("DataPath", data_.c_str());
    nlpenv::Language = "ja";
    nlpenv::KorimoDic = "korimo.dic";
    // Runs of nouns become compound terms.
    nlpenv::ParseType = "SimplexParse:ParseAdjectives";
    pel::testing::WriteFile(dir_ / "stdfscan.def", kReportFormat);
    testing::WriteReports(dir_ / "first.std", kFirst);
    testing::WriteReports(dir_ / "second.std", kSecond);
  }
  void TearDown() override {
    GetBuildOptions() = BuildOptions{};
    nlpenv::ParseType = "SimplexParse";
    databases_.clear();
    while (NuvaUtil::ExitMorph()) {
    }
  }


  // Both files in one build, or (incremental) the second added to a database of the first.
  Database& Build(int32_t parseKind, bool incremental = false) {
    const std::string folder = dir_ / ("kind" + std::to_string(parseKind) + (incremental ? "i" : ""));
    EXPECT_EQ(::mkdir(folder.c_str(), 0700), 0);
    GetBuildOptions().parseKind = parseKind;
    const std::string first = dir_ / "first.std", second = dir_ / "second.std";
    const char* both[] = {first.c_str(), second.c_str(), nullptr};
    const char* one[] = {first.c_str(), nullptr};
    const char* more[] = {second.c_str(), nullptr};
    Database& db = databases_[parseKind * 10 + (incremental ? 1 : 0)];
    auto build = [&](const char* const* list, int32_t mode) {
      try {
        PrivateBuildDBPolicy policy(nullptr, nullptr);
        std::unique_ptr<LocalXActLockPolicy> locks(LocalXActLockPolicy::Create(nullptr));
        std::unique_ptr<LocalIndexedCorpus> built(
            policy.BuildCorpus(list, locks.get(), nullptr, 1, 0, folder.c_str(), mode, "source", "ovbuild", "ja", nullptr));
        EXPECT_TRUE(built);
      } catch (const Exception& e) {
        ADD_FAILURE() << e.Reason();
      }
    };
    if (incremental) {
      build(one, kBuildCreate);
      build(more, kBuildIncrement);
    } else {
      build(both, kBuildCreate);
    }
    GetBuildOptions().parseKind = BuildOptions{}.parseKind;
    db.policy = std::make_unique<PrivateBuildDBPolicy>(nullptr, nullptr);
    db.corpus.reset(db.policy->OpenCorpus(folder.c_str(), 0));
    EXPECT_TRUE(db.corpus);
    if (db.corpus) db.query = std::make_unique<CorpusQueryDatabase>(db.corpus.get());
    return db;
  }

  static ParseSettings Parsing() {
    ParseSettings s;
    GetParseSettings(&s);
    return s;
  }

  // The files of the hits, best first.
  static std::vector<std::string> Ranked(Database& db, const char* text) {
    QueryWeights q(Parsing(), text, db.query.get(), 0, nullptr, nullptr);
    QuerySettings s{3, 2500, BestPerDocument, 1, 0, 0};
    std::unique_ptr<QueryResultList> list(q.ComputeScores(s));
    int32_t tag = -1;
    for (int32_t t = 0; t < 256 && tag < 0; ++t)
      if (const char* n = db.corpus->GetFieldName(t); n && strcasecmp(n, "file") == 0) tag = t;
    std::vector<std::string> files;
    for (int32_t i = 0; list && i < list->Length(); ++i) {
      TxBuffer file(64, SystemAllocator::Instance());
      int32_t d = list->HitDocument(i);
      if (d < 0 || tag < 0 || db.corpus->GetFieldText(d, tag, &file, " ") <= 0 || !file.CString()) {
        files.push_back("?");
        continue;
      }
      std::string f(file.CString(), size_t(file.Length()));
      files.push_back(f.substr(f.rfind('/') + 1, f.find_last_not_of(" \r\n") - f.rfind('/')));
    }
    return files;
  }

  // Per stored phrase of the database, its document frequency and the lexemes inside it.
  struct Phrase {
    uint32_t frequency;
    std::vector<int32_t> lexemes;
  };
  static std::vector<Phrase> Phrases(Database& db) {
    std::vector<Phrase> out;
    TermStore* store = db.corpus->GetTermStore();
    IDFStatistics* statistics = db.query->Statistics();
    if (!store || !statistics) return out;
    std::unique_ptr<TermRecordIterator> records(store->NewTermIterator());
    TermRecord record;
    while (records && records->Next(&record)) {
      Phrase p{statistics->GetFrequency(static_cast<int32_t>(record.code & kElementMask), nullptr), {}};
      std::unique_ptr<IntSeqIterator> codes(store->NewComponentIterator(&record.first));
      int32_t code;
      while (codes && codes->Next(&code)) p.lexemes.push_back(static_cast<int32_t>(static_cast<uint32_t>(code) & kElementMask));
      out.push_back(p);
    }
    return out;
  }
  static uint32_t Frequency(Database& db, int32_t element) { return db.query->Statistics()->GetFrequency(element, nullptr); }

  pel::testing::ScratchDir dir_{"subterm-build"};
  std::string data_;
  std::map<int32_t, Database> databases_;
};

TEST_F(SubtermBuild, WithAndWithoutTheTermCacheSingleWordsFindTheSameDocuments) {
  Database& cached = Build(3);
  Database& direct = Build(1);
  ASSERT_TRUE(cached.query && direct.query);
  EXPECT_EQ(cached.query->Statistics()->DocumentCount(), direct.query->Statistics()->DocumentCount());
  for (const char* word : {"台風", "情報", "気象庁", "桜", "公園", "研究", "開発", "電池", "大学", "雪", "子供", "象"})
    EXPECT_EQ(Ranked(cached, word), Ranked(direct, word)) << word;
  // The second file's documents are found: its subdocuments were numbered on.
  EXPECT_EQ(Ranked(cached, "雪"), std::vector<std::string>{"snow.txt"});
  EXPECT_EQ(Ranked(cached, "台風"), std::vector<std::string>{"typhoon.txt"});
}

TEST_F(SubtermBuild, AnIncrementalBuildsCacheGoesOnFromTheDatabasesDocuments) {
  Database& added = Build(3, true);
  Database& whole = Build(3);
  ASSERT_TRUE(added.query && whole.query);
  EXPECT_EQ(added.query->Statistics()->DocumentCount(), whole.query->Statistics()->DocumentCount());
  for (const char* word : {"台風", "研究", "電池", "雪", "子供", "公園"}) EXPECT_EQ(Ranked(added, word), Ranked(whole, word)) << word;
  EXPECT_EQ(Ranked(added, "電池"), std::vector<std::string>{"research.txt"});
}

TEST_F(SubtermBuild, ThePhrasesOfTheTermCacheGiveTheirLexemesPostings) {
  Database& cached = Build(3);
  Database& bare = Build(0);
  ASSERT_TRUE(cached.query && bare.query);
  const std::vector<Phrase> phrases = Phrases(cached);
  ASSERT_FALSE(phrases.empty());
  int32_t onlyInPhrases = 0;
  for (const Phrase& p : phrases) {
    EXPECT_GT(p.frequency, 0u);
    ASSERT_GE(p.lexemes.size(), 2u);
    for (int32_t lexeme : p.lexemes) {
      // Every document of the phrase is one of its lexemes'.
      EXPECT_GE(Frequency(cached, lexeme), p.frequency);
      if (Frequency(bare, lexeme) < Frequency(cached, lexeme)) ++onlyInPhrases;
    }
  }
  // Without subterms a lexeme counts only where it stands alone.
  EXPECT_GT(onlyInPhrases, 0);
}


// A query's compound posts its parts beside it: together they weigh (weight x IDF squared) at
// most what the compound does, a part the query also holds as a word keeps a word's weight
// whichever comes first, and the parts raise no augmented-frequency maximum.
TEST_F(SubtermBuild, ACompoundsPartsWeighNoMoreThanTheCompound) {
  Database& db = Build(3);
  ASSERT_TRUE(db.query);
  struct Weighed {
    std::map<std::string, double> weight, weighed;  // by term text: coefficient, and times IDF squared
    int32_t maximum = 0;
  };
  auto weigh = [&](const char* text) {
    ParseSettings parse = Parsing();
    parse.parseKind = 3;
    QueryWeights q(parse, text, db.query.get(), 0, nullptr, nullptr);
    Weighed w;
    const double documents = q.DatabaseSize();
    for (const QueryWeightsEntry* e : q.Entries()) {
      if (e->cachedFrequency <= 0) continue;
      const double idf = std::log(documents / e->cachedFrequency) + 1.0;
      w.weight[e->text] = e->weight;
      w.weighed[e->text] = e->weight * idf * idf;
      w.maximum = std::max(w.maximum, q.MaximumFrequency(e->group));
    }
    return w;
  };
  const Weighed compound = weigh("台風情報");
  // The compound's text names its parts apart.
  const std::string whole = "台風 情報";
  ASSERT_EQ(compound.weighed.count(whole), 1u) << "the compound is no term of the database";
  double parts = 0.0;
  for (const auto& [text, weighed] : compound.weighed)
    if (text != whole) parts += weighed;
  ASSERT_GT(parts, 0.0) << "the query posts no parts";
  EXPECT_LE(parts, compound.weighed.at(whole) * (1 + 1e-9));
  const double word = weigh("台風").weight.at("台風");
  for (const char* text : {"台風情報 台風", "台風 台風情報"}) {
    const Weighed both = weigh(text);
    EXPECT_DOUBLE_EQ(both.weight.at("台風"), word) << text;
  }
  // Beside a rare word the parts count no occurrence: the maximum is the words' own.
  EXPECT_EQ(weigh("台風情報 電池").maximum, 1);
}

}  // namespace
}  // namespace orvane
