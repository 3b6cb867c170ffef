/*
 * Supplies raw memory in three forms: an allocator over malloc, a byte stack with a text buffer
 * built on it, and a pool that carves units out of larger chunks. The stack keeps its bytes in one
 * block from its allocator, so growth may move them and make pointers into it stale, while offsets
 * stay good. The text buffer treats that block as text with a gap at the cursor, and makes room in
 * the gap before it writes there. The pool leaves units where they are and keeps a list of holes
 * in each chunk, which allocation, lookup and iteration consult.
 */
#include "ovkit/memory.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>
#include <vector>

#include "ovkit/osfile.h"
#include "ovkit/slotsearch.h"
#include "ovkit/strutil.h"
#include "win32/lockfile.h"

namespace orvane {

// SystemAllocator

void* SystemAllocator::Allocate(size_t size) {
  // malloc(0) may return null, which the next test would take for exhaustion, so an empty request
  // asks for one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) Sysmem::ThrowMemoryExhausted();
  return p;
}

void* SystemAllocator::Reallocate(void** block, size_t size) {
  // A size of zero could make realloc free the block and return null, hence one byte at least.
  // When realloc fails the old block stays valid, and *block is written only after the test, so
  // the caller still holds it.
  void* p = std::realloc(*block, size ? size : 1);
  if (!p) Sysmem::ThrowMemoryExhausted();
  *block = p;
  return p;
}

// Clears the caller's pointer as well, so a second call through the same variable does nothing.
void SystemAllocator::Free(void** block) {
  if (*block) {
    std::free(*block);
    *block = nullptr;
  }
}

SystemAllocator* SystemAllocator::Instance() {
  // Never destroyed: objects released by at-exit functions still return their blocks here.
  alignas(SystemAllocator) static unsigned char storage[sizeof(SystemAllocator)];
  static SystemAllocator* instance = new (storage) SystemAllocator;
  return instance;
}

// MemoryStack

MemoryStack::MemoryStack(int32_t initialSize, int32_t increment, Allocator* allocator)
    : increment_(increment < 1 ? 0 : increment), allocator_(allocator) {
  // An increment of zero, which also stands in for negative ones, marks a stack of fixed size.
  // With no initial size there is no block until the first growth.
  if (initialSize > 0) {
    base_ = static_cast<char*>(allocator_->Allocate(static_cast<size_t>(initialSize)));
    top_ = base_;
    end_ = base_ + initialSize;
  }
}

MemoryStack::~MemoryStack() {
  // The block came from the allocator whether or not the stack can grow, so it goes back.
  if (base_) {
    void* b = base_;
    allocator_->Free(&b);
  }
}

// The result depends on the direction: growing returns the old size, which is the offset of the
// new bytes, while a zero or negative amount returns the size after shrinking, held at zero.
int32_t MemoryStack::Grow(int32_t amount) {
  int32_t oldSize = Size();
  int64_t needed = static_cast<int64_t>(oldSize) + amount;
  if (amount <= 0) {
    if (needed < 0) needed = 0;
    top_ = base_ + needed;
    return static_cast<int32_t>(needed);
  }
  if (needed <= Capacity()) {
    top_ = base_ + needed;
    return oldSize;
  }
  if (increment_ == 0)
    InvalidArgumentError("(increment != 0)", "Attempted to grow a fixed size in MemoryStack");
  int64_t capacity = Capacity();
  // Rounds the shortfall up to whole increments. With capacity 100, increment 20 and 130 bytes
  // needed, steps is (30 + 19) / 20 = 2 and the new capacity 140.
  int64_t steps = (needed - capacity + increment_ - 1) / increment_;
  int64_t newCapacity = capacity + steps * increment_;
  if (newCapacity > INT32_MAX) Sysmem::ThrowMemoryExhausted();
  // Reallocation works on a local copy, so the members still describe the old block if it fails.
  // Afterwards all three pointers must be rebuilt, since the block may have moved.
  void* block = base_;
  allocator_->Reallocate(&block, static_cast<size_t>(newCapacity));
  base_ = static_cast<char*>(block);
  top_ = base_ + needed;
  end_ = base_ + newCapacity;
  return oldSize;
}

int32_t MemoryStack::Push(const void* data, int32_t count) {
  int32_t offset = Grow(count);
  // Null data reserves the bytes without setting them; the caller fills them in through the
  // returned offset.
  if (data && count > 0) std::memcpy(base_ + offset, data, static_cast<size_t>(count));
  return offset;
}

int32_t MemoryStack::Pop(void* destination, int32_t count) {
  int32_t n = std::min(count, Size());
  if (n < 1) return 0;
  top_ -= n;
  if (destination) std::memcpy(destination, top_, static_cast<size_t>(n));
  return n;
}

// The returned bytes lie just above the new top. They keep their contents only until the stack
// grows over them or its block is moved or freed.
char* MemoryStack::Drop(int32_t count) {
  int32_t n = std::min(count, Size());
  if (n < 1) return nullptr;
  top_ -= n;
  return top_;
}

char* MemoryStack::Insert(const void* data, int32_t offset, int32_t count) {
  int32_t oldSize = Size();
  if (offset < 0 || offset > oldSize || count < 0) return nullptr;
  if (count == 0) return base_ + offset;
  Grow(count);
  // The address must be worked out after Grow, which may have moved the block. The tail then
  // shifts up before the new bytes are written, or they would overwrite it.
  char* at = base_ + offset;
  std::memmove(at + count, at, static_cast<size_t>(oldSize - offset));
  if (data) std::memcpy(at, data, static_cast<size_t>(count));
  return at;
}

void MemoryStack::RemoveData(void* destination, int32_t offset, int32_t count) {
  if (offset < 0 || count < 0) ORV_RAISE(StackOverflow);
  int32_t size = Size();
  if (offset >= size) return;
  char* at = base_ + offset;
  // A range that reaches or passes the end needs no shifting, only a lower top. The sum is taken
  // in 64 bits because offset + count can exceed an int32_t.
  if (static_cast<int64_t>(offset) + count >= size) {
    if (destination) std::memcpy(destination, at, static_cast<size_t>(size - offset));
    top_ = at;
    return;
  }
  if (destination) std::memcpy(destination, at, static_cast<size_t>(count));
  std::memmove(at, at + count, static_cast<size_t>(size - offset - count));
  top_ -= count;
}

char* MemoryStack::AddressOf(int32_t offset) {
  if (offset < 0 || offset >= Size()) return nullptr;
  return base_ + offset;
}

// Returns the capacity that remains. A fixed stack keeps its block and reports its full capacity
// even when less is in use; a growing one shrinks to its size, or gives the block up when empty.
int32_t MemoryStack::Trim() {
  if (increment_ == 0) return Capacity();
  int32_t size = Size();
  void* block = base_;
  if (size == 0) {
    allocator_->Free(&block);
    base_ = top_ = end_ = nullptr;
    return 0;
  }
  allocator_->Reallocate(&block, static_cast<size_t>(size));
  base_ = static_cast<char*>(block);
  top_ = end_ = base_ + size;
  return size;
}

// Hands the block to the caller, who must return it through the same allocator. The stack is left
// empty with no block, so its destructor has nothing to free.
char* MemoryStack::TakeBlock(int32_t* sizeOut) {
  Trim();
  if (sizeOut) *sizeOut = Size();
  char* block = base_;
  base_ = top_ = end_ = nullptr;
  return block;
}

char* MemoryStack::TakeBlock() { return TakeBlock(nullptr); }

// TxBuffer

TxBuffer::TxBuffer(int32_t increment, Allocator* allocator) : MemoryStack(0, increment, allocator) {}

// Ensures that the gap, from cursor_ up to gapEnd_, holds at least n bytes. Size() counts the gap
// as well as the text, so the stack grows by the amount the gap widens, and the text behind the
// gap slides to the new end. With cursor_ 10, gapEnd_ 12, n 5 and increment 8, need is 3 and the
// gap widens by 8 to 10 bytes.
void TxBuffer::MakeRoom(int32_t n) {
  int64_t need = static_cast<int64_t>(cursor_) - gapEnd_ + n;
  if (need <= 0) return;
  int32_t inc = increment_ > 0 ? increment_ : 1;
  int64_t grow = (need + inc - 1) / inc * inc;
  if (grow > INT32_MAX) Sysmem::ThrowMemoryExhausted();
  int32_t oldSize = Size();
  Grow(static_cast<int32_t>(grow));
  int32_t after = oldSize - gapEnd_;
  if (after > 0) std::memmove(base_ + gapEnd_ + grow, base_ + gapEnd_, static_cast<size_t>(after));
  gapEnd_ += static_cast<int32_t>(grow);
}

// Turns the whole block into gap, which discards the text but keeps the memory.
void TxBuffer::ResetGap() {
  cursor_ = 0;
  gapEnd_ = Size();
}

// Moves the gap by carrying text across it, and returns the signed distance really moved after
// clamping to the text. With cursor_ 5 and gapEnd_ 9, a move of 2 copies bytes 9 and 10 to 5 and
// 6, giving 7 and 11. The ranges overlap when the distance exceeds the gap, so memmove is needed.
int32_t TxBuffer::MoveCursor(int32_t value, int absolute) {
  int64_t d = static_cast<int64_t>(value) - (absolute ? cursor_ : 0);
  if (d > 0) {
    d = std::min<int64_t>(d, Size() - gapEnd_);
    std::memmove(base_ + cursor_, base_ + gapEnd_, static_cast<size_t>(d));
  } else if (d < 0) {
    d = -std::min<int64_t>(-d, cursor_);
    std::memmove(base_ + gapEnd_ + d, base_ + cursor_ + d, static_cast<size_t>(-d));
  }
  cursor_ += static_cast<int32_t>(d);
  gapEnd_ += static_cast<int32_t>(d);
  return static_cast<int32_t>(d);
}

// Leaves the cursor at the end of the text, which makes the text contiguous. The NUL is written
// into the gap and is not part of the length, so the next insertion overwrites it.
char* TxBuffer::CString() {
  MoveCursor(Length(), 1);
  MakeRoom(1);
  base_[cursor_] = '\0';
  return base_;
}

char* TxBuffer::TakeText(int32_t* lengthOut) {
  CString();
  // CString has just put the cursor at the end, so its position is the length of the text.
  int32_t length = cursor_;
  if (lengthOut) *lengthOut = length;
  void* block = base_;
  base_ = top_ = end_ = nullptr;
  // Size() is now zero, so this sets both gap positions to zero to match the missing block.
  ResetGap();
  if (length == 0) {
    allocator_->Free(&block);
    return nullptr;
  }
  // The NUL stays after the text, so callers may treat the block as a string.
  allocator_->Reallocate(&block, static_cast<size_t>(length) + 1);
  return static_cast<char*>(block);
}

int32_t TxBuffer::PutChar(char c) {
  MakeRoom(1);
  base_[cursor_++] = c;
  return cursor_;
}

void TxBuffer::PutChars(char c, int32_t count) {
  if (count < 1) return;
  MakeRoom(count);
  std::memset(base_ + cursor_, static_cast<unsigned char>(c), static_cast<size_t>(count));
  cursor_ += count;
}

// A length of zero means that text ends in a NUL and is to be measured. The text must not lie in
// this buffer, because MakeRoom may move the block before the copy.
int32_t TxBuffer::Append(const char* text, int32_t length) {
  if (!text) return 0;
  if (length == 0) length = static_cast<int32_t>(std::strlen(text));
  if (length < 1) return 0;
  MakeRoom(length);
  std::memcpy(base_ + cursor_, text, static_cast<size_t>(length));
  cursor_ += length;
  return length;
}

int32_t TxBuffer::AppendNumber(int32_t value, int32_t width, int leftAlign) {
  // Eleven characters hold the longest value, -2147483648, and one more holds the NUL from
  // snprintf. The cursor stops short of that NUL, which stays in the gap.
  int32_t room = std::max(width, 11) + 1;
  MakeRoom(room);
  int n;
  if (width == 0)
    n = std::snprintf(base_ + cursor_, static_cast<size_t>(room), leftAlign ? "%-d" : "%d", value);
  else
    n = std::snprintf(base_ + cursor_, static_cast<size_t>(room), leftAlign ? "%-*d" : "%*d", width,
                      value);
  if (n < 0) return 0;
  cursor_ += n;
  return n;
}

int32_t TxBuffer::ReadStream(std::istream& in, int32_t count) {
  if (count < 1 || !in.good()) return 0;
  MakeRoom(count);
  // Reads straight into the gap. The cursor advances by what arrived, so a short read leaves the
  // rest as gap.
  in.read(base_ + cursor_, count);
  int32_t got = static_cast<int32_t>(in.gcount());
  cursor_ += got;
  return got;
}

int32_t TxBuffer::ReadFile(OSFile& file, int32_t count) {
  if (count < 1) return 0;
  MakeRoom(count);
  // A single read may deliver fewer than count bytes, and zero is no error here, so callers must
  // go by the returned count.
  const long got = pel::win32::fs::ReadOnce(file.Descriptor(), base_ + cursor_, static_cast<size_t>(count));
  if (got < 0) file.RaiseError("Failure reading file");
  cursor_ += static_cast<int32_t>(got);
  return static_cast<int32_t>(got);
}

int32_t TxBuffer::ReadFileAt(OSFile& file, int32_t count, int64_t offset) {
  if (count < 1) return 0;
  MakeRoom(count);
  const long got = pel::win32::fs::ReadOnceAt(file.Descriptor(), base_ + cursor_, static_cast<size_t>(count),
                                              static_cast<uint64_t>(offset));
  if (got < 0) file.RaiseError("Failure reading file");
  cursor_ += static_cast<int32_t>(got);
  return static_cast<int32_t>(got);
}

// The delimiter is stored and counted too. A result of zero means the stream gave no character at
// all.
int32_t TxBuffer::ReadLine(std::istream& in, char delimiter) {
  int32_t added = 0;
  for (;;) {
    int c = in.get();
    if (!in) break;
    PutChar(static_cast<char>(c));
    ++added;
    if (static_cast<char>(c) == delimiter) break;
  }
  return added;
}

// Cuts a range down to the text. With a length of 5, start -3 and count 10 end at 7, which becomes
// 0 to 5 and returns 5. The arithmetic is in 64 bits so that extreme positions do not wrap.
int32_t TxBuffer::Clip(int64_t start, int64_t count, int32_t* clippedStart) const {
  int64_t end = start + count;
  start = std::max<int64_t>(start, 0);
  end = std::min<int64_t>(end, Length());
  *clippedStart = static_cast<int32_t>(start);
  return end > start ? static_cast<int32_t>(end - start) : 0;
}

// Copies a clipped range around the gap in up to two pieces and adds a NUL, so destination needs
// count + 1 bytes. With cursor_ 5, gapEnd_ 9, start 3 and count 4, bytes 3 and 4 come first, then
// 9 and 10.
void TxBuffer::CopyOut(int32_t start, int32_t count, char* destination) const {
  int32_t before = std::max(0, std::min(count, cursor_ - start));
  if (before > 0) std::memcpy(destination, base_ + start, static_cast<size_t>(before));
  int32_t rest = count - before;
  if (rest > 0) {
    int32_t from = std::max(start, cursor_) - cursor_ + gapEnd_;
    std::memcpy(destination + before, base_ + from, static_cast<size_t>(rest));
  }
  destination[count] = '\0';
}

// A negative n takes the characters before the position instead of after it, and the result
// carries the same sign. For n = -3 at position 10 the range is 7 to 9.
int32_t TxBuffer::CopyText(int32_t n, char* destination, int32_t position, int absolute) {
  int64_t pos = absolute ? position : static_cast<int64_t>(cursor_) + position;
  int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
  int64_t start = n >= 0 ? pos : pos - magnitude;
  int32_t s;
  int32_t count = Clip(start, magnitude, &s);
  CopyOut(s, count, destination);
  return n < 0 ? -count : count;
}

int32_t TxBuffer::AppendFrom(TxBuffer& source, int32_t n, int32_t position, int absolute) {
  if (n == 0) return 0;
  int64_t magnitude = n < 0 ? -static_cast<int64_t>(n) : n;
  // Appending from itself goes through a copy, since making room could move the source and shift
  // the text behind the gap. If nothing was copied, the leading NUL makes Append measure a length
  // of zero and add nothing.
  if (&source == this) {
    std::vector<char> copy(static_cast<size_t>(std::min<int64_t>(magnitude, Length())) + 1);
    int32_t r = CopyText(n, copy.data(), position, absolute);
    Append(copy.data(), r < 0 ? -r : r);
    return r;
  }
  magnitude = std::min<int64_t>(magnitude, source.Length());
  // The extra byte is for the NUL that CopyText writes; the cursor does not pass it.
  MakeRoom(static_cast<int32_t>(magnitude) + 1);
  int32_t r = source.CopyText(n, base_ + cursor_, position, absolute);
  cursor_ += r < 0 ? -r : r;
  return r;
}

int TxBuffer::PeekChar(char* out) {
  if (gapEnd_ >= Size()) return 0;
  if (out) *out = base_[gapEnd_];
  return 1;
}

// Deletes without moving text: the gap widens over the characters after the cursor, or before it
// when n is negative. The result is negative in the second case, and destination needs room for a
// NUL.
int32_t TxBuffer::Delete(int32_t n, char* destination) {
  if (n >= 0) {
    int32_t k = std::min(n, Size() - gapEnd_);
    if (destination) {
      std::memcpy(destination, base_ + gapEnd_, static_cast<size_t>(k));
      destination[k] = '\0';
    }
    gapEnd_ += k;
    return k;
  }
  int32_t k = static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(n), cursor_));
  if (destination) {
    std::memcpy(destination, base_ + cursor_ - k, static_cast<size_t>(k));
    destination[k] = '\0';
  }
  cursor_ -= k;
  return -k;
}

// Returns the net change in text length: replacing 5 characters with 3 gives -2. The cursor ends
// up behind the new text.
int32_t TxBuffer::Replace(int32_t n, const char* text, int32_t length) {
  if (length == 0 && text) length = static_cast<int32_t>(std::strlen(text));
  if (!text) length = 0;
  int32_t removed = Delete(n, nullptr);
  if (removed < 0) removed = -removed;
  if (length > 0) {
    MakeRoom(length);
    std::memcpy(base_ + cursor_, text, static_cast<size_t>(length));
    cursor_ += length;
  }
  return length - removed;
}

void TxBuffer::CompressWhitespace(int32_t n, int keepParagraphs) {
  if (base_ == nullptr) return;  // an empty buffer holds nothing to compress
  if (n >= 0) {
    int32_t k = std::min(n, Size() - gapEnd_);
    char* range = base_ + gapEnd_;
    int32_t kept = static_cast<int32_t>(
        StrUtil::CompressWhitespace(range, range, static_cast<uint32_t>(k), keepParagraphs));
    // The compressed text sits at the front of its range, but it must touch the text that follows.
    // If 10 characters shrink to 7, they slide right by 3 and the gap takes the freed bytes.
    std::memmove(range + (k - kept), range, static_cast<size_t>(kept));
    gapEnd_ += k - kept;
    return;
  }
  int32_t k = static_cast<int32_t>(std::min<int64_t>(-static_cast<int64_t>(n), cursor_));
  char* range = base_ + cursor_ - k;
  int32_t kept = static_cast<int32_t>(
      StrUtil::CompressWhitespace(range, range, static_cast<uint32_t>(k), keepParagraphs));
  // Text before the cursor needs no slide: the slack left at its end already borders the gap.
  cursor_ -= k - kept;
}

// MemChunk

namespace {

class MemChunkUnitIterator : public MemChunkIterator {
 public:
  explicit MemChunkUnitIterator(MemChunk* chunk) : owner_(chunk), chunk_(chunk->FirstChunk()) {
    if (chunk_) Start();
  }
  int Next(char** unit) override {
    while (chunk_) {
      char* end = chunk_->Data() + chunk_->size;
      while (cursor_ < end) {
        char* p = cursor_;
        cursor_ += owner_->UnitSize();
        // Holes are linked in address order, so comparing with the next one is enough to skip free
        // units. Taking or releasing units ahead of the cursor during a walk would make the
        // remembered hole stale.
        if (p == hole_) {
          hole_ = HoleList::NextOf(p);
          continue;
        }
        *unit = p;
        return 1;
      }
      chunk_ = chunk_->next;
      if (chunk_) Start();
    }
    return 0;
  }

 private:
  void Start() {
    cursor_ = chunk_->Data();
    hole_ = chunk_->holes.head;
  }
  MemChunk* owner_;
  MemChunk::Chunk* chunk_;
  char* cursor_ = nullptr;
  char* hole_ = nullptr;
};

}  // namespace

MemChunk::MemChunk(int32_t chunkSize, int32_t grain, int fixedUnits, int growing)
    : grain_(std::max(grain, 1)), fixedUnits_(fixedUnits ? 1 : 0), growing_(growing ? 1 : 0) {
  // A free unit stores the link to the next hole in its own bytes, so fixed units cannot be
  // smaller than the hole list's minimum.
  unitSize_ = fixedUnits_ ? std::max(grain_, HoleList::kMinUnit) : grain_;
  int32_t step = unitSize_;
  chunkSize_ = std::max(chunkSize, step);
  // Whole units must fill a chunk. A size of 100 with units of 24 leaves 4 over, so 20 are added
  // to make 120.
  if (chunkSize_ % step) chunkSize_ += step - chunkSize_ % step;
}

MemChunk::~MemChunk() {
  for (Chunk* c = first_; c;) {
    Chunk* next = c->next;
    std::free(c);
    c = next;
  }
}

void MemChunk::InitHoles(Chunk* c) { c->holes.Init(c->Data(), c->size, fixedUnits_ ? unitSize_ : 0); }

MemChunk::Chunk* MemChunk::NewChunk() {
  int32_t size = chunkSize_;
  if (growing_ && last_) {
    // A growing pool doubles the size of its latest chunk up to a cap, so large pools need fewer
    // chunks. Chunks join at the end of the list, which keeps the indexes used by UnitAt stable.
    int64_t cap = std::min<int64_t>(static_cast<int64_t>(chunkSize_) * kMaxGrowth, INT32_MAX / 2);
    size = static_cast<int32_t>(std::max<int64_t>(chunkSize_, std::min<int64_t>(2 * static_cast<int64_t>(last_->size), cap)));
  }
  Chunk* c = static_cast<Chunk*>(std::malloc(sizeof(Chunk) + static_cast<size_t>(size)));
  if (!c) Sysmem::ThrowMemoryExhausted();
  c->next = nullptr;
  c->size = size;
  InitHoles(c);
  if (last_)
    last_->next = c;
  else
    first_ = c;
  last_ = c;
  return c;
}

// Makes all chunk space free again but keeps the chunks. Blocks that came straight from malloc
// belong to no chunk, so they must be released one by one.
void MemChunk::Reset() {
  for (Chunk* c = first_; c; c = c->next) InitHoles(c);
}

// Allocate and Release both decide by this test where a block belongs, so a block must be released
// with the size it was allocated with.
bool MemChunk::IsMallocSize(int32_t size) const {
  return size > chunkSize_ || (fixedUnits_ && size > unitSize_);
}

// Rounds up to the grain: with a grain of 8, 13 becomes 16 and 0 becomes 8. Fixed units give 0, as
// their size was set in InitHoles.
int32_t MemChunk::RoundedSize(int32_t size) const {
  if (fixedUnits_) return 0;
  int32_t s = std::max(size, 1);
  if (s % grain_) s += grain_ - s % grain_;
  return s;
}

MemChunk::Chunk* MemChunk::ChunkOf(const void* block) const {
  const char* b = static_cast<const char*>(block);
  for (Chunk* c = first_; c; c = c->next)
    if (b >= c->Data() && b < c->Data() + c->size) return c;
  return nullptr;
}

char* MemChunk::Allocate(int32_t size, int fromLast) {
  if (IsMallocSize(size)) {
    char* p = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
    if (!p) Sysmem::ThrowMemoryExhausted();
    return p;
  }
  int32_t s = RoundedSize(size);
  // Starting from the last chunk tries that one alone, which is quick but passes over holes in
  // earlier chunks.
  for (Chunk* c = fromLast ? last_ : first_; c; c = c->next)
    if (char* p = c->holes.Allocate(s)) return p;
  return NewChunk()->holes.Allocate(s);
}

void MemChunk::Release(void* block, int32_t size) {
  if (!block) return;
  if (IsMallocSize(size)) {
    std::free(block);
    return;
  }
  Chunk* c = ChunkOf(block);
  if (!c) return;
  // Units go back in address order, so that the searches that skip free units stay right.
  c->holes.Release(block, fixedUnits_ ? -1 : RoundedSize(size));
}

char* MemChunk::Store(const void* data, int32_t size, int fromLast) {
  char* p = Allocate(size, fromLast);
  if (data && size > 0) std::memcpy(p, data, static_cast<size_t>(size));
  return p;
}

// Returns 1 only for a unit already in use. A free one gives 0, with a null pointer unless create
// is set, in which case it is claimed and returned for the caller to fill. With chunks of 10 and
// 20 units, index 14 is unit 4 of the second.
int MemChunk::UnitAt(int32_t index, int create, char** out) {
  *out = nullptr;
  if (index < 0 || !fixedUnits_) return 0;
  // Chunks may differ in size: walk them, making the missing ones when asked to.
  Chunk* c = first_;
  if (!c) {
    if (!create) return 0;
    c = NewChunk();
  }
  int32_t at = index;
  while (at >= c->size / unitSize_) {
    at -= c->size / unitSize_;
    if (!c->next) {
      if (!create) return 0;
      NewChunk();
    }
    c = c->next;
  }
  char* unit = c->Data() + static_cast<ptrdiff_t>(at) * unitSize_;
  char* prev = nullptr;
  // Address order lets the search stop at the first hole beyond the unit. To claim a hole, its
  // successor is written into the previous hole, or into the list head if it was the first.
  for (char* h = c->holes.head; h && h <= unit; prev = h, h = HoleList::NextOf(h)) {
    if (h != unit) continue;
    if (create) {
      char* next = HoleList::NextOf(unit);
      if (prev)
        std::memcpy(prev, &next, sizeof next);
      else
        c->holes.head = next;
      *out = unit;
    }
    return 0;
  }
  *out = unit;
  return 1;
}

// Searches chunk by chunk in creation order and stops at the first match. Each chunk's own hole
// list goes along with its bounds.
int MemChunk::Find(Comparison compare, KeyAccessor keyOf, const void* key, char** position) {
  for (Chunk* c = first_; c; c = c->next) {
    if (FindSlotLinear(c->Data(), c->Data() + c->size, compare, keyOf, unitSize_, c->holes.head,
                       key, 1, position))
      return 1;
  }
  *position = nullptr;
  return 0;
}

// The caller owns the iterator, which holds plain pointers into the chunks and must not be used
// after the pool is gone.
MemChunkIterator* MemChunk::NewIterator() { return new MemChunkUnitIterator(this); }

}  // namespace orvane
