// Element-range builders: element numbers arriving in any order, sorted externally into runs
// and moved into a run-length coded set.
#pragma once

#include <memory>
#include <mutex>

#include "ovkit/api.h"
#include "ovkit/exthsort.h"
#include "ovkit/osfile.h"
#include "ovkit/rle.h"
#include "ovkit/stackdeque.h"

namespace orvane {

// 8-byte records ordered by their first word as a signed integer, smallest first.
class EltSorter : public ExternalHeapSort {
 public:
  EltSorter(OSFile* file, int32_t pageSize, int32_t heapPages, char* heapBuffer);
};

class ORV_API EltRangeBuilder : public BuildRange {
 public:
  EltRangeBuilder(ExternalMemoryHeap* builderStore, int32_t lastElement, int32_t pageSize,
                  int32_t heapPages, int polarity, char* heapBuffer);
  ~EltRangeBuilder() override;

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  int ClearSet(int freeFlag, int unused, int finalRunFlag, int polarity, int32_t lastElement) override;
  void GenerateRange(int32_t start, int32_t end, int32_t value) override;
  void AddElement(int32_t element) override;
  void Terminate(int32_t* unused) override;

  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);

  int32_t Converted() const { return converted_; }

 private:
  BuildRLE coded_;
  int32_t converted_ = 0;
  OSFile firstTemp_;
  OSFile secondTemp_;
  OSFile* second_;
  EltSorter sorter_;
  StackDeque runQueue_;  // 12-byte (start, end, value) records
  int32_t inputPending_ = 1;
};

// The element-range store: an external memory heap whose byte ranges hold the tails of
// run-length coded sets (pages 8192 bytes), and the set factory over it whose CreateSet makes
// element-range builders (any element order).
class ORV_API EltRangeSupport : public ExternalMemoryHeap, public SetSupport {
 public:
  // The settings of the builders' sorters: page size and heap pages.
  static constexpr int32_t kSortPageSize = 8192;
  static constexpr int32_t kSortPages = 16;

  // Create form; a block size below 1 means page size / 32.
  EltRangeSupport(OSFile* file, int32_t pageSize, int32_t blockSize);
  // Open form: the store header, then the heap's saved state.
  explicit EltRangeSupport(OSFile* file);

  ElementRangeSet* CreateSet(int32_t lastElement, int polarity) override;
};

// The run-length coded set services of one element-range store, kept beside it by its owner:
// builders, readers of stored sets, uniform sets and combinations. Results belong to the caller.
class EltRangeSetFactory : public RLESupport {
 public:
  explicit EltRangeSetFactory(ExternalMemoryHeap* store)
      : RLESupport(store, store, EltRangeSupport::kSortPageSize, EltRangeSupport::kSortPages, nullptr) {}
};

// The process-wide element-range context of constraint evaluations: the element-range store
// their sets are built in, the range word of the evaluation, and the context's two settings
// (page size 8192 and 16). Built on first use; one evaluation at a time points it at a store.
struct ORV_API EltRangeContext {
  EltRangeSupport* store = nullptr;
  int32_t rangeWord = 0;
  int32_t pageSize = EltRangeSupport::kSortPageSize;
  int32_t pages = EltRangeSupport::kSortPages;

  static EltRangeContext& Process();
  // The store of the calling thread's evaluation, or null when it runs none (another thread's
  // store is not the caller's to use).
  static EltRangeSupport* StoreOfThisThread();
};

// The element-range store of one evaluation, on a temporary file of its own (page size 8192,
// granularity 8), with the process-wide context pointed at it meanwhile. The file is deleted
// when the scope ends, whether the evaluation returns or raises. Scopes of other threads wait;
// a scope within another (same thread) gets a store of its own and gives the outer one back.
class ORV_API EltRangeScope {
 public:
  static constexpr int32_t kPageSize = 8192;
  static constexpr int32_t kGranularity = 8;

  explicit EltRangeScope(int32_t rangeWord);
  EltRangeScope(const EltRangeScope&) = delete;
  EltRangeScope& operator=(const EltRangeScope&) = delete;
  ~EltRangeScope();

  EltRangeSupport* Store() const { return store_.get(); }
  // The temporary file's name (for checks that it is gone afterwards).
  const char* FileName() const { return file_->Name(); }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
  EltRangeSupport* previousStore_;
  int32_t previousWord_;
  std::unique_ptr<OSFile> file_;
  std::unique_ptr<EltRangeSupport> store_;
};

}  // namespace orvane
