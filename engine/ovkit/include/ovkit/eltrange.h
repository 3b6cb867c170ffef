// Element-range builders: element numbers arriving in any order, sorted externally into runs
// and moved into a run-length coded set.
#pragma once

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

class EltRangeBuilder : public BuildRange {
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

}  // namespace orvane
