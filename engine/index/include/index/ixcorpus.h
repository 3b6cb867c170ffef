// A built database opened for use: documents, fields, subdocuments, summaries and postings
// read from its stored objects, sets of documents that satisfy a constraint, and, opened for
// update, the deletion of documents with their postings.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "corpus/document.h"
#include "corpus/indexedcorpus.h"
#include "corpus/textdoc.h"
#include "nlp/fields.h"
#include "ovkit/api.h"
#include "ovkit/exception.h"
#include "ovkit/pool.h"

namespace orvane {

class CorpusFileTable;
class DBInfo;
class DatabaseCorpus;
class Document;
class ElementIterator;
class FieldPostings;
class FieldRegion;
class HshStkMap;
class IDFStatistics;
class IndexedDocument;
class MemoryStack;
class SubdocRegion;
class SubdocSummaries;
class SubdocIterator;
class TextDocument;
class TermStore;
class TxBuffer;
struct SubdocSummary;
struct SubdocChain;

constexpr uint32_t kSubdocNumberMask = 0x0FFFFFFFu;

// The result of evaluating a constraint over a database: after a rewind, runs of documents
// (first, last, member), member and non-member runs alternating.
class ConstraintResult {
 public:
  virtual ~ConstraintResult() = default;
  virtual void Rewind(int start) = 0;
  // False when no run is left.
  virtual bool NextRun(int32_t* first, int32_t* last, int* member) = 0;
  virtual int32_t DocumentCount() = 0;
  // True for a result that is one explicit range.
  virtual bool ExplicitRange(int32_t* first, int32_t* last) {
    (void)first;
    (void)last;
    return false;
  }
};

// What an evaluation knows of the database.
struct ConstraintEvaluation {
  int32_t highestDocument;
  IDFStatistics* statistics;
  FieldPostings* fieldPostings;
  DBInfo* dbinfo;
  DatabaseCorpus* corpus;
};

// Compiles and evaluates the constraint language; the result lies on the given stack and is
// the caller's. The constraint layer installs one at start-up.
class ConstraintEvaluator {
 public:
  virtual ~ConstraintEvaluator() = default;
  virtual ConstraintResult* Evaluate(const char* text, const ConstraintEvaluation& evaluation, MemoryStack* stack) = 0;
};
// The previous one comes back; null leaves constraints unevaluable.
ORV_API ConstraintEvaluator* SetConstraintEvaluator(ConstraintEvaluator* evaluator);
ORV_API ConstraintEvaluator* GetConstraintEvaluator();

// Raised when a constraint is evaluated while no evaluator is installed.
class NoConstraintEvaluator : public Exception {
 public:
  NoConstraintEvaluator() : Exception("IndexedCorpus::ComputeConstraintResult", "NoConstraintEvaluator", 1) {}
  NoConstraintEvaluator(const NoConstraintEvaluator&) = default;
};

// The terms of a text field's regions, as element words: the term layer installs this.
class ORV_API FieldElementCollector {
 public:
  virtual ~FieldElementCollector() = default;
  virtual void Collect(FieldRegion* field, uint32_t lexiconSetting, HshStkMap* elements) = 0;
};
ORV_API FieldElementCollector* SetFieldElementCollector(FieldElementCollector* collector);

class IndexedCorpus_ConstrainedSet;
class QueryWeights;
struct ParseSettings;

// A text handed to the database as a document: its terms come from the database's term store
// (its lexicons and morpher), so a query or a text to highlight reads as the database's own.
class CorpusTextDocument : public TextDocument {
 public:
  CorpusTextDocument(const char* text, int32_t length, int copy, CorpusInterface* corpus, TermStore* store)
      : TextDocument(text, length, copy, 0xFFFFFFFFu, corpus), store_(store) {}
  // The option mask of the text term iteration (term types, numbers kept).
  TermIterator* StartTermIteration(int32_t options) override;
  TermStore* Store() const { return store_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  TermStore* store_;
};

class ORV_API DatabaseCorpus : public IndexedCorpus {
 public:
  // The term and subdocument stores given are used as they are: the statistics keep none.
  DatabaseCorpus(const char* name, DBInfo* dbinfo, CorpusFileTable* table, IDFStatistics* statistics, int update,
                 TermStore* termStore, SubdocSummaries* subdocs, FieldPostings* fieldPostings);
  ~DatabaseCorpus() override;

  // IndexedCorpus
  Document* GetDocument(uint32_t number) override;
  TermIterator* StartTermIteration(int32_t argument) override;
  const char* GetFieldName(int32_t tag) override;

  virtual IndexedDocument* GetIndexedDocument(int32_t number);
  virtual int DeleteDocument(int32_t number);
  // 0 when the document has no live record.
  virtual int32_t GetFieldText(int32_t number, int32_t tag, TxBuffer* buffer, const char* separator);
  virtual bool GetFieldValue(int32_t number, int32_t tag, int32_t* value);
  virtual int32_t DocumentCount();
  virtual const char* Name() { return name_; }
  virtual TermStore* GetTermStore() { return termStore_; }

  // Field map by tag; defaults without database information.
  virtual int32_t GetFieldType(int32_t tag);
  // Bits 8 to 15 of the tag's description: 0x100 text, 0x200 and 0x300 value fields.
  virtual int32_t GetFieldKind(int32_t tag);
  virtual uint32_t GetLexiconSetting(int32_t tag);

  virtual SubdocIterator* NewSubdocIterator(Document* document);
  virtual int32_t SubdocCount(int32_t* count);
  virtual int32_t FirstDocumentIndex(int32_t* index);
  virtual int32_t LastDocumentIndex(int32_t* index);
  virtual int32_t NextDocumentIndex(int32_t* index, int32_t from, int32_t n);
  virtual int32_t PreviousDocumentIndex(int32_t* index, int32_t from, int32_t n);
  virtual bool IsDocumentValid(int32_t number);
  virtual DBInfo* GetDBInfo() { return dbinfo_; }
  virtual void Save() {}

  // A document over a text of the caller (length 0: to its NUL), copied or referenced, to be
  // parsed or highlighted against the database: its terms are those of the term store.
  virtual TextDocument* NewTextDocument(const char* text, int32_t length, int copy);
  // Null without statistics or for an empty text.
  virtual IndexedCorpus_ConstrainedSet* NewConstrainedSet(const char* constraint);
  // A query of the text (length 0: to its NUL) over this database, the caller's; the
  // restriction and filter are constraint texts or null.
  virtual QueryWeights* ParseQueryString(const char* text, const ParseSettings& settings, int32_t length,
                                         const char* restriction, const char* filter, int copyConstraints,
                                         int copyText);
  virtual void DeleteConstraintResult(const char* constraint);
  // 1 with the term's element when the term store knows the text; opened for update, the
  // store may enter it.
  virtual int FindTerm(const char* text, uint32_t* element);
  // As FindTerm, but never entering anything, also when opened for update.
  int LookupTerm(const char* text, uint32_t* element);
  // The elements of the terms the text is cut into that the store knows (signs, stop words
  // and unknown words are passed over); 0 when none is known. Nothing is entered.
  int LookupTermParts(const char* text, std::vector<uint32_t>* elements);
  virtual int FindTermFrequency(const char* text, uint32_t* element, uint32_t* frequency);
  virtual int GetTermFrequency(int32_t element, uint32_t* frequency);
  // The store's term of the text with its record, made for the caller; null when unknown.
  virtual Term* GetTerm(const char* text);
  // The subdocuments of the element's postings; a fatal error for an element without a record.
  virtual SubdocIterator* StartPostingIteration(int32_t element);
  virtual SubdocRegion* GetSubdocument(uint32_t number);
  // The found kind with the record, or the no-summary kind.
  virtual const SubdocChain* GetSummary(uint32_t number, SubdocSummary** record, int32_t* extra, int32_t option);
  virtual int32_t TableWord() { return -1; }
  virtual int UpdateMode() { return update_; }
  virtual double StatisticsDocumentCount();
  virtual int32_t CountUnplacedObjects() { return 0; }

  // On the given stack, the caller's.
  ConstraintResult* ComputeConstraintResult(const char* constraint, MemoryStack* stack);
  // Answers how many documents from first were processed: it stops at one without a record.
  int32_t DeleteDocumentPostings(int32_t first, int32_t count);
  // Appends the text at a span of the text store; false when none could be read.
  bool AppendText(const Extent& span, TxBuffer* buffer);

  CorpusFileTable* Table() const { return table_; }
  IDFStatistics* Statistics() const { return statistics_; }
  SubdocSummaries* Subdocs() const { return subdocs_; }
  FieldPostings* GetFieldPostings() const { return fieldPostings_; }
  // DeleteDocument for each number with a live record, in the order given, but each field
  // value's set loses all its documents in one rewrite after them. How many were deleted.
  int32_t DeleteDocuments(const std::vector<int32_t>& numbers);

 protected:
  // Bounds the field postings by the highest document, and gives database information that
  // knows no subdocument total the store's count.
  void SettleCounts();
  // Raises FileException when a file that holds the documents' text is missing or ends before
  // the text of a document: its titles and paths would come out empty or another's.
  void CheckTextFiles();
  // Field value removals gathered by (tag, value), the documents in the order met.
  using ValueRemovals = std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>>;
  // Term postings removals gathered by element: the subdocument ranges of the documents.
  using PostingRemovals = std::map<uint32_t, std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>;
  // With removals, a field value's postings are noted there instead of removed; with postings,
  // a term's.
  int32_t DeleteDocumentPostings(int32_t first, int32_t count, ValueRemovals* removals,
                                 PostingRemovals* postings = nullptr);

  DBInfo* dbinfo_;
  char* name_;
  CorpusFileTable* table_;
  IDFStatistics* statistics_;
  int32_t update_;
  TermStore* termStore_;
  SubdocSummaries* subdocs_;
  FieldPostings* fieldPostings_;
};

// The subdocuments of a corpus, or of one of its documents.
class IndexedCorpus_SubdocIterator : public SubdocIterator {
 public:
  IndexedCorpus_SubdocIterator(DatabaseCorpus* corpus, Document* document);
  bool Next(SubdocRegion** subdoc) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DatabaseCorpus* corpus_;
  uint32_t next_;
  int32_t remaining_;
};

// The subdocuments of one element's postings.
class ORV_API IndexedCorpus_PostingIterator : public SubdocIterator {
 public:
  IndexedCorpus_PostingIterator(DatabaseCorpus* corpus, ElementIterator* postings);
  ~IndexedCorpus_PostingIterator() override;
  // Hands out null for a posting beyond the subdocuments, and still answers true.
  bool Next(SubdocRegion** subdoc) override;
  // The raw posting word.
  bool NextPosting(uint32_t* posting);
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DatabaseCorpus* corpus_;
  ElementIterator* postings_;
};

// The terms of one subdocument's text, analysed with the corpus's term store.
class IndexedCorpus_TermIterator : public TermIterator {
 public:
  // With ownsText the iterator frees the text (a malloc block) with itself.
  IndexedCorpus_TermIterator(DatabaseCorpus* corpus, uint32_t options, char* text, int32_t textOffset,
                             int32_t summaryWord, int ownsText);
  ~IndexedCorpus_TermIterator() override;
  bool Next(Term** term) override;

  int32_t TextOffset() const { return textOffset_; }
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DatabaseCorpus* corpus_;
  char* text_;
  int32_t textOffset_;
  int32_t summaryWord_;
  int32_t ownsText_;
  TermIterator* terms_ = nullptr;
};

class ConstrainedSet_DocIterator;

// The documents that satisfy a constraint, counted from 0 in document order.
class ORV_API IndexedCorpus_ConstrainedSet {
 public:
  IndexedCorpus_ConstrainedSet(DatabaseCorpus* corpus, const char* constraint);
  IndexedCorpus_ConstrainedSet(const IndexedCorpus_ConstrainedSet&) = delete;
  IndexedCorpus_ConstrainedSet& operator=(const IndexedCorpus_ConstrainedSet&) = delete;
  virtual ~IndexedCorpus_ConstrainedSet();

  // The i-th member, null for -1 and beyond the members.
  virtual Document* GetDocument(int32_t i);
  virtual int32_t DocumentCount();
  virtual ConstrainedSet_DocIterator* NewDocumentIterator();
  virtual TermStore* GetTermStore();

  DatabaseCorpus* Corpus() const { return corpus_; }
  ConstraintResult* Result() const { return result_; }

 private:
  DBInfo* dbinfo_;
  DatabaseCorpus* corpus_;
  MemoryStack* stack_;
  ConstraintResult* result_ = nullptr;
};

// The members in order, each handed out with its position (from 1).
class ORV_API ConstrainedSet_DocIterator {
 public:
  explicit ConstrainedSet_DocIterator(IndexedCorpus_ConstrainedSet* set);
  virtual ~ConstrainedSet_DocIterator() = default;
  virtual bool NextDoc(Document** document);
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  IndexedCorpus_ConstrainedSet* set_;
  int32_t position_ = 0;
  int32_t counter_ = 0;
  bool haveRun_ = false;
  int32_t current_ = 0;
  int32_t last_ = -1;
};

}  // namespace orvane
