// The in-memory document stack: fixed-size per-document records side by side in one
// growable byte stack, the record of number n at (n & 0x0FFFFFFF) times the record size.
#pragma once

#include <cstdint>

#include "corpus/summaries.h"
#include "ovkit/api.h"
#include "ovkit/memory.h"
#include "ovkit/pool.h"
#include "ovkit/storecache.h"

namespace orvane {

class ORV_API DocumentStack : public SubdocSummaries {
 public:
  // The top four bits of a number are not part of it.
  static constexpr uint32_t kNumberMask = 0x0FFFFFFFu;

  explicit DocumentStack(int32_t recordSize, int32_t increment = 4096);

  void Reset() override { Clear(); }
  // Empties the records, then the free list.
  void Clear() override;
  int32_t GetRecordSize() override { return recordSize_; }
  // With create, grows the stack with zero bytes up to the end of the record. Null when the
  // record lies beyond the stack (or beyond what one stack can hold). The address holds until
  // the stack grows.
  SubdocSummary* GetRecord(uint32_t number, int writable, int32_t hint, int create) override;
  ElementIterator* StartElementIteration() override;

  int32_t ByteSize() const { return records_.Size(); }
  char* RecordAt(int32_t offset) const { return records_.Base() + offset; }

 private:
  int32_t recordSize_;
  MemoryStack records_;
};

class DocumentStack_Iterator : public ElementIterator {
 public:
  explicit DocumentStack_Iterator(DocumentStack* store) : store_(store) {}
  bool Next(char** element) override;
  ORV_POOLED(Pool())
  static BlockPool& Pool();

 private:
  DocumentStack* store_;
  int32_t position_ = 0;
};

}  // namespace orvane
