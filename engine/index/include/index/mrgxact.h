// Merging one built database into another as one transaction: the duplicates the source replaces
// are removed from the destination by an identity field first; progress goes to the trace stream.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "index/termfreq.h"
#include "ovkit/api.h"
#include "ovkit/transact.h"

namespace orvane {

class DatabaseCorpus;
class IndexedCorpus_ConstrainedSet;
class LocalOVPOL;
class ObjectFileSupport;
class Path;
class TermStore;
class TransactionLockPolicy;

// Merges a source database's terms into a destination's term store, entering the missing ones;
// answers the pairs (source element, destination element). The term layer installs one.
class TermStoreMerger {
 public:
  virtual ~TermStoreMerger() = default;
  virtual std::vector<int32_t> MergeTerms(TermStore* source, TermStore* destination, char* buffer,
                                          int32_t bufferSize) = 0;
};
// The previous one comes back.
ORV_API TermStoreMerger* SetTermStoreMerger(TermStoreMerger* merger);

// Adds the source's fields, documents, subdocument records and field postings behind the
// destination's documents (or in a hole freed by deletions, when asked to); answers the
// destination number of the source's first document. The database layer installs one.
class DocumentMerger {
 public:
  virtual ~DocumentMerger() = default;
  virtual int32_t MergeDocuments(DatabaseCorpus* source, DatabaseCorpus* destination, int fillHoles) = 0;
  // After MergeDocuments: the destination number of every source subdocument when they did
  // not all move by the one offset it answered, else null.
  virtual const std::vector<uint32_t>* SubdocumentMap() const { return nullptr; }
};
DocumentMerger* SetDocumentMerger(DocumentMerger* merger);

// Adds one built database, the source, to another as one transaction of the destination.
class ORV_API MergeTransaction : public LockPolicyTransaction {
 public:
  enum Strategy { kNotRun = 0, kTermsOnly = 1, kFrequencies = 2, kFull = 3 };

  // Texts stay the caller's and are read during the changes; the data path may be null. A
  // null source name merges nothing: the transaction only deletes (see SetDocumentsToDelete).
  MergeTransaction(int32_t logPages, LocalOVPOL* programPolicy, int32_t fillHoles, TransactionLockPolicy* lockPolicy,
                   const char* destinationDirectory, const char* destinationName, const char* sourceDirectory,
                   const char* sourceName, int32_t sourcePages, const char* identityField, int32_t bufferPages,
                   const Path* dataPath);

  TransactionLog* MakeChanges() override;

  // The term stores' maker of both databases; null: one of the merge's own, which opens their
  // lexicons and morphers.
  void SetTermStoreMaker(ObjectFileSupport* maker) { termStoreMaker_ = maker; }
  // Destination documents deleted in this transaction before the source is merged: those an
  // update replaces or whose files are gone leave the box at the same commit as their new
  // texts come in. A number that holds no live document is passed over.
  void SetDocumentsToDelete(std::vector<int32_t> numbers) { toDelete_ = std::move(numbers); }
  int32_t DocumentsDeleted() const { return deleted_; }
  Strategy Performed() const { return performed_; }
  int32_t DuplicatesDeleted() const { return duplicates_; }
  int32_t FirstNewDocument() const { return firstNewDocument_; }

 private:
  LocalOVPOL* programPolicy_;
  int32_t fillHoles_;
  const char* destinationDirectory_;
  const char* destinationName_;
  const char* sourceDirectory_;
  const char* sourceName_;
  int32_t sourcePages_;
  const char* identityField_;
  int32_t bufferPages_;
  const Path* dataPath_;
  ObjectFileSupport* termStoreMaker_ = nullptr;
  Strategy performed_ = kNotRun;
  int32_t duplicates_ = 0;
  int32_t firstNewDocument_ = 0;
  std::vector<int32_t> toDelete_;
  int32_t deleted_ = 0;
};

// The field hook (interval 5) and the subdocument hook (interval 500) of the statistics merge.
extern ProgressHook gMergeFieldProgress;
extern ProgressHook gMergeSubdocProgress;

class LRUCache;
// The process's shared page cache, or else a small one made into `own` for one transaction.
LRUCache* TransactionCache(int32_t pageSize, std::unique_ptr<LRUCache>* own);

// The merge's progress counters: they start at 0 and are never reset.
struct MergeProgress {
  int64_t knownTerms = 0;
  int64_t unknownTerms = 0;
  int64_t phrases = 0;
  int64_t fields = 0;
  int64_t subdocs = 0;
  int64_t postings = 0;
};
ORV_API MergeProgress& MergeCounters();

// The progress callbacks: each writes its line and answers 1, so tracing never stops a merge.
int KnownCallback(int32_t item, void* argument);
int UnknownCallback(int32_t item, void* argument);
int PhraseCallback(int32_t item, void* argument);
ORV_API int FieldCallback(int32_t item, void* argument);
int SubdocCallback(int32_t item, void* argument);
ORV_API int PostingCallback(int32_t item, void* argument);

// The constraint that the identity field holds the value as one term, whatever bytes it holds.
ORV_API std::string IdentityConstraint(const char* field, const char* value);
// The destination documents whose field holds the value, or null when the constraint cannot
// be evaluated (a warning line says why).
IndexedCorpus_ConstrainedSet* ApplyConstraint(const char* field, const char* value, DatabaseCorpus* corpus);
// Deletes from the destination every document whose identity value a source document has;
// answers how many were deleted. While the destination holds at most documentsPerMerged
// documents for each source one, every destination value is read before the first look-up
// (0: each value is looked up).
ORV_API int32_t EliminateDuplicates(const char* field, DatabaseCorpus* destination, DatabaseCorpus* source,
                                    int64_t documentsPerMerged = 100);

}  // namespace orvane
