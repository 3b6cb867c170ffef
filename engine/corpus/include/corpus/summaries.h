// Numbered records: the element-numbering interface (numbers are 32-bit, -1 is the invalid
// one) and the abstract store of subdocument summaries, which reuses freed numbers last in,
// first out. Derived stores decide where the records live.
#pragma once

#include <cstdint>

#include "corpus/document.h"
#include "ovkit/api.h"
#include "ovkit/creationstamp.h"

namespace orvane {

class ElementIterator;

class ORV_API ElementSpace {
 public:
  static constexpr uint32_t kInvalidNumber = 0xFFFFFFFFu;

  ElementSpace() = default;
  ElementSpace(const ElementSpace&) = delete;
  ElementSpace& operator=(const ElementSpace&) = delete;
  virtual ~ElementSpace() = default;

  // Starts the numbering again; the base has nothing to forget.
  virtual void Reset() {}
  virtual void NewElement(uint32_t* number);
  virtual void GetLiveCount(uint32_t* count);
  virtual double GetLiveCountAsReal();
  virtual ElementIterator* StartElementIteration();
  virtual void ClearNumber(uint32_t* number) { *number = 0; }
  virtual uint32_t InvalidNumber() { return kInvalidNumber; }
  virtual bool IsValidNumber(uint32_t number) { return number != kInvalidNumber; }
  virtual double NumberAsReal(uint32_t number) { return static_cast<double>(number); }
};

class ORV_API SubdocSummaries : public ElementSpace {
 public:
  SubdocSummaries();

  void NewElement(uint32_t* number) override;
  // Numbers handed out less those waiting on the free list.
  void GetLiveCount(uint32_t* count) override;
  double GetLiveCountAsReal() override;
  ElementIterator* StartElementIteration() override;

  // A new record with a copy of the subdocument's summary.
  virtual void InsertSubdocument(uint32_t* number, SubdocRegion* subdoc, SubdocSummary** record);
  // A fresh or reused number with its record.
  virtual void NewSummary(uint32_t* number, SubdocSummary** record, int32_t* size);
  virtual void RecycleDocumentSummary(SubdocRegion* subdoc, SubdocSummary* record);
  virtual SubdocSummary* GetSummaryRecord(uint32_t number, int writable);
  // Null for a number without a record and for a freed one.
  virtual SubdocSummary* FindSummary(uint32_t number, int32_t hint, int writable);
  // The record of the number, made when missing and taken back into use when freed.
  virtual SubdocSummary* EnsureSummary(uint32_t number, int32_t hint);
  virtual void FreeSummary(uint32_t number);
  // A record behind the last number, whatever the free list holds.
  SubdocSummary* AppendSummary(uint32_t* number);
  // Takes the numbers first .. first + count - 1 back into use, each freed one off the free
  // list (a deleted document's numbers stay in use until a merge refills them); 0 when the
  // range reaches beyond the numbers handed out.
  int TakeFreedRange(uint32_t first, uint32_t count);
  virtual int32_t GetRecordSize();
  virtual void Clear();
  virtual void AddToNumber(uint32_t* result, uint32_t a, uint32_t b);
  virtual void SubtractFromNumber(uint32_t* result, uint32_t a, uint32_t b);
  // False in the base; a store kept in a file fills its backing store's stamp.
  virtual bool GetCreationStamp(CreationStamp::Record* stamp);
  // Finds, or with create makes, the record of a number.
  virtual SubdocSummary* GetRecord(uint32_t number, int writable, int32_t hint, int create);

  uint32_t NextNumber() const { return nextNumber_; }
  int32_t FreeCount() const { return freeCount_; }
  uint32_t FreeHead() const { return freeHead_; }

  // What FindSummary(number, 0, 0) answers: read with no call from the page a read-only store
  // keeps pinned when the number lies on it (a search reads its hits' summaries in order).
  SubdocSummary* FindReadOnlySummary(uint32_t number) {
    const uint32_t onPage = number - pinnedFirst_;
    if (onPage < pinnedCount_) {
      auto* r = reinterpret_cast<SubdocSummary*>(pinnedData_ + size_t{onPage} * pinnedStride_);
      return r->state != -1 ? r : nullptr;  // -1: freed
    }
    return FindSummary(number, 0, 0);
  }

 protected:
  uint32_t nextNumber_ = 0;
  int32_t freeCount_ = 0;
  uint32_t freeHead_ = kInvalidNumber;
  // The pinned page of a store whose pages never change while read (none while the count is 0):
  // its records numbered from the first, inside the store.
  char* pinnedData_ = nullptr;
  uint32_t pinnedFirst_ = 0, pinnedCount_ = 0, pinnedStride_ = 0;
};

}  // namespace orvane
