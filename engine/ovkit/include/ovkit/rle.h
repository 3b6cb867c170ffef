// Run-length coded sets of element numbers: the storage of their buffers, the reader and the
// writer.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ovkit/api.h"
#include "ovkit/ranges.h"

namespace orvane {

class BackingStore;
class BuildRLE;
class ExternalMemoryHeap;

// Two words kept by callers: the member count and the handle of the first stored buffer.
struct SetDescriptor {
  int32_t count;
  int32_t handle;
};

constexpr int32_t kRLEBufferBytes = 8192;
constexpr int32_t kEveryElement = 0x7FFFFFFF;

class ORV_API RLEStorage {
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
  // The handle in word 0 of a page, read without freeing it (a chain is checked whole before
  // any of it is freed).
  virtual int32_t ReadLink(int32_t pageOffset) = 0;
};

// Buffers in a store that is also an external memory heap (page size 8192).
class ORV_API RLEHeapStorage : public RLEStorage {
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
  int32_t ReadLink(int32_t pageOffset) override;

  ExternalMemoryHeap* Store() const { return store_; }
  // A stored set whose numbers cannot be right: FileException naming the store's file.
  [[noreturn]] void Damaged(const char* what) const;

 private:
  void CheckPageSize() const;
  void CheckPage(int32_t pageOffset) const;
  int32_t CheckTail(int32_t position, int32_t dataBytes) const;

  ExternalMemoryHeap* store_;
};

// The process-wide pool of 8192-byte buffers that writers borrow.
uint32_t* TakeRLEBuffer();
void GiveRLEBuffer(uint32_t* buffer);

class ORV_API RLESet : public ElementRangeSet {
 public:
  RLESet(ExternalMemoryHeap* store, const SetDescriptor* descriptor, int32_t lastElement, int polarity,
         int mayFree);
  // The form a writer builds its reader part with.
  RLESet(ExternalMemoryHeap* store, int builder, int32_t lastElement, int polarity, int mayFree);
  // A reader points into itself.
  RLESet(const RLESet&) = delete;
  RLESet& operator=(const RLESet&) = delete;

  void Reset(int invert, int freeAsRead) override;
  int Next(int32_t* start, int32_t* end, int32_t* value) override;
  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity, int32_t lastElement) override;

  // Next without the virtual call, for the library's own loops.
  int NextRun(int32_t* start, int32_t* end, int32_t* value);
  // The next runs at once, up to `room`, as that many calls of Next would hand them out: the
  // first one's start and value, and every run's end (values alternate, each run starts after
  // the one before). 0 at the end of the set.
  int32_t NextRuns(int32_t* ends, int32_t room, int32_t* firstStart, int32_t* firstValue);
  // NextRuns for up to four runs: those of the next word of code where the reading stands before
  // one (the loop of a rare set's look-ups, which wants only the runs near a place).
  int32_t WordRuns(int32_t* ends, int32_t* firstStart, int32_t* firstValue);
  // Passes over whole words of code whose runs all end before `target`, without handing them
  // out (a combination's stream that the other one has left behind): the words passed.
  int32_t SkipBefore(int32_t target);
  // SkipBefore that also hands the words it passes to `to`, whose runs end where this reader
  // stands, the last of value `lastValue`; 0 when `to` cannot go on with them.
  int32_t CopyBefore(int32_t target, BuildRLE* to, int32_t lastValue);
  // CopyBefore that leaves the members of the words copied to the caller to count (the writer's
  // count does not take them in).
  int32_t CopyUncounted(int32_t target, BuildRLE* to, int32_t lastValue);
  // SkipBefore that adds the members of the words it passes to *members (passing fewer words
  // in one go: no index of word positions serves it).
  int32_t CountBefore(int32_t target, int64_t* members);
  // 1 when the reading stands between whole words of code, where CopyBefore can begin.
  int AtWordBoundary() const;
  // The end of the last run read from the code.
  int32_t ReadTo() const { return position_; }
  // A reading that hands out the run array and has not begun reads from the code instead (whose
  // words a combination can pass over and copy); 0 when it cannot.
  int ReadCodeAgain();
  // The most runs the set can have, from its count: two for each member or each element left
  // out, whichever are fewer.
  int64_t MostRuns() const;

  int32_t Handle() const { return handle_; }
  SetDescriptor Descriptor() const { return SetDescriptor{count_, handle_}; }

 protected:
  uint32_t ReadUnit();
  void Fetch();
  void LoadNext();
  void ReadEscaped(int32_t* length, int32_t* value);
  // NextRuns' loop over whole words of two plain units inside the loaded buffer.
  int32_t DecodeWords(int32_t* ends, int32_t n, int32_t room);
  // One run read unit by unit.
  int UnitRun(int32_t* start, int32_t* end, int32_t* value);
  // NextRun once the decoded runs are handed out: decodes the next block, or reads unit by unit.
  [[gnu::noinline]] int DecodeAndRun(int32_t* start, int32_t* end, int32_t* value);
  void Advance(int32_t length);
  // Frees the pages and the tail of the stored set, after checking the whole chain.
  void FreeStored();
  // Reset's work on the stored code.
  void ResetCode(int invert, int freeAsRead);
  // A set read before is decoded whole once into a run array, and every later reading hands
  // out the array's runs (0 when the set is too large for one, or has none).
  int UseRunArray();
  template <bool copy, bool tally = copy>
  int32_t PassBefore(int32_t target, BuildRLE* to, int64_t* members = nullptr);
  // Indexes the loaded buffer's words from q, whose runs follow position `at` and a unit of the
  // value in bit 15 of `before`: the position after each, up to the first that cannot be summed.
  void IndexWords(const uint32_t* q, int64_t at, uint32_t before);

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
  // 1 when the buffer loaded last is the set's last one.
  int32_t lastBuffer_ = 1;
  // 1 for a writer's reader part, whose held buffer may hold a code that was never stored.
  int32_t heldData_ = 0;
  // 1 once a reading with free-as-read has begun to give the storage back.
  int32_t released_ = 0;
  // Runs that Next decoded ahead (the reading position is past them): the end before them and
  // their ends, the index of the next one to hand out, one past the last, and the value of the
  // runs at even indexes (those at odd ones have the other).
  static constexpr int32_t kDecodedRuns = 256;
  int32_t decodedBlock_[kDecodedRuns + 1];
  // The decoded block, or the run array while readings hand it out.
  int32_t* decoded_ = decodedBlock_;
  int32_t nextDecoded_ = 0;
  int32_t decodedCount_ = 0;
  int32_t decodedValue_ = 0;
  // 1 once a reading began; the run array (the end before the first run, then every run's
  // end), its length (-1 when the code holds more runs than the count allows), and the stored
  // value of its first run.
  int32_t readBefore_ = 0;
  std::unique_ptr<int32_t[]> runArray_;
  int32_t runArrayCount_ = 0;
  int32_t runArrayValue_ = 0;
  // Where a skip passes many words of the loaded buffer, the rest of the buffer is indexed once:
  // the position before its first indexed word, then the position after each (kept as 32-bit
  // words: a buffer's words advance less than 2^28), so that later skips in it search instead
  // of summing. Only in memory; dropped when another buffer loads or the reading starts again.
  std::unique_ptr<uint32_t[]> wordEnds_;
  const uint32_t* indexFrom_ = nullptr;
  int32_t indexWords_ = 0;
};

// A range builder with one more operation: the combination of two run streams.
class ORV_API RangeMinimizer : public BuildRange {
 public:
  using BuildRange::BuildRange;
  // Intersection (1) or union (0) of the two streams.
  virtual void Minimize(int32_t operation, ElementRangeSet* a, ElementRangeSet* b);
};

class ORV_API BuildRLE : public RLESet, public RangeMinimizer {
 public:
  BuildRLE(ExternalMemoryHeap* store, int32_t lastElement, int builder, int finalRun, int polarity);

  void Reset(int invert, int freeAsRead) override;
  // Final: the combination calls these without a virtual call.
  int Next(int32_t* start, int32_t* end, int32_t* value) final;
  int ClearSet(int freeFlag, int emptyFlag, int finalRunFlag, int polarity, int32_t lastElement) override;
  void GenerateRange(int32_t start, int32_t end, int32_t value) final;
  // In the slot of the range builder's Terminate, which it calls first.
  void Terminate(int32_t* countOut) override;
  virtual void TerminateSet(SetDescriptor* descriptor);
  ~BuildRLE() override;

  // The two set parts carry the same universe and count.
  int32_t Count() const { return RLESet::Count(); }
  int32_t LastElement() const { return RLESet::LastElement(); }
  int32_t Inverted() const { return RLESet::Inverted(); }
  int32_t Exhausted() const { return RLESet::Exhausted(); }
  int32_t RunState() const { return runState_; }
  // 1 when words of code whose first unit has value `next` can follow what is written, whose
  // last run has value `last`: at least two members, and the last run written out as a unit,
  // or left out where the unit says so.
  int TakesWords(int32_t last, int32_t next) const {
    return RLESet::count_ >= 2 && (runState_ == 2 || (runState_ == 1 && next != last));
  }
  // Members of words given to PutWords uncounted.
  void AddMembers(int64_t members);

  static void* operator new(size_t size) { return ElementRangeSet::operator new(size); }
  static void operator delete(void* block, size_t size) { ElementRangeSet::operator delete(block, size); }

 protected:
  friend class RangeMinimizer;
  friend class RLESet;
  // GenerateRange's work, inline in the library's own loops.
  void Generate(int32_t start, int32_t end, int32_t value);
  // Generate for each of n runs that alternate in value from `value`, the first from `start`,
  // each ending at its entry of `ends` (a run that ends before it starts is nothing).
  void GenerateRuns(const int32_t* ends, int32_t n, int64_t start, int32_t value);
  // GenerateRuns' loop for the runs that Generate would only code, once the set has two
  // members: from entry m while the runs do not reach the last element. Returns the entry it
  // stopped at.
  int32_t CodeRuns(const int32_t* ends, int32_t m, int32_t n, int64_t* start, int32_t* value);
  void PutUnits(const uint16_t* units, int32_t n);
  // Words of another set's code, read with `flip` as its polarity against this one's; `before`
  // is the value bit of the unit before the first; `members` of the set are in them (-1: the
  // caller adds them with AddMembers).
  void PutWords(const uint32_t* words, int32_t n, uint32_t before, uint32_t flip, int64_t members);
  void PutRun(int32_t length, int32_t value);
  void PutEncoding(uint16_t unit);
  void NextBuffer();
  void TerminateRuns(int32_t lastValue);
  void SaveCurrentBuffer(uint32_t* handle);
  void ReturnPoolBuffer();

  uint32_t* currentBuffer_;
  uint32_t* previousBuffer_ = nullptr;
  int32_t reservedOffset_ = -1;
  int32_t finalRun_;
  int32_t runState_ = 0;
  // CodeRuns' runs for pairs before it tries eight runs at a time again.
  int32_t pairBudget_ = 8;
  // The pages this writer took for its set, in the order they chain, and its tail (0 for none).
  std::vector<int32_t> pages_;
  int32_t tailAt_ = 0;
  int32_t tailBytes_ = 0;
};

}  // namespace orvane
