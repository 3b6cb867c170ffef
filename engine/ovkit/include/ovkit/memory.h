// Memory building blocks: the allocator interface and the process's default allocator, the
// memory stack (a growable byte array with a top), the text buffer (a gap buffer on a memory
// stack) and the chunk allocator for many small blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "ovkit/api.h"
#include "ovkit/avobj.h"
#include "ovkit/base.h"
#include "ovkit/exception.h"
#include "ovkit/holelist.h"

namespace orvane {

class OSFile;

class Allocator {
 public:
  virtual ~Allocator() = default;
  virtual void* Allocate(size_t size) = 0;
  // Resizes *block, stores the new address through the pointer and returns it.
  virtual void* Reallocate(void** block, size_t size) = 0;
  // Releases *block when it is not null and sets it to null.
  virtual void Free(void** block) = 0;
};

// malloc, realloc and free; an exhausted heap raises SysMem_MemoryExhausted.
class ORV_API SystemAllocator : public Allocator {
 public:
  void* Allocate(size_t size) override;
  void* Reallocate(void** block, size_t size) override;
  void Free(void** block) override;
  static SystemAllocator* Instance();
};

class ORV_API MemoryStack {
 public:
  class StackOverflow : public FatalException {
   public:
    StackOverflow() : FatalException("in MemoryStack::RemoveData", "StackOverflow") {}
    StackOverflow(const StackOverflow&) = default;
  };

  // An increment below 1 makes the stack fixed-size.
  MemoryStack(int32_t initialSize, int32_t increment, Allocator* allocator);
  MemoryStack(const MemoryStack&) = delete;
  MemoryStack& operator=(const MemoryStack&) = delete;
  virtual ~MemoryStack();

  // Moves the top by amount; returns the old size for growth, the new size otherwise.
  virtual int32_t Grow(int32_t amount);
  // Returns the offset of the pushed bytes (data may be null: the bytes are left as they are).
  virtual int32_t Push(const void* data, int32_t count);
  virtual int32_t Pop(void* destination, int32_t count);
  virtual char* Drop(int32_t count);
  virtual char* Insert(const void* data, int32_t offset, int32_t count);
  virtual void RemoveData(void* destination, int32_t offset, int32_t count);
  virtual char* AddressOf(int32_t offset);
  virtual int32_t Trim();
  // Hands the block to the caller, who releases it through the same allocator.
  virtual char* TakeBlock(int32_t* sizeOut);
  virtual char* TakeBlock();

  char* Base() const { return base_; }
  char* Top() const { return top_; }
  int32_t Size() const { return static_cast<int32_t>(top_ - base_); }
  int32_t Capacity() const { return static_cast<int32_t>(end_ - base_); }
  int32_t Increment() const { return increment_; }
  Allocator* GetAllocator() const { return allocator_; }

 protected:
  char* base_ = nullptr;
  char* top_ = nullptr;
  char* end_ = nullptr;
  int32_t increment_;
  Allocator* allocator_;
};

// A text buffer: the text before the gap lies at 0..cursor-1, the text after it from the gap
// end to the top. It can carry attributes.
class ORV_API TxBuffer : public MemoryStack, public AVObj {
 public:
  TxBuffer(int32_t increment, Allocator* allocator);

  // The text in a block of its own (NUL-terminated; the length comes back through the
  // pointer), or null when the buffer is empty; the buffer is empty afterwards.
  char* TakeBlock(int32_t* lengthOut) override { return TakeText(lengthOut); }
  virtual char* TakeText(int32_t* lengthOut);
  virtual void ResetGap();
  virtual char* CString();
  virtual int32_t PutChar(char c);
  virtual void PutChars(char c, int32_t count);
  virtual int32_t Append(const char* text, int32_t length = 0);
  virtual int32_t AppendNumber(int32_t value, int32_t width = 0, int leftAlign = 0);
  virtual int32_t ReadStream(std::istream& in, int32_t count);
  virtual int32_t ReadFile(OSFile& file, int32_t count);
  // As ReadFile, from `offset` of the file, with no seek: the file's position stays.
  int32_t ReadFileAt(OSFile& file, int32_t count, int64_t offset);
  virtual int32_t ReadLine(std::istream& in, char delimiter);
  virtual int32_t AppendFrom(TxBuffer& source, int32_t n, int32_t position, int absolute);
  virtual int PeekChar(char* out);
  virtual int32_t CopyText(int32_t n, char* destination, int32_t position, int absolute);
  virtual int32_t Delete(int32_t n, char* destination);
  virtual int32_t Replace(int32_t n, const char* text, int32_t length = 0);
  virtual int32_t MoveCursor(int32_t value, int absolute);
  virtual void CompressWhitespace(int32_t n, int keepParagraphs);

  int32_t Cursor() const { return cursor_; }
  int32_t GapEnd() const { return gapEnd_; }
  int32_t Length() const { return cursor_ + Size() - gapEnd_; }

 private:
  void MakeRoom(int32_t n);
  // Clips [start, start + count) to the text; returns the clipped count.
  int32_t Clip(int64_t start, int64_t count, int32_t* clippedStart) const;
  void CopyOut(int32_t start, int32_t count, char* destination) const;

  int32_t cursor_ = 0;
  int32_t gapEnd_ = 0;
};

class MapCursor;

// Iterator over the units in use of a fixed-unit chunk allocator.
class MemChunkIterator {
 public:
  virtual ~MemChunkIterator() = default;
  virtual int Next(char** unit) = 0;
};

class ORV_API MemChunk {
 public:
  // With growing set, each new chunk doubles the last one's size (up to kMaxGrowth times the
  // first), so a long list of units spans few chunks; unit order is the same either way.
  MemChunk(int32_t chunkSize, int32_t grain, int fixedUnits, int growing = 0);
  MemChunk(const MemChunk&) = delete;
  MemChunk& operator=(const MemChunk&) = delete;
  virtual ~MemChunk();

  virtual void Reset();
  virtual char* Allocate(int32_t size, int fromLast = 0);
  virtual void Release(void* block, int32_t size);
  virtual char* Store(const void* data, int32_t size, int fromLast = 0);
  // Fixed units: the unit of that index over the chunk list. Returns 1 when it is in use;
  // out is null for a missing chunk or a free unit (with create, a free unit is taken and
  // given in out).
  virtual int UnitAt(int32_t index, int create, char** out);
  virtual int Find(Comparison compare, KeyAccessor keyOf, const void* key, char** position);
  virtual MemChunkIterator* NewIterator();

  int32_t ChunkSize() const { return chunkSize_; }
  int32_t UnitSize() const { return unitSize_; }
  bool FixedUnits() const { return fixedUnits_ != 0; }

  static constexpr int32_t kMaxGrowth = 64;

  struct Chunk {
    Chunk* next;
    HoleList holes;
    int32_t size;  // bytes of data after the header
    char* Data() { return reinterpret_cast<char*>(this + 1); }
  };
  Chunk* FirstChunk() const { return first_; }

 private:
  Chunk* NewChunk();
  void InitHoles(Chunk* c);
  bool IsMallocSize(int32_t size) const;
  int32_t RoundedSize(int32_t size) const;
  Chunk* ChunkOf(const void* block) const;

  Chunk* first_ = nullptr;
  Chunk* last_ = nullptr;
  int32_t chunkSize_;
  int32_t grain_;
  int32_t unitSize_;
  int32_t fixedUnits_;
  int32_t growing_;
};

}  // namespace orvane
