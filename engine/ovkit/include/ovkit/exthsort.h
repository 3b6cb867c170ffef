// The external memory heap (variable-size regions of a backing store) and the external heap
// sort (runs merged back in order).
#pragma once

#include <cstdint>

#include "ovkit/api.h"
#include "ovkit/extheap.h"
#include "ovkit/mapping.h"

namespace orvane {

class TxBuffer;

class ORV_API ExternalMemoryHeap : public BackingStore {
 public:
  static constexpr const char* kTag = "XMH";
  static constexpr int kVersion = 1;

  ExternalMemoryHeap(OSFile* file, int32_t pageSize, int32_t blockSize);
  explicit ExternalMemoryHeap(OSFile* file);
  ~ExternalMemoryHeap() override;

  uint32_t VersionKey() const override;
  virtual void Clear();
  virtual void SaveIn(int restart);
  virtual int32_t Allocate(int32_t size);
  virtual int Free(int32_t offset, int32_t length);
  virtual int32_t ReadChars(void* buffer, int32_t offset, int32_t n);
  virtual void WriteChars(void* buffer, int32_t offset, int32_t n, int restore);
  virtual int ReadInt(int32_t* value, int32_t offset);
  virtual void WriteInt(int32_t value, int32_t offset);
  virtual void ReadInts(void* buffer, int32_t offset, int32_t bytes);
  virtual void WriteInts(void* buffer, int32_t offset, int32_t bytes, int restore);
  virtual void ReadIntoBuffer(TxBuffer& buffer, int32_t offset, int32_t n);

  struct Region {
    int32_t offset;
    int32_t length;
  };
  int32_t BlockSize() const { return blockSize_; }
  int32_t SavedEnd() const { return savedEnd_; }
  int32_t Scramble() const { return scramble_; }
  void SetScramble(int32_t flag) { scramble_ = flag; }
  int32_t FreeRegionCount() const { return freeRegions_.Count(); }
  Region FreeRegion(int32_t index) const;

 protected:
  // Gives a range back to the free regions, merging it with the neighbours it touches; 0 when
  // it overlaps a free region.
  int FreeRange(int32_t offset, int32_t length);
  // A new page at the store's end.
  int32_t TakeEndPage();
  void ReadState();
  [[noreturn]] void Damaged() const;

  int32_t savedEnd_ = 0;
  int32_t scramble_ = 0;
  int32_t blockSize_;
  LinStkMap freeRegions_;  // offset -> length, ascending by offset
};

struct RunReader {
  int32_t start;
  int32_t length;
  int32_t read;
  char* buffer;
  int32_t bufferSize;
  char* dataEnd;
  char* current;
};

class ORV_API ExternalHeapSort : public ExternalHeapRuns {
 public:
  ExternalHeapSort(OSFile* file, int32_t pageSize, int32_t pages, Comparison compare, KeyAccessor keyOf,
                   int32_t recordSize, char* buffer, int reserveHeader);

  void Clear() override;
  void Rewind(OSFile** alternate) override;
  bool NextPointer(char** record) override;
  void StartRun() override;
  int EndRun(int flag) override;
  virtual int32_t StartMerge(int32_t firstRun, int32_t count, OSFile* input);
  virtual int NextMerged(OSFile* input, char** record);
  virtual int32_t CopyRun(int32_t run, OSFile* input);
  virtual void MergePass(int32_t fanIn, OSFile* input);
  virtual void MergeAll(OSFile** alternate);

 protected:
  void WriteOutputPage() override;
  RunReader* Run(int32_t index) const;
  // Reads the next part of a run into its buffer; false when the run is exhausted.
  bool Fill(RunReader* reader, OSFile* input);
  void Advance(RunReader* reader) const;
  bool UsedUp(const RunReader* reader) const { return reader->current + recordSize_ > reader->dataEnd; }
  // Where the next page of output goes.
  int32_t OutputPosition() const;

  int32_t merging_ = 0;
  OSFile* output_;
  int32_t runStartOffset_ = 0;
  int32_t runLength_ = 0;
  MemoryStack runs_;  // RunReader records, in run order
  char* pendingReader_ = nullptr;
  int32_t activeRuns_ = 0;
  int32_t runsInPass_ = 0;
};

}  // namespace orvane
