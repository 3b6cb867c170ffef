// External heap runs (sorted runs built by replacement selection in a backing store) and the
// factories that make range sets and run-length coded sets.
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/backingstore.h"
#include "ovkit/base.h"
#include "ovkit/rle.h"

namespace orvane {

class OSFile;

// A heap of records at positions 1..n of an array (position 0 is scratch); the root compares
// greatest.
class ORV_API Heap {
 public:
  Heap(char* base, int32_t recordSize, Comparison compare, KeyAccessor keyOf, int32_t capacity);
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;
  virtual ~Heap();
  virtual int32_t Insert(const void* record, int32_t n);
  virtual bool Pop(int32_t n, void* out);
  virtual bool Replace(const void* record, int32_t n, void* out);
  virtual void Heapify(int32_t n);
  virtual void Sort(int32_t n);
  virtual void BuildSorted(int32_t n);
  virtual void SiftDown(const void* record, int32_t i, int32_t n);

  // Points the heap at another array (the owners set their buffers up after construction).
  void Setup(char* base, int32_t recordSize, int32_t capacity);
  // Merging keeps a reader's address behind each record: the heap's records grow.
  void SetRecordSize(int32_t recordSize);
  // Records ordered by their first 32-bit word as a signed integer, smallest first: compared
  // directly instead of through the compare function, with the same order.
  void UseFirstWordKeys() { firstWordKeys_ = 1; }
  // Records ordered by their first 32-bit word under MASK, unsigned, smallest first: the order
  // of a compare function returning ThreeWay(b's word & mask, a's word & mask), compared
  // directly.
  void UseMaskedWordKeys(uint32_t mask) {
    maskedKeys_ = 1;
    keyMask_ = mask;
  }
  // compare (key of a, key of b) in the heap's order.
  int CompareRecords(const void* a, const void* b) const;

  char* At(int32_t i) const { return base_ + static_cast<int64_t>(i) * recordSize_; }
  int32_t RecordSize() const { return recordSize_; }
  int32_t Capacity() const { return capacity_; }

 protected:
  char* base_;
  int32_t recordSize_;
  Comparison compare_;
  KeyAccessor keyOf_;
  char* scratch_ = nullptr;
  int32_t capacity_;
  int32_t scratchSize_ = 0;
  int32_t firstWordKeys_ = 0;
  int32_t maskedKeys_ = 0;
  uint32_t keyMask_ = 0;
};

// A second heap in the same array, growing from its end towards the front.
class ORV_API TwinHeap : public Heap {
 public:
  using Heap::Heap;
  virtual int32_t InsertBack(const void* record, int32_t n);
  virtual bool PopBack(int32_t n, void* out);
  virtual bool ReplaceBack(const void* record, int32_t n, void* out);
  virtual void HeapifyBack(int32_t n);
  virtual void SortBack(int32_t n);
  virtual void BuildSortedBack(int32_t n);
  virtual void SiftDownBack(const void* record, int32_t i, int32_t n);

  // Back index j (from 1) lies at position capacity - j.
  char* AtBack(int32_t j) const { return At(capacity_ - j); }
};

class ORV_API ExternalHeapRuns : public BackingStore {
 public:
  static constexpr const char* kTag = "XHR";
  static constexpr int kVersion = 2;

  ExternalHeapRuns(OSFile* file, int32_t pageSize, int32_t pages, Comparison compare, KeyAccessor keyOf,
                   int32_t recordSize, char* buffer, int reserveHeader);
  ExternalHeapRuns(OSFile* file, int32_t pages, Comparison compare, KeyAccessor keyOf, int appendMode,
                   char* buffer);
  ~ExternalHeapRuns() override;

  uint32_t VersionKey() const override;
  virtual void SaveIn(int restart);
  virtual void Clear();
  virtual int Add(const void* record);
  virtual void AddToCurrentRun(const void* record);
  virtual void Finish();
  virtual void Rewind(OSFile** alternate);
  virtual bool Next(void* record);
  virtual bool NextPointer(char** record);
  virtual void StartRun();
  virtual int EndRun(int flag);

  int32_t RecordCount() const { return recordCount_; }
  int32_t RunCount() const { return runCount_; }
  int32_t RecordSize() const { return recordSize_; }
  int32_t Pages() const { return pages_; }
  int32_t HeapCapacity() const { return heap_.Capacity(); }
  // The most records the two heaps hold together.
  int32_t HeapLimit() const { return heap_.Capacity() - 1; }
  // The order of the records is their first word under MASK, smallest first (see Heap).
  void UseMaskedWordKeys(uint32_t mask) { heap_.UseMaskedWordKeys(mask); }

 protected:
  // Writes the output page where the next page of output goes.
  virtual void WriteOutputPage();
  // The place of the next output record (the full output page is written first).
  char* OutputSlot();
  void NewRun();
  void ReadInputPages();
  void ResetState();

  char* buffer_;
  int32_t ownsBuffer_;
  int32_t pages_;
  int32_t recordSize_;
  TwinHeap heap_;
  int32_t recordCount_ = 0;
  int32_t runCount_ = 0;
  int32_t runStart_;
  int32_t filled_ = 0;
  int32_t backIsCurrent_ = 0;
  int32_t frontSize_ = 0;
  char* outputPosition_ = nullptr;
  char* readPosition_ = nullptr;
  char* inputEnd_ = nullptr;
  int32_t pagesLeft_ = 0;
  int32_t recordsRead_ = 0;
  int32_t finished_ = 0;
  // Whether the store keeps page 0 for its header (Clear sets the end back past it).
  int32_t reserveHeader_ = 1;
};

// Factories of sets: builders on one store, readers on another. The stores are element-range
// stores (page size 8192); the three values go to the element-range builders' sorters.
class ORV_API SetSupport {
 public:
  SetSupport(ExternalMemoryHeap* readerStore, ExternalMemoryHeap* builderStore, int32_t pageSize,
             int32_t heapPages, char* heapBuffer)
      : readerStore_(readerStore), builderStore_(builderStore), pageSize_(pageSize),
        heapPages_(heapPages), heapBuffer_(heapBuffer) {}
  SetSupport(const SetSupport&) = delete;
  SetSupport& operator=(const SetSupport&) = delete;
  virtual ~SetSupport() = default;
  virtual ElementRangeSet* CreateSet(int32_t lastElement, int polarity) = 0;
  virtual ElementRangeSet* OpenSet(const SetDescriptor* descriptor, int32_t lastElement, int polarity,
                                   int mayFree);
  virtual ElementRangeSet* OpenEmptySet(int32_t lastElement, int polarity);
  virtual ElementRangeSet* CreateCombinedSet(int32_t operation, ElementRangeSet* a, ElementRangeSet* b,
                                             int32_t lastElement, int finalRun);

  // Points the factory at other stores (a process-wide factory serves one evaluation at a time).
  void SetStores(ExternalMemoryHeap* readerStore, ExternalMemoryHeap* builderStore) {
    readerStore_ = readerStore;
    builderStore_ = builderStore;
  }
  ExternalMemoryHeap* ReaderStore() const { return readerStore_; }
  ExternalMemoryHeap* BuilderStore() const { return builderStore_; }

 protected:
  ExternalMemoryHeap* readerStore_;
  ExternalMemoryHeap* builderStore_;
  int32_t pageSize_;
  int32_t heapPages_;
  char* heapBuffer_;
};

// Creates run-length coded set builders.
class ORV_API RLESupport : public SetSupport {
 public:
  using SetSupport::SetSupport;
  ElementRangeSet* CreateSet(int32_t lastElement, int polarity) override;
};

// EltRangeSupport, the element-range store whose CreateSet makes element-range builders, and
// EltRangeSetFactory are in eltrange.h.

}  // namespace orvane
