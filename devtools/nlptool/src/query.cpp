// nlptool query: the term set of a query against a small fake corpus.
//
// The corpus is a table of known terms, one line each: text, code and document frequency,
// separated by tabs (codes in decimal or 0x hex; "documents N" sets the document count;
// lines starting with # are comments). Without --corpus a built-in table is used. The query
// is cut into blank-separated words (letters A-Z made small); every word is a term, and
// so is every run of adjacent words that the corpus knows as a phrase. Words the corpus does
// not know have the unknown code and frequency 0.
//
// Output: one line per entry of the query term set, in its order (frequency, then code):
// frequency, code, count, weight, text and the text as it stood in the query; then the
// query's squared length. --constraint TEXT shows the constraint as the query keeps it.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "corpus/corpusif.h"
#include "corpus/querytermset.h"
#include "ovkit/exception.h"
#include "ovkit/memory.h"
#include "win32/codepage.h"

namespace nlptool {

using namespace orvane;

const char* const kQueryUsage = "query [--corpus FILE] [--constraint TEXT] QUERY";

namespace {

constexpr uint32_t kUnknownCode = 0xFFFFFFFFu;

const char kBuiltInCorpus[] =
    "documents\t1000\n"
    "tokyo\t0x40000011\t30\n"
    "tower\t0x4000000C\t30\n"
    "tokyo tower\t0x00000102\t7\n"
    "station\t0x40000020\t120\n"
    "tokyo station\t0x00000103\t12\n"
    "bridge\t0x40000021\t55\n";

struct KnownTerm {
  std::string text;
  uint32_t code;
  int32_t frequency;
};

struct FakeCorpus {
  std::vector<KnownTerm> terms;
  double documents = 1000.0;

  const KnownTerm* Find(const std::string& text) const {
    for (const KnownTerm& t : terms)
      if (t.text == text) return &t;
    return nullptr;
  }
};

bool ParseNumber(const std::string& text, uint64_t limit, uint64_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno || *end || v > limit || text[0] == '-') return false;
  *out = v;
  return true;
}

bool ReadCorpus(std::istream& in, FakeCorpus* corpus, std::string* error) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream fields(line);
    for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
    uint64_t a, b;
    if (cells.size() == 2 && cells[0] == "documents" && ParseNumber(cells[1], 0x7FFFFFFF, &a)) {
      corpus->documents = static_cast<double>(a);
    } else if (cells.size() == 3 && !cells[0].empty() && ParseNumber(cells[1], 0xFFFFFFFF, &a) &&
               ParseNumber(cells[2], 0x7FFFFFFF, &b)) {
      corpus->terms.push_back({cells[0], static_cast<uint32_t>(a), static_cast<int32_t>(b)});
    } else {
      *error = "line " + std::to_string(number) + ": expected TEXT<TAB>CODE<TAB>FREQUENCY";
      return false;
    }
  }
  return true;
}

// The query's term texts, numbered from 1; the chain key is the text.
class TermTexts : public TermTextMapping {
 public:
  int32_t Enter(const std::string& text, uint32_t code) {
    for (size_t i = 0; i < texts_.size(); ++i)
      if (texts_[i] == text) return records_[i]->number;
    texts_.push_back(text);
    records_.push_back(std::make_unique<TermTextRecord>(
        TermTextRecord{static_cast<int32_t>(texts_.size()), code, 0, nullptr}));
    return records_.back()->number;
  }
  TermTextRecord* FindByKey(const void* key) override {
    for (size_t i = 0; i < texts_.size(); ++i)
      if (texts_[i] == static_cast<const char*>(key)) return records_[i].get();
    return nullptr;
  }
  TermTextRecord* FindByNumber(int32_t number) override {
    return number >= 1 && number <= static_cast<int32_t>(records_.size()) ? records_[number - 1].get() : nullptr;
  }
  const char* TextOf(int32_t number) override {
    return number >= 1 && number <= static_cast<int32_t>(texts_.size()) ? texts_[number - 1].c_str() : nullptr;
  }

 private:
  std::vector<std::string> texts_;
  std::vector<std::unique_ptr<TermTextRecord>> records_;
};

struct Word {
  std::string text;
  int32_t offset, length;
};

std::vector<Word> Words(const std::string& query) {
  std::vector<Word> words;
  size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && (query[i] == ' ' || query[i] == '\t')) ++i;
    const size_t start = i;
    while (i < query.size() && query[i] != ' ' && query[i] != '\t') ++i;
    if (i > start) {
      std::string text = pel::cp932::LowerAscii(query.substr(start, i - start));
      words.push_back({text, static_cast<int32_t>(start), static_cast<int32_t>(i - start)});
    }
  }
  return words;
}

std::string Visible(const char* text) { return ToTerminal(text ? text : ""); }

}  // namespace

int RunQuery(const std::vector<std::string>& args) {
  std::string corpusFile, constraint, query;
  bool haveConstraint = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--corpus" && i + 1 < args.size()) {
      corpusFile = args[++i];
    } else if (args[i] == "--constraint" && i + 1 < args.size()) {
      constraint = ToSystem(args[++i]);
      haveConstraint = true;
    } else if (args[i].rfind("--", 0) == 0 || !query.empty()) {
      std::fprintf(stderr, "usage: nlptool %s\n", kQueryUsage);
      return 2;
    } else {
      query = ToSystem(args[i]);
    }
  }
  if (query.empty()) {
    std::fprintf(stderr, "usage: nlptool %s\n", kQueryUsage);
    return 2;
  }

  FakeCorpus corpus;
  std::string error;
  if (corpusFile.empty()) {
    std::istringstream in(kBuiltInCorpus);
    ReadCorpus(in, &corpus, &error);
  } else {
    std::ifstream in(corpusFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "nlptool query: cannot read %s\n", corpusFile.c_str());
      return 1;
    }
    if (!ReadCorpus(in, &corpus, &error)) {
      std::fprintf(stderr, "nlptool query: %s: %s\n", corpusFile.c_str(), error.c_str());
      return 1;
    }
  }

  try {
    TermTexts texts;
    CorpusInterface database;
    QueryTermSetSetup setup{16, {0, 0, 0}, 0, nullptr};
    QueryTermSet set(setup, query.c_str(), &texts, 0, haveConstraint ? constraint.c_str() : nullptr, nullptr, 1, 1,
                     &database);
    set.SetDocumentCount(corpus.documents);

    const std::vector<Word> words = Words(query);
    const int32_t stats[2] = {-1, 0};
    auto add = [&](const std::string& text, int32_t offset, int32_t length) {
      const KnownTerm* known = corpus.Find(text);
      const uint32_t code = known ? known->code : kUnknownCode;
      texts.Enter(text, code);
      const int32_t span[2] = {offset, length};
      set.SetTermInfo(known ? known->frequency : 0, stats, 0, 1.0, 1, TermRecord{code, 0, 0}, 0, text.c_str(), span);
    };
    for (size_t i = 0; i < words.size(); ++i) {
      add(words[i].text, words[i].offset, words[i].length);
      std::string phrase = words[i].text;
      for (size_t j = i + 1; j < words.size(); ++j) {
        phrase += " " + words[j].text;
        if (corpus.Find(phrase))
          add(phrase, words[i].offset, words[j].offset + words[j].length - words[i].offset);
      }
    }

    std::unique_ptr<TermIterator> terms(set.StartTermIteration(2));
    Term* term;
    while (terms->Next(&term)) {
      std::unique_ptr<Term> owned(term);
      uint32_t code;
      term->GetTermCode(&code);
      TxBuffer nameText(64, SystemAllocator::Instance()), surfaceText(64, SystemAllocator::Instance());
      term->StringRepresentation(&nameText);
      term->SurfaceRepresentation(&surfaceText);
      const std::string name(nameText.CString(), static_cast<size_t>(nameText.Length()));
      const std::string surface(surfaceText.CString(), static_cast<size_t>(surfaceText.Length()));
      std::printf("%.0f\t0x%08" PRIX32 "\t%" PRId32 "\t%g\t%s\t%s\n", term->GetFrequency(), code, term->Attribute(),
                  term->Weight(), Visible(name.c_str()).c_str(), Visible(surface.c_str()).c_str());
    }
    std::printf("length\t%.6f\n", set.ComputeQueryLength());
    if (haveConstraint) std::printf("constraint\t%s\n", Visible(set.Constraint()).c_str());
  } catch (const Exception& e) {
    std::fprintf(stderr, "nlptool query: %s: %s\n", e.ClassName(), e.Reason() ? e.Reason() : "");
    return 1;
  }
  return 0;
}

}  // namespace nlptool
