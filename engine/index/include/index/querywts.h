// Query weights: a natural-language query turned into weighted terms of one database, scored
// against the database's subdocuments (vector-space weights: augmented query frequency times
// IDF against coded in-document frequency times IDF) and marked in a text.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "corpus/term.h"
#include "nlp/nlpenv.h"
#include "ovkit/api.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"

namespace orvane {

class ConstraintResult;
class Document;
class HighlightTermSet;
class IDFStatistics;
class MemoryStack;
class QueryCallback;
class QueryResultList;
class RangeSetBTree;
class SubdocRegion;
class SubdocumentSource;
class DatabaseCorpus;

// Settings of the database's term store that a query reads: the part-of-speech table (a
// morpheme's category byte to its part-of-speech code; without one the byte is the code) and
// the constraint flag. While the flag is 1 a constraint is compiled find-only: its words are
// looked up in the term store and never entered, so compiling never grows the store.
struct QueryTermStoreSettings {
  int32_t constraintFlag = 0;
  const int32_t* partOfSpeech = nullptr;  // 256 codes
};

// A compiled constraint: its text and the constraint flag it was compiled under.
struct CompiledConstraint {
  std::string text;
  int32_t findOnly;
};

// What a query needs of the database it runs against.
class ORV_API QueryDatabase {
 public:
  virtual ~QueryDatabase() = default;
  virtual IDFStatistics* Statistics() = 0;
  virtual QueryTermStoreSettings* TermStoreSettings() = 0;
  // A document over a copy of the text, its terms those of the database's term store.
  virtual Document* NewTextDocument(const char* text, int32_t length) = 0;
  // The owning document of a subdocument; false without a summary.
  virtual bool SubdocumentDocument(uint32_t subdoc, int32_t* document) = 0;
  // A document's subdocuments; false without a record, deleted set for a freed one.
  virtual bool DocumentSubdocuments(int32_t document, uint32_t* first, int32_t* count, bool* deleted) = 0;
  virtual int32_t HighestDocument() = 0;
  // The runs of documents a constraint admits (the caller's), or null.
  virtual ConstraintResult* EvaluateConstraint(const CompiledConstraint& constraint, int32_t highest) = 0;
  // The filter's verdict on one document.
  virtual bool FilterAccepts(const CompiledConstraint& constraint, int32_t document) = 0;
  // Records of subdocuments for finishing, or null.
  virtual SubdocumentSource* Subdocuments() = 0;
  // The opened database the result lists read their hits from, or null.
  virtual DatabaseCorpus* Corpus() { return nullptr; }
};

// The part-of-speech filter: a term of count morphemes, first of code p, last of code q.
ORV_API bool AcceptedPartOfSpeech(int32_t count, int32_t p, int32_t q);

// A buffer that can mark characters from its cursor.
class MarkingTxBuffer : public TxBuffer {
 public:
  static constexpr int32_t kQueryTermMark = 3;
  struct Mark {
    int32_t kind, start, length;
  };
  MarkingTxBuffer() : TxBuffer(32, SystemAllocator::Instance()) {}
  virtual void MarkText(int32_t kind, int32_t length) { marks.push_back({kind, Cursor(), length}); }
  std::vector<Mark> marks;
};

struct QueryWeightsEntry {
  uint32_t statistics[2];  // the term's statistics record
  int32_t frequency;       // document frequency
  uint32_t code;           // term identifier
  int32_t group;
  int32_t count;           // query frequency
  int32_t wholeCount;      // of it, the occurrences as a term of its own (not inside a compound)
  double weight;           // weight coefficient
  double cachedFrequency;  // -1 until set
  int32_t span[2];
  std::string text;
};

class ORV_API QueryWeights {
 public:
  QueryWeights(const ParseSettings& settings, const char* text, QueryDatabase* database, int32_t length,
               const char* restriction, const char* filter);
  QueryWeights(const QueryWeights&) = delete;
  QueryWeights& operator=(const QueryWeights&) = delete;
  virtual ~QueryWeights();

  virtual void Clear();
  // Null text: the old terms are decremented and those left at 0 removed.
  virtual void SetText(const char* text, int32_t length);
  // True when the term is new with exactly count occurrences.
  virtual bool AddTermString(const char* text, double weight, int32_t count, int replaceWeight);
  virtual QueryWeightsEntry* AddTermInfo(const char* text, double weight, int32_t count, int replaceWeight,
                                         const char* stringForm, const TermRecord* key, const int32_t* span);
  virtual QueryWeightsEntry* AddParsedTerm(Term* term, int32_t tag, TermRecord* key);
  // 1 when an entry went, 0 for a term the database does not know.
  virtual int32_t RemoveTerm(Term* term);
  virtual void SetConstraints(const char* restriction, const char* filter);
  // False (out value unchanged) without a usable document frequency.
  bool ComputeTermIDF(const QueryWeightsEntry& entry, double* idf);

  void ComputeQueryWeights(Document* document);
  void ComputeQueryWeightsOfSet(Document* set, int32_t tag);
  void ComputeQueryWeights(SubdocRegion* subdoc, int32_t tag);

  // The ranked result (the caller's), or null when the callback abandoned the query.
  virtual QueryResultList* ComputeScores(const QuerySettings& settings);
  QueryResultList* Execute(const QuerySettings& settings);
  virtual QueryResultList* MakeResultList(int32_t workingSetSize);

  // Marks every query term of the text from the buffer's cursor on with the query-term mark.
  virtual void HighlightText(MarkingTxBuffer* buffer, const ParseSettings& settings, int32_t matchMode);

  // The query's own callback; null for none.
  void SetCallback(QueryCallback* callback) { callback_ = callback; }
  QueryCallback* Callback() const { return callback_; }
  // The clock of time-outs; the system's by default.
  void SetClock(void (*clock)(uint32_t*, int32_t*)) { clock_ = clock; }

  int32_t EntryCount() const { return static_cast<int32_t>(entries_.size()); }
  // In map order: document frequency, then term identifier.
  std::vector<const QueryWeightsEntry*> Entries() const;
  const QueryWeightsEntry* FindTerm(int32_t frequency, uint32_t code) const;
  int32_t MaximumFrequency(int32_t group) const { return groups_[static_cast<size_t>(group)].maximum; }
  double SumOfSquares(int32_t group) const { return groups_[static_cast<size_t>(group)].squares; }
  double DatabaseSize() const { return databaseSize_; }
  const CompiledConstraint* Restriction() const { return restriction_.get(); }
  const CompiledConstraint* Filter() const { return filter_.get(); }
  const std::string& Text() const { return text_; }
  bool HasHighlightTerms() const { return highlight_ != nullptr; }

  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  using Key = std::pair<int32_t, uint32_t>;
  struct Group {
    int32_t maximum = 0;
    double squares = 0.0;
  };
  struct ScoreContext {
    int32_t stop;
    const QueryWeightsEntry* entry;
    double wq, idf;
    QueryResultList* list;
    int32_t workingSetSize;
    int cosine;
    RangeSetBTree* restriction;
  };
  // The subdocument ranges of the restriction in a B-tree on a temporary 8 KB-page store.
  struct RangeSet;

  void ResetGroups();
  void DropHighlight();
  std::unique_ptr<CompiledConstraint> Compile(const char* text);
  void Parse(const char* text, int32_t length);
  bool Accepts(Term* term);
  // A verb, adjective or adverb read as one morpheme.
  bool Inflected(Term* term);
  // Adds a compound's parts: together they weigh at most what the compound weighs.
  void AddParts(const std::vector<Term*>& parts, int32_t tag, const QueryWeightsEntry* whole);
  bool LookupStatistics(uint32_t code, uint32_t record[2], int32_t* frequency);
  // The store's key of the first term the database's text documents make of a string.
  bool ParseTermKey(const char* text, TermRecord* key);
  // A query term the database does not hold that is a katakana run of known words: its words,
  // weighed as the parts of an unknown compound.
  void NoteUnknownRun(Term* term);
  void AddUnknownRunParts();
  void Decrement(const char* text, int32_t length);
  int Score(ScoreContext& context);
  bool CheckFilter(uint32_t posting, int32_t* document, ScoreContext& context);
  std::unique_ptr<RangeSet> ComputeRestriction();

  ParseSettings settings_;
  QueryDatabase* database_;
  std::map<Key, QueryWeightsEntry> entries_;
  std::vector<Group> groups_;
  std::unordered_map<int32_t, bool> filterCache_;
  std::unique_ptr<CompiledConstraint> restriction_;
  std::unique_ptr<CompiledConstraint> filter_;
  std::string restrictionText_, filterText_;
  HighlightTermSet* highlight_ = nullptr;
  std::string text_;
  bool hasText_ = false;
  bool addingPart_ = false;  // the term being added is a compound's part
  // Unknown katakana runs met while a text's terms are iterated: (text, weight). Their words
  // are analysed and added once the iteration is over, the analyser's state being the text's.
  std::vector<std::pair<std::string, double>> unknownRuns_;
  int32_t setDepth_ = 0;
  // Numbers, and verbs, adjectives and adverbs alone: beside other words they weigh less.
  std::vector<Key> numbers_, inflected_;
  void WeighSecondaryWords();
  double databaseSize_ = 0.0;
  QueryCallback* callback_ = nullptr;
  void (*clock_)(uint32_t*, int32_t*) = nullptr;
};

}  // namespace orvane
