// The statistics base of a database: per element (term) the number of documents it occurs in,
// the count of documents, the numbering of elements with reuse of released numbers, and the
// postings pass that hands each element's postings to a postings store.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "morpher/codecounter.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"
#include "ovkit/lrucache.h"
#include "ovkit/storecache.h"

namespace orvane {

class IDFStatistics;
class TermStore;

// The statistics' element space as the code counter of their database: the term morpher
// numbers new words and the term store new phrases through it, so every term code is an
// element the statistics handed out and their element count is the database's terms.
class ORV_API ElementNumbering : public CodeCounter {
 public:
  explicit ElementNumbering(IDFStatistics* statistics) : statistics_(statistics) {}
  void Reset() override;
  void AssignNext(uint32_t* value) override;
  void PeekNext(uint32_t* value) const override;
  // One above the highest number handed out.
  int32_t Count() const override;

 private:
  IDFStatistics* statistics_;
};

constexpr uint32_t kElementMask = 0x1FFFFFFFu;
constexpr uint32_t kDocumentMask = 0x0FFFFFFFu;
constexpr uint32_t kAwaitingPostings = 0x80000000u;
constexpr int32_t kNullElement = -1;

inline bool SameElement(uint32_t a, uint32_t b) { return ((a ^ b) & kElementMask) == 0; }
inline bool SameDocument(uint32_t a, uint32_t b) { return ((a ^ b) & kDocumentMask) == 0; }
// -1 and its 29-bit form (as it is kept in files) are the null element.
inline bool IsNullElement(uint32_t e) { return (e & kElementMask) == kElementMask; }
// The weight of a term in n documents out of total: ln(total / n) + 1, 0 for n <= 0.
ORV_API double IdfWeight(double total, double n);

// The unit posting weight handed on by the unweighted frequency sorters and incremental builds.
extern int32_t gDefaultPostingWeight;

// The store of postings lists that the postings pass fills; a list is a position (-1 for none)
// and a count of postings held by its element's statistics record.
class ORV_API PostingsStore {
 public:
  PostingsStore() = default;
  PostingsStore(const PostingsStore&) = delete;
  PostingsStore& operator=(const PostingsStore&) = delete;
  virtual ~PostingsStore();
  virtual void ClearPostings() = 0;
  virtual void Grow(int32_t* position, int32_t oldCount, int32_t added, int32_t* newCount) = 0;
  // Takes the next free posting of the list (a new list of count when position is -1).
  virtual char* AddPosting(const uint32_t* documentWord, int32_t weightArgument, double weight,
                           int32_t* position, int32_t count) = 0;
  virtual void StorePosting(char* at, const uint32_t* documentWord, int32_t weightArgument, double weight) = 0;
  virtual char* FindPosting(uint32_t document, int32_t position, int32_t count) = 0;
  // Removes the postings with first <= document < last; 1 when any went. lastRemaining gets the
  // posting left when exactly one remains and the store gave it back (position then -1).
  virtual int RemoveRange(const uint32_t* first, const uint32_t* last, int32_t* position, int32_t* count,
                          uint32_t* lastRemaining) = 0;
  // As RemoveRange for each of `ranges` ranges, sorted by document and disjoint.
  virtual int RemoveRanges(const uint32_t* firsts, const uint32_t* lasts, int32_t ranges, int32_t* position,
                           int32_t* count, uint32_t* lastRemaining);
  virtual void Release(int32_t count, int32_t position, char* address) = 0;
  virtual ElementIterator* NewIterator(int32_t position, int32_t count) = 0;
  // The posting size in bytes; 4 lets a single posting live in its statistics record.
  virtual int32_t Kind() const = 0;
  virtual int GetStamp(CreationStamp::Record& record) = 0;
};

// Whatever gives the number of documents N behind the weights, when not the statistics' own.
class DocumentSource {
 public:
  virtual ~DocumentSource() = default;
  virtual int32_t DocumentTotal() = 0;
  virtual void ClearDocuments() {}
};

class ORV_API IDFStatistics {
 public:
  // Any argument may be null; a null statistics source means the statistics themselves.
  IDFStatistics(void* owner, DocumentSource* documents, PostingsStore* postings, IDFStatistics* source);
  IDFStatistics(const IDFStatistics&) = delete;
  IDFStatistics& operator=(const IDFStatistics&) = delete;
  virtual ~IDFStatistics();

  virtual void Clear();
  // The element's document frequency before this document (-1 for the null element).
  virtual int32_t CountOccurrence(int32_t element, int32_t document);
  // The element's record, made (zeroed) when it has none, pinned through pin.
  virtual uint32_t* RecordForCounting(int32_t element, LRUPin* pin) = 0;
  // The element's record or null, for changing it (its page is written back); create makes a
  // missing one.
  virtual uint32_t* Lookup(int32_t element, int create, LRUPin* pin) = 0;
  // The element's record or null, for reading only: its page stays as it was read, so that a
  // store opened read-only never has a page to write back.
  virtual const uint32_t* Find(int32_t element, LRUPin* pin) = 0;
  virtual int32_t RecordCount() = 0;
  virtual int32_t DocumentCount();
  virtual void SaveIn(int restart) = 0;
  virtual uint32_t VersionKey() const = 0;
  virtual int IsWritable() const = 0;
  virtual int GetStamp(CreationStamp::Record& record) = 0;
  // Word 0 of the element's record (bit 31 included), 0 without one.
  virtual uint32_t GetFrequency(int32_t element, const uint32_t* record);

  // Postings pass: called for every posting in element order.
  virtual void PostingCallback(int32_t element, const uint32_t* documentWord, int32_t weightArgument);
  // The postings of a record or of an element (an empty iterator when it has none).
  ElementIterator* RecordPostings(const uint32_t* record);
  ElementIterator* ElementPostings(int32_t element);
  // Adds one posting to an element after its postings pass, behind the ones it has: an inline
  // posting moves into a list when a second one arrives.
  void AddElementPosting(int32_t element, const uint32_t* documentWord, int32_t weightArgument);
  // 1 when postings with first <= document < last were removed.
  int RemovePostings(int32_t element, const uint32_t* first, const uint32_t* last);
  // The same for several ranges of documents at once (disjoint, in any order; `firsts` and
  // `lasts` are sorted in place).
  int RemovePostingRanges(int32_t element, uint32_t* firsts, uint32_t* lasts, int32_t ranges);
  void ReleaseElement(int32_t element);

  // Element numbering: released numbers first, else the next one.
  void ResetNumbering();
  int32_t NewElement();
  // The number NewElement would hand out, without taking it.
  int32_t PeekElement() const;
  int32_t ElementCount() const { return nextElement_ - releasedCount_; }
  double ElementCountAsReal() const { return static_cast<double>(ElementCount()); }
  // The numbering as a code counter, for the database's morpher and term store.
  CodeCounter* Numbering() { return &numbering_; }

  bool IsLocal() const { return source_ == this; }
  void* Owner() const { return owner_; }
  // The term store of the database, handed over when it is made or opened. Its morpher, when
  // it was reopened without a counter, numbers new words through these statistics from then on.
  void SetOwner(TermStore* store);
  DocumentSource* Documents() const { return documents_; }
  IDFStatistics* Source() const { return source_; }
  PostingsStore* Postings() const { return postings_; }
  void SetDocumentCount(int32_t count) { documentCount_ = count; }
  int32_t OwnDocumentCount() const { return documentCount_; }
  int32_t NextElementNumber() const { return nextElement_; }
  int32_t ReleasedHead() const { return releasedHead_; }
  int32_t ReleasedCount() const { return releasedCount_; }
  void SetWeightFlag(int on) { weightFlag_ = on; }
  double CurrentWeight() const { return weight_; }

 protected:
  // The four words behind the version key, as the stores save and read them.
  void SaveWords(BackingStore& store) const;
  void ReadWords(BackingStore& store, const char* where);

  void* owner_;
  int32_t documentCount_ = 0;
  int32_t nextElement_ = 0;
  DocumentSource* documents_;
  PostingsStore* postings_;
  IDFStatistics* source_;
  int32_t releasedHead_ = -1;
  int32_t releasedCount_ = 0;
  int32_t lastDocument_ = -1;
  int32_t currentElement_ = -1;
  int32_t currentPosition_ = -1;
  int32_t currentCount_ = -1;
  int32_t weightFlag_ = 0;
  double weight_ = 1.0;
  ElementNumbering numbering_{this};

 private:
  double ComputeWeight(int32_t element, const uint32_t* record);
};

}  // namespace orvane
