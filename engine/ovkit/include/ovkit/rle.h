// Run-length coded sets of element numbers: the storage of their buffers, the reader and the
// writer.
#pragma once

#include <cstdint>

#include "ovkit/ranges.h"

namespace orvane {

class BackingStore;
class ExternalMemoryHeap;

// Two words kept by callers: the member count and the handle of the first stored buffer.
struct SetDescriptor {
  int32_t count;
  int32_t handle;
};

constexpr int32_t kRLEBufferBytes = 8192;
constexpr int32_t kEveryElement = 0x7FFFFFFF;

class RLEStorage {
 public:
  virtual ~RLEStorage() = default;
  virtual uint32_t VersionKey() const;
  virtual int32_t AllocateBuffer() = 0;
  virtual void DeallocateBuffer(int32_t pageOffset) = 0;
  virtual int32_t DeallocateAndLink(int32_t pageOffset) = 0;
  virtual void LoadBuffer(void* buffer, int32_t pageOffset) = 0;
  virtual void StoreBuffer(void* buffer, int32_t pageOffset) = 0;
  virtual int32_t AllocateTail(int32_t dataBytes) = 0;
  virtual void DeallocateTail(int32_t position, int32_t dataBytes) = 0;
  virtual void DeallocateTail(int32_t position) = 0;
  virtual void LoadTail(void* buffer, int32_t position) = 0;
  virtual void StoreTail(void* buffer, int32_t position) = 0;
  virtual void Hook12(void*) {}
  virtual void Hook13(void*) {}
};

// Buffers in a store that is also an external memory heap (page size 8192).
class RLEHeapStorage : public RLEStorage {
 public:
  explicit RLEHeapStorage(ExternalMemoryHeap* store) : store_(store) {}
  int32_t AllocateBuffer() override;
  void DeallocateBuffer(int32_t pageOffset) override;
  int32_t DeallocateAndLink(int32_t pageOffset) override;
  void LoadBuffer(void* buffer, int32_t pageOffset) override;
  void StoreBuffer(void* buffer, int32_t pageOffset) override;
  int32_t AllocateTail(int32_t dataBytes) override;
  void DeallocateTail(int32_t position, int32_t dataBytes) override;
  void DeallocateTail(int32_t position) override;
  void LoadTail(void* buffer, int32_t position) override;
  void StoreTail(void* buffer, int32_t position) override;

 private:
  ExternalMemoryHeap* store_;
};

class RLESet : public ElementRangeSet {
 public:
  RLESet(ExternalMemoryHeap* store, const SetDescriptor* descriptor, int32_t lastElement, int polarity,
         int mayFree);
  // The form a writer builds its reader part with.
  RLESet(ExternalMemoryHeap* store, int builder, int32_t lastElement, int polarity, int mayFree);

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity, int32_t lastElement) override;

 protected:
  RLEHeapStorage ownStorage_;
  RLEStorage* storage_;
  int32_t handle_ = 0;
  uint32_t buffer_[kRLEBufferBytes / 4];
  uint32_t* bufferEnd_ = nullptr;
  uint32_t* readPosition_ = nullptr;
  uint32_t currentWord_ = 0;
  int32_t half_ = 1;
  int32_t position_ = -1;
  int32_t pendingLength_ = 0;
  int32_t expectedValue_ = 0;
  int32_t mayFree_;
  int32_t storedPolarity_;
  int32_t freeAsRead_ = 0;
};

// A range builder with one more operation: the combination of two run streams.
class RangeMinimizer : public BuildRange {
 public:
  using BuildRange::BuildRange;
  // Intersection (1) or union (0) of the two streams.
  virtual void Minimize(int32_t operation, ElementRangeSet* a, ElementRangeSet* b);
};

class BuildRLE : public RLESet, public RangeMinimizer {
 public:
  BuildRLE(ExternalMemoryHeap* store, int32_t lastElement, int builder, int finalRun, int polarity);

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity, int32_t lastElement) override;
  void GenerateRange(int32_t start, int32_t end, int32_t value) override;
  // In the slot of the range builder's Terminate, which it calls first.
  void Terminate(int32_t* countOut) override;
  virtual void TerminateSet(SetDescriptor* descriptor);

  static void* operator new(size_t size) { return ElementRangeSet::operator new(size); }
  static void operator delete(void* block, size_t size) { ElementRangeSet::operator delete(block, size); }

 protected:
  void PutRun(int32_t length, int32_t value);
  void PutEncoding(uint16_t unit);
  void TerminateRuns(int32_t lastValue);
  void SaveCurrentBuffer(int32_t* handle);

  uint32_t* currentBuffer_;
  uint32_t* previousBuffer_ = nullptr;
  int32_t reservedOffset_ = -1;
  int32_t finalRun_;
  int32_t runState_ = 0;
};

}  // namespace orvane
