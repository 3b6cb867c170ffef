// Query latency: p50 and p95 of 1-, 3- and 8-term queries scored over a generated database of
// Zipf-distributed words, and, when omindex is on the path, the same queries run in-process
// with Xapian (query parser, top 10) on an omindex database of the same texts.
// bench_query --xapian DB QUERIES runs instead each line of QUERIES (UTF-8) in-process on the
// Xapian database DB (the query parser, top 10) and prints its hits and milliseconds, as
// `vixquery --time-queries` does on a box.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "corpus/textdoc.h"
#include "index/eltstats.h"
#include "index/idfwts.h"
#include "index/qrytimer.h"
#include "index/querywts.h"
#include "ovkit/exception.h"
#include "ovkit/lrucache.h"
#include "ovkit/osfile.h"

#include <xapian.h>

using namespace orvane;

namespace {

constexpr int32_t kPage = 8192;
constexpr int kSubdocs = 20000;
constexpr int kWordsPerDoc = 120;
// Word numbers run from 0 to 7999, so term codes run from 1 to 8000.
constexpr int kVocabulary = 8000;
constexpr int kQueries = 200;

double Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Words "w<n>": code n + 1.
class WordTerm : public Term {
 public:
  WordTerm(uint32_t code, int32_t start, int32_t length) : code_(code), span_{start, length} { weight_ = 1.0; }
  void GetTermRecord(TermRecord* r) override { *r = TermRecord{code_, 0, 0}; }
  // Hands out a pointer into this term, valid only while the term lives. The size counts the two
  // integers, start and length, not bytes.
  bool GetTextSpan(const int32_t** span, int32_t* size) override {
    *span = span_;
    *size = 2;
    return true;
  }

 private:
  uint32_t code_;
  int32_t span_[2];
};

// Splits a text at spaces into WordTerms. It keeps its own copy of the text, so it does not depend
// on the caller's buffer.
class Words : public TermIterator {
 public:
  explicit Words(std::string text) : text_(std::move(text)) {}
  // Each true result hands over a newly allocated term; at the end of the text *term is left
  // untouched.
  bool Next(Term** term) override {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
    if (at_ >= text_.size()) return false;
    size_t end = text_.find(' ', at_);
    if (end == std::string::npos) end = text_.size();
    // Skips the leading letter and reads digits up to the space. For "w12 w7 " the first call
    // gives code 13 with span {0, 3}, the second code 8 with span {4, 2}, and the third finds only
    // the trailing space and returns false.
    uint32_t code = static_cast<uint32_t>(std::atoi(text_.c_str() + at_ + 1)) + 1;
    *term = new WordTerm(code, static_cast<int32_t>(at_), static_cast<int32_t>(end - at_));
    at_ = end;
    return true;
  }

 private:
  std::string text_;
  size_t at_ = 0;
};

class WordText : public TextDocument {
 public:
  WordText(const char* text, int32_t length) : TextDocument(text, length, 1, 0, nullptr) {}
  TermIterator* StartTermIteration(int32_t) override { return new Words(std::string(Text(), Length())); }
};

// The least database the query code can run on: it lends out the statistics without owning them,
// makes each subdocument a document of its own with the same number, and filters nothing out. The
// statistics must outlive it.
class Generated : public QueryDatabase {
 public:
  Generated(IDFStatistics* stats) : stats_(stats) {}
  IDFStatistics* Statistics() override { return stats_; }
  QueryTermStoreSettings* TermStoreSettings() override { return &settings_; }
  Document* NewTextDocument(const char* text, int32_t length) override { return new WordText(text, length); }
  bool SubdocumentDocument(uint32_t subdoc, int32_t* document) override {
    *document = static_cast<int32_t>(subdoc);
    return true;
  }
  bool DocumentSubdocuments(int32_t document, uint32_t* first, int32_t* count, bool* deleted) override {
    *first = static_cast<uint32_t>(document);
    *count = 1;
    *deleted = false;
    return true;
  }
  int32_t HighestDocument() override { return kSubdocs - 1; }
  ConstraintResult* EvaluateConstraint(const CompiledConstraint&, int32_t) override { return nullptr; }
  bool FilterAccepts(const CompiledConstraint&, int32_t) override { return true; }
  SubdocumentSource* Subdocuments() override { return nullptr; }

 private:
  IDFStatistics* stats_;
  QueryTermStoreSettings settings_;
};

struct Latency {
  double p50, p95;
};

// Takes a copy because it sorts, and returns milliseconds for samples in seconds. With 200 samples
// p50 is the sorted element 100 and p95 element 190; the minimum keeps the index inside for q near
// 1. Needs at least one sample, since size() - 1 wraps round on an empty vector.
Latency Percentiles(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  auto at = [&t](double q) { return t[std::min(t.size() - 1, static_cast<size_t>(q * static_cast<double>(t.size())))]; };
  return {at(0.50) * 1e3, at(0.95) * 1e3};
}

// The shell's own lookup decides: command -v exits with 0 when it finds the tool. The name goes
// into the command unquoted, so pass plain tool names.
bool OnPath(const char* tool) {
  std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

int Run();

int XapianQueries(const char* db, const char* queries) {
  Xapian::Database xdb(db);
  Xapian::Enquire enquire(xdb);
  Xapian::QueryParser parser;
  parser.set_database(xdb);
  std::ifstream in(queries);
  if (!in) {
    std::fprintf(stderr, "bench_query: cannot read %s\n", queries);
    return 1;
  }
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank lines are skipped without using up a number, so query numbers can fall behind line
    // numbers.
    if (line.empty()) continue;
    const double start = Now();
    // The n-gram flag splits Chinese, Japanese and Korean text, which has no spaces between words,
    // into short overlapping terms.
    enquire.set_query(parser.parse_query(line, Xapian::QueryParser::FLAG_DEFAULT | Xapian::QueryParser::FLAG_CJK_NGRAM));
    Xapian::MSet top10 = enquire.get_mset(0, 10);
    // The hit count is Xapian's estimate, as only ten results are asked for. The time is taken
    // before printf runs, so it covers parsing and matching but not the output.
    std::printf("query %d\thits %u\t%.3f ms\n", ++n, top10.get_matches_estimated(), (Now() - start) * 1e3);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--xapian") {
    try {
      return XapianQueries(argv[2], argv[3]);
    } catch (const Xapian::Error& e) {
      std::fprintf(stderr, "bench_query: %s\n", e.get_description().c_str());
      return 1;
    }
  }
  try {
    return Run();
  } catch (const Exception& e) {
    e.Print(std::cerr);
    std::cerr << '\n';
    return 1;
  }
}

int Run() {
  // A writable array, because mkdtemp replaces the X characters in place.
  char dirTemplate[] = "/tmp/bench_query_XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (!dir) return 1;
  std::string top = dir;

  // Zipf word draws; term frequency in a subdocument coded as min(tf - 1, 15).
  std::mt19937 random(7);
  std::vector<double> weights(kVocabulary);
  // Word i gets weight 1 / (i + 1), so word 0 is drawn about 8000 times as often as word 7999. The
  // distribution scales the weights itself.
  for (int i = 0; i < kVocabulary; ++i) weights[static_cast<size_t>(i)] = 1.0 / (i + 1.0);
  std::discrete_distribution<int> zipf(weights.begin(), weights.end());
  // One list per word. The documents are generated in rising order, so each list is sorted by
  // subdocument without a sort.
  std::vector<std::vector<uint32_t>> postings(kVocabulary);
  bool withXapian = OnPath("omindex");
  if (withXapian) mkdir((top + "/texts").c_str(), 0700);
  for (int d = 0; d < kSubdocs; ++d) {
    std::vector<int> tf(kVocabulary, 0);
    std::string text;
    for (int k = 0; k < kWordsPerDoc; ++k) {
      int w = zipf(random);
      ++tf[static_cast<size_t>(w)];
      text.append("w").append(std::to_string(w)).append(" ");
    }
    // A posting holds the subdocument in the low 28 bits and the coded frequency in the top 4. A
    // word seen 3 times in subdocument 5 becomes 0x20000005; 16 or more occurrences all code as
    // 15.
    for (int w = 0; w < kVocabulary; ++w)
      if (int n = tf[static_cast<size_t>(w)])
        postings[static_cast<size_t>(w)].push_back(static_cast<uint32_t>(d) |
                                                    (static_cast<uint32_t>(std::min(n - 1, 15)) << 28));
    // The temporary stream closes at the end of the statement, so each text is complete on disk
    // before omindex runs.
    if (withXapian) std::ofstream(top + "/texts/d" + std::to_string(d) + ".txt") << text << '\n';
  }

  // The declaration order matters: locals are destroyed in reverse, so the statistics go before
  // the store, the files and the cache they were given pointers to.
  LRUCache lru(4096, kPage + static_cast<int32_t>(sizeof(CacheEntry)));
  OSFile statsFile((top + "/q.stt").c_str(), 2, kOpenCreate | kOpenTruncate);
  OSFile postingsFile((top + "/q.wts").c_str(), 2, kOpenCreate | kOpenTruncate);
  std::unique_ptr<IDFWeights> store(IDFWeights::Create(&lru, kPage, &postingsFile, 0));
  EltStatistics stats(&lru, kPage, &statsFile, nullptr, nullptr, store.get(), nullptr);
  // Counting, then the postings pass in element order, as a build does.
  for (int w = 0; w < kVocabulary; ++w)
    for (uint32_t p : postings[static_cast<size_t>(w)]) stats.CountOccurrence(w + 1, static_cast<int32_t>(p & 0x0FFFFFFF));
  // Word w is stored as element w + 1, the code Words gives to "w<w>", which is how queries meet
  // these postings. The counting pass took the bare subdocument number; this one passes the whole
  // packed value.
  for (int w = 0; w < kVocabulary; ++w)
    for (uint32_t p : postings[static_cast<size_t>(w)]) stats.PostingCallback(w + 1, &p, 256);
  stats.SetDocumentCount(kSubdocs);
  Generated database(&stats);

  if (withXapian) {
    std::string index = "omindex --db " + top + "/xdb --url / " + top + "/texts >/dev/null 2>&1";
    // A failed index run only drops the comparison; our own figures are still measured.
    if (std::system(index.c_str()) != 0) withXapian = false;
  }

  std::unique_ptr<Xapian::Database> xdb;
  std::unique_ptr<Xapian::Enquire> enquire;
  Xapian::QueryParser parser;
  if (withXapian) {
    xdb = std::make_unique<Xapian::Database>(top + "/xdb");
    enquire = std::make_unique<Xapian::Enquire>(*xdb);
    parser.set_database(*xdb);
  }
  ParseSettings parse{16, 2, 0, 0, nullptr, nullptr};
  QuerySettings settings{3, 2500, 0, 1, 0, 0};
  std::printf("%-8s %12s %12s %14s %14s\n", "terms", "p50 ms", "p95 ms", "xapian p50 ms", "xapian p95 ms");
  for (int terms : {1, 3, 8}) {
    std::vector<double> ours, theirs;
    long hits = 0;
    // Query words come evenly from numbers 0 to 2000, the more frequent quarter of the vocabulary.
    // A query may hold the same word twice.
    std::uniform_int_distribution<int> pick(0, kVocabulary / 4);
    for (int q = 0; q < kQueries; ++q) {
      std::string text;
      for (int k = 0; k < terms; ++k) text.append("w").append(std::to_string(pick(random))).append(" ");
      // The time covers parsing the query as well as scoring it, to match the Xapian side, where
      // parse_query is also inside the clock.
      double start = Now();
      QueryWeights query(parse, text.c_str(), &database, 0, nullptr, nullptr);
      std::unique_ptr<QueryResultList> list(query.ComputeScores(settings));
      ours.push_back(Now() - start);
      // No list counts as no hits.
      hits += list ? list->Length() : 0;
      if (withXapian) {
        start = Now();
        enquire->set_query(parser.parse_query(text));
        Xapian::MSet top10 = enquire->get_mset(0, 10);
        theirs.push_back(Now() - start);
        if (top10.empty()) std::fprintf(stderr, "xapian: no hits for %s\n", text.c_str());
      }
    }
    Latency a = Percentiles(ours);
    std::fprintf(stderr, "%d-term queries: %.1f hits on average\n", terms, static_cast<double>(hits) / kQueries);
    // Without Xapian there are no samples, and Percentiles must not be given an empty vector, so
    // dashes fill the columns.
    if (theirs.empty()) {
      std::printf("%-8d %12.3f %12.3f %14s %14s\n", terms, a.p50, a.p95, "-", "-");
    } else {
      Latency b = Percentiles(theirs);
      std::printf("%-8d %12.3f %12.3f %14.3f %14.3f\n", terms, a.p50, a.p95, b.p50, b.p95);
    }
  }
  enquire.reset();
  xdb.reset();
  std::string clean = "rm -rf " + top;
  // A directory that cannot be removed makes the exit status 1, even though the table has been
  // printed.
  return std::system(clean.c_str()) == 0 ? 0 : 1;
}
