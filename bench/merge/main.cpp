// The postings side of an update: a database of 20000 documents of 60 terms each (from a
// vocabulary of 50000, skewed) is built once; then partial databases of 1 %, 5 % and 20 % of
// the documents are merged into copies of it through the run buffer, each beside a fresh build
// of the whole updated database. The merge should cost in proportion to the partial database.
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/mrgstats.h"
#include "index/termfreq.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"

using namespace orvane;

namespace {

constexpr int32_t kPage = 8192;
constexpr int32_t kDocuments = 20000;
constexpr int32_t kTermsPerDocument = 60;
constexpr int32_t kVocabulary = 50000;

double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string Scratch(const char* name) {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-merge-" + std::to_string(getpid()) + "-" + name;
}

std::vector<std::vector<int32_t>> Documents(int32_t n, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::vector<int32_t>> docs(static_cast<size_t>(n));
  for (auto& d : docs) {
    for (int32_t k = 0; k < kTermsPerDocument; ++k) {
      // Skewed: small element numbers are common.
      double u = std::uniform_real_distribution<double>(0, 1)(random);
      d.push_back(static_cast<int32_t>(u * u * u * kVocabulary));
    }
  }
  return docs;
}

void Count(TermFrequencies& freqs, const std::vector<std::vector<int32_t>>& docs) {
  for (size_t i = 0; i < docs.size(); ++i) {
    int32_t maximum = 0;
    for (int32_t e : docs[i]) freqs.AddOccurrences({e, 1, 1.0}, &maximum, static_cast<int32_t>(i));
    freqs.RecordDocument(&maximum, static_cast<int32_t>(i));
  }
}

struct Database {
  std::unique_ptr<OSFile> stt, wts, tfq;
  std::unique_ptr<IDFWeights> postings;
  std::unique_ptr<EltStatistics> statistics;
  std::vector<std::string> names;
  Database(LRUCache* lru, const char* tag) {
    for (const char* ext : {".stt", ".wts", ".tfq"}) names.push_back(Scratch((std::string(tag) + ext).c_str()));
    stt = std::make_unique<OSFile>(names[0].c_str(), 2, kOpenCreate | kOpenTruncate);
    wts = std::make_unique<OSFile>(names[1].c_str(), 2, kOpenCreate | kOpenTruncate);
    tfq = std::make_unique<OSFile>(names[2].c_str(), 2, kOpenCreate | kOpenTruncate);
    postings.reset(IDFWeights::Create(lru, kPage, wts.get(), 0));
    statistics = std::make_unique<EltStatistics>(lru, kPage, stt.get(), nullptr, nullptr, postings.get(), nullptr);
  }
  ~Database() {
    statistics.reset();
    postings.reset();
    for (const std::string& name : names) unlink(name.c_str());
  }
  void Build(const std::vector<std::vector<int32_t>>& docs) {
    TermFrequencies freqs(16, kPage, tfq.get(), statistics.get(), 64, 0, TermFrequencies::kTFQ);
    Count(freqs, docs);
    statistics->SetDocumentCount(static_cast<int32_t>(docs.size()));
    freqs.DrainPostings();
  }
};

}  // namespace

int main() {
  LRUCache lru(512, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  std::vector<std::vector<int32_t>> base = Documents(kDocuments, 1);
  std::printf("%-8s %12s %12s\n", "changed", "merge s", "rebuild s");
  for (int percent : {1, 5, 20}) {
    int32_t changed = kDocuments * percent / 100;
    std::vector<std::vector<int32_t>> added = Documents(changed, 100 + static_cast<uint32_t>(percent));

    Database destination(&lru, "dst");
    destination.Build(base);
    std::string sttName = Scratch("src.stt"), tfqName = Scratch("src.tfq");
    OSFile stt(sttName.c_str(), 2, kOpenCreate | kOpenTruncate), tfq(tfqName.c_str(), 2, kOpenCreate | kOpenTruncate);
    MergeStatistics source(&lru, kPage, &stt, nullptr, nullptr);
    TermFrequencies sourceFreqs(16, kPage, &tfq, &source, 64, 0, TermFrequencies::kOFQ);
    Count(sourceFreqs, added);
    source.SetDocumentCount(changed);
    std::vector<int32_t> pairs;
    for (int32_t e = 0; e < source.RecordCount(); ++e)
      if (source.GetFrequency(e, nullptr) != 0) pairs.insert(pairs.end(), {e, e});

    std::vector<char> buffer(64 * kPage);
    double start = Now();
    PostingsMerge merge(&source, destination.statistics.get(), &sourceFreqs, buffer.data(),
                        static_cast<int32_t>(buffer.size()), kDocuments);
    merge.Merge(pairs);
    double merged = Now() - start;

    std::vector<std::vector<int32_t>> all = base;
    all.insert(all.end(), added.begin(), added.end());
    Database fresh(&lru, "fresh");
    start = Now();
    fresh.Build(all);
    double rebuilt = Now() - start;
    std::printf("%6d %% %12.3f %12.3f\n", percent, merged, rebuilt);
    unlink(sttName.c_str());
    unlink(tfqName.c_str());
  }
  return 0;
}
