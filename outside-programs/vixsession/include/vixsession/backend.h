// The search engine behind the session server: databases opened read-only by folder, query
// terms, ranked hits and related words. The automation objects hold no engine knowledge.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::vix {

enum class Language { kJapanese, kEnglish };

// One opened database; documents are numbered from 0.
class SearchDatabase {
 public:
  virtual ~SearchDatabase() = default;
  virtual std::string Name() const = 0;
  virtual int32_t DocumentCount() const = 0;
  // Whether the number names a live document: numbers may have holes where documents were
  // deleted, so the highest live number can lie above the count.
  virtual bool Holds(int32_t doc) const { return doc >= 0 && doc < DocumentCount(); }
  // Holds for each of a search's documents, read from one state of the box.
  virtual std::vector<bool> HoldsEach(const std::vector<int32_t>& docs) const {
    std::vector<bool> live;
    live.reserve(docs.size());
    for (int32_t d : docs) live.push_back(Holds(d));
    return live;
  }
  virtual std::string Text(int32_t doc) const = 0;
  // "file", "protocol", "host", "title", "author", "PubDate"; empty when the document has none.
  virtual std::string Field(int32_t doc, std::string_view name) const = 0;
  // The hits a list is about to show: their rows ("title", "file", "protocol") may be read now,
  // together, and answered from then on as Field would have read them one at a time.
  virtual void ReadRows(const std::vector<int32_t>& docs) const { (void)docs; }
};

// Whether a field name (lower case) is one of a row's, which ReadRows reads together.
inline bool IsRowField(std::string_view name) { return name == "title" || name == "file" || name == "protocol"; }

// A search or a query's analysis that failed, with the engine's message: reported to the
// caller, never answered as "nothing found".
class SearchFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A document read after a commit replaced the box its search saw: searching again answers.
class BoxChanged : public SearchFailure {
 public:
  using SearchFailure::SearchFailure;
};

struct Hit {
  int32_t doc;
  double score;
};

struct ScoredWord {
  std::string word;
  double score;
};

struct DocumentRef {
  const SearchDatabase* db;
  int32_t doc;
  double score;
};

class SearchBackend {
 public:
  virtual ~SearchBackend() = default;
  // The language's preference file; "" for none.
  virtual void SetPreferenceFile(const std::string&) {}
  // Opens a database folder read-only: null with a message on failure. Takes no lock file.
  virtual std::shared_ptr<SearchDatabase> Open(const std::string& folder, std::string* error) = 0;
  // The query's terms (the query vectors); empty when nothing in it can be searched. Raises
  // SearchFailure when a database cannot analyse it.
  virtual std::vector<std::string> QueryTerms(const std::string& query) = 0;
  // The documents of one database that match, with scores (any order); SearchFailure when the
  // database cannot be searched.
  virtual std::vector<Hit> Search(const SearchDatabase& db, const std::vector<std::string>& terms) = 0;
  // Words related to the query, found in the best hits (any order).
  virtual std::vector<ScoredWord> RelatedWords(const std::vector<std::string>& terms,
                                               const std::vector<DocumentRef>& best) = 0;
};

// The engine: a folder holding an engine database is opened read-only through the engine and
// searched with its query weights and the language's morpher; any other folder goes to the
// folder engine.
std::shared_ptr<SearchBackend> MakeEngineBackend(Language language);

// The English words too common to relate anything ("the", "with", "which"...); the word in
// lower case.
bool IsEnglishStopWord(std::string_view word);

// The folder engine, for folders of plain documents: every text or HTML file below the
// folder is a document (CP932), its first non-blank line the title; terms are words and, for
// Japanese, character pairs; scores are tf-idf.
std::shared_ptr<SearchBackend> MakeFolderBackend(Language language);

}  // namespace orvane::vix
