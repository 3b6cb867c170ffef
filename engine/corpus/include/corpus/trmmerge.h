// The term merge: re-expresses every code of one term store (the source) in the code space of
// another (the destination), so that a merged database's postings can be rewritten. Words
// and word-list entries are found or entered in the destination first; the phrases follow,
// through one caller-supplied block, entered in ascending order of their first translated
// component within each filling of the block.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "corpus/termstore.h"
#include "ovkit/api.h"

namespace orvane {

class TermMerge;

// Progress hooks, one per phase (words, word-list entries, phrases): called every interval
// items with the current item; an answer of 0 stops the merge at once.
struct TermMergeHook {
  int (*function)(const void* item, void* data) = nullptr;
  void* data = nullptr;
};
extern ORV_API TermMergeHook gTermMergeHooks[3];
extern ORV_API int32_t gTermMergeHookInterval;

// Phrase records grow upward from the block's start: {component count n, source code, n
// translated codes}; a heap of their 4-byte offsets grows downward from the block's end.
class TermMergeBuffer {
 public:
  static constexpr int32_t kMinRecord = 12;

  // The block is the caller's; its start is aligned to 4 bytes and its size cut to whole words.
  TermMergeBuffer(void* block, int32_t size, TermMerge* owner);
  TermMergeBuffer(const TermMergeBuffer&) = delete;
  TermMergeBuffer& operator=(const TermMergeBuffer&) = delete;

  // Closes the open record and starts one of kMinRecord bytes; null when the block cannot hold
  // even that.
  uint32_t* BeginRecord();
  // n more bytes in the open record; may move it to the block start (the holder is updated).
  // Null when the record cannot grow that far even alone in the block.
  uint32_t* Extend(int32_t n, uint32_t** record);
  // Forgets the open record.
  void DropRecord();
  // Forgets every record, as left by a merge that a hook stopped.
  void Reset();
  void FlushAll();
  // Hands the closed records to the owner in heap order, keeping the open record's first
  // keepBytes bytes, moved to the block start.
  void Flush(int32_t keepBytes);

  int32_t Count() const { return count_; }
  int32_t Flushes() const { return flushes_; }

 private:
  uint32_t* At(int32_t offset) const { return reinterpret_cast<uint32_t*>(block_ + offset); }
  uint32_t* HeapSlot(int32_t i) const { return reinterpret_cast<uint32_t*>(end_) - 1 - i; }
  bool Less(uint32_t a, uint32_t b) const;
  void Push(uint32_t offset);
  uint32_t Pop();
  int32_t Free() const;
  void Close();

  char* block_;
  char* end_;
  int32_t size_;
  int32_t count_ = 0;       // records in the heap
  int32_t open_ = -1;       // offset of the open record
  int32_t openBytes_ = 0;   // its bytes so far
  int32_t written_ = 0;     // end of the written area
  int32_t flushes_ = 0;
  TermMerge* owner_;
};

struct TermMergeCounts {
  int32_t words = 0;         // word-map entries translated
  int32_t entries = 0;       // word-list entries translated
  int32_t phrases = 0;       // phrases translated
  int32_t refused = 0;       // phrases the destination would not take
  int32_t untranslated = 0;  // phrases with a component that has no translation, skipped
  bool stopped = false;      // a hook ended the merge
};

class ORV_API TermMerge {
 public:
  // Neither store is owned; the block holds the phrases on their way to the destination.
  TermMerge(TermStore* source, TermStore* destination, void* block, int32_t blockSize);
  TermMerge(const TermMerge&) = delete;
  TermMerge& operator=(const TermMerge&) = delete;
  virtual ~TermMerge() = default;

  virtual void Merge();
  // The destination code of a source code; nonzero when there is one, else *out is
  // kNoTermCode.
  virtual int Translate(uint32_t* out, uint32_t sourceCode) = 0;
  virtual void Record(uint32_t sourceCode, uint32_t destinationCode) = 0;

  const TermMergeCounts& Counts() const { return counts_; }
  const TermMergeBuffer& Buffer() const { return buffer_; }

 private:
  friend class TermMergeBuffer;
  bool Due(int32_t phase, int32_t* seen, const void* item);
  bool MergeWords();
  bool MergeEntries();
  bool MergePhrases();
  // A flushed phrase record into the destination.
  void Enter(const uint32_t* record);

  TermStore* source_;
  TermStore* destination_;
  TermMergeBuffer buffer_;
  TermMergeCounts counts_;
};

// A merge whose translations are kept in memory, by the low 29 bits of the source code.
class ORV_API MapTermMerge : public TermMerge {
 public:
  using TermMerge::TermMerge;
  int Translate(uint32_t* out, uint32_t sourceCode) override;
  void Record(uint32_t sourceCode, uint32_t destinationCode) override;
  const std::unordered_map<uint32_t, uint32_t>& Table() const { return table_; }

 private:
  std::unordered_map<uint32_t, uint32_t> table_;
};

}  // namespace orvane
